#include "mysql/library_internals.hpp"

#include <errmsg.h>
#include <mariadb_version.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// The functions below were written against, and tested with, Connector/C
// 3.3 (Debian 12 ships 3.3.x). Another version may lay out its structures or
// parse the greeting differently, so it must not build unchecked.
#if !defined(MARIADB_PACKAGE_VERSION_ID) || MARIADB_PACKAGE_VERSION_ID < 30300 || \
    MARIADB_PACKAGE_VERSION_ID >= 30400
#error "library_internals.cpp is verified for MariaDB Connector/C 3.3 only; re-check it"
#endif

namespace tabulon {
namespace {

constexpr unsigned char kSwitchRequest = 0xfe;
constexpr unsigned char kErrorPacket = 0xff;
// Longest method name looked at.
constexpr std::size_t kMaxMethodName = 64;

// The library's state of one login, of which a plugin receives the first
// member; mirrors MCPVIO_EXT in Connector/C 3.3's plugins/auth/my_auth.c.
struct LoginContext {
  MYSQL_PLUGIN_VIO vio;
  MYSQL* mysql;
  st_mysql_client_plugin_AUTHENTICATION* plugin;  // the running method
  const char* db;
  struct {
    unsigned char* pkt;  // the server's data not yet read by the plugin
    unsigned int pkt_len;
  } cached_server_reply;
  unsigned int packets_read;
  unsigned int packets_written;
  my_bool mysql_change_user;
  int last_read_packet_len;
};

// The greeting's authentication data: 20 bytes and a NUL.
constexpr unsigned int kScrambleLength = 21;

// The NUL-terminated text at `p`, never reading at or past `end`.
std::string boundedText(const unsigned char* p, const unsigned char* end, std::size_t max) {
  if (p >= end) return "";
  const auto* text = reinterpret_cast<const char*>(p);
  return std::string(text, strnlen(text, std::min<std::size_t>(max, end - p)));
}

// Where the parts of the greeting stand in the read buffer, as the library
// leaves it after parsing: it moves the first part of the scramble next to
// the second, so that the whole scramble is one run of bytes, and changes
// nothing after it. The greeting holds: protocol version (1), server
// version (NUL-terminated), connection ID (4), scramble part 1 (8), filler
// (1), capabilities (2), collation (1), status (2), capabilities (2),
// scramble length (1), reserved (10), scramble part 2 (at least 13 bytes),
// method name (NUL-terminated).
struct GreetingLayout {
  std::size_t scramble_length;  // the byte that gives it
  std::size_t scramble;         // the whole scramble, after the move
  std::size_t method;
};

std::optional<GreetingLayout> greetingLayout(const MYSQL* m) {
  if (m->net.buff == nullptr) return std::nullopt;
  const unsigned char* p = m->net.read_pos;
  const unsigned char* end = m->net.buff_end;
  if (p == nullptr || end == nullptr || p >= end) return std::nullopt;
  // The server version, however long, up to its NUL.
  const std::size_t version = 1;
  const std::size_t after_version =
      version + boundedText(p + version, end, static_cast<std::size_t>(end - p)).size() + 1;
  GreetingLayout layout{};
  layout.scramble_length = after_version + 4 + 8 + 1 + 2 + 1 + 2 + 2;
  if (p + layout.scramble_length >= end) return std::nullopt;
  const std::size_t length = p[layout.scramble_length];
  const std::size_t part2 = layout.scramble_length + 1 + 10;
  layout.scramble = part2 - 8;
  layout.method = part2 + std::max<std::size_t>(13, length > 8 ? length - 8 : 0);
  if (p + layout.method >= end) return std::nullopt;
  return layout;
}

}  // namespace

bool isVerifiedLibrary(unsigned long running_id, std::string_view running_text) {
  const auto series = [](unsigned long id) { return id / 100; };  // 3.3.20 -> 303
  if (series(running_id) != series(MARIADB_PACKAGE_VERSION_ID)) return false;
  const std::string prefix =
      std::to_string(running_id / 10000) + "." + std::to_string(running_id / 100 % 100) + ".";
  return running_text.starts_with(prefix);
}

bool announceCollation(MYSQL* m, unsigned int id) {
  // The login packet carries m->charset->nr, read when the packet is built.
  const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(id);
  if (cs == nullptr) return false;
  m->charset = cs;
  return true;
}

bool adoptClientCharset(MYSQL* m, const char* charset) {
  // mysql_real_escape_string follows m->charset; "SET NAMES" run as a plain
  // statement leaves it unchanged.
  const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_name(charset);
  if (cs == nullptr) return false;
  m->charset = cs;
  return true;
}

bool forgetTlsRequest(MYSQL* m) {
  // caching_sha2_password reads options.use_ssl as "the connection is
  // encrypted", even after the library fell back to plain text. The library
  // reports the same field as MYSQL_OPT_SSL_ENFORCE: it must read as set
  // before and as cleared after the write.
  const auto enforced = [m] {
    my_bool value = 2;
    return mysql_get_optionv(m, MYSQL_OPT_SSL_ENFORCE, &value) == 0 ? value : 2;
  };
  if (m->options.use_ssl != 1 || enforced() != 1) return false;
  m->options.use_ssl = 0;
  if (enforced() == 0) return true;
  m->options.use_ssl = 1;
  return false;
}

void setConnectError(MYSQL* m, unsigned int number, std::string_view message) {
  m->net.last_errno = number;
  std::snprintf(m->net.sqlstate, sizeof m->net.sqlstate, "%s", "HY000");
  std::snprintf(m->net.last_error, sizeof m->net.last_error, "%.*s",
                static_cast<int>(message.size()), message.data());
}

std::string greetingMethod(const MYSQL* m) {
  if ((m->server_capabilities & CLIENT_PLUGIN_AUTH) == 0) return "";
  const auto layout = greetingLayout(m);
  if (!layout) return "";
  return boundedText(m->net.read_pos + layout->method, m->net.buff_end, kMaxMethodName);
}

ServerReply lastServerReply(const MYSQL* m) {
  ServerReply reply;
  // A lost connection frees the buffer and leaves the pointers into it.
  if (m->net.buff == nullptr) return reply;
  const unsigned char* p = m->net.read_pos;
  const unsigned char* end = m->net.buff_end;
  if (p == nullptr || end == nullptr || p >= end) return reply;
  if (p[0] == kSwitchRequest) {
    reply.kind = ServerReply::Kind::kSwitchRequest;
    // The library ends every packet it reads with a NUL, so the pre-4.1 form
    // of the request, which names no method, reads as an empty name.
    reply.method = boundedText(p + 1, end, kMaxMethodName);
    if (reply.method.empty()) reply.method = "mysql_old_password";
  } else if (p[0] == kErrorPacket) {
    reply.kind = ServerReply::Kind::kError;
    // Number (2 bytes), then "#" and five characters when a state follows.
    reply.has_state = p + 3 < end && p[3] == '#';
  }
  return reply;
}

std::optional<int> answerGreetingWith(MYSQL_PLUGIN_VIO* vio, MYSQL* m,
                                      const st_mysql_client_plugin_AUTHENTICATION* caller,
                                      const char* method) {
  auto* plugin = reinterpret_cast<st_mysql_client_plugin_AUTHENTICATION*>(
      mysql_client_find_plugin(m, method, MYSQL_CLIENT_AUTHENTICATION_PLUGIN));
  if (plugin == nullptr) return std::nullopt;
  // Every member that can be checked must hold what a fresh login of the
  // caller holds; anything else means the layout is not the expected one.
  auto* login = reinterpret_cast<LoginContext*>(vio);
  if (login->mysql != m || login->plugin != caller || login->packets_read != 0 ||
      login->packets_written != 0 || login->cached_server_reply.pkt != nullptr ||
      login->mysql_change_user != 0) {
    return std::nullopt;
  }
  // The greeting's data as the library would have handed it over: the 20
  // bytes of the scramble and a NUL.
  const auto layout = greetingLayout(m);
  unsigned char* scramble = m->net.read_pos + (layout ? layout->scramble : 0);
  if (!layout || m->net.read_pos[layout->scramble_length] != kScrambleLength ||
      scramble[kScrambleLength - 1] != '\0') {
    return std::nullopt;
  }
  // The login packet names login->plugin when it is written; the method
  // reads the greeting's data from the cached reply, as it would have.
  login->plugin = plugin;
  login->cached_server_reply.pkt = scramble;
  login->cached_server_reply.pkt_len = kScrambleLength;
  const int result = plugin->authenticate_user(vio, m);
  // A method that did not read the data (mysql_clear_password) leaves it
  // cached, where the next read would take it for the server's reply, and
  // the read count at zero, which makes the next read send an empty packet
  // first. The data counts as read either way.
  if (login->cached_server_reply.pkt != nullptr) {
    login->cached_server_reply.pkt = nullptr;
    login->packets_read = std::max(login->packets_read, 1u);
  }
  return result;
}

}  // namespace tabulon
