// The parameter list of a connection string: "key=value&key=value...".
#ifndef TABULON_LINK_LINK_PARAMS_HPP_
#define TABULON_LINK_LINK_PARAMS_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "link/link.hpp"
#include "text/redaction.hpp"

namespace tabulon {

// Applies the pieces of `list` (split at every "&") to `settings` in order.
// A piece is split at its first "="; a piece without "=" is ignored. Keys are
// matched exactly. A known key sets its member; any other key sets the
// SessionSettings entry to the value percent-decoded in query form. Later
// pieces replace earlier ones.
//
// The `tls` value is not turned into a choice here: `texts.tls` receives
// "true" or "false" for a boolean value, "skip-verify" or "preferred" for a
// value equal to one of them once lower-cased, and the decoded value
// otherwise. `settings.tls` is left alone.
//
// Messages show every piece of `list` through `shown` (`list` must then be a
// view into the text it covers). The first bad value ends the walk with its
// message; `settings` is then partly updated and should be dropped.
struct ParamTexts {
  std::string tls;
  // The last values as written: views into `list`.
  std::string_view tls_raw;
  std::string_view pub_key_raw;
  std::string_view collation_raw;
};
[[nodiscard]] Result<void> applyLinkParams(std::string_view list, LinkSettings& settings,
                                           ParamTexts& texts, const Redaction& shown = {});

// The name of every parameter the parser reads itself; any other key is a
// session variable of the server.
std::vector<std::string_view> linkParameterNames();

// The eight accepted spellings of a boolean: "1", "true", "TRUE", "True" and
// "0", "false", "FALSE", "False". Anything else fails with
// "invalid bool value: " + the value as `shown` shows it.
[[nodiscard]] Result<bool> parseLinkBool(std::string_view value, const Redaction& shown = {});

// `decoded`, the percent-decoded (query form) value of `raw`, as messages
// show it: "***" and the decoded rest when `shown` hides part of `raw`.
std::string showDecoded(std::string_view raw, const std::string& decoded, const Redaction& shown);

}  // namespace tabulon

#endif  // TABULON_LINK_LINK_PARAMS_HPP_
