// What a run did, told as it happens: the run loop makes no output of its
// own, and each mode turns these outcomes into its lines and exit status
// (run_report.hpp for the run, check_mode.cpp for --check).
#ifndef TABULON_RUN_RUN_OBSERVER_HPP_
#define TABULON_RUN_RUN_OBSERVER_HPP_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "error.hpp"

namespace tabulon {

// An entry whose tables were listed, before any of them is generated.
struct EntryListed {
  std::size_t EntryIndex;  // in Config::DbLisit
  const ListItem& Entry;   // with the link read from where it is
  // The tables the entry's filter picks and its "exclude" leaves in, in
  // listing order; each gets one TableWritten or TableFailed next, in this
  // order.
  const std::vector<std::string_view>& PickedTables;
  // The listed tables its "exclude" leaves out: never generated, and their
  // files are never stale.
  const std::vector<std::string_view>& ExcludedTables;
  std::string Directory;  // where the entry's model files go
};

// A table whose model file was written.
struct TableWritten {
  std::size_t EntryIndex;
  const ListItem& Entry;
  std::string_view Table;
  std::string_view Path;       // the model file
  std::string_view StyleName;  // the entry's model style
};

// A table that was not generated.
struct TableFailed {
  std::size_t EntryIndex;
  const ListItem& Entry;
  std::string_view Table;
  // The model file the table writes when it succeeds; empty when the table
  // has no file name.
  std::optional<std::string_view> Path;
  std::string_view StyleName;
  const Error& Reason;
};

// An entry whose link could not be read, whose tables could not be listed
// or whose keys could not be read; the run ends after it.
struct EntryFailed {
  std::size_t EntryIndex;
  const ListItem& Entry;
  const Error& Reason;
  // What failed, as the line names it after "Failed to ".
  std::string_view Step = "get tables";
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void entryListed(const EntryListed& event) = 0;
  virtual void tableWritten(const TableWritten& event) = 0;
  virtual void tableFailed(const TableFailed& event) = 0;
  virtual void entryFailed(const EntryFailed& event) = 0;
  // A warning of the connection layer, as it is given; with --jobs, those of
  // a table's reading come right before the table's outcome.
  virtual void connectionWarning(std::string_view message) = 0;
  // A warning about tabulon.json found by the run, such as a key that
  // matched nothing: "types: \"decimal\" matches no column".
  virtual void configWarning(std::string_view what) = 0;
};

}  // namespace tabulon

#endif  // TABULON_RUN_RUN_OBSERVER_HPP_
