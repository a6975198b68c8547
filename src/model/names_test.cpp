#include "model/names.hpp"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

TEST(NamesTest, Conversions) {
  const struct {
    std::string_view in;
    std::string upper;  // toCamelCase
    std::string lower;  // toCamelCaseLower
    std::string snake;  // toSnakeCase
  } cases[] = {
      {"user_id", "UserId", "userId", "user_id"},
      {"id", "Id", "id", "id"},
      {"_id", "Id", "Id", "_id"},
      {"id_", "Id", "id", "id_"},
      {"a__b", "AB", "aB", "a__b"},
      {"UserID", "Userid", "userid", "user_i_d"},
      {"User_Id", "UserId", "userId", "user__id"},
      {"SKUCode", "Skucode", "skucode", "s_k_u_code"},
      {"user_2fa", "User2fa", "user2fa", "user_2fa"},
      {"order-item", "Order-Item", "order-item", "order-item"},
      {"order item_no", "Order ItemNo", "order itemNo", "order item_no"},
      {"a.b_c.d", "A.BC.D", "a.bC.D", "a.b_c.d"},
      {"", "", "", ""},
      {"ÉTAT_CIVIL", "ÉtatCivil", "étatCivil", "é_t_a_t__c_i_v_i_l"},
      {"ÜberTable", "Übertable", "übertable", "über_table"},
      {"名称_id", "名称Id", "名称Id", "名称_id"},
      {"_", "", "", "_"},
      {"UserInfo", "Userinfo", "userinfo", "user_info"},
      {"user_info", "UserInfo", "userInfo", "user_info"},
      // An ill-formed byte reads as U+FFFD and is written as EF BF BD.
      {"ab\xff_cd", "Ab\uFFFDCd", "ab\uFFFDCd", "ab\uFFFD_cd"},
      {"\xe6\x98", "\uFFFD\uFFFD", "\uFFFD\uFFFD", "\uFFFD\uFFFD"},
      // A well-formed U+FFFD is no separator.
      {"\uFFFDa", "\uFFFDa", "\uFFFDa", "\uFFFDa"},
      // Digraph: lower-cases to U+01C6, begins a field with the title form.
      {"\u01C4x_\u01C4", "\u01C5x\u01C5", "\u01C6x\u01C5", "\u01C6x_\u01C6"},
      {"\u10D0_\u10D0", "\u10D0\u10D0", "\u10D0\u10D0", "\u10D0_\u10D0"},  // Georgian stays
      {"\u212A_\u212A", "KK", "kK", "k_k"},                                // Kelvin sign
      {"\u0130D", "Id", "id", "i_d"},                                      // dotted capital I
      {"\u03A3_\u03A3", "\u03A3\u03A3", "\u03C3\u03A3", "\u03C3_\u03C3"},  // sigma
      {"\u1E9E_x", "\u00DFX", "\u00DFX", "\u00DF_x"},  // ß has no simple title mapping
      // A digit is no separator; the letter after it stays small.
      {"2fa_3d", "2fa3d", "2fa3d", "2fa_3d"},
      // En dash is no separator, ideographic space is.
      {"a\u2013b", "A\u2013b", "a\u2013b", "a\u2013b"},
      {"a\u3000b_c\u3000d", "A\u3000BC\u3000D", "a\u3000bC\u3000D", "a\u3000b_c\u3000d"},
      {"a\u00A0b", "A\u00A0B", "a\u00A0b", "a\u00A0b"},
      {"a$b#c\td", "A$B#C\tD", "a$b#c\td", "a$b#c\td"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toCamelCase(c.in), c.upper) << c.in;
    EXPECT_EQ(toCamelCaseLower(c.in), c.lower) << c.in;
    EXPECT_EQ(toSnakeCase(c.in), c.snake) << c.in;
  }
}

}  // namespace
}  // namespace tabulon
