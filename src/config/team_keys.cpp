/*
 * Decodes the JSON values of the idiomatic style's configuration keys into the optional slots of
 * TeamKeys. decodeTeamKey handles one key per call: it picks a decoder by the ConfigField, and
 * that decoder reads a boolean, a named form, type overrides, renames or exclusions. Every refusal
 * goes through refuse, so each message starts with "member " and the path to the failing value;
 * the path grows by ".name", ".\"key\"" (a quoted key) or "[i]" as decoding goes deeper.
 * checkTeamKeysHaveTheirStyle runs later over a whole Config and refuses the first given team key
 * found where the classic style is in force.
 */
#include "config/team_keys.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "model/classic_style.hpp"
#include "model/go_names.hpp"
#include "model/team_key_match.hpp"
#include "model/type_override.hpp"
#include "text/go_quote.hpp"

namespace tabulon {
namespace {

using Json = nlohmann::json;

// Every type not listed, which includes every JSON number type, reads as "a number".
std::string kindOf(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    default:
      return "a number";
  }
}

// Gives "member <path>: <what>". For example, path types."x".go gives a message starting "member
// types."x".go: ".
std::unexpected<Error> refuse(const std::string& path, std::string_view what) {
  return fail("member " + path + ": " + std::string(what));
}

std::unexpected<Error> wrongKind(const std::string& path, std::string_view wanted,
                                 const Json& value) {
  return refuse(path, "expected " + std::string(wanted) + ", found " + kindOf(value));
}

// The names "json_tags" accepts. A refusal lists them in this order.
constexpr std::pair<std::string_view, JsonTagForm> kJsonTagForms[] = {
    {"camel", JsonTagForm::kCamel},
    {"snake", JsonTagForm::kSnake},
    {"column", JsonTagForm::kColumn},
    {"none", JsonTagForm::kNone},
};

// The form that `value` names among `forms`; `what` says what a form is in
// the refusal, which lists the accepted names.
template <typename Form, std::size_t N>
Result<Form> namedForm(const Json& value, const std::string& path,
                       const std::pair<std::string_view, Form> (&forms)[N], std::string_view what) {
  if (!value.is_string()) return wrongKind(path, "a string", value);
  const auto& text = value.get_ref<const std::string&>();
  std::string accepted;
  // The accepted list is built during the search, so a match returns before the list is finished.
  // For an unknown name such as "kebab", all four names are listed, joined by ", ".
  for (const auto& [name, form] : forms) {
    if (name == text) return form;
    accepted += accepted.empty() ? "" : ", ";
    accepted += quoteText(name);
  }
  return refuse(path,
                quoteText(text) + " is not " + std::string(what) + " (accepted: " + accepted + ")");
}

// The packages every idiomatic file may import under their own names.
const std::map<std::string_view, std::string_view> kFixedQualifiers = {
    {"time", "time"}, {"gorm", "gorm.io/gorm"}, {"core", ""}, {"svc", ""}};

Result<TypeOverride> typeOverride(const std::string& key, const Json& value,
                                  const std::string& path) {
  // An empty key is refused before its value is looked at.
  if (key.empty()) return refuse(path, "an empty key names no type and no column");
  // Only a key that overrideKeyKind takes for a column is checked for a dot at either end. For
  // example, ".id" or "orders." is refused.
  if (overrideKeyKind(key) == OverrideKeyKind::kColumn &&
      (key.starts_with('.') || key.ends_with('.'))) {
    return refuse(path, quoteText(key) + " is not \"table.column\"");
  }
  if (!value.is_object()) return wrongKind(path, "an object", value);
  TypeOverride out{.Key = key};
  for (const auto& [name, member] : value.items()) {
    const std::string member_path = path + "." + name;
    // Maps a member name to its field. Any name besides the four listed is refused, so no unknown
    // member slips through.
    std::string* slot = name == "go"         ? &out.Go
                        : name == "import"   ? &out.Import
                        : name == "nullable" ? &out.Nullable
                        : name == "json"     ? &out.Json
                                             : nullptr;
    if (!slot) {
      return refuse(member_path,
                    "is not a member of a type (accepted: go, import, nullable, json)");
    }
    if (!member.is_string()) return wrongKind(member_path, "a string", member);
    *slot = member.get<std::string>();
  }
  // The test is whether "json" is present, not whether it is non-empty, so "json": "" is also
  // refused as not "-".
  if (value.contains("json")) {
    if (out.Json != "-") {
      return refuse(path + ".json", quoteText(out.Json) + " is not \"-\", the one value it takes");
    }
    if (overrideKeyKind(key) != OverrideKeyKind::kColumn) {
      return refuse(path + ".json", "names one column: the key must be \"table.column\"");
    }
    // A column only left out of JSON keeps the style's type.
    if (out.Go.empty() && out.Import.empty() && out.Nullable.empty()) return out;
  }
  // "go" is checked whether or not it was given. "nullable" is checked only when non-empty, as the
  // next line skips it otherwise.
  for (const auto& [name, type] :
       {std::pair{"go", &out.Go}, std::pair{"nullable", &out.Nullable}}) {
    if (type->empty() && std::string_view(name) == "nullable") continue;
    if (!isOverrideGoType(*type)) {
      return refuse(path + "." + name, quoteText(*type) + " is not a Go type name");
    }
  }
  // A "nullable" whose type has no package passes with any "go". One that has a package must share
  // the package of "go".
  const std::string_view qualifier = goTypeQualifier(out.Go);
  if (!out.Nullable.empty() && !goTypeQualifier(out.Nullable).empty() &&
      goTypeQualifier(out.Nullable) != qualifier) {
    return refuse(path + ".nullable", quoteText(out.Nullable) +
                                          " comes from another package than " + quoteText(out.Go));
  }
  // The package that decides the import: that of "go", or that of "nullable" when "go" names none.
  const std::string_view any_qualifier =
      qualifier.empty() ? goTypeQualifier(out.Nullable) : qualifier;
  if (any_qualifier.empty()) {
    if (!out.Import.empty()) {
      return refuse(path + ".import",
                    "given for " + quoteText(out.Go) + ", which names no package");
    }
    return out;
  }
  if (out.Import.empty()) {
    return refuse(path + ".import", "missing: " + quoteText(out.Go) + " needs its package's path");
  }
  if (!isGoImportPath(out.Import)) {
    return refuse(path + ".import", quoteText(out.Import) + " is not a Go import path");
  }
  // A qualifier listed in kFixedQualifiers must come with exactly its listed path. Because an
  // empty import was already refused above, any override using a qualifier listed with an empty
  // path is always refused here.
  if (const auto fixed = kFixedQualifiers.find(any_qualifier);
      fixed != kFixedQualifiers.end() && fixed->second != out.Import) {
    return refuse(path + ".import", quoteText(out.Import) + " would import a second package " +
                                        quoteText(any_qualifier) + " into the model file");
  }
  return out;
}

// Decodes the members in document order and stops at the first refusal. Each member's path quotes
// its key.
Result<std::vector<TypeOverride>> typeOverrides(const Json& value, const std::string& path) {
  if (!value.is_object()) return wrongKind(path, "an object", value);
  std::vector<TypeOverride> out;
  // The views point into strings held in `out`. `out` is filled completely before the second loop,
  // so later inserts into it cannot move the strings these views point to.
  std::map<std::string_view, std::string_view> imports;
  for (const auto& [key, member] : value.items()) {
    auto override = typeOverride(key, member, path + "." + quoteText(key));
    if (!override) return std::unexpected(override.error());
    out.push_back(std::move(*override));
  }
  // Two packages under one name would not compile together.
  for (const TypeOverride& o : out) {
    const std::string_view qualifier =
        goTypeQualifier(o.Go).empty() ? goTypeQualifier(o.Nullable) : goTypeQualifier(o.Go);
    if (qualifier.empty()) continue;
    const auto [it, inserted] = imports.emplace(qualifier, o.Import);
    if (!inserted && it->second != o.Import) {
      return refuse(path + "." + quoteText(o.Key) + ".import",
                    quoteText(o.Import) + " and " + quoteText(it->second) +
                        " are both imported as " + std::string(qualifier));
    }
  }
  return out;
}

constexpr std::pair<std::string_view, StructNameForm> kStructNameForms[] = {
    {"as_written", StructNameForm::kAsWritten},
    {"singular", StructNameForm::kSingular},
};

// A key that names a table, or a column as "table.column" with both names.
Result<void> checkTableOrColumnKey(const std::string& key, const std::string& path) {
  // The same key rule as in typeOverride, but using isColumnKey. Renames and exclusions share it.
  if (key.empty()) return refuse(path, "an empty key names no table and no column");
  if (isColumnKey(key) && (key.starts_with('.') || key.ends_with('.'))) {
    return refuse(path, quoteText(key) + " is not \"table.column\"");
  }
  return {};
}

// Each key must be a table or a "table.column" key. Each value must be an exported Go identifier,
// and a column may not be named "TableName", though a table may.
Result<std::vector<Rename>> renames(const Json& value, const std::string& path) {
  if (!value.is_object()) return wrongKind(path, "an object", value);
  std::vector<Rename> out;
  for (const auto& [key, member] : value.items()) {
    const std::string member_path = path + "." + quoteText(key);
    if (auto checked = checkTableOrColumnKey(key, member_path); !checked) {
      return std::unexpected(checked.error());
    }
    if (!member.is_string()) return wrongKind(member_path, "a string", member);
    const auto& to = member.get_ref<const std::string&>();
    if (!isExportedGoIdentifier(to)) {
      return refuse(member_path, quoteText(to) + " is not an exported Go identifier");
    }
    if (isColumnKey(key) && to == "TableName") {
      return refuse(member_path, "\"TableName\" is the name of the model's method");
    }
    out.push_back({.Key = key, .To = to});
  }
  return out;
}

// Element paths take the form "exclude[i]". A table entry may hold the wildcards "*" and "?", but
// a column entry may not.
Result<std::vector<std::string>> exclusions(const Json& value, const std::string& path) {
  if (!value.is_array()) return wrongKind(path, "an array of strings", value);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const std::string element_path = path + "[" + std::to_string(i) + "]";
    if (!value[i].is_string()) return wrongKind(element_path, "a string", value[i]);
    const auto& entry = value[i].get_ref<const std::string&>();
    if (auto checked = checkTableOrColumnKey(entry, element_path); !checked) {
      return std::unexpected(checked.error());
    }
    if (isColumnKey(entry) && entry.find_first_of("*?") != std::string::npos) {
      return refuse(element_path, quoteText(entry) +
                                      " is no pattern: a column is named by its table's and its "
                                      "own exact names");
    }
    // Refuses an entry made only of stars, such as "*" or "***". An empty entry was already
    // refused by checkTableOrColumnKey.
    if (entry.find_first_not_of('*') == std::string::npos) {
      return refuse(element_path, quoteText(entry) + " would exclude every table");
    }
    out.push_back(entry);
  }
  return out;
}

Result<bool> flag(const Json& value, const std::string& path) {
  if (!value.is_boolean()) return wrongKind(path, "a boolean", value);
  return value.get<bool>();
}

// Puts a decoded value into its key's slot, or passes the refusal on.
template <typename T>
Result<void> store(Result<T> decoded, std::optional<T>& slot) {
  // On a refusal the slot keeps whatever it held before.
  if (!decoded) return std::unexpected(decoded.error());
  slot = std::move(*decoded);
  return {};
}

}  // namespace

Result<void> decodeTeamKey(ConfigField field, const Json& value, const std::string& path,
                           TeamKeys& keys) {
  // null is accepted before the field is looked at, so every field takes null and keeps its slot
  // as it was.
  if (value.is_null()) return {};
  switch (field) {
    case ConfigField::kHandles:
      return store(flag(value, path), keys.Handles);
    case ConfigField::kJsonTags:
      return store(namedForm(value, path, kJsonTagForms, "a json tag form"), keys.JsonTags);
    case ConfigField::kTypes:
      return store(typeOverrides(value, path), keys.Types);
    case ConfigField::kStructNames:
      return store(namedForm(value, path, kStructNameForms, "a struct name form"),
                   keys.StructNames);
    case ConfigField::kRename:
      return store(renames(value, path), keys.Renames);
    case ConfigField::kExclude:
      return store(exclusions(value, path), keys.Exclude);
    case ConfigField::kRelations:
      return store(flag(value, path), keys.Relations);
    // Any other field succeeds and leaves `keys` unchanged.
    default:
      return {};
  }
}

Result<void> checkTeamKeysHaveTheirStyle(const Config& config) {
  // An empty style counts as classic, just as the named classic style does.
  const auto classic = [](std::string_view style) {
    return style.empty() || style == kClassicStyleName;
  };
  const auto refuseKeys = [](const TeamKeys& keys, const std::string& prefix,
                             std::string_view whose) -> Result<void> {
    const auto given = givenTeamKeys(keys);
    if (given.empty()) return {};
    // Only the first given key is named. The path is the prefix followed by that key's name, for
    // example "db_list[2]." plus the key.
    return refuse(prefix + std::string(given.front()),
                  "belongs to the idiomatic style; " + std::string(whose) + " style is classic");
  };
  // The top level is checked only under a classic document style. Each entry is then judged by its
  // own style from entryStyle, whatever the top level uses.
  if (classic(config.Style)) {
    if (auto top = refuseKeys(config.Team, "", "the document's"); !top) return top;
  }
  for (std::size_t i = 0; i < config.DbLisit.size(); ++i) {
    const ListItem& item = config.DbLisit[i];
    if (!classic(entryStyle(item, config))) continue;
    const std::string prefix = "db_list[" + std::to_string(i) + "].";
    if (auto own = refuseKeys(item.Team, prefix, "the entry's"); !own) return own;
  }
  return {};
}

}  // namespace tabulon
