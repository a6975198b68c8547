#include "run/declared_names.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "model/file_name.hpp"
#include "model/model_style.hpp"
#include "model/names.hpp"
#include "text/go_quote.hpp"

namespace tabulon {
namespace {

std::string_view fileNameOf(std::string_view path) { return path.substr(path.rfind('/') + 1); }

// The file within its package, as Go compares file names. Two names are
// taken for one when the 64-bit hashes of their folds agree, which for two
// different folds is a chance of one in 2^64.
std::uint64_t fileKey(std::string_view file_name) {
  return std::hash<std::string_view>{}(goFileNameFold(file_name));
}

// The structs whose files declare `name` in some style, each once.
std::vector<std::string_view> structsDeclaringInAnyStyle(std::string_view name) {
  std::vector<std::string_view> structs;
  for (const ModelStyle* style : modelStyles()) {
    for (const std::string_view s : style->structsDeclaring(name)) {
      if (std::ranges::find(structs, s) == structs.end()) structs.push_back(s);
    }
  }
  return structs;
}

}  // namespace

void DeclaredNames::expect(const ListItem& item, const std::vector<std::string>& listed,
                           std::span<const ListItem> later, const Config& config) {
  planned_.expect(item, listed, later, config);
}

Result<void> DeclaredNames::check(const std::string& dir, const std::string& path,
                                  std::string_view table, const ModelStyle& style,
                                  std::string_view struct_name) const {
  const auto package = by_dir_.find(packageKey(dir));
  if (package == by_dir_.end()) return {};
  if (package->second.full()) {
    return fail("too many model files in " + dir + " to keep the names they declare apart");
  }
  const std::string_view file_name = fileNameOf(path);
  if (auto file = checkFileName(package->second, dir, file_name, table); !file) return file;
  return checkNames(package->second, dir, file_name, table, style, struct_name);
}

// A table may take over the file of a table with its own snake-case name,
// whose model it replaces; any other table that has the file name (after
// the affixes of modelFileName, or as Go folds it) would silently replace
// another model, or leave Go two files it takes for one.
Result<void> DeclaredNames::checkFileName(const PackageFiles& package, const std::string& dir,
                                          std::string_view file_name,
                                          std::string_view table) const {
  const auto other = package.tableWriting(fileKey(file_name));
  if (!other || toSnakeCase(*other) == toSnakeCase(table)) return {};
  const auto other_name = modelFileName(*other);
  std::string message = "tables " + quoteText(*other) + " and " + quoteText(table);
  if (other_name && *other_name == file_name) {
    message += " both write ";
    message += dir;
    message += "/";
    message += file_name;
    return fail(message);
  }
  message += " give ";
  message += dir;
  message += " the files ";
  message += other_name.value_or("");
  message += " and ";
  message += file_name;
  message += ", which Go refuses as a case-insensitive file name collision";
  return fail(message);
}

// The names are judged against the package as the run will leave it.
Result<void> DeclaredNames::checkNames(const PackageFiles& package, const std::string& dir,
                                       std::string_view file_name, std::string_view table,
                                       const ModelStyle& style,
                                       std::string_view struct_name) const {
  const std::string key = packageKey(dir);
  const std::uint64_t file = fileKey(file_name);
  const std::vector<std::string> names = style.declaredNames(struct_name);
  const std::optional<std::uint32_t> place = planned_.placeOf(table);
  // A later table takes this file over. When it declares the same names,
  // or would be let into the package as it stands, this model's names leave
  // the package with it; otherwise this model may be what stays.
  if (const auto own = place ? planned_.rewriteAfter(*place, key, table) : std::nullopt) {
    if (std::ranges::is_permutation(own->Names, names) ||
        !clashIn(package, key, file, place, own->Names, false)) {
      return {};
    }
  }
  if (const auto clash = clashIn(package, key, file, place, names, true)) {
    return fail("tables " + quoteText(clash->Table) + " and " + quoteText(table) +
                " both declare " + clash->Name + " in " + dir);
  }
  return {};
}

// A file that a later table takes over declares that table's names in the
// package the run leaves: when they clash with `names`, the table that
// declares `names` is refused, so that the later one can still replace the
// file (which would otherwise keep names the first table was let in
// beside). When they do not, the file stops counting if the later table
// would be let into the package as it stands (judged once, without judging
// the tables that it counts on in turn); otherwise it counts as it is.
std::optional<DeclaredNames::Clash> DeclaredNames::clashIn(const PackageFiles& package,
                                                           const std::string& key,
                                                           std::uint64_t file,
                                                           std::optional<std::uint32_t> place,
                                                           std::span<const std::string> names,
                                                           bool judge_rewrites) const {
  std::optional<Clash> future;
  const auto counts = [&](std::string_view other) {
    const auto rewrite = place ? planned_.rewriteAfter(*place, key, other) : std::nullopt;
    if (!rewrite) return true;
    for (const std::string& name : names) {
      if (std::ranges::find(rewrite->Names, name) != rewrite->Names.end()) {
        future = Clash{.Table = rewrite->Table, .Name = name};
        return true;
      }
    }
    if (!judge_rewrites) return false;
    const auto rewritten = modelFileName(other);
    return !rewritten ||
           clashIn(package, key, fileKey(*rewritten), place, rewrite->Names, false).has_value();
  };
  for (const std::string& name : names) {
    for (const std::string_view other_struct : structsDeclaringInAnyStyle(name)) {
      if (const auto other = package.tableDeclaring(other_struct, file, counts)) {
        if (future) return future;
        return Clash{.Table = *other, .Name = name};
      }
    }
  }
  return std::nullopt;
}

void DeclaredNames::record(const std::string& dir, const std::string& path, std::string_view table,
                           std::string_view struct_name) {
  by_dir_[packageKey(dir)].add(fileKey(fileNameOf(path)), struct_name, table);
}

}  // namespace tabulon
