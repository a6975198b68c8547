// Conversions between the database's names and the names of the model.
//
// Pure functions of their input: they never fail, never validate and always
// return well-formed UTF-8 (each ill-formed input byte becomes U+FFFD). Case
// mappings are the Unicode 15.0 simple mappings, without context or locale.
#ifndef TABULON_MODEL_NAMES_HPP_
#define TABULON_MODEL_NAMES_HPP_

#include <string>
#include <string_view>

namespace tabulon {

// Snake case to upper camel case. Lower-cases all of `s`, cuts it at every
// "_" (dropping the underscores) and joins the parts, each title-cased:
// "user_id" gives "UserId". Title-casing a part maps every code point that
// follows a word separator (or starts the part) to its title case; the
// separators are every ASCII character other than 0-9, A-Z, a-z and "_", and
// from U+0080 up exactly the White_Space code points.
std::string toCamelCase(std::string_view s);

// Snake case to lower camel case: as toCamelCase, except that the first part
// is not title-cased: "user_id" gives "userId", "_id" gives "Id".
std::string toCamelCaseLower(std::string_view s);

// Camel case to snake case: an "_" goes before every A-Z that is not the
// first code point, then all of the text is lower-cased. "UserID" gives
// "user_i_d"; capitals outside ASCII get no underscore.
std::string toSnakeCase(std::string_view s);

}  // namespace tabulon

#endif  // TABULON_MODEL_NAMES_HPP_
