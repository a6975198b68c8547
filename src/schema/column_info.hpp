// One row of column metadata as the server reports it.
#ifndef TABULON_SCHEMA_COLUMN_INFO_HPP_
#define TABULON_SCHEMA_COLUMN_INFO_HPP_

#include <string>

namespace tabulon {

// A text together with a validity flag: Valid is false when the database
// value was NULL, and String is then empty.
struct NullableText {
  std::string String = {};
  bool Valid = false;

  friend bool operator==(const NullableText&, const NullableText&) = default;
};

// Every member starts empty, so a record can be written with designated
// initialisers that name only what matters.
struct ColumnInfo {
  std::string ColumnName = {};      // COLUMN_NAME
  std::string DataType = {};        // DATA_TYPE, e.g. "varchar", no length
  std::string IsNullable = {};      // IS_NULLABLE: "YES" or "NO"
  std::string ColumnKey = {};       // COLUMN_KEY: "PRI", "UNI", "MUL" or empty
  NullableText ColumnDefault = {};  // COLUMN_DEFAULT
  std::string ColumnComment = {};   // COLUMN_COMMENT
  std::string Extra = {};           // EXTRA, e.g. "auto_increment"
  std::string ColumnType = {};      // COLUMN_TYPE, e.g. "int(10) unsigned"; read
                                    // only by the full column query

  friend bool operator==(const ColumnInfo&, const ColumnInfo&) = default;
};

}  // namespace tabulon

#endif  // TABULON_SCHEMA_COLUMN_INFO_HPP_
