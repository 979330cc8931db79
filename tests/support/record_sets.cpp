/*
 * Fills a new record set row by row through one reused buffer and an insert cursor; a failed step
 * is recorded as a test failure and the code goes on.
 */
#include "support/record_sets.h"

#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"

namespace morvath {

IRecordSetPtr MakeRecords(IFields* fields, const Rows& rows, bool exceeded, IPropertySet* aliases) {
  const auto records = CreateObject<IRecordSetInit>(kRecordSetClass);
  EXPECT_OK(records->CreateTable(fields, nullptr));
  EXPECT_OK(records->put_DisplayFieldName(u"name"));
  if (aliases) {
    EXPECT_OK(records->putref_FieldAliases(aliases));
  }
  IRowBufferPtr buffer;
  ICursorPtr inserter;
  EXPECT_OK(records->CreateRowBuffer(&buffer));
  EXPECT_OK(records->Insert(&inserter));
  for (const auto& row : rows) {
    // A row {7, "a", 3} gets the id 7, then "a" in field 1 and 3 in field 2. An empty row would
    // break row[0], and a short one sets nothing in the shared buffer's later fields.
    EXPECT_OK(IRowBufferImplPtr(buffer)->put_InternalObjectID(row[0].AsInt64()));
    for (size_t i = 1; i < row.size(); ++i) EXPECT_OK(buffer->put_Value(int32_t(i), row[i]));
    EXPECT_OK(inserter->InsertRow(buffer, nullptr));
  }
  EXPECT_OK(records->put_ExceededTransferLimit(exceeded));
  return IRecordSetPtr(records);
}

}  // namespace morvath
