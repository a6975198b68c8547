// The singular of a name's last word, as struct names use it.
#include "model/singular_name.hpp"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

// Each case names the branch of singularName it reaches: "ties" has only four letters, so the
// "ies" rule drops just the "s", while "categories" becomes "category"; "houses" keeps its "e"
// because a vowel comes before "uses", whereas "statuses" loses "es". In "naïves" and "Übungen" a
// non-ASCII byte comes before the lower-case tail, and in "cafés" the tail is only "s", so each
// comes back unchanged.
TEST(SingularNameTest, MakesTheLastWordSingularAndKeepsItsCase) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      // regular
      {"orders", "order"},
      {"order_items", "order_item"},
      {"OrderItems", "OrderItem"},
      {"ORDER_ITEMS", "ORDER_ITEM"},
      {"Orders", "Order"},
      {"photos", "photo"},
      {"purchases", "purchase"},
      {"houses", "house"},
      {"archives", "archive"},
      // -ies
      {"categories", "category"},
      {"user_Companies", "user_Company"},
      {"ties", "tie"},
      {"movies", "movie"},
      // -ses, -xes, -ches, -shes, -oes
      {"statuses", "status"},
      {"buses", "bus"},
      {"addresses", "address"},
      {"aliases", "alias"},
      {"boxes", "box"},
      {"tax_indexes", "tax_index"},
      {"matches", "match"},
      {"caches", "cache"},
      {"hashes", "hash"},
      {"heroes", "hero"},
      {"shoes", "shoe"},
      // irregular
      {"people", "person"},
      {"People", "Person"},
      {"PEOPLE", "PERSON"},
      {"children", "child"},
      {"shop_women", "shop_woman"},
      {"leaves", "leaf"},
      {"criteria", "criterion"},
      {"analyses", "analysis"},
      // uncountable
      {"news", "news"},
      {"series", "series"},
      {"user_data", "user_data"},
      {"equipment", "equipment"},
      // already singular
      {"status", "status"},
      {"address", "address"},
      {"analysis", "analysis"},
      {"person", "person"},
      {"user", "user"},
      {"alias", "alias"},
      // acronyms
      {"user_IDs", "user_ID"},
      {"URLs", "URL"},
      // not an ASCII word, or no word at the end
      {"注文", "注文"},
      {"cafés", "cafés"},
      {"naïves", "naïves"},
      {"Übungen", "Übungen"},
      {"orders2", "orders2"},
      {"orders_", "orders_"},
      {"s", "s"},
      {"", ""},
  };
  // The input is streamed into each failure so that a broken case names itself, and EXPECT_EQ lets
  // the loop go on to report every other case.
  for (const auto& [name, singular] : cases) EXPECT_EQ(singularName(name), singular) << name;
}

}  // namespace
}  // namespace tabulon
