// What Go accepts as the names and import paths of a model file.
#ifndef TABULON_MODEL_GO_NAMES_HPP_
#define TABULON_MODEL_GO_NAMES_HPP_

#include <string>
#include <string_view>

namespace tabulon {

// True when `s` is one of Go's 25 keywords ("func", "type", ...).
bool isGoKeyword(std::string_view s);

// True when Go exports `name`: its first code point is an upper-case letter
// (general category Lu). False for the empty text, a leading digit, "_", a
// non-Latin letter without case (名) and a title-case digraph (U+01C5).
bool isExportedGoName(std::string_view name);

// "X" followed by `name` when `name` is made of Go identifier characters
// (letters, digits, "_"; the empty text too) and Go would not export it;
// otherwise `name` unchanged. "名称Id" gives "X名称Id", "2fa" gives "X2fa",
// "" gives "X"; "UserId" stays, and so does "A B", which no prefix makes an
// identifier (checkModelSafety refuses it). The result of a name made of
// identifier characters is an exported Go identifier.
std::string exportedGoName(std::string name);

// `name` without the code points that cannot appear in a Go identifier:
// every code point that is neither a Go letter (L*, "_") nor a decimal digit
// (Nd) is dropped, so "Max-Access" gives "MaxAccess", "A.BC.D" gives "ABCD"
// and an ill-formed byte is dropped too. Names made of identifier
// characters come back unchanged.
std::string dropNonIdentifierCharacters(std::string_view name);

// True when `s` can follow "package": a Go identifier that is neither a
// keyword nor the blank identifier "_".
bool isGoPackageName(std::string_view s);

// True when `s` is a Go identifier that Go exports: "AppDb", "Ω", not
// "appDb", "X-1" or "".
bool isExportedGoIdentifier(std::string_view s);

// True when `s` can be a Go module's import path: well-formed UTF-8,
// elements separated by single slashes, no element empty, "." or "..", and
// only graphic characters (Unicode categories L, M, N, P and S) other than
// the ones Go excludes from import paths: !"#$%&'()*,:;<=>?[\]^`{|} and
// U+FFFD. So no space, quote, backslash or control character.
bool isGoImportPath(std::string_view s);

}  // namespace tabulon

#endif  // TABULON_MODEL_GO_NAMES_HPP_
