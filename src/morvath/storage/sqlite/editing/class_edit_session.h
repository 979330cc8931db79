#pragma once

#include <cstdint>
#include <vector>

#include "morvath/model/classes/table.h"
#include "morvath/model/editing/edit_session.h"
#include "morvath/platform/com/implements.h"

namespace morvath::sqlite {

class SqliteTable;

/// One class's share of an edit session of a SQLite workspace. The workspace runs the session and
/// its journal; this object answers for the class: what the last undo or redo did to its rows, what
/// the session changed, and the class's rows as storage has them, for the cursors of the session.
///
/// It is bound to its class from `InitEditSession` until `StopEditing`. The class holds the object
/// for as long as it is bound, so the object does not hold the class.
class SqliteClassEditSession final
    : public Implements<IClassEditSession, ITable, ILastUndoRedoInfo, IEditSessionChanges> {
 public:
  // IClassEditSession
  HRESULT InitEditSession(ITable* table) override;
  HRESULT StartEditing(VARIANT_BOOL withUndoRedo) override;
  HRESULT StopEditing(VARIANT_BOOL saveEdits) override;
  HRESULT StartEditOperation() override;
  HRESULT StopEditOperation() override;
  HRESULT AbortEditOperation() override;
  HRESULT HasUndos(VARIANT_BOOL* hasUndos) override;
  HRESULT UndoEditOperation() override;
  HRESULT HasRedos(VARIANT_BOOL* hasRedos) override;
  HRESULT RedoEditOperation() override;
  HRESULT DisableUndoRedo() override;
  HRESULT EnableUndoRedo() override;
  HRESULT FilterOriginalRows(IFIDSet* ids) override;
  HRESULT KeepLogApart(ITable* log) override;

  // IClass
  HRESULT FindField(TextView name, int32_t* index) override;
  HRESULT get_Fields(IFields** fields) override;
  HRESULT get_Indexes(IIndexes** indexes) override;
  HRESULT AddField(IField* field) override;
  HRESULT DeleteField(IField* field) override;
  HRESULT AddIndex(IIndex* index) override;
  HRESULT DeleteIndex(IIndex* index) override;
  HRESULT get_HasOID(VARIANT_BOOL* hasOid) override;
  HRESULT get_OIDFieldName(BSTR* name) override;
  HRESULT get_CLSID(IUID** classId) override;
  HRESULT get_EXTCLSID(IUID** classId) override;
  HRESULT get_Extension(IUnknown** extension) override;
  HRESULT get_ExtensionProperties(IPropertySet** properties) override;

  // ITable: the rows as storage has them, without the class's pool or pending rows.
  HRESULT CreateRow(IRow** row) override;
  HRESULT GetRow(int64_t oid, IRow** row) override;
  HRESULT GetRows(const VARIANT& oids, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override;
  HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) override;
  HRESULT DeleteSearchedRows(IQueryFilter* filter) override;
  HRESULT RowCount(IQueryFilter* filter, int64_t* count) override;
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
  HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) override;
  HRESULT Select(IQueryFilter* filter, qeltSelectionType type, qeltSelectionOption option,
                 IWorkspace* container, ISelectionSet** selection) override;

  // ILastUndoRedoInfo
  HRESULT GetUndoRedoInfoActive(VARIANT_BOOL* active) override;
  HRESULT GetDeleteCount(int64_t* count) override;
  HRESULT GetDeleteOIDS(int64_t count, int64_t* oids) override;
  HRESULT GetUpdateCount(int64_t* count) override;
  HRESULT GetUpdateOIDS(int64_t count, int64_t* oids) override;

  // IEditSessionChanges
  HRESULT GetChangedRowsFIDs(qeltEditDataChangesType type, VARIANT_BOOL inserts,
                             VARIANT_BOOL updates, VARIANT_BOOL deletes,
                             IPropertySet** idSets) override;
  HRESULT get_HasChanges(qeltEditDataChangesType type, VARIANT_BOOL* hasChanges) override;
  HRESULT GetReadonlyBaseTableRow(int64_t oid, ICursor** cursor, IRow** row) override;
  HRESULT SearchBaseTableUnPooled(IQueryFilter* filter, VARIANT_BOOL recycling,
                                  ICursor** cursor) override;

 private:
  HRESULT CheckBound() const;
  /// Calls `call(SqliteTable&)` on the class it is bound to.
  template <class Call>
  HRESULT Forward(Call call) {
    RETURN_IF_FAILED(CheckBound());
    return call(*table_);
  }
  /// Takes up what the workspace's last undo or redo did to the class's rows.
  HRESULT NoteLastChanges();

  SqliteTable* table_ = nullptr;
  bool started_ = false;
  bool infoActive_ = false;
  std::vector<int64_t> removed_;
  std::vector<int64_t> written_;
};

}  // namespace morvath::sqlite
