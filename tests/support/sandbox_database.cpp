/*
 * Builds schema-layer Database handles for the plain sandbox server's unix socket; every handle
 * shares one warnings sink made on first use.
 */
#include "support/sandbox_database.hpp"

#include "support/sandbox.hpp"

namespace tabulon::testing {

RecordedWarnings& sandboxWarnings() {
  static RecordedWarnings recorded;
  return recorded;
}

Database sandboxDatabase(const std::string& db, bool check_liveness) {
  LinkSettings s;
  s.checkConnLiveness = check_liveness;
  s.User = sandbox()->user;
  s.Password = sandbox()->password;
  // With Network "unix", Address holds the socket path rather than a host and port.
  s.Network = "unix";
  s.Address = sandbox()->socket;
  s.DatabaseName = db;
  return Database(std::move(s), sandboxWarnings());
}

}  // namespace tabulon::testing
