// Listening and accepting helpers shared by the test fakes.
#ifndef TABULON_TESTS_SUPPORT_LOOPBACK_HPP_
#define TABULON_TESTS_SUPPORT_LOOPBACK_HPP_

#include <atomic>

namespace tabulon::testing {

// A listener on a free port of the loopback IPv4 `address`: returns the
// socket and sets `port`, or returns -1 and sets `port` to 0.
int listenLoopback(int& port, const char* address = "127.0.0.1");

// A loopback port on which nothing listens: taken from a listener that was
// opened and closed again, so a connection to it is refused.
int closedLoopbackPort();

// Accepts one connection, waiting in short slices; -1 once `stop` is set.
int acceptUntil(int listener, const std::atomic<bool>& stop);

}  // namespace tabulon::testing

#endif  // TABULON_TESTS_SUPPORT_LOOPBACK_HPP_
