#include "run/process_table.hpp"

#include "config/entry_check.hpp"
#include "model/model_style.hpp"
#include "text/go_quote.hpp"

namespace tabulon {

Result<const ModelStyle*> entryModelStyle(const ListItem& item, const Config& config) {
  if (auto entry = checkEntry(item, config); !entry) return std::unexpected(entry.error());
  const std::string_view style_name = entryStyle(item, config);
  const ModelStyle* style = findModelStyle(style_name);
  if (!style) return fail("style " + quoteText(style_name) + " is not a model style");
  return style;
}

namespace {

// The table's comment from those read with the listing, for a style that
// shows comments.
void takeComment(TableDescription& table, std::string_view table_name, const ModelStyle& style,
                 const Result<TableComments>* comments) {
  if (comments && style.columnDetail() == ColumnDetail::kFull) {
    table.Comment = commentOf(**comments, table_name);
  }
}

}  // namespace

Result<void> processTable(const ListItem& item, std::string_view table_name, const std::string& dir,
                          const Result<std::string>& path, const Config& config,
                          SchemaSource& schema, WarningSink& warnings, FileStore& files,
                          DeclaredNames& declared, TeamKeyUse* use,
                          const Result<TableComments>* comments) {
  auto style = entryModelStyle(item, config);
  if (!style) return std::unexpected(style.error());
  if (comments && !*comments) return std::unexpected(comments->error());

  // The handle is declared first so that it is closed last, after the model
  // file, on every way out.
  auto handle = schema.openTable(item.Link, warnings);
  if (!handle) return std::unexpected(handle.error());

  // Columns are read before anything touches the disk: a table that cannot
  // be read leaves no directory and no file behind.
  auto table = (*handle)->describeTable(item.DBName, table_name, (*style)->columnDetail());
  if (!table) return std::unexpected(table.error());
  takeComment(*table, table_name, **style, comments);
  if (use) use->tableRead(table_name, *table);
  return writeTable(item, table_name, *table, **style, dir, path, config, files, declared);
}

Result<TableDescription> readTable(const ListItem& item, std::string_view table_name,
                                   const ModelStyle& style, SchemaSource& schema,
                                   WarningSink& warnings, const Result<TableComments>* comments) {
  if (comments && !*comments) return std::unexpected(comments->error());
  auto handle = schema.openTable(item.Link, warnings);
  if (!handle) return std::unexpected(handle.error());
  auto table = (*handle)->describeTable(item.DBName, table_name, style.columnDetail());
  if (table) takeComment(*table, table_name, style, comments);
  return table;
}

ModelTarget entryModelTarget(const ListItem& item, const Config& config,
                             const EntryRelations* relations) {
  return ModelTarget{.PackageName = item.Pkg,
                     .ModulePath = config.ModuleName,
                     .Const = item.Const,
                     .Options = entryTeamOptions(item, config),
                     .Relations = relations};
}

Result<void> writeTable(const ListItem& item, std::string_view table_name,
                        const TableDescription& table, const ModelStyle& style,
                        const std::string& dir, const Result<std::string>& path,
                        const Config& config, FileStore& files, DeclaredNames& declared,
                        const EntryRelations* relations) {
  // A table always has a column: none means the column query looked in a
  // database that does not hold the table, and an empty model would replace
  // a good one.
  if (table.Columns.empty()) {
    return fail("table " + quoteText(table_name) + " has no columns in database " +
                quoteText(item.DBName) + ": db_name must name the database the link opens");
  }
  auto model = style.render(table_name, table, entryModelTarget(item, config, relations));
  if (!model) return std::unexpected(model.error());

  if (!path) return std::unexpected(path.error());
  const std::string& struct_name = model->StructName;
  if (auto unique = declared.check(dir, *path, table_name, style, struct_name); !unique)
    return unique;
  if (auto made = files.createDirectories(dir); !made) return made;
  if (auto written = files.writeFile(*path, model->Text); !written) return written;
  declared.record(dir, *path, table_name, struct_name);
  return {};
}

}  // namespace tabulon
