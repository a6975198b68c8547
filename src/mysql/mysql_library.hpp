// The MySQL client library's process-wide state, kept in one place: library
// start-up, the registration of tabulon's authentication guard, and the
// per-thread time limits that the library's I/O wait callback reads.
#ifndef TABULON_MYSQL_MYSQL_LIBRARY_HPP_
#define TABULON_MYSQL_MYSQL_LIBRARY_HPP_

#include <mysql.h>

#include "error.hpp"
#include "link/duration.hpp"

namespace tabulon {

// Starts the library and registers the guard plugin, once per process; later
// calls return the first outcome at once.
[[nodiscard]] Result<void> ensureMysqlLibrary();

// Time limits for the blocking waits of one connection. A limit of zero or
// less means none. `connect` covers only waiting for the TCP connection to be
// accepted; `read` and `write` cover each single wait for data.
struct IoLimits {
  Duration connect{0};
  Duration read{0};
  Duration write{0};
  // Set once TLS runs on the connection: reads and writes then block in the
  // socket itself, bounded by its SO_RCVTIMEO/SO_SNDTIMEO, and a wait that
  // reaches the callback means that time has run out.
  bool socket_bounded = false;
};

// True when any of the limits is set, so the wait callback is needed at all.
bool hasLimits(const IoLimits& limits);

// Installs the wait callback on a handle (before mysql_real_connect).
void installIoWait(MYSQL* m);

// What the wait callback applies on the calling thread.
struct IoWaitState {
  IoLimits limits;
  bool connecting = false;  // before the server's first byte has been awaited
  bool timed_out = false;   // a wait ran out of time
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

 private:
  IoWaitState saved_;
};

// Puts the read and write limits on the socket itself, for TLS connections
// (see IoLimits::socket_bounded). Returns false when the socket refused them.
bool boundSocketTimes(MYSQL* m, const IoLimits& limits);

}  // namespace tabulon

#endif  // TABULON_MYSQL_MYSQL_LIBRARY_HPP_
