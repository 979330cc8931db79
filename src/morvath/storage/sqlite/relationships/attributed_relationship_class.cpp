#include "morvath/storage/sqlite/relationships/attributed_relationship_class.h"

#include "morvath/core/values/getters.h"
#include "morvath/datasets/relationships/attributed/fdb_attributed_relationship_class.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/errors/not_built_yet.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"

namespace morvath::sqlite {
namespace {

class SqliteAttributedRelationshipClass;

/// The intermediate table. Its rows are relationships, so it answers the interfaces of its
/// relationship class too, while that lives: the class holds the table, and the table only knows
/// the class.
class RelationshipTable final : public SqliteTable {
 public:
  using SqliteTable::SqliteTable;

  void SetOwner(SqliteAttributedRelationshipClass* owner) { owner_ = owner; }
  HRESULT SetRowClassID(const GUID& classId) { return SetCLSID(classId); }
  /// The table's own interfaces, without those of its class.
  HRESULT OwnInterface(const GUID& iid, void** object) {
    return SqliteTable::InternalQueryInterface(iid, object);
  }

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override;
  const char16_t* GetClassNameW() const override { return u"SqliteRelationshipTable"; }

  // The class answers IDatasetImpl with the table's, but its records and its existence are those
  // of the relationship class, so these go to it while it lives.
  HRESULT DeleteMetadata() override;
  HRESULT DeleteSelf() override;
  HRESULT DeleteInMemoryInstance() override;
  HRESULT get_IsDeleted(VARIANT_BOOL* deleted) override;
  /// The foreign keys of the class move with the fields before them.
  HRESULT DeleteField(IField* field) override;
  /// Drops the table itself.
  HRESULT DropTable() { return SqliteTable::DeleteSelf(); }
  /// Has the table itself answer that it is deleted, and leave the workspace.
  HRESULT Retire() { return Identity().exists ? SqliteTable::DeleteInMemoryInstance() : S_FALSE; }
  /// Takes the class's name, and the workspace's entry of the table with it when the entry under
  /// the old name is this table's: left there, it would name the table once the table is gone.
  HRESULT TakeName(TextView name);

 private:
  SqliteAttributedRelationshipClass* owner_ = nullptr;
};

/// The attributed kind as it stands: its table's operations are those of the intermediate table,
/// and IDatasetImpl with them, so that the catalog id and definition are the table's.
class SqliteAttributedRelationshipClass final : public FdbAttributedRelationshipClass {
 public:
  explicit SqliteAttributedRelationshipClass(ComPtr<RelationshipTable> table)
      : table_(std::move(table)) {
    table_->SetOwner(this);
  }

  HRESULT Open(ICatalogItem* item) {
    isAttributed_ = VARIANT_TRUE;
    RETURN_IF_FAILED(ReadRelationshipClassMetadata(item));
    RETURN_IF_FAILED(AcquireSchemaLock(qeltSharedSchemaLock));
    locked_ = true;
    return S_OK;
  }

  /// The class's own interfaces, for its table.
  HRESULT OwnInterface(const GUID& iid, void** object) {
    return FdbAttributedRelationshipClass::InternalQueryInterface(iid, object);
  }

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    if (iid == IDatasetImpl::kId) return table_->OwnInterface(iid, object);
    const HRESULT own = FdbAttributedRelationshipClass::InternalQueryInterface(iid, object);
    return own == E_NOINTERFACE ? table_->OwnInterface(iid, object) : own;
  }

  const char16_t* GetClassNameW() const override { return u"SqliteAttributedRelationshipClass"; }

  // ---- Identity: that of the table

  HRESULT get_Name(BSTR* name) override { return table_->get_Name(name); }
  HRESULT get_Category(BSTR* category) override {
    return Answer(category, u"SQLite Relationship Class");
  }
  HRESULT get_Workspace(IWorkspace** workspace) override {
    return table_->get_Workspace(workspace);
  }
  /// Drops the table and leaves the workspace, as the deletion of a class that it relates reaches
  /// it without its own `Delete`, and maybe once from each side; a rollback brings it back.
  HRESULT DeleteSelf() override {
    BString name;
    RETURN_IF_FAILED(table_->get_Name(&name));
    RETURN_IF_FAILED(table_->DropTable());
    (void)UnRegister(name);
    registered_ = false;
    TellOpenClassesOfChange();
    ComeBackOnRollback(name);
    return S_OK;
  }
  /// Takes the table along, whose rows are the class's relationships: written through it, they
  /// would follow a definition that is no longer the stored one.
  HRESULT DeleteInMemoryInstance() override {
    RETURN_IF_FAILED(FdbAttributedRelationshipClass::DeleteInMemoryInstance());
    return table_->Retire();
  }
  HRESULT DatabaseStateChanged() override { return table_->DatabaseStateChanged(); }
  HRESULT get_HasOID64(VARIANT_BOOL* hasOid64) override { return table_->get_HasOID64(hasOid64); }
  HRESULT RenameSelf(TextView oldName, TextView newName) override {
    RETURN_IF_FAILED(table_->RenameStoredTable(oldName, newName));
    return table_->TakeName(newName);
  }
  HRESULT SetName(TextView name) override { return table_->TakeName(name); }

  HRESULT SetRowClassID(const GUID& classId) override { return table_->SetRowClassID(classId); }
  /// Before and after a field of the table goes.
  void FieldWillGo() { FindForeignKeysOnRollback(); }
  HRESULT FieldGone() { return FindForeignKeys(); }
  HRESULT PrepareDifferenceAugmentation() override { return NotBuiltYet(u"versioned workspaces"); }
  HRESULT CopyFilteredRelationshipChanges(int32_t) override {
    return NotBuiltYet(u"versioned workspaces");
  }

  // ---- IDBRelatedImpl

  HRESULT SearchRelationshipsByKeyset(IKeysetJoin* join, TextView subFields, VARIANT_BOOL recycling,
                                      ICursor** cursor) override {
    const IKeysetSearchPtr search{static_cast<ITable*>(table_.Get())};
    return search ? search->SearchByKeyset(join, subFields, recycling, cursor) : E_NOINTERFACE;
  }

  // ---- IClass and ITable: the intermediate table's

  HRESULT FindField(TextView name, int32_t* index) override {
    return table_->FindField(name, index);
  }
  HRESULT get_Fields(IFields** fields) override { return table_->get_Fields(fields); }
  HRESULT get_Indexes(IIndexes** indexes) override { return table_->get_Indexes(indexes); }
  HRESULT AddField(IField* field) override { return table_->AddField(field); }
  HRESULT DeleteField(IField* field) override { return table_->DeleteField(field); }
  HRESULT AddIndex(IIndex* index) override { return table_->AddIndex(index); }
  HRESULT DeleteIndex(IIndex* index) override { return table_->DeleteIndex(index); }
  HRESULT get_HasOID(VARIANT_BOOL* hasOid) override { return table_->get_HasOID(hasOid); }
  HRESULT get_OIDFieldName(BSTR* name) override { return table_->get_OIDFieldName(name); }
  HRESULT get_CLSID(IUID** classId) override { return table_->get_CLSID(classId); }
  HRESULT get_EXTCLSID(IUID** classId) override { return table_->get_EXTCLSID(classId); }
  HRESULT get_Extension(IUnknown** extension) override { return table_->get_Extension(extension); }
  HRESULT get_ExtensionProperties(IPropertySet** properties) override {
    return table_->get_ExtensionProperties(properties);
  }
  HRESULT CreateRow(IRow** row) override { return table_->CreateRow(row); }
  HRESULT GetRow(int64_t oid, IRow** row) override { return table_->GetRow(oid, row); }
  HRESULT GetRows(const VARIANT& oids, VARIANT_BOOL recycling, ICursor** cursor) override {
    return table_->GetRows(oids, recycling, cursor);
  }
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override { return table_->CreateRowBuffer(buffer); }
  HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) override {
    return table_->UpdateSearchedRows(filter, buffer);
  }
  HRESULT DeleteSearchedRows(IQueryFilter* filter) override {
    return table_->DeleteSearchedRows(filter);
  }
  HRESULT RowCount(IQueryFilter* filter, int64_t* count) override {
    return table_->RowCount(filter, count);
  }
  HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    return table_->Search(filter, recycling, cursor);
  }
  HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    return table_->Update(filter, recycling, cursor);
  }
  HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) override {
    return table_->Insert(useBuffering, cursor);
  }
  HRESULT Select(IQueryFilter* filter, qeltSelectionType type, qeltSelectionOption option,
                 IWorkspace* container, ISelectionSet** selection) override {
    return table_->Select(filter, type, option, container, selection);
  }

  // ---- ITableWrite2

  HRESULT WriteRow(IRow* row) override { return table_->WriteRow(row); }
  HRESULT WriteRows(ISet* rows) override { return table_->WriteRows(rows); }
  HRESULT RemoveRow(IRow* row) override { return table_->RemoveRow(row); }
  HRESULT RemoveRows(ISet* rows) override { return table_->RemoveRows(rows); }
  HRESULT UpdateRows(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
    return table_->UpdateRows(filter, recycling, cursor);
  }
  HRESULT InsertRows(VARIANT_BOOL useBuffering, ICursor** cursor) override {
    return table_->InsertRows(useBuffering, cursor);
  }
  HRESULT DeleteRows(ISet* rows) override { return table_->DeleteRows(rows); }
  HRESULT RemoveDeletedRows(ISet* rows) override { return table_->RemoveDeletedRows(rows); }
  HRESULT WriteMovedRows(ISet* features, ILine* moveVector) override {
    return table_->WriteMovedRows(features, moveVector);
  }
  HRESULT WriteRotatedRows(ISet* features, IPoint* origin, double angle) override {
    return table_->WriteRotatedRows(features, origin, angle);
  }
  HRESULT WriteChangedRows(ISet* rows) override { return table_->WriteChangedRows(rows); }
  HRESULT Truncate() override { return table_->Truncate(); }

 protected:
  void FinalRelease() override {
    // The workspace finds open classes by name without holding them: a class gone must leave.
    BString name;
    if (registered_ && SUCCEEDED(table_->get_Name(&name))) (void)UnRegister(name);
    if (locked_) FreeSchemaLock();
    table_->SetOwner(nullptr);
    FdbAttributedRelationshipClass::FinalRelease();
  }

 private:
  ComPtr<RelationshipTable> table_;
  bool locked_ = false;
};

HRESULT RelationshipTable::InternalQueryInterface(const GUID& iid, void** object) {
  const HRESULT own = SqliteTable::InternalQueryInterface(iid, object);
  if (own != E_NOINTERFACE || !owner_) return own;
  return owner_->OwnInterface(iid, object);
}

HRESULT RelationshipTable::DeleteMetadata() {
  return owner_ ? owner_->DeleteMetadata() : SqliteTable::DeleteMetadata();
}

HRESULT RelationshipTable::DeleteSelf() { return owner_ ? owner_->DeleteSelf() : DropTable(); }

HRESULT RelationshipTable::TakeName(TextView name) {
  const String current = Identity().name;
  RETURN_IF_FAILED(SetName(name));
  if (EqualsNoCase(current, name)) return S_OK;
  const IFeatureWorkspaceImplPtr registry(ObjectOf(this, &SqliteTable::get_Workspace));
  if (!registry) return S_OK;
  ITable* registered = nullptr;  // not counted
  registry->FindTable(kUncountedLookupPrefix + current, &registered);
  return registered == static_cast<ITable*>(this) ? ReRegister(current, name) : S_OK;
}

HRESULT RelationshipTable::DeleteInMemoryInstance() {
  return owner_ ? owner_->DeleteInMemoryInstance() : SqliteTable::DeleteInMemoryInstance();
}

HRESULT RelationshipTable::DeleteField(IField* field) {
  if (owner_) owner_->FieldWillGo();
  RETURN_IF_FAILED(SqliteTable::DeleteField(field));
  return owner_ ? owner_->FieldGone() : S_OK;
}

HRESULT RelationshipTable::get_IsDeleted(VARIANT_BOOL* deleted) {
  return owner_ ? owner_->get_IsDeleted(deleted) : SqliteTable::get_IsDeleted(deleted);
}

}  // namespace

HRESULT MakeAttributedRelationshipClass(SqliteWorkspace& workspace, TextView name,
                                        ICatalogItem* item,
                                        IRelationshipClass** relationshipClass) {
  RETURN_IF_FAILED(ClearOut(relationshipClass));
  TableSchema schema;
  RETURN_IF_FAILED(workspace.DescribeTable(BareName(name), schema));
  auto table = MakeObject<RelationshipTable>(workspace, std::move(schema));
  RETURN_IF_FAILED(table->OpenPlain());
  auto made = MakeObject<SqliteAttributedRelationshipClass>(table);
  RETURN_IF_FAILED(made->Open(item));
  return Answer(relationshipClass, static_cast<IRelationshipClass4*>(made.Get()));
}

}  // namespace morvath::sqlite
