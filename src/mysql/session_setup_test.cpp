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
      {"+-5",
       "invalid max_allowed_packet value (\"+-5\"): strconv.ParseInt: parsing \"+-5\": invalid "
       "syntax"},
      {"5 ",
       "invalid max_allowed_packet value (\"5 \"): strconv.ParseInt: parsing \"5 \": invalid "
       "syntax"},
      {"abc",
       "invalid max_allowed_packet value (\"abc\"): strconv.ParseInt: parsing \"abc\": invalid "
       "syntax"},
      {"",
       "invalid max_allowed_packet value (\"\"): strconv.ParseInt: parsing \"\": invalid syntax"},
      {"99999999999999999999",
       "invalid max_allowed_packet value (\"99999999999999999999\"): strconv.ParseInt: parsing "
       "\"99999999999999999999\": value out of range"},
  };
  for (const auto& c : cases) {
    auto got = packetLimitFromAnswer(c.input);
    EXPECT_EQ(got ? std::to_string(*got) : got.error().message, c.want) << c.input;
  }
}

TEST(SessionSetupTest, CollationTable) {
  const struct {
    std::string input;
    unsigned int want;  // 0: unknown
  } cases[] = {
      {"big5_chinese_ci", 1},
      {"utf8_general_ci", 33},
      {"utf8mb4_general_ci", 45},
      {"latin1_swedish_ci", 8},
      {"binary", 63},
      {"utf8mb4_unicode_ci", 224},
      {"utf8mb4_0900_ai_ci", 255},
      {"cp1250_polish_ci", 99},
      {"utf8_unicode_ci", 192},
      {"utf8_general_mysql500_ci", 223},
      {"gb18030_unicode_520_ci", 250},
      {"UTF8MB4_BIN", 0},
      {"nonsense", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(collationId(c.input).value_or(0), c.want) << c.input;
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
