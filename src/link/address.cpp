/*
 * Splits an address into host and port at its last colon, checks how brackets are used, and turns
 * port text into a number from 0 to 65535. Failures are reported as messages that name the address
 * or the network.
 */
#include "link/address.hpp"

namespace tabulon {
namespace {

std::unexpected<Error> addressError(std::string_view address, std::string_view why) {
  return fail("address " + std::string(address) + ": " + std::string(why));
}

}  // namespace

Result<HostPort> splitHostPort(std::string_view address, std::string_view shown) {
  // Splitting at the last colon lets "[::1]:3306" give host "::1" once the brackets are stripped.
  // The unbracketed "::1:3306" is refused as having too many colons.
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return addressError(shown, "missing port in address");
  std::string_view host = address.substr(0, colon);
  const std::string_view port = address.substr(colon + 1);
  if (!host.empty() && host.front() == '[') {
    // When the host starts with "[" and ends with "]", it has at least two bytes, so the substring
    // is well formed. "[]:80" gives an empty host.
    if (host.back() != ']') return addressError(shown, "missing ']' in address");
    host = host.substr(1, host.size() - 2);
    if (host.find_first_of("[]") != std::string_view::npos) {
      return addressError(shown, "unexpected '[' in address");
    }
  } else if (host.find(':') != std::string_view::npos) {
    return addressError(shown, "too many colons in address");
  } else if (host.find_first_of("[]") != std::string_view::npos) {
    return addressError(shown, "unexpected '[' in address");
  }
  return HostPort{std::string(host), std::string(port)};
}

Result<unsigned int> parsePort(std::string_view network, std::string_view port) {
  unsigned int value = 0;
  // The client library would take port 0 as "the default port"; an empty
  // port is refused instead of silently meaning 3306.
  if (port.empty()) {
    return fail("dial " + std::string(network) + ": missing port in address");
  }
  for (const char c : port) {
    // The range is tested before each further digit, so value*10 never grows far. "700000" is
    // refused here with "lookup port", while "70000" gets through the loop and is refused below
    // with "address". "0" gives 0.
    if (c < '0' || c > '9' || value > 65535) {
      return fail("dial " + std::string(network) + ": lookup port " + std::string(port) +
                  ": invalid port");
    }
    value = value * 10 + static_cast<unsigned int>(c - '0');
  }
  if (value > 65535) {
    return fail("dial " + std::string(network) + ": address " + std::string(port) +
                ": invalid port");
  }
  return value;
}

}  // namespace tabulon
