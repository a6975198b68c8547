// Placeholder until the decoder lands.
#include "run/config.hpp"

namespace tabulon {

Result<Config> decodeConfig(std::string_view) { return fail("not implemented"); }

}  // namespace tabulon
