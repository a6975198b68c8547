// Where a connection goes, and how messages name it.
#ifndef TABULON_MYSQL_ENDPOINT_HPP_
#define TABULON_MYSQL_ENDPOINT_HPP_

#include <string>

#include "error.hpp"
#include "link/link.hpp"

namespace tabulon {

// What mysql_real_connect is given: a TCP host and port, or a socket path.
struct Endpoint {
  std::string host;  // the loopback address when the address names no host
  unsigned int port = 0;
  std::string socket;  // empty for TCP
  // For tcp4 and tcp6: the wildcard address of that family. Binding the
  // client socket to it makes every address of the other family fail, so
  // the library connects over the wanted family while the host name stays
  // what the certificate is checked against.
  const char* bind = nullptr;
  bool named_host = false;  // the address names a host

  // The network, address and host as messages show them.
  std::string shown_network;
  std::string shown_address;
  std::string shown_host;
  // "tcp 127.0.0.1:3306" or "unix /path": the peer of warnings.
  std::string shownPeer() const { return shown_network + " " + shown_address; }
};

// The endpoint of `settings`, or the error that stops the set-up before any
// connection: an unsupported network, a malformed address or port, port 0
// (the system refuses a connection to it), a host list, verified TLS
// without a host name, and any text that would reach the client library
// with a NUL byte in it (the library would cut it short there). Messages show
// the network and address as `settings.shown` says.
[[nodiscard]] Result<Endpoint> endpointFor(const LinkSettings& settings);

}  // namespace tabulon

#endif  // TABULON_MYSQL_ENDPOINT_HPP_
