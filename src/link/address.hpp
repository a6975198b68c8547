// Splitting a network address into host and port.
#ifndef TABULON_LINK_ADDRESS_HPP_
#define TABULON_LINK_ADDRESS_HPP_

#include <string>
#include <string_view>

#include "error.hpp"

namespace tabulon {

struct HostPort {
  std::string host;  // without brackets
  std::string port;
};

// Splits "host:port" or "[host]:port". Fails when the port is missing or the
// brackets are unbalanced; the message names the address as `shown`.
[[nodiscard]] Result<HostPort> splitHostPort(std::string_view address, std::string_view shown);
[[nodiscard]] inline Result<HostPort> splitHostPort(std::string_view address) {
  return splitHostPort(address, address);
}

// Resolves a port text to a number in 0..65535.
[[nodiscard]] Result<unsigned int> parsePort(std::string_view network, std::string_view port);

}  // namespace tabulon

#endif  // TABULON_LINK_ADDRESS_HPP_
