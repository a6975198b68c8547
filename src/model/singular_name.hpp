// The English singular of a name's last word, for struct names that call a
// table of orders an Order.
#ifndef TABULON_MODEL_SINGULAR_NAME_HPP_
#define TABULON_MODEL_SINGULAR_NAME_HPP_

#include <string>
#include <string_view>

namespace tabulon {

// `name` with its last word in the singular: "orders" gives "order",
// "order_categories" "order_category", "OrderItems" "OrderItem", "people"
// "person", "user_IDs" "user_ID". The last word is the trailing run of
// ASCII letters, from its capital on when it has one; an acronym followed
// by "s" is that acronym's plural. A word the rules do not know as a plural
// (already singular, uncountable, ending in a digit, or written in other
// letters than ASCII) stays as it is. The word keeps its letter case: new
// letters take the case of its last letter ("PEOPLE" gives "PERSON").
std::string singularName(std::string_view name);

}  // namespace tabulon

#endif  // TABULON_MODEL_SINGULAR_NAME_HPP_
