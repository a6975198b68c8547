// The idiomatic style: exact types, pointers for NULL and defaults, gofmt
// layout.
#ifndef TABULON_MODEL_IDIOMATIC_STYLE_HPP_
#define TABULON_MODEL_IDIOMATIC_STYLE_HPP_

#include <string_view>

#include "model/model_style.hpp"

namespace tabulon {

inline constexpr std::string_view kIdiomaticStyleName = "idiomatic";

const ModelStyle& idiomaticStyle();

}  // namespace tabulon

#endif  // TABULON_MODEL_IDIOMATIC_STYLE_HPP_
