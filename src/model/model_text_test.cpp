/*
 * Tests renderModelFile against golden files and against edge-case comments, and isGeneratedModel
 * against every import subset and several near-misses. Through writeModelFile it tests how
 * writeWholeFile replaces a file: only regular files, kept permission bits, no final link
 * followed, no path with a NUL, no partial file under a size limit, and nothing created when an
 * open fails. Every model comes from prepareTemplateData with one fixed target, so names, tags and
 * the core constant are the ones it derives. The file tests run in a TempDir and check that no
 * temporary file is left.
 */
#include "model/model_text.hpp"
#include "output/file_size_signal.hpp"
#include "output/whole_file.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "support/sandbox.hpp"

namespace tabulon {
namespace {

using testing::pathExists;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Builds a ColumnInfo with only name, type, nullability and comment set; the other fields keep
// their defaults.
ColumnInfo column(std::string name, std::string data_type, std::string nullable,
                  std::string comment = "") {
  return ColumnInfo{.ColumnName = std::move(name),
                    .DataType = std::move(data_type),
                    .IsNullable = std::move(nullable),
                    .ColumnComment = std::move(comment)};
}

// Renders the whole text first, so each file test also exercises writeWholeFile on exactly the
// bytes renderModelFile gives.
Result<void> writeModelFile(const std::string& path, const ModelTemplateData& data) {
  return writeWholeFile(path, renderModelFile(data));
}

// The target's Const "UserDb" is the name that renders as core.UserDb in the configuration
// function.
ModelTemplateData modelOf(std::string_view table, const std::vector<ColumnInfo>& columns) {
  const ModelTarget target{.PackageName = "model", .ModulePath = "example/app", .Const = "UserDb"};
  return prepareTemplateData(table, columns, target);
}

// A primary auto-increment key and a nullable commented varchar, the case checked against
// user_info.go.
ModelTemplateData userInfo() {
  ColumnInfo id = column("id", "bigint", "NO");
  id.ColumnKey = "PRI";
  id.Extra = "auto_increment";
  return modelOf("user_info", {id, column("nick_name", "varchar", "YES", "昵称")});
}

ModelTemplateData orderItems() {
  ColumnInfo created = column("created_at", "datetime", "NO", "创建时间");
  created.ColumnDefault = {"CURRENT_TIMESTAMP", true};
  // This comment breaks lines once with "\r\n" and once with "\n"; both must come out as separate
  // "// " lines.
  ColumnInfo note = column("note", "text", "YES", "first line\r\nsecond line\nthird line");
  // This default holds quotes, a semicolon and a backslash, so the golden text pins the escaping
  // of tag values.
  note.ColumnDefault = {"'\"a\";b\\c'", true};
  return modelOf("OrderItems", {created, note});
}

std::string golden(const std::string& name) {
  return readFile(std::string(TABULON_SOURCE_DIR) + "/tests/golden/model/" + name);
}

TEST(ModelTextTest, WritesTheGoldenFiles) {
  const struct {
    std::string name;
    ModelTemplateData data;
  } cases[] = {
      {"user_info.go", userInfo()},
      {"empty.go", modelOf("empty", {})},
      // A time column, a default needing escapes, a comment over three lines.
      {"order_items.go", orderItems()},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string want = golden(c.name);
    // An empty expected text would make the comparisons below meaningless, so the case stops here.
    ASSERT_FALSE(want.empty()) << c.name;
    EXPECT_EQ(renderModelFile(c.data), want) << c.name;
    const std::string path = dir.path() + "/" + c.name;
    ASSERT_TRUE(writeModelFile(path, c.data).has_value()) << c.name;
    EXPECT_EQ(readFile(path), want) << c.name;
    // A second run gives the same bytes.
    ASSERT_TRUE(writeModelFile(path, c.data).has_value()) << c.name;
    // Writing over the file just written must still leave exactly the golden bytes.
    EXPECT_EQ(readFile(path), want) << c.name;
  }
}

TEST(ModelTextTest, CommentLinesStayComments) {
  const struct {
    std::string comment;
    std::string want_line;  // the field's text after the closing backquote
  } cases[] = {
      {"", " \n"},
      {"one", " // one\n"},
      {"a\nb", " // a\n\t// b\n"},
      {"a\r\nb", " // a\n\t// b\n"},
      {"a\rb", " // a\rb\n"},  // a lone carriage return ends no Go comment
      {"\n", " // \n\t// \n"},
      {"a\n\nb\r\n", " // a\n\t// \n\t// b\n\t// \n"},
      // What Go cannot read in a file becomes U+FFFD.
      {std::string("a\0b", 3), " // a\uFFFDb\n"},
      {"\xEF\xBB\xBF"
       "a\n\xEF\xBB\xBF",
       " // \uFFFDa\n\t// \uFFFD\n"},
      {"a\xff\xe6\x98\n\xed\xa0\x80", " // a\uFFFD\uFFFD\uFFFD\n\t// \uFFFD\uFFFD\uFFFD\n"},
      {"\uFFFD\u2028\u2029\u202e\x01", " // \uFFFD\u2028\u2029\u202e\x01\n"},
      // A line go vet would take for a build constraint loses its "+".
      {"+build linux", " // \uFFFDbuild linux\n"},
      {"x\n \u00a0+build\t", " // x\n\t//  \u00a0\uFFFDbuild\t\n"},
      {"+build", " // \uFFFDbuild\n"},
      {"+buildx", " // +buildx\n"},
      {"a +build b", " // a +build b\n"},
      {"//go:build linux", " // //go:build linux\n"},
  };
  for (const auto& c : cases) {
    // A single column named x becomes field X with column:x and json x tags, the text searched for
    // next.
    const std::string text = renderModelFile(modelOf("t", {column("x", "int", "YES", c.comment)}));
    const std::string field = "\tX int `gorm:\"column:x\" json:\"x\"`";
    const std::size_t at = text.find(field);
    ASSERT_NE(at, std::string::npos) << c.comment;
    const std::size_t rest = at + field.size();
    // The table has only one column, so the expected tail is followed directly by "}\n". Comparing
    // those two extra bytes proves that the comment ends where expected and leaks no extra lines.
    EXPECT_EQ(text.substr(rest, c.want_line.size() + 2), c.want_line + "}\n") << c.comment;
  }
}

TEST(ModelTextTest, PlainFieldsOfTheTemplate) {
  ModelTemplateData data = modelOf("t", {});
  // An empty Const and an empty import list are inserted as they are: the text keeps its shape
  // with "core.," and an empty "import (\n)".
  data.Const = "";
  data.Imports.clear();
  const std::string text = renderModelFile(data);
  EXPECT_NE(text.find("\t\tDb:    core.,\n"), std::string::npos);
  EXPECT_NE(text.find("import (\n)\n"), std::string::npos);
}

TEST(ModelTextTest, EveryRenderedModelIsRecognisedAsOne) {
  // Each subset of the imports, in the renderer's order; the ones without
  // the GORM import are no model tabulon writes.
  const std::vector<std::string> all = {"example/app/core", "example/app/core/svc",
                                        std::string(kGormImportPath), "time"};
  for (const bool with_columns : {false, true}) {
    ModelTemplateData data = with_columns ? orderItems() : modelOf("empty", {});
    // The four import paths give 16 masks. Bit 2 (value 4) selects kGormImportPath, so only masks
    // with that bit must be recognised.
    for (unsigned mask = 0; mask < 16; ++mask) {
      data.Imports.clear();
      for (unsigned i = 0; i < all.size(); ++i) {
        if (mask & (1u << i)) data.Imports.push_back(all[i]);
      }
      const std::string text = renderModelFile(data);
      EXPECT_EQ(isGeneratedModel(text), (mask & 4u) != 0) << text;
      // The struct line is enough.
      const std::size_t struct_line = text.find(" struct {\n") + 10;
      EXPECT_EQ(isGeneratedModel(text.substr(0, struct_line)), (mask & 4u) != 0) << text;
      // Without the final line feed, kStructOpen is never found and the prefix is rejected.
      EXPECT_FALSE(isGeneratedModel(text.substr(0, struct_line - 1))) << text;
    }
  }
  // A long model cut where check mode stops reading.
  std::vector<ColumnInfo> columns(2000, column("c", "datetime", "NO"));
  const std::string wide = renderModelFile(modelOf("wide", columns));
  EXPECT_TRUE(isGeneratedModel(std::string_view(wide).substr(0, kGeneratedModelHeadBytes)));

  const std::string model = golden("user_info.go");
  // Each near-miss fails at a different step. The first has no import block. The second imports
  // GORM but has no model comment. Then a byte-order mark or a leading comment comes before
  // "package ". Next, the type name no longer matches the comment, and last the text is empty.
  const std::string not_models[] = {
      "package model\n\nfunc helper() {}\n",
      "package model\n\nimport (\n\t\"gorm.io/gorm\"\n)\n\ntype T struct {\n}\n",
      "\xEF\xBB\xBF" + model,
      "// Code generated elsewhere.\n" + model,
      std::regex_replace(model, std::regex("type UserInfo struct"), "type Other struct"),
      "",
  };
  for (const std::string& text : not_models) EXPECT_FALSE(isGeneratedModel(text)) << text;
}

TEST(ModelTextTest, ReplacesAnExistingFile) {
  TempDir dir;
  const std::string path = dir.path() + "/user_info.go";
  // The old content is much longer than the new text; the exact match below shows that no old tail
  // is left behind.
  writeFile(path, std::string(100000, 'x'));
  ASSERT_TRUE(writeModelFile(path, userInfo()).has_value());
  EXPECT_EQ(readFile(path), golden("user_info.go"));
}

TEST(ModelTextTest, LargeFileIsWrittenWhole) {
  // Enough columns to pass the flush threshold several times.
  std::vector<ColumnInfo> columns;
  // Three thousand commented columns give more than 200000 bytes, a size the assertion below
  // checks.
  for (int i = 0; i < 3000; ++i) {
    columns.push_back(column("column_" + std::to_string(i), "varchar", "YES", "注释"));
  }
  const ModelTemplateData data = modelOf("wide", columns);
  TempDir dir;
  const std::string path = dir.path() + "/wide.go";
  ASSERT_TRUE(writeModelFile(path, data).has_value());
  const std::string text = readFile(path);
  EXPECT_GT(text.size(), 200000u);
  EXPECT_EQ(text, renderModelFile(data));
}

// The names in `dir`, so that a test can show no temporary file was left.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

TEST(ModelTextTest, OnlyARegularFileIsReplaced) {
  TempDir dir;
  const std::string fifo = dir.path() + "/fifo.go";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // A FIFO and two device files are all rejected with the same message. The listing afterwards
  // shows that only the FIFO exists in the directory, with no temporary file beside it.
  for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/full")}) {
    const Result<void> got = writeModelFile(path, userInfo());
    ASSERT_FALSE(got.has_value()) << path;
    EXPECT_EQ(got.error().message, "open " + path + ": not a regular file");
  }
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"fifo.go"});
}

TEST(ModelTextTest, AReplacedFileKeepsItsPermissionBitsAndANewOneFollowsTheUmask) {
  TempDir dir;
  const std::string kept = dir.path() + "/kept.go";
  writeFile(kept, "old");
  ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
  // With umask 027 a new file comes out 0640, which matches 0666 with the umask bits cleared. The
  // replaced file keeps its own 0604 whatever the umask. The old umask is restored before any
  // assertion can stop the test.
  const mode_t umask_bits = umask(027);
  const Result<void> replaced = writeModelFile(kept, userInfo());
  const Result<void> created = writeModelFile(dir.path() + "/new.go", userInfo());
  umask(umask_bits);
  ASSERT_TRUE(replaced.has_value()) << replaced.error().message;
  ASSERT_TRUE(created.has_value()) << created.error().message;
  struct stat st;
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  ASSERT_EQ(stat((dir.path() + "/new.go").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"kept.go", "new.go"}));
}

TEST(ModelTextTest, ALinkAsTheFileIsNeverFollowedButLinkedDirectoriesAre) {
  TempDir dir;
  const std::string target = dir.path() + "/users_own_file";
  const std::string real_dir = dir.path() + "/real";
  ASSERT_EQ(mkdir(real_dir.c_str(), 0755), 0);
  writeFile(target, "precious");
  ASSERT_EQ(symlink(target.c_str(), (real_dir + "/linked.go").c_str()), 0);
  ASSERT_EQ(symlink((dir.path() + "/missing").c_str(), (real_dir + "/dangling.go").c_str()), 0);
  ASSERT_EQ(symlink(real_dir.c_str(), (dir.path() + "/out").c_str()), 0);

  // A link as the last path component is refused with a loop error, whether it points at an
  // existing file or at a missing one. The target stays unchanged and the dangling link's target
  // is never created.
  for (const std::string name : {"linked.go", "dangling.go"}) {
    const std::string path = dir.path() + "/out/" + name;
    const Result<void> got = writeModelFile(path, userInfo());
    ASSERT_FALSE(got.has_value()) << name;
    EXPECT_EQ(got.error().message, "open " + path + ": too many levels of symbolic links");
  }
  EXPECT_EQ(readFile(target), "precious");
  EXPECT_FALSE(pathExists(dir.path() + "/missing"));

  // A link among the directories on the way is followed.
  const Result<void> through_link = writeModelFile(dir.path() + "/out/user_info.go", userInfo());
  ASSERT_TRUE(through_link.has_value()) << through_link.error().message;
  EXPECT_EQ(readFile(real_dir + "/user_info.go"), golden("user_info.go"));
}

TEST(ModelTextTest, APathWithANulByteIsNeverHandedToTheSystem) {
  TempDir dir;
  // The seven bytes put a NUL between "x" and "y.go". The message shows it quoted as \x00, and no
  // file named by the text before the NUL appears.
  const std::string path = dir.path() + std::string("/x\0y.go", 7);
  const Result<void> got = writeModelFile(path, userInfo());
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, "open \"" + dir.path() + "/x\\x00y.go\": path holds a NUL byte");
  EXPECT_FALSE(pathExists(dir.path() + "/x"));
}

TEST(ModelTextTest, AWriteStoppedByTheFileSizeLimitLeavesTheOldFileAndNoTemporaryFile) {
  std::vector<ColumnInfo> columns;
  for (int i = 0; i < 3000; ++i) {
    columns.push_back(column("column_" + std::to_string(i), "varchar", "YES"));
  }
  const ModelTemplateData data = modelOf("wide", columns);
  TempDir dir;
  const std::string path = dir.path() + "/wide.go";
  const std::string old_model = golden("user_info.go");
  writeFile(path, old_model);

  // Past the limit a write is cut short, then fails with EFBIG.
  constexpr rlim_t kLimit = 100000;
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = kLimit;
  // Without it, the signal the system sends would end the test process.
  ignoreFileSizeSignal();
  ignoreFileSizeSignal();  // a second call changes nothing
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const Result<void> got = writeModelFile(path, data);
  // The saved limit is restored before any assertion, so a failure cannot leave the process
  // capped.
  setrlimit(RLIMIT_FSIZE, &saved);

  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error().message, "write " + path + ": file too large");
  // A failed write leaves the old model byte for byte and no temporary file next to it.
  EXPECT_EQ(readFile(path), old_model);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"wide.go"});
}

TEST(ModelTextTest, FailedOpenCreatesNothing) {
  TempDir dir;
  const std::string missing_dir = dir.path() + "/missing";
  const std::string as_directory = dir.path() + "/sub";
  ASSERT_EQ(mkdir(as_directory.c_str(), 0755), 0);
  const struct {
    std::string path;
    std::string want;
  } cases[] = {
      {missing_dir + "/x.go", "open " + missing_dir + "/x.go: no such file or directory"},
      {as_directory, "open " + as_directory + ": is a directory"},
  };
  for (const auto& c : cases) {
    const Result<void> got = writeModelFile(c.path, userInfo());
    ASSERT_FALSE(got.has_value()) << c.path;
    EXPECT_EQ(got.error().message, c.want) << c.path;
  }
  struct stat st;
  // The failed open must not have created the missing parent directory.
  EXPECT_NE(stat(missing_dir.c_str(), &st), 0);
}

}  // namespace
}  // namespace tabulon
