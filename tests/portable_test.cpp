// The portable binary from its tarball, in a root that holds nothing but the
// dynamic loader, the C library, /etc/hosts and /etc/ssl/certs: each login
// the built-in client library must manage (plain, verified TLS, ed25519 and
// caching_sha2_password through the fake server) generates the same files,
// lines and status as the Debian build run on this machine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/fake_mysql.hpp"
#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The C library's own files, where Debian 12 keeps them; the root gets
// these and nothing else from the system's libraries.
constexpr const char* kLoader = "/lib64/ld-linux-x86-64.so.2";
constexpr const char* kLibcFiles[] = {"libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2",
                                      "librt.so.1"};
constexpr const char* kLibDir = "/lib/x86_64-linux-gnu";

class BareRoot {
 public:
  // `extra_ca`, when set, is added to the root's CA bundle.
  explicit BareRoot(const std::string& extra_ca = "") {
    const fs::path root = dir_.path();
    fs::create_directories(root / "lib64");
    fs::create_directories(root / ("." + std::string(kLibDir)));
    fs::copy_file(kLoader, root / ("." + std::string(kLoader)));
    for (const char* name : kLibcFiles) {
      fs::copy_file(fs::path(kLibDir) / name, root / ("." + std::string(kLibDir)) / name);
    }
    fs::create_directories(root / "etc/ssl");
    fs::copy_file("/etc/hosts", root / "etc/hosts");
    // The certificates themselves: the system's entries are links into
    // /usr/share, which the root lacks.
    fs::copy("/etc/ssl/certs", root / "etc/ssl/certs",
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (const auto& entry : fs::directory_iterator(root / "etc/ssl/certs")) {
      if (!entry.is_symlink()) continue;
      const fs::path target = fs::canonical(fs::path("/etc/ssl/certs") / entry.path().filename());
      fs::remove(entry.path());
      fs::copy_file(target, entry.path());
    }
    if (!extra_ca.empty()) {
      std::ofstream(root / "etc/ssl/certs/ca-certificates.crt", std::ios::app)
          << readFile(extra_ca);
    }
    fs::create_directories(root / "usr/local");
    fs::create_directories(root / "work");
    const RunResult untar = runProgram(
        {"/bin/tar", "-xzf", TABULON_PORTABLE_TARBALL, "-C", (root / "usr/local").string()}, "/");
    EXPECT_EQ(untar.status, 0) << untar.err;
  }

  // Runs the unpacked binary from the root with an empty environment, in
  // its /work holding `config`; the generated files end up under work().
  RunResult run(const std::string& config) const {
    writeFile(work() + "/tabulon.json", config);
    return runProgram({"/usr/bin/env", "-i", "/usr/sbin/chroot", dir_.path(),
                       "/usr/local/bin/tabulon", "-C", "/work"},
                      "/");
  }

  std::string work() const { return dir_.path() + "/work"; }

 private:
  TempDir dir_;
};

// The Debian build on the same configuration, in a directory of its own;
// `ca` becomes its trust store.
RunResult runDebianBuild(const std::string& dir, const std::string& config,
                         const std::string& ca = "") {
  writeFile(dir + "/tabulon.json", config);
  std::vector<std::string> argv = {"/usr/bin/env", "-i"};
  if (!ca.empty()) argv.push_back("SSL_CERT_FILE=" + ca);
  argv.push_back(TABULON_BINARY);
  return runProgram(argv, dir);
}

// Every file under `dir`/out by its path below it.
std::map<std::string, std::string> generatedFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  const fs::path out = fs::path(dir) / "out";
  if (!fs::exists(out)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), out).string()] = readFile(entry.path().string());
    }
  }
  return files;
}

// Runs `config` in a fresh bare root and through the Debian build, and
// expects both to print `want_out`, exit 0 and write the same files.
void expectSameAsDebianBuild(const std::string& label, const std::string& config,
                             const std::string& want_out, const std::string& ca = "") {
  SCOPED_TRACE(label);
  const BareRoot root(ca);
  const RunResult portable = root.run(config);
  TempDir debian_dir;
  const RunResult debian = runDebianBuild(debian_dir.path(), config, ca);
  EXPECT_EQ(portable.status, 0) << portable.err;
  EXPECT_EQ(portable.out, want_out);
  EXPECT_EQ(portable.err, "");
  EXPECT_EQ(debian.status, 0) << debian.err;
  EXPECT_EQ(debian.out, want_out);
  const auto files = generatedFiles(root.work());
  EXPECT_FALSE(files.empty());
  EXPECT_EQ(files, generatedFiles(debian_dir.path()));
}

constexpr const char* kSchema =
    "CREATE TABLE users (id bigint unsigned AUTO_INCREMENT PRIMARY KEY, name varchar(40) NOT NULL "
    "COMMENT 'Ünïcode name', created_at datetime NULL);"
    "CREATE TABLE orders (id int PRIMARY KEY, user_id bigint unsigned NOT NULL, "
    "total decimal(10,2) DEFAULT 0.00) COMMENT 'Orders of the shop';";

std::string link(const std::string& user, const std::string& password, int port,
                 const std::string& db, const std::string& params = "") {
  return user + ":" + password + "@tcp(127.0.0.1:" + std::to_string(port) + ")/" + db + params;
}

TEST(PortableBinaryTest, SandboxLoginsFromABareRoot) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const int tls_port = std::atoi(env("TABULON_TEST_TLS_PORT").c_str());
  const std::string tls_socket = env("TABULON_TEST_TLS_SOCKET");
  const std::string ca = env("TABULON_TEST_TLS_CA");
  const std::string ed_user = env("TABULON_TEST_ED25519_USER");
  ASSERT_TRUE(tls_port != 0 && !ca.empty() && !ed_user.empty())
      << "run the tests through scripts/test.sh";
  const std::string db = testDb("portable");
  createDatabase(db, kSchema);
  createDatabase(db, kSchema, tls_socket);
  const std::string want = generatedLines(db, {"orders", "users"});

  expectSameAsDebianBuild("plain", singleEntryConfig(link(s->user, s->password, s->port, db), db),
                          want);
  expectSameAsDebianBuild(
      "verified TLS", singleEntryConfig(link(s->user, s->password, tls_port, db, "?tls=true"), db),
      want, ca);
  expectSameAsDebianBuild(
      "ed25519",
      singleEntryConfig(link(ed_user, env("TABULON_TEST_ED25519_PASSWORD"), s->port, db), db),
      want);
}

// caching_sha2_password's full exchange through the server's RSA key, with
// `tls=preferred` against a server without TLS: going on in plain text is
// allowed only where the internals guard is on (it must keep the library
// from sending the password as if encrypted), so this also shows that the
// binary took its built-in library for the series it was checked against.
// The fake server answers every query with the same rows: the listing
// takes each row's first value as a table name, and the one table the
// configuration picks gets all rows as its columns.
TEST(PortableBinaryTest, CachingSha2FullAuthenticationThroughTheFakeServer) {
  TempDir keys;
  const RunResult made = runProgram(
      {"/bin/sh", "-c",
       "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out key.pem 2>/dev/null && "
       "openssl pkey -in key.pem -pubout -out pub.pem"},
      keys.path());
  ASSERT_EQ(made.status, 0) << made.err;
  FakeScript script;
  script.greeting_method = "caching_sha2_password";
  script.auth_method = "caching_sha2_password";
  script.switch_request = false;
  script.public_key_pem = readFile(keys.path() + "/pub.pem");
  script.on_query = FakeScript::OnQuery::kRows;
  // COLUMN_NAME, DATA_TYPE, IS_NULLABLE, COLUMN_KEY, COLUMN_DEFAULT,
  // COLUMN_COMMENT, EXTRA.
  script.rows = {{"id", "bigint", "NO", "PRI", std::nullopt, "", "auto_increment"},
                 {"title", "varchar", "YES", "", "'none'", "the title", ""}};
  const std::string password = "Sha2-portable-pw";
  FakeMysqlServer server(script);
  const std::string config =
      R"({"output_dir": "out", "module_name": "example/app", "db_list": [{"pkg": "model", )"
      R"("const": "AppDb", "db_name": "shop", "table": ["id"], "link": ")" +
      link("fakeuser", password, server.port(), "shop", "?maxAllowedPacket=4194304&tls=preferred") +
      R"("}]})";
  expectSameAsDebianBuild("caching_sha2_password", config, generatedLines("shop", {"id"}));
  // Both builds logged in through the server's RSA key: the password never
  // crossed in clear.
  EXPECT_GE(server.connections(), 2);
  EXPECT_THAT(server.received(), ::testing::Not(::testing::HasSubstr(password)));
}

}  // namespace
}  // namespace tabulon::testing
