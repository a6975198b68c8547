// Showing pieces of a text whose first bytes may be a secret.
//
// A connection string's login (user and password) stands at its start. When
// the string is mistyped, the parser may read part of the password as the
// network, the database name or a parameter, and a message built from such a
// piece would show it. Every message built from a piece of the string passes
// that piece through a Redaction, which shows the hidden bytes as "***".
#ifndef TABULON_TEXT_REDACTION_HPP_
#define TABULON_TEXT_REDACTION_HPP_

#include <cstddef>
#include <string>
#include <string_view>

namespace tabulon {

// What messages show in place of hidden bytes.
inline constexpr std::string_view kHiddenText = "***";

class Redaction {
 public:
  // Hides nothing: every piece shows as it is.
  Redaction() = default;
  // Hides the first `hidden` bytes of `whole` (all of them when `hidden` is
  // larger). `whole`'s bytes must outlive this object.
  Redaction(std::string_view whole, std::size_t hidden);

  // True when anything is hidden.
  bool active() const { return hidden_ > 0; }

  // True when `piece` holds a hidden byte. A piece that is not a view into
  // `whole` counts as hidden while anything is hidden, as its origin cannot
  // be told.
  bool hides(std::string_view piece) const;

  // `piece` as a message shows it: as it is when it holds no hidden byte;
  // otherwise "***" followed by the bytes of `piece` after the hidden part.
  // A piece from elsewhere shows as "***" alone while anything is hidden.
  std::string show(std::string_view piece) const;

  // The bytes of `piece` after the hidden part: all of `piece` when it holds
  // no hidden byte, none for a piece from elsewhere.
  std::string_view visibleRest(std::string_view piece) const;

 private:
  // Where `piece` starts in `whole`, or npos when it is not a view into it.
  std::size_t offsetOf(std::string_view piece) const;

  std::string_view whole_;
  std::size_t hidden_ = 0;
};

}  // namespace tabulon

#endif  // TABULON_TEXT_REDACTION_HPP_
