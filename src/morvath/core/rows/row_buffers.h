#pragma once

#include <cstdint>

#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"

namespace morvath {

/// Where the fields are that a row object must know; -1 for none.
struct RowFieldIndexes {
  int32_t oid = -1;
  int32_t shape = -1;
  int32_t area = -1;
  int32_t length = -1;

  bool operator==(const RowFieldIndexes&) const = default;
};

/// Ours for a table with these fields: the class of features, of objects or of plain rows.
const GUID& PlainRowClassFor(const RowFieldIndexes& indexes);

/// A row of null values for a cursor to fill. `table` may be null.
HRESULT CreateRowObject(const GUID& rowClassId, ITable* table, IFields* fields,
                        const RowFieldIndexes& indexes, IRow** row);
/// Sets up a row object that `CreateRowObject` made as a new one would be: null values, of
/// `table`, which may be null, with `fields` and `indexes`.
HRESULT InitRowObject(IRowBufferState& row, ITable* table, IFields* fields,
                      const RowFieldIndexes& indexes);

namespace FdaCoreUtil {

/// Gives each value its first one: null where that is allowed, else zero, a blank or the null GUID.
HRESULT SetupRowBuffer(IFields* fields, IRowBuffer* buffer);

/// A row of the class with its first values. E_FAIL when the class is not available, or makes no
/// features although `isFeature` asks for one.
HRESULT CreateRowBuffer(ITable* table, IFields* fields, const GUID& rowClassId, bool isFeature,
                        int32_t oidIndex, int32_t shapeIndex, int32_t areaIndex,
                        int32_t lengthIndex, IRowBuffer** buffer);

/// A buffer of the table that has none of the behaviour of a custom row class. It holds the values
/// of `source`, or without one the table's defaults.
HRESULT CreateBasicRowBuffer(ITable* table, IRow* source, IRowBuffer** buffer);
HRESULT CreateBasicRowBuffer(ITable* table, IRowBuffer** buffer);

}  // namespace FdaCoreUtil
}  // namespace morvath
