// End-to-end runs with --jobs against the sandbox servers: the same files
// and lines as a run without it, and the faults of several connections at
// once (a killed connection, an account limited to two connections, TLS and
// time limits on each connection).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "support/loopback_proxy.hpp"
#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

RunResult runWith(const std::string& dir, const std::vector<std::string>& args,
                  const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv = {"/usr/bin/env"};
  argv.insert(argv.end(), env.begin(), env.end());
  argv.push_back(tabulonBinary());
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, dir);
}

// Every file below `dir`, by path relative to it, with its bytes.
std::map<std::string, std::string> filesBelow(const std::string& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), dir).string()] =
          readFile(entry.path().string());
    }
  }
  return files;
}

struct Outcome {
  RunResult run;
  std::map<std::string, std::string> files;
};

// Runs tabulon with `args` in a fresh directory holding `config`.
Outcome runIn(const std::string& config, const std::vector<std::string>& args,
              const std::vector<std::string>& env = {}) {
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", config);
  Outcome o{runWith(dir.path(), args, env), {}};
  o.run.err = stripTimestamps(o.run.err);
  o.files = filesBelow(dir.path() + "/out");
  return o;
}

// Expects the runs with each of `args` to write the same files and print
// the same lines with the same status as the default run, which must have
// written at least `min_files` files.
void expectSameAsDefault(const std::string& config,
                         const std::vector<std::vector<std::string>>& args, std::size_t min_files,
                         const std::vector<std::string>& env = {}) {
  const Outcome plain = runIn(config, {}, env);
  EXPECT_GE(plain.files.size(), min_files) << plain.run.err;
  for (const auto& a : args) {
    const std::string label = ::testing::PrintToString(a);
    const Outcome with = runIn(config, a, env);
    EXPECT_EQ(with.run.status, plain.run.status) << label;
    EXPECT_EQ(with.run.out, plain.run.out) << label;
    EXPECT_EQ(with.run.err, plain.run.err) << label;
    EXPECT_TRUE(with.files == plain.files) << label << ": the files differ";
  }
}

std::string link(const Sandbox& s, const std::string& db, const std::string& params = "") {
  return s.tcpLink(db, params);
}

// Five entries: hostile and colliding names (also names that differ only
// in case) with failing tables, a schema of 300 tables, a filter, the
// idiomatic style (its own column query) over both schemas; then one whose
// listing fails.
TEST(JobsTest, FilesLinesAndStatusAreThoseOfTheDefaultRun) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string fixture = testDb("jobs_fixture");
  const std::string many_db = testDb("jobs_many");
  createDatabase(fixture, R"(
    CREATE TABLE OrderItems (id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
                             nick_name VARCHAR(20) NOT NULL COMMENT '昵称');
    CREATE TABLE order_items (x INT);
    CREATE TABLE a_b (x INT);
    CREATE TABLE a__b (y INT);
    CREATE TABLE `bad-name` (z INT);
    CREATE TABLE quoted (q VARCHAR(3) DEFAULT 'a`b');
    CREATE TABLE `名称_表` (`名` INT COMMENT 'é');
    CREATE TABLE Item (a INT COMMENT 'upper', n VARCHAR(4) DEFAULT 'NULL') COMMENT 'I';
    CREATE TABLE item (b DATETIME DEFAULT CURRENT_TIMESTAMP, m INT DEFAULT NULL) COMMENT 'i';
    CREATE TABLE ITEM (c TEXT);)");
  std::string many;
  for (int i = 0; i < 300; ++i) {
    many += "CREATE TABLE t" + std::to_string(i) + " (id INT PRIMARY KEY, c" + std::to_string(i) +
            " VARCHAR(10) DEFAULT 'v" + std::to_string(i) + "');\n";
  }
  createDatabase(many_db, many);
  const std::string entries =
      R"({"pkg": "model", "const": "AppDb", "db_name": ")" + fixture + R"(", "link": ")" +
      link(*s, fixture) + R"("},)" + R"({"pkg": "many", "const": "AppDb", "db_name": ")" + many_db +
      R"(", "link": ")" + link(*s, many_db) + R"("},)" +
      R"({"pkg": "model", "const": "AppDb", "db_name": ")" + fixture +
      R"(", "table": ["a__b", "t1"], "link": ")" + link(*s, fixture) + R"("},)" +
      R"({"pkg": "idiom", "style": "idiomatic", "const": "AppDb", "db_name": ")" + many_db +
      R"(", "table": ["t0", "t9", "t299"], "link": ")" + link(*s, many_db) + R"("},)" +
      R"({"pkg": "idiomfix", "style": "idiomatic", "const": "AppDb", "db_name": ")" + fixture +
      R"(", "link": ")" + link(*s, fixture) + R"("})";
  const std::string config =
      R"({"output_dir": "out", "module_name": "example/app", "db_list": [)" + entries + "]}";
  expectSameAsDefault(config, {{"--jobs", "1"}, {"--jobs", "4"}, {"-j64"}}, 300);

  // A failed listing stops every run at the same place.
  const std::string stopping =
      R"({"output_dir": "out", "module_name": "example/app", "db_list": [)" + entries +
      R"(, {"pkg": "x", "const": "AppDb", "db_name": "nope", "link": ")" + link(*s, "no_such_db") +
      R"("}]})";
  expectSameAsDefault(stopping, {{"--jobs", "4"}}, 300);

  // Check mode reads the same way.
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", config);
  ASSERT_EQ(runWith(dir.path(), {}).status, 0);
  runSql("ALTER TABLE " + many_db + ".t7 ADD COLUMN extra INT");
  const RunResult check = runWith(dir.path(), {"--check"});
  const RunResult check_jobs = runWith(dir.path(), {"--check", "--jobs", "4"});
  EXPECT_EQ(check.status, 3);  // the fixture's refused tables count as failed
  EXPECT_THAT(check.out, HasSubstr("changed out/many/t7.go\n"));
  EXPECT_EQ(check_jobs.status, check.status);
  EXPECT_EQ(check_jobs.out, check.out);
  EXPECT_EQ(stripTimestamps(check_jobs.err), stripTimestamps(check.err));
}

// Splits standard error (time stamps removed) into its lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::size_t start = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    all.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return all;
}

std::string manyTables(int n) {
  std::string ddl;
  for (int i = 0; i < n; ++i) ddl += "CREATE TABLE t" + std::to_string(i) + " (id INT);\n";
  return ddl;
}

// A connection killed by the server part way through fails the batch it
// was reading (four connections, batches of 128 tables); every other table
// is generated. One killed between two tables is found closed before the next
// (checkConnLiveness) and replaced, and no table fails. The tool's answers are held back a little
// through a relay so that the run lasts long enough to be caught in it.
TEST(JobsTest, AKilledConnectionFailsItsBatchAndTheRunGoesOn) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("jobs_kill");
  const std::string user = testUser("tabulon_kill");
  // Eight batches over four connections: each connection reads two, so
  // it is still up when it is killed.
  createDatabase(db, manyTables(1000));
  runSql("DROP USER IF EXISTS '" + user + "'@'%';" + "CREATE USER '" + user +
         "'@'%' IDENTIFIED BY 'kill-pw';" + "GRANT SELECT ON " + db + ".* TO '" + user + "'@'%';");
  ProxyPlan plan;
  plan.fault = ProxyPlan::Fault::kDelay;
  plan.delay = std::chrono::milliseconds(20);
  LoopbackProxy proxy(s->port, plan);
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json",
            singleEntryConfig(
                user + ":kill-pw@tcp(127.0.0.1:" + std::to_string(proxy.port()) + ")/" + db, db));
  RunResult r;
  std::thread run([&] { r = runWith(dir.path(), {"--jobs", "4"}); });
  // Once the four reading connections are up (the first of them listed the
  // tables), one of them is killed.
  std::string killed;
  for (int attempt = 0; attempt < 2000 && killed.empty(); ++attempt) {
    const std::string ids = runSql(
        "SELECT GROUP_CONCAT(ID) FROM information_schema.PROCESSLIST "
        "WHERE USER = '" +
        user + "' HAVING COUNT(*) = 4");
    if (!ids.empty() && ids != "NULL\n") {
      killed = ids.substr(0, ids.find(','));
      runSql("KILL CONNECTION " + killed);
    }
  }
  run.join();
  ASSERT_FALSE(killed.empty()) << "never saw the four connections";
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> out = lines(r.out);
  const std::vector<std::string> err = lines(stripTimestamps(r.err));
  if (err.empty()) {
    EXPECT_EQ(out.size(), 1000u);
    return;
  }
  // The killed connection's batch (128 tables, or the last 104) fails,
  // after the warnings of its connection.
  std::size_t failed = 0;
  for (const std::string& line : err) {
    if (line.starts_with("[mysql] ")) {
      EXPECT_EQ(failed, 0u) << r.err;
      continue;
    }
    ++failed;
    EXPECT_THAT(line, MatchesRegex("Failed to generate model for table t[0-9]+: "
                                   "(invalid|bad) connection"));
  }
  EXPECT_TRUE(failed == 0 || failed == 104 || failed == 128) << r.err;
  EXPECT_EQ(out.size(), 1000u - failed) << r.err;
}

// A table dropped after the listing, while the batch before its own is
// read (its answer held back by the relay): that table alone fails, as a
// table without columns, in both styles; every other table is generated.
TEST(JobsTest, ATableDroppedMidRunFailsAlone) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  for (const std::string style : {"classic", "idiomatic"}) {
    const std::string db = testDb("jobs_drop_" + style);
    // Batches of 128 over one connection: the last listed table is in the
    // second batch.
    createDatabase(db, manyTables(200));
    const std::vector<std::string> listed = lines(runSql("SHOW TABLES FROM " + db));
    ASSERT_EQ(listed.size(), 200u);
    const std::string& dropped = listed.back();
    ProxyPlan plan;
    // The first batch's parameters: the schema and the first name, each
    // after its length.
    plan.after_client_text = db + char(listed[0].size()) + listed[0];
    plan.fault = ProxyPlan::Fault::kDelay;
    plan.delay = std::chrono::milliseconds(1000);
    LoopbackProxy proxy(s->port, plan);
    TempDir dir;
    std::string config = singleEntryConfig(
        s->user + ":" + s->password + "@tcp(127.0.0.1:" + std::to_string(proxy.port()) + ")/" + db,
        db);
    config.insert(1, R"("style": ")" + style + R"(", )");
    writeFile(dir.path() + "/tabulon.json", config);
    RunResult r;
    std::thread run([&] { r = runWith(dir.path(), {"--jobs", "1"}); });
    for (int i = 0; i < 2000 && proxy.faulted() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    runSql("DROP TABLE " + db + "." + dropped);
    run.join();
    ASSERT_EQ(proxy.faulted(), 1) << style;
    EXPECT_EQ(r.status, 0) << style;
    EXPECT_EQ(lines(r.out).size(), 199u) << style;
    EXPECT_THAT(r.out, Not(HasSubstr("," + dropped + "\n"))) << style;
    EXPECT_EQ(stripTimestamps(r.err), "Failed to generate model for table " + dropped +
                                          ": table \"" + dropped +
                                          "\" has no columns in database \"" + db +
                                          "\": db_name must name the database the link opens\n")
        << style;
  }
}

// An account that may hold two connections: with --jobs 8 every table is
// generated over those two (the first of which listed the tables), or one
// when a refusal comes first, after one warning. (The default run is no
// measure here: the server may still count a closed connection when the
// next table's arrives, and refuse it.)
TEST(JobsTest, AnAccountLimitedToTwoConnectionsGetsEveryTableAndOneWarning) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("jobs_limit");
  const std::string user = testUser("tabulon_two");
  createDatabase(db, manyTables(60));
  runSql("DROP USER IF EXISTS '" + user + "'@'%';" + "CREATE USER '" + user +
         "'@'%' IDENTIFIED BY 'two-pw' WITH MAX_USER_CONNECTIONS 2;" + "GRANT SELECT ON " + db +
         ".* TO '" + user + "'@'%';");
  const std::string config =
      singleEntryConfig(user + ":two-pw@tcp(127.0.0.1:" + std::to_string(s->port) + ")/" + db, db);
  const Outcome with = runIn(config, {"--jobs", "8"});
  EXPECT_EQ(with.run.status, 0);
  EXPECT_EQ(lines(with.run.out).size(), 60u);
  EXPECT_EQ(with.files.size(), 60u);
  EXPECT_THAT(with.run.err,
              MatchesRegex(R"(\[mysql\] the server refused one more connection \(Error 1226 )"
                           R"(\(42000\): User ')" +
                           user +
                           R"(' has exceeded the )"
                           R"('max_user_connections' resource \(current value: 2\)\); going on )"
                           "with the [12] it accepted\n"));
}

// Verified TLS on every connection, from threads at once, with the CA as
// the trust store.
TEST(JobsTest, VerifiedTlsOnEveryConnection) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const char* tls_port = std::getenv("TABULON_TEST_TLS_PORT");
  const char* ca = std::getenv("TABULON_TEST_TLS_CA");
  ASSERT_TRUE(tls_port && ca) << "no TLS sandbox server: run the tests through scripts/test.sh";
  const char* tls_socket = std::getenv("TABULON_TEST_TLS_SOCKET");
  ASSERT_TRUE(tls_socket) << "no TLS sandbox server: run the tests through scripts/test.sh";
  const std::string db = testDb("jobs_tls");
  createDatabase(db, manyTables(40), tls_socket);
  const std::string config = singleEntryConfig(
      s->user + ":" + s->password + "@tcp(localhost:" + tls_port + ")/" + db + "?tls=true", db);
  expectSameAsDefault(config, {{"--jobs", "4"}}, 40, {std::string("SSL_CERT_FILE=") + ca});
  // Without the CA in the store every connection is refused the same way.
  const Outcome refused = runIn(config, {"--jobs", "4"}, {"SSL_CERT_FILE=/nonexistent"});
  EXPECT_EQ(refused.run.status, 1);
  EXPECT_THAT(refused.run.err, HasSubstr("Failed to get tables:"));
}

// A server that stalls on the query of one batch (t6..t9: twelve tables over
// three connections): the read limit ends that batch's connection alone and
// fails exactly its tables, with its warning before their lines; the other
// tables are generated.
TEST(JobsTest, TheReadLimitAppliesToEachConnection) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("jobs_stall");
  createDatabase(db, manyTables(12));
  ProxyPlan plan;
  // The first parameters of the query that reads t6..t9 (listed after
  // t0, t1, t10, t11, t2, ...): the schema and the first name, each after
  // its length.
  plan.after_client_text = db + "\x02t6";
  plan.fault = ProxyPlan::Fault::kDelay;
  plan.delay = std::chrono::seconds(60);  // only the limit can end the wait
  LoopbackProxy proxy(s->port, plan);
  const std::string config = singleEntryConfig(
      s->user + ":" + s->password + "@tcp(127.0.0.1:" + std::to_string(proxy.port()) + ")/" + db +
          "?readTimeout=300ms",
      db);
  const Outcome r = runIn(config, {"--jobs", "3"});
  EXPECT_EQ(r.run.status, 0);
  EXPECT_EQ(proxy.faulted(), 1);
  EXPECT_EQ(lines(r.run.out).size(), 8u);
  const std::vector<std::string> err = lines(r.run.err);
  ASSERT_EQ(err.size(), 5u) << r.run.err;
  EXPECT_THAT(err[0], MatchesRegex(R"(\[mysql\] [^ ]+:[0-9]+: read tcp .+: i/o timeout)"));
  for (int t = 6; t < 10; ++t) {
    const std::string name = "t" + std::to_string(t);
    EXPECT_THAT(r.run.out, Not(HasSubstr("," + name + "\n")));
    EXPECT_EQ(err[t - 5], "Failed to generate model for table " + name + ": invalid connection");
  }
  EXPECT_EQ(r.files.size(), 8u);
}

// Runs tabulon with `args` in `dir` with its standard output on a pipe of
// one page that nobody reads until it is full and then for `pause` more:
// the run stops at its next line for that long, and the connections it
// keeps sit idle meanwhile.
RunResult runWithStalledOutput(const std::string& dir, const std::vector<std::string>& args,
                               std::chrono::milliseconds pause) {
  RunResult result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe";
    return result;
  }
  fcntl(out[0], F_SETPIPE_SZ, 4096);
  const std::string err_path = dir + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<std::string> argv = {tabulonBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    ADD_FAILURE() << "cannot start tabulon";
    return result;
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int queued = 0; queued < 4096 - 256 && std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ioctl(out[0], FIONREAD, &queued) != 0) break;
  }
  std::this_thread::sleep_for(pause);
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
    if (n > 0) result.out.append(buf, static_cast<std::size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  close(out[0]);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.err = stripTimestamps(readFile(err_path));
  std::filesystem::remove(err_path);
  return result;
}

// The server closes connections idle for a second; the run's output is
// stalled for longer than that while --jobs keeps its connections. Each
// kept connection is found closed before its next table and replaced, so
// every table is generated as in the default run. Unchecked
// (checkConnLiveness=false), a closed connection fails the table it is
// used for.
TEST(JobsTest, KeptConnectionsClosedWhileIdleAreReplaced) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("jobs_idle");
  std::string ddl;
  // One connection, batches of 128, two read ahead: the fourth batch is
  // read after the stall, on the connection that sat idle through it.
  for (int i = 0; i < 450; ++i) {
    ddl += "CREATE TABLE a_table_name_long_enough_to_fill_a_pipe_sooner_" + std::to_string(i) +
           " (id INT);\n";
  }
  createDatabase(db, ddl);
  const std::string config = singleEntryConfig(link(*s, db, "wait_timeout=1"), db);
  const Outcome plain = runIn(config, {});
  ASSERT_EQ(plain.run.status, 0) << plain.run.err;
  ASSERT_EQ(plain.files.size(), 450u) << plain.run.err;

  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", config);
  const RunResult stalled =
      runWithStalledOutput(dir.path(), {"--jobs", "1"}, std::chrono::milliseconds(2500));
  EXPECT_EQ(stalled.status, 0);
  EXPECT_EQ(stalled.out, plain.run.out);
  EXPECT_EQ(stalled.err, plain.run.err);
  EXPECT_TRUE(filesBelow(dir.path() + "/out") == plain.files) << "the files differ";

  TempDir unchecked;
  writeFile(unchecked.path() + "/tabulon.json",
            singleEntryConfig(link(*s, db, "wait_timeout=1&checkConnLiveness=false"), db));
  const RunResult failing =
      runWithStalledOutput(unchecked.path(), {"--jobs", "1"}, std::chrono::milliseconds(2500));
  EXPECT_EQ(failing.status, 0);
  // The batch sent on the closed connection fails (its statement is
  // written to a socket the server has reset), in the tool's words.
  EXPECT_THAT(failing.err, MatchesRegex("\\[mysql\\] [^ ]+:[0-9]+: write tcp [^ ]+: "
                                        "connection lost\n(Failed to generate model for table "
                                        "[^ ]+: bad connection\n)+"))
      << failing.err;
}

}  // namespace
}  // namespace tabulon::testing
