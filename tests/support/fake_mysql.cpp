#include "support/fake_mysql.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "support/loopback.hpp"

namespace tabulon::testing {
namespace {

// Capabilities of a MySQL 5.7-like server without TLS: long password,
// found rows, long flag, connect with db, 4.1 protocol, transactions,
// secure connection, multi results, plugin auth, connection attributes.
constexpr unsigned int kCapabilities =
    0x1 | 0x2 | 0x4 | 0x8 | 0x200 | 0x2000 | 0x8000 | 0x20000 | 0x80000 | 0x100000;
const std::string kScramble = "abcdefghijklmnopqrst";  // 20 bytes

std::string le16(unsigned int v) { return {char(v & 0xff), char((v >> 8) & 0xff)}; }

std::string lenenc(const std::string& s) { return char(s.size()) + s; }

std::string okPacket() { return std::string("\x00\x00\x00\x02\x00\x00\x00", 7); }
std::string eofPacket() { return std::string("\xfe\x00\x00\x02\x00", 5); }

std::string greeting(const FakeScript& script) {
  const unsigned int caps = script.protocol41 ? kCapabilities : kCapabilities & ~0x200u;
  std::string p;
  p += char(script.protocol_version);
  p += "5.7.99-fake";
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
  p += "mysql_native_password";
  p += '\0';
  return p;
}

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

}  // namespace

FakeMysqlServer::FakeMysqlServer(FakeScript script) : script_(std::move(script)) {
  listener_ = listenLoopback(port_);
  thread_ = std::thread([this] { serve(); });
}

FakeMysqlServer::~FakeMysqlServer() {
  stop_ = true;
  thread_.join();
  if (listener_ >= 0) close(listener_);
}

std::string FakeMysqlServer::received() {
  std::lock_guard lock(mutex_);
  return received_;
}

std::string FakeMysqlServer::authReplies() {
  std::lock_guard lock(mutex_);
  return auth_replies_;
}

bool FakeMysqlServer::readPacket(int fd, std::string& payload, unsigned char& seq) {
  std::string data;
  std::size_t want = 4;
  while (data.size() < want) {
    if (stop_) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, std::min(sizeof buf, want - data.size()));
    if (n <= 0) return false;
    data.append(buf, static_cast<std::size_t>(n));
    {
      std::lock_guard lock(mutex_);
      received_.append(buf, static_cast<std::size_t>(n));
    }
    if (data.size() == 4 && want == 4) {
      const auto* h = reinterpret_cast<const unsigned char*>(data.data());
      want = 4 + (h[0] | (h[1] << 8) | (h[2] << 16));
      seq = h[3];
    }
  }
  payload = data.substr(4);
  return true;
}

bool FakeMysqlServer::writePacket(int fd, const std::string& payload, unsigned char seq) {
  std::string data;
  data += char(payload.size() & 0xff);
  data += char((payload.size() >> 8) & 0xff);
  data += char((payload.size() >> 16) & 0xff);
  data += char(seq);
  data += payload;
  return write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
}

void FakeMysqlServer::serve() {
  // Connections are served one after the other, each with the same script.
  while (!stop_) {
    const int fd = acceptUntil(listener_, stop_);
    if (fd < 0) continue;
    converse(fd);
    close(fd);
  }
}

void FakeMysqlServer::converse(int fd) {
  std::string in;
  unsigned char seq = 0;
  if (!writePacket(fd, greeting(script_), 0) || !readPacket(fd, in, seq)) return;

  // Ask for the scripted method; the old method gets an 8-byte scramble.
  const bool old = script_.auth_method == "mysql_old_password";
  std::string change = "\xfe" + script_.auth_method + '\0';
  change += old ? kScramble.substr(0, 8) + '\0' : kScramble + '\0';
  if (!writePacket(fd, change, ++seq)) return;
  if (!readPacket(fd, in, seq)) return;
  auto note = [&](const std::string& payload) {
    std::lock_guard lock(mutex_);
    auth_replies_ += payload;
  };
  note(in);
  if (script_.auth_method == "caching_sha2_password") {
    // No cached entry: ask for the full exchange.
    if (!writePacket(fd, std::string("\x01\x04", 2), ++seq)) return;
    if (!readPacket(fd, in, seq)) return;
    note(in);
    if (in == std::string("\x02", 1)) {  // the client asks for the public key
      if (!writePacket(fd, "\x01" + script_.public_key_pem, ++seq)) return;
      if (!readPacket(fd, in, seq)) return;
      note(in);
    }
  }
  if (script_.auth_method == "sha256_password" && in == std::string("\x01", 1)) {
    // The client asks for the public key before sending anything else.
    if (!writePacket(fd, "\x01" + script_.public_key_pem, ++seq)) return;
    if (!readPacket(fd, in, seq)) return;
    note(in);
  }
  if (!writePacket(fd, okPacket(), ++seq)) return;
  if (script_.stop_reading_after_login) {
    while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return;
  }

  while (readPacket(fd, in, seq)) {
    if (in.empty() || in[0] == '\x01') return;  // COM_QUIT
    if (in[0] != '\x03') {
      writePacket(fd, std::string("\xff\x17\x04#HY000unsupported", 18), 1);
      continue;
    }
    switch (script_.on_query) {
      case FakeScript::OnQuery::kClose:
        return;
      case FakeScript::OnQuery::kAskForFile:
        // Whatever the client answers is recorded; then the statement ends.
        writePacket(fd, "\xfb" + script_.file_name, 1);
        if (!readPacket(fd, in, seq)) return;
        writePacket(fd, okPacket(), ++seq);
        break;
      case FakeScript::OnQuery::kStall:
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return;
      case FakeScript::OnQuery::kAnswer:
        writePacket(fd, std::string(1, '\x01'), 1);
        writePacket(fd, columnDefinition(), 2);
        writePacket(fd, eofPacket(), 3);
        writePacket(fd, lenenc("1"), 4);
        writePacket(fd, eofPacket(), 5);
        break;
    }
  }
}

}  // namespace tabulon::testing
