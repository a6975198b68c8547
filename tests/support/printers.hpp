// Readable test failure output for the records the tests compare.
#ifndef TABULON_TESTS_SUPPORT_PRINTERS_HPP_
#define TABULON_TESTS_SUPPORT_PRINTERS_HPP_

#include <ostream>

#include "schema/column_info.hpp"

namespace tabulon {

inline void PrintTo(const NullableText& t, std::ostream* os) {
  if (t.Valid) {
    *os << '"' << t.String << '"';
  } else {
    *os << "NULL";
  }
}

inline void PrintTo(const ColumnInfo& c, std::ostream* os) {
  *os << "{" << c.ColumnName << ", " << c.DataType << ", " << c.IsNullable << ", " << c.ColumnKey
      << ", ";
  PrintTo(c.ColumnDefault, os);
  *os << ", \"" << c.ColumnComment << "\", " << c.Extra << "}";
}

}  // namespace tabulon

#endif  // TABULON_TESTS_SUPPORT_PRINTERS_HPP_
