// System error texts ("No such file or directory") as they read after a
// colon in this tool's messages ("open x: no such file or directory").
#ifndef TABULON_TEXT_SYSTEM_REASON_HPP_
#define TABULON_TEXT_SYSTEM_REASON_HPP_

#include <string>
#include <utility>

namespace tabulon {

// `text` with its first character lower-cased when it is an ASCII capital;
// the rest stays as it is.
inline std::string lowerFirstLetter(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

}  // namespace tabulon

#endif  // TABULON_TEXT_SYSTEM_REASON_HPP_
