/*
 * Reports a broken fuzz invariant on stderr and aborts, writing the detail byte by byte with
 * non-printable bytes escaped as \xNN.
 */
#include "fuzz_check.hpp"

#include <cstdio>
#include <cstdlib>

namespace tabulon::fuzz {

void require(bool ok, std::string_view what, std::string_view detail) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %.*s\ndetail: ", static_cast<int>(what.size()),
               what.data());
  for (const char c : detail) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a written "\x41" cannot be mistaken for an escaped byte.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      std::fputc(byte, stderr);
    } else {
      std::fprintf(stderr, "\\x%02x", byte);
    }
  }
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace tabulon::fuzz
