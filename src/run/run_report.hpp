// The run's console output and exit status, made from its outcomes.
#ifndef TABULON_RUN_RUN_REPORT_HPP_
#define TABULON_RUN_RUN_REPORT_HPP_

#include <string>
#include <string_view>

#include "error.hpp"
#include "run/ports.hpp"
#include "run/run_observer.hpp"

namespace tabulon {

// The log lines of a failed table and of a failed entry, shared by both
// modes: "Failed to generate model for table <table>: <reason>" and
// "Failed to get tables:<reason>".
std::string tableFailureLine(std::string_view table, const Error& reason);
std::string entryFailureLine(const Error& reason);

// Prints "Generated model for db,table: <db_name>,<table>" for each table
// written, logs each failure and passes warnings on, as they happen. The
// exit status is 0, or 1 once an entry has failed.
class RunReport final : public RunObserver {
 public:
  explicit RunReport(Console& console) : console_(console) {}
  void entryListed(const EntryListed&) override {}
  void tableWritten(const TableWritten& event) override;
  void tableFailed(const TableFailed& event) override;
  void entryFailed(const EntryFailed& event) override;
  void connectionWarning(std::string_view message) override;

  int status() const { return status_; }

 private:
  Console& console_;
  int status_ = 0;
};

}  // namespace tabulon

#endif  // TABULON_RUN_RUN_REPORT_HPP_
