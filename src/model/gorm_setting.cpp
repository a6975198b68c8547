/*
 * Appends a gorm setting value with a backslash before every semicolon.
 */
#include "model/gorm_setting.hpp"

namespace tabulon {

void appendGormSettingValue(std::string& tag, std::string_view value) {
  for (const char c : value) {
    if (c == ';') tag += '\\';
    tag += c;
  }
}

}  // namespace tabulon
