// Placeholder until the parser lands.
#include "schema/link_settings.hpp"

namespace tabulon {

Result<LinkSettings> parseLink(std::string_view) { return fail("not implemented"); }

}  // namespace tabulon
