#include "mysql/io_wait.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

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

// Waits for `events` on `fd` for at most `limit` (none when zero or less).
int pollFor(my_socket fd, short events, Duration limit, short* revents = nullptr) {
  pollfd p{.fd = fd, .events = events, .revents = 0};
  const timespec ts = toTimespec(std::max(limit, Duration::zero()));
  const timespec* timeout = limit > Duration::zero() ? &ts : nullptr;
  int rc;
  do rc = ppoll(&p, 1, timeout, nullptr);
  while (rc < 0 && errno == EINTR);
  if (revents != nullptr) *revents = p.revents;
  return rc;
}

using Clock = std::chrono::steady_clock;

// The time left for the write under way, its deadline set at its first
// wait; nullopt when writes have no limit. `spent` is the time the write has
// already been stuck before this first wait (a socket slice).
std::optional<Duration> writeTimeLeft(Duration spent = Duration::zero()) {
  if (t_wait.limits.write <= Duration::zero()) return std::nullopt;
  const auto now = Clock::now();
  if (!t_wait.write_deadline) {
    t_wait.write_deadline =
        now + std::chrono::duration_cast<Clock::duration>(t_wait.limits.write - spent);
  }
  return std::chrono::duration_cast<Duration>(*t_wait.write_deadline - now);
}

int timedOut(bool writing) {
  t_wait.events.timed_out = true;
  t_wait.events.write_timed_out = writing;
  errno = ETIMEDOUT;
  return 0;
}

// Waiting for a non-blocking connect: the `timeout` limit applies, and the
// system's reason for a failure is kept, because the library reports the
// connect call's EINPROGRESS instead.
int connectWait(my_socket fd) {
  if (pollFor(fd, POLLOUT, t_wait.limits.connect) == 0) {
    t_wait.events.connect_timed_out = true;
    return timedOut(true);
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error != 0) {
    t_wait.events.connect_error = error;
    errno = error;
    return -1;
  }
  return 1;
}

// Under TLS the socket's own time-out has already been spent before the
// library asks to wait. The library waits for reading also when a TLS write
// is stuck; a socket that cannot take more bytes tells the two apart. A read
// has run out of time; a write waits for room until its deadline.
int socketBoundedWait(my_socket fd, my_bool is_read) {
  short revents = 0;
  pollFor(fd, POLLIN | POLLOUT, Duration(1), &revents);
  if ((revents & (POLLERR | POLLHUP)) != 0) return 1;  // the next call reports it
  if (is_read && (revents & POLLIN) != 0) return 1;
  if ((revents & POLLOUT) != 0) return is_read ? timedOut(false) : 1;
  const auto left = writeTimeLeft(std::min(kWriteSlice, t_wait.limits.write));
  // Without a write limit a stuck send blocks for ever and never gets here:
  // this is a read that ran out of time while the send buffer was full.
  if (!left) return timedOut(false);
  if (*left <= Duration::zero() || pollFor(fd, POLLOUT, *left) == 0) return timedOut(true);
  return 1;
}

// Replaces the library's poll(): waits for `fd` with the limit of the phase
// the connection is in, at full nanosecond precision.
int ioWait(my_socket fd, my_bool is_read, int /*library_timeout_ms*/) {
  if (t_wait.connecting && !is_read) return connectWait(fd);
  // The first wait for data ends the connection phase: the TCP connection
  // is up and the login has begun, which `timeout` does not cover.
  t_wait.connecting = false;
  if (t_wait.limits.socket_bounded) return socketBoundedWait(fd, is_read);
  if (is_read) {
    t_wait.write_deadline.reset();  // whatever was written is out
    const int rc = pollFor(fd, POLLIN, t_wait.limits.read);
    return rc == 0 ? timedOut(false) : rc;
  }
  const auto left = writeTimeLeft();
  if (!left) return pollFor(fd, POLLOUT, Duration::zero());
  if (*left <= Duration::zero() || pollFor(fd, POLLOUT, *left) == 0) return timedOut(true);
  return 1;
}

}  // namespace

bool hasDataLimits(const IoLimits& limits) {
  return limits.read > Duration::zero() || limits.write > Duration::zero();
}

void installIoWait(MYSQL* m) {
  int (*callback)(my_socket, my_bool, int) = ioWait;
  mysql_optionsv(m, MARIADB_OPT_IO_WAIT, callback);
}

ScopedIoLimits::ScopedIoLimits(const IoLimits& limits, bool connecting) : saved_(t_wait) {
  t_wait = IoWaitState{
      .limits = limits, .connecting = connecting, .events = {}, .write_deadline = std::nullopt};
}

ScopedIoLimits::~ScopedIoLimits() { t_wait = saved_; }

bool ScopedIoLimits::timedOut() const { return t_wait.events.timed_out; }

IoEvents ScopedIoLimits::events() const { return t_wait.events; }

IoEvents currentIoEvents() { return t_wait.events; }

void markWaitsSocketBounded() { t_wait.limits.socket_bounded = true; }

}  // namespace tabulon
