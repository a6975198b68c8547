/*
 * Turns a struct name into the names its model file declares, and turns a declared name back into
 * the struct names that could have produced it. Both functions walk the one kDerivedNames table,
 * so a name derived by one is always among the candidates the other yields.
 */
#include "model/package_names.hpp"

namespace tabulon {
namespace {

// The affixes around a struct name in the names derived from it.
struct Affixes {
  std::string_view prefix;
  std::string_view suffix;
};
constexpr Affixes kDerivedNames[] = {{"", "Config"}, {"Get", "Config"}, {"New", "Model"}};

}  // namespace

std::vector<std::string> packageLevelNames(std::string_view struct_name) {
  std::vector<std::string> names{std::string(struct_name)};
  for (const Affixes& a : kDerivedNames) {
    std::string name(a.prefix);
    name += struct_name;
    name += a.suffix;
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string_view> structsDeclaring(std::string_view name) {
  std::vector<std::string_view> structs{name};
  for (const Affixes& a : kDerivedNames) {
    // The size test keeps the part between the affixes non-empty. "Config" yields no struct, while
    // "GetXConfig" yields "GetX" from the first affix pair and "X" from the second.
    if (name.size() > a.prefix.size() + a.suffix.size() && name.starts_with(a.prefix) &&
        name.ends_with(a.suffix)) {
      structs.push_back(
          name.substr(a.prefix.size(), name.size() - a.prefix.size() - a.suffix.size()));
    }
  }
  return structs;
}

}  // namespace tabulon
