/*
 * Classifies texts as Go keywords, exported names, package names and import paths, and turns names
 * into exported identifiers. Code points come from the utf8 decoder and are judged by ICU general
 * categories or the Go-grammar predicates; import paths are checked one slash-separated element at
 * a time.
 */
#include "model/go_names.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "text/go_grammar.hpp"
#include "text/utf8.hpp"

namespace tabulon {
namespace {

constexpr std::array<std::string_view, 25> kGoKeywords = {
    "break",  "case",        "chan", "const",   "continue", "default", "defer",
    "else",   "fallthrough", "for",  "func",    "go",       "goto",    "if",
    "import", "interface",   "map",  "package", "range",    "return",  "select",
    "struct", "switch",      "type", "var",
};

// Characters the Go language lets a compiler refuse in import paths, beyond
// those that are not graphic.
constexpr std::string_view kExcludedFromImportPaths = "!\"#$%&'()*,:;<=>?[\\]^`{|}";

// Only categories L, M, N, P and S pass, so separators such as space or U+00A0 and control or
// format characters fail.
bool isGraphicWithoutSpace(char32_t c) {
  constexpr uint32_t kGraphic = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK;
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & kGraphic) != 0;
}

bool isImportPathElement(std::string_view element) {
  if (element.empty() || element == "." || element == "..") return false;
  std::size_t pos = 0;
  while (pos < element.size()) {
    // Checked before decoding, which advances pos: an ill-formed sequence fails the element, and a
    // literal U+FFFD fails on the next line.
    if (wellFormedLength(element, pos) == 0) return false;
    const char32_t c = decodeUtf8(element, pos);
    if (c == kReplacementChar || !isGraphicWithoutSpace(c)) return false;
    if (c < 0x80 && kExcludedFromImportPaths.find(static_cast<char>(c)) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool isGoKeyword(std::string_view s) {
  return std::ranges::find(kGoKeywords, s) != kGoKeywords.end();
}

bool isExportedGoName(std::string_view name) {
  if (name.empty()) return false;
  const auto first = static_cast<unsigned char>(name[0]);
  // ASCII: only A to Z exports; "_", digits and lower case do not.
  if (first < 0x80) return first >= 'A' && first <= 'Z';
  if (wellFormedLength(name, 0) == 0) return false;
  std::size_t pos = 0;
  return u_charType(static_cast<UChar32>(decodeUtf8(name, pos))) == U_UPPERCASE_LETTER;
}

std::string exportedGoName(std::string name) {
  // Only a name of identifier characters that Go would not export gets the "X": "2fa" gives
  // "X2fa", while "a b" stays as it is.
  if (isExportedGoName(name) || !isMadeOfGoIdentifierCharacters(name)) return name;
  return "X" + name;
}

std::string dropNonIdentifierCharacters(std::string_view name) {
  if (isMadeOfGoIdentifierCharacters(name)) return std::string(name);
  std::string kept;
  kept.reserve(name.size());
  std::size_t pos = 0;
  while (pos < name.size()) {
    const std::size_t start = pos;
    // Measured before decodeUtf8 moves pos; kept code points are copied as their original bytes.
    const bool well_formed = wellFormedLength(name, pos) > 0;
    const char32_t c = decodeUtf8(name, pos);
    if (well_formed && (isGoLetter(c) || isGoDigit(c)))
      kept.append(name.substr(start, pos - start));
  }
  return kept;
}

bool isGoPackageName(std::string_view s) {
  return isGoIdentifier(s) && s != "_" && !isGoKeyword(s);
}

bool isExportedGoIdentifier(std::string_view s) { return isGoIdentifier(s) && isExportedGoName(s); }

bool isGoImportPath(std::string_view s) {
  if (s.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = s.find('/', start);
    // With slash at npos the substring runs to the end; a leading, trailing or doubled slash makes
    // an empty element, so "example/" fails.
    if (!isImportPathElement(s.substr(start, slash - start))) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace tabulon
