#include "support/sandbox.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

extern char** environ;

namespace tabulon::testing {
namespace {

std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string withParams(std::string link, const std::string& params) {
  if (!params.empty()) link += "?" + params;
  return link;
}

}  // namespace

std::string Sandbox::tcpLink(const std::string& db, const std::string& params) const {
  return withParams(user + ":" + password + "@tcp(127.0.0.1:" + std::to_string(port) + ")/" + db,
                    params);
}

std::string Sandbox::unixLink(const std::string& db, const std::string& params) const {
  return withParams(user + ":" + password + "@unix(" + socket + ")/" + db, params);
}

const Sandbox* sandbox() {
  static const Sandbox* const instance = []() -> const Sandbox* {
    auto* s = new Sandbox;
    s->socket = envOr("TABULON_TEST_SOCKET");
    s->port = std::atoi(envOr("TABULON_TEST_PORT").c_str());
    s->user = envOr("TABULON_TEST_USER");
    s->password = envOr("TABULON_TEST_PASSWORD");
    if (s->socket.empty() || s->port == 0) {
      delete s;
      return nullptr;
    }
    return s;
  }();
  if (!instance) {
    ADD_FAILURE() << "no sandbox server: run the tests through scripts/test.sh";
  }
  return instance;
}

std::string runSql(const std::string& sql) {
  const Sandbox* s = sandbox();
  if (!s) return "";
  TempDir dir;
  writeFile(dir.path() + "/in.sql", sql);
  const RunResult r = runProgram({"/bin/sh", "-c",
                                  "exec mariadb --no-defaults --batch --skip-column-names "
                                  "--default-character-set=utf8mb4 -uroot --socket='" +
                                      s->socket + "' < in.sql"},
                                 dir.path());
  EXPECT_EQ(r.status, 0) << r.err << "\nSQL: " << sql;
  return r.out;
}

void createDatabase(const std::string& name, const std::string& ddl) {
  runSql("DROP DATABASE IF EXISTS `" + name + "`;\nCREATE DATABASE `" + name +
         "` CHARACTER SET utf8mb4;\nUSE `" + name + "`;\n" + ddl);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tabulon-test.XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    ADD_FAILURE() << "mkdtemp failed";
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only directories behind; make them removable.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

RunResult runProgram(const std::vector<std::string>& argv, const std::string& dir) {
  RunResult result;
  TempDir io;
  const std::string out_path = io.path() + "/out";
  const std::string err_path = io.path() + "/err";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return result;
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = readFile(out_path);
  result.err = readFile(err_path);
  return result;
}

RunResult runTabulon(const std::string& dir) { return runProgram({TABULON_BINARY}, dir); }

std::string singleEntryConfig(const std::string& link, const std::string& db_name,
                              const std::string& output_dir) {
  return R"({"output_dir": ")" + output_dir + R"(", "module_name": "example/app", "db_list": [)" +
         R"({"pkg": "model", "const": "AppDb", "db_name": ")" + db_name + R"(", "link": ")" + link +
         R"("}]})";
}

bool pathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  EXPECT_TRUE(out.good()) << "cannot write " << path;
}

namespace {

// True when `s` starts with "YYYY/MM/DD HH:MM:SS ".
bool startsWithTimestamp(std::string_view s) {
  constexpr std::string_view kShape = "dddd/dd/dd dd:dd:dd ";
  if (s.size() < kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = s[i] >= '0' && s[i] <= '9';
    if (kShape[i] == 'd' ? !digit : s[i] != kShape[i]) return false;
  }
  return true;
}

}  // namespace

std::string stripTimestamps(const std::string& err) {
  constexpr std::string_view kWarning = "[mysql] ";
  constexpr std::size_t kStampLength = 20;
  std::istringstream in(err);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    const std::size_t prefix = std::string_view(line).starts_with(kWarning) ? kWarning.size() : 0;
    if (startsWithTimestamp(std::string_view(line).substr(prefix))) {
      out += line.substr(0, prefix) + line.substr(prefix + kStampLength);
    } else {
      ADD_FAILURE() << "line without time stamp: " << line;
      out += line;
    }
    out += '\n';
  }
  return out;
}

}  // namespace tabulon::testing
