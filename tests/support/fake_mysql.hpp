// A minimal fake MySQL server on a loopback port, for what a real MariaDB
// server cannot show: authentication methods it lacks, a server that closes
// or stalls mid-query. It speaks just enough of the protocol for one
// connection: greeting, login, one method switch, OK, and queries.
#ifndef TABULON_TESTS_SUPPORT_FAKE_MYSQL_HPP_
#define TABULON_TESTS_SUPPORT_FAKE_MYSQL_HPP_

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace tabulon::testing {

struct FakeScript {
  // The method the server asks the client to switch to after the login.
  // "caching_sha2_password" runs the full exchange (the server has no
  // cached entry) and hands out `public_key_pem` when the client asks, as
  // does "sha256_password".
  std::string auth_method = "mysql_native_password";
  std::string public_key_pem;
  enum class OnQuery { kAnswer, kClose, kStall, kAskForFile };
  // What a COM_QUERY gets: a one-row result ("1"), a closed connection, no
  // answer at all, or a request for the local file `file_name`.
  OnQuery on_query = OnQuery::kAnswer;
  std::string file_name;
  // Stop reading once logged in, so that large writes block.
  bool stop_reading_after_login = false;
  // The greeting's protocol version, and whether it announces the 4.1
  // protocol.
  int protocol_version = 10;
  bool protocol41 = true;
};

class FakeMysqlServer {
 public:
  explicit FakeMysqlServer(FakeScript script);
  ~FakeMysqlServer();
  FakeMysqlServer(const FakeMysqlServer&) = delete;
  FakeMysqlServer& operator=(const FakeMysqlServer&) = delete;

  int port() const { return port_; }

  // Every byte received from the client so far.
  std::string received();
  // The payloads of the client's packets after the login packet, in order.
  std::string authReplies();

 private:
  void serve();
  bool readPacket(int fd, std::string& payload, unsigned char& seq);
  bool writePacket(int fd, const std::string& payload, unsigned char seq);
  void converse(int fd);

  FakeScript script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
  std::string auth_replies_;
  std::thread thread_;
};

}  // namespace tabulon::testing

#endif  // TABULON_TESTS_SUPPORT_FAKE_MYSQL_HPP_
