#include "run/run_report.hpp"

namespace tabulon {

std::string tableFailureLine(std::string_view table, const Error& reason) {
  return "Failed to generate model for table " + std::string(table) + ": " + reason.message;
}

std::string entryFailureLine(const Error& reason) {
  return "Failed to get tables:" + reason.message;
}

void RunReport::tableWritten(const TableWritten& event) {
  console_.print("Generated model for db,table: " + event.Entry.DBName + "," +
                 std::string(event.Table) + "\n");
}

void RunReport::tableFailed(const TableFailed& event) {
  console_.log(tableFailureLine(event.Table, event.Reason));
}

void RunReport::entryFailed(const EntryFailed& event) {
  console_.log(entryFailureLine(event.Reason));
  status_ = 1;
}

void RunReport::connectionWarning(std::string_view message) { console_.warn(message); }

}  // namespace tabulon
