// Configuration keys compared without regard to case.
#ifndef TABULON_CONFIG_KEY_FOLDING_HPP_
#define TABULON_CONFIG_KEY_FOLDING_HPP_

#include <string>
#include <string_view>

namespace tabulon {

// `text` with Unicode simple case folding applied code point by code point;
// two keys that fold to the same text match without regard to case. `text`
// must be well-formed UTF-8, as the JSON parser hands keys over.
std::u32string foldKeyCase(std::string_view text);

}  // namespace tabulon

#endif  // TABULON_CONFIG_KEY_FOLDING_HPP_
