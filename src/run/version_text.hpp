// What --version prints.
#ifndef TABULON_RUN_VERSION_TEXT_HPP_
#define TABULON_RUN_VERSION_TEXT_HPP_

#include <string>

namespace tabulon {

// Three lines: "tabulon X.Y.Z", the MySQL client library and its version,
// and the Unicode version of the ICU library the tool runs with.
std::string versionText();

}  // namespace tabulon

#endif  // TABULON_RUN_VERSION_TEXT_HPP_
