// Starting the MySQL client library once per process: library start-up, the
// trust store, and the registration of tabulon's authentication guard.
#ifndef TABULON_MYSQL_MYSQL_LIBRARY_HPP_
#define TABULON_MYSQL_MYSQL_LIBRARY_HPP_

#include <mysql.h>

#include "error.hpp"

namespace tabulon {

// Starts the library, captures the trust store's locations and registers the
// guard plugin, once per process; later calls return the first outcome at
// once. The first call changes the process environment once (see
// startTrustStore): make it before starting threads that read the
// environment. Safe to call from several threads.
[[nodiscard]] Result<void> ensureMysqlLibrary();

// True when the library loaded is the series the code was built for (see
// isVerifiedLibrary), so that tabulon may reach into its structures: hand
// the greeting's data over and forget a TLS request after a fallback.
// Decided once by ensureMysqlLibrary; false before it ran.
bool libraryInternalsUsable();

// For tests: makes libraryInternalsUsable() false while the object lives.
class ScopedUnknownLibrary {
 public:
  ScopedUnknownLibrary();
  ~ScopedUnknownLibrary();
  ScopedUnknownLibrary(const ScopedUnknownLibrary&) = delete;
  ScopedUnknownLibrary& operator=(const ScopedUnknownLibrary&) = delete;
};

// Makes the calling thread ready for the library while the object lives
// (mysql_thread_init, then mysql_thread_end), for threads other than the
// main one. Call ensureMysqlLibrary on the main thread before starting such
// threads: its first call changes the process environment.
class MysqlThreadScope {
 public:
  MysqlThreadScope();
  ~MysqlThreadScope();
  MysqlThreadScope(const MysqlThreadScope&) = delete;
  MysqlThreadScope& operator=(const MysqlThreadScope&) = delete;

 private:
  bool ready_ = false;
};

}  // namespace tabulon

#endif  // TABULON_MYSQL_MYSQL_LIBRARY_HPP_
