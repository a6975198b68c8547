// End-to-end runs of the built binary against a server that goes away or
// breaks off part way, reached through a loopback proxy in front of the
// sandbox server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/loopback_proxy.hpp"
#include "support/sandbox.hpp"

namespace tabulon::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

std::string proxyLink(const Sandbox& s, int port, const std::string& db) {
  return s.user + ":" + s.password + "@tcp(127.0.0.1:" + std::to_string(port) + ")/" + db;
}

// Splits standard error (time stamps removed) into its lines.
std::vector<std::string> errorLines(const RunResult& r) {
  std::vector<std::string> lines;
  const std::string text = stripTimestamps(r.err);
  std::size_t start = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  EXPECT_EQ(start, text.size()) << "standard error ends without a line feed";
  return lines;
}

constexpr char kThreeTables[] =
    "CREATE TABLE a (id INT NOT NULL PRIMARY KEY, name VARCHAR(20) COMMENT 'the name');"
    "CREATE TABLE b (id BIGINT, created DATETIME);"
    "CREATE TABLE c (x TEXT, y BLOB, z DECIMAL(10,2));";

TEST(FaultServerTest, AServerThatStopsAfterTheListingFailsEveryTableOnItsOwnLine) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("fault_stopped");
  createDatabase(db, kThreeTables);
  ProxyPlan plan;
  plan.serve_connections = 1;  // the listing's connection, then nothing
  LoopbackProxy proxy(s->port, plan);
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(proxyLink(*s, proxy.port(), db), db));
  const RunResult r = runTabulon(dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const auto lines = errorLines(r);
  ASSERT_EQ(lines.size(), 3u) << r.err;
  const char* tables[] = {"a", "b", "c"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_THAT(lines[i],
                MatchesRegex(std::string("Failed to generate model for table ") + tables[i] +
                             ": dial tcp 127\\.0\\.0\\.1:[0-9]+: connect: connection refused"))
        << r.err;
  }
  EXPECT_EQ(proxy.accepted(), 1);
  EXPECT_FALSE(pathExists(dir.path() + "/out")) << "a directory was created for a failed table";
}

TEST(FaultServerTest, AConnectionCutDuringTheColumnQueryFailsThatTableAlone) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("fault_cut");
  createDatabase(db, kThreeTables);
  // The column query's text and its parameters (the table name, sent when
  // the statement runs) mark the points where the connection is cut: when
  // the query has reached the server, part way through the server's reply to
  // the statement text, and part way through the result rows.
  const struct {
    const char* name;
    std::string client_text;
    std::size_t server_bytes;
    std::string failing;  // the tables cut off, in order
  } cases[] = {
      {"as the query arrives", "INFORMATION_SCHEMA.COLUMNS", 0, "abc"},
      {"inside the reply to the query text", "INFORMATION_SCHEMA.COLUMNS", 40, "abc"},
      {"inside the rows of table b", db + "\x01\x62", 20, "b"},
  };
  for (const auto& c : cases) {
    ProxyPlan plan;
    plan.after_client_text = c.client_text;
    plan.server_bytes_before_fault = c.server_bytes;
    plan.fault = ProxyPlan::Fault::kCut;
    LoopbackProxy proxy(s->port, plan);
    TempDir dir;
    writeFile(dir.path() + "/tabulon.json", singleEntryConfig(proxyLink(*s, proxy.port(), db), db));
    const RunResult r = runTabulon(dir.path());
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(proxy.faulted(), static_cast<int>(c.failing.size())) << c.name;
    // Each table that was cut has the connection layer's warning naming the
    // cause, then its own line, and no file; every other table is generated.
    const auto lines = errorLines(r);
    ASSERT_EQ(lines.size(), 2 * c.failing.size()) << c.name << "\n" << r.err;
    std::string generated_lines;
    for (std::size_t i = 0; i < c.failing.size(); ++i) {
      EXPECT_THAT(lines[2 * i], MatchesRegex(R"(\[mysql\] [^ ]+:[0-9]+: .+)")) << c.name;
      EXPECT_EQ(lines[2 * i + 1], std::string("Failed to generate model for table ") +
                                      c.failing[i] + ": invalid connection")
          << c.name;
    }
    for (const std::string table : {"a", "b", "c"}) {
      const bool cut = c.failing.find(table) != std::string::npos;
      if (!cut) generated_lines += "Generated model for db,table: " + db + "," + table + "\n";
      EXPECT_EQ(pathExists(dir.path() + "/out/model/" + table + ".go"), !cut)
          << c.name << " " << table;
    }
    EXPECT_EQ(r.out, generated_lines) << c.name;
  }
}

TEST(FaultServerTest, ASlowServerIsWaitedForWhenTheLinkSetsNoTimeLimit) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("fault_slow");
  createDatabase(db, "CREATE TABLE a (x INT);");
  ProxyPlan plan;
  plan.after_client_text = "INFORMATION_SCHEMA.COLUMNS";
  plan.fault = ProxyPlan::Fault::kDelay;
  plan.delay = std::chrono::milliseconds(1500);
  LoopbackProxy proxy(s->port, plan);
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json", singleEntryConfig(proxyLink(*s, proxy.port(), db), db));
  const RunResult r = runTabulon(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "Generated model for db,table: " + db + ",a\n");
  EXPECT_EQ(proxy.faulted(), 1);
}

TEST(FaultServerTest, AServerStallingPastTheReadTimeoutFailsThatTable) {
  const Sandbox* s = sandbox();
  ASSERT_NE(s, nullptr);
  const std::string db = testDb("fault_stall");
  createDatabase(db, "CREATE TABLE a (x INT); CREATE TABLE b (y INT);");
  ProxyPlan plan;
  plan.after_client_text = "INFORMATION_SCHEMA.COLUMNS";
  plan.fault = ProxyPlan::Fault::kDelay;
  // Far longer than the test may take: only the limit can end the wait.
  plan.delay = std::chrono::seconds(60);
  LoopbackProxy proxy(s->port, plan);
  TempDir dir;
  writeFile(dir.path() + "/tabulon.json",
            singleEntryConfig(proxyLink(*s, proxy.port(), db) + "?readTimeout=300ms", db));
  const auto started = std::chrono::steady_clock::now();
  const RunResult r = runTabulon(dir.path());
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // Each table: the layer's warning naming the cause, then the table's line.
  const std::vector<std::string> lines = errorLines(r);
  ASSERT_EQ(lines.size(), 4u) << r.err;
  for (const std::string table : {"a", "b"}) {
    const std::size_t i = table == "a" ? 0 : 2;
    EXPECT_THAT(lines[i], MatchesRegex(R"(\[mysql\] [^ ]+:[0-9]+: .+)")) << lines[i];
    EXPECT_EQ(lines[i + 1], "Failed to generate model for table " + table + ": invalid connection");
  }
  EXPECT_FALSE(pathExists(dir.path() + "/out"));
  // The limit, not the stall, ended each wait.
  EXPECT_LT(took, std::chrono::seconds(30));
}

}  // namespace
}  // namespace tabulon::testing
