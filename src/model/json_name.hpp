// The json tag's name of a model field.
#ifndef TABULON_MODEL_JSON_NAME_HPP_
#define TABULON_MODEL_JSON_NAME_HPP_

#include <string>
#include <string_view>

#include "model/team_options.hpp"

namespace tabulon {

// The column's name in lower camel case (toCamelCaseLower) without the
// characters encoding/json or go vet read as something else: "," (which
// starts the tag's options), white space, quotes, backquotes and
// backslashes, dropped as field names drop them: "x, y" gives "xy",
// "a,string" gives "astring". A name reading "-" (which encoding/json
// takes for "leave the field out") becomes `field_name`; an empty one
// stays empty, which encoding/json reads as the field name too.
std::string jsonName(std::string_view column_name, std::string_view field_name);

// `name` in snake case: ASCII words split where a lower-case letter or a
// digit meets a capital, and before the last capital of a run followed by
// a lower-case letter; other ASCII characters than letters and digits
// become one "_"; ASCII lower-cased, other text kept: "orderID" and
// "Order ID" give "order_id", "HTTPServer" "http_server".
std::string snakeCaseName(std::string_view name);

// The json tag's name in the form `form` asks for, made safe as jsonName
// makes it; empty for kNone (the caller writes no tag then).
std::string jsonTagName(JsonTagForm form, std::string_view column_name,
                        std::string_view field_name);

}  // namespace tabulon

#endif  // TABULON_MODEL_JSON_NAME_HPP_
