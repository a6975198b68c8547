// Names as Go code writes them: common initialisms in capitals.
#ifndef TABULON_MODEL_GO_INITIALISMS_HPP_
#define TABULON_MODEL_GO_INITIALISMS_HPP_

#include <string>
#include <string_view>

namespace tabulon {

// toCamelCase, except that a part between underscores that is one of Go's
// common initialisms (ID, URL, HTTP, JSON, UUID, ...; any case) is written
// in capitals: "user_id" gives "UserID", "api_url" "APIURL", "ids" "Ids".
std::string toGoCamelCase(std::string_view s);

}  // namespace tabulon

#endif  // TABULON_MODEL_GO_INITIALISMS_HPP_
