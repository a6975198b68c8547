/*
 * Tests decodeConfig and loadConfig by turning each result into one compact string with describe
 * and comparing it with the expected text. The cases cover filling members, repeated members,
 * case-folded keys, skipped unknown members, wrong kinds, strict JSON syntax with byte positions,
 * replaced malformed text and very deep nesting. expectDecodes runs a list of document and
 * expected-text pairs. The last test checks only the fixed messages loadConfig gives for each kind
 * of file failure.
 */
#include "run/config.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/sandbox.hpp"
#include "text/go_quote.hpp"

namespace tabulon {
namespace {

// A compact rendering of a decode result: the members that are not empty,
// or the failure. Texts are quoted so stray bytes stay visible.
std::string describe(const Result<Config>& result) {
  // A failure shows only its message, so every error case compares the whole message behind the
  // "error: " prefix.
  if (!result) return "error: " + result.error().message;
  std::string out;
  // Each non-empty text becomes key="quoted" followed by a space, so output_dir "out" renders as
  // output_dir="out" with a trailing space. An empty member and an absent one look the same, which
  // is why {"output_dir":""} gives {}.
  const auto text = [&](std::string_view key, const std::string& value) {
    if (!value.empty()) out += std::string(key) + "=" + quoteText(value) + " ";
  };
  text("output_dir", result->OutputDir);
  text("module_name", result->ModuleName);
  // An empty list is left out entirely, so "db_list":[] renders like a missing db_list, while a
  // list of one empty element renders as db_list=[{}].
  if (!result->DbLisit.empty()) {
    out += "db_list=[";
    for (const auto& item : result->DbLisit) {
      out += "{";
      // Members always render in this fixed order, whatever order the document uses: a document
      // giving table before const still shows const first.
      text("pkg", item.Pkg);
      text("link", item.Link);
      text("db_name", item.DBName);
      text("const", item.Const);
      if (!item.Table.empty()) {
        out += "table=[";
        // Table names are quoted even when empty, so an empty element stays visible as "" instead
        // of vanishing.
        for (const auto& name : item.Table) out += quoteText(name) + " ";
        out += "]";
      }
      out += "}";
    }
    out += "]";
  }
  return "{" + out + "}";
}

struct Case {
  std::string doc;
  std::string want;
};

void expectDecodes(const std::vector<Case>& cases) {
  // Streaming the document into the assertion puts the failing input into the failure message.
  for (const auto& c : cases) EXPECT_EQ(describe(decodeConfig(c.doc)), c.want) << c.doc;
}

TEST(DecodeConfigTest, FillsMembersAndLeavesAbsentOnesEmpty) {
  // Whitespace around a top-level null is accepted, and null decodes to the same empty
  // configuration as {}.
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

TEST(DecodeConfigTest, RepeatedMembersDecodeInDocumentOrder) {
  // A later scalar replaces an earlier one, and a null leaves it as it was. A later array sets the
  // length and overlays element by element. With [{a},{b}], then [{}], then [{},{}]: the second
  // array cuts the list to {a}, and the third grows it back to two, keeping {a} and adding an
  // empty element, because b was already dropped.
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

TEST(DecodeConfigTest, KeysMatchExactlyOrAfterSimpleCaseFolding) {
  // A key matches only after its escapes are resolved. A missing or changed separator, a trailing
  // space or an added NUL selects nothing, and a member with the wrong key is skipped as unknown
  // rather than rejected.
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
  // An unknown member is skipped together with its whole nested value. Numbers there are only
  // checked as JSON syntax, so values beyond the range of a double do not fail.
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
  // Each message names the JSON kind found, the member in its lower-case spelling even when the
  // document used another case, and the expected kind in parentheses. List elements are named as
  // "an element of". Decoding stops at the first wrong kind, so a later valid duplicate cannot
  // save it.
  expectDecodes({
      {"[]", "error: cannot decode array into the configuration (object)"},
      {R"("x")", "error: cannot decode text into the configuration (object)"},
      {"1", "error: cannot decode number into the configuration (object)"},
      {R"({"output_dir":1})", R"(error: cannot decode number into "output_dir" (text))"},
      {R"({"module_name":true})", R"(error: cannot decode boolean into "module_name" (text))"},
      {R"({"OUTPUT_DIR":{}})", R"(error: cannot decode object into "output_dir" (text))"},
      {R"({"output_dir":["a"]})", R"(error: cannot decode array into "output_dir" (text))"},
      {R"({"db_list":"x"})", R"(error: cannot decode text into "db_list" (list))"},
      {R"({"db_list":{}})", R"(error: cannot decode object into "db_list" (list))"},
      {R"({"db_list":0})", R"(error: cannot decode number into "db_list" (list))"},
      {R"({"db_list":["x"]})",
       R"(error: cannot decode text into an element of "db_list" (object))"},
      {R"({"db_list":[{},[]]})",
       R"(error: cannot decode array into an element of "db_list" (object))"},
      {R"({"db_list":[false]})",
       R"(error: cannot decode boolean into an element of "db_list" (object))"},
      {R"({"db_list":[{"table":"users"}]})", R"(error: cannot decode text into "table" (list))"},
      {R"({"db_list":[{"table":["a",1]}]})",
       R"(error: cannot decode number into an element of "table" (text))"},
      {R"({"db_list":[{"table":[{}]}]})",
       R"(error: cannot decode object into an element of "table" (text))"},
      {R"({"db_list":[{"pkg":1.5}]})", R"(error: cannot decode number into "pkg" (text))"},
      {R"({"output_dir":1e999})", R"(error: cannot decode number into "output_dir" (text))"},
      // A wrong kind fails even when a later member would have replaced it.
      {R"({"output_dir":1,"output_dir":"a"})",
       R"(error: cannot decode number into "output_dir" (text))"},
  });
}

TEST(DecodeConfigTest, RejectsAnythingButOneStrictJsonValue) {
  // Positions count bytes from 1 and point where reading stopped: "" fails at byte 1, four
  // whitespace bytes at byte 5, and "{}{}" at byte 3. A byte-order mark gets its own message.
  // Cases with a NUL are built with an explicit length so the string keeps the byte. In the last
  // case the wrong kind, met first, is the error reported.
  expectDecodes({
      {"", "error: syntax error at byte 1"},
      {" \t\r\n", "error: syntax error at byte 5"},
      {"\xef\xbb\xbf{}", "error: byte-order mark before the value"},
      {"{}{}", "error: syntax error at byte 3"},
      {"{} {}", "error: syntax error at byte 4"},
      {"null x", "error: syntax error at byte 6"},
      // The JSON reader alone would stop at a NUL byte and accept this.
      {std::string("{}\0", 3), "error: NUL byte at byte 3"},
      {std::string("{}\0{}", 5), "error: NUL byte at byte 3"},
      {std::string("{\"output_dir\":\"a\0\"}", 19), "error: NUL byte at byte 17"},
      {"{\"output_dir\":\"a\x01\"}", "error: syntax error at byte 17"},
      {"{\"output_dir\":\"a\tb\"}", "error: syntax error at byte 17"},
      {R"({"output_dir":"a",})", "error: syntax error at byte 19"},
      {R"({'output_dir':"a"})", "error: syntax error at byte 2"},
      {R"({"n":01})", "error: syntax error at byte 7"},
      {R"({"n":NaN})", "error: syntax error at byte 6"},
      {R"({"s":"\x41"})", "error: syntax error at byte 8"},
      {R"({"s":"\u12"})", "error: syntax error at byte 11"},
      {"\f{}", "error: syntax error at byte 1"},
      {"\xc2\xa0{}", "error: syntax error at byte 1"},
      {"/**/{}", "error: syntax error at byte 1"},
      {"{\"a\":\xff}", "error: syntax error at byte 6"},  // stray bytes outside strings stay
      {R"({"output_dir":"a")", "error: syntax error at byte 18"},
      // A syntax error after a wrong kind still fails, and so does the reverse.
      {R"({"output_dir":"a","db_list":[1,})",
       R"(error: cannot decode number into an element of "db_list" (object))"},
  });
}

TEST(DecodeConfigTest, ReadsLoneSurrogatesAndMalformedBytesAsReplacementCharacters) {
  // Lone surrogate escapes and malformed bytes are replaced rather than rejected, in member texts
  // and table names alike.
  expectDecodes({
      {R"({"output_dir":"\ud800x"})", R"({output_dir="�x" })"},
      {R"({"output_dir":"\udc00\ud83d\ude00\ud83d"})", R"({output_dir="�😀�" })"},
      {"{\"output_dir\":\"\xff\xe6\x98\"}", R"({output_dir="���" })"},
      {"{\"output_dir\":\"\xed\xa0\x80\xc3\xa9\"}", R"({output_dir="���é" })"},
      {"{\"db_list\":[{\"table\":[\"us\x80rs\"]}]}", R"({db_list=[{table=["us�rs" ]}]})"},
  });
}

TEST(DecodeConfigTest, DeepNestingNeitherRecursesNorCrashes) {
  // The nesting is 100000 levels deep, so any decoder that recursed once per level would risk
  // exhausting the stack.
  constexpr int kDepth = 100000;
  // The opening and closing brackets are equal in number, so this is well-formed JSON.
  const std::string arrays = std::string(kDepth, '[') + std::string(kDepth, ']');
  std::string objects;
  // Each level opens an object with key "a". The innermost value is 1, followed by one closing
  // brace per level.
  for (int i = 0; i < kDepth; ++i) objects += R"({"a":)";
  objects += "1" + std::string(kDepth, '}');
  // In the unterminated case the prefix {"x": is 5 bytes and is followed by kDepth brackets, so
  // the error lands one byte past the end, at kDepth + 6. A well-formed deep top-level array fails
  // on its kind, not on its depth.
  expectDecodes({
      {R"({"x":)" + arrays + R"(,"output_dir":"o"})", R"({output_dir="o" })"},
      {R"({"x":)" + objects + R"(,"output_dir":"o"})", R"({output_dir="o" })"},
      {R"({"x":)" + std::string(kDepth, '['),
       "error: syntax error at byte " + std::to_string(kDepth + 6)},
      {arrays, "error: cannot decode array into the configuration (object)"},
  });
}

// loadConfig replaces the decoder's detailed messages with fixed ones: malformed content gives the
// unmarshal message, and an unreadable path, missing or a directory, gives the read message.
TEST(LoadConfigTest, ReportsTheFixedMessages) {
  testing::TempDir dir;
  const std::string good = dir.path() + "/good.json";
  const std::string bad = dir.path() + "/bad.json";
  testing::writeFile(good, R"({"output_dir":"o"})");
  testing::writeFile(bad, "{}{}");
  const struct {
    std::string path;
    std::string want;
  } cases[] = {
      {good, R"({output_dir="o" })"},
      {bad, "error: unmarshal config file error"},
      {dir.path() + "/missing.json", "error: read config file error"},
      {dir.path(), "error: read config file error"},  // a directory cannot be read
  };
  // loadConfig takes a C string, so each path is passed through c_str.
  for (const auto& c : cases) EXPECT_EQ(describe(loadConfig(c.path.c_str())), c.want) << c.path;
}

}  // namespace
}  // namespace tabulon
