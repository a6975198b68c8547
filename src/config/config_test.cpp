/*
 * Tests decodeConfig and loadConfig by comparing a one-line rendering of each result, or its error
 * text, with the expected string. describe flattens a Config into that line and expectDecodes runs
 * tables of Case rows through it, so most tests are lists of documents and renderings. The cases
 * cover key matching, repeated members, wrong kinds, strict JSON syntax, replacement of malformed
 * text, deep nesting, file reading through links and special files, and the idiomatic style's
 * keys.
 */
#include "config/config.hpp"
#include "config/entry_check.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "model/model_style.hpp"
#include "support/sandbox.hpp"
#include "text/go_quote.hpp"

namespace tabulon {
namespace {

// A compact rendering of a decode result: the members that are not empty,
// or the failure. Texts are quoted so stray bytes stay visible.
std::string describe(const Result<Config>& result) {
  // A failure renders as "error: " plus the placed message, so a syntax error reads "error: 1:3:
  // NUL byte" while a wrong kind, which has no place, reads "error: member output_dir: ...".
  if (!result) return "error: " + placedMessage(result.error());
  std::string out;
  // Empty texts are left out, so an empty member and an absent one render alike:
  // {"db_list":[],"output_dir":""} gives "{}". Each pair ends in a space, which is why renderings
  // read like {output_dir="o" }.
  const auto text = [&](std::string_view key, const std::string& value) {
    if (!value.empty()) out += std::string(key) + "=" + quoteText(value) + " ";
  };
  // Only these texts are rendered; the idiomatic style's keys in Team are not, and the tests for
  // them read entryTeamOptions instead.
  text("output_dir", result->OutputDir);
  text("module_name", result->ModuleName);
  text("style", result->Style);
  // An empty db_list renders nothing, so null and [] both give "{}"; an entry with no texts still
  // shows as "{}" inside the list, as {"db_list":[{}]} does.
  if (!result->DbLisit.empty()) {
    out += "db_list=[";
    for (const auto& item : result->DbLisit) {
      out += "{";
      text("pkg", item.Pkg);
      text("link", item.Link);
      // Unlike the texts, link_env is shown whenever it is set, even to an empty text, so an entry
      // that gave it differs from one that never did; a null link_env leaves it unset.
      if (item.LinkEnv) out += "link_env=" + quoteText(*item.LinkEnv) + " ";
      text("db_name", item.DBName);
      text("const", item.Const);
      text("style", item.Style);
      // Each table name is quoted and followed by a space, empty names included: ["users",""]
      // renders as table=["users" "" ].
      if (!item.Table.empty()) {
        out += "table=[";
        for (const auto& name : item.Table) out += quoteText(name) + " ";
        out += "]";
      }
      out += "}";
    }
    out += "]";
  }
  return "{" + out + "}";
}

// One table row: a JSON document and the rendering describe must give for it.
struct Case {
  std::string doc;
  std::string want;
};

void expectDecodes(const std::vector<Case>& cases) {
  // No unknown keys are collected here; on a mismatch the document is printed after the two
  // renderings, so the failing row can be found.
  for (const auto& c : cases) EXPECT_EQ(describe(decodeConfig(c.doc)), c.want) << c.doc;
}

TEST(DecodeConfigTest, FillsMembersAndLeavesAbsentOnesEmpty) {
  expectDecodes({
      {"{}", "{}"},
      {" \t\r\nnull\n", "{}"},
      {R"({"output_dir":"out","module_name":"example.com/app","db_list":[{"pkg":"m","link":"u:p@tcp(h:3306)/d","db_name":"d","table":["users",""],"const":"DB"}]})",
       R"({output_dir="out" module_name="example.com/app" db_list=[{pkg="m" link="u:p@tcp(h:3306)/d" db_name="d" const="DB" table=["users" "" ]}]})"},
      {R"({"db_list":[],"output_dir":""})", "{}"},
      {R"({"db_list":[{}]})", "{db_list=[{}]}"},
      {R"({"db_list":[{"table":[]}]})", "{db_list=[{}]}"},
      {R"({"output_dir":"a\"b\\c\/d\n\t\u00e9\ud83d\ude00\u0000"})",
       "{output_dir=\"a\\\"b\\\\c/d\\n\\té😀\\x00\" }"},
  });
}

// The styles the refusal of an unknown style lists: every style, in order.
std::string acceptedStyles() {
  // Built from modelStyles, so the expected refusal follows the list of styles as it stands
  // instead of a copy of it.
  std::string list;
  for (const ModelStyle* style : modelStyles()) {
    if (!list.empty()) list += ", ";
    list += quoteText(style->name());
  }
  return list;
}

TEST(DecodeConfigTest, StyleNamesAModelStyleAtTheTopOrPerEntry) {
  // "Style" selects the style field by case folding, and the later "style":null leaves it at
  // "classic". The style's value is not folded: "Idiomatic" fails, and an empty style fails even
  // inside an entry.
  expectDecodes({
      {R"({"style":"idiomatic","db_list":[{"style":"classic"},{}]})",
       R"({style="idiomatic" db_list=[{style="classic" }{}]})"},
      {R"({"Style":"classic","style":null})", R"({style="classic" })"},
      {R"({"style":"Idiomatic"})",
       R"(error: member style: "Idiomatic" is not a style (accepted: )" + acceptedStyles() + ")"},
      {R"({"db_list":[{"style":""}]})",
       R"(error: member db_list[0].style: "" is not a style (accepted: )" + acceptedStyles() + ")"},
      {R"({"style":1})", "error: member style: expected a string, found a number"},
  });
  // entryStyle on a hand-built Config: entry 0 gives no style and takes the document's
  // "idiomatic", entry 1 keeps its own "classic".
  Config config;
  config.Style = "idiomatic";
  config.DbLisit.resize(2);
  config.DbLisit[1].Style = "classic";
  EXPECT_EQ(entryStyle(config.DbLisit[0], config), "idiomatic");
  EXPECT_EQ(entryStyle(config.DbLisit[1], config), "classic");
}

TEST(DecodeConfigTest, RepeatedMembersDecodeInDocumentOrder) {
  // A repeated text member keeps its last non-null value. In the three-array case the second array
  // cuts db_list to one entry, which keeps pkg "a", and the third grows it to two with a fresh
  // empty entry. In the table case null at index 0 keeps "x", "z" replaces "y", and null at the
  // new index 2 adds an empty name.
  expectDecodes({
      {R"({"output_dir":"a","output_dir":"b"})", R"({output_dir="b" })"},
      {R"({"output_dir":"a","output_dir":null})", R"({output_dir="a" })"},
      // The later array sets the length and overlays earlier elements.
      {R"({"db_list":[{"pkg":"a","link":"l1"},{"pkg":"b"}],"db_list":[{"link":"l2"}]})",
       R"({db_list=[{pkg="a" link="l2" }]})"},
      {R"({"db_list":[{"pkg":"a"}],"db_list":[null,{"pkg":"b"}]})",
       R"({db_list=[{pkg="a" }{pkg="b" }]})"},
      {R"({"db_list":[{"pkg":"a"},{"pkg":"b"}],"db_list":[{}],"db_list":[{},{}]})",
       R"({db_list=[{pkg="a" }{}]})"},
      {R"({"db_list":[{"table":["x","y"]}],"db_list":[{"table":[null,"z",null]}]})",
       R"({db_list=[{table=["x" "z" "" ]}]})"},
      {R"({"db_list":[{"table":["a","b"],"table":[null]}]})", R"({db_list=[{table=["a" ]}]})"},
      // null empties a list; a null element is empty when nothing was there.
      {R"({"db_list":[{"pkg":"a"}],"db_list":null})", "{}"},
      {R"({"db_list":[{"pkg":"a"}],"db_list":null,"db_list":[null]})", "{db_list=[{}]}"},
      {R"({"db_list":[null]})", "{db_list=[{}]}"},
      {R"({"db_list":[{"table":[null]}]})", R"({db_list=[{table=["" ]}]})"},
      {R"({"db_list":[{"table":["a"],"table":null,"pkg":null}]})", "{db_list=[{}]}"},
  });
}

// Near misses select nothing: "outputdir", "output-dir", a trailing space or an escaped NUL; a
// lone surrogate or a malformed byte in a key is read as a replacement character, so that key
// matches no field and is skipped.
TEST(DecodeConfigTest, KeysMatchExactlyOrAfterSimpleCaseFolding) {
  expectDecodes({
      {R"({"OUTPUT_DIR":"a"})", R"({output_dir="a" })"},
      {R"({"Output_Dir":"a","oUTPUT_dIR":"b"})", R"({output_dir="b" })"},
      {R"({"Db_List":[{"PKG":"p","DB_NAME":"d","Const":"c","TABLE":["t"],"LINK":"l"}]})",
       R"({db_list=[{pkg="p" link="l" db_name="d" const="c" table=["t" ]}]})"},
      {R"({"db_li\u017ft":[{"p\u212ag":"p"}]})", R"({db_list=[{pkg="p" }]})"},
      {"{\"db_li\xc5\xbft\":[{\"P\xe2\x84\xaaG\":\"p\"}]}", R"({db_list=[{pkg="p" }]})"},
      {R"({"\u006fUTPUT_dir":"a"})", R"({output_dir="a" })"},
      // Near misses select nothing; U+0130 has no simple folding to i.
      {R"({"outputdir":"a","output-dir":"b","output_dir ":"c","OUTPUT_DIR\u0000":"d"})", "{}"},
      {R"({"db_list":[{"l\u0130nk":"x","pkg\ud800":"y"}]})", "{db_list=[{}]}"},
      {"{\"module_name\xff\":\"m\"}", "{}"},
  });
}

TEST(DecodeConfigTest, SkipsUnknownMembersWithTheirWholeValue) {
  // A member whose key selects no field is skipped with its whole value however it nests, so an
  // output_dir inside "x" or "y" never reaches the Config. Numbers too large for a double or a
  // 64-bit integer still only need to be told apart from other kinds.
  expectDecodes({
      {R"({"comment":"x","extra":{"a":[1,{"b":null}],"c":true},"n":-1.5e300,"output_dir":"o"})",
       R"({output_dir="o" })"},
      // Known keys inside a skipped value do nothing, whatever their kind.
      {R"({"x":{"db_list":1,"output_dir":[]},"y":[{"output_dir":"no"}],"module_name":"m"})",
       R"({module_name="m" })"},
      // Numbers beyond the range of a double are still just numbers.
      {R"({"big":[1e999,-1e400],"output_dir":"o"})", R"({output_dir="o" })"},
      {R"({"db_list":[{"note":[{"x":[]}],"pkg":"p","n":18446744073709551616}]})",
       R"({db_list=[{pkg="p" }]})"},
  });
}

TEST(DecodeConfigTest, RejectsValuesOfTheWrongKind) {
  // A wrong kind fails at once, naming the member by its key as written ("OUTPUT_DIR") and list
  // elements by index, such as db_list[1] or db_list[0].table[1]. The top level takes only an
  // object or null, and a later good value cannot undo an earlier failure, because the first error
  // is kept and decoding stops.
  expectDecodes({
      {"[]", "error: expected an object or null at the top level, found an array"},
      {R"("x")", "error: expected an object or null at the top level, found a string"},
      {"1", "error: expected an object or null at the top level, found a number"},
      {R"({"output_dir":1})", "error: member output_dir: expected a string, found a number"},
      {R"({"module_name":true})", "error: member module_name: expected a string, found a boolean"},
      {R"({"OUTPUT_DIR":{}})", "error: member OUTPUT_DIR: expected a string, found an object"},
      {R"({"output_dir":["a"]})", "error: member output_dir: expected a string, found an array"},
      {R"({"db_list":"x"})", "error: member db_list: expected an array of objects, found a string"},
      {R"({"db_list":{}})", "error: member db_list: expected an array of objects, found an object"},
      {R"({"db_list":0})", "error: member db_list: expected an array of objects, found a number"},
      {R"({"db_list":["x"]})", "error: member db_list[0]: expected an object, found a string"},
      {R"({"db_list":[{},[]]})", "error: member db_list[1]: expected an object, found an array"},
      {R"({"db_list":[false]})", "error: member db_list[0]: expected an object, found a boolean"},
      {R"({"db_list":[{"table":"users"}]})",
       "error: member db_list[0].table: expected an array of strings, found a string"},
      {R"({"db_list":[{"table":["a",1]}]})",
       "error: member db_list[0].table[1]: expected a string, found a number"},
      {R"({"db_list":[{"table":[{}]}]})",
       "error: member db_list[0].table[0]: expected a string, found an object"},
      {R"({"db_list":[{"pkg":1.5}]})",
       "error: member db_list[0].pkg: expected a string, found a number"},
      {R"({"output_dir":1e999})", "error: member output_dir: expected a string, found a number"},
      // A wrong kind fails even when a later member would have replaced it.
      {R"({"output_dir":1,"output_dir":"a"})",
       "error: member output_dir: expected a string, found a number"},
  });
}

TEST(DecodeConfigTest, AnEntryTakesItsLinkFromOnePlace) {
  // A link_env beside an empty link passes, since only a non-empty link conflicts, and null leaves
  // link_env unset. The check runs on the whole document, so a link from one db_list array and a
  // link_env from a later array that overlays the same entry fail together.
  expectDecodes({
      {R"({"db_list":[{"link_env":"SHOP_DB"}]})", R"({db_list=[{link_env="SHOP_DB" }]})"},
      {R"({"db_list":[{"Link_Env":"A","link":""}]})", R"({db_list=[{link_env="A" }]})"},
      {R"({"db_list":[{"link_env":null}]})", "{db_list=[{}]}"},
      {R"({"db_list":[{"link":"u@/d"},{"link_env":"A","link":"u@/d"}]})",
       "error: member db_list[1]: link and link_env are both given; keep one"},
      // A repeated list overlays the first: the entry has both in the end.
      {R"({"db_list":[{"link":"u@/d"}],"db_list":[{"link_env":"A"}]})",
       "error: member db_list[0]: link and link_env are both given; keep one"},
      {R"({"db_list":[{"link_env":""}]})",
       R"(error: member db_list[0].link_env: "" is not an environment variable name)"},
      {R"({"db_list":[{"link_env":"A=B"}]})",
       R"(error: member db_list[0].link_env: "A=B" is not an environment variable name)"},
      {R"({"db_list":[{"link_env":"A\u0000"}]})",
       R"(error: member db_list[0].link_env: "A\x00" is not an environment variable name)"},
      {R"({"db_list":[{"link_env":1}]})",
       "error: member db_list[0].link_env: expected a string, found a number"},
  });
}

TEST(DecodeConfigTest, RejectsAnythingButOneStrictJsonValue) {
  // Places are line:column counted from 1 in the original bytes: "{} {}" fails at 1:4, where the
  // second value starts, and whitespace ending in a newline puts the end of the text at 2:1. A raw
  // tab in a string is a control character, comments are refused, and the last case reports a
  // syntax error ahead of the wrong kind met before it.
  expectDecodes({
      {"", "error: 1:1: expected a value, found the end of the text"},
      {" \t\r\n", "error: 2:1: expected a value, found the end of the text"},
      {"\xef\xbb\xbf{}", "error: 1:1: byte-order mark before the value"},
      {"{}{}", "error: 1:3: unexpected text after the value"},
      {"{} {}", "error: 1:4: unexpected text after the value"},
      {"null x", "error: 1:6: unexpected text after the value"},
      // The JSON reader alone would stop at a NUL byte and accept this.
      {std::string("{}\0", 3), "error: 1:3: NUL byte"},
      {std::string("{}\0{}", 5), "error: 1:3: NUL byte"},
      {std::string("{\"output_dir\":\"a\0\"}", 19), "error: 1:17: NUL byte"},
      {"{\"output_dir\":\"a\x01\"}",
       R"(error: 1:17: control character in a string (write it as an escape such as \n))"},
      {"{\"output_dir\":\"a\tb\"}",
       R"(error: 1:17: control character in a string (write it as an escape such as \n))"},
      {R"({"output_dir":"a",})", "error: 1:19: expected a member name in double quotes"},
      {R"({'output_dir':"a"})", "error: 1:2: expected a member name in double quotes or '}'"},
      {R"({"n":01})", "error: 1:6: invalid number"},
      {R"({"n":NaN})", "error: 1:6: expected a value"},
      {R"({"s":"\x41"})", "error: 1:7: invalid escape in a string"},
      {R"({"s":"\u12"})", R"(error: 1:7: invalid escape: \u needs four hexadecimal digits)"},
      {"\f{}", "error: 1:1: expected a value"},
      {"\xc2\xa0{}", "error: 1:1: expected a value"},
      {"/**/{}", "error: 1:1: expected a value"},
      {"{\"a\":\xff}", "error: 1:6: expected a value"},  // stray bytes outside strings stay
      {R"({"output_dir":"a")",
       "error: 1:18: expected ',' or '}' after object member, found the end of the text"},
      // A syntax error after a wrong kind still fails, and so does the reverse.
      {R"({"output_dir":"a","db_list":[1,})", "error: 1:32: expected a value"},
  });
}

TEST(DecodeConfigTest, ReadsLoneSurrogatesAndMalformedBytesAsReplacementCharacters) {
  // Each lone surrogate escape becomes U+FFFD while a valid surrogate pair stays one character,
  // and malformed bytes in a string become replacement characters too, in member values and table
  // names alike.
  expectDecodes({
      {R"({"output_dir":"\ud800x"})", R"({output_dir="�x" })"},
      {R"({"output_dir":"\udc00\ud83d\ude00\ud83d"})", R"({output_dir="�😀�" })"},
      {"{\"output_dir\":\"\xff\xe6\x98\"}", R"({output_dir="���" })"},
      {"{\"output_dir\":\"\xed\xa0\x80\xc3\xa9\"}", R"({output_dir="���é" })"},
      {"{\"db_list\":[{\"table\":[\"us\x80rs\"]}]}", R"({db_list=[{table=["us�rs" ]}]})"},
  });
}

TEST(DecodeConfigTest, DeepNestingNeitherRecursesNorCrashes) {
  // Deep enough that a reader recursing once per level could exhaust the stack; inside a skipped
  // member only a depth counter grows.
  constexpr int kDepth = 100000;
  const std::string arrays = std::string(kDepth, '[') + std::string(kDepth, ']');
  std::string objects;
  // Each level opens an object with one member "a" and the innermost value is the number 1, so
  // kDepth closing braces balance the text.
  for (int i = 0; i < kDepth; ++i) objects += R"({"a":)";
  objects += "1" + std::string(kDepth, '}');
  // The unterminated case fails at column kDepth + 6: the prefix {"x": takes columns 1 to 5, the
  // brackets take 6 to kDepth + 5, and the end of the text comes next. A top-level array fails on
  // its kind, not on its depth.
  expectDecodes({
      {R"({"x":)" + arrays + R"(,"output_dir":"o"})", R"({output_dir="o" })"},
      {R"({"x":)" + objects + R"(,"output_dir":"o"})", R"({output_dir="o" })"},
      {R"({"x":)" + std::string(kDepth, '['),
       "error: 1:" + std::to_string(kDepth + 6) + ": expected a value, found the end of the text"},
      {arrays, "error: expected an object or null at the top level, found an array"},
  });
}

TEST(LoadConfigTest, ReportsTheFixedMessagesAndTheCause) {
  // A fresh temporary directory holds every file this test makes.
  testing::TempDir dir;
  const std::string good = dir.path() + "/good.json";
  const std::string bad = dir.path() + "/bad.json";
  const std::string wrong = dir.path() + "/wrong.json";
  testing::writeFile(good, R"({"output_dir":"o"})");
  // The third line lacks the comma before it, so the syntax error lands at 3:3, where "db_list"
  // starts after two spaces, and the cause joins the file name and the place with a colon.
  testing::writeFile(bad, "{\n  \"output_dir\": \"o\"\n  \"db_list\": []\n}");
  testing::writeFile(wrong, R"({"db_list":[{"table":"users"}]})");
  const std::string linked = dir.path() + "/linked.json";
  // A relative link target is resolved from the link's own directory, so this link reaches
  // good.json beside it.
  ASSERT_EQ(::symlink("good.json", linked.c_str()), 0);
  const std::string to_device = dir.path() + "/device.json";
  // A link to a device is followed and refused as not a regular file.
  ASSERT_EQ(::symlink("/dev/zero", to_device.c_str()), 0);
  const std::string dangling = dir.path() + "/dangling.json";
  // A link whose target does not exist fails as the target would, with no such file or directory.
  ASSERT_EQ(::symlink("missing.json", dangling.c_str()), 0);
  const std::string loop = dir.path() + "/loop.json";
  // A link to itself never resolves, so opening it fails with too many levels of symbolic links.
  ASSERT_EQ(::symlink("loop.json", loop.c_str()), 0);
  const std::string fifo = dir.path() + "/fifo.json";
  // A FIFO is refused on open as not a regular file, and so is a link to one.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string large = dir.path() + "/large.json";
  testing::writeFile(large, "");
  // One byte over the 4 MiB limit that loadConfig passes to readWholeFile; truncate sets the size
  // without writing the bytes, and the failure comes on reading, not on opening.
  ASSERT_EQ(::truncate(large.c_str(), (4 << 20) + 1), 0);
  const std::string to_fifo = dir.path() + "/to_fifo.json";
  ASSERT_EQ(::symlink("fifo.json", to_fifo.c_str()), 0);
  const std::string to_large = dir.path() + "/to_large.json";
  // Unlike the other links, this target is absolute; it reaches the oversized file.
  ASSERT_EQ(::symlink(large.c_str(), to_large.c_str()), 0);
  // Each case pairs a path with the rendering of a success, or with "message | cause" for a
  // failure.
  const struct {
    std::string path;
    std::string want;
  } cases[] = {
      {good, R"({output_dir="o" })"},
      {bad,
       "unmarshal config file error | " + bad + ":3:3: expected ',' or '}' after object member"},
      {wrong, "unmarshal config file error | " + wrong +
                  ": member db_list[0].table: expected an array of strings, found a string"},
      {dir.path() + "/missing.json",
       "read config file error | open " + dir.path() + "/missing.json: no such file or directory"},
      // Only a regular file of at most 4 MiB is read; a link is followed to one.
      {dir.path(), "read config file error | open " + dir.path() + ": is a directory"},
      {linked, R"({output_dir="o" })"},
      {to_device, "read config file error | open " + to_device + ": not a regular file"},
      {dangling, "read config file error | open " + dangling + ": no such file or directory"},
      {loop, "read config file error | open " + loop + ": too many levels of symbolic links"},
      {fifo, "read config file error | open " + fifo + ": not a regular file"},
      {large, "read config file error | read " + large + ": file too large"},
      {to_fifo, "read config file error | open " + to_fifo + ": not a regular file"},
      {to_large, "read config file error | read " + to_large + ": file too large"},
  };
  for (const auto& c : cases) {
    const auto loaded = loadConfig(c.path.c_str());
    const std::string got =
        loaded ? describe(*loaded) : loaded.error().message + " | " + loaded.error().cause;
    EXPECT_EQ(got, c.want) << c.path;
  }
}

TEST(LoadConfigTest, NamesTheFileWithoutALeadingDotSlash) {
  // The cause drops the leading "./" and keeps the rest of the path.
  const auto loaded = loadConfig("./no-such-tabulon-config.json");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().cause, "open no-such-tabulon-config.json: no such file or directory");
}

}  // namespace
}  // namespace tabulon

namespace tabulon {
namespace {

TEST(DecodeConfigTest, IdiomaticKeysDecodeAtTheTopAndPerEntry) {
  // The document-level keys apply to every entry; entry "b" overrides handles, json_tags and
  // relations and gives types as null, which leaves the document's types in place.
  const auto config = decodeConfig(R"j({
    "style": "idiomatic", "handles": false, "json_tags": "snake",
    "types": {"decimal": {"go": "decimal.Decimal", "import": "github.com/shopspring/decimal",
                          "nullable": "decimal.NullDecimal"},
              "orders.meta": {"go": "json.RawMessage", "import": "encoding/json"},
              "tinyint(1)": {"go": "bool"}},
    "relations": true,
    "db_list": [{"pkg": "a"}, {"pkg": "b", "handles": true, "json_tags": "none", "types": null,
                 "relations": false}]
  })j");
  ASSERT_TRUE(config) << config.error().message;
  const TeamOptions first = entryTeamOptions(config->DbLisit[0], *config);
  EXPECT_FALSE(first.Handles);
  EXPECT_EQ(first.JsonTags, JsonTagForm::kSnake);
  // The types keep the document's order of members: decimal first, orders.meta second.
  ASSERT_EQ(first.Types.size(), 3u);
  EXPECT_EQ(first.Types[0], (TypeOverride{"decimal", "decimal.Decimal",
                                          "github.com/shopspring/decimal", "decimal.NullDecimal"}));
  EXPECT_EQ(first.Types[1].Key, "orders.meta");
  EXPECT_TRUE(first.Relations);
  // An entry's own key wins; null leaves the document's.
  const TeamOptions second = entryTeamOptions(config->DbLisit[1], *config);
  EXPECT_TRUE(second.Handles);
  EXPECT_EQ(second.JsonTags, JsonTagForm::kNone);
  // "types":null replaced nothing, so both entries have the document's overrides.
  EXPECT_EQ(second.Types, first.Types);
  EXPECT_FALSE(second.Relations);
  // Without the keys, the idiomatic style's defaults.
  const auto plain = decodeConfig(R"({"style":"idiomatic","db_list":[{}]})");
  // An idiomatic entry with none of the keys anywhere gets TeamOptions' defaults unchanged.
  EXPECT_EQ(entryTeamOptions(plain->DbLisit[0], *plain), TeamOptions{});
}

TEST(DecodeConfigTest, NamingAndExclusionKeysDecodeAndAnEntryReplacesThemWhole) {
  // Entry "b" replaces struct_names, rename and exclude whole, so its empty exclude drops the
  // document's patterns instead of adding nothing to them; entry "c" is classic.
  const auto config = decodeConfig(R"j({
    "style": "idiomatic", "struct_names": "singular",
    "rename": {"orders": "Purchase", "orders.usr_id": "UserID"},
    "exclude": ["audit_*", "users.password_hash"],
    "db_list": [{"pkg": "a"}, {"pkg": "b", "struct_names": "as_written", "exclude": [],
                 "rename": {"x": "Y"}},
                {"pkg": "c", "style": "classic"}]
  })j");
  ASSERT_TRUE(config) << config.error().message;
  const TeamOptions first = entryTeamOptions(config->DbLisit[0], *config);
  EXPECT_EQ(first.StructNames, StructNameForm::kSingular);
  EXPECT_EQ(first.Renames,
            (std::vector<Rename>{{"orders", "Purchase"}, {"orders.usr_id", "UserID"}}));
  EXPECT_EQ(first.Exclude, (std::vector<std::string>{"audit_*", "users.password_hash"}));
  // entryPicks applies the document's exclude to entry "a": "orders" is picked, while "audit_log"
  // matches "audit_*" and is not.
  EXPECT_TRUE(entryPicks(config->DbLisit[0], *config, "orders"));
  EXPECT_FALSE(entryPicks(config->DbLisit[0], *config, "audit_log"));
  const TeamOptions second = entryTeamOptions(config->DbLisit[1], *config);
  EXPECT_EQ(second.StructNames, StructNameForm::kAsWritten);
  EXPECT_EQ(second.Renames, (std::vector<Rename>{{"x", "Y"}}));
  EXPECT_TRUE(second.Exclude.empty());
  // With an empty exclude of its own, entry "b" picks "audit_log".
  EXPECT_TRUE(entryPicks(config->DbLisit[1], *config, "audit_log"));
  // A classic entry takes no exclusion from the document.
  EXPECT_TRUE(entryPicks(config->DbLisit[2], *config, "audit_log"));
}

TEST(DecodeConfigTest, RejectsIdiomaticKeysItCannotTakeNamingTheMember) {
  // An unfinished object that already sets the idiomatic style; each case appends its members and
  // the closing brace.
  const std::string top = R"({"style":"idiomatic",)";
  // The nested "types" case fails while the value is still being gathered, because it is deeper
  // than the key takes, so its message names only "types"; every other types case names the member
  // down to its inner key.
  expectDecodes({
      // The classic style, the document's or the entry's, takes none.
      {R"({"handles":false})",
       "error: member handles: belongs to the idiomatic style; the document's style is classic"},
      {R"({"style":"idiomatic","db_list":[{"style":"classic","json_tags":"snake"}]})",
       "error: member db_list[0].json_tags: belongs to the idiomatic style; the entry's style is "
       "classic"},
      {top + R"("handles":"no"})", "error: member handles: expected a boolean, found a string"},
      {R"({"db_list":[{"relations":true}]})",
       "error: member db_list[0].relations: belongs to the idiomatic style; the entry's style is "
       "classic"},
      {top + R"("relations":1})", "error: member relations: expected a boolean, found a number"},
      {top + R"("json_tags":"kebab"})",
       "error: member json_tags: \"kebab\" is not a json tag form (accepted: \"camel\", "
       "\"snake\", \"column\", \"none\")"},
      {top + R"("types":["decimal"]})", "error: member types: expected an object, found an array"},
      {top + R"("types":{"decimal":"decimal.Decimal"}})",
       "error: member types.\"decimal\": expected an object, found a string"},
      {top + R"("types":{"decimal":{"go":"decimal.Decimal","imports":"x"}}})",
       "error: member types.\"decimal\".imports: is not a member of a type (accepted: go, "
       "import, nullable, json)"},
      {top + R"("types":{"users.pw":{"json":"pw"}}})",
       "error: member types.\"users.pw\".json: \"pw\" is not \"-\", the one value it takes"},
      {top + R"("types":{"text":{"json":"-"}}})",
       "error: member types.\"text\".json: names one column: the key must be \"table.column\""},
      {top + R"("types":{"decimal":{"go":{"x":1}}}})",
       "error: member types: nested deeper than the key takes"},
      {top + R"("types":{"":{"go":"string"}}})",
       "error: member types.\"\": an empty key names no type and no column"},
      {top + R"("types":{"orders.":{"go":"string"}}})",
       "error: member types.\"orders.\": \"orders.\" is not \"table.column\""},
      // A type is a name and nothing else: no code comes in through it.
      {top + R"("types":{"json":{"go":"string }\nfunc init() { panic(0) } //"}}})",
       "error: member types.\"json\".go: \"string }\\nfunc init() { panic(0) } //\" is not a "
       "Go type name"},
      {top + R"("types":{"json":{"go":"*json.RawMessage","import":"encoding/json"}}})",
       "error: member types.\"json\".go: \"*json.RawMessage\" is not a Go type name"},
      {top + R"("types":{"json":{"go":"json.rawMessage","import":"encoding/json"}}})",
       "error: member types.\"json\".go: \"json.rawMessage\" is not a Go type name"},
      {top + R"("types":{"json":{"go":"map"}}})",
       "error: member types.\"json\".go: \"map\" is not a Go type name"},
      {top + R"("types":{"json":{}}})",
       "error: member types.\"json\".go: \"\" is not a Go type name"},
      {top + R"("types":{"decimal":{"go":"decimal.Decimal"}}})",
       "error: member types.\"decimal\".import: missing: \"decimal.Decimal\" needs its package's "
       "path"},
      {top + R"("types":{"decimal":{"go":"string","import":"fmt"}}})",
       "error: member types.\"decimal\".import: given for \"string\", which names no package"},
      {top + R"("types":{"decimal":{"go":"d.D","import":"a\"; b"}}})",
       "error: member types.\"decimal\".import: \"a\\\"; b\" is not a Go import path"},
      {top + R"("types":{"decimal":{"go":"d.D","import":"x.org/d","nullable":"e.D"}}})",
       "error: member types.\"decimal\".nullable: \"e.D\" comes from another package than "
       "\"d.D\""},
      {top + R"("types":{"decimal":{"go":"time.T","import":"x.org/time"}}})",
       "error: member types.\"decimal\".import: \"x.org/time\" would import a second package "
       "\"time\" into the model file"},
      {top +
           R"("types":{"decimal":{"go":"d.D","import":"x.org/d"},"json":{"go":"d.J","import":"y.org/d"}}})",
       "error: member types.\"json\".import: \"y.org/d\" and \"x.org/d\" are both imported as d"},
      {R"({"db_list":[{"exclude":["audit_*"]}]})",
       "error: member db_list[0].exclude: belongs to the idiomatic style; the entry's style is "
       "classic"},
      {top + R"("struct_names":"plural"})",
       "error: member struct_names: \"plural\" is not a struct name form (accepted: "
       "\"as_written\", \"singular\")"},
      {top + R"("struct_names":true})",
       "error: member struct_names: expected a string, found a boolean"},
      {top + R"("rename":["orders"]})", "error: member rename: expected an object, found an array"},
      {top + R"("rename":{"orders":"purchase"}})",
       "error: member rename.\"orders\": \"purchase\" is not an exported Go identifier"},
      {top + R"("rename":{"orders":"Pur chase"}})",
       "error: member rename.\"orders\": \"Pur chase\" is not an exported Go identifier"},
      {top + R"("rename":{"orders.x":1}})",
       "error: member rename.\"orders.x\": expected a string, found a number"},
      {top + R"("rename":{"orders.x":"TableName"}})",
       "error: member rename.\"orders.x\": \"TableName\" is the name of the model's method"},
      {top + R"("rename":{".x":"X"}})",
       "error: member rename.\".x\": \".x\" is not \"table.column\""},
      {top + R"("rename":{"":"X"}})",
       "error: member rename.\"\": an empty key names no table and no column"},
      {top + R"("exclude":"audit_*"})",
       "error: member exclude: expected an array of strings, found a string"},
      {top + R"("exclude":["a",2]})",
       "error: member exclude[1]: expected a string, found a number"},
      {top + R"("exclude":["**"]})", "error: member exclude[0]: \"**\" would exclude every table"},
      {top + R"("exclude":["audit_*.secret"]})",
       "error: member exclude[0]: \"audit_*.secret\" is no pattern: a column is named by its "
       "table's and its own exact names"},
      {top + R"("exclude":["orders."]})",
       "error: member exclude[0]: \"orders.\" is not \"table.column\""},
  });
}

}  // namespace
}  // namespace tabulon
