// Database handles on the sandbox server, for the tests that read it
// in-process through the schema layer.
#ifndef TABULON_TESTS_SUPPORT_SANDBOX_DATABASE_HPP_
#define TABULON_TESTS_SUPPORT_SANDBOX_DATABASE_HPP_

#include <string>

#include "schema/database.hpp"
#include "support/recorded_warnings.hpp"

namespace tabulon::testing {

// Where the warnings of every handle from sandboxDatabase go: one sink for
// the process, which outlives the handles. A test that looks at it clears
// it first.
RecordedWarnings& sandboxWarnings();

// A handle (no connection yet) for database `db` on the plain sandbox
// server, over its unix socket as the sandbox's account, with
// checkConnLiveness set to `check_liveness`. Call it after checking that
// sandbox() is there.
Database sandboxDatabase(const std::string& db, bool check_liveness = true);

}  // namespace tabulon::testing

#endif  // TABULON_TESTS_SUPPORT_SANDBOX_DATABASE_HPP_
