/*
 * Keeps a result in memory and hands it out through cursors. The set and its cursors share one
 * RecordTable by shared pointer, so a new table in the set leaves open cursors on the old rows,
 * while rows appended to the same table also show up in cursors already open on it. A table
 * without fields stands for a set that is not initialized, and no cursor is opened on it. Filling
 * from a cursor builds a new table, puts the old one back on failure, and then turns the workspace
 * back to the version asked for.
 */
#include <memory>
#include <utility>

#include "morvath/components/rows/record_table.h"
#include "morvath/components/values/accessors.h"
#include "morvath/core/cursors/feature_cursor_adapter.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/rows/field_maps.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

using RecordTablePtr = std::shared_ptr<RecordTable>;

class RecordCursor final : public Implements<FeatureCursorAdapter, ICursorTransferLimit> {
 public:
  // kRead makes a row for each call, kRecycle fills one row again and again, and kInsert takes
  // rows in but gives none out.
  enum class Mode { kRead, kRecycle, kInsert };

  // The body uses `table_` because `table` has been moved from by then. Open has already checked
  // that the table has fields to map.
  RecordCursor(RecordTablePtr table, Mode mode) : table_(std::move(table)), mode_(mode) {
    FdaCoreUtil::SetupIdentityFieldMap(table_->Fields(), everyField_);
  }

  HRESULT get_Fields(IFields** fields) override { return Answer(fields, table_->Fields()); }

  HRESULT NextRow(IRow** row) override {
    RETURN_IF_FAILED(ClearOut(row));
    if (mode_ == Mode::kInsert) return kErrorCursorInvalidOperation;
    // Equality is enough: `next_` grows by one at a time and a table loses no rows. A cursor at
    // the end stays there, and goes on if rows are appended later.
    if (next_ == table_->RowCount()) return S_FALSE;
    // In kRead mode a fresh row replaces `row_`, so rows that callers kept stay as they were. In
    // kRecycle mode the row given out before is the one that is overwritten.
    if (!row_ || mode_ == Mode::kRead) RETURN_IF_FAILED(table_->CreateRow(&row_));
    // The position moves on even if Read fails, so the next call goes to the following row.
    RETURN_IF_FAILED(table_->Read(next_++, row_));
    return Answer(row, row_);
  }

  HRESULT InsertRow(IRowBuffer* buffer, VARIANT* id) override {
    if (!buffer) return E_POINTER;
    if (mode_ != Mode::kInsert) return kErrorCursorInvalidOperation;
    // Values are taken by position, so the buffer's fields must lie in the order of the table's,
    // as those of CreateRowBuffer do.
    return table_->Append(*buffer, everyField_, id);
  }

  HRESULT UpdateRow(IRow*) override { return kErrorCursorInvalidOperation; }
  HRESULT DeleteRow() override { return kErrorCursorInvalidOperation; }
  // Nothing waits to be written, as InsertRow appends straight to the table.
  HRESULT Flush() override { return S_OK; }

  HRESULT get_ExceededTransferLimit(VARIANT_BOOL* exceeded) override {
    // Read from the shared table at the time of the call, so a flag put on it after the cursor was
    // opened is seen too.
    return Answer(exceeded, table_->exceededTransferLimit);
  }

 private:
  bool HasFeatures() const override { return table_->HasShapes(); }

  const RecordTablePtr table_;
  const Mode mode_;
  std::vector<int32_t> everyField_;
  size_t next_ = 0;
  IRowPtr row_;
};

/// The fields that rows built on `fields` carry, and their indexes.
HRESULT FindFetchedFields(IFields* fields, std::vector<IFieldPtr>& fetched,
                          std::vector<int32_t>& indexes) {
  // Stays null for fields that are no subset, and then every field counts as fetched.
  const int32_t* map = nullptr;
  if (const IFieldsSubsetPtr subset{fields}) RETURN_IF_FAILED(subset->get_FieldMap(&map));
  return ForEachField(fields, [&](int32_t index, IField* field) {
    // An entry of -1 marks a field that the rows do not carry. With a map of {0, -1, 1}, `indexes`
    // becomes {0, 2}: the positions in `fields`, not the numbers in the map.
    if (map && map[index] == -1) return;
    fetched.emplace_back(field);
    indexes.push_back(index);
  });
}

/// Rows in memory. Its cursors keep the table that they were opened on.
class RecordSet final : public Implements<IRecordSetEx, IRecordSetInit, IRecordSetFill> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kRecordSetClass); }

  HRESULT get_Fields(IFields** fields) override {
    RETURN_IF_FAILED(Answer(fields, table_->Fields()));
    // The pointer is null until CreateTable or a fill has defined the fields.
    return *fields ? S_OK : kErrorNotInitialized;
  }

  HRESULT get_IsFeatureCollection(VARIANT_BOOL* hasShapes) override {
    return Answer(hasShapes, table_->HasShapes());
  }

  HRESULT get_Count(int64_t* count) override {
    return Answer(count, static_cast<int64_t>(table_->RowCount()));
  }

  HRESULT get_Cursor(VARIANT_BOOL recycling, ICursor** cursor) override {
    return Open(recycling ? RecordCursor::Mode::kRecycle : RecordCursor::Mode::kRead, cursor);
  }

  /// The first text field, unless one was named.
  HRESULT get_DisplayFieldName(BSTR* name) override {
    if (!displayField_.empty()) return Answer(name, displayField_);
    IFields* fields = table_->Fields();
    return Answer(name, NameOf(FieldAt(fields, IndexOfFirstField(fields, qeltFieldTypeString))));
  }

  HRESULT get_FieldAliases(IPropertySet** aliases) override { return Answer(aliases, aliases_); }

  HRESULT GetCursorWithFields(VARIANT_BOOL recycling, ICursor** cursor, IFields** fields,
                              std::vector<int32_t>* positions, VARIANT_BOOL* skipOid) override {
    RETURN_IF_FAILED(ClearOut(cursor, fields, positions, skipOid));
    RETURN_IF_FAILED(get_Cursor(recycling, cursor));
    return get_Fields(fields);
  }

  HRESULT CreateTable(IFields* fields, IPropertySet** renamed) override {
    // Cleared ahead of the checks, so that a caller finds no stale pointer after a failure.
    // `renamed` itself may be null.
    if (renamed) *renamed = nullptr;
    if (!fields) return E_POINTER;
    std::vector<IFieldPtr> list;
    RETURN_IF_FAILED(
        ForEachField(fields, [&](int32_t, IField* field) { list.emplace_back(field); }));
    return ReplaceTable(list, renamed);
  }

  HRESULT CreateRowBuffer(IRowBuffer** buffer) override {
    RETURN_IF_FAILED(ClearOut(buffer));
    if (!table_->Fields()) return kErrorNotInitialized;
    IRowPtr row;
    RETURN_IF_FAILED(table_->CreateRow(&row));
    RETURN_IF_FAILED(FdaCoreUtil::SetupRowBuffer(table_->Fields(), row));
    return Answer(buffer, row);
  }

  HRESULT Insert(ICursor** cursor) override { return Open(RecordCursor::Mode::kInsert, cursor); }

  HRESULT get_TableName(BSTR* name) override { return Answer(name, name_); }

  HRESULT put_TableName(TextView name) override { return Keep(name_, name); }

  HRESULT put_DisplayFieldName(TextView name) override { return Keep(displayField_, name); }

  HRESULT putref_FieldAliases(IPropertySet* aliases) override { return Keep(aliases_, aliases); }

  HRESULT put_ExceededTransferLimit(VARIANT_BOOL exceeded) override {
    table_->exceededTransferLimit = exceeded;
    return S_OK;
  }

  HRESULT FillFromCursor(ICursor* cursor, IFields* fields) override {
    // Fill swaps in its new table before it reads the first row. If a set of 5 rows fails on the
    // third row of a fill, this pointer brings the 5 back.
    const RecordTablePtr before = table_;
    const HRESULT filled = cursor && fields ? Fill(cursor, fields) : E_POINTER;
    if (FAILED(filled)) table_ = before;
    // Runs after a failed fill and after null arguments too, so the workspace is not left at the
    // query's version. The error of the fill goes before that of the restoring.
    const HRESULT restored = RestoreVersion();
    return FAILED(filled) ? filled : restored;
  }

  HRESULT RestoreVersionAfterFill(IUnknown* enterpriseWorkspace, TextView versionName) override {
    // Only notes what to do: the version is set when FillFromCursor ends or the set is released.
    // An object of another kind leaves `workspace_` null, which makes the restoring do nothing.
    workspace_ = IEnterpriseWorkspaceImplPtr(enterpriseWorkspace);
    version_ = versionName;
    return workspace_ ? S_OK : E_INVALIDARG;
  }

 private:
  // Covers a set that is let go before it was filled. The result is dropped, as no caller is left
  // to take it.
  void FinalRelease() override { RestoreVersion(); }

  HRESULT Open(RecordCursor::Mode mode, ICursor** cursor) {
    RETURN_IF_FAILED(ClearOut(cursor));
    if (!table_->Fields()) return kErrorNotInitialized;
    return Answer(cursor, MakeObject<RecordCursor>(table_, mode));
  }

  HRESULT ReplaceTable(const std::vector<IFieldPtr>& fields, IPropertySet** renamed) {
    const IPropertySetPtr names = MakePropertySet();
    if (!names) return E_FAIL;
    // A new table is made rather than the present one defined again, because cursors may be
    // reading that one and Define counts on an object-id index still at -1. `table_` changes only
    // once Define has succeeded.
    auto table = std::make_shared<RecordTable>();
    RETURN_IF_FAILED(table->Define(fields, *names));
    table_ = std::move(table);
    return renamed ? Answer(renamed, names) : S_OK;
  }

  HRESULT Fill(ICursor* cursor, IFields* fields) {
    std::vector<IFieldPtr> fetched;
    std::vector<int32_t> indexes;
    // `fetched` and `indexes` run in parallel, and Define keeps the order of the fields, so Append
    // can read the value of table field i at `indexes[i]` of the source row.
    RETURN_IF_FAILED(FindFetchedFields(fields, fetched, indexes));
    RETURN_IF_FAILED(ReplaceTable(fetched, nullptr));
    RETURN_IF_FAILED(
        ForEachRow(cursor, [&](IRow* row) { return table_->Append(*row, indexes, nullptr); }));
    // Has to come after ReplaceTable, whose new table starts with the flag at false.
    table_->exceededTransferLimit =
        FlagOf(ICursorTransferLimitPtr(cursor), &ICursorTransferLimit::get_ExceededTransferLimit);
    return S_OK;
  }

  HRESULT RestoreVersion() {
    // The workspace is taken out of the member, so that one request is carried out once: after a
    // fill, FinalRelease finds nothing left to do.
    const IEnterpriseWorkspaceImplPtr workspace = std::move(workspace_);
    return workspace ? workspace->SetQueryVersion(version_) : S_OK;
  }

  // Holds a table from the start, and is only replaced by another one, so the methods use it
  // without a null test.
  RecordTablePtr table_ = std::make_shared<RecordTable>();
  String name_;
  String displayField_;
  IPropertySetPtr aliases_;
  IEnterpriseWorkspaceImplPtr workspace_;  // to be turned back to `version_`
  String version_;
};

const auto kRegistered = RegisterClass<RecordSet>(kRecordSetClass);

}  // namespace
}  // namespace morvath
