// The json tag's name of a model field.
#ifndef TABULON_MODEL_JSON_NAME_HPP_
#define TABULON_MODEL_JSON_NAME_HPP_

#include <string>
#include <string_view>

namespace tabulon {

// The column's name in lower camel case (toCamelCaseLower) without the
// characters encoding/json or go vet read as something else: "," (which
// starts the tag's options), white space, quotes, backquotes and
// backslashes, dropped as field names drop them: "x, y" gives "xy",
// "a,string" gives "astring". A name reading "-" (which encoding/json
// takes for "leave the field out") becomes `field_name`; an empty one
// stays empty, which encoding/json reads as the field name too.
std::string jsonName(std::string_view column_name, std::string_view field_name);

}  // namespace tabulon

#endif  // TABULON_MODEL_JSON_NAME_HPP_
