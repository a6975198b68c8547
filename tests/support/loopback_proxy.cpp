/*
 * Relays loopback TCP connections to a target port on one thread that polls every socket and
 * applies the ProxyPlan fault to each connection on its own. run() alone owns the Connection
 * objects; other threads read only the atomic counters and, under client_bytes_mutex_, the
 * recorded client bytes. Client bytes go straight to the server and feed the trigger check, while
 * server bytes pass through fromServer, which lets a byte budget through after the trigger and
 * then cuts the connection or queues the rest with a due time. The destructor ends the loop by
 * writing to a pipe that poll watches, then joins the thread.
 */
#include "support/loopback_proxy.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/loopback.hpp"

namespace tabulon::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Resetting to -1 makes a second call do nothing and lets open() and the poll set see that side as
// gone.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Server bytes waiting for their time.
struct Held {
  Clock::time_point due;
  std::string bytes;
};

// One relayed connection: the client side and its connection to the server.
struct Connection {
  int client = -1;
  int server = -1;
  std::string from_client;  // everything the client sent, for the trigger
  bool triggered = false;
  bool faulted = false;
  bool server_done = false;
  std::size_t passed_after_trigger = 0;
  std::deque<Held> held;

  ~Connection() {
    closeFd(client);
    closeFd(server);
  }
  // A relay counts as open while its client side is; the server side may end first while held
  // bytes still wait to go to the client.
  bool open() const { return client >= 0; }
};

// Complete MySQL packets at the start of `stream`: each is a 3-byte
// little-endian payload length and a sequence byte, then the payload.
int countPackets(std::string_view stream) {
  int count = 0;
  std::size_t pos = 0;
  // Example: a header 05 00 00 00 and five payload bytes make one 9-byte packet; a header claiming
  // more bytes than remain stops the count there.
  while (pos + 4 <= stream.size()) {
    const auto byte = [&](std::size_t i) {
      return static_cast<std::size_t>(static_cast<unsigned char>(stream[pos + i]));
    };
    // Byte 0 is the lowest, so length bytes 01 01 00 give 257.
    const std::size_t length = byte(0) | byte(1) << 8 | byte(2) << 16;
    if (pos + 4 + length > stream.size()) break;
    pos += 4 + length;
    ++count;
  }
  return count;
}

// Writes everything; false when the peer is gone.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE that
    // would end the test process; a return of 0 also counts as a lost peer, so the loop cannot
    // spin.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads whatever has arrived without waiting for more. True when the peer
// has closed its side (or the socket failed): a client that sends its last
// packet and closes at once is then seen closed in the same round.
bool readAvailable(int fd, std::string& out) {
  char buffer[16384];
  for (;;) {
    // MSG_DONTWAIT keeps a drained socket from blocking the poll loop; EAGAIN is the only result
    // that means more may follow, while 0 (an orderly close) or any other error counts as ended.
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
  }
}

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

LoopbackProxy::LoopbackProxy(int target_port, ProxyPlan plan, const char* listen_address)
    : target_port_(target_port), plan_(std::move(plan)) {
  listen_fd_ = listenLoopback(port_, listen_address);
  // When listening or the stop pipe fails, no thread is started, so the destructor finds nothing
  // to join.
  if (listen_fd_ < 0 || ::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "loopback proxy cannot listen";
    closeFd(listen_fd_);
    port_ = 0;
    return;
  }
  // The thread starts last, after every member that run() reads has been set.
  thread_ = std::thread([this] { run(); });
}

std::string LoopbackProxy::clientBytes() {
  std::lock_guard lock(client_bytes_mutex_);
  return client_bytes_;
}

LoopbackProxy::~LoopbackProxy() {
  if (thread_.joinable()) {
    const char stop = 1;
    (void)!::write(stop_pipe_[1], &stop, 1);
    thread_.join();
  }
  closeFd(listen_fd_);
  closeFd(stop_pipe_[0]);
  closeFd(stop_pipe_[1]);
}

void LoopbackProxy::run() {
  std::vector<std::unique_ptr<Connection>> relays;

  // drop closes both sides without counting; cut adds the connection to faulted_ only the first
  // time, however often it is reached.
  auto drop = [](Connection& r) {
    closeFd(r.client);
    closeFd(r.server);
  };
  auto cut = [&](Connection& r) {
    if (!r.faulted) ++faulted_;
    r.faulted = true;
    drop(r);
  };
  // Checked after each client read and once at accept, so a plan of zero packets and no text
  // triggers at once; with kCut and a zero budget the connection is then cut before any server
  // byte passes.
  auto checkTrigger = [&](Connection& r) {
    if (!r.triggered && countPackets(r.from_client) >= plan_.after_client_packets &&
        (plan_.after_client_text.empty() ||
         r.from_client.find(plan_.after_client_text) != std::string::npos)) {
      r.triggered = true;
    }
    if (r.triggered && plan_.fault == ProxyPlan::Fault::kCut &&
        r.passed_after_trigger >= plan_.server_bytes_before_fault) {
      cut(r);
    }
  };
  // Example: budget 10, 4 bytes already passed, 20 arrive: 6 go on, then kCut closes the
  // connection or kDelay queues the other 14 with one due time.
  auto fromServer = [&](Connection& r, std::string_view bytes) {
    if (!r.triggered || plan_.fault == ProxyPlan::Fault::kNone) {
      if (!writeAll(r.client, bytes)) drop(r);
      return;
    }
    // Delayed bytes keep their order behind those already held.
    if (r.held.empty()) {
      // The min keeps the subtraction from wrapping once passed_after_trigger has reached the
      // budget; the budget is then 0.
      const std::size_t budget = plan_.server_bytes_before_fault -
                                 std::min(r.passed_after_trigger, plan_.server_bytes_before_fault);
      const std::size_t pass = std::min(budget, bytes.size());
      if (!writeAll(r.client, bytes.substr(0, pass))) return drop(r);
      r.passed_after_trigger += pass;
      bytes.remove_prefix(pass);
    }
    if (plan_.fault == ProxyPlan::Fault::kCut) {
      if (r.passed_after_trigger >= plan_.server_bytes_before_fault) cut(r);
    } else if (!bytes.empty()) {
      if (!r.faulted) ++faulted_;
      r.faulted = true;
      r.held.push_back({Clock::now() + plan_.delay, std::string(bytes)});
    }
  };

  for (;;) {
    std::vector<pollfd> fds;
    // owners[k] belongs to fds[first_relay + k], so the two vectors must grow together.
    std::vector<std::pair<Connection*, bool>> owners;  // relay, true for its client side
    fds.push_back({stop_pipe_[0], POLLIN, 0});
    if (listen_fd_ >= 0) fds.push_back({listen_fd_, POLLIN, 0});
    // 1 when the listener has been closed, 2 while it is still polled; the accept step relies on
    // this.
    const std::size_t first_relay = fds.size();
    // -1 lets poll wait without limit; the earliest due time among held bytes shortens the wait.
    int timeout_ms = -1;
    const auto now = Clock::now();
    for (const auto& r : relays) {
      fds.push_back({r->client, POLLIN, 0});
      owners.emplace_back(r.get(), true);
      // A server side that has ended is left out of poll, which would otherwise report it readable
      // on every round.
      if (!r->server_done) {
        fds.push_back({r->server, POLLIN, 0});
        owners.emplace_back(r.get(), false);
      }
      if (!r->held.empty()) {
        // Rounding up keeps poll from waking just before the bytes are due and spinning; a due
        // time already past gives 0.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(r->held.front().due - now);
        const int ms = static_cast<int>(std::max<long long>(0, wait.count()));
        timeout_ms = timeout_ms < 0 ? ms : std::min(timeout_ms, ms);
      }
    }
    // On EINTR every revents is still 0, so the round simply repeats.
    if (::poll(fds.data(), fds.size(), timeout_ms) < 0 && errno != EINTR) break;
    if (fds[0].revents) break;

    for (std::size_t i = first_relay; i < fds.size(); ++i) {
      Connection& r = *owners[i - first_relay].first;
      // A relay dropped earlier in this round can still have entries here; open() skips them, and
      // the objects stay alive until the erase at the end.
      if (!fds[i].revents || !r.open()) continue;
      std::string bytes;
      bool ended = readAvailable(fds[i].fd, bytes);
      if (owners[i - first_relay].second) {
        // A failed write to the server ends the relay like a client close, yet the bytes still go
        // into the record.
        if (!bytes.empty() && !writeAll(r.server, bytes)) ended = true;
        r.from_client.append(bytes);
        if (!bytes.empty()) {
          std::lock_guard lock(client_bytes_mutex_);
          client_bytes_.append(bytes);
        }
        // An ending connection gets no trigger check; it is dropped instead.
        if (!ended) checkTrigger(r);
        if (ended) drop(r);
      } else {
        if (!bytes.empty()) fromServer(r, bytes);
        // When the server finishes, the client is closed only once no bytes are held; otherwise
        // the release loop below closes it after the last held bytes.
        if (ended && r.open()) {
          r.server_done = true;
          if (r.held.empty()) closeFd(r.client);
        }
      }
    }

    // New connections are taken after the old ones have been read, so a
    // connection that the client closed just before opening the next one
    // does not count as open at the same time.
    if (first_relay == 2 && fds[1].revents) {
      const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        auto relay = std::make_unique<Connection>();
        relay->client = client;
        relay->server = connectTo(target_port_);
        // When the server cannot be reached, the Connection destructor closes the new client
        // socket, yet the accept is still counted.
        if (relay->server >= 0) {
          // Checking here applies a trigger that needs no client bytes before any flow; a kCut
          // with zero budget leaves the relay closed, so it is not kept.
          checkTrigger(*relay);
          if (relay->open()) relays.push_back(std::move(relay));
        }
        ++accepted_;
        const auto open_now =
            std::count_if(relays.begin(), relays.end(), [](const auto& r) { return r->open(); });
        // Only this thread writes most_open_, so a plain load and store are enough.
        most_open_ = std::max(most_open_.load(), static_cast<int>(open_now));
        // A closed listener also drops out of later poll sets, so further connection attempts are
        // refused.
        if (plan_.serve_connections >= 0 && accepted_ >= plan_.serve_connections) {
          closeFd(listen_fd_);
        }
      }
    }

    // Pass on held bytes whose time has come.
    const auto later = Clock::now();
    for (const auto& r : relays) {
      while (r->open() && !r->held.empty() && r->held.front().due <= later) {
        // A failed write closes the client, and the loop then stops because open() is false.
        if (!writeAll(r->client, r->held.front().bytes)) closeFd(r->client);
        r->held.pop_front();
      }
      if (r->server_done && r->held.empty()) closeFd(r->client);
    }
    // Connections closed anywhere in this round are freed here, after every pointer in owners has
    // been used.
    std::erase_if(relays, [](const auto& r) { return !r->open(); });
  }
}

}  // namespace tabulon::testing
