#include "mysql/library_internals.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tabulon {
namespace {

TEST(LibraryInternalsTest, OnlyTheSeriesBuiltForCounts) {
  const struct {
    unsigned long id;
    const char* text;
    bool want;
  } cases[] = {
      {MARIADB_PACKAGE_VERSION_ID, MARIADB_PACKAGE_VERSION, true},
      {30300, "3.3.0", true},
      {30399, "3.3.99", true},
      {30400, "3.4.0", false},
      {30299, "3.2.99", false},
      {100500, "10.5.0", false},
      // The number and the text must agree.
      {30320, "3.4.1", false},
      {30320, "", false},
      {30320, "3.3", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isVerifiedLibrary(c.id, c.text), c.want) << c.id << " " << c.text;
  }
}

TEST(LibraryInternalsTest, ForgettingTheTlsRequestChecksTheFieldItWrites) {
  std::unique_ptr<MYSQL, decltype(&mysql_close)> handle(mysql_init(nullptr), mysql_close);
  MYSQL* m = handle.get();
  ASSERT_NE(m, nullptr);
  my_bool enforced = 1;
  // Nothing requested: nothing to forget.
  EXPECT_FALSE(forgetTlsRequest(m));
  const my_bool on = 1;
  mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
  EXPECT_TRUE(forgetTlsRequest(m));
  mysql_get_optionv(m, MYSQL_OPT_SSL_ENFORCE, &enforced);
  EXPECT_EQ(enforced, 0);
  // A field that does not read as the library reports it is left alone.
  mysql_optionsv(m, MYSQL_OPT_SSL_ENFORCE, &on);
  m->options.use_ssl = 2;
  EXPECT_FALSE(forgetTlsRequest(m));
  EXPECT_EQ(m->options.use_ssl, 2);
}

}  // namespace
}  // namespace tabulon
