/*
 * Turns the read and write limits into the socket's receive and send timeouts; the send timeout is
 * capped at kWriteSlice, so a blocked write keeps returning to the wait callback.
 */
#include "mysql/socket_limits.hpp"

#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>

namespace tabulon {
namespace {

timeval toTimeval(Duration d) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(d);
  // A positive limit below one microsecond must not become "no limit".
  const long long us = std::max<long long>(micros.count(), 1);
  // For example, 2.5 s is 2500000 µs, which gives tv_sec 2 and tv_usec 500000.
  return timeval{.tv_sec = static_cast<time_t>(us / 1000000),
                 .tv_usec = static_cast<suseconds_t>(us % 1000000)};
}

}  // namespace

bool putLimitsOnSocket(my_socket fd, const IoLimits& limits) {
  bool ok = true;
  // A zero or negative limit leaves that direction's timeout as it was.
  if (limits.read > Duration::zero()) {
    const timeval tv = toTimeval(limits.read);
    ok &= setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
  }
  if (limits.write > Duration::zero()) {
    const timeval tv = toTimeval(std::min(limits.write, kWriteSlice));
    ok &= setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
  }
  return ok;
}

bool boundWaitsBySocket(my_socket fd, const IoLimits& limits) {
  // The mark is set before the options are applied, so it holds even when setsockopt fails.
  markWaitsSocketBounded();
  return putLimitsOnSocket(fd, limits);
}

}  // namespace tabulon
