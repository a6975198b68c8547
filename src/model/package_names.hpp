// The names a model file declares in its Go package, derived from its
// struct name.
#ifndef TABULON_MODEL_PACKAGE_NAMES_HPP_
#define TABULON_MODEL_PACKAGE_NAMES_HPP_

#include <string>
#include <string_view>
#include <vector>

namespace tabulon {

// The names a model file whose struct is `struct_name` declares in its
// package, in the styles that write the struct with its configuration
// struct and two functions: S, S + "Config", "Get" + S + "Config" and
// "New" + S + "Model".
std::vector<std::string> packageLevelNames(std::string_view struct_name);

// The struct names whose files declare `name` (see packageLevelNames),
// views into `name`: `name` itself, and what stands between the affixes of
// each derived name that `name` has, when that is not empty.
std::vector<std::string_view> structsDeclaring(std::string_view name);

}  // namespace tabulon

#endif  // TABULON_MODEL_PACKAGE_NAMES_HPP_
