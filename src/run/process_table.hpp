// The per-table step: one table in, one model file out.
#ifndef TABULON_RUN_PROCESS_TABLE_HPP_
#define TABULON_RUN_PROCESS_TABLE_HPP_

#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "error.hpp"
#include "model/model_style.hpp"
#include "run/declared_names.hpp"
#include "run/ports.hpp"
#include "run/team_key_use.hpp"

namespace tabulon {

// The model style of an entry, after checkEntry: fails with checkEntry's
// error, or "style \"x\" is not a model style".
[[nodiscard]] Result<const ModelStyle*> entryModelStyle(const ListItem& item, const Config& config);

// Reads the table's columns over a handle of its own (whose connection sends
// its warnings to `warnings`), derives the model and
// writes it to `path`, the model file of the table in the entry directory
// `dir` (modelFilePath(dir, table_name), whose error it returns in turn).
// Prints nothing; returns the first error met. An entry that checkEntry
// refuses (or whose style is unknown) fails before any handle is opened.
// Nothing is created on disk when the columns cannot be read, the model is
// refused, or it would declare a name that another file of its directory,
// written earlier in the run, declares (`declared` keeps those and learns
// the names of each file written); the handle is closed last, on every path.
//
// `comments`, when given, are the table comments read with the entry's
// listing: the table's comment comes from there (none when it has no entry),
// and a failure to read them fails the table before its handle is opened.
[[nodiscard]] Result<void> processTable(const ListItem& item, std::string_view table_name,
                                        const std::string& dir, const Result<std::string>& path,
                                        const Config& config, SchemaSource& schema,
                                        WarningSink& warnings, FileStore& files,
                                        DeclaredNames& declared, TeamKeyUse* use = nullptr,
                                        const Result<TableComments>* comments = nullptr);

// The part of processTable that reads the table: over a handle of its own,
// closed before returning, with the column query of `style`, and the
// table's comment from `comments` as processTable takes it.
[[nodiscard]] Result<TableDescription> readTable(const ListItem& item, std::string_view table_name,
                                                 const ModelStyle& style, SchemaSource& schema,
                                                 WarningSink& warnings,
                                                 const Result<TableComments>* comments);

// What writeTable hands the style: the entry's package, module, constant
// and team options, and `relations`.
ModelTarget entryModelTarget(const ListItem& item, const Config& config,
                             const EntryRelations* relations);

// The part of processTable after the table has been read: renders the
// model of `table` in `style` (the entry's, from entryModelStyle) and
// writes it. `relations` (the entry's keys, when its options ask for
// associations) reach the style through ModelTarget::Relations.
[[nodiscard]] Result<void> writeTable(const ListItem& item, std::string_view table_name,
                                      const TableDescription& table, const ModelStyle& style,
                                      const std::string& dir, const Result<std::string>& path,
                                      const Config& config, FileStore& files,
                                      DeclaredNames& declared,
                                      const EntryRelations* relations = nullptr);

}  // namespace tabulon

#endif  // TABULON_RUN_PROCESS_TABLE_HPP_
