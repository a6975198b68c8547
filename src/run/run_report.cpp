/*
 * Turns the run's outcomes into console lines as they arrive and keeps the counts behind the exit
 * status. An entry failure sets status_ to 1 at once, while table and prune failures only raise
 * failed_, which status() weighs only under strict.
 */
#include "run/run_report.hpp"

namespace tabulon {

std::string tableFailureLine(std::string_view table, const Error& reason) {
  return "Failed to generate model for table " + std::string(table) + ": " + reason.message;
}

std::string entryFailureLine(const EntryFailed& event) {
  // Unlike the table line, no space follows the colon, so an entry failure reads "Failed to get
  // tables:<reason>".
  return "Failed to " + std::string(event.Step) + ":" + event.Reason.message;
}

void RunReport::tableWritten(const TableWritten& event) {
  console_.print("Generated model for db,table: " + event.Entry.DBName + "," +
                 std::string(event.Table) + "\n");
}

void RunReport::tableFailed(const TableFailed& event) {
  console_.log(tableFailureLine(event.Table, event.Reason));
  ++failed_;
}

void RunReport::entryFailed(const EntryFailed& event) {
  console_.log(entryFailureLine(event));
  status_ = 1;
}

void RunReport::configWarning(std::string_view what) {
  console_.log("warning: tabulon.json: " + std::string(what));
}

void RunReport::removed(std::string_view path, bool leftover) {
  console_.print(
      std::string(leftover ? "Removed leftover temporary file " : "Removed stale model file ") +
      std::string(path) + "\n");
}

void RunReport::pruneFailed(std::string_view line) {
  console_.log(line);
  ++failed_;
}

void RunReport::connectionWarning(std::string_view message) { console_.warn(message); }

}  // namespace tabulon
