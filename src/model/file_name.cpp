#include "model/file_name.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "model/names.hpp"
#include "text/go_quote.hpp"
#include "text/unicode.hpp"
#include "text/utf8.hpp"

namespace tabulon {
namespace {

// The operating systems and architectures whose names the Go toolchain reads
// at the end of a file name as a build constraint (go/build's knownOS and
// knownArch, which keep past and future names too). The lists are those of
// go 1.19, the release the tests build with, plus the names later releases
// added ("wasip1", go 1.21), so that a file stays in its package under a
// newer Go as well. To refresh them, compare with knownOS and knownArch in
// $(go env GOROOT)/src/go/build/syslist.go of the newest release (a unit
// test checks those of the installed Go are all here): a name is only ever
// added, never removed.
constexpr auto kGoOperatingSystems = std::to_array<std::string_view>(
    {"aix", "android", "darwin", "dragonfly", "freebsd", "hurd", "illumos", "ios", "js", "linux",
     "nacl", "netbsd", "openbsd", "plan9", "solaris", "wasip1", "windows", "zos"});
constexpr auto kGoArchitectures = std::to_array<std::string_view>({
    "386",     "amd64",  "amd64p32", "arm",      "armbe",     "arm64",       "arm64be", "loong64",
    "mips",    "mipsle", "mips64",   "mips64le", "mips64p32", "mips64p32le", "ppc",     "ppc64",
    "ppc64le", "riscv",  "riscv64",  "s390",     "s390x",     "sparc",       "sparc64", "wasm",
});
// An empty word would match the empty last word of a stem ending in "_".
static_assert(std::ranges::none_of(kGoOperatingSystems, &std::string_view::empty));
static_assert(std::ranges::none_of(kGoArchitectures, &std::string_view::empty));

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
  if (first < 0x80 && !std::isalnum(first)) stem = "x" + stem;

  // Built anew rather than by insert(), which GCC 12 at -O3 misreads as an
  // overlapping copy.
  const std::size_t dot = std::min(stem.find('.'), stem.size());
  const std::string_view before_dot = std::string_view(stem).substr(0, dot);
  if (endsInGoFileSuffix(before_dot)) stem = std::string(before_dot) + "_model" + stem.substr(dot);
  // Test files are told by the whole name.
  if (stem.ends_with("_test")) stem += "_model";
  return stem + ".go";
}

std::string goFileNameFold(std::string_view file_name) {
  std::string folded;
  folded.reserve(file_name.size());
  for (std::size_t pos = 0; pos < file_name.size();) {
    appendUtf8(folded, simpleCaseFold(decodeUtf8(file_name, pos)));
  }
  return folded;
}

}  // namespace tabulon
