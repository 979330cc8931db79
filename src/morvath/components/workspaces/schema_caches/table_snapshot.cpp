/*
 * Copies one system table out of the database and then answers lookups from memory. Load queries
 * all rows through SQL, appends them to a record table, and reads that table back through a cursor
 * to build the list of values by column name. Both forms share one numbering: the row at index i
 * of the list was built from record i, so Select can test the list and hand the matching indexes
 * to a cursor over the records. Load has to come before Select, which fails with E_UNEXPECTED
 * while there is no record table.
 */
#include "morvath/components/workspaces/schema_caches/table_snapshot.h"

#include <numeric>

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/cursors/feature_cursor_adapter.h"
#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/rows/field_maps.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/query_def.h"

namespace morvath {
namespace {

// Shares ownership of the records, so a cursor stays usable after its snapshot is loaded again or
// destroyed: Load puts a new record table in place and does not alter the old one.
class RecordCursor final : public FeatureCursorAdapter {
 public:
  RecordCursor(std::shared_ptr<const RecordTable> records, std::vector<size_t> positions)
      : records_(std::move(records)), positions_(std::move(positions)) {}

  HRESULT get_Fields(IFields** fields) override { return Answer(fields, records_->Fields()); }

  HRESULT NextRow(IRow** row) override {
    RETURN_IF_FAILED(ClearOut(row));
    if (next_ == positions_.size()) return S_FALSE;
    // A new row per call, so a row the caller still holds is not overwritten by the next one.
    IRowPtr made;
    RETURN_IF_FAILED(records_->CreateRow(&made));
    RETURN_IF_FAILED(records_->Read(positions_[next_++], made));
    return Answer(row, made);
  }

  HRESULT InsertRow(IRowBuffer*, VARIANT*) override { return kErrorCursorInvalidOperation; }
  HRESULT UpdateRow(IRow*) override { return kErrorCursorInvalidOperation; }
  HRESULT DeleteRow() override { return kErrorCursorInvalidOperation; }
  HRESULT Flush() override { return S_OK; }

 private:
  bool HasFeatures() const override { return records_->HasShapes(); }

  const std::shared_ptr<const RecordTable> records_;
  const std::vector<size_t> positions_;
  size_t next_ = 0;
};

ColumnList ColumnNames(const std::vector<IFieldPtr>& fields) {
  ColumnList names;
  for (const IFieldPtr& field : fields) names.push_back(NameOf(field));
  return names;
}

/// Null, with S_OK, when the database lacks the table.
HRESULT QueryWholeTable(IWorkspace* workspace, TextView baseName, ICursor** cursor) {
  const SystemTable table(workspace, baseName);
  RETURN_IF_FAILED(table.Status());
  const IWorkspaceSchemaImplPtr schema(workspace);
  const IFeatureWorkspacePtr features(workspace);
  if (!schema || !features) return E_NOINTERFACE;
  VARIANT_BOOL exists = VARIANT_FALSE;
  RETURN_IF_FAILED(schema->HasTable(table.Name(), &exists));
  if (!exists) return S_OK;
  IQueryDefPtr query;
  RETURN_IF_FAILED(features->CreateQueryDef(&query));
  RETURN_IF_FAILED(query->put_Tables(table.Name()));
  RETURN_IF_FAILED(query->put_SubFields(u"*"));
  return query->Evaluate(cursor);
}

}  // namespace

HRESULT MakeRecordCursor(std::shared_ptr<const RecordTable> records, std::vector<size_t> positions,
                         ICursor** cursor) {
  return Answer(cursor, MakeObject<RecordCursor>(std::move(records), std::move(positions)));
}

/// The rows of the table, read by SQL: opening the table as a class would ask the caches again.
HRESULT TableSnapshot::Load(IWorkspace* workspace, TextView baseName) {
  auto records = std::make_shared<RecordTable>();
  std::vector<SystemRow> rows;

  ICursorPtr cursor;
  if (!baseName.IsNull()) RETURN_IF_FAILED(QueryWholeTable(workspace, baseName, &cursor));
  if (!cursor) {
    records_ = std::move(records);
    rows_.clear();
    return S_OK;
  }

  const std::vector<IFieldPtr> fields = FieldList(ObjectOf(cursor, &ICursor::get_Fields));
  const IPropertySetPtr renamed = MakePropertySet();
  RETURN_IF_FAILED(records->Define(fields, *renamed));
  std::vector<int32_t> everyField;
  // Maps each column to itself, as the records have the cursor's own fields in the same order.
  RETURN_IF_FAILED(FdaCoreUtil::SetupIdentityFieldMap(records->Fields(), everyField));
  RETURN_IF_FAILED(
      ForEachRow(cursor, [&](IRow* row) { return records->Append(*row, everyField, nullptr); }));

  // Positions of all records in stored order, so three rows give 0, 1, 2. Another order would
  // break the numbering that Select relies on.
  std::vector<size_t> all(records->RowCount());
  std::iota(all.begin(), all.end(), size_t{0});
  ICursorPtr copies;
  RETURN_IF_FAILED(MakeRecordCursor(records, std::move(all), &copies));
  RETURN_IF_FAILED(ForEachSystemRow(copies, ColumnNames(fields),
                                    [&](const SystemRow& row) { rows.push_back(row); }));

  // The members change only after each step has succeeded, so a failed load keeps the previous
  // snapshot whole.
  records_ = std::move(records);
  rows_ = std::move(rows);
  return S_OK;
}

// The pointer leads into the loaded rows and is valid until the next Load replaces them.
const SystemRow* TableSnapshot::Find(const Match& match) const {
  for (const SystemRow& row : rows_) {
    if (match(row)) return &row;
  }
  return nullptr;
}

HRESULT TableSnapshot::Select(const Match& match, ICursor** cursor) const {
  RETURN_IF_FAILED(ClearOut(cursor));
  std::vector<size_t> positions;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (match(rows_[i])) positions.push_back(i);
  }
  if (!records_) return E_UNEXPECTED;
  return MakeRecordCursor(records_, std::move(positions), cursor);
}

}  // namespace morvath
