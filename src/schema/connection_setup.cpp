#include <mysql.h>

#include "schema/address.hpp"
#include "schema/connection.hpp"
#include "schema/mysql_error.hpp"

namespace tabulon {
namespace {

// Where mysql_real_connect should go: a TCP host and port, or a socket path.
struct Endpoint {
  std::string host;  // empty for a unix socket
  unsigned int port = 0;
  std::string socket;
};

Result<Endpoint> endpointFor(const LinkSettings& s) {
  if (s.Network == "unix") return Endpoint{.host = "", .port = 0, .socket = s.Address};
  if (s.Network != "tcp" && s.Network != "tcp4" && s.Network != "tcp6") {
    return fail("dial " + s.Network + ": unknown network " + s.Network);
  }
  auto hp = splitHostPort(s.Address);
  if (!hp) return fail("dial " + s.Network + ": " + hp.error().message);
  // The library reads a comma-separated host as a list of hosts to try in
  // turn, which would connect somewhere the user did not name.
  if (hp->host.find(',') != std::string::npos) {
    return fail("dial " + s.Network + ": lookup " + hp->host + ": no such host");
  }
  auto port = parsePort(s.Network, hp->port);
  if (!port) return std::unexpected(port.error());
  return Endpoint{.host = hp->host.empty() ? "127.0.0.1" : hp->host, .port = *port, .socket = ""};
}

}  // namespace

Result<Connection> setUpConnection(const LinkSettings& settings) {
  auto endpoint = endpointFor(settings);
  if (!endpoint) return std::unexpected(endpoint.error());

  MysqlPtr mysql(mysql_init(nullptr));
  if (!mysql) return fail("out of memory");
  MYSQL* m = mysql.get();

  // The library announces LOAD DATA LOCAL by default and would send any file
  // a server names; the tool never loads local files.
  const unsigned int no_local_infile = 0;
  mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &no_local_infile);
  // "localhost" would otherwise mean the default socket, not TCP.
  const unsigned int protocol =
      endpoint->socket.empty() ? MYSQL_PROTOCOL_TCP : MYSQL_PROTOCOL_SOCKET;
  mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");

  const char* db = settings.DatabaseName.empty() ? nullptr : settings.DatabaseName.c_str();
  const char* host = endpoint->socket.empty() ? endpoint->host.c_str() : "localhost";
  const char* socket = endpoint->socket.empty() ? nullptr : endpoint->socket.c_str();
  if (!mysql_real_connect(m, host, settings.User.c_str(), settings.Password.c_str(), db,
                          endpoint->port, socket, 0)) {
    return std::unexpected(connectionError(m));
  }
  return Connection(std::move(mysql));
}

}  // namespace tabulon
