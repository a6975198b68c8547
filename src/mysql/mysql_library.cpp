#include "mysql/mysql_library.hpp"

#include <atomic>
#include <mutex>

#include "mysql/auth_guard.hpp"
#include "mysql/library_internals.hpp"
#include "mysql/tls_trust.hpp"

namespace tabulon {
namespace {

// Set once, inside ensureMysqlLibrary's call_once, which orders it before
// every read that follows a call of ensureMysqlLibrary.
bool g_internals_usable = false;
std::atomic<int> g_unknown_library_scopes{0};

}  // namespace

Result<void> ensureMysqlLibrary() {
  static std::once_flag once;
  static Result<void> outcome;
  std::call_once(once, [] {
    startTrustStore();
    if (mysql_library_init(0, nullptr, nullptr) != 0) {
      outcome = fail("could not initialise the MySQL client library");
      return;
    }
    g_internals_usable = isVerifiedLibrary(mysql_get_client_version(), mysql_get_client_info());
    outcome = registerAuthGuard();
  });
  return outcome;
}

bool libraryInternalsUsable() { return g_internals_usable && g_unknown_library_scopes.load() == 0; }

ScopedUnknownLibrary::ScopedUnknownLibrary() { ++g_unknown_library_scopes; }

ScopedUnknownLibrary::~ScopedUnknownLibrary() { --g_unknown_library_scopes; }

MysqlThreadScope::MysqlThreadScope() {
  // Started already by the main thread; this only fetches the outcome.
  ready_ = ensureMysqlLibrary() && mysql_thread_init() == 0;
}

MysqlThreadScope::~MysqlThreadScope() {
  if (ready_) mysql_thread_end();
}

}  // namespace tabulon
