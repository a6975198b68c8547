// The library's I/O wait callback, which tabulon replaces: the per-thread
// time limits it applies and what it saw.
#ifndef TABULON_MYSQL_IO_WAIT_HPP_
#define TABULON_MYSQL_IO_WAIT_HPP_

#include <mysql.h>

#include <chrono>
#include <optional>

#include "link/duration.hpp"

namespace tabulon {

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

// Under TLS a blocked send returns after this long at most, so that a write
// that stalls reaches the wait callback, which keeps the whole write's
// deadline: the socket's own limit would start again after every send that
// moved some bytes.
inline constexpr Duration kWriteSlice = std::chrono::milliseconds(10);

// From now on the wait callback of this thread treats the limits as spent
// when it is reached (see IoLimits::socket_bounded).
void markWaitsSocketBounded();

}  // namespace tabulon

#endif  // TABULON_MYSQL_IO_WAIT_HPP_
