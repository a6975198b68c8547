// The classic style: the original layout, byte for byte; the default.
#ifndef TABULON_MODEL_CLASSIC_STYLE_HPP_
#define TABULON_MODEL_CLASSIC_STYLE_HPP_

#include <string_view>

#include "model/model_style.hpp"

namespace tabulon {

inline constexpr std::string_view kClassicStyleName = "classic";

const ModelStyle& classicStyle();

}  // namespace tabulon

#endif  // TABULON_MODEL_CLASSIC_STYLE_HPP_
