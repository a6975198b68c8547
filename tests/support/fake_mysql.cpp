/*
 * Emulates a MySQL server for tests by following a FakeScript: it listens on loopback TCP or on a
 * Unix socket, and one background thread accepts connections one at a time and runs the same
 * scripted conversation on each. A conversation sends the greeting and reads the login, switching
 * to TLS first when the client asks and a certificate is configured. It then runs any scripted
 * authentication exchange and answers queries and prepared statements with canned results, errors
 * or file requests, or stops at a scripted fault step. Channel frames packets and reads in short
 * poll slices, so the stop flag set by the destructor ends any wait. Received bytes, the login
 * payload and authentication replies are kept under a mutex so the test thread can read them while
 * the server thread runs.
 */
#include "support/fake_mysql.hpp"

#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "support/loopback.hpp"

namespace tabulon::testing {
namespace {

// Capabilities of a MySQL 5.7-like server: long password, found rows, long
// flag, connect with db, 4.1 protocol, transactions, secure connection,
// multi results, plugin auth, connection attributes; TLS when configured.
constexpr unsigned int kCapabilities =
    0x1 | 0x2 | 0x4 | 0x8 | 0x200 | 0x2000 | 0x8000 | 0x20000 | 0x80000 | 0x100000;
// Single capability bits, tested against a client's login or added to the greeting's capability
// set.
constexpr unsigned int kClientSsl = 0x800;
constexpr unsigned int kProtocol41 = 0x200;
constexpr unsigned int kConnectWithDb = 0x8;
constexpr unsigned int kSecureConnection = 0x8000;
constexpr unsigned int kPluginAuth = 0x80000;
constexpr unsigned int kConnectAttrs = 0x100000;
constexpr unsigned int kLenencAuthData = 0x200000;
// The greeting sends the first 8 bytes and the last 12 separately; the auth switch request sends
// all 20, or parts of them.
const std::string kScramble = "abcdefghijklmnopqrst";  // 20 bytes

// Little-endian two bytes, e.g. 0x1234 gives "\x34\x12"; higher bits are dropped.
std::string le16(unsigned int v) { return {char(v & 0xff), char((v >> 8) & 0xff)}; }

// Length-encoded string: "abc" becomes "\x03abc", while a 300-byte string gets 0xfd and then three
// length bytes 0x2c 0x01 0x00.
std::string lenenc(const std::string& s) {
  if (s.size() < 251) return char(s.size()) + s;
  std::string p = "\xfd";
  for (int i = 0; i < 3; ++i) p += char((s.size() >> (8 * i)) & 0xff);
  return p + s;
}

std::string okPacket() { return std::string("\x00\x00\x00\x02\x00\x00\x00", 7); }
std::string eofPacket() { return std::string("\xfe\x00\x00\x02\x00", 5); }

// The sqlstate is written only when the script gives one, so an error without it carries the
// message straight after the number.
std::string errorPacket(const FakeError& e) {
  std::string p = "\xff";
  p += le16(static_cast<unsigned int>(e.number));
  if (!e.sqlstate.empty()) p += '#' + e.sqlstate;
  return p + e.message;
}

// The capability set is split into its low and high 16 bits at two places in the packet; protocol
// 4.1 is cleared when the script turns it off, and the TLS bit is added only when a certificate
// file is configured.
std::string greeting(const FakeScript& script) {
  unsigned int caps = script.protocol41 ? kCapabilities : kCapabilities & ~kProtocol41;
  if (!script.tls_cert_file.empty()) caps |= kClientSsl;
  std::string p;
  p += char(script.protocol_version);
  p += script.server_version;
  p += '\0';
  p += std::string("\x07\x00\x00\x00", 4);  // connection ID
  p += kScramble.substr(0, 8);
  p += '\0';
  p += le16(caps & 0xffff);
  p += char(45);
  p += le16(0x0002);
  p += le16(caps >> 16);
  p += char(21);
  p += std::string(10, '\0');
  p += kScramble.substr(8);
  p += '\0';
  p += script.greeting_method;
  p += '\0';
  return p;
}

// Used for every column and parameter definition; the column is always named "v".
std::string columnDefinition() {
  std::string p = lenenc("def") + lenenc("") + lenenc("") + lenenc("") + lenenc("v") + lenenc("");
  p += '\x0c';
  p += le16(45);
  p += std::string("\x04\x00\x00\x00", 4);
  p += '\xfd';
  p += le16(0);
  p += '\0';
  p += le16(0);
  return p;
}

// Reads a length-encoded integer at `pos`; false past the end.
bool readLenenc(const std::string& p, std::size_t& pos, std::uint64_t& value) {
  if (pos >= p.size()) return false;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint64_t>(std::uint8_t(p[i])); };
  const std::uint64_t first = byte(pos++);
  // First bytes below 0xfb are the value itself; 0xfc takes the next two bytes, 0xfd three, and
  // any higher first byte eight, all little-endian. E.g. fc 2c 01 gives 300 and leaves pos three
  // bytes further on.
  std::size_t width = first < 0xfb ? 0 : first == 0xfc ? 2 : first == 0xfd ? 3 : 8;
  if (width == 0) {
    value = first;
    return true;
  }
  if (pos + width > p.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= byte(pos + i) << (8 * i);
  pos += width;
  return true;
}

// Reads a length-encoded string at `pos`; false past the end.
bool readLenencText(const std::string& p, std::size_t& pos, std::string& text) {
  // Fails without moving into the text when the declared length runs past the end of the packet.
  std::uint64_t length = 0;
  if (!readLenenc(p, pos, length) || pos + length > p.size()) return false;
  text = p.substr(pos, length);
  pos += length;
  return true;
}

// Without a NUL the text runs to the end of the packet and pos ends one past the size.
std::string readNulText(const std::string& p, std::size_t& pos) {
  const std::size_t end = std::min(p.find('\0', pos), p.size());
  std::string text = p.substr(pos, end - pos);
  pos = end + 1;
  return text;
}

// The first four login bytes, little-endian; a packet shorter than that has no capabilities.
unsigned int clientCapabilities(const std::string& login) {
  if (login.size() < 4) return 0;
  unsigned int caps = 0;
  for (int i = 0; i < 4; ++i) caps |= static_cast<unsigned int>(std::uint8_t(login[i])) << (8 * i);
  return caps;
}

}  // namespace

// The connection to one client, plain or, after the client's TLS request,
// through OpenSSL.
struct FakeMysqlServer::Channel {
  // The server is reached for its stop flag, its mutex and its received-bytes log.
  FakeMysqlServer& server;
  int fd;
  SSL_CTX* context;  // null: no TLS offered
  SSL* ssl = nullptr;

  ~Channel() {
    if (ssl != nullptr) SSL_free(ssl);
  }

  // Called only after the client's TLS request, on the same fd, so every later read and write goes
  // through ssl.
  bool startTls() {
    ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    return SSL_accept(ssl) == 1;
  }

  // Reads up to `n` bytes, waiting in short slices; 0 once the client has
  // closed or the server stops.
  std::size_t readSome(char* buffer, std::size_t n) {
    for (;;) {
      if (server.stop_) return 0;
      // OpenSSL may already hold decrypted bytes that poll on the socket cannot see, so the socket
      // is polled only when nothing is pending.
      if (ssl == nullptr || SSL_pending(ssl) == 0) {
        pollfd p{fd, POLLIN, 0};
        // The 50 ms timeout makes the loop check stop_ again, so the destructor can end a read
        // that is waiting for a silent client.
        if (poll(&p, 1, 50) <= 0) continue;
      }
      if (ssl == nullptr) {
        const ssize_t got = read(fd, buffer, n);
        return got > 0 ? static_cast<std::size_t>(got) : 0;
      }
      const int got = SSL_read(ssl, buffer, static_cast<int>(n));
      if (got > 0) return static_cast<std::size_t>(got);
      // WANT_READ means a TLS record is not yet complete, so the loop polls again; any other error
      // counts as closed.
      if (SSL_get_error(ssl, got) != SSL_ERROR_WANT_READ) return 0;
    }
  }

  bool readPacket(std::string& payload, unsigned char& seq) {
    std::string data;
    // The first reads ask for exactly the 4 header bytes, so the payload length is known before
    // more is read. E.g. header 05 00 00 03 sets want to 9 and seq to 3.
    std::size_t want = 4;
    while (data.size() < want) {
      char buffer[4096];
      const std::size_t n = readSome(buffer, std::min(sizeof buffer, want - data.size()));
      if (n == 0) return false;
      data.append(buffer, n);
      // A header announcing length 0 leaves want at 4, so an empty payload ends the loop right
      // away.
      if (data.size() == 4 && want == 4) {
        const auto* h = reinterpret_cast<const unsigned char*>(data.data());
        want = 4 + (h[0] | (h[1] << 8) | (h[2] << 16));
        seq = h[3];
      }
    }
    payload = data.substr(4);
    // Header and payload both go into the log that received() returns, so tests see the client's
    // packets exactly as sent.
    std::lock_guard lock(server.mutex_);
    server.received_ += data;
    return true;
  }

  // The sequence number is the caller's; a payload longer than three length bytes can hold is not
  // split. A short write returns false.
  bool writePacket(const std::string& payload, unsigned char seq) {
    std::string data;
    data += char(payload.size() & 0xff);
    data += char((payload.size() >> 8) & 0xff);
    data += char((payload.size() >> 16) & 0xff);
    data += char(seq);
    data += payload;
    if (ssl != nullptr) {
      return SSL_write(ssl, data.data(), static_cast<int>(data.size())) ==
             static_cast<int>(data.size());
    }
    return write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  }
};

// With no socket path the server listens on loopback TCP; otherwise it binds a Unix socket at that
// path.
FakeMysqlServer::FakeMysqlServer(FakeScript script) : script_(std::move(script)) {
  if (script_.socket_path.empty()) {
    listener_ = listenLoopback(port_);
  } else {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path is cut to leave the last byte of the zeroed sun_path as its terminator.
    script_.socket_path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 16) != 0) {
      close(listener_);
      listener_ = -1;
    }
  }
  // The server thread starts even when binding failed, with listener_ set to -1.
  thread_ = std::thread([this] { serve(); });
}

FakeMysqlServer::~FakeMysqlServer() {
  // stop_ is set first so every polling loop and stall() ends. Joining comes before closing the
  // listener, which the thread may still be accepting on, and the socket file is removed last.
  stop_ = true;
  // Unblocks a TLS read or handshake that waits for the client.
  if (const int fd = current_fd_.load(); fd >= 0) shutdown(fd, SHUT_RDWR);
  thread_.join();
  if (listener_ >= 0) close(listener_);
  if (!script_.socket_path.empty()) unlink(script_.socket_path.c_str());
}

std::string FakeMysqlServer::received() {
  std::lock_guard lock(mutex_);
  return received_;
}

std::string FakeMysqlServer::authReplies() {
  std::lock_guard lock(mutex_);
  return auth_replies_;
}

std::string FakeMysqlServer::loginUser() {
  std::lock_guard lock(mutex_);
  // Byte 32 is where the user name starts, after the fixed part of a 4.1 login; a login no longer
  // than that yields an empty name.
  std::size_t pos = 32;
  return login_.size() > pos ? readNulText(login_, pos) : "";
}

std::vector<std::pair<std::string, std::string>> FakeMysqlServer::loginAttributes() {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, std::string>> attributes;
  // The fields before the attributes are present and encoded according to the client's own
  // capability bits, so each one is skipped in the same order the client wrote it.
  const unsigned int caps = clientCapabilities(login_);
  if (login_.size() <= 32 || (caps & kConnectAttrs) == 0) return attributes;
  std::size_t pos = 32;
  readNulText(login_, pos);  // user
  std::string skipped;
  // Auth data comes length-encoded, with a one-byte length, or NUL-terminated, depending on which
  // capability the client set.
  if (caps & kLenencAuthData) {
    if (!readLenencText(login_, pos, skipped)) return attributes;
  } else if (caps & kSecureConnection) {
    if (pos >= login_.size()) return attributes;
    pos += 1 + std::uint8_t(login_[pos]);
  } else {
    readNulText(login_, pos);
  }
  if (caps & kConnectWithDb) readNulText(login_, pos);
  if (caps & kPluginAuth) readNulText(login_, pos);
  // The attributes block starts with its total length; the end is clamped to the packet, and a
  // pair that cannot be read whole ends the list.
  std::uint64_t total = 0;
  if (!readLenenc(login_, pos, total)) return attributes;
  const std::size_t end = std::min<std::size_t>(pos + total, login_.size());
  while (pos < end) {
    std::string name, value;
    if (!readLenencText(login_, pos, name) || !readLenencText(login_, pos, value)) break;
    attributes.emplace_back(std::move(name), std::move(value));
  }
  return attributes;
}

// Saved under the mutex because tests read it from their own thread.
void FakeMysqlServer::noteLogin(const std::string& payload) {
  std::lock_guard lock(mutex_);
  login_ = payload;
}

// Keeps the connection open, without reading, until the destructor sets stop_.
void FakeMysqlServer::stall() {
  while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Loading errors for the certificate and key are not checked here; TLS is offered only when a
// certificate file is set.
void FakeMysqlServer::serve() {
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(nullptr, SSL_CTX_free);
  if (!script_.tls_cert_file.empty()) {
    context.reset(SSL_CTX_new(TLS_server_method()));
    SSL_CTX_use_certificate_chain_file(context.get(), script_.tls_cert_file.c_str());
    SSL_CTX_use_PrivateKey_file(context.get(), script_.tls_key_file.c_str(), SSL_FILETYPE_PEM);
  }
  // Connections are served one after the other, each with the same script.
  while (!stop_) {
    const int fd = acceptUntil(listener_, stop_);
    if (fd < 0) continue;
    ++connections_;
    // Published so the destructor can shut this socket down and unblock a TLS handshake or read.
    current_fd_ = fd;
    {
      // The Channel's scope ends before close(fd), so the SSL object is freed while its fd is
      // still open.
      Channel channel{*this, fd, context.get()};
      converse(channel);
    }
    current_fd_ = -1;
    close(fd);
    ++closed_;
  }
}

// Steps run in a fixed order: greeting, login, optional TLS, login reply, authentication, final
// OK, then queries. A fault, an error or a scripted reply at any step ends the conversation there.
void FakeMysqlServer::converse(Channel& channel) {
  // Takes the scripted fault at `step`; true when the conversation ends.
  auto faultAt = [&](FakeScript::Step step) {
    if (script_.fault_at != step) return false;
    if (script_.fault == FakeScript::Fault::kStall) stall();
    return true;
  };
  if (faultAt(FakeScript::Step::kGreeting)) return;
  if (script_.greeting_error) {
    channel.writePacket(errorPacket(*script_.greeting_error), 0);
    return;
  }
  std::string in;
  unsigned char seq = 0;
  // A client's TLS request is the 32-byte fixed part of a login with the SSL bit set; after the
  // handshake the real login follows encrypted.
  if (!channel.writePacket(greeting(script_), 0) || !channel.readPacket(in, seq)) return;
  if (channel.context != nullptr && in.size() == 32 && (clientCapabilities(in) & kClientSsl)) {
    if (faultAt(FakeScript::Step::kTlsHandshake)) return;
    if (!channel.startTls() || !channel.readPacket(in, seq)) return;
  }
  noteLogin(in);
  if (faultAt(FakeScript::Step::kLoginReply)) return;
  if (script_.login_error) {
    // Replies continue the client's sequence number, so the login reply uses one more than the
    // login packet's number.
    channel.writePacket(errorPacket(*script_.login_error), ++seq);
    return;
  }
  if (!script_.login_reply.empty()) {
    channel.writePacket(script_.login_reply, ++seq);
    // A scripted login reply is sent as it is, and the connection is then held open without
    // reading.
    stall();
    return;
  }
  if (!authenticate(channel, seq)) return;
  if (faultAt(FakeScript::Step::kFinalOk)) return;
  if (!channel.writePacket(okPacket(), ++seq)) return;
  // This mode reads only drain_bytes every drain_every, drain_times in all, and then stops
  // reading, so the client's writes back up. E.g. 4096 bytes three times consumes at most 12288
  // bytes.
  if (script_.stop_reading_after_login) {
    std::string sink(script_.drain_bytes, '\0');
    for (int i = 0; i < script_.drain_times && !stop_; ++i) {
      std::this_thread::sleep_for(script_.drain_every);
      // Each slice reads until drain_bytes have arrived; a closed client ends the conversation,
      // and drains_ counts only full slices.
      for (std::size_t got = 0; got < sink.size();) {
        const std::size_t n = channel.readSome(sink.data(), sink.size() - got);
        if (n == 0) return;
        got += n;
      }
      ++drains_;
    }
    stall();
    return;
  }
  answerQueries(channel);
}

bool FakeMysqlServer::authenticate(Channel& channel, unsigned char& seq) {
  std::string in;
  auto note = [&](const std::string& payload) {
    std::lock_guard lock(mutex_);
    auth_replies_ += payload;
  };
  // With no switch request the method named in the greeting is used, and no switch packet is sent.
  const std::string method = script_.switch_request ? script_.auth_method : script_.greeting_method;
  if (script_.switch_request) {
    // Ask for the scripted method with its data: an 8-byte scramble for the
    // old method, a 32-byte nonce for ed25519, the 20-byte scramble else.
    std::string change = "\xfe" + method + '\0';
    if (method == "mysql_old_password") {
      change += kScramble.substr(0, 8) + '\0';
    } else if (method == "client_ed25519") {
      change += kScramble + kScramble.substr(0, 12);
    } else {
      change += kScramble + '\0';
    }
    // The client's reply to the switch is recorded and left in `in` for the method checks below.
    if (!channel.writePacket(change, ++seq)) return false;
    if (!channel.readPacket(in, seq)) return false;
    note(in);
  }
  if (method == "caching_sha2_password") {
    // No cached entry: ask for the full exchange.
    if (!channel.writePacket(std::string("\x01\x04", 2), ++seq)) return false;
    if (!channel.readPacket(in, seq)) return false;
    note(in);
    // Any other reply ends the exchange, and the final OK follows.
    if (in == std::string("\x02", 1)) {  // the client asks for the public key
      if (!channel.writePacket("\x01" + script_.public_key_pem, ++seq)) return false;
      if (!channel.readPacket(in, seq)) return false;
      note(in);
    }
  }
  // `in` holds the reply to the switch request here, so without a switch it is empty and this
  // branch does not run.
  if (method == "sha256_password" && in == std::string("\x01", 1)) {
    // The client asks for the public key before sending anything else.
    if (!channel.writePacket("\x01" + script_.public_key_pem, ++seq)) return false;
    if (!channel.readPacket(in, seq)) return false;
    note(in);
  }
  return true;
}

void FakeMysqlServer::answerQueries(Channel& channel) {
  // Command bytes read from the first payload byte of each packet.
  constexpr char kQuit = 0x01, kQuery = 0x03, kPrepare = 0x16, kExecute = 0x17, kClose = 0x19;
  std::string in;
  unsigned char seq = 0;
  int answered = 0;
  // Every command starts a new exchange, so replies use fixed sequence numbers from 1 whatever
  // readPacket reads.
  while (channel.readPacket(in, seq)) {
    if (in.empty() || in[0] == kQuit) return;
    if (in[0] == kClose) continue;  // no answer
    if (in[0] == kPrepare) {
      prepareStatement(channel, in);
    } else if (in[0] == kQuery || in[0] == kExecute) {
      if (!answerStatement(channel, in[0] == kExecute)) return;
      // Only query and execute count; a limit of zero or less never matches, since the count is at
      // least 1 here.
      if (++answered == script_.reset_after_statements) {
        // Closing with a zero linger time sends a reset instead of a FIN;
        // first the client is given time to read the answer, which a reset
        // would discard.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const linger reset{.l_onoff = 1, .l_linger = 0};
        setsockopt(channel.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        return;
      }
    } else {
      // Commands not handled above get an error packet and the loop goes on.
      channel.writePacket(std::string("\xff\x17\x04#HY000unsupported", 18), 1);
    }
  }
}

void FakeMysqlServer::prepareStatement(Channel& channel, const std::string& in) {
  // Statement 1, one result column, a parameter for each "?".
  const auto params = static_cast<unsigned int>(std::count(in.begin(), in.end(), '?'));
  // Counts every '?' byte in the packet, including any inside quoted text. E.g. two parameters and
  // three scripted columns send numbers 1 to 8: OK, two definitions, EOF, three definitions, EOF.
  unsigned char seq = 1;
  // The result width follows the first scripted row only when rows are the scripted answer, so a
  // later row of another width does not match it.
  const unsigned int result_columns =
      script_.on_query == FakeScript::OnQuery::kRows && !script_.rows.empty()
          ? static_cast<unsigned int>(script_.rows[0].size())
          : 1;
  channel.writePacket(std::string("\x00\x01\x00\x00\x00", 5) + le16(result_columns) + le16(params) +
                          std::string("\x00\x00\x00", 3),
                      seq++);
  for (unsigned int i = 0; i < params; ++i) channel.writePacket(columnDefinition(), seq++);
  // The parameter EOF is sent only when there are parameters; the column EOF is always sent.
  if (params > 0) channel.writePacket(eofPacket(), seq++);
  const std::size_t columns =
      script_.on_query == FakeScript::OnQuery::kRows && !script_.rows.empty()
          ? script_.rows[0].size()
          : 1;
  for (std::size_t i = 0; i < columns; ++i) channel.writePacket(columnDefinition(), seq++);
  channel.writePacket(eofPacket(), seq++);
}

// Returning false tells answerQueries to end the conversation.
bool FakeMysqlServer::answerStatement(Channel& channel, bool binary) {
  switch (script_.on_query) {
    case FakeScript::OnQuery::kClose:
      return false;
    case FakeScript::OnQuery::kAskForFile: {
      // Whatever the client answers is recorded; then the statement ends.
      channel.writePacket("\xfb" + script_.file_name, 1);
      std::string reply;
      unsigned char seq = 0;
      // Only one packet of the client's reply is read and recorded before the OK goes out.
      if (!channel.readPacket(reply, seq)) return false;
      channel.writePacket(okPacket(), ++seq);
      return true;
    }
    case FakeScript::OnQuery::kStall:
      stall();
      return false;
    case FakeScript::OnQuery::kColumnCount: {
      std::string header = "\xfe";
      // 0xfe followed by eight little-endian bytes is the 8-byte length form, so a count of 2^32
      // is sent as 00 00 00 00 01 00 00 00.
      for (int i = 0; i < 8; ++i) header += char((script_.column_count >> (8 * i)) & 0xff);
      // One definition follows, whatever the count said.
      channel.writePacket(header, 1);
      channel.writePacket(columnDefinition(), 2);
      channel.writePacket(eofPacket(), 3);
      return true;
    }
    case FakeScript::OnQuery::kError:
      channel.writePacket(errorPacket(script_.query_error), 1);
      return true;
    case FakeScript::OnQuery::kRows: {
      const std::size_t width = script_.rows.empty() ? 0 : script_.rows[0].size();
      unsigned char seq = 1;
      // The column count is written as a single byte, which is a valid length-encoded number only
      // below 251.
      channel.writePacket(std::string(1, char(width)), seq++);
      for (std::size_t i = 0; i < width; ++i) channel.writePacket(columnDefinition(), seq++);
      channel.writePacket(eofPacket(), seq++);
      for (const auto& row : script_.rows) {
        // A binary row: a zero byte, then the NULL bitmap, whose first two
        // bits are reserved; a text row writes NULL as 0xfb.
        std::string packet;
        if (binary) {
          // The bitmap holds width plus 2 bits, rounded up: one column takes 1 byte, seven columns
          // take 2.
          packet = std::string(1, '\0') + std::string((width + 7 + 2) / 8, '\0');
          for (std::size_t i = 0; i < width; ++i) {
            // Column i uses bit i + 2. E.g. column 6 lands in the second bitmap byte, packet[2],
            // as bit 0.
            if (!row[i]) packet[1 + (i + 2) / 8] |= char(1 << ((i + 2) % 8));
          }
        }
        // Binary rows leave NULL values out, since the bitmap marks them; every other value is
        // written as a length-encoded string in both forms.
        for (const auto& value : row) {
          if (value) {
            packet += lenenc(*value);
          } else if (!binary) {
            packet += '\xfb';
          }
        }
        channel.writePacket(packet, seq++);
      }
      channel.writePacket(eofPacket(), seq++);
      return true;
    }
    case FakeScript::OnQuery::kAnswer:
      // One column and one row holding the scripted answer, with sequence numbers 1 to 5.
      channel.writePacket(std::string(1, '\x01'), 1);
      channel.writePacket(columnDefinition(), 2);
      channel.writePacket(eofPacket(), 3);
      // A binary row starts with a zero byte and a NULL bitmap (one byte for
      // one column, two bits reserved).
      channel.writePacket((binary ? std::string(2, '\0') : "") + lenenc(script_.query_answer), 4);
      channel.writePacket(eofPacket(), 5);
      return true;
  }
  return true;
}

}  // namespace tabulon::testing
