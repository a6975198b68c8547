// A minimal fake MySQL server on a loopback port, for what a real MariaDB
// server cannot show: authentication methods it lacks, greetings and errors
// of other servers, a server that closes or stalls at any step of the set-up
// (also under TLS), and odd answers to queries. It speaks just enough of the
// protocol for one connection at a time: greeting, optional TLS, login, one
// method switch, OK, and queries.
#ifndef TABULON_TESTS_SUPPORT_FAKE_MYSQL_HPP_
#define TABULON_TESTS_SUPPORT_FAKE_MYSQL_HPP_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tabulon::testing {

// An error packet: number, SQL state (empty: the packet carries none) and
// message.
struct FakeError {
  int number = 0;
  std::string sqlstate;
  std::string message;
};

struct FakeScript {
  // The method the greeting names.
  std::string greeting_method = "mysql_native_password";
  // The method the server asks the client to switch to after the login.
  // "caching_sha2_password" runs the full exchange (the server has no
  // cached entry) and hands out `public_key_pem` when the client asks, as
  // does "sha256_password".
  std::string auth_method = "mysql_native_password";
  // False: no switch request; the login's answer is taken as the answer to
  // the greeting's method (caching_sha2_password then goes on with the full
  // exchange).
  bool switch_request = true;
  std::string public_key_pem = {};
  enum class OnQuery { kAnswer, kClose, kStall, kAskForFile, kColumnCount, kError, kRows };
  // What a COM_QUERY or COM_STMT_EXECUTE gets (a statement prepares with
  // one result column): a one-row result (`query_answer`), a closed
  // connection, no answer at all, a request for the local file `file_name`,
  // a result header declaring `column_count` columns followed by one
  // column definition, or
  // `query_error`.
  // kRows: a result of `rows` (text values, nullopt for NULL), as wide as
  // its first row; a statement prepares with that many result columns.
  OnQuery on_query = OnQuery::kAnswer;
  // When above 0: a tenth of a second after it has answered that many
  // statements, the server resets the connection (no orderly close), so
  // that the client's next write is refused by its own socket.
  int reset_after_statements = 0;
  std::vector<std::vector<std::optional<std::string>>> rows = {};
  std::string query_answer = "1";
  std::uint64_t column_count = 0;
  FakeError query_error = {};
  std::string file_name = {};
  // Stop reading once logged in, so that large writes block; but first, if
  // `drain_times` is set, read `drain_bytes` every `drain_every` that many
  // times, so that a write makes progress between its stalls.
  bool stop_reading_after_login = false;
  int drain_times = 0;
  std::size_t drain_bytes = 0;
  std::chrono::milliseconds drain_every{0};
  // The server version the greeting names.
  std::string server_version = "5.7.99-fake";
  // The greeting's protocol version, and whether it announces the 4.1
  // protocol.
  int protocol_version = 10;
  bool protocol41 = true;
  // Sent instead of the greeting, or in reply to the login.
  std::optional<FakeError> greeting_error = {};
  std::optional<FakeError> login_error = {};
  // When not empty: sent as it is, as one packet, in reply to the login,
  // which then ends (a malformed switch request or error, say).
  std::string login_reply = {};
  // Listen on this unix socket path instead of a loopback TCP port.
  std::string socket_path = {};
  // Offer TLS with this certificate and key (PEM files).
  std::string tls_cert_file = {};
  std::string tls_key_file = {};

  // Where the set-up goes wrong: before the greeting, after the client's
  // TLS request (the handshake never starts), when the login has arrived,
  // or after the answer to the switch request (no final OK).
  enum class Step { kNowhere, kGreeting, kTlsHandshake, kLoginReply, kFinalOk };
  Step fault_at = Step::kNowhere;
  // What happens there: nothing more is sent, or the connection is closed.
  enum class Fault { kStall, kClose };
  Fault fault = Fault::kStall;
};

class FakeMysqlServer {
 public:
  explicit FakeMysqlServer(FakeScript script);
  ~FakeMysqlServer();
  FakeMysqlServer(const FakeMysqlServer&) = delete;
  FakeMysqlServer& operator=(const FakeMysqlServer&) = delete;

  // The loopback port (0 when listening on a socket path).
  int port() const { return port_; }

  // Every packet received from the client so far, headers included
  // (decrypted under TLS).
  std::string received();
  // The payloads of the client's packets after the login packet, in order.
  std::string authReplies();
  // The user name and the connection attributes (in the order sent) of the
  // last login packet; empty before one arrived.
  std::string loginUser();
  std::vector<std::pair<std::string, std::string>> loginAttributes();
  // Connections accepted so far.
  int connections() const { return connections_.load(); }
  // Connections the server has closed so far.
  int closed() const { return closed_.load(); }
  // Drains done so far (see FakeScript::drain_times).
  int drains() const { return drains_.load(); }

 private:
  struct Channel;
  void serve();
  void converse(Channel& channel);
  bool authenticate(Channel& channel, unsigned char& seq);
  void answerQueries(Channel& channel);
  void prepareStatement(Channel& channel, const std::string& in);
  bool answerStatement(Channel& channel, bool binary);
  void stall();
  void noteLogin(const std::string& payload);

  FakeScript script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> drains_{0};
  std::atomic<int> closed_{0};
  std::atomic<int> current_fd_{-1};
  std::mutex mutex_;
  std::string received_;
  std::string auth_replies_;
  std::string login_;
  std::thread thread_;
};

}  // namespace tabulon::testing

#endif  // TABULON_TESTS_SUPPORT_FAKE_MYSQL_HPP_
