// The run's console output and exit status, made from its outcomes.
#ifndef TABULON_RUN_RUN_REPORT_HPP_
#define TABULON_RUN_RUN_REPORT_HPP_

#include <cstddef>
#include <string>
#include <string_view>

#include "error.hpp"
#include "run/ports.hpp"
#include "run/run_observer.hpp"

namespace tabulon {

// The log lines of a failed table and of a failed entry, shared by both
// modes: "Failed to generate model for table <table>: <reason>" and
// "Failed to get tables:<reason>" (or "Failed to <step>:<reason>" for
// another step of the listing).
std::string tableFailureLine(std::string_view table, const Error& reason);
std::string entryFailureLine(const EntryFailed& event);

// Prints "Generated model for db,table: <db_name>,<table>" for each table
// written, logs each failure and passes warnings on, as they happen. The
// exit status is 0, or 1 once an entry has failed; with `strict`, 1 also
// once a table, or the removal of a stale file, has failed.
class RunReport final : public RunObserver {
 public:
  explicit RunReport(Console& console, bool strict = false) : console_(console), strict_(strict) {}
  void entryListed(const EntryListed&) override {}
  void tableWritten(const TableWritten& event) override;
  void tableFailed(const TableFailed& event) override;
  void entryFailed(const EntryFailed& event) override;
  void connectionWarning(std::string_view message) override;

  // A warning about tabulon.json: "warning: tabulon.json: <what>".
  void configWarning(std::string_view what) override;
  // A stale file removed: "Removed stale model file <path>" or "Removed
  // leftover temporary file <path>".
  void removed(std::string_view path, bool leftover);
  // A stale file that could not be removed or looked at; `line` says which
  // and why.
  void pruneFailed(std::string_view line);

  int status() const { return status_ != 0 || (strict_ && failed_ > 0) ? 1 : 0; }

 private:
  Console& console_;
  const bool strict_;
  int status_ = 0;
  std::size_t failed_ = 0;
};

}  // namespace tabulon

#endif  // TABULON_RUN_RUN_REPORT_HPP_
