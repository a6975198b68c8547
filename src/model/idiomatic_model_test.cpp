/*
 * Checks how the idiomatic style names fields, picks Go types, reads column defaults, and builds
 * the types, gorm tags and comments that prepareIdiomaticModel derives. Each test runs a table of
 * cases through one function and prints the failing input next to the expectation. The tag test
 * builds one table from all of its cases, so the model's columns must come back in the order of
 * table.Columns. The last test fixes which raw texts the prefixed-literal and expression checks
 * accept.
 */
#include "model/idiomatic_model.hpp"

#include <gtest/gtest.h>

#include "model/go_initialisms.hpp"

namespace tabulon {
namespace {

using Kind = ColumnDefaultValue::Kind;

// Underscores split words, and doubled or trailing underscores vanish ("user__ip_" gives UserIP).
// An initialism is capitalised only as a whole word: "ids" stays Ids and "identity" stays
// Identity, while "Uuid" becomes UUID. Non-ASCII letters pass through, and the empty name gives
// the empty name.
TEST(IdiomaticModelTest, NamesWriteGoInitialismsInCapitals) {
  const struct {
    std::string_view in, want;
  } cases[] = {
      {"user_id", "UserID"}, {"api_url", "APIURL"},         {"ids", "Ids"},
      {"Uuid", "UUID"},      {"http_status", "HTTPStatus"}, {"user__ip_", "UserIP"},
      {"名称_id", "名称ID"}, {"identity", "Identity"},      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(toGoCamelCase(c.in), c.want) << c.in;
}

// tinyint(1) alone is bool; width 10 is not. Unsigned picks the uint of the same width, and
// zerofill counts as unsigned (mediumint(8) zerofill gives uint32). An unsigned double stays
// float64, an empty ColumnType gives the signed type, a capitalised "INT" is matched as well, and
// decimal, time, json and uuid come out as string.
TEST(IdiomaticModelTest, TypesHoldEveryValueOfTheColumn) {
  const struct {
    std::string data_type, column_type, want;
  } cases[] = {
      {"tinyint", "tinyint(4)", "int8"},
      {"tinyint", "tinyint(3) unsigned", "uint8"},
      {"tinyint", "tinyint(1)", "bool"},
      {"tinyint", "tinyint(10)", "int8"},
      {"smallint", "smallint(5) unsigned zerofill", "uint16"},
      {"mediumint", "mediumint(8) zerofill", "uint32"},
      {"INT", "INT UNSIGNED", "uint32"},
      {"bigint", "bigint(20) unsigned", "uint64"},
      {"bigint", "", "int64"},
      {"year", "year(4)", "int16"},
      {"float", "float", "float32"},
      {"double", "double unsigned", "float64"},
      {"decimal", "decimal(20,4)", "string"},
      {"time", "time(6)", "string"},
      {"timestamp", "timestamp", "time.Time"},
      {"bit", "bit(64)", "[]byte"},
      {"point", "point", "[]byte"},
      {"json", "json", "string"},
      {"uuid", "uuid", "string"},
  };
  for (const auto& c : cases) {
    // Every other ColumnInfo field keeps its default value, and the expected names carry no "*".
    const ColumnInfo col{.DataType = c.data_type, .ColumnType = c.column_type};
    EXPECT_EQ(idiomaticGoType(col).Name, c.want) << c.data_type << " " << c.column_type;
  }
}

TEST(IdiomaticModelTest, DefaultsAreReadInBothSpellings) {
  const auto sql = DefaultSpelling::kSqlLiteral;
  const auto value = DefaultSpelling::kValue;
  const struct {
    DefaultSpelling spelling;
    std::string data_type;
    // {} means no default was reported; {"NULL", true} is a reported default whose text is NULL.
    NullableText reported;
    std::string extra;
    ColumnDefaultValue want;
  } cases[] = {
      {sql, "varchar", {}, "", {}},
      {sql, "varchar", {"NULL", true}, "", {Kind::kNull, ""}},
      {sql, "varchar", {"'NULL'", true}, "", {Kind::kLiteral, "NULL"}},
      {sql,
       "varchar",
       {"'it''s \\\\ a\\nb\\0'", true},
       "",
       {Kind::kLiteral, std::string("it's \\ a\nb\0", 11)}},
      {sql, "varchar", {"''", true}, "", {Kind::kLiteral, ""}},
      {sql, "int", {"-5", true}, "", {Kind::kLiteral, "-5"}},
      {sql, "double", {"1e300", true}, "", {Kind::kLiteral, "1e300"}},
      {sql, "bit", {"b'101'", true}, "", {Kind::kLiteral, "b'101'"}},
      {sql,
       "datetime",
       {"current_timestamp()", true},
       "",
       {Kind::kExpression, "current_timestamp()"}},
      {sql, "int", {"(1 + 2)", true}, "", {Kind::kExpression, "(1 + 2)"}},
      {value, "varchar", {}, "", {}},
      {value, "varchar", {"it's", true}, "", {Kind::kLiteral, "it's"}},
      {value, "varchar", {"'q'", true}, "", {Kind::kLiteral, "'q'"}},
      {value, "varchar", {"", true}, "", {Kind::kLiteral, ""}},
      {value, "varchar", {"NULL", true}, "", {Kind::kLiteral, "NULL"}},
      {value,
       "timestamp",
       {"CURRENT_TIMESTAMP", true},
       "DEFAULT_GENERATED",
       {Kind::kExpression, "CURRENT_TIMESTAMP"}},
      {value,
       "datetime",
       {"CURRENT_TIMESTAMP(3)", true},
       "DEFAULT_GENERATED on update CURRENT_TIMESTAMP(3)",
       {Kind::kExpression, "CURRENT_TIMESTAMP(3)"}},
      {value,
       "timestamp",
       {"current_timestamp", true},
       "",
       {Kind::kExpression, "current_timestamp"}},
      {value, "varchar", {"CURRENT_TIMESTAMP", true}, "", {Kind::kLiteral, "CURRENT_TIMESTAMP"}},
      {value, "varchar", {"uuid()", true}, "DEFAULT_GENERATED", {Kind::kExpression, "uuid()"}},
  };
  for (const auto& c : cases) {
    // An empty NullableText must give the empty ColumnDefaultValue in both spellings.
    const ColumnInfo col{.DataType = c.data_type, .ColumnDefault = c.reported, .Extra = c.extra};
    EXPECT_EQ(readColumnDefault(col, c.spelling), c.want) << c.reported.String;
  }
}

// The type and tag of one column of a MariaDB table.
struct FieldCase {
  ColumnInfo col;
  // The expected Go type, "*" included when the field is a pointer.
  std::string type;
  // The whole expected gorm tag, its parts in the order buildIdiomaticGormTag writes them.
  std::string tag;
};

// A pointer appears where nil must stand for NULL or a default: id and n (NOT NULL, no default)
// stay plain, while zero gets *int32. A literal GORM reads back unchanged goes in bare (0, true
// for a boolean 1, 1.5). Any other literal goes in parentheses as SQL: (-1) on an unsigned column,
// (2) on a tinyint(1), the quoted datetime. A backtick, or an expression that reaches past itself,
// becomes (-). The ";" in 'a;b' is written "\;".
TEST(IdiomaticModelTest, NilMeansNullOrTheDefaultAndEveryDefaultReachesTheServerUnchanged) {
  const auto col = [](std::string name, std::string type, std::string nullable,
                      NullableText def = {}, std::string key = "", std::string extra = "") {
    // The data type is the column type up to the first "(" or space: "bigint(20) unsigned" gives
    // "bigint". "blob" has neither, so npos keeps the whole text.
    std::string data_type = type.substr(0, type.find_first_of("( "));
    return ColumnInfo{.ColumnName = std::move(name),
                      .DataType = std::move(data_type),
                      .IsNullable = std::move(nullable),
                      .ColumnKey = std::move(key),
                      .ColumnDefault = std::move(def),
                      .Extra = std::move(extra),
                      .ColumnType = std::move(type)};
  };
  // []byte columns keep a plain slice, even the nullable raw column, except the nullable bit
  // column with a default (bits), which needs *[]byte. Their defaults are bare SQL literals
  // without parentheses (b'101', 'ab'). Generated columns get "->" and keep no default. A column
  // with "on update" gets "<-:create". created_at and updated_at get the autoCreateTime:false and
  // autoUpdateTime:false parts.
  const FieldCase cases[] = {
      {col("id", "bigint(20) unsigned", "NO", {}, "PRI", "auto_increment"), "uint64",
       "column:id;primaryKey;autoIncrement;not null"},
      {col("code", "int(11)", "NO", {}, "PRI"), "int32",
       "column:code;primaryKey;autoIncrement:false;not null"},
      {col("note", "varchar(9)", "YES", {"NULL", true}), "*string", "column:note"},
      {col("n", "int(11)", "NO"), "int32", "column:n;not null"},
      {col("zero", "int(11)", "NO", {"0", true}), "*int32", "column:zero;not null;default:0"},
      {col("big", "bigint(20) unsigned", "NO", {"18446744073709551615", true}), "*uint64",
       "column:big;not null;default:18446744073709551615"},
      {col("neg", "int(11) unsigned", "NO", {"-1", true}), "*uint32",
       "column:neg;not null;default:(-1)"},
      {col("on", "tinyint(1)", "NO", {"1", true}), "*bool", "column:on;not null;default:true"},
      {col("two", "tinyint(1)", "NO", {"2", true}), "*bool", "column:two;not null;default:(2)"},
      {col("f", "float", "NO", {"1.5", true}), "*float32", "column:f;not null;default:1.5"},
      {col("nf", "float", "YES", {"1.5", true}), "*float32", "column:nf"},
      {col("d", "decimal(20,4)", "NO", {"0.0000", true}), "*string",
       "column:d;not null;default:0.0000"},
      {col("s", "varchar(9)", "NO", {"'a;b'", true}), "*string", "column:s;not null;default:a\\;b"},
      {col("e", "varchar(9)", "NO", {"''", true}), "*string", "column:e;not null;default:''"},
      {col("q", "varchar(9)", "NO", {"''' x'", true}), "*string",
       "column:q;not null;default:(''' x')"},
      {col("nl", "text", "NO", {"'a\\nb'", true}), "*string",
       "column:nl;not null;default:('a\\nb')"},
      // Texts GORM would paste into its DDL, or read as NULL or as "no default".
      {col("p", "varchar(9)", "NO", {"'n/a (none)'", true}), "*string",
       "column:p;not null;default:('n/a (none)')"},
      {col("tn", "varchar(9)", "NO", {"'NULL'", true}), "*string",
       "column:tn;not null;default:('NULL')"},
      {col("tm", "varchar(9)", "NO", {"'(-)'", true}), "*string",
       "column:tm;not null;default:('(-)')"},
      {col("bs", "varchar(9)", "NO", {"'x\\\\'', y int) #'", true}), "*string",
       "column:bs;not null;default:('x\\\\'', y int) #')"},
      {col("bq", "varchar(9)", "NO", {"'a`b'", true}), "*string", "column:bq;not null;default:(-)"},
      {col("hx", "varbinary(9)", "NO", {"'x''), y int) #'''", true}), "[]byte",
       "column:hx;not null;default:'x''), y int) #'''"},
      {col("ex", "int(11)", "NO", {"1); DROP TABLE t; -- (", true}), "*int32",
       "column:ex;not null;default:(-)"},
      {col("at", "datetime", "NO", {"'2000-01-01 00:00:00'", true}), "*time.Time",
       "column:at;not null;default:('2000-01-01 00:00:00')"},
      {col("created_at", "timestamp", "NO", {"current_timestamp()", true}), "*time.Time",
       "column:created_at;not null;default:current_timestamp();autoCreateTime:false"},
      {col("updated_at", "datetime", "YES", {"NULL", true}), "*time.Time",
       "column:updated_at;autoUpdateTime:false"},
      {col("sum", "int(11)", "NO", {"1 + 2", true}), "*int32",
       "column:sum;not null;default:(1 + 2)"},
      {col("b", "blob", "NO", {"'ab'", true}), "[]byte", "column:b;not null;default:'ab'"},
      {col("bits", "bit(3)", "YES", {"b'101'", true}), "*[]byte", "column:bits"},
      {col("nbits", "bit(3)", "NO", {"b'101'", true}), "[]byte",
       "column:nbits;not null;default:b'101'"},
      {col("g", "int(11)", "YES", {}, "", "VIRTUAL GENERATED"), "*int32", "column:g;->"},
      {col("gs", "int(11)", "NO", {}, "", "STORED GENERATED"), "int32", "column:gs;not null;->"},
      {col("touched", "timestamp", "NO", {"current_timestamp()", true}, "",
           "on update current_timestamp()"),
       "*time.Time", "column:touched;not null;default:current_timestamp();<-:create"},
      {col("raw", "varbinary(3)", "YES", {"NULL", true}), "[]byte", "column:raw"},
      {col("table_name", "varchar(9)", "NO"), "string", "column:table_name;not null"},
  };
  // Every ColumnDefault in the cases is read in the SQL-literal spelling, hence the outer quotes
  // around each text.
  TableDescription table{.Defaults = DefaultSpelling::kSqlLiteral};
  for (const FieldCase& c : cases) table.Columns.push_back(c.col);
  // With a value-initialised target every column yields a field, in table order; the ASSERT keeps
  // the index loop from running past a shorter result.
  const IdiomaticModel model = prepareIdiomaticModel("t", table, {});
  ASSERT_EQ(model.Data.Columns.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(model.Data.Columns[i].GoType, cases[i].type) << cases[i].col.ColumnName;
    EXPECT_EQ(model.Data.Columns[i].GormTag, cases[i].tag) << cases[i].col.ColumnName;
  }
  // table_name comes last, so back() is its field, renamed because the struct has a method called
  // TableName.
  EXPECT_EQ(model.Data.Columns.back().FieldName, "TableName_");
}

// A nullable field that is nil writes NULL, so its default cannot go in the tag. The default goes
// in the comment instead, after any column comment and "; ", in the text the server reported
// ('it''s' keeps its doubled quote). The NOT NULL column d keeps its default in the tag, so its
// comment stays empty.
TEST(IdiomaticModelTest, ANullableColumnsDefaultIsNamedInItsComment) {
  TableDescription table{.Defaults = DefaultSpelling::kSqlLiteral};
  table.Columns = {
      {.ColumnName = "a", .DataType = "tinyint", .IsNullable = "YES", .ColumnDefault = {"0", true}},
      {.ColumnName = "b",
       .DataType = "varchar",
       .IsNullable = "YES",
       .ColumnDefault = {"'it''s'", true},
       .ColumnComment = "Why"},
      {.ColumnName = "c",
       .DataType = "datetime",
       .IsNullable = "YES",
       .ColumnDefault = {"current_timestamp()", true}},
      {.ColumnName = "d", .DataType = "int", .IsNullable = "NO", .ColumnDefault = {"0", true}},
  };
  const IdiomaticModel model = prepareIdiomaticModel("t", table, {});
  ASSERT_EQ(model.Data.Columns.size(), 4U);
  EXPECT_EQ(model.Data.Columns[0].Comment, "default 0 when the field is omitted (`db.Omit`)");
  EXPECT_EQ(model.Data.Columns[1].Comment,
            "Why; default 'it''s' when the field is omitted (`db.Omit`)");
  EXPECT_EQ(model.Data.Columns[2].Comment,
            "default current_timestamp() when the field is omitted (`db.Omit`)");
  EXPECT_EQ(model.Data.Columns[3].Comment, "");
}

// isPrefixedLiteral takes b'…' with only 0 and 1, x'…' with only hex digits, either letter case,
// an empty body, and nothing after the closing quote. isSelfContainedExpression takes text whose
// quotes and parentheses close inside it, with ";", "#" and "--" inside quotes allowed. It refuses
// empty or unbalanced text, comments, statement separators, backticks, a newline, and a backslash
// before a quote.
TEST(IdiomaticModelTest, OnlyStrictLiteralsAndSelfContainedExpressionsArePasted) {
  for (const std::string_view s : {"b''", "b'0110'", "X'0f'", "x'AbC9'"}) {
    EXPECT_TRUE(isPrefixedLiteral(s)) << s;
  }
  for (const std::string_view s : {"x'), y int) #'", "b'012'", "x'0g'", "z'00'", "x'", "b'1"}) {
    EXPECT_FALSE(isPrefixedLiteral(s)) << s;
  }
  for (const std::string_view s :
       {"current_timestamp()", "1 + 2", "concat('a;#', \"(--\")", "'it''s'", "(uuid())"}) {
    EXPECT_TRUE(isSelfContainedExpression(s)) << s;
  }
  for (const std::string_view s : {"", "1) + (2", "(1", "'a", "1; drop table t", "1 # x", "1 -- x",
                                   "1 /* x */", "'a\\'' b'", "`a`", "1\n2"}) {
    EXPECT_FALSE(isSelfContainedExpression(s)) << s;
  }
}
}  // namespace
}  // namespace tabulon
