// Invariant checks shared by the fuzz targets. A broken invariant prints what
// failed and aborts, so libFuzzer keeps the input as a crash.
#ifndef TABULON_FUZZ_FUZZ_CHECK_HPP_
#define TABULON_FUZZ_FUZZ_CHECK_HPP_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tabulon::fuzz {

// Aborts with `what` and `detail` (written with non-printable bytes escaped)
// when `ok` is false.
void require(bool ok, std::string_view what, std::string_view detail = {});

// The fuzzer's input as text.
inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace tabulon::fuzz

#endif  // TABULON_FUZZ_FUZZ_CHECK_HPP_
