#include "run/declared_names.hpp"

#include <filesystem>

#include "text/go_quote.hpp"

namespace tabulon {
namespace {

// "out/model", "./out/model" and "out//model/" are one package.
std::string packageKey(const std::string& dir) {
  return std::filesystem::path(dir).lexically_normal().string();
}

}  // namespace

Result<void> DeclaredNames::check(const std::string& dir, const std::string& path,
                                  std::string_view table,
                                  const std::vector<std::string>& names) const {
  const auto package = by_dir_.find(packageKey(dir));
  if (package == by_dir_.end()) return {};
  for (const std::string& name : names) {
    const auto owner = package->second.find(name);
    if (owner == package->second.end() || owner->second.path == path) continue;
    return fail("tables " + quoteText(owner->second.table) + " and " + quoteText(table) +
                " both declare " + name + " in " + dir);
  }
  return {};
}

void DeclaredNames::record(const std::string& dir, const std::string& path, std::string_view table,
                           const std::vector<std::string>& names) {
  auto& package = by_dir_[packageKey(dir)];
  std::erase_if(package, [&](const auto& entry) { return entry.second.path == path; });
  for (const std::string& name : names) {
    package[name] = Owner{path, std::string(table)};
  }
}

}  // namespace tabulon
