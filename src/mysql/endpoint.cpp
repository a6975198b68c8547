#include "mysql/endpoint.hpp"

#include <string_view>

#include "link/address.hpp"
#include "text/redaction.hpp"

namespace tabulon {
namespace {

// Texts handed to the library as C strings.
Result<void> checkNoNul(const LinkSettings& s) {
  const struct {
    const std::string& text;
    const char* name;
  } texts[] = {
      {s.User, "user name"},
      {s.Password, "password"},
      {s.DatabaseName, "database name"},
      {s.Address, s.Network == "unix" ? "socket path" : "address"},
      {s.connectionAttributes, "connectionAttributes value"},
  };
  for (const auto& t : texts) {
    if (t.text.find('\0') != std::string::npos) {
      return fail(std::string("cannot connect: the ") + t.name + " contains a NUL byte");
    }
  }
  return {};
}

Result<Endpoint> tcpEndpoint(const LinkSettings& s, Endpoint e) {
  const std::string& net = e.shown_network;
  auto hp = splitHostPort(s.Address, e.shown_address);
  if (!hp) return fail("dial " + net + ": " + hp.error().message);
  e.shown_host = e.shown_address == s.Address ? hp->host : std::string(kHiddenText);
  // The library reads a comma-separated host as a list of hosts to try in
  // turn, which would connect somewhere the user did not name.
  if (hp->host.find(',') != std::string::npos) {
    return fail("dial " + net + ": lookup " + e.shown_host + ": no such host");
  }
  auto port = parsePort(net, hp->port);
  if (!port) {
    if (e.shown_address == s.Address) return std::unexpected(port.error());
    return fail("dial " + net + ": lookup port ***: invalid port");
  }
  // The library would take port 0 as its default port (3306, or the
  // MYSQL_TCP_PORT of the environment); the system refuses it.
  if (*port == 0) return fail("dial " + e.shownPeer() + ": connect: connection refused");
  e.port = *port;
  e.named_host = !hp->host.empty();
  e.host = e.named_host ? hp->host : "127.0.0.1";
  if (s.Network == "tcp4") e.bind = "0.0.0.0";
  if (s.Network == "tcp6") e.bind = "::";
  if (s.tls == TlsChoice::kVerified && !e.named_host) {
    return fail("tls: cannot verify the server certificate: the address has no host name");
  }
  return e;
}

}  // namespace

Result<Endpoint> endpointFor(const LinkSettings& s) {
  const ShownLink& shown = s.shown;
  if (auto ok = checkNoNul(s); !ok) return std::unexpected(ok.error());
  Endpoint e;
  e.shown_network = shown.location_hidden ? std::string(kHiddenText) : s.Network;
  e.shown_address = shown.location_hidden ? std::string(kHiddenText) : s.Address;
  if (s.Network == "unix") {
    if (s.tls == TlsChoice::kVerified) {
      // The library would check the certificate against "localhost", a name
      // the user never gave.
      return fail(
          "tls: cannot verify the server certificate over a unix socket: "
          "the address has no host name");
    }
    e.socket = s.Address;
    e.host = "localhost";
    return e;
  }
  if (s.Network != "tcp" && s.Network != "tcp4" && s.Network != "tcp6") {
    return fail("dial " + e.shown_network + ": unknown network " + e.shown_network);
  }
  return tcpEndpoint(s, std::move(e));
}

}  // namespace tabulon
