#pragma once

#include <map>
#include <string>
#include <vector>

#include "morvath/core/cursors/feature_cursor_adapter.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

/// A workspace that can do nothing, for a test to add the interfaces it needs.
class StubWorkspace : public Implements<IWorkspace> {
 public:
  HRESULT get_ConnectionProperties(IPropertySet**) override { return E_NOTIMPL; }
  HRESULT get_WorkspaceFactory(IWorkspaceFactory**) override { return E_NOTIMPL; }
  HRESULT get_Datasets(qeltDatasetType, IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetNames(qeltDatasetType, IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT get_PathName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Type(qeltWorkspaceType*) override { return E_NOTIMPL; }
  HRESULT IsDirectory(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Exists(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT ExecuteSQL(TextView) override { return E_NOTIMPL; }
};

/// The least that derives from `FdbClass`, for tests of the base itself and of rows: it keeps rows
/// in a map, and can update and delete them by id.
class StubClass : public FdbClass {
 public:
  /// A class named "Things", opened without a record; a feature class when it has a shape field.
  explicit StubClass(IFields* fields);

  /// A new row object with the values of a stored row, which is first added when there is none.
  IRowPtr Fetch(int64_t oid);

  HRESULT get_Workspace(IWorkspace** answer) override { return Answer(answer, workspace); }
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override;
  HRESULT UpdateBasic(IQueryFilter* filter, VARIANT_BOOL, ICursor** cursor) override;
  bool IsVornAst() const override { return isVornast; }
  void ResetMembers() override { FdbClass::ResetMembers(); }

  HRESULT get_FullName(IName**) override { return E_NOTIMPL; }
  HRESULT get_BrowseName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_BrowseName(TextView) override { return E_NOTIMPL; }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT CanCopy(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Copy(TextView, IWorkspace*, IDataset**) override { return E_NOTIMPL; }
  HRESULT CanDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT CanRename(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT DeleteSelf() override { return E_NOTIMPL; }
  HRESULT get_CanEdit(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_CanAlterSpatialReference(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_Indexes(IIndexes**) override { return E_NOTIMPL; }
  HRESULT AddIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT DeleteIndex(IIndex*) override { return E_NOTIMPL; }
  HRESULT DeleteSearchedRows(IQueryFilter*) override { return E_NOTIMPL; }
  HRESULT Truncate() override { return E_NOTIMPL; }
  HRESULT WriteRowsBasicBufferErrors(ISet*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT RemoveRowsBasicBufferErrors(ISet*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT DeleteSearchedRowsBasic(IQueryFilter*) override { return E_NOTIMPL; }
  HRESULT DeleteSearchedRowsInBatch(IQueryFilter*) override { return E_NOTIMPL; }
  HRESULT RowCountBasic(IQueryFilter*, int64_t*) override { return E_NOTIMPL; }
  HRESULT SearchBasic(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT InsertBasic(VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT CanParentDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT AddGlobalID(TextView) override { return E_NOTIMPL; }
  HRESULT DeleteGlobalID() override { return E_NOTIMPL; }
  HRESULT AlterFieldName(TextView, TextView) override { return E_NOTIMPL; }
  HRESULT AlterFieldType(TextView, qeltFieldType) override { return E_NOTIMPL; }
  HRESULT AlterFieldLength(TextView, int32_t) override { return E_NOTIMPL; }
  HRESULT AlterFieldNullable(TextView, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT ChangeSpatialReference(ISpatialReference*) override { return E_NOTIMPL; }
  HRESULT ChangePrecision(ISpatialReference*, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT AddField(IField*) override { return E_NOTIMPL; }
  HRESULT DeleteField(IField*) override { return E_NOTIMPL; }
  HRESULT RenameStoredTable(TextView, TextView) override { return E_NOTIMPL; }
  HRESULT StoreExtent(IEnvelope*) override { return E_NOTIMPL; }
  HRESULT ComputeExtent(IEnvelope**) override { return E_NOTIMPL; }
  HRESULT StoreSpatialReference(ISpatialReference*, bool) override { return E_NOTIMPL; }
  HRESULT CreateSystemTableQuery(IQueryDef**) override { return E_NOTIMPL; }
  HRESULT SearchSystemTable(IQueryDef*, bool, ICursor**) override { return E_NOTIMPL; }

  IWorkspacePtr workspace = MakeObject<StubWorkspace>();
  bool isVornast = true;
  std::map<int64_t, std::vector<Variant>> stored;
  HRESULT writeResult = S_OK;  ///< a failure here refuses every write
};

/// Hands out the given rows, and then answers `end`.
class ListCursor : public FeatureCursorAdapter {
 public:
  explicit ListCursor(std::vector<IRowPtr> rows, HRESULT end = S_FALSE)
      : rows_(std::move(rows)), end_(end) {}

  HRESULT NextRow(IRow** row) override {
    *row = nullptr;
    return next_ < rows_.size() ? Answer(row, rows_[next_++]) : end_;
  }
  HRESULT get_Fields(IFields**) override { return E_NOTIMPL; }
  HRESULT UpdateRow(IRow*) override { return E_NOTIMPL; }
  HRESULT DeleteRow() override { return E_NOTIMPL; }
  HRESULT InsertRow(IRowBuffer*, VARIANT*) override { return E_NOTIMPL; }
  HRESULT Flush() override { return S_OK; }

 protected:
  const std::vector<IRowPtr> rows_;
  size_t next_ = 0;

 private:
  const HRESULT end_;
};

/// The value of a field; a failure to read it fails the test.
Variant ValueAt(IRowBuffer* row, int32_t index);

}  // namespace morvath
