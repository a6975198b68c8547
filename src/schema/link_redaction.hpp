// Keeping the password of a mistyped connection string out of messages.
//
// The password ends at the last "@" before the address. When a string's
// last "/" falls inside the password, or the string lacks "/dbname", the
// parser reads part of the password as the network, the database name or a
// parameter, and its messages would show it. So whenever a string's last
// "@" stands after its last "/", every text of a message that comes from the
// part of the string before that "@" is shown as "***"; the rest of the
// message stays as written. Other strings keep their messages unchanged:
// their login part never appears in one.
#ifndef TABULON_SCHEMA_LINK_REDACTION_HPP_
#define TABULON_SCHEMA_LINK_REDACTION_HPP_

#include <cstddef>
#include <string>
#include <string_view>

#include "link/link.hpp"
#include "mysql/endpoint.hpp"

namespace tabulon {

class LinkRedaction {
 public:
  explicit LinkRedaction(std::string_view link);

  // `message`, a parse error of the string, with the hidden parts as "***".
  std::string hide(std::string_view message) const;

  // `text`, taken from the string's parsed form (its database name, say),
  // as a message may show it: what comes from before the last "@" is
  // "***", and so is a text that does not stand in the string as it is
  // (decoded from escapes), since it may hold a part of the password.
  std::string hideText(std::string_view text) const;

  // How set-up messages show the address and collation of `settings`, the
  // string's parsed form.
  ShownLink shownLink(const LinkSettings& settings) const;

 private:
  // The text `raw` of the string, masked where it lies before the last "@".
  std::string maskRaw(std::string_view raw) const;
  // A quoted text of the message, masked and quoted again.
  std::string maskQuoted(std::string_view quoted, bool duration_quote) const;
  // A percent-decoded parameter value, masked.
  std::string maskDecoded(std::string_view decoded) const;
  std::string hideEscapeError(std::string_view message) const;
  std::string hideDurationError(std::string_view message) const;

  std::string link_;
  std::size_t at_ = std::string::npos;  // the last "@"
  bool active_ = false;                 // it stands after the last "/"
};

}  // namespace tabulon

#endif  // TABULON_SCHEMA_LINK_REDACTION_HPP_
