// The keys of tabulon.json: the one table the decoder selects fields by and
// the manual page is checked against.
#ifndef TABULON_CONFIG_CONFIG_KEYS_HPP_
#define TABULON_CONFIG_CONFIG_KEYS_HPP_

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace tabulon {

// The member a key selects.
enum class ConfigField {
  kNone,
  kDbList,
  kOutputDir,
  kModuleName,
  kStyle,
  kPkg,
  kLink,
  kLinkEnv,
  kDbName,
  kTable,
  kConst,
  kItemStyle,
  // The idiomatic style's keys, at the top level and in an entry.
  kHandles,
  kJsonTags,
  kTypes,
  kStructNames,
  kRename,
  kExclude,
  kRelations,
};

struct ConfigKey {
  std::string_view key;
  ConfigField field;
};

// The keys of the document's top-level object.
inline constexpr ConfigKey kDocumentKeys[] = {
    {"db_list", ConfigField::kDbList},
    {"output_dir", ConfigField::kOutputDir},
    {"module_name", ConfigField::kModuleName},
    {"style", ConfigField::kStyle},
    {"handles", ConfigField::kHandles},
    {"json_tags", ConfigField::kJsonTags},
    {"types", ConfigField::kTypes},
    {"struct_names", ConfigField::kStructNames},
    {"rename", ConfigField::kRename},
    {"exclude", ConfigField::kExclude},
    {"relations", ConfigField::kRelations},
};

// The keys of an entry of "db_list".
inline constexpr ConfigKey kEntryKeys[] = {
    {"pkg", ConfigField::kPkg},
    {"link", ConfigField::kLink},
    {"db_name", ConfigField::kDbName},
    {"table", ConfigField::kTable},
    {"const", ConfigField::kConst},
    {"link_env", ConfigField::kLinkEnv},
    {"style", ConfigField::kItemStyle},
    {"handles", ConfigField::kHandles},
    {"json_tags", ConfigField::kJsonTags},
    {"types", ConfigField::kTypes},
    {"struct_names", ConfigField::kStructNames},
    {"rename", ConfigField::kRename},
    {"exclude", ConfigField::kExclude},
    {"relations", ConfigField::kRelations},
};

// The key texts of `keys`, in the same order.
template <std::size_t N>
constexpr std::array<std::string_view, N> keyTexts(const ConfigKey (&keys)[N]) {
  std::array<std::string_view, N> texts{};
  for (std::size_t i = 0; i < N; ++i) texts[i] = keys[i].key;
  return texts;
}

}  // namespace tabulon

#endif  // TABULON_CONFIG_CONFIG_KEYS_HPP_
