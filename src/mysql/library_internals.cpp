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

// The NUL-terminated text at `p`, never reading at or past `end`.
std::string boundedText(const unsigned char* p, const unsigned char* end, std::size_t max) {
  if (p >= end) return "";
  const auto* text = reinterpret_cast<const char*>(p);
  return std::string(text, strnlen(text, std::min<std::size_t>(max, end - p)));
}

}  // namespace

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

void forgetTlsRequest(MYSQL* m) {
  // caching_sha2_password reads options.use_ssl as "the connection is
  // encrypted", even after the library fell back to plain text.
  m->options.use_ssl = 0;
}

void setConnectError(MYSQL* m, unsigned int number, std::string_view message) {
  m->net.last_errno = number;
  std::snprintf(m->net.sqlstate, sizeof m->net.sqlstate, "%s", "HY000");
  std::snprintf(m->net.last_error, sizeof m->net.last_error, "%.*s",
                static_cast<int>(message.size()), message.data());
}

std::string greetingMethod(const MYSQL* m) {
  if ((m->server_capabilities & CLIENT_PLUGIN_AUTH) == 0) return "";
  // The greeting is still in the read buffer, as the library left it after
  // parsing: it moves the first part of the scramble next to the second and
  // changes nothing at or after the second part. Layout: protocol version
  // (1), server version (NUL-terminated), connection ID (4), scramble part 1
  // (8), filler (1), capabilities (2), collation (1), status (2),
  // capabilities (2), scramble length (1), reserved (10), scramble part 2
  // (at least 13 bytes), method name (NUL-terminated).
  const unsigned char* p = m->net.read_pos;
  const unsigned char* end = m->net.buff_end;
  if (p == nullptr || end == nullptr || p >= end) return "";
  std::size_t pos = 1;
  pos += boundedText(p + pos, end, 256).size() + 1;
  pos += 4 + 8 + 1 + 2 + 1 + 2 + 2;
  if (p + pos >= end) return "";
  const std::size_t scramble_length = p[pos];
  pos += 1 + 10;
  pos += std::max<std::size_t>(13, scramble_length > 8 ? scramble_length - 8 : 0);
  return boundedText(p + pos, end, kMaxMethodName);
}

ServerReply lastServerReply(const MYSQL* m) {
  ServerReply reply;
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

}  // namespace tabulon
