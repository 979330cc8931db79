// A reconcile through an attributed relationship class. Versions belong to the storage modules, so
// a scripted double stands in for one: three real workspaces hold the rows of the edit version and
// of the two versions compared with it, and the test sets the change sets and the conflicts.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/values/getters.h"
#include "morvath/datasets/relationships/attributed/fdb_attributed_relationship_class.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/versions/conflict_class.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/format.h"
#include "support/attributed_relationships.h"
#include "support/errors.h"
#include "support/failing_row.h"
#include "support/forwarding_table.h"
#include "support/odd_names.h"
#include "support/relationship_class_double.h"
#include "support/stub_class.h"
#include "support/stub_dataset.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using Ids = std::set<int64_t>;

/// The fields of the three tables in every version, and whether the library made the tables.
struct ResolveNames {
  const char* label;
  bool endsByLibrary;
  bool rowsByLibrary;
  const char16_t* objectId;  ///< of the owners and the parcels
  const char16_t* ownerKey;
  const char16_t* parcelNo;
  const char16_t* ownerForeignKey;
  const char16_t* parcelForeignKey;
  const char16_t* rowId;  ///< of the relationship rows
};

std::ostream& operator<<(std::ostream& stream, const ResolveNames& names) {
  return stream << names.label;
}

/// The names of tables that the library makes, and names that SQL must quote. With reserved words
/// the relationship rows' table is the library's, which takes no space, quote or bracket in the
/// names of the fields it makes; a file written elsewhere may have any name.
constexpr ResolveNames kPlainNames{"plain",     true,        true,        u"OBJECTID", u"OwnerKey",
                                   u"ParcelNo", u"OwnerKey", u"ParcelNo", u"RID"};
constexpr ResolveNames kReservedWords{"reserved",   false,     true,     u"Row Id", u"Owner Key",
                                      u"Parcel No", u"Select", u"Where", u"Index"};
constexpr ResolveNames kWrittenElsewhere{"elsewhere",  false,         false,
                                         u"Row Id",    u"Owner Key",  u"Parcel No",
                                         u"Owner Ref", u"Parcel Ref", u"Link Id"};
/// Names that hold quotes of their own at both ends; SQL reads "rowid" as the row's id in any
/// table.
constexpr ResolveNames kOwnQuotes{"ownquotes",  false,         false,
                                  u"\"Id\"",    u"\"rowid\"",  u"\"No\"",
                                  u"\"Owner\"", u"\"Parcel\"", u"\"Link\""};

/// A table as one version shows it, with the change sets and conflicts of the reconcile.
class VersionTable final
    : public RefusesDataset<
          ForwardsTable<Implements<ITable, IObjectClass, IConflictClassImpl, IDataset>>> {
 public:
  /// `version` outlives the table's use.
  VersionTable(ITablePtr inner, IWorkspace* version)
      : inner_(std::move(inner)), version_(version) {}

  IFIDSet* Set(ChangeSet which) {
    IFIDSetPtr& set = sets_[which];
    if (!set) set = MakeFIDSet();
    return set;
  }
  Ids IdsOf(ChangeSet which) {
    std::vector<int64_t> ids;
    ReadAll(Set(which), ids);
    return {ids.begin(), ids.end()};
  }

  /// The objects marked as related to changed ones.
  Ids marked;
  /// The objects in conflict, and the questions asked about them.
  Ids inConflict;
  std::vector<int64_t> askedForConflict;

  HRESULT get_ObjectClassID(int32_t* id) override {
    return IObjectClassPtr(inner_)->get_ObjectClassID(id);
  }
  HRESULT get_RelationshipClasses(qeltRelRole, IEnumRelationshipClass**) override {
    return E_NOTIMPL;
  }
  HRESULT get_AliasName(BSTR* alias) override {
    return IObjectClassPtr(inner_)->get_AliasName(alias);
  }

  HRESULT get_ChangeSet(ChangeSet which, IFIDSet** ids) override { return Answer(ids, Set(which)); }
  HRESULT BeginDifferenceAugmentation() override { return S_OK; }
  HRESULT EndDifferenceAugmentation() override { return S_OK; }
  HRESULT MarkRelatedObject(int64_t id) override {
    marked.insert(id);
    return S_OK;
  }
  HRESULT IsDifference(int64_t, qeltMergeState, qeltDifferenceType, VARIANT_BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT IsConflict(int64_t id, qeltMergeState, VARIANT_BOOL* conflict) override {
    askedForConflict.push_back(id);
    return Answer(conflict, inConflict.contains(id));
  }

  // ---- IDataset: the name and the version it is seen in
  HRESULT get_Name(BSTR* name) override { return IDatasetPtr(inner_)->get_Name(name); }
  HRESULT get_Workspace(IWorkspace** workspace) override { return Answer(workspace, version_); }

 protected:
  ITable* Inner() override { return inner_; }

 private:
  ITablePtr inner_;
  IWorkspace* version_;
  std::map<ChangeSet, IFIDSetPtr> sets_;
};

/// How a version hands out its intermediate table: as a relationship class that is that table.
class IntermediateOf final : public RelationshipClassDouble {
 public:
  explicit IntermediateOf(ComPtr<VersionTable> table) : table_(std::move(table)) {}

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    if (iid == ITable::kId || iid == IClass::kId || iid == IConflictClassImpl::kId) {
      return table_->QueryInterface(iid, object);
    }
    return RelationshipClassDouble::InternalQueryInterface(iid, object);
  }

 private:
  ComPtr<VersionTable> table_;
};

/// The rows that a join query of a version gives: the relationship row's id in field 0, whichever
/// name asks for it, and the object's in field 1.
class ScriptedRows final : public ListCursor {
 public:
  ScriptedRows(std::vector<IRowPtr> rows, TextView rowId)
      : ListCursor(std::move(rows)), rowId_(rowId) {}

  HRESULT FindField(TextView name, int32_t* index) override {
    return Answer(index, Contains(name, rowId_) ? 0 : 1);
  }

 private:
  String rowId_;
};

/// A query of a version that gives the rows scripted for it, whatever it asks.
class ScriptedQuery final : public Implements<IQueryDef> {
 public:
  explicit ScriptedQuery(ICursorPtr rows) : rows_(std::move(rows)) {}

  HRESULT get_Tables(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Tables(TextView) override { return S_OK; }
  HRESULT get_SubFields(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_SubFields(TextView) override { return S_OK; }
  HRESULT get_WhereClause(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_WhereClause(TextView) override { return S_OK; }
  HRESULT Evaluate(ICursor** cursor) override { return Answer(cursor, rows_); }

 private:
  ICursorPtr rows_;
};

/// The tables of one version, over a real workspace, whose SQL syntax it shares.
class VersionDouble : public Implements<StubWorkspace, IFeatureWorkspace, IVersion> {
 public:
  explicit VersionDouble(const TempWorkspace& rows) : syntax_(rows.As<ISQLSyntax>()) {
    for (const char16_t* name : {u"Owners", u"Parcels", u"Ownership"}) {
      tables[name] = MakeObject<VersionTable>(rows.OpenTable(name), this);
    }
  }

  std::map<String, ComPtr<VersionTable>, std::less<>> tables;
  /// Tables of other databases that the version can see, such as a keyset table.
  std::map<String, ITablePtr, std::less<>> others;
  /// What a query of the version gives; without it the version can't be queried, unless its
  /// queries are those of a real workspace.
  ICursorPtr queryRows;
  IFeatureWorkspacePtr realQueries;

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    if (iid == ISQLSyntax::kId && syntax_) return syntax_->QueryInterface(iid, object);
    return Implements::InternalQueryInterface(iid, object);
  }

  HRESULT OpenTable(TextView name, ITable** table) override {
    if (const auto other = others.find(name); other != others.end()) {
      return Answer(table, other->second);
    }
    const auto found = tables.find(name);
    return found == tables.end() ? E_FAIL : Answer(table, static_cast<ITable*>(found->second));
  }
  HRESULT OpenRelationshipClass(TextView name, IRelationshipClass** relationshipClass) override {
    const auto found = tables.find(name);
    if (found == tables.end()) return E_FAIL;
    return Answer(relationshipClass, MakeObject<IntermediateOf>(found->second));
  }
  HRESULT CreateTable(TextView, IFields*, IUID*, IUID*, TextView, ITable**) override {
    return E_NOTIMPL;
  }
  HRESULT OpenFeatureClass(TextView, IFeatureClass**) override { return E_NOTIMPL; }
  HRESULT CreateFeatureClass(TextView, IFields*, IUID*, IUID*, qeltFeatureType, TextView, TextView,
                             IFeatureClass**) override {
    return E_NOTIMPL;
  }
  HRESULT OpenFeatureDataset(TextView, IFeatureDataset**) override { return E_NOTIMPL; }
  HRESULT CreateFeatureDataset(TextView, ISpatialReference*, IFeatureDataset**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateQueryDef(IQueryDef** query) override {
    if (queryRows) return Answer(query, MakeObject<ScriptedQuery>(queryRows));
    return realQueries ? realQueries->CreateQueryDef(query) : E_NOTIMPL;
  }
  HRESULT OpenFeatureQuery(TextView, IQueryDef*, IFeatureDataset**) override { return E_NOTIMPL; }
  HRESULT CreateRelationshipClass(TextView, IObjectClass*, IObjectClass*, TextView, TextView,
                                  qeltRelCardinality, qeltRelNotification, VARIANT_BOOL,
                                  VARIANT_BOOL, IFields*, TextView, TextView, TextView, TextView,
                                  IRelationshipClass**) override {
    return E_NOTIMPL;
  }
  HRESULT OpenRelationshipQuery(IRelationshipClass*, VARIANT_BOOL, IQueryFilter*, ISelectionSet*,
                                TextView, ITable**) override {
    return E_NOTIMPL;
  }
  HRESULT OpenExtensionDataset(qeltDatasetType, TextView, IDataset**) override { return E_NOTIMPL; }

  HRESULT get_VersionName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_VersionName(TextView) override { return E_NOTIMPL; }
  HRESULT RefreshVersion() override { return E_NOTIMPL; }
  HRESULT DeleteVersion() override { return E_NOTIMPL; }
  HRESULT CreateVersion(TextView, IVersion**) override { return E_NOTIMPL; }

 private:
  ISQLSyntaxPtr syntax_;
};

/// The edit version, which names the two versions that a reconcile compares it with.
class EditVersionDouble final : public Implements<VersionDouble, IVersionEdit, IKeysetProvider> {
 public:
  EditVersionDouble(const TempWorkspace& rows, IVersion* first, IVersion* second)
      : Implements(rows), first_(first), second_(second), keysets_(rows.As<IKeysetProvider>()) {}

  /// The keyset table of the edit version's own database.
  HRESULT NewKeysetID(int32_t* id) override { return keysets_->NewKeysetID(id); }
  HRESULT get_KeysetTable(ITable** table) override { return keysets_->get_KeysetTable(table); }

  HRESULT get_PreReconcileVersion(IVersion** version) override { return Answer(version, second_); }
  HRESULT get_ReconcileVersion(IVersion** version) override { return Answer(version, first_); }

 private:
  IVersionPtr first_;
  IVersionPtr second_;
  IKeysetProviderPtr keysets_;
};

/// The keyset table as a version that shares its database sees it: by the name it has there.
class NamedKeysetTable final : public RefusesDataset<ForwardsTable<Implements<ITable, IDataset>>> {
 public:
  explicit NamedKeysetTable(ITablePtr inner) : inner_(std::move(inner)) {}

  HRESULT get_Name(BSTR* name) override { return Answer(name, u"KIV_Keyset"); }
  HRESULT Insert(VARIANT_BOOL buffered, ICursor** cursor) override {
    return inner_->Insert(buffered, cursor);
  }

 protected:
  ITable* Inner() override { return inner_; }

 private:
  ITablePtr inner_;
};

/// What a storage module supplies of an attributed class, over the edit version's tables.
class ScriptedAttributedClass final : public ForwardsTable<FdbAttributedRelationshipClass> {
 public:
  ScriptedAttributedClass(EditVersionDouble* workspace, const ResolveNames& names)
      : workspace_(workspace) {
    originClassName_ = u"Owners";
    destinationClassName_ = u"Parcels";
    originPrimaryKey_ = names.ownerKey;
    originForeignKey_ = names.ownerForeignKey;
    destinationPrimaryKey_ = names.parcelNo;
    destinationForeignKey_ = names.parcelForeignKey;
    cardinality_ = qeltRelCardinalityManyToMany;
    isAttributed_ = VARIANT_TRUE;
    FindField(originForeignKey_, &originForeignKeyIndex_);
    FindField(destinationForeignKey_, &destinationForeignKeyIndex_);
  }

  std::vector<int32_t> copied;  ///< the pull flag of each copy that storage was asked for

  HRESULT get_Name(BSTR* name) override { return Answer(name, u"Ownership"); }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Workspace(IWorkspace** workspace) override {
    return Answer(workspace, static_cast<IWorkspace*>(workspace_));
  }
  HRESULT DeleteSelf() override { return E_NOTIMPL; }
  HRESULT DatabaseStateChanged() override { return E_NOTIMPL; }
  HRESULT get_HasOID64(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT RenameSelf(TextView, TextView) override { return E_NOTIMPL; }
  HRESULT SetName(TextView) override { return E_NOTIMPL; }
  HRESULT SetRowClassID(const GUID&) override { return S_OK; }
  HRESULT PrepareDifferenceAugmentation() override { return S_OK; }
  HRESULT CopyFilteredRelationshipChanges(int32_t pull) override {
    copied.push_back(pull);
    return S_OK;
  }
  HRESULT SearchRelationshipsByKeyset(IKeysetJoin*, TextView, VARIANT_BOOL, ICursor**) override {
    return E_NOTIMPL;
  }
  HRESULT WriteRow(IRow*) override { return E_NOTIMPL; }
  HRESULT WriteRows(ISet*) override { return E_NOTIMPL; }
  HRESULT RemoveRow(IRow*) override { return E_NOTIMPL; }
  HRESULT RemoveRows(ISet*) override { return E_NOTIMPL; }
  HRESULT UpdateRows(IQueryFilter*, VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT InsertRows(VARIANT_BOOL, ICursor**) override { return E_NOTIMPL; }
  HRESULT DeleteRows(ISet*) override { return E_NOTIMPL; }
  HRESULT RemoveDeletedRows(ISet*) override { return E_NOTIMPL; }
  HRESULT WriteMovedRows(ISet*, ILine*) override { return E_NOTIMPL; }
  HRESULT WriteRotatedRows(ISet*, IPoint*, double) override { return E_NOTIMPL; }
  HRESULT WriteChangedRows(ISet*) override { return E_NOTIMPL; }
  HRESULT Truncate() override { return E_NOTIMPL; }

  void SetCopyPushedUnfiltered() { copyPushedUnfiltered_ = VARIANT_TRUE; }

 protected:
  ITable* Inner() override { return workspace_->tables.at(u"Ownership"); }

 private:
  ComPtr<EditVersionDouble> workspace_;
};

/// Owners own parcels in three versions: the edit version and the two it is compared with.
class AttributedResolve : public testing::TestWithParam<ResolveNames> {
 protected:
  AttributedResolve() : names_(GetParam()) {
    for (TempWorkspace* rows : {&edit_, &first_, &second_}) {
      CreateEnds(*rows);
      CreateRows(*rows);
    }
  }

  /// The owners and the parcels.
  void CreateEnds(const TempWorkspace& rows) const {
    if (names_.endsByLibrary) {
      CreateOwnersAndParcels(rows);
      return;
    }
    rows.PlainSql("CREATE TABLE Owners (" + SqlName(names_.objectId) + " INTEGER PRIMARY KEY, " +
                  SqlName(names_.ownerKey) + " TEXT); CREATE TABLE Parcels (" +
                  SqlName(names_.objectId) + " INTEGER PRIMARY KEY, " + SqlName(names_.parcelNo) +
                  " INTEGER)");
    Register(rows, u"Owners", names_.objectId);
    Register(rows, u"Parcels", names_.objectId);
  }

  /// The table of the relationship rows.
  void CreateRows(const TempWorkspace& rows) const {
    if (names_.rowsByLibrary) {
      rows.CreateTable(u"Ownership", {MakeOIDField(names_.rowId),
                                      MakeField(names_.ownerForeignKey, qeltFieldTypeString),
                                      MakeField(names_.parcelForeignKey, qeltFieldTypeInteger)});
      return;
    }
    rows.PlainSql("CREATE TABLE Ownership (" + SqlName(names_.rowId) + " INTEGER PRIMARY KEY, " +
                  SqlName(names_.ownerForeignKey) + " TEXT, " + SqlName(names_.parcelForeignKey) +
                  " INTEGER)");
    Register(rows, u"Ownership", names_.rowId);
  }

  static void Register(const TempWorkspace& rows, const char16_t* table, const char16_t* id) {
    int32_t classId = 0;
    ASSERT_OK(IClassSchemaEditPtr(rows.OpenTable(table))->RegisterAsObjectClass(id, {}, &classId));
  }

  /// Owners "O1" to "O<owners>" and parcels 1 to `parcels`, each with its number as its id.
  void AddObjects(const TempWorkspace& rows, int32_t owners, int32_t parcels) const {
    InsertNumbered(rows.OpenTable(u"Owners"), owners, [&](IRowBuffer* buffer, int32_t i) {
      return PutValueNamed(buffer, names_.ownerKey, Variant(Format(u"O%d", i)));
    });
    InsertNumbered(rows.OpenTable(u"Parcels"), parcels, [&](IRowBuffer* buffer, int32_t i) {
      return PutValueNamed(buffer, names_.parcelNo, Variant(i));
    });
  }
  /// Relationship rows 1 to `count`, owner i to `parcel`, in one buffered insert.
  void RelateNumbered(const TempWorkspace& rows, int32_t count, int32_t parcel) const {
    InsertNumbered(rows.OpenTable(u"Ownership"), count, [&](IRowBuffer* buffer, int32_t i) {
      RETURN_IF_FAILED(PutValueNamed(buffer, names_.ownerForeignKey, Variant(Format(u"O%d", i))));
      return PutValueNamed(buffer, names_.parcelForeignKey, Variant(parcel));
    });
  }

  /// Rows 1 to `count` in one buffered insert, so that ids follow the numbers.
  template <class Fill>
  static void InsertNumbered(ITable* table, int32_t count, Fill fill) {
    IRowBufferPtr buffer;
    ICursorPtr insert;
    ASSERT_OK(table->CreateRowBuffer(&buffer));
    ASSERT_OK(table->Insert(VARIANT_TRUE, &insert));
    for (int32_t i = 1; i <= count; ++i) {
      ASSERT_OK(fill(buffer, i));
      ASSERT_OK(insert->InsertRow(buffer, nullptr));
    }
    ASSERT_OK(insert->Flush());
  }
  /// The id of the new relationship row.
  int64_t Relate(const TempWorkspace& rows, int32_t owner, int32_t parcel) const {
    return InsertRow(rows.OpenTable(u"Ownership"),
                     {{names_.ownerForeignKey, Variant(Format(u"O%d", owner))},
                      {names_.parcelForeignKey, Variant(parcel)}});
  }

  /// Opens the versions over the rows as they are now, and the class in the edit version. The two
  /// compared versions are over `compared` when it is given.
  void Open(const TempWorkspace* compared = nullptr) {
    firstVersion_ = MakeObject<VersionDouble>(compared ? *compared : first_);
    secondVersion_ = MakeObject<VersionDouble>(compared ? *compared : second_);
    editVersion_ = MakeObject<EditVersionDouble>(edit_, firstVersion_, secondVersion_);
    class_ = MakeObject<ScriptedAttributedClass>(editVersion_, names_);
  }

  VersionTable& Edit(TextView table) { return *editVersion_->tables.at(table); }

  HRESULT Augment(VARIANT_BOOL pull = VARIANT_FALSE) {
    RETURN_IF_FAILED(class_->InitResolveProcess(pull));
    RETURN_IF_FAILED(class_->InitObjectDifferenceAugmentation());
    RETURN_IF_FAILED(class_->AugumentObjectDifferences());
    return class_->EndObjectDifferenceAugmentation();
  }

  const ResolveNames& names_;
  TempWorkspace edit_{SchemaForm::kPerKind};
  TempWorkspace first_{SchemaForm::kPerKind};
  TempWorkspace second_{SchemaForm::kPerKind};
  ComPtr<VersionDouble> firstVersion_;
  ComPtr<VersionDouble> secondVersion_;
  ComPtr<EditVersionDouble> editVersion_;
  ComPtr<ScriptedAttributedClass> class_;
};

TEST_P(AttributedResolve, MovesDeletedObjectsThatGainedRelationshipsToDeleteUpdate) {
  AddObjects(edit_, 3, 6);
  AddObjects(second_, 3, 6);
  Relate(second_, 1, 5);                           // new in the second version
  const int64_t recorded = Relate(second_, 2, 6);  // known already, as deleted
  Open();
  Edit(u"Owners").Set(ChangeSet::kDeleteNoChange)->Add(1);
  Edit(u"Owners").Set(ChangeSet::kDeleteNoChange)->Add(2);
  Edit(u"Ownership").Set(ChangeSet::kDeleteNoChange)->Add(recorded);
  Edit(u"Parcels").Set(ChangeSet::kDeleteNoChange)->Add(6);

  ASSERT_OK(Augment());
  EXPECT_EQ(Edit(u"Owners").IdsOf(ChangeSet::kDeleteNoChange), (Ids{2}));
  EXPECT_EQ(Edit(u"Owners").IdsOf(ChangeSet::kDeleteUpdate), (Ids{1}));
  EXPECT_EQ(Edit(u"Parcels").IdsOf(ChangeSet::kDeleteNoChange), (Ids{6}));
  EXPECT_TRUE(Edit(u"Parcels").IdsOf(ChangeSet::kDeleteUpdate).empty());
}

TEST_P(AttributedResolve, DetectsNewRelationshipsInTheComparedVersionFromAHundredIdsOn) {
  // From 100 ids on the keyset join is tried; it must look at the second version, or give way.
  AddObjects(edit_, 150, 1);
  AddObjects(second_, 150, 1);
  RelateNumbered(second_, 150, 1);
  Open();
  for (int64_t owner = 1; owner <= 150; ++owner) {
    Edit(u"Owners").Set(ChangeSet::kDeleteNoChange)->Add(owner);
  }
  ASSERT_OK(Augment());
  EXPECT_TRUE(Edit(u"Owners").IdsOf(ChangeSet::kDeleteNoChange).empty());
  EXPECT_EQ(Edit(u"Owners").IdsOf(ChangeSet::kDeleteUpdate).size(), 150u);
}

// The join form reads what the compared version's query gives, and a row that can't be read there
// fails it, so that the chooser asks the IN form, rather than ending the list early.
TEST_P(AttributedResolve, DetectsNewRelationshipsByAJoinInTheComparedVersionOrFails) {
  constexpr HRESULT kLost = AsResult(0x80040E4D);
  AddObjects(edit_, 3, 1);
  Open();
  ASSERT_OK(Augment());
  ITablePtr keyset;
  ASSERT_OK(editVersion_->get_KeysetTable(&keyset));
  const int32_t owners =
      ValueOf(IObjectClassPtr(&Edit(u"Owners")), &IObjectClass::get_ObjectClassID);
  const auto detect = [&](std::vector<IRowPtr> rows, std::vector<int64_t>& related) {
    for (VersionDouble* version : {firstVersion_.Get(), secondVersion_.Get()}) {
      version->others[NameOf(IDatasetPtr(keyset))] = keyset;
      version->queryRows = MakeObject<ScriptedRows>(rows, names_.rowId);
    }
    int32_t keysetId = -1;
    RETURN_IF_FAILED(editVersion_->NewKeysetID(&keysetId));
    return class_->DetectNewRelationshipsExUsingJoin(keyset, keysetId, owners, {1, 2, 3}, related,
                                                     VARIANT_FALSE);
  };
  const auto row = [&](int64_t rowId, int64_t owner, int32_t goodReads) -> IRowPtr {
    return MakeObject<FailingRow>(std::vector{Variant(rowId), Variant(owner)}, goodReads, kLost);
  };

  std::vector<int64_t> related;
  ASSERT_OK(detect({row(11, 2, 2), row(12, 3, 2)}, related));
  EXPECT_EQ(related, (std::vector<int64_t>{2, 3}));
  for (const int32_t goodReads : {0, 1}) {
    related.clear();
    EXPECT_EQ(detect({row(11, 2, 2), row(12, 3, goodReads)}, related), kLost) << goodReads;
  }
}

// The same join, asked of the database itself: the compared versions are over the edit version's
// rows, where the keyset table is, and see that table by its name.
TEST_P(AttributedResolve, DetectsNewRelationshipsByAJoinOfTheTablesThemselves) {
  AddObjects(edit_, 4, 2);
  Relate(edit_, 2, 1);
  Relate(edit_, 3, 2);
  Relate(edit_, 4, 2);
  Open(&edit_);
  ASSERT_OK(Augment());
  ITablePtr rows;
  ASSERT_OK(editVersion_->get_KeysetTable(&rows));
  const ITablePtr keyset = MakeObject<NamedKeysetTable>(rows);
  for (VersionDouble* version : {firstVersion_.Get(), secondVersion_.Get()}) {
    version->others[u"KIV_Keyset"] = keyset;
    version->realQueries = edit_.Features();
  }
  const int32_t owners =
      ValueOf(IObjectClassPtr(&Edit(u"Owners")), &IObjectClass::get_ObjectClassID);
  int32_t keysetId = -1;
  ASSERT_OK(editVersion_->NewKeysetID(&keysetId));
  std::vector<int64_t> related;
  ASSERT_OK(class_->DetectNewRelationshipsExUsingJoin(keyset, keysetId, owners, {1, 2, 3}, related,
                                                      VARIANT_FALSE));
  EXPECT_EQ(Ids(related.begin(), related.end()), (Ids{2, 3}));
}

TEST_P(AttributedResolve, MarksTheObjectsRelatedToChangedOnesInTheFirstVersion) {
  AddObjects(first_, 3, 4);
  Relate(first_, 1, 2);
  Relate(first_, 1, 3);
  Relate(first_, 2, 4);
  Open();
  ASSERT_OK(Augment());
  const int32_t owners =
      ValueOf(IObjectClassPtr(&Edit(u"Owners")), &IObjectClass::get_ObjectClassID);
  const int32_t changed[] = {1, 3};
  ASSERT_OK(class_->PropagateChangesToRelatedObjects(owners, 2, changed));
  EXPECT_EQ(Edit(u"Parcels").marked, (Ids{2, 3}));
  EXPECT_TRUE(Edit(u"Owners").marked.empty());
}

TEST_P(AttributedResolve, MovesObjectsThatChangedRowsNameAndTheSecondVersionLacks) {
  AddObjects(first_, 4, 7);
  AddObjects(second_, 4, 7);
  second_.PlainSql("DELETE FROM Owners WHERE " + SqlName(names_.objectId) + " IN (3, 4)");
  const int64_t inserted = Relate(first_, 3, 7);
  const int64_t updated = Relate(first_, 4, 7);
  Open();
  Edit(u"Ownership").Set(ChangeSet::kInsertNoChange)->Add(inserted);
  Edit(u"Ownership").Set(ChangeSet::kUpdateDelete)->Add(updated);
  Edit(u"Owners").Set(ChangeSet::kNoChangeDelete)->Add(3);
  Edit(u"Owners").Set(ChangeSet::kInsertNoChange)->Add(4);  // recorded already

  ASSERT_OK(Augment());
  EXPECT_EQ(Edit(u"Owners").IdsOf(ChangeSet::kUpdateDelete), (Ids{3}));
  EXPECT_TRUE(Edit(u"Owners").IdsOf(ChangeSet::kNoChangeDelete).empty());
  EXPECT_EQ(Edit(u"Owners").IdsOf(ChangeSet::kInsertNoChange), (Ids{4}));
  EXPECT_TRUE(Edit(u"Parcels").IdsOf(ChangeSet::kUpdateDelete).empty());  // still there
}

TEST_P(AttributedResolve, LeavesTheChangeSetsAloneWithoutChangedRows) {
  AddObjects(first_, 3, 7);
  Relate(first_, 3, 7);
  Open();
  Edit(u"Owners").Set(ChangeSet::kNoChangeDelete)->Add(3);
  ASSERT_OK(Augment());
  EXPECT_EQ(Edit(u"Owners").IdsOf(ChangeSet::kNoChangeDelete), (Ids{3}));
  EXPECT_TRUE(Edit(u"Owners").IdsOf(ChangeSet::kUpdateDelete).empty());
}

TEST_P(AttributedResolve, TestsTheExistenceOfRowsInGroupsOf1000) {
  AddObjects(first_, 2500, 7);
  RelateNumbered(first_, 2500, 7);
  Open();
  for (int64_t row = 1; row <= 2500; ++row) {
    Edit(u"Ownership").Set(ChangeSet::kInsertNoChange)->Add(row);
  }

  ASSERT_OK(Augment());
  EXPECT_EQ(Edit(u"Owners").IdsOf(ChangeSet::kUpdateDelete).size(), 2500u);
  EXPECT_EQ(secondVersion_->tables.at(u"Owners")->getRowsCalls, 3);
  EXPECT_EQ(firstVersion_->tables.at(u"Owners")->getRowsCalls, 3);
}

TEST_P(AttributedResolve, HoldsBackPushedRowsWhoseObjectsAreInConflict) {
  AddObjects(edit_, 6, 9);
  AddObjects(first_, 6, 9);
  const int64_t ofConflict = Relate(first_, 5, 8);
  const int64_t clear = Relate(first_, 6, 9);
  const int64_t updated = Relate(first_, 6, 8);
  Open();
  VersionTable& rows = Edit(u"Ownership");
  for (int64_t row : {ofConflict, clear, int64_t{40}}) {
    rows.Set(ChangeSet::kInsertNoChange)->Add(row);
  }
  rows.Set(ChangeSet::kUpdateNoChange)->Add(updated);
  Edit(u"Owners").inConflict = {5};
  Edit(u"Parcels").inConflict = {8};

  ASSERT_OK(Augment());
  ASSERT_OK(class_->CopyRelationshipChanges());
  EXPECT_EQ(rows.IdsOf(ChangeSet::kInsertNoChange), (Ids{clear, 40}));  // 40 is no row there
  EXPECT_EQ(rows.IdsOf(ChangeSet::kHeldPushedInsert), (Ids{ofConflict}));
  EXPECT_EQ(rows.IdsOf(ChangeSet::kUpdateDelete), (Ids{ofConflict}));
  EXPECT_TRUE(rows.IdsOf(ChangeSet::kUpdateNoChange).empty());
  EXPECT_EQ(rows.IdsOf(ChangeSet::kHeldPushedUpdate), (Ids{updated}));
  EXPECT_EQ(rows.IdsOf(ChangeSet::kUpdateUpdate), (Ids{updated}));
  // An origin in conflict spares the question about the destination.
  EXPECT_EQ(Edit(u"Parcels").askedForConflict, (std::vector<int64_t>{9, 8}));
  EXPECT_EQ(class_->copied, (std::vector<int32_t>{0}));
  ASSERT_OK(class_->EndResolveProcess());
}

TEST_P(AttributedResolve, HoldsBackPulledRowsWhoseObjectsAreInConflict) {
  AddObjects(second_, 5, 9);
  const int64_t ofConflict = Relate(second_, 5, 9);
  const int64_t clear = Relate(second_, 5, 8);
  Open();
  Edit(u"Ownership").Set(ChangeSet::kNoChangeUpdate)->Add(ofConflict);
  Edit(u"Ownership").Set(ChangeSet::kNoChangeUpdate)->Add(clear);
  Edit(u"Parcels").inConflict = {9};

  ASSERT_OK(Augment(VARIANT_TRUE));
  ASSERT_OK(class_->CopyRelationshipChanges());
  EXPECT_EQ(Edit(u"Ownership").IdsOf(ChangeSet::kNoChangeUpdate), (Ids{clear}));
  EXPECT_EQ(Edit(u"Ownership").IdsOf(ChangeSet::kHeldPulledUpdate), (Ids{ofConflict}));
  EXPECT_TRUE(Edit(u"Ownership").IdsOf(ChangeSet::kHeldPushedUpdate).empty());
  EXPECT_EQ(class_->copied, (std::vector<int32_t>{-1}));
}

TEST_P(AttributedResolve, CopiesPushedChangesUnfilteredWhenAsked) {
  AddObjects(first_, 5, 8);
  const int64_t row = Relate(first_, 5, 8);
  Open();
  Edit(u"Ownership").Set(ChangeSet::kInsertNoChange)->Add(row);
  Edit(u"Owners").inConflict = {5};
  class_->SetCopyPushedUnfiltered();
  ASSERT_OK(Augment());
  ASSERT_OK(class_->CopyRelationshipChanges());
  EXPECT_EQ(Edit(u"Ownership").IdsOf(ChangeSet::kInsertNoChange), (Ids{row}));
  EXPECT_TRUE(Edit(u"Owners").askedForConflict.empty());
}

INSTANTIATE_TEST_SUITE_P(, AttributedResolve,
                         testing::Values(kPlainNames, kReservedWords, kWrittenElsewhere,
                                         kOwnQuotes),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace morvath
