/*
 * Folds a key's case by decoding UTF-8 into code points and applying ICU's default case folding to
 * each, producing UTF-32 text.
 */
#include "config/key_folding.hpp"

#include <unicode/uchar.h>

#include <cstddef>

#include "text/utf8.hpp"

namespace tabulon {

std::u32string foldKeyCase(std::string_view text) {
  std::u32string folded;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto c = static_cast<UChar32>(decodeUtf8(text, pos));
    folded += static_cast<char32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
  }
  return folded;
}

}  // namespace tabulon
