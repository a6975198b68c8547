// A TCP relay on the loopback interface that stands between the tool and the
// sandbox server and can make the connection misbehave: refuse connections
// once some have been served (a server that has stopped), cut a connection
// part way through an exchange, or hold back the server's bytes (a server
// that stalls).
#ifndef TABULON_TESTS_SUPPORT_LOOPBACK_PROXY_HPP_
#define TABULON_TESTS_SUPPORT_LOOPBACK_PROXY_HPP_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace tabulon::testing {

// What the relay does. Client-to-server bytes are always passed on at once;
// the fault acts on each connection separately.
struct ProxyPlan {
  // Once this many connections have been accepted the listening socket is
  // closed, so later connection attempts are refused. Negative: no limit.
  int serve_connections = -1;

  // The fault begins on a connection (the trigger) once the client has sent
  // at least `after_client_packets` complete MySQL packets and, when
  // `after_client_text` is not empty, that text has appeared in what the
  // client sent. Packets are counted from the 4-byte headers, so this works
  // for plain-text sessions only.
  int after_client_packets = 0;
  std::string after_client_text;
  // Server bytes that still pass after the trigger before the fault acts.
  std::size_t server_bytes_before_fault = 0;

  enum class Fault {
    kNone,   // pass everything
    kCut,    // close both sides of the connection
    kDelay,  // pass every later server byte only `delay` after it arrived
  };
  Fault fault = Fault::kNone;
  std::chrono::milliseconds delay{0};
};

// Runs the relay on a thread of its own from construction until destruction;
// the destructor stops it and closes every socket. Fails the calling test
// (port() is then 0) when it cannot listen.
class LoopbackProxy {
 public:
  // Listens on a free port of the loopback IPv4 `listen_address` and relays
  // each connection to 127.0.0.1:`target_port`.
  explicit LoopbackProxy(int target_port, ProxyPlan plan = {},
                         const char* listen_address = "127.0.0.1");
  ~LoopbackProxy();
  LoopbackProxy(const LoopbackProxy&) = delete;
  LoopbackProxy& operator=(const LoopbackProxy&) = delete;

  // The loopback port that clients connect to.
  int port() const { return port_; }
  // Connections accepted so far.
  int accepted() const { return accepted_.load(); }
  // The largest number of connections that were open at the same time.
  int mostOpenAtOnce() const { return most_open_.load(); }
  // Connections on which the fault has acted.
  int faulted() const { return faulted_.load(); }
  // Every byte the clients have sent so far, in order of arrival.
  std::string clientBytes();

 private:
  void run();

  const int target_port_;
  const ProxyPlan plan_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::atomic<int> most_open_{0};
  std::atomic<int> faulted_{0};
  std::mutex client_bytes_mutex_;
  std::string client_bytes_;
  std::thread thread_;
};

}  // namespace tabulon::testing

#endif  // TABULON_TESTS_SUPPORT_LOOPBACK_PROXY_HPP_
