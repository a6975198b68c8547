/*
 * Holds the list of model styles and answers lookups over it: a style by name, the largest
 * recognitionBytes any style needs, and whether any style recognises a file's head.
 */
#include "model/model_style.hpp"

#include <algorithm>
#include <array>

#include "model/classic_style.hpp"
#include "model/idiomatic_style.hpp"

namespace tabulon {
namespace {

// Every style the configuration can name, the default first.
const std::array<const ModelStyle*, 2>& styles() {
  // Built once on first use; its order makes classic the default that findModelStyle("") returns.
  static const std::array<const ModelStyle*, 2> all = {&classicStyle(), &idiomaticStyle()};
  return all;
}

}  // namespace

std::span<const ModelStyle* const> modelStyles() { return styles(); }

const ModelStyle* findModelStyle(std::string_view name) {
  if (name.empty()) return styles().front();
  for (const ModelStyle* style : styles()) {
    if (style->name() == name) return style;
  }
  // Names compare exactly, so "Classic" finds nothing.
  return nullptr;
}

std::size_t modelRecognitionBytes() {
  std::size_t bytes = 0;
  for (const ModelStyle* style : styles()) bytes = std::max(bytes, style->recognitionBytes());
  return bytes;
}

bool recognisesModel(std::string_view head) {
  return std::ranges::any_of(styles(),
                             [&](const ModelStyle* style) { return style->recognises(head); });
}

}  // namespace tabulon
