#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "link/link.hpp"

namespace tabulon {
namespace {

using std::chrono::seconds;

LinkSettings parseOk(std::string_view link) {
  auto got = parseLink(link);
  EXPECT_TRUE(got.has_value()) << link << ": " << got.error().message;
  return got.value_or(LinkSettings{});
}

TEST(ParseLinkTest, SplitsLoginLocationAndDatabase) {
  const struct {
    std::string_view input;
    std::string user, password, network, address, database;
  } cases[] = {
      {"", "", "", "tcp", "127.0.0.1:3306", ""},
      {"/", "", "", "tcp", "127.0.0.1:3306", ""},
      {"/shop", "", "", "tcp", "127.0.0.1:3306", "shop"},
      {"app@tcp(127.0.0.1)/shop", "app", "", "tcp", "127.0.0.1:3306", "shop"},
      {"app@tcp(192.168.1.20:3307)/shop", "app", "", "tcp", "192.168.1.20:3307", "shop"},
      {"app@tcp(::1)/shop", "app", "", "tcp", "[::1]:3306", "shop"},
      {"app@tcp([::1]:3307)/shop", "app", "", "tcp", "[::1]:3307", "shop"},
      {"app@tcp(db.example:)/shop", "app", "", "tcp", "db.example:", "shop"},  // empty port kept
      {"app@tcp([::1])/shop", "app", "", "tcp", "[::1]:3306", "shop"},  // only the port added
      {"app@tcp()/shop", "app", "", "tcp", "127.0.0.1:3306", "shop"},
      {"app@(127.0.0.1)/shop", "app", "", "tcp", "127.0.0.1:3306", "shop"},
      {"app@/shop", "app", "", "tcp", "127.0.0.1:3306", "shop"},
      {"app@unix(/var/run/mysqld/mysqld.sock)/shop", "app", "", "unix",
       "/var/run/mysqld/mysqld.sock", "shop"},
      {"app@unix/shop", "app", "", "unix", "/tmp/mysql.sock", "shop"},
      {"app@unix(relative.sock)/shop", "app", "", "unix", "relative.sock", "shop"},  // no port
      {"app@tcp4(localhost)/shop", "app", "", "tcp4", "localhost", "shop"},
      {"app:s3cret@tcp(db:3306)/shop", "app", "s3cret", "tcp", "db:3306", "shop"},
      {"app:p@ss:w/rd@tcp(db)/shop", "app", "p@ss:w/rd", "tcp", "db:3306", "shop"},
      {"app:a(b)?c&d@tcp(db)/shop", "app", "a(b)?c&d", "tcp", "db:3306", "shop"},
      {"app:@/shop", "app", "", "tcp", "127.0.0.1:3306", "shop"},
      {":pw@/shop", "", "pw", "tcp", "127.0.0.1:3306", "shop"},
      {"a%40b:p%2Fw+x@/shop", "a%40b", "p%2Fw+x", "tcp", "127.0.0.1:3306", "shop"},  // literal
      {"/sh%2Fop", "", "", "tcp", "127.0.0.1:3306", "sh/op"},
      {"/a+b", "", "", "tcp", "127.0.0.1:3306", "a+b"},
      {"/%E5%BA%97", "", "", "tcp", "127.0.0.1:3306", "\xe5\xba\x97"},
      {"/shop?a=1?b", "", "", "tcp", "127.0.0.1:3306", "shop"},
      {"/shop?", "", "", "tcp", "127.0.0.1:3306", "shop"},
  };
  for (const auto& c : cases) {
    const LinkSettings got = parseOk(c.input);
    EXPECT_EQ(got.User, c.user) << c.input;
    EXPECT_EQ(got.Password, c.password) << c.input;
    EXPECT_EQ(got.Network, c.network) << c.input;
    EXPECT_EQ(got.Address, c.address) << c.input;
    EXPECT_EQ(got.DatabaseName, c.database) << c.input;
  }
}

TEST(ParseLinkTest, DefaultsWithoutParameters) {
  const LinkSettings got = parseOk("/shop");
  const LinkSettings want;
  EXPECT_EQ(got.SessionSettings, want.SessionSettings);
  EXPECT_TRUE(got.allowNativePasswords);
  EXPECT_TRUE(got.checkConnLiveness);
  EXPECT_FALSE(got.allowFallbackToPlaintext);
  EXPECT_TRUE(got.charset.empty());
  EXPECT_EQ(got.loc, "UTC");
  EXPECT_EQ(got.maxAllowedPacket, 67108864);
  EXPECT_EQ(got.timeout.count(), 0);
  EXPECT_EQ(got.tls, TlsChoice::kNone);
}

TEST(ParseLinkTest, FailureMessages) {
  const struct {
    std::string_view input;
    std::string want;
  } cases[] = {
      {"shop", "invalid DSN: missing the slash separating the database name"},
      {"app@tcp(127.0.0.1:3306)", "invalid DSN: missing the slash separating the database name"},
      {"app@tcp(127.0.0.1:3306)/shop?loc=Europe/Paris",
       "invalid DSN: did you forget to escape a param value?"},
      {"app@tcp(127.0.0.1:3306/shop",
       "invalid DSN: network address not terminated (missing closing brace)"},
      {"app@tcp(/shop", "invalid DSN: network address not terminated (missing closing brace)"},
      {"app@tcp)(/shop", "invalid DSN: network address not terminated (missing closing brace)"},
      {"app@/shop?parseTime=yes", "invalid bool value: yes"},
      {"app@/shop?parseTime=", "invalid bool value: "},
      {"app@/shop?timeout=5", R"(time: missing unit in duration "5")"},
      {"app@/shop?readTimeout=1x", R"(time: unknown unit "x" in duration "1x")"},
      {"app@/shop?writeTimeout=", R"(time: invalid duration "")"},
      {"app@/shop?timeTruncate=1d",
       R"(invalid timeTruncate value: 1d, error: time: unknown unit "d" in duration "1d")"},
      {"app@/shop?maxAllowedPacket=64M", R"(strconv.ParseInt: parsing "64M": invalid syntax)"},
      {"app@/shop?maxAllowedPacket=", R"(strconv.ParseInt: parsing "": invalid syntax)"},
      {"app@/shop?maxAllowedPacket=9223372036854775808",
       R"(strconv.ParseInt: parsing "9223372036854775808": value out of range)"},
      {"app@/shop?maxAllowedPacket=-9223372036854775809",
       R"(strconv.ParseInt: parsing "-9223372036854775809": value out of range)"},
      {"app@/shop?loc=%zz", R"(invalid URL escape "%zz")"},
      {"app@/shop?sql_mode=%27ANSI%2", R"(invalid URL escape "%2")"},
      {"app@/shop?connectionAttributes=a:%",
       R"(invalid connectionAttributes value: invalid URL escape "%")"},
      {"app@/shop?serverPubKey=%4",
       R"(invalid value for server pub key name: invalid URL escape "%4")"},
      {"app@/shop?tls=%g1", R"(invalid value for TLS config name: invalid URL escape "%g1")"},
      {"app@/shop?loc=..%2Fetc%2Fpasswd", "time: invalid location name"},
      {"app@/shop?loc=%2Fetc%2Flocaltime", "time: invalid location name"},
      {"app@/shop?loc=%5CUTC", "time: invalid location name"},
      {"app@/shop?loc=Nowhere%2FLand", "unknown time zone Nowhere/Land"},
      {"app@/shop?strict=true", "strict mode has been removed."},
      {"app@/shop?strict=", "strict mode has been removed."},
      {"app@/sh%zzop", R"(invalid dbname "sh%zzop": invalid URL escape "%zz")"},
      {"app@/a\"b\t%", "invalid dbname \"a\\\"b\\t%\": invalid URL escape \"%\""},
      {"app@/shop?interpolateParams=true&collation=gbk_chinese_ci",
       "invalid DSN: interpolateParams can not be used with unsafe collations"},
      {"app@/shop?collation=gb18030_unicode_520_ci&interpolateParams=1",
       "invalid DSN: interpolateParams can not be used with unsafe collations"},
      // A network none of the known ones may be a piece of a secret.
      {"app@localhost/shop", "default addr for network '***' unknown"},
      {"app@tcp4/shop", "default addr for network 'tcp4' unknown"},
      {"app@/shop?tls=tRUE", "invalid value / unknown config name: tRUE"},
      {"app@/shop?tls=custom+name%21", "invalid value / unknown config name: custom name!"},
      {"app@/shop?tls=yes", "invalid value / unknown config name: yes"},
      {"app@/shop?serverPubKey=my+key", "invalid value / unknown server pub key name: my key"},
  };
  for (const auto& c : cases) {
    const auto got = parseLink(c.input);
    ASSERT_FALSE(got.has_value()) << c.input;
    EXPECT_EQ(got.error().message, c.want) << c.input;
  }
}

TEST(ParseLinkTest, FirstFaultInCheckingOrderIsReported) {
  const struct {
    std::string_view input;
    std::string want;
  } cases[] = {
      // Address part before parameters.
      {"app@tcp(db/shop?parseTime=maybe",
       "invalid DSN: network address not terminated (missing closing brace)"},
      // Parameters before the database name.
      {"app@/sh%zzop?parseTime=maybe", "invalid bool value: maybe"},
      // Parameters in the order written.
      {"app@/shop?timeout=5&parseTime=maybe", R"(time: missing unit in duration "5")"},
      {"app@/shop?parseTime=maybe&timeout=5", "invalid bool value: maybe"},
      // A bad value that a later piece would replace still fails.
      {"app@/shop?compress=no&compress=1", "invalid bool value: no"},
      // The database name before normalisation.
      {"app@tcp4/sh%zzop?interpolateParams=1&collation=sjis_bin&tls=x",
       R"(invalid dbname "sh%zzop": invalid URL escape "%zz")"},
      // Normalisation steps in their order.
      {"app@tcp4/shop?interpolateParams=1&collation=sjis_bin&tls=x",
       "invalid DSN: interpolateParams can not be used with unsafe collations"},
      {"app@tcp4/shop?tls=x&serverPubKey=k", "default addr for network 'tcp4' unknown"},
      {"app@/shop?serverPubKey=k&tls=x", "invalid value / unknown config name: x"},
  };
  for (const auto& c : cases) {
    const auto got = parseLink(c.input);
    ASSERT_FALSE(got.has_value()) << c.input;
    EXPECT_EQ(got.error().message, c.want) << c.input;
  }
}

TEST(ParseLinkTest, BooleanForms) {
  const struct {
    std::string_view value;
    bool want;
  } accepted[] = {
      {"1", true},  {"true", true},   {"TRUE", true},   {"True", true},
      {"0", false}, {"false", false}, {"FALSE", false}, {"False", false},
  };
  for (const auto& c : accepted) {
    const std::string link = "app@/shop?compress=" + std::string(c.value) +
                             "&allowNativePasswords=" + std::string(c.value);
    const LinkSettings got = parseOk(link);
    EXPECT_EQ(got.compress, c.want) << link;
    EXPECT_EQ(got.allowNativePasswords, c.want) << link;
  }
  const std::string_view rejected[] = {"", "yes", "no", "tRUE", "t", "2", " 1", "true ", "%31"};
  for (const auto value : rejected) {
    const std::string link = "app@/shop?multiStatements=" + std::string(value);
    const auto got = parseLink(link);
    ASSERT_FALSE(got.has_value()) << link;
    EXPECT_EQ(got.error().message, "invalid bool value: " + std::string(value)) << link;
  }
}

TEST(ParseLinkTest, TlsChoice) {
  const struct {
    std::string_view input;
    TlsChoice want;
    bool want_fallback;
  } cases[] = {
      {"/shop", TlsChoice::kNone, false},
      {"app@/shop?tls=", TlsChoice::kNone, false},
      {"app@/shop?tls=false", TlsChoice::kNone, false},
      {"app@/shop?tls=0", TlsChoice::kNone, false},
      {"app@/shop?tls=true", TlsChoice::kVerified, false},
      {"app@/shop?tls=1", TlsChoice::kVerified, false},
      {"app@/shop?tls=True", TlsChoice::kVerified, false},
      {"app@/shop?tls=skip-verify", TlsChoice::kUnverified, false},
      {"app@/shop?tls=SKIP-VERIFY", TlsChoice::kUnverified, false},
      {"app@/shop?tls=S\xe2\x84\xaaIP-VERIFY", TlsChoice::kUnverified, false},  // Kelvin sign
      {"app@/shop?tls=preferred", TlsChoice::kPreferred, true},
      {"app@/shop?tls=Preferred", TlsChoice::kPreferred, true},
      {"app@/shop?tls=%74rue", TlsChoice::kVerified, false},  // decoded to "true"
      {"app@/shop?tls=true&tls=false", TlsChoice::kNone, false},
  };
  for (const auto& c : cases) {
    const LinkSettings got = parseOk(c.input);
    EXPECT_EQ(got.tls, c.want) << c.input;
    EXPECT_EQ(got.allowFallbackToPlaintext, c.want_fallback) << c.input;
  }
  // A decoded value is not lower-cased again.
  const auto got = parseLink("app@/shop?tls=%53kip-verify");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, "invalid value / unknown config name: Skip-verify");
}

TEST(ParseLinkTest, ParameterValues) {
  const LinkSettings got = parseOk(
      "u:p@tcp(db:1)/shop?allowAllFiles=1&allowCleartextPasswords=1&allowFallbackToPlaintext=1"
      "&allowOldPasswords=1&checkConnLiveness=0&clientFoundRows=1&columnsWithAlias=1"
      "&interpolateParams=1&multiStatements=1&parseTime=1&rejectReadOnly=1"
      "&charset=utf8mb4,,utf8&collation=gbk_chinese_ci%20&connectionAttributes=app:x+y%2Cz"
      "&maxAllowedPacket=-0&readTimeout=1.5s&writeTimeout=-1s&timeout=0&timeTruncate=1h"
      "&loc=Europe%2FParis&serverPubKey=");
  EXPECT_TRUE(got.allowAllFiles);
  EXPECT_TRUE(got.allowCleartextPasswords);
  EXPECT_TRUE(got.allowFallbackToPlaintext);
  EXPECT_TRUE(got.allowOldPasswords);
  EXPECT_FALSE(got.checkConnLiveness);
  EXPECT_TRUE(got.clientFoundRows);
  EXPECT_TRUE(got.columnsWithAlias);
  EXPECT_TRUE(got.interpolateParams);
  EXPECT_TRUE(got.multiStatements);
  EXPECT_TRUE(got.parseTime);
  EXPECT_TRUE(got.rejectReadOnly);
  EXPECT_EQ(got.charset, (std::vector<std::string>{"utf8mb4", "", "utf8"}));
  EXPECT_EQ(got.collation, "gbk_chinese_ci%20");  // not decoded, so not an unsafe name
  EXPECT_EQ(got.connectionAttributes, "app:x y,z");
  EXPECT_EQ(got.maxAllowedPacket, 0);
  EXPECT_EQ(got.readTimeout, std::chrono::milliseconds(1500));
  EXPECT_EQ(got.writeTimeout, seconds(-1));
  EXPECT_EQ(got.timeout.count(), 0);
  EXPECT_EQ(got.timeTruncate, std::chrono::hours(1));
  EXPECT_EQ(got.loc, "Europe/Paris");
  EXPECT_TRUE(got.SessionSettings.empty());
}

// The integer rules themselves are tested in text/integer_test.cpp.
TEST(ParseLinkTest, MaxAllowedPacketRange) {
  EXPECT_EQ(parseOk("app@/shop?maxAllowedPacket=+1024").maxAllowedPacket, 1024);
  EXPECT_EQ(parseOk("app@/shop?maxAllowedPacket=-9223372036854775808").maxAllowedPacket,
            std::numeric_limits<std::int64_t>::min());
  const auto got = parseLink("app@/shop?maxAllowedPacket=+-5");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, R"(strconv.ParseInt: parsing "+-5": invalid syntax)");
}

TEST(ParseLinkTest, SessionSettingsAreDecodedAndLaterPiecesWin) {
  const struct {
    std::string_view input;
    std::map<std::string, std::string> want;
  } cases[] = {
      {"app@/shop?sql_mode=%27ANSI%27&sql_mode=%27TRADITIONAL%27", {{"sql_mode", "'TRADITIONAL'"}}},
      {"app@/shop?time_zone=%27%2B00:00%27&autocommit=1",
       {{"time_zone", "'+00:00'"}, {"autocommit", "1"}}},
      {"app@/shop?a=x+y&&b=&c&d=e=f", {{"a", "x y"}, {"b", ""}, {"d", "e=f"}}},
      {"app@/shop?a%20b=1&Compress=1", {{"a%20b", "1"}, {"Compress", "1"}}},  // keys as written
      {"app@/shop?=v", {{"", "v"}}},
      {"app@/shop?strict&parseTime", {}},  // pieces without "=" are ignored
      {"app@/shop?x=1?y=2", {{"x", "1?y=2"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseOk(c.input).SessionSettings, c.want) << c.input;
  }
}

TEST(ParseLinkTest, TimeZoneNames) {
  const struct {
    std::string_view input;
    std::string want;
  } cases[] = {
      {"app@/shop?loc=Europe%2FParis", "Europe/Paris"},
      {"app@/shop?loc=UTC", "UTC"},
      {"app@/shop?loc=Local", "Local"},
      {"app@/shop?loc=", ""},
      {"app@/shop?loc=America%2FNew_York", "America/New_York"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseOk(c.input).loc, c.want) << c.input;
}

}  // namespace
}  // namespace tabulon

namespace tabulon {
namespace {

// Pieces of the string that may hold the login show as "***" in every
// message, whatever route the parser took to the piece; the rest shows as
// written.
TEST(ParseLinkTest, MessagesHideWhatMayBeTheLogin) {
  const struct {
    std::string_view link;
    std::string want;
  } cases[] = {
      // Neither "@" nor "(": a key, a token or a key=value list, hidden whole.
      {"tabulon:Zq7Pwd/x?tls=Secret", "default addr for network '***' unknown"},
      {"tabulon:Zq7Pwd/x?parseTime=Secret", "invalid bool value: ***"},
      {"nowhere/x", "default addr for network '***' unknown"},
      {"/Zq7Pwd?parseTime=Secret", "invalid bool value: ***"},
      {"AKIAZQ7/wJalrXUtnFEMI/K7MDENG?loc=bPxRfiCY", "unknown time zone ***"},
      // A network none of the known ones: a URL, a login missing its "@".
      {"tabulon:Zq7(Pwd)/x?sql_mode=%zz", "invalid URL escape \"***\""},
      {"mysql://u:Zq7Pwd@db.example/shop?parseTime=Secret", "invalid bool value: ***"},
      {"u:Zq7@Pwd/shop?tls=x", "default addr for network '***' unknown"},
      // A password holding "/" moves the split into it; the last "@" after
      // the last "/" may end the password, so nothing after it shows.
      {"u:Zq7/Pwd?loc=Ab%2Fc@tcp(h:1)", "unknown time zone ***"},
      {"u:Zq7(x)/Pwd?tls=Ab%2F@h", "invalid value / unknown config name: ***"},
      {"u:Zq7/Pw%zzd@h", "invalid dbname \"***\": invalid URL escape \"***\""},
      {"u:Zq7/Pwd?timeout=1Secret@h", "time: unknown unit \"***\" in duration \"***\""},
      {"u:Zq7/Pwd?timeTruncate=Secret@h",
       "invalid timeTruncate value: ***, error: time: invalid duration \"***\""},
      {"u:Zq7/Pwd?maxAllowedPacket=9@h", "strconv.ParseInt: parsing \"***\": invalid syntax"},
      // The login of a readable string hides; the rest shows.
      {"u:Zq7Pwd@tcp(h:1)/db?parseTime=x", "invalid bool value: x"},
      // A value after the last "@" shows as written.
      {"u:p@tcp(h:1)/db?readTimeout=5x", "time: unknown unit \"x\" in duration \"5x\""},
  };
  for (const auto& c : cases) {
    const auto got = parseLink(c.link);
    ASSERT_FALSE(got) << c.link;
    EXPECT_EQ(got.error().message, c.want) << c.link;
  }
}

TEST(ParseLinkTest, SettingsSayWhatSetUpMessagesHide) {
  const auto plain = parseOk("u:p@tcp(h:1)/db?collation=utf8mb4_bin");
  EXPECT_FALSE(plain.shown.location_hidden);
  EXPECT_FALSE(plain.shown.database);
  EXPECT_FALSE(plain.shown.collation);
  const auto mistyped = parseOk("u:Zq7(x)/P%41wd?collation=Secret@tcp(h:1)");
  EXPECT_TRUE(mistyped.shown.location_hidden);
  EXPECT_EQ(mistyped.shown.database, "***");
  EXPECT_EQ(mistyped.shown.collation, "***");
  // An "@" after the last "/" may end a password: nothing after it shows
  // as the database name.
  const auto missing_address = parseOk("tcp(h)/Pw@Secret");
  EXPECT_EQ(missing_address.DatabaseName, "Pw@Secret");
  EXPECT_EQ(missing_address.shown.database, "***");
}

TEST(RedactionTest, ShowsPiecesOfTheTextItCovers) {
  const std::string_view text = "user:secret@tcp(h)/db";
  const Redaction shown(text, text.find('@'));
  EXPECT_EQ(shown.show(text.substr(5, 6)), "***");
  EXPECT_EQ(shown.show(text.substr(5, 10)), "***@tcp");
  EXPECT_EQ(shown.show(text.substr(12, 3)), "tcp");
  EXPECT_EQ(shown.show(""), "");
  // A copy cannot be placed in the text: it shows nothing of itself.
  const std::string copy(text.substr(12, 3));
  EXPECT_EQ(shown.show(copy), "***");
  EXPECT_EQ(Redaction().show(copy), "tcp");
}

}  // namespace
}  // namespace tabulon
