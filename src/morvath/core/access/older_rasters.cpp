/*
 * Tests the cheap conditions first, the field and the row count, and reads the single row only
 * when both hold; a failed call counts as "no".
 */
#include "morvath/core/access/older_rasters.h"

#include "morvath/core/queries/filter_makers.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/variant.h"

namespace morvath::FdaCoreUtil {

bool Is8XRasterDataset(IDataset* dataset) {
  constexpr TextView kNameField = u"name";
  const ITablePtr table(dataset);
  int32_t index = -1;
  if (!table || FAILED(table->FindField(kNameField, &index)) || index == -1) return false;
  int64_t count = 0;
  if (FAILED(table->RowCount(nullptr, &count)) || count != 1) return false;

  ICursorPtr cursor;
  IRowPtr row;
  Variant name;
  // `NextRow` must give exactly S_OK: S_FALSE also passes SUCCEEDED, but means that there is no
  // row to read.
  return SUCCEEDED(table->Search(MakeQueryFilter({}, kNameField), VARIANT_TRUE, &cursor)) &&
         cursor->NextRow(&row) == S_OK && SUCCEEDED(row->get_Value(index, &name)) &&
         EqualsNoCase(TextOf(name), u"QELT_WYXRASTERDATASET");
}

}  // namespace morvath::FdaCoreUtil
