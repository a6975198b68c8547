// What the EXTRA of a column says about who writes it.
#ifndef TABULON_MODEL_COLUMN_EXTRA_HPP_
#define TABULON_MODEL_COLUMN_EXTRA_HPP_

#include "schema/column_info.hpp"

namespace tabulon {

// Whether the server computes the column from others (EXTRA "VIRTUAL
// GENERATED", "STORED GENERATED", or MariaDB's older "PERSISTENT
// GENERATED"): it refuses any value written to it.
bool isGeneratedColumn(const ColumnInfo& col);

// Whether the server sets the column whenever an UPDATE changes the row
// (EXTRA holds "on update", in any case: ON UPDATE CURRENT_TIMESTAMP).
bool updatesOnWrite(const ColumnInfo& col);

}  // namespace tabulon

#endif  // TABULON_MODEL_COLUMN_EXTRA_HPP_
