/*
 * Makes the record sets that hold a single number, which statistics queries return for a count or
 * for a yes-or-no answer. MakeSingleValueRecordSet reduces a cursor to 1 or 0 and leaves the
 * writing to FillSingleValue, which creates the table, fills a row buffer and inserts it.
 */
#include "morvath/sql/statistics/record_sets.h"
#include "morvath/model/workspace/workspace.h"

#include <limits>

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

IRecordSetInitPtr CreateRecordSet() { return CreateObject<IRecordSetInit>(kRecordSetClass); }

HRESULT FillSingleValue(IRecordSetInit* recordSet, const String& name, int64_t value) {
  if (!recordSet) return E_POINTER;
  const IFieldsEditPtr fields = MakeFields({MakeField(name, qeltFieldTypeInteger)});
  if (!fields) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(recordSet->CreateTable(fields, nullptr));
  IRowBufferPtr buffer;
  RETURN_IF_FAILED(recordSet->CreateRowBuffer(&buffer));
  if (!buffer) return E_FAIL;
  // 2147483647 is still stored in 32 bits, while 2147483648 goes in as a 64-bit value.
  const bool fits =
      value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
  RETURN_IF_FAILED(
      buffer->put_Value(0, fits ? Variant(static_cast<int32_t>(value)) : Variant(value)));
  ICursorPtr insert;
  RETURN_IF_FAILED(recordSet->Insert(&insert));
  if (!insert) return E_FAIL;
  Variant id;
  RETURN_IF_FAILED(insert->InsertRow(buffer, &id));
  return insert->Flush();
}

HRESULT MakeSingleValueRecordSet(ICursor* cursor, const String& name, IRecordSetInitPtr& result) {
  result = nullptr;
  if (!cursor || name.empty()) return E_INVALIDARG;
  IRowPtr row;
  // One row is enough to decide. The cursor moves past it, so it can't be read from the start
  // afterwards.
  RETURN_IF_FAILED(cursor->NextRow(&row));
  const IRecordSetInitPtr recordSet = CreateRecordSet();
  if (!recordSet) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(FillSingleValue(recordSet, name, row ? 1 : 0));
  // Set only after the fill has succeeded; on failure `result` stays null.
  result = recordSet;
  return S_OK;
}

}  // namespace morvath
