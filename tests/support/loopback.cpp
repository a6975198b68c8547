/*
 * Opens listeners on ports the kernel picks on a loopback address and accepts from them with a
 * bounded wait; closedLoopbackPort builds on listenLoopback by opening a listener and closing it
 * at once.
 */
#include "support/loopback.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tabulon::testing {

// The zeroed address carries port 0, so bind takes any free port and getsockname reads back the
// one chosen; a failure at any step closes the socket and reports port 0.
int listenLoopback(int& port, const char* address) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  inet_pton(AF_INET, address, &addr.sin_addr);
  socklen_t len = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd, 16) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (fd >= 0) close(fd);
    port = 0;
    return -1;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

int closedLoopbackPort() {
  int port = 0;
  const int fd = listenLoopback(port);
  if (fd >= 0) close(fd);
  return port;
}

int acceptUntil(int listener, const std::atomic<bool>& stop) {
  while (!stop) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
  return -1;
}

}  // namespace tabulon::testing
