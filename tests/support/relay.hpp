// A loopback TCP relay that records what the client sends, for checking
// which bytes left the client before a connection was refused.
#ifndef TABULON_TESTS_SUPPORT_RELAY_HPP_
#define TABULON_TESTS_SUPPORT_RELAY_HPP_

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace tabulon::testing {

class Relay {
 public:
  // Listens on a free port of `listen_address` (a loopback IPv4 address)
  // and passes each connection on to 127.0.0.1:`target_port`, one at a time.
  explicit Relay(int target_port, const char* listen_address = "127.0.0.1");
  ~Relay();
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  int port() const { return port_; }

  // Every byte the clients have sent so far, in order.
  std::string clientBytes();

 private:
  void serve();
  void pump(int client);

  int target_port_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string client_bytes_;
  std::thread thread_;
};

// Listening and accepting helpers shared by the fakes: a loopback listener
// on a free port (returns the socket, sets `port`), and accept with a
// bound on the wait (-1 when `stop` is set first).
int listenLoopback(int& port, const char* address = "127.0.0.1");
int acceptUntil(int listener, const std::atomic<bool>& stop);

}  // namespace tabulon::testing

#endif  // TABULON_TESTS_SUPPORT_RELAY_HPP_
