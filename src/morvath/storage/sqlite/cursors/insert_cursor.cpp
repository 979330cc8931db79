#include "morvath/storage/sqlite/cursors/insert_cursor.h"

#include <algorithm>

#include "morvath/core/errors/chain_error.h"
#include "morvath/model/errors/general.h"
#include "morvath/platform/com/guid_text.h"

namespace morvath::sqlite {
namespace {

bool WasSet(IRowBuffer& buffer, int32_t field) {
  VARIANT_BOOL changed = VARIANT_TRUE;
  if (const IRowFieldChangesPtr changes{&buffer}) changes->get_FieldChanged(field, &changed);
  return changed;
}

}  // namespace

InsertCursor::InsertCursor(SqliteWorkspace& workspace, RowShape shape, bool buffering,
                           std::unique_ptr<RowWriter> writer)
    : Implements(workspace, std::move(shape)), buffering_(buffering), writer_(std::move(writer)) {
  const Columns& columns = writer_->Table().columns;
  const auto globalId = std::ranges::find(columns, qeltFieldTypeGlobalID, &Column::type);
  if (globalId != columns.end()) globalIdColumn_ = static_cast<int32_t>(globalId - columns.begin());
}

HRESULT InsertCursor::SettleGlobalId(IRowBuffer& buffer, bool keepIdentity) {
  Variant& value = values_.Values()[globalIdColumn_];
  const int32_t field = values_.FieldOf(globalIdColumn_);
  const bool hasOne = ParseGuid(TextOf(value)).value_or(GUID{}) != GUID{};
  if (!hasOne || !(keepIdentity || WasSet(buffer, field))) value = GuidToText(NewGuid());
  if (field < 0) return S_OK;

  // Not marked as set, it is replaced when the buffer is inserted again.
  const IRowBufferImplPtr internal(&buffer);
  const IRowBufferChangeMarksPtr marks(&buffer);
  if (!internal || !marks) return S_OK;
  RETURN_IF_FAILED(internal->put_InternalGlobalID(field, TextOf(value)));
  return marks->put_FieldChanged(field, VARIANT_FALSE);
}

HRESULT InsertCursor::Insert(IRowBuffer* buffer, bool keepIdentity, int64_t& id) {
  if (!buffer) return E_POINTER;
  RETURN_IF_FAILED(CheckValid());
  const FreshEvaluation fresh(buffer);
  if (Events()) {
    const int32_t idField = shape_.indexes.oid;
    Variant given;
    if (keepIdentity && idField >= 0) buffer->get_Value(idField, &given);
    RETURN_IF_FAILED(Events()->FireOnPreCursorInsert(buffer, given.AsInt64(-1)));
  }
  RETURN_IF_FAILED(values_.Read(*buffer, [](int32_t) { return true; }));
  if (const int32_t idColumn = writer_->Table().idColumn; idColumn >= 0) {
    Variant& givenId = values_.Values()[idColumn];
    if (!keepIdentity) givenId.Clear();
    if (keepIdentity && givenId.AsInt64(-1) < 0) {
      return FdaCoreUtil::ChainError(kErrorNegativeObjectId, ICursor::kId);
    }
  }
  if (globalIdColumn_ >= 0) RETURN_IF_FAILED(SettleGlobalId(*buffer, keepIdentity));
  RETURN_IF_FAILED(Write(buffering_, [&] { return writer_->Insert(values_.Values(), id); }));
  return Events() ? Events()->FireOnCursorInsert(buffer, id) : S_OK;
}

HRESULT InsertCursor::InsertRow(IRowBuffer* buffer, VARIANT* id) {
  ClearOut(id);
  int64_t given = 0;
  RETURN_IF_FAILED(Insert(buffer, false, given));
  const TableSchema& table = writer_->Table();
  if (!id || table.idColumn < 0) return S_OK;
  return table.columns[table.idColumn].Has64BitIds() ? Answer(id, given)
                                                     : Answer(id, static_cast<int32_t>(given));
}

HRESULT InsertCursor::InsertRowWithOID(IRowBuffer* buffer) {
  int64_t id = 0;
  return Insert(buffer, true, id);
}

HRESULT InsertCursor::InsertRowPreservingIdentity(IRowBuffer* buffer) {
  return InsertRowWithOID(buffer);
}

}  // namespace morvath::sqlite
