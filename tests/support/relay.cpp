/*
 * Relays one client connection at a time to a loopback target port on a background thread,
 * appending every client byte to a record that clientBytes() copies under mutex_. serve() waits
 * for a client with acceptUntil and hands it to pump(), which connects to the target and copies in
 * both directions until either side ends or stop_ is set. The destructor sets stop_, and the 50 ms
 * poll slices in both loops bound how long the join waits.
 */
#include "support/relay.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace tabulon::testing {

// Port 0 in the zeroed address lets bind take a free port, which getsockname reads back.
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

int acceptUntil(int listener, const std::atomic<bool>& stop) {
  while (!stop) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
  return -1;
}

Relay::Relay(int target_port, const char* listen_address) : target_port_(target_port) {
  listener_ = listenLoopback(port_, listen_address);
  thread_ = std::thread([this] { serve(); });
}

Relay::~Relay() {
  stop_ = true;
  thread_.join();
  if (listener_ >= 0) close(listener_);
}

std::string Relay::clientBytes() {
  std::lock_guard lock(mutex_);
  return client_bytes_;
}

void Relay::serve() {
  while (!stop_) {
    const int client = acceptUntil(listener_, stop_);
    if (client < 0) continue;
    pump(client);
    close(client);
  }
}

void Relay::pump(int client) {
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(target_port_));
  // When the target refuses, pump returns at once and serve() closes the client, which sees the
  // connection end.
  if (connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(server);
    return;
  }
  char buf[16384];
  while (!stop_) {
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    // Timeouts and poll errors both go round again, so stop_ is checked at least every 50 ms.
    if (poll(p, 2, 50) <= 0) continue;
    if (p[0].revents) {
      const ssize_t n = read(client, buf, sizeof buf);
      // A read of 0 is the client's close; the loop ends and serve() then closes the client.
      if (n <= 0) break;
      {
        std::lock_guard lock(mutex_);
        client_bytes_.append(buf, static_cast<std::size_t>(n));
      }
      // A short write counts as failure and ends the relay.
      if (write(server, buf, static_cast<std::size_t>(n)) != n) break;
    }
    if (p[1].revents) {
      const ssize_t n = read(server, buf, sizeof buf);
      if (n <= 0) break;
      if (write(client, buf, static_cast<std::size_t>(n)) != n) break;
    }
  }
  close(server);
}

}  // namespace tabulon::testing
