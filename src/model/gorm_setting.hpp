// A value inside a gorm struct tag, in every style.
#ifndef TABULON_MODEL_GORM_SETTING_HPP_
#define TABULON_MODEL_GORM_SETTING_HPP_

#include <string>
#include <string_view>

namespace tabulon {

// Appends `value` as the value of one setting of a gorm tag. GORM cuts the
// tag at every ";" and joins a piece that ends in a backslash to the next
// one, so each ";" is written "\;" and read back as part of the value: the
// default "0;primaryKey" gives "0\;primaryKey", never a primaryKey setting.
// Nothing else is escaped; a value that ends in a backslash would swallow
// the separator after it, which checkModelSafety refuses.
void appendGormSettingValue(std::string& tag, std::string_view value);

}  // namespace tabulon

#endif  // TABULON_MODEL_GORM_SETTING_HPP_
