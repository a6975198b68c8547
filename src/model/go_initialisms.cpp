#include "model/go_initialisms.hpp"

#include <algorithm>
#include <array>

#include "model/names.hpp"

namespace tabulon {
namespace {

// The initialisms Go's own code and its linters write in capitals.
constexpr std::array<std::string_view, 38> kInitialisms = {
    "ACL",   "API", "ASCII", "CPU",  "CSS", "DNS",  "EOF",  "GUID", "HTML", "HTTP",
    "HTTPS", "ID",  "IP",    "JSON", "LHS", "QPS",  "RAM",  "RHS",  "RPC",  "SLA",
    "SMTP",  "SQL", "SSH",   "TCP",  "TLS", "TTL",  "UDP",  "UI",   "UID",  "UUID",
    "URI",   "URL", "UTF8",  "VM",   "XML", "XMPP", "XSRF", "XSS",
};

// `part` in capitals when it is an initialism (ASCII letters and digits
// only), or empty.
std::string initialism(std::string_view part) {
  if (part.empty() || part.size() > 5) return {};
  std::string upper;
  for (const char c : part) {
    if (c >= 'a' && c <= 'z') {
      upper += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      upper += c;
    } else {
      return {};
    }
  }
  return std::ranges::find(kInitialisms, upper) != kInitialisms.end() ? upper : std::string();
}

}  // namespace

std::string toGoCamelCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // toCamelCase of the whole text is the concatenation of toCamelCase of
  // each part, so the parts can be converted one by one.
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = s.find('_', start);
    const std::string_view part = s.substr(start, end - start);
    if (std::string upper = initialism(part); !upper.empty()) {
      out += upper;
    } else {
      out += toCamelCase(part);
    }
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

}  // namespace tabulon
