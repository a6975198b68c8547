#include "run/declared_names.hpp"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "text/go_quote.hpp"

namespace tabulon {
namespace {

// "out/model", "./out/model" and "out//model/" are one package.
std::string packageKey(const std::string& dir) {
  return std::filesystem::path(dir).lexically_normal().string();
}

// The file within its package. Two paths are taken for one file when the
// 64-bit hashes of their names agree, which for two different names is a
// chance of one in 2^64.
std::uint64_t fileKey(std::string_view path) {
  return std::hash<std::string_view>{}(path.substr(path.rfind('/') + 1));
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

Result<void> DeclaredNames::check(const std::string& dir, const std::string& path,
                                  std::string_view table, const ModelStyle& style,
                                  std::string_view struct_name) const {
  const auto package = by_dir_.find(packageKey(dir));
  if (package == by_dir_.end()) return {};
  if (package->second.full()) {
    return fail("too many model files in " + dir + " to keep the names they declare apart");
  }
  const std::uint64_t file = fileKey(path);
  for (const std::string& name : style.declaredNames(struct_name)) {
    for (const std::string_view other_struct : structsDeclaringInAnyStyle(name)) {
      if (const auto other = package->second.tableDeclaring(other_struct, file)) {
        return fail("tables " + quoteText(*other) + " and " + quoteText(table) + " both declare " +
                    name + " in " + dir);
      }
    }
  }
  return {};
}

void DeclaredNames::record(const std::string& dir, const std::string& path, std::string_view table,
                           std::string_view struct_name) {
  by_dir_[packageKey(dir)].add(fileKey(path), struct_name, table);
}

}  // namespace tabulon
