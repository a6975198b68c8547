#include "mysql/mysql_library.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <mutex>

#include "mysql/auth_guard.hpp"

namespace tabulon {
namespace {

// The library calls the wait callback without the MYSQL handle, so the
// limits of the connection in use travel through the thread. The tool runs
// one connection at a time per thread.
thread_local IoWaitState t_wait;

timespec toTimespec(Duration d) {
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(d);
  return timespec{.tv_sec = static_cast<time_t>(secs.count()),
                  .tv_nsec = static_cast<long>((d - secs).count())};
}

// Replaces the library's poll(): waits for `fd` with the limit of the phase
// the connection is in, at full nanosecond precision.
int ioWait(my_socket fd, my_bool is_read, int /*library_timeout_ms*/) {
  Duration limit{0};
  if (t_wait.connecting && !is_read) {
    limit = t_wait.limits.connect;
  } else {
    // The first wait for data ends the connection phase: the TCP connection
    // is up and the login has begun, which `timeout` does not cover.
    t_wait.connecting = false;
    limit = is_read ? t_wait.limits.read : t_wait.limits.write;
  }
  pollfd p{.fd = fd, .events = static_cast<short>(is_read ? POLLIN : POLLOUT), .revents = 0};
  if (t_wait.limits.socket_bounded && limit > Duration::zero()) {
    // Under TLS the socket's own time-out has already been spent before
    // the library asks to wait; only data that is there now counts.
    limit = Duration(1);
  }
  int rc;
  if (limit > Duration::zero()) {
    const timespec ts = toTimespec(limit);
    do rc = ppoll(&p, 1, &ts, nullptr);
    while (rc < 0 && errno == EINTR);
  } else {
    do rc = ppoll(&p, 1, nullptr, nullptr);
    while (rc < 0 && errno == EINTR);
  }
  if (rc == 0) {
    t_wait.timed_out = true;
    errno = ETIMEDOUT;
  }
  return rc;
}

timeval toTimeval(Duration d) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(d);
  // A positive limit below one microsecond must not become "no limit".
  const long long us = std::max<long long>(micros.count(), 1);
  return timeval{.tv_sec = static_cast<time_t>(us / 1000000),
                 .tv_usec = static_cast<suseconds_t>(us % 1000000)};
}

}  // namespace

Result<void> ensureMysqlLibrary() {
  static std::once_flag once;
  static Result<void> outcome;
  std::call_once(once, [] {
    if (mysql_library_init(0, nullptr, nullptr) != 0) {
      outcome = fail("could not initialise the MySQL client library");
      return;
    }
    outcome = registerAuthGuard();
  });
  return outcome;
}

bool hasLimits(const IoLimits& limits) {
  return limits.connect > Duration::zero() || limits.read > Duration::zero() ||
         limits.write > Duration::zero();
}

void installIoWait(MYSQL* m) {
  int (*callback)(my_socket, my_bool, int) = ioWait;
  mysql_optionsv(m, MARIADB_OPT_IO_WAIT, callback);
}

ScopedIoLimits::ScopedIoLimits(const IoLimits& limits, bool connecting) : saved_(t_wait) {
  t_wait = IoWaitState{.limits = limits, .connecting = connecting, .timed_out = false};
}

ScopedIoLimits::~ScopedIoLimits() { t_wait = saved_; }

bool ScopedIoLimits::timedOut() const { return t_wait.timed_out; }

bool boundSocketTimes(MYSQL* m, const IoLimits& limits) {
  const my_socket fd = mysql_get_socket(m);
  bool ok = true;
  if (limits.read > Duration::zero()) {
    const timeval tv = toTimeval(limits.read);
    ok &= setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
  }
  if (limits.write > Duration::zero()) {
    const timeval tv = toTimeval(limits.write);
    ok &= setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
  }
  return ok;
}

}  // namespace tabulon
