#include "model/file_name.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "model/names.hpp"
#include "text/go_quote.hpp"

namespace tabulon {
namespace {

// The operating systems and architectures whose names the Go toolchain (go
// 1.19, go/build's knownOS and knownArch) reads at the end of a file name as
// a build constraint. Go keeps past and future names in these lists too.
constexpr std::array<std::string_view, 17> kGoOperatingSystems = {
    "aix",   "android", "darwin", "dragonfly", "freebsd", "hurd",    "illumos", "ios", "js",
    "linux", "nacl",    "netbsd", "openbsd",   "plan9",   "solaris", "windows", "zos",
};
constexpr std::array<std::string_view, 25> kGoArchitectures = {
    "386",     "amd64",  "amd64p32", "arm",      "armbe",     "arm64",       "arm64be", "loong64",
    "mips",    "mipsle", "mips64",   "mips64le", "mips64p32", "mips64p32le", "ppc",     "ppc64",
    "ppc64le", "riscv",  "riscv64",  "s390",     "s390x",     "sparc",       "sparc64", "wasm",
};

template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::ranges::find(words, word) != words.end();
}

// True when Go reads `name` (a file name up to its first ".") as a test file
// or as a build constraint: the words after its first "_" end in "test" or
// in a GOOS or GOARCH word.
bool endsInGoFileSuffix(std::string_view name) {
  const std::size_t underscore = name.find('_');
  if (underscore == std::string_view::npos) return false;
  const std::size_t last = name.rfind('_');
  const std::string_view word = name.substr(last + 1);
  return word == "test" || isOneOf(kGoOperatingSystems, word) || isOneOf(kGoArchitectures, word);
}

}  // namespace

Result<std::string> modelFileName(std::string_view table_name) {
  std::string stem = toSnakeCase(table_name);
  if (stem.empty()) return fail("table " + quoteText(table_name) + " gives no file name");
  // The name must stay one file of the entry's directory.
  if (stem.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
    return fail("table " + quoteText(table_name) + " gives a file name holding a \"/\" or NUL");
  }
  // Go ignores a file whose name begins with "_" or ".", and refuses to build
  // a package holding one that begins with another ASCII character that is
  // neither a letter nor a digit ("$x.go", "-x.go").
  const auto first = static_cast<unsigned char>(stem.front());
  if (first < 0x80 && !std::isalnum(first)) stem.insert(0, "x");

  const std::size_t dot = std::min(stem.find('.'), stem.size());
  if (endsInGoFileSuffix(std::string_view(stem).substr(0, dot))) stem.insert(dot, "_model");
  // Test files are told by the whole name.
  if (stem.ends_with("_test")) stem += "_model";
  return stem + ".go";
}

}  // namespace tabulon
