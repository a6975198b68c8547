// The parameter list of a connection string: "key=value&key=value...".
#ifndef TABULON_LINK_LINK_PARAMS_HPP_
#define TABULON_LINK_LINK_PARAMS_HPP_

#include <string>
#include <string_view>

#include "error.hpp"
#include "link/link.hpp"

namespace tabulon {

// Applies the pieces of `list` (split at every "&") to `settings` in order.
// A piece is split at its first "="; a piece without "=" is ignored. Keys are
// matched exactly. A known key sets its member; any other key sets the
// SessionSettings entry to the value percent-decoded in query form. Later
// pieces replace earlier ones.
//
// The `tls` value is not turned into a choice here: `tls_text` receives
// "true" or "false" for a boolean value, "skip-verify" or "preferred" for a
// value equal to one of them once lower-cased, and the decoded value
// otherwise. `settings.tls` is left alone.
//
// The first bad value ends the walk with its message; `settings` is then
// partly updated and should be dropped.
[[nodiscard]] Result<void> applyLinkParams(std::string_view list, LinkSettings& settings,
                                           std::string& tls_text);

// The eight accepted spellings of a boolean: "1", "true", "TRUE", "True" and
// "0", "false", "FALSE", "False". Anything else fails with
// "invalid bool value: " + value.
[[nodiscard]] Result<bool> parseLinkBool(std::string_view value);

}  // namespace tabulon

#endif  // TABULON_LINK_LINK_PARAMS_HPP_
