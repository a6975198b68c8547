/*
 * Both checks lower-case Extra first, so "VIRTUAL GENERATED" and "virtual generated" match alike,
 * and find the words anywhere in the text.
 */
#include "model/column_extra.hpp"

#include <string>

#include "text/unicode.hpp"

namespace tabulon {

bool isGeneratedColumn(const ColumnInfo& col) {
  const std::string extra = lowerCaseText(col.Extra);
  for (const char* kind : {"virtual generated", "stored generated", "persistent generated"}) {
    if (extra.find(kind) != std::string::npos) return true;
  }
  return false;
}

bool updatesOnWrite(const ColumnInfo& col) {
  return lowerCaseText(col.Extra).find("on update") != std::string::npos;
}

}  // namespace tabulon
