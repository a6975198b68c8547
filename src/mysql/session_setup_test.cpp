#include "mysql/session_setup.hpp"

#include <gtest/gtest.h>

#include "mysql/auth_methods.hpp"
#include "mysql/collations.hpp"

namespace tabulon {
namespace {

TEST(SessionSetupTest, PacketLimitFromAnswer) {
  const struct {
    std::string input;
    std::string want;  // the limit or the error
  } cases[] = {
      {"67108864", "67108863"},
      {"1024", "1023"},
      // Small answers leave no room for any statement, but stay limits.
      {"1", "0"},
      {"0", "-1"},
      {"-5", "-6"},
      {"+5", "4"},
      {"-9223372036854775808", "-9223372036854775808"},
      // The integer rules themselves are tested in text/integer_test.cpp.
      {"5 ",
       "invalid max_allowed_packet value (\"5 \"): strconv.ParseInt: parsing \"5 \": invalid "
       "syntax"},
  };
  for (const auto& c : cases) {
    auto got = packetLimitFromAnswer(c.input);
    EXPECT_EQ(got ? std::to_string(*got) : got.error().message, c.want) << c.input;
  }
}

// The table's size and order are checked where it is written; here a few
// names known from the server side, the default, and the matching rules.
TEST(SessionSetupTest, CollationTable) {
  EXPECT_EQ(collationId("utf8mb4_general_ci"), kDefaultCollationId);
  EXPECT_EQ(collationId("big5_chinese_ci"), 1u);
  EXPECT_EQ(collationId("binary"), 63u);
  EXPECT_EQ(collationId("utf8mb4_0900_ai_ci"), 255u);
  EXPECT_EQ(collationId("UTF8MB4_BIN"), std::nullopt);  // names match case-sensitively
  EXPECT_EQ(collationId("nonsense"), std::nullopt);
}

TEST(SessionSetupTest, AuthenticationMethodTable) {
  const AuthPermissions defaults;
  const AuthPermissions everything{.native = true, .cleartext = true, .old = true};
  const AuthPermissions no_native{.native = false, .cleartext = false, .old = false};
  EXPECT_EQ(permittedMethodList("tabulon_guard", defaults),
            "tabulon_guard,mysql_native_password,caching_sha2_password,sha256_password,"
            "client_ed25519");
  EXPECT_EQ(permittedMethodList("tabulon_guard", everything),
            "tabulon_guard,mysql_native_password,caching_sha2_password,sha256_password,"
            "mysql_clear_password,mysql_old_password,client_ed25519");
  EXPECT_EQ(authRefusal("mysql_native_password", no_native).value_or("ok"),
            "this user requires mysql native password authentication");
  for (const char* always : {"caching_sha2_password", "sha256_password", "client_ed25519"}) {
    EXPECT_EQ(authRefusal(always, no_native).value_or("ok"), "ok") << always;
  }
  EXPECT_EQ(authRefusal("dialog", everything).value_or("ok"),
            "this authentication plugin is not supported");
  EXPECT_EQ(authRefusal("tabulon_guard", everything).value_or("ok"),
            "this authentication plugin is not supported");
}

TEST(SessionSetupTest, SessionStatement) {
  LinkSettings settings;
  settings.SessionSettings = {{"sql_mode", "'TRADITIONAL'"}, {"time_zone", "'+00:00'"}};
  EXPECT_EQ(sessionSetStatement(settings), "SET sql_mode = 'TRADITIONAL', time_zone = '+00:00'");
}

}  // namespace
}  // namespace tabulon
