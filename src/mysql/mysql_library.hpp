// The MySQL client library's process-wide state, kept in one place: library
// start-up, the registration of tabulon's authentication guard, and the
// per-thread time limits that the library's I/O wait callback reads.
#ifndef TABULON_MYSQL_MYSQL_LIBRARY_HPP_
#define TABULON_MYSQL_MYSQL_LIBRARY_HPP_

#include <mysql.h>

#include <chrono>
#include <optional>

#include "error.hpp"
#include "link/duration.hpp"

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

// Time limits for the blocking waits of one connection. A limit of zero or
// less means none. `connect` covers only waiting for the TCP connection to be
// accepted; `read` covers each single wait for data; `write` covers a whole
// write, however often it stalls and goes on: its deadline runs from its
// first wait until the next wait to read or the end of the library call.
struct IoLimits {
  Duration connect{0};
  Duration read{0};
  Duration write{0};
  // Set once TLS runs on the connection: reads and writes then block in the
  // socket itself, bounded by its SO_RCVTIMEO/SO_SNDTIMEO, and a wait that
  // reaches the callback means that time has run out.
  bool socket_bounded = false;
};

// True when a read or write limit is set.
bool hasDataLimits(const IoLimits& limits);

// Installs the wait callback on a handle (before mysql_real_connect). Every
// handle gets it: it also records why a TCP connection could not be made,
// which the library itself reports wrongly.
void installIoWait(MYSQL* m);

// What the wait callback saw on this thread since the limits were set.
struct IoEvents {
  bool timed_out = false;        // a wait ran out of time
  bool write_timed_out = false;  // ... and it was a wait to write
  int connect_error = 0;         // the system's error of a failed connect
  bool connect_timed_out = false;
};

// What the wait callback applies and records on the calling thread.
struct IoWaitState {
  IoLimits limits;
  bool connecting = false;  // before the server's first byte has been awaited
  IoEvents events;
  // The end of the write under way, set at its first wait.
  std::optional<std::chrono::steady_clock::time_point> write_deadline;
};

// Makes `limits` the ones the wait callback applies on this thread while the
// object lives; `connecting` marks the start of mysql_real_connect. Restores
// the previous state on destruction.
class ScopedIoLimits {
 public:
  ScopedIoLimits(const IoLimits& limits, bool connecting);
  ~ScopedIoLimits();
  ScopedIoLimits(const ScopedIoLimits&) = delete;
  ScopedIoLimits& operator=(const ScopedIoLimits&) = delete;

  // True when a wait ran out of time since construction.
  bool timedOut() const;
  IoEvents events() const;

 private:
  IoWaitState saved_;
};

// What the wait callback has seen on this thread since the innermost live
// ScopedIoLimits was made.
IoEvents currentIoEvents();

// Puts the read and write limits on the socket itself, for TLS, whose reads
// and writes block in the socket (see IoLimits::socket_bounded): the read
// limit whole, the write limit as short slices, after each of which a stuck
// write reaches the wait callback and its deadline. False when the socket
// refused them.
bool putLimitsOnSocket(my_socket fd, const IoLimits& limits);

// The same, and from now on the wait callback of this thread treats the
// limits as spent when it is reached: for the login, before the TLS
// handshake starts.
bool boundWaitsBySocket(my_socket fd, const IoLimits& limits);

}  // namespace tabulon

#endif  // TABULON_MYSQL_MYSQL_LIBRARY_HPP_
