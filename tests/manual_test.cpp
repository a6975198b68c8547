// The manual page (doc/tabulon.1.in) keeps up with the tool: it describes
// exactly the options --help lists, and every key the configuration decoder
// and the connection-string parser know.
//
// The page tags each option, key and parameter with a ".TP" entry whose tag
// line is bold (".B", ".BI", ".BR"). The configuration keys are the table the
// decoder selects fields by (config/config_keys.hpp); the parameters are
// the parser's own list (link/link_params.hpp), and the parser is asked
// whether it knows a parameter the page describes: it does when it does not
// take it for a session variable.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "config/config.hpp"
#include "config/config_keys.hpp"
#include "link/link.hpp"
#include "link/link_params.hpp"
#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

// The text of a roff line without its request, quotes and font escapes,
// with "\-" as "-": ".BR \-h \", \" \-\-help" gives "-h, --help".
std::string plainText(const std::string& line) {
  std::string text =
      line.starts_with('.') ? line.substr(std::min(line.find(' '), line.size())) : line;
  text = std::regex_replace(text, std::regex(R"(\\f[BIPR])"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  std::erase(text, '"');
  return text;
}

// The plain text of the bold tag lines of section `name` (".SH name" up to
// the next ".SH"): the line after each ".TP" or ".TQ".
std::vector<std::string> boldTags(const std::string& manual, const std::string& name) {
  std::istringstream lines(manual);
  std::vector<std::string> tags;
  bool inside = false;
  bool tag_next = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(".SH ")) inside = line == ".SH " + name;
    if (!inside) continue;
    if (tag_next && line.starts_with(".B")) tags.push_back(plainText(line));
    tag_next = line == ".TP" || line == ".TQ";
  }
  return tags;
}

// The first word of each tag.
std::set<std::string> tagNames(const std::string& manual, const std::string& section) {
  std::set<std::string> names;
  for (const std::string& tag : boldTags(manual, section)) {
    std::istringstream words(tag);
    std::string word;
    if (words >> word) names.insert(word);
  }
  return names;
}

// Every word starting with "-" in the tags of OPTIONS ("-h," gives "-h").
std::set<std::string> manualOptions(const std::string& manual) {
  std::set<std::string> options;
  for (const std::string& tag : boldTags(manual, "OPTIONS")) {
    std::istringstream words(tag);
    for (std::string word; words >> word;) {
      if (word.ends_with(',')) word.pop_back();
      if (word.starts_with('-')) options.insert(word);
    }
  }
  return options;
}

// The options of the usage text: the words starting with "-" before the
// description column of each line that starts with "  -".
std::set<std::string> helpOptions(const std::string& usage) {
  std::istringstream lines(usage);
  std::set<std::string> options;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  -")) continue;
    std::istringstream words(line.substr(2, line.find("  ", 2) - 2));
    for (std::string word; words >> word;) {
      if (word.ends_with(',')) word.pop_back();
      if (word.starts_with('-')) options.insert(word);
    }
  }
  return options;
}

// True when the decoder takes `key` as a key at the top level or in an
// entry of db_list. null suits every key.
bool decoderKnows(const std::string& key) {
  const std::string quoted = "\"" + key + "\": null";
  for (const std::string& document : {"{" + quoted + "}", "{\"db_list\": [{" + quoted + "}]}"}) {
    std::vector<UnknownKey> unknown;
    const auto config = decodeConfig(document, &unknown);
    if (config && unknown.empty()) return true;
  }
  return false;
}

// True when the parser treats `key` as a parameter of its own: it refuses
// the value "x" for it, or keeps the value out of the session variables.
bool parserKnows(const std::string& key) {
  const auto settings = parseLink("/db?" + key + "=x");
  return !settings || !settings->SessionSettings.contains(key);
}

class ManualTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manual_ = readFile(std::string(TABULON_SOURCE_DIR) + "/doc/tabulon.1.in");
    ASSERT_NE(manual_, "") << "doc/tabulon.1.in cannot be read";
  }
  std::string manual_;
};

TEST_F(ManualTest, DescribesExactlyTheOptionsOfHelp) {
  TempDir dir;
  const RunResult help = runProgram({tabulonBinary(), "--help"}, dir.path());
  ASSERT_EQ(help.status, 0) << help.err;
  const std::set<std::string> listed = helpOptions(help.out);
  ASSERT_TRUE(listed.contains("--check")) << help.out;
  EXPECT_EQ(manualOptions(manual_), listed);
}

TEST_F(ManualTest, DescribesEveryConfigurationKeyTheDecoderKnows) {
  const std::set<std::string> described = tagNames(manual_, "CONFIGURATION FILE");
  ASSERT_TRUE(described.contains("db_list"));
  for (const std::string& key : described) {
    EXPECT_TRUE(decoderKnows(key)) << "the manual describes " << key << ", the decoder ignores it";
  }
  for (const auto& keys :
       {std::span<const ConfigKey>(kDocumentKeys), std::span<const ConfigKey>(kEntryKeys)}) {
    for (const ConfigKey& key : keys) {
      const std::string text(key.key);
      EXPECT_TRUE(decoderKnows(text)) << "the decoder ignores " << text << " of its key table";
      EXPECT_TRUE(described.contains(text))
          << "the decoder knows " << text << ", the manual does not describe it";
    }
  }
}

TEST_F(ManualTest, DescribesEveryConnectionParameterTheParserKnows) {
  const std::set<std::string> described = tagNames(manual_, "CONNECTION STRING");
  ASSERT_TRUE(described.contains("tls"));
  for (const std::string& key : described) {
    EXPECT_TRUE(parserKnows(key)) << "the manual describes " << key
                                  << ", the parser takes it for a session variable";
  }
  for (const std::string_view name : linkParameterNames()) {
    const std::string key(name);
    EXPECT_TRUE(parserKnows(key)) << key << " of the parser's list is taken for a session variable";
    EXPECT_TRUE(described.contains(key))
        << "the parser knows " << key << ", the manual does not describe it";
  }
}

}  // namespace
}  // namespace tabulon::testing
