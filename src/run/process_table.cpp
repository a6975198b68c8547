#include "run/process_table.hpp"

namespace tabulon {

// Placeholder until model writing lands: every table succeeds.
Result<void> processTable(const ListItem&, std::string_view, const Config&) { return {}; }

}  // namespace tabulon
