/*
 * Runs the replica registry of a workspace against a real database file in two schema forms: one
 * keeps replicas as catalog items, the other in tables of their own. The main fixture makes three
 * tables and builds unregistered replicas, which the tests register, look up, alter and unregister
 * through the workspace's interfaces. What a connection remembers can differ from what the file
 * holds, so many tests reopen the workspace or open another connection before they look again.
 * Failures come from connections derived from the SQLite workspace, with switches that a test
 * flips between two calls. Two derived fixtures run tests that make sense for one form only, and a
 * few plain tests cover connection texts, relationship classes and target names.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/names/guid_braces.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/controller_membership.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/replica_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/replicas/replica.h"
#include "morvath/model/replicas/replica_dataset.h"
#include "morvath/model/replicas/replica_description.h"
#include "morvath/model/topology/topology.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/replication/records/connection_info.h"
#include "morvath/replication/records/persisted_values.h"
#include "morvath/replication/records/replica_records.h"
#include "morvath/replication/versions/version_names.h"
#include "support/attributed_relationships.h"
#include "support/child_process.h"
#include "support/errors.h"
#include "support/failing_cursor.h"
#include "support/forwarding_table.h"
#include "support/refused_feature_class.h"
#include "support/sqlite_connections.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using DatasetEnum = SimpleEnumerator2<IEnumReplicaDataset, IReplicaDataset>;

// Keep this to ASCII characters: the search of the file makes the UTF-16 form by putting a zero
// byte after each one.
constexpr char kPassword[] = "s3cr3t-Pw";

// Compared as one value, so a single expectation covers the three numbers, in the order own,
// sibling's, and what the sibling knows of ours.
struct Generations {
  int32_t mine, sibling, siblingMine;
  bool operator==(const Generations&) const = default;
};

// The fallback -9 is unlike the -1 of a generation never set, so a getter that gives nothing is
// not mistaken for an unset number.
Generations GenerationsOf(IReplica* replica) {
  const IReplica2Ptr extended(replica);
  return {ValueOf(extended, &IReplica2::get_MyGen, -9),
          ValueOf(extended, &IReplica2::get_SibGen, -9),
          ValueOf(extended, &IReplica2::get_SibMyGen, -9)};
}

// Sorted, so that callers can compare with a fixed list whatever order the storage returns.
// Duplicates stay in and would show.
std::vector<String> DatasetNames(IReplica* replica) {
  IEnumReplicaDatasetPtr datasets;
  EXPECT_OK(IReplicaImplPtr(replica)->get_ReplicaDatasets(&datasets));
  std::vector<String> names;
  EXPECT_OK(ForEach(datasets, [&](IReplicaDataset* dataset) { names.push_back(NameOf(dataset)); }));
  std::ranges::sort(names);
  return names;
}

/// The parent connection, with a password that must never be stored in clear.
IWorkspaceNamePtr Parent() {
  // Each call builds a new name with its own property set, so a test that changes one does not
  // touch the parent of another replica.
  const auto name = CreateObject<IWorkspaceName>(kWorkspaceNameClass);
  name->put_WorkspaceFactoryProgID(u"qelt.SqliteWorkspaceFactory");
  name->putref_ConnectionProperties(MakePropertySet({{u"DATABASE", Variant(u"/data/parent.sqlite")},
                                                     {u"USER", Variant(u"editor")},
                                                     {u"PASSWORD", Variant(FromUtf8(kPassword))}}));
  return name;
}

// The parameter is the schema form of the database file. Tests work on workspace_, and where they
// need a connection with faults they open it on the same file beside it.
class ReplicaRegistry : public testing::TestWithParam<SchemaForm> {
 protected:
  // Each table has a GlobalID field because a two-way replica accepts no dataset without one. The
  // order matters to tests that use an index: 0 is Parcels, 1 is Owners and 2 is Deeds.
  void SetUp() override {
    for (const char16_t* name : {u"Parcels", u"Owners", u"Deeds"}) {
      tables_.push_back(workspace_.CreateTable(
          name, {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID)},
          kObjectClass));
    }
  }

  // Asked of the workspace on each call and not kept, so that after a Reopen the calls go to the
  // new connection.
  IWorkspaceReplicasAdmin3Ptr Admin() const { return workspace_.As<IWorkspaceReplicasAdmin3>(); }
  IWorkspaceReplicas2Ptr Lookups() const { return workspace_.As<IWorkspaceReplicas2>(); }

  /// A two-way replica of the three tables.
  IReplicaPtr NewReplica(TextView name) const {
    // Only builds the object; nothing is stored until a test registers it. A test that needs
    // another type, guid or connection changes the object before that.
    const auto replica = CreateObject<IReplicaEdit>(kReplicaClass);
    replica->put_Name(name);
    replica->put_Version(u"DEFAULT");
    // A fresh guid for each replica, so that two of them under the same name clash by the name
    // alone.
    replica->put_ReplicaGuid(GuidToText(NewGuid()));
    replica->put_ReplicaType(qeltReplicaTypeTwoWay);
    replica->put_ReplicaDate(45000.5);
    replica->putref_ConnectionInfo(Parent());
    const auto description = CreateObject<IReplicaDescriptionImpl>(kReplicaDescriptionClass);
    std::vector<IReplicaDatasetPtr> datasets;
    // Each table is entered twice, as a dataset of the replica and as an entry of its description.
    // The class id ties the two together and must be the same in both.
    for (const ITablePtr& table : tables_) {
      const String tableName = NameOf(IDatasetPtr(table));
      const int32_t classId = ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID, -1);
      const auto dataset = CreateObject<IReplicaDatasetEdit>(kReplicaDatasetClass);
      dataset->put_Name(tableName);
      dataset->put_Type(qeltDTTable);
      dataset->put_DatasetID(classId);
      datasets.emplace_back(dataset);
      const auto datasetName = CreateObject<IDatasetName>(kTableNameClass);
      datasetName->put_Name(tableName);
      int32_t index = -1;
      // The index of the new entry comes back here and is needed at once to give that entry its
      // class id.
      description->AddDataset(datasetName, workspace_.As<ISQLSyntax>(), &index);
      description->put_DatasetID(index, classId);
    }
    replica->putref_Description(IReplicaDescriptionPtr(description));
    // Hands over the whole list in one enumerator. Registering later puts one read back from
    // storage in its place.
    IReplicaImplPtr(replica)->putref_ReplicaDatasets(MakeObject<DatasetEnum>(datasets));
    return IReplicaPtr(replica);
  }

  // A member, and not part of its test, so that the child process can run it with the fixture's
  // helpers; its body follows that test.
  void ExpectFound(int32_t id, const String& guid);

  // Reads the raw bytes of the file, so a search also meets what lies outside the current records.
  std::string FileBytes() const {
    std::ifstream file(ToUtf8(workspace_.Path()), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  /// Whether the password is in the file, in UTF-8 or in UTF-16.
  bool FileHoldsPassword() const {
    const std::string bytes = FileBytes();
    std::string wide;
    // Builds the little-endian UTF-16 form, a character and then a zero byte.
    for (const char unit : std::string_view(kPassword)) wide += {unit, '\0'};
    return bytes.find(kPassword) != std::string::npos || bytes.find(wide) != std::string::npos;
  }

  // Declared ahead of tables_ and so destroyed after it: the table pointers are released while the
  // workspace still exists.
  TempWorkspace workspace_{GetParam()};
  std::vector<ITablePtr> tables_;
};

TEST_P(ReplicaRegistry, FindsARegisteredReplicaInAnotherProcessByNameIdAndGuid) {
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  int32_t id = -1;
  ASSERT_OK(Admin()->RegisterReplica(replica, &id));
  EXPECT_GE(id, 0);
  EXPECT_EQ(ValueOf(replica, &IReplica::get_ReplicaID, -1), id);
  const IReplicaImplPtr impl(replica);
  // The three numbers differ, so values stored or read in each other's place would be noticed.
  // They are set after registering and reach the file only through the separate write below.
  impl->put_MyGen(7);
  impl->put_SibGen(4);
  IReplicaEditPtr(replica)->put_SibMyGen(3);
  ASSERT_OK(workspace_.As<IWorkspaceReplicasAdminImpl>()->WriteGenerationNumbersAndState(
      IReplica2Ptr(replica)));
  String guid = TextOf(replica, &IReplica::get_ReplicaGuid);
  // The guid may come with braces. Taking size - 2 characters from index 1 drops both, and
  // ExpectFound adds them again for its second lookup.
  if (guid.starts_with(u'{')) guid = guid.substr(1, guid.size() - 2);

  // This process lets go of the file first; the child opens it for itself, so it can answer only
  // from what was stored.
  workspace_.Close();
  EXPECT_TRUE(RunInChildProcess([&] { ExpectFound(id, guid); }));
}

void ReplicaRegistry::ExpectFound(int32_t id, const String& guid) {
  workspace_.Reopen();
  // Names are matched without regard to case, and a leading "main." may stand before them in
  // either case.
  for (const char16_t* name : {u"town_copy", u"TOWN_COPY", u"main.Town_Copy", u"MAIN.town_copy"}) {
    IReplicaPtr found;
    ASSERT_EQ(Lookups()->get_ReplicaByName(name, &found), S_OK) << ToUtf8(name);
    EXPECT_EQ(ValueOf(found, &IReplica::get_ReplicaID, -1), id);
    EXPECT_EQ(GenerationsOf(found), (Generations{7, 4, 3}));
    EXPECT_EQ(DatasetNames(found), (std::vector<String>{u"Deeds", u"Owners", u"Parcels"}));
  }
  // Three keys lead to one object within a connection. The tests below rely on that identity when
  // they tell a replica read again from the one known before.
  IReplicaPtr byId, byGuid, braced;
  ASSERT_EQ(Lookups()->get_ReplicaByID(id, &byId), S_OK);
  ASSERT_EQ(Lookups()->get_ReplicaByGuid(guid, &byGuid), S_OK);
  ASSERT_EQ(Lookups()->get_ReplicaByGuid(u"{" + guid + u"}", &braced), S_OK);
  EXPECT_TRUE(IsSameObject(byId, byGuid));
  EXPECT_TRUE(IsSameObject(byId, braced));
  EXPECT_EQ(GenerationsOf(byId), (Generations{7, 4, 3}));
  EXPECT_EQ(DatasetNames(byId), DatasetNames(byGuid));
  IReplicaPtr none;
  // An unknown name is S_FALSE with a null result, which is a success code, so callers must
  // compare with S_OK or look at the pointer.
  EXPECT_EQ(Lookups()->get_ReplicaByName(u"Other", &none), S_FALSE);
  EXPECT_FALSE(none);
}

TEST_P(ReplicaRegistry, UnregisteringLeavesNoRecordAndNoPasswordInTheFile) {
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  ASSERT_OK(Admin()->RegisterReplica(replica, nullptr));
  // Generations are stored with the credentials, the password protected.
  ASSERT_OK(workspace_.As<IWorkspaceReplicasAdminImpl>()->WriteGenerationNumbersAndState(
      IReplica2Ptr(replica)));
  // Looked at while the record still exists, because the check after unregistering would not tell
  // how the password was stored.
  EXPECT_FALSE(FileHoldsPassword());
  ASSERT_OK(Admin()->UnregisterReplica(replica, VARIANT_FALSE));

  // The forms keep a replica in different places: three tables here, typed items and the
  // relationships between them in the other branch.
  if (GetParam() == SchemaForm::kPerKind) {
    // The sum of the three counts is 0 only when each table is empty, so one query is enough.
    EXPECT_EQ(workspace_.PlainSql("SELECT (SELECT COUNT(*) FROM KIV_Replicas) + (SELECT COUNT(*) "
                                  "FROM KIV_ReplicasEx) + (SELECT COUNT(*) FROM "
                                  "KIV_ReplicaDatasets)"),
              "0");
  } else {
    EXPECT_EQ(
        workspace_.PlainSql(
            "SELECT COUNT(*) FROM KIV_Items WHERE Type IN "
            "('{4ED4A58E-621F-4043-95ED-850FBA45FCBC}', '{D98421EB-D582-4713-9484-43304D0810F6}')"),
        "0");
    EXPECT_EQ(workspace_.PlainSql("SELECT COUNT(*) FROM KIV_ItemRelationships WHERE Type IN "
                                  "('{8DB31AF1-DF7C-4632-AA10-3CC44B0C6914}', "
                                  "'{D022DE33-45BD-424C-88BF-5B1B6B957BD3}')"),
              "0");
  }
  IReplicaPtr found;
  EXPECT_EQ(Lookups()->get_ReplicaByName(u"Town_Copy", &found), S_FALSE);
  // Closes the connection before the second search. SQLite can leave deleted content in free
  // pages, and a search of the raw bytes covers those too.
  workspace_.Close();
  EXPECT_FALSE(FileHoldsPassword());
}

/// A query whose rows of one table fail after the first, as a connection that breaks does.
class CutShortQuery final : public Implements<IQueryDef> {
 public:
  // The table is compared with the whole text given to put_Tables, so a query that joins it with
  // others is not cut.
  CutShortQuery(IQueryDef* inner, const String& table) : inner_(inner), table_(table) {}

  HRESULT get_Tables(BSTR* tables) override { return inner_->get_Tables(tables); }
  HRESULT put_Tables(TextView tables) override {
    // Decided anew each time the tables are set, and ahead of the inner call, so Evaluate knows
    // whether this query is meant.
    cut_ = EqualsNoCase(tables, table_);
    return inner_->put_Tables(tables);
  }
  HRESULT get_SubFields(BSTR* fields) override { return inner_->get_SubFields(fields); }
  HRESULT put_SubFields(TextView fields) override { return inner_->put_SubFields(fields); }
  HRESULT get_WhereClause(BSTR* where) override { return inner_->get_WhereClause(where); }
  HRESULT put_WhereClause(TextView where) override { return inner_->put_WhereClause(where); }
  HRESULT Evaluate(ICursor** cursor) override {
    RETURN_IF_FAILED(inner_->Evaluate(cursor));
    if (!cut_) return S_OK;
    // Evaluate handed over a reference to the real cursor. Adopt takes it without adding one, and
    // the out pointer is emptied before Answer fills it with the wrapper.
    const ICursorPtr rows = ICursorPtr::Adopt(*cursor);
    *cursor = nullptr;
    // The 1 is the number of rows let through: the reader gets one good row and then
    // E_ACCESSDENIED.
    return Answer(cursor, MakeObject<FailingCursor>(rows, E_ACCESSDENIED, 1));
  }

 private:
  const IQueryDefPtr inner_;
  const String table_;
  bool cut_ = false;
};

/// A row buffer that refuses the value of one field.
class RefusingBuffer final : public Implements<IRowBuffer> {
 public:
  RefusingBuffer(IRowBuffer* inner, int32_t refused) : inner_(inner), refused_(refused) {}

  HRESULT get_Value(int32_t index, VARIANT* value) override {
    return inner_->get_Value(index, value);
  }
  HRESULT put_Value(int32_t index, const VARIANT& value) override {
    // Refuses one index and passes the others on, so a writer gets as far as the refused field
    // before it fails.
    return index == refused_ ? E_ACCESSDENIED : inner_->put_Value(index, value);
  }
  HRESULT get_Fields(IFields** fields) override { return inner_->get_Fields(fields); }

 private:
  const IRowBufferPtr inner_;
  const int32_t refused_;
};

/// A table whose new rows refuse the value of one field.
class RefusingTable final : public ForwardsTable<Implements<ITable>> {
 public:
  // The field is looked up once, here, and its index handed to each buffer made later.
  RefusingTable(ITable* inner, TextView field) : inner_(inner) {
    inner->FindField(field, &refused_);
  }
  HRESULT CreateRowBuffer(IRowBuffer** buffer) override {
    IRowBufferPtr real;
    RETURN_IF_FAILED(inner_->CreateRowBuffer(&real));
    // The wrapper holds the real buffer, so values that are not refused land where the real table
    // expects them.
    return Answer(buffer, MakeObject<RefusingBuffer>(real, refused_));
  }
  HRESULT Insert(VARIANT_BOOL buffered, ICursor** cursor) override {
    // The insert cursor is the real one; the refusal comes from the buffer alone, when its value
    // is set.
    return inner_->Insert(buffered, cursor);
  }

 protected:
  ITable* Inner() override { return inner_; }

 private:
  const ITablePtr inner_;
  // The index of no field: should the lookup leave it so, the buffers refuse nothing.
  int32_t refused_ = -1;
};

/// A connection whose commits, whose opening of one system table, or whose reading of one table's
/// rows past the first can be made to fail, or whose new rows of one table refuse one field.
class Faulty : public sqlite::SqliteWorkspace {
 public:
  HRESULT CommitTransaction() override {
    // The base class is not called when commits are refused, so the work of the transaction stays
    // uncommitted and the caller has to undo it.
    return refuseCommits ? E_ACCESSDENIED : SqliteWorkspace::CommitTransaction();
  }
  HRESULT OpenTable(TextView name, ITable** table) override {
    // An empty name means that no table is refused. The comparison ignores case, as the registry
    // may spell the table its own way.
    if (!refusedTable.empty() && EqualsNoCase(name, refusedTable)) return E_ACCESSDENIED;
    RETURN_IF_FAILED(SqliteWorkspace::OpenTable(name, table));
    // Wrapping needs both switches: the table whose rows refuse a value and the field they refuse.
    // Other tables are handed out as they are.
    if (refusedField.empty() || !EqualsNoCase(name, refusingTable)) return S_OK;
    const ITablePtr real = ITablePtr::Adopt(*table);
    *table = nullptr;
    return Answer(table, MakeObject<RefusingTable>(real, refusedField));
  }

  HRESULT CreateQueryDef(IQueryDef** query) override {
    // Fails before the base class makes a query, so this switch stops each query made through a
    // query definition, whatever its table.
    if (refuseQueries) return E_ACCESSDENIED;
    RETURN_IF_FAILED(SqliteWorkspace::CreateQueryDef(query));
    if (cutTable.empty()) return S_OK;
    const IQueryDefPtr real = IQueryDefPtr::Adopt(*query);
    *query = nullptr;
    // All queries are wrapped while cutTable is set, since the table of a query is not known until
    // put_Tables.
    return Answer(query, MakeObject<CutShortQuery>(real, cutTable));
  }
  // Empties the result before failing, so a caller that reads it after the error finds null.
  HRESULT get_VornastCatalog(ICatalogDataset** catalog) override {
    if (!refuseCatalog) return SqliteWorkspace::get_VornastCatalog(catalog);
    *catalog = nullptr;
    return E_ACCESSDENIED;
  }

  // Public and read at each call, so a test can break the connection between two calls and mend it
  // again.
  bool refuseCommits = false;
  bool refuseQueries = false;
  bool refuseCatalog = false;
  String refusedTable;
  /// The table whose rows fail after the first.
  String cutTable;
  String refusingTable;
  String refusedField;
};

/// The names of the registered replicas, as the registry of a connection holds them.
std::vector<String> RegisteredNames(IWorkspace* workspace) {
  // Asks for the replicas themselves, not for the separately kept list of names, so it shows the
  // registry as get_Replicas sees it.
  IEnumReplicaPtr replicas;
  EXPECT_OK(IWorkspaceReplicas2Ptr(workspace)->get_Replicas(&replicas));
  std::vector<String> names;
  EXPECT_OK(ForEach(replicas, [&](IReplica* replica) { names.push_back(NameOf(replica)); }));
  std::ranges::sort(names);
  return names;
}

TEST_P(ReplicaRegistry, AFailedCommitLeavesTheRegistryAsStored) {
  const auto connection = ConnectWith<Faulty>(workspace_);
  IWorkspace* faulty = static_cast<IWorkspace*>(connection.Get());
  const IWorkspaceReplicasAdmin3Ptr admin(faulty);
  const IReplicaPtr kept = NewReplica(u"Kept");
  ASSERT_OK(admin->RegisterReplica(kept, nullptr));

  // From here on the three kinds of change do their work and then fail at the commit. Each must
  // hand back the commit's error and leave the registry with the one replica it had.
  connection->refuseCommits = true;
  EXPECT_EQ(admin->RegisterReplica(NewReplica(u"Refused"), nullptr), E_ACCESSDENIED);
  EXPECT_EQ(admin->UnregisterReplica(kept, VARIANT_FALSE), E_ACCESSDENIED);
  // The new name is put on the object before the alteration is tried, yet the registry must go on
  // listing "Kept".
  IReplicaEditPtr(kept)->put_Name(u"Renamed");
  EXPECT_EQ(admin->AlterReplica(kept), E_ACCESSDENIED);
  EXPECT_EQ(RegisteredNames(faulty), std::vector<String>{u"Kept"});
  connection->refuseCommits = false;

  // A new connection shows what the file holds, apart from what the failing connection remembers.
  workspace_.Reopen();
  EXPECT_EQ(RegisteredNames(workspace_), std::vector<String>{u"Kept"});
  // The object still carries the new name, so the same call goes through once commits are allowed.
  ASSERT_OK(admin->AlterReplica(kept));
  EXPECT_EQ(RegisteredNames(faulty), std::vector<String>{u"Renamed"});
  workspace_.Reopen();
  EXPECT_EQ(RegisteredNames(workspace_), std::vector<String>{u"Renamed"});
}

TEST_P(ReplicaRegistry, ASecondReplicaUnderATakenNameIsRefused) {
  const IReplicaPtr first = NewReplica(u"Town_Copy");
  int32_t firstId = -1;
  ASSERT_OK(Admin()->RegisterReplica(first, &firstId));
  // The taken name is refused in another case too. The new replica has its own guid, so only the
  // name can be the reason.
  EXPECT_FALSE(Succeeded(Admin()->RegisterReplica(NewReplica(u"TOWN_COPY"), nullptr)));
  // The second connection has read nothing yet, so it must find the taken name in the database and
  // not in its memory.
  const IWorkspacePtr other = workspace_.OpenAnother();
  EXPECT_FALSE(Succeeded(
      IWorkspaceReplicasAdmin3Ptr(other)->RegisterReplica(NewReplica(u"town_copy"), nullptr)));

  workspace_.Reopen();
  IReplicaPtr found;
  ASSERT_EQ(Lookups()->get_ReplicaByName(u"Town_Copy", &found), S_OK);
  // The id and the guid must be those of the first replica: a refused registration that overwrote
  // the record would show here.
  EXPECT_EQ(ValueOf(found, &IReplica::get_ReplicaID, -1), firstId);
  const String guid = TextOf(first, &IReplica::get_ReplicaGuid);
  // The stored guid has no braces while the object may, so they are taken off before the
  // comparison.
  EXPECT_TRUE(
      EqualsNoCase(TextOf(found, &IReplica::get_ReplicaGuid),
                   guid.starts_with(u'{') ? String(guid.substr(1, guid.size() - 2)) : guid));
  EXPECT_EQ(RegisteredNames(workspace_), std::vector<String>{u"Town_Copy"});
}

TEST_P(ReplicaRegistry, TellsTheVersionsOfAReplicaByTheirNames) {
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  int32_t id = -1;
  ASSERT_OK(Admin()->RegisterReplica(replica, &id));
  // A version belongs to a replica by its name alone; none of these versions is created. The
  // number after the id may run up to 19, so 20 is refused, and so is the id + 1, which no replica
  // has. Case does not count, and "main." may stand in front.
  const struct {
    String version;
    bool referenced;
  } cases[] = {{Format(u"town_copy_%d", id), true},
               {Format(u"SYNC_RECEIVE_%d_19", id), true},
               {Format(u"main.sync_receive_rec_%d_0", id), true},
               {Format(u"SYNC_RECEIVE_%d_20", id), false},
               {Format(u"SYNC_RECEIVE_%d_0", id + 1), false}};
  for (const auto& [version, referenced] : cases) {
    VARIANT_BOOL found = VARIANT_FALSE;
    BString name, replicaVersion;
    int32_t foundId = 0;
    EXPECT_EQ(KIVReplicationUtil::IsVersionReferencedByReplica(workspace_, version, &found, &name,
                                                               &replicaVersion, &foundId),
              referenced ? S_OK : S_FALSE)
        << ToUtf8(version);
    // An unreferenced version resets the id to -1; the variable starts at 0 so that an untouched
    // one would show.
    EXPECT_EQ(foundId, referenced ? id : -1);
    EXPECT_EQ(EqualsNoCase(name, u"Town_Copy"), referenced);
  }
}

TEST_P(ReplicaRegistry, AnUnknownReplicaIdHasNoDatasets) {
  // Nothing is registered, so 42 names no replica. The answer is S_FALSE with both lists null, not
  // an empty list.
  IEnumReplicaDatasetPtr all, accessible;
  EXPECT_EQ(workspace_.As<IWorkspaceReplicaDatasetsImpl>()->GetReplicaDatasets(
                42, qeltReplicaDatasetsAll, nullptr, &all, &accessible),
            S_FALSE);
  EXPECT_FALSE(all);
  EXPECT_FALSE(accessible);
}

TEST_P(ReplicaRegistry, ListsTheObjectClassesOfAReplicaInEitherKindOfList) {
  int32_t id = -1;
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"Town_Copy"), &id));
  // The same classes are asked for twice, once in a vector that owns its elements and once in an
  // array of plain pointers.
  KIVReplicationUtil::ReplicaDatasetList listed;
  ASSERT_OK(KIVReplicationUtil::GetReplicaObjectClasses(workspace_, id, listed));
  BaseArray<IReplicaDataset*> raw;
  ASSERT_OK(KIVReplicationUtil::GetReplicaObjectClasses(workspace_, id, raw));
  // The array's elements each hold one reference, which is the caller's to release.
  std::vector<String> fromVector, fromArray;
  for (const IReplicaDatasetPtr& dataset : listed) fromVector.push_back(NameOf(dataset));
  for (IReplicaDataset* dataset : raw) {
    // Adopt takes over the reference that the array holds, so it is released at the end of each
    // round. Constructing the pointer in the usual way would add a reference and leak the first.
    const auto adopted = IReplicaDatasetPtr::Adopt(dataset);
    fromArray.push_back(NameOf(adopted));
  }
  EXPECT_EQ(fromArray, fromVector);
  EXPECT_EQ(fromArray.size(), 3u);
  // A replica without topologies is a success with an empty list.
  BaseArray<IReplicaDataset*> topologies;
  ASSERT_OK(KIVReplicationUtil::GetReplicaTopologies(workspace_, id, topologies));
  EXPECT_TRUE(topologies.empty());
}

TEST_P(ReplicaRegistry, NamesTheReplicasAndKeepsTheListUntilCleared) {
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"First"), nullptr));
  workspace_.Reopen();
  const IWorkspaceReplicasImplPtr registry = workspace_.As<IWorkspaceReplicasImpl>();
  IStringArrayPtr names, again;
  ASSERT_OK(registry->get_ReplicaNames(&names));
  EXPECT_EQ(ValueOf(names, &IStringArray::get_Count), 1);
  // Registering through this same connection does not refresh the list of names: the next call
  // hands out the same object, which knows one replica.
  ASSERT_OK(IWorkspaceReplicasAdmin3Ptr(workspace_.Get())
                ->RegisterReplica(NewReplica(u"Second"), nullptr));
  ASSERT_OK(registry->get_ReplicaNames(&again));
  EXPECT_TRUE(IsSameObject(names, again));
  // Only this call makes the registry read the names again, and then both are found.
  ASSERT_OK(registry->ClearReplicaNames());
  ASSERT_OK(registry->get_ReplicaNames(&again));
  EXPECT_EQ(ValueOf(again, &IStringArray::get_Count), 2);
}

/// The original tables of a local database go with the replica also when its records are gone.
TEST_P(ReplicaRegistry, TheOriginalTablesGoAlsoWithAReplicaWhoseRecordsAreGone) {
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  ASSERT_OK(Admin()->RegisterReplica(replica, nullptr));
  // The other connection deletes the records while the first still holds the replica object and
  // knows nothing of it.
  const IWorkspacePtr other = workspace_.OpenAnother();
  IReplicaPtr stored;
  ASSERT_EQ(IWorkspaceReplicas2Ptr(other)->get_ReplicaByName(u"Town_Copy", &stored), S_OK);
  ASSERT_OK(IWorkspaceReplicasAdmin3Ptr(other)->UnregisterReplica(stored, VARIANT_FALSE));
  // Made after the records are gone, so it cannot have been dropped by the other connection's
  // unregistering.
  workspace_.CreateTable(u"ORG_Owners", {MakeOIDField(u"OBJECTID")}, kObjectClass);

  // Asks for success of any kind, since the record to delete is already missing. What counts is
  // that the table beside it goes and the registry forgets the replica.
  EXPECT_TRUE(Succeeded(Admin()->UnregisterReplica(replica, VARIANT_FALSE)));
  EXPECT_EQ(workspace_.PlainSql(
                "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'ORG_Owners'"),
            "0");
  EXPECT_TRUE(RegisteredNames(workspace_).empty());
}

/// A further dataset of a registered replica is stored and listed with it, and goes again.
TEST_P(ReplicaRegistry, RegistersAndUnregistersAFurtherDatasetOfAReplica) {
  workspace_.CreateTable(u"Roads",
                         {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID)},
                         kObjectClass);
  // Has no GlobalID field, and that alone makes it unfit for a two-way replica.
  workspace_.CreateTable(u"Notes", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  int32_t id = -1;
  ASSERT_OK(Admin()->RegisterReplica(replica, &id));
  // Gives a name and a type but no id, so the registry must find the dataset in the workspace by
  // these two.
  const auto dataset = [](TextView name, qeltDatasetType type) {
    const auto made = CreateObject<IReplicaDatasetEdit>(kReplicaDatasetClass);
    made->put_Name(name);
    made->put_Type(type);
    return IReplicaDatasetPtr(made);
  };
  // Parcels exists, but as a table and not as a relationship class; Missing does not exist at all.
  // Name and type must both fit.
  const struct {
    const char16_t* name;
    qeltDatasetType type;
    bool can;
  } cases[] = {{u"Roads", qeltDTTable, true},
               {u"Notes", qeltDTTable, false},  // a two-way replica needs global ids
               {u"Parcels", qeltDTRelationshipClass, false},
               {u"Missing", qeltDTTable, false}};
  for (const auto& [name, type, can] : cases) {
    VARIANT_BOOL answer = VARIANT_FALSE;
    // Being unfit is an answer and not a failure: the call returns S_OK and tells it through the
    // flag.
    EXPECT_EQ(Admin()->CanRegisterReplicaDataset(dataset(name, type), replica, &answer), S_OK);
    EXPECT_EQ(answer != VARIANT_FALSE, can) << ToUtf8(name);
  }
  // The actual registration does fail, with its own error code, for the same dataset that the
  // question above answered with no.
  EXPECT_EQ(Admin()->RegisterReplicaDataset(dataset(u"Notes", qeltDTTable), qeltRowsTypeAll,
                                            VARIANT_TRUE, {}, nullptr, replica),
            kErrorCannotRegisterReplicaDataset);

  const IReplicaDatasetPtr roads = dataset(u"Roads", qeltDTTable);
  ASSERT_OK(
      Admin()->RegisterReplicaDataset(roads, qeltRowsTypeAll, VARIANT_TRUE, {}, nullptr, replica));
  // The replica object at hand already lists the new dataset, before anything is read again.
  EXPECT_EQ(DatasetNames(replica),
            (std::vector<String>{u"Deeds", u"Owners", u"Parcels", u"Roads"}));
  workspace_.Reopen();
  IReplicaPtr stored;
  ASSERT_EQ(Lookups()->get_ReplicaByID(id, &stored), S_OK);
  EXPECT_EQ(DatasetNames(stored), (std::vector<String>{u"Deeds", u"Owners", u"Parcels", u"Roads"}));
  int32_t index = -1;
  // The description must have gained an entry as well, because filtering goes by it; a record of
  // the dataset alone would not do.
  ASSERT_OK(IReplicaDescriptionImplPtr(ObjectOf(stored, &IReplica::get_Description))
                ->FindDatasetByName(u"Roads", qeltDTTable, &index));
  EXPECT_GE(index, 0);

  // A dataset that is not there is held by nothing, so the answer is yes.
  VARIANT_BOOL can = VARIANT_FALSE;
  EXPECT_EQ(Admin()->CanUnregisterReplicaDataset(dataset(u"Missing", qeltDTTable), &can), S_OK);
  EXPECT_TRUE(can);
  IReplicaDatasetPtr listed;
  IEnumReplicaDatasetPtr datasets;
  ASSERT_OK(IReplicaImplPtr(stored)->get_ReplicaDatasets(&datasets));
  // Unregistering is given the dataset object from the stored replica's own list, which was read
  // with its record, and not a new one made by name.
  ASSERT_OK(ForEach(datasets, [&](IReplicaDataset* each) {
    if (NameOf(each) == u"Roads") listed = each;
  }));
  ASSERT_TRUE(listed);
  ASSERT_OK(Admin()->UnregisterReplicaDataset(listed, stored));
  // Read from the file once more, so the shorter list cannot come from the object that was just
  // changed.
  workspace_.Reopen();
  ASSERT_EQ(Lookups()->get_ReplicaByID(id, &stored), S_OK);
  EXPECT_EQ(DatasetNames(stored), (std::vector<String>{u"Deeds", u"Owners", u"Parcels"}));
}

TEST_P(ReplicaRegistry, RefusesToChangeAReplicasTypeOrToMakeTheLocalDatabaseAParent) {
  const IReplicaPtr parent = NewReplica(u"Outgoing");
  // The type alone is changed from what NewReplica makes; a local database may be part of a
  // two-way replica but not the parent of a one-way one.
  IReplicaEditPtr(parent)->put_ReplicaType(qeltReplicaTypeOneWay);
  EXPECT_EQ(Admin()->RegisterReplica(parent, nullptr), kErrorInvalidReplicaType);
  // Compares part of the text, which may say more around the sentence. Taking it also empties it
  // for the next check.
  EXPECT_THAT(TakeErrorText(), testing::HasSubstr("Personal VornAst cannot be a parent replica."));

  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  ASSERT_OK(Admin()->RegisterReplica(replica, nullptr));
  // Changes the type on the object after it was registered. AlterReplica has to compare with the
  // registered type to notice.
  IReplicaEditPtr(replica)->put_ReplicaType(qeltReplicaTypeCheckOut);
  EXPECT_EQ(Admin()->AlterReplica(replica), kErrorInvalidReplicaType);
  EXPECT_THAT(TakeErrorText(), testing::HasSubstr("Cannot change replica type."));
  workspace_.Reopen();
  IReplicaPtr stored;
  ASSERT_EQ(Lookups()->get_ReplicaByName(u"Town_Copy", &stored), S_OK);
  // The type in the file must still be the old one. The fallback is a type that the replica never
  // had, so a failed getter would not pass.
  EXPECT_EQ(ValueOf(stored, &IReplica::get_ReplicaType, qeltReplicaTypeAny), qeltReplicaTypeTwoWay);
  EXPECT_EQ(RegisteredNames(workspace_), std::vector<String>{u"Town_Copy"});
}

TEST_P(ReplicaRegistry, AReplicaWithoutANameIsKnownByItsId) {
  int32_t id = -1;
  // The catalog form registers an empty name. The other form refuses it, so there the name is
  // emptied behind the registry's back.
  if (GetParam() == SchemaForm::kCatalog) {
    ASSERT_OK(Admin()->RegisterReplica(NewReplica(u""), &id));
  } else {
    // The older tables take no replica without a name, but read one that another writer left so.
    EXPECT_FALSE(Succeeded(Admin()->RegisterReplica(NewReplica(u""), &id)));
    ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"Town_Copy"), &id));
    // The connection is closed before the row is changed, and the reopened one reads the row as it
    // now is.
    workspace_.Close();
    workspace_.PlainSql("UPDATE KIV_Replicas SET Name = ''");
  }
  workspace_.Reopen();
  // Reads all replicas ahead of the lookups, so these are answered for replicas the registry
  // already knows.
  IEnumReplicaPtr all;
  ASSERT_OK(Lookups()->get_Replicas(&all));
  IReplicaPtr byName, byId;
  ASSERT_EQ(Lookups()->get_ReplicaByID(id, &byId), S_OK);
  EXPECT_TRUE(NameOf(byId).empty());
  EXPECT_EQ(Lookups()->get_ReplicaByName(Format(u"unknown_name_%d", id), &byName), S_OK);
  EXPECT_TRUE(IsSameObject(byName, byId));
}

/// The datasets of a list that the description flags, or does not, in the list's order.
std::vector<String> Filtered(IWorkspaceReplicaDatasetsImpl* lists, IEnumReplicaDataset* datasets,
                             qeltReplicaDatasetAccessType access,
                             IReplicaDescription* description) {
  // The replica type is fixed at two-way, as in NewReplica. An answer of S_FALSE, which means that
  // the list came back as it was, is no failure here.
  IEnumReplicaDatasetPtr filtered;
  EXPECT_OK(lists->GetFilteredReplicaDatasets(datasets, qeltReplicaTypeTwoWay, access, description,
                                              &filtered));
  std::vector<String> names;
  EXPECT_OK(ForEach(filtered, [&](IReplicaDataset* dataset) { names.push_back(NameOf(dataset)); }));
  std::ranges::sort(names);
  return names;
}

TEST_P(ReplicaRegistry, FiltersAReplicasDatasetsByTheFlagsOfItsDescription) {
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  int32_t id = -1;
  ASSERT_OK(Admin()->RegisterReplica(replica, &id));
  const IReplicaDescriptionPtr description = ObjectOf(replica, &IReplica::get_Description);
  int32_t owners = -1;
  ASSERT_OK(
      IReplicaDescriptionImplPtr(description)->FindDatasetByName(u"Owners", qeltDTTable, &owners));
  // Excluding an entry is what flags it. Owners becomes the one flagged dataset, and the rest
  // count as not flagged.
  ASSERT_OK(IReplicaFilterDescriptionEditPtr(description)->put_IsExcluded(owners, VARIANT_TRUE));

  const IWorkspaceReplicaDatasetsImplPtr lists = workspace_.As<IWorkspaceReplicaDatasetsImpl>();
  IEnumReplicaDatasetPtr all, same;
  ASSERT_OK(lists->GetReplicaDatasets(id, qeltReplicaDatasetsAll, nullptr, &all, nullptr));
  // Nothing is to be filtered, so the given list itself comes back with S_FALSE, not a copy.
  EXPECT_EQ(lists->GetFilteredReplicaDatasets(all, qeltReplicaTypeTwoWay, qeltReplicaDatasetsAll,
                                              description, &same),
            S_FALSE);
  EXPECT_TRUE(IsSameObject(same, all));
  // Without a description there are no flags to go by, so any real filtering is refused.
  EXPECT_EQ(lists->GetFilteredReplicaDatasets(all, qeltReplicaTypeTwoWay,
                                              qeltReplicaDatasetsNotFlagged, nullptr, &same),
            E_INVALIDARG);

  // A dataset that the description does not list counts as not flagged.
  std::vector<IReplicaDatasetPtr> listed;
  ASSERT_OK(ForEach(all, [&](IReplicaDataset* dataset) { listed.emplace_back(dataset); }));
  const auto roads = CreateObject<IReplicaDatasetEdit>(kReplicaDatasetClass);
  roads->put_Name(u"Roads");
  roads->put_Type(qeltDTTable);
  // An id that the description does not hold, so the lookup of this dataset's flag finds nothing.
  roads->put_DatasetID(999);
  listed.emplace_back(roads);
  const auto datasets = MakeObject<DatasetEnum>(listed);
  // Each dataset falls in exactly one of the two results: three here and Owners below, four
  // together.
  EXPECT_EQ(Filtered(lists, datasets, qeltReplicaDatasetsNotFlagged, description),
            (std::vector<String>{u"Deeds", u"Parcels", u"Roads"}));
  EXPECT_EQ(Filtered(lists, datasets, qeltReplicaDatasetsFlagged, description),
            std::vector<String>{u"Owners"});

  const IWorkspaceReplicaDatasetsPtr byReplica = workspace_.As<IWorkspaceReplicaDatasets>();
  IEnumReplicaDatasetPtr found;
  ASSERT_EQ(byReplica->get_ReplicaDatasetsByName(u"town_copy", &found), S_OK);
  EXPECT_EQ(Filtered(lists, found, qeltReplicaDatasetsAll, description),
            (std::vector<String>{u"Deeds", u"Owners", u"Parcels"}));
  ASSERT_EQ(byReplica->get_ReplicaDatasetsByID(id, &found), S_OK);
  EXPECT_EQ(Filtered(lists, found, qeltReplicaDatasetsAll, description),
            (std::vector<String>{u"Deeds", u"Owners", u"Parcels"}));
  // The variable still holds the list from the lookup above, so null shows that an unknown id
  // clears the result.
  EXPECT_EQ(byReplica->get_ReplicaDatasetsByID(id + 50, &found), S_FALSE);
  EXPECT_FALSE(found);
}

/// The datasets that a replica is registered with hand their target names and layers on to the
/// datasets read back from storage.
TEST_P(ReplicaRegistry, KeepsTheTargetNamesAndLayersOfTheDatasetsItRegisters) {
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  IEnumReplicaDatasetPtr given;
  ASSERT_OK(IReplicaImplPtr(replica)->get_ReplicaDatasets(&given));
  // Counts up in the order of tables_, so Parcels gets 1, Owners 2 and Deeds 3. The sorted result
  // below has them reversed.
  int32_t layer = 0;
  ASSERT_OK(ForEach(given, [&](IReplicaDataset* dataset) {
    IReplicaDatasetTargetPtr(dataset)->put_TargetName(u"Their_" + NameOf(dataset));
    IReplicaDatasetLayerPtr(dataset)->put_LayerID(++layer);
  }));
  ASSERT_OK(Admin()->RegisterReplica(replica, nullptr));

  IEnumReplicaDatasetPtr stored;
  ASSERT_OK(IReplicaImplPtr(replica)->get_ReplicaDatasets(&stored));
  // Registering replaced the replica's list with one built from the stored records. Names and
  // layers must therefore have been carried over, dataset by dataset, and not merely kept.
  EXPECT_FALSE(IsSameObject(stored, given));
  std::vector<std::pair<String, int32_t>> found;
  ASSERT_OK(ForEach(stored, [&](IReplicaDataset* dataset) {
    EXPECT_EQ(TextOf(IReplicaDatasetTargetPtr(dataset), &IReplicaDatasetTarget::get_TargetName),
              u"Their_" + NameOf(dataset));
    found.emplace_back(NameOf(dataset), ValueOf(IReplicaDatasetLayerPtr(dataset),
                                                &IReplicaDatasetLayer::get_LayerID));
  }));
  std::ranges::sort(found);
  EXPECT_EQ(found, (std::vector<std::pair<String, int32_t>>{
                       {u"Deeds", 3}, {u"Owners", 2}, {u"Parcels", 1}}));
}

TEST_P(ReplicaRegistry, ListsAReplicasDatasetsWithoutTheSecondList) {
  int32_t id = -1;
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"Town_Copy"), &id));
  IEnumReplicaDatasetPtr all;
  // The last argument is the list of accessible datasets. A caller that does not want it may pass
  // null, and the first list is complete all the same.
  ASSERT_OK(workspace_.As<IWorkspaceReplicaDatasetsImpl>()->GetReplicaDatasets(
      id, qeltReplicaDatasetsAll, nullptr, &all, nullptr));
  int32_t count = 0;
  EXPECT_OK(ForEach(all, [&](IReplicaDataset*) { ++count; }));
  EXPECT_EQ(count, 3);
}

/// A replica object that the registry no longer holds, because it read the replica again, still
/// takes the replica out of the registry when it is unregistered.
TEST_P(ReplicaRegistry, UnregisteringAReplicaReadAgainSinceForgetsIt) {
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  ASSERT_OK(Admin()->RegisterReplica(replica, nullptr));
  const IWorkspaceReplicasImplPtr registry = workspace_.As<IWorkspaceReplicasImpl>();
  // Makes the registry read the replica again and keep a new object in place of the one registered
  // above.
  ASSERT_OK(registry->RefreshReplicaEx(u"Town_Copy", VARIANT_FALSE));
  IReplicaPtr reread;
  ASSERT_EQ(Lookups()->get_ReplicaByName(u"Town_Copy", &reread), S_OK);
  // Makes sure that the two objects really differ, since otherwise the rest would prove nothing.
  EXPECT_FALSE(IsSameObject(reread, replica));

  // Passes the old object. The registry must take the replica out by what identifies it, not by
  // the object's address.
  ASSERT_OK(Admin()->UnregisterReplica(replica, VARIANT_FALSE));
  IReplicaPtr found;
  EXPECT_EQ(Lookups()->get_ReplicaByName(u"Town_Copy", &found), S_FALSE);
  EXPECT_TRUE(RegisteredNames(workspace_).empty());
}

/// A failure part of the way through the rows leaves nothing read half: the next reading, once
/// the connection is sound again, sees every replica.
TEST_P(ReplicaRegistry, AFailureHalfWayThroughTheReplicasKeepsNoPartOfThem) {
  for (const char16_t* name : {u"First", u"Second", u"Third"}) {
    ASSERT_OK(Admin()->RegisterReplica(NewReplica(name), nullptr));
  }
  // This connection has its own registry, which has read nothing yet, so the first call must go
  // through the rows.
  const auto connection = ConnectWith<Faulty>(workspace_);
  IWorkspace* faulty = static_cast<IWorkspace*>(connection.Get());
  const IWorkspaceReplicasImplPtr registry(faulty);
  // The table that holds the replicas differs between the forms, and the cut works only on the one
  // that the query names.
  connection->cutTable = GetParam() == SchemaForm::kPerKind ? u"KIV_Replicas" : u"KIV_Items";
  IStringArrayPtr names;
  // One row was read well before the failure. The error is passed on, and no list with just that
  // name appears.
  EXPECT_EQ(registry->get_ReplicaNames(&names), E_ACCESSDENIED);
  EXPECT_FALSE(names);
  // The full reading and the refresh are checked in the form whose replicas have a table of their
  // own.
  if (GetParam() == SchemaForm::kPerKind) {
    IEnumReplicaPtr replicas;
    EXPECT_EQ(IWorkspaceReplicas2Ptr(faulty)->get_Replicas(&replicas), E_ACCESSDENIED);
    EXPECT_EQ(IWorkspaceReplicas2Ptr(faulty)->RefreshReplicas(), E_ACCESSDENIED);
  }
  connection->cutTable.clear();

  // Three and not one: the row read before the failure was not taken for a complete list.
  ASSERT_OK(registry->get_ReplicaNames(&names));
  EXPECT_EQ(ValueOf(names, &IStringArray::get_Count, -1), 3);
  // Each replica appears once. A half-read registry would miss some of them or, read on top of its
  // remains, list one twice.
  EXPECT_EQ(RegisteredNames(faulty), (std::vector<String>{u"First", u"Second", u"Third"}));
}

// Runs each test above for both schema forms; those of the derived fixtures have their own line
// further down.
INSTANTIATE_TEST_SUITE_P(BothForms, ReplicaRegistry, testing::ValuesIn(kBothSchemaForms));

/// A sync replica's item, as its writer would add it.
IGPSyncReplicaPtr AddSyncReplica(IWorkspace* workspace, TextView name, TextView guid) {
  // Writes straight to the catalog and not through the registry. A registry that has already read
  // its sync replicas does not learn of it, so callers reopen the workspace or add the item first.
  const auto replica = CreateObject<IGPSyncReplica>(kGPSyncReplicaClass);
  replica->put_Name(name);
  replica->put_ReplicaGuid(guid);
  replica->put_Role(qeltReplicaRoleParent);
  const auto item = CreateObject<ICatalogItem>(kCatalogItemClass);
  item->put_Name(name);
  item->put_PhysicalName(name);
  item->put_Type(kSyncReplicaItemType);
  item->putref_Definition(replica);
  // The item gets the replica's own guid as its UUID, so both identify the same sync replica.
  ICatalogItemEditPtr(item)->put_UUID(KIVReplicationUtil::StringToGUID(guid));
  ICatalogEditPtr catalog;
  EXPECT_OK(KivCatalogUtil::GetCatalog(workspace, &catalog));
  EXPECT_OK(catalog->AddItem(item, kPathlessContainerId, nullptr));
  return replica;
}

// Adds nothing to the fixture. It is a type of its own so that its tests can be run for the
// catalog form alone.
class CatalogFormRegistry : public ReplicaRegistry {};

TEST_P(CatalogFormRegistry, FindsSyncReplicasByGuidInEitherFormAndCountsTheirNames) {
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"Town_Copy"), nullptr));
  const String guid = u"0A1B2C3D-0000-4000-8000-00000000ABCD";
  // Takes the name of the ordinary replica on purpose: the two kinds do not exclude each other
  // here, and the count below must see both.
  AddSyncReplica(workspace_, u"Town_Copy", guid);
  workspace_.Reopen();
  const IWorkspaceReplicasImplPtr registry = workspace_.As<IWorkspaceReplicasImpl>();
  // A guid is found with braces and without, and in lower case, though it was stored in upper
  // case.
  for (const String& text :
       {String(u"{" + guid + u"}"), String(u"0a1b2c3d-0000-4000-8000-00000000abcd")}) {
    IGPSyncReplicaPtr found;
    EXPECT_EQ(registry->get_SyncReplicaByGuid(text, &found), S_OK) << ToUtf8(text);
    EXPECT_EQ(NameOf(found), u"Town_Copy");
  }
  IGPSyncReplicaPtr none;
  // Unlike the lookup of an ordinary replica, this one answers an unknown name with S_OK and null,
  // so callers have to test the pointer.
  EXPECT_EQ(registry->get_SyncReplicaByName(u"Other", &none), S_OK);
  EXPECT_FALSE(none);
  int32_t count = 0;
  ASSERT_OK(registry->GetReplicaCount(u"town_copy", VARIANT_FALSE, &count));
  // One replica and one sync replica bear the name, which is compared without regard to case.
  EXPECT_EQ(count, 2);
  // The quote has to reach the database as part of the name. Unescaped, it would end the literal,
  // and the call would fail instead of counting 0.
  ASSERT_OK(registry->GetReplicaCount(u"O'Brien", VARIANT_FALSE, &count));
  EXPECT_EQ(count, 0);
  IEnumGPSyncReplicaPtr all;
  ASSERT_OK(registry->get_SyncReplicas(&all));
  IGPSyncReplicaPtr first;
  EXPECT_EQ(all->Next(&first), S_OK);
}

TEST_P(CatalogFormRegistry, AStorageFailureWhileReadingKeepsWhatTheRegistryHolds) {
  int32_t id = -1;
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"Town_Copy"), &id));
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"Farm_Copy"), nullptr));
  const auto connection = ConnectWith<Faulty>(workspace_);
  IWorkspace* faulty = static_cast<IWorkspace*>(connection.Get());
  const IWorkspaceReplicasImplPtr registry(faulty);

  // A list of names that could not be read is not kept.
  connection->refuseQueries = true;
  IStringArrayPtr names;
  // Fails while the queries do. An empty list kept from this attempt would make the next call
  // answer 0 and not 2.
  EXPECT_TRUE(FAILED(registry->get_ReplicaNames(&names)));
  connection->refuseQueries = false;
  ASSERT_OK(registry->get_ReplicaNames(&names));
  EXPECT_EQ(ValueOf(names, &IStringArray::get_Count, -1), 2);

  // Has the registry read both replicas, so that the failing refresh has something to lose.
  EXPECT_EQ(RegisteredNames(faulty), (std::vector<String>{u"Farm_Copy", u"Town_Copy"}));
  connection->refuseQueries = true;
  const HRESULT refreshed = registry->RefreshReplicaEx(u"Town_Copy", VARIANT_FALSE);
  EXPECT_TRUE(FAILED(refreshed));
  // A storage error must not look like a missing item: "not found" would say that the replica is
  // gone, and the registry would have reason to forget it.
  EXPECT_NE(refreshed, kErrorItemNotFound);
  // Nor is a dataset whose item could not be looked up taken as gone.
  KIVReplicationUtil::ReplicaDatasetList listed;
  // Listing deletes the records of datasets that no longer exist, so a failed lookup must be an
  // error; taken as "gone" it would cost the replica its datasets.
  EXPECT_TRUE(FAILED(KIVReplicationUtil::GetReplicaObjectClasses(faulty, id, listed)));
  connection->refuseQueries = false;

  EXPECT_EQ(RegisteredNames(faulty), (std::vector<String>{u"Farm_Copy", u"Town_Copy"}));
  // Emptied, so that nothing from the failed call can add to the count.
  listed.clear();
  ASSERT_EQ(KIVReplicationUtil::GetReplicaObjectClasses(faulty, id, listed), S_OK);
  // All three are still listed, so the failed listing deleted no record.
  EXPECT_EQ(listed.size(), 3u);
}

TEST_P(CatalogFormRegistry, ListingDeletesTheRecordOfADatasetThatIsGone) {
  int32_t id = -1;
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"Town_Copy"), &id));
  // Deletes Deeds, the last of the three tables, and then drops the fixture's pointer to it.
  ASSERT_OK(IDatasetPtr(tables_[2])->Delete());
  tables_.pop_back();
  // Counts the items of datasets in replicas directly in the database, where the registry's memory
  // plays no part.
  const auto members = [&] {
    return workspace_.PlainSql(
        "SELECT COUNT(*) FROM KIV_Items WHERE Type = '{D98421EB-D582-4713-9484-43304D0810F6}'");
  };
  // Deleting the table does not touch the replica's item. The listing below finds no table for it
  // and takes the item away, which leaves 2.
  EXPECT_EQ(members(), "3");
  KIVReplicationUtil::ReplicaDatasetList listed;
  ASSERT_EQ(KIVReplicationUtil::GetReplicaObjectClasses(workspace_, id, listed), S_OK);
  EXPECT_EQ(listed.size(), 2u);
  EXPECT_EQ(members(), "2");
}

TEST_P(CatalogFormRegistry, ACatalogThatCannotBeReachedIsNoAnswerOnAVersion) {
  int32_t id = -1;
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"Town_Copy"), &id));
  const auto connection = ConnectWith<Faulty>(workspace_);
  IWorkspace* faulty = static_cast<IWorkspace*>(connection.Get());
  connection->refuseCatalog = true;
  // Starts as true, so the false after the failing call shows that the result was cleared and not
  // just left alone.
  VARIANT_BOOL referenced = VARIANT_TRUE;
  // The name would fit the replica, yet without the catalog that can't be known. The error is
  // returned, and not S_FALSE, which would mean that no replica uses the version.
  EXPECT_EQ(KIVReplicationUtil::IsVersionReferencedByReplica(
                faulty, Format(u"Town_Copy_%d", id), &referenced, nullptr, nullptr, nullptr),
            E_ACCESSDENIED);
  EXPECT_FALSE(referenced);
  connection->refuseCatalog = false;
  // The same question, with the same null results for what is not wanted, succeeds once the
  // catalog can be reached.
  EXPECT_EQ(KIVReplicationUtil::IsVersionReferencedByReplica(
                faulty, Format(u"Town_Copy_%d", id), &referenced, nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_TRUE(referenced);
}

TEST_P(CatalogFormRegistry, ADefinitionOfAnotherKindIsNoRecord) {
  const auto item = CreateObject<ICatalogItem>(kCatalogItemClass);
  item->put_Name(u"Odd");
  item->put_PhysicalName(u"Odd");
  item->put_Type(kReplicaItemType);
  // The item claims the type of a replica but holds the definition of a sync replica, so the type
  // alone must not be trusted.
  item->putref_Definition(CreateObject<IGPSyncReplica>(kGPSyncReplicaClass));
  const GUID guid = NewGuid();
  ICatalogItemEditPtr(item)->put_UUID(guid);
  ICatalogEditPtr catalog;
  ASSERT_OK(KivCatalogUtil::GetCatalog(workspace_, &catalog));
  ICatalogItemPtr stored;
  ASSERT_OK(catalog->AddItem(item, kPathlessContainerId, &stored));
  // No reading should yield 99, so it shows whether an output was written.
  auto type = qeltReplicaType(99);
  KIVReplicationUtil::ReplicaRecordOuts outs;
  outs.type = &type;
  // The item is passed over as if there were no record: S_FALSE and no output touched, not an
  // error.
  EXPECT_EQ(KIVReplicationUtil::ReadReplicaRecordByGUIDEx(workspace_, GuidToText(guid), outs),
            S_FALSE);
  EXPECT_EQ(type, qeltReplicaType(99));
  // The id was given when the item was added, so it is taken from the stored item. The lookup by
  // id must judge the definition as the one by guid does.
  const int32_t id = ValueOf(stored, &ICatalogItem::get_DatasetID, -1);
  ASSERT_GE(id, 0);
  EXPECT_EQ(KIVReplicationUtil::ReadReplicaRecordByIDEx(workspace_, id, outs), S_FALSE);
  EXPECT_EQ(type, qeltReplicaType(99));
}

TEST_P(CatalogFormRegistry, ASyncReplicaLeavesTheRegistryOnlyWithItsRecords) {
  const auto connection = ConnectWith<Faulty>(workspace_);
  IWorkspace* faulty = static_cast<IWorkspace*>(connection.Get());
  const IWorkspaceReplicasAdminImplPtr admin(faulty);
  const IWorkspaceReplicasImplPtr registry(faulty);
  const auto replica = CreateObject<IGPSyncReplica>(kGPSyncReplicaClass);
  replica->put_Name(u"Field_Copy");
  replica->put_ReplicaGuid(u"0A1B2C3D-0000-4000-8000-0000000000EF");
  // A child, so this local database is not asked to be a parent.
  replica->put_Role(qeltReplicaRoleChild);
  replica->putref_SyncDatasets(CreateObject<IGPSyncDatasets>(kGPSyncDatasetsClass));
  int32_t id = 0;
  ASSERT_OK(admin->RegisterSyncReplica(replica, &id));
  EXPECT_GT(id, 0);

  // The unregistering does its work and fails at the commit, so the registry may not forget the
  // replica before the commit has succeeded.
  connection->refuseCommits = true;
  EXPECT_EQ(admin->UnregisterSyncReplica(replica), E_ACCESSDENIED);
  connection->refuseCommits = false;
  IGPSyncReplicaPtr found;
  // Still found, and by a guid in braces and lower case.
  EXPECT_EQ(registry->get_SyncReplicaByGuid(u"{0a1b2c3d-0000-4000-8000-0000000000ef}", &found),
            S_OK);
  ASSERT_OK(admin->UnregisterSyncReplica(replica));
  EXPECT_EQ(registry->get_SyncReplicaByGuid(u"0A1B2C3D-0000-4000-8000-0000000000EF", &found),
            S_FALSE);
  // The lookups so far went through the failing connection; the reopened one confirms that the
  // records have left the file too.
  workspace_.Reopen();
  EXPECT_EQ(workspace_.As<IWorkspaceReplicasImpl>()->get_SyncReplicaByGuid(
                u"0A1B2C3D-0000-4000-8000-0000000000EF", &found),
            S_FALSE);
}

TEST_P(CatalogFormRegistry, ASyncReplicaThatCannotBeReadAgainStaysRegistered) {
  const auto connection = ConnectWith<Faulty>(workspace_);
  IWorkspace* faulty = static_cast<IWorkspace*>(connection.Get());
  const IWorkspaceReplicasImplPtr registry(faulty);
  const String guid = u"0A1B2C3D-0000-4000-8000-0000000000EF";
  // Added through this same connection, before its registry has read any sync replicas.
  AddSyncReplica(faulty, u"Field_Copy", guid);
  IGPSyncReplicaPtr found;
  IEnumGPSyncReplicaPtr all;
  // Makes the registry read and hold the replica; without this there would be nothing to keep when
  // the refresh fails.
  ASSERT_OK(registry->get_SyncReplicas(&all));

  connection->refuseQueries = true;
  // The flag tells how to take the text: true for a guid, false for a name. Both ways must report
  // the failure and leave the known replica in place.
  EXPECT_TRUE(FAILED(registry->RefreshSyncReplica(guid, VARIANT_TRUE)));
  EXPECT_TRUE(FAILED(registry->RefreshSyncReplica(u"Field_Copy", VARIANT_FALSE)));
  connection->refuseQueries = false;
  EXPECT_EQ(registry->get_SyncReplicaByGuid(guid, &found), S_OK);
  EXPECT_EQ(NameOf(found), u"Field_Copy");
}

/// A parent sync replica without datasets, as a generator would hand it to the registry.
IGPSyncReplicaPtr ParentSyncReplica(TextView name) {
  // No guid is set here; tests that need one read it from the replica once it is registered.
  const auto replica = CreateObject<IGPSyncReplica>(kGPSyncReplicaClass);
  replica->put_Name(name);
  replica->put_Role(qeltReplicaRoleParent);
  replica->putref_SyncDatasets(CreateObject<IGPSyncDatasets>(kGPSyncDatasetsClass));
  return replica;
}

TEST_P(CatalogFormRegistry, ASecondSyncReplicaUnderATakenNameIsRefusedAsTaken) {
  const IWorkspaceReplicasAdminImplPtr admin = workspace_.As<IWorkspaceReplicasAdminImpl>();
  struct Case {
    const char16_t* first;
    const char16_t* second;
  };
  // Each pair clashes on its own: by case, by the exact name, and by a name with "main." before
  // it. All three first replicas stay registered together.
  for (const auto& [first, second] :
       {Case{u"Town_Sync", u"TOWN_sync"}, Case{u"Field_Sync", u"Field_Sync"},
        Case{u"main.Farm_Sync", u"MAIN.farm_sync"}}) {
    SCOPED_TRACE(ToUtf8(second));
    int32_t id = 0;
    ASSERT_OK(admin->RegisterSyncReplica(ParentSyncReplica(first), &id));
    // The error says that the replica exists, so callers can tell this from a failure of the
    // storage.
    EXPECT_EQ(admin->RegisterSyncReplica(ParentSyncReplica(second), &id),
              kErrorReplicaAlreadyExists);
    // The variable still held the first replica's id; the refused call set it to 0, so that id
    // can't be taken for the second's.
    EXPECT_EQ(id, 0);
    // Looks for the first spelling among the items of sync replicas. The "main." of the third pair
    // is part of the stored name.
    EXPECT_EQ(workspace_.PlainSql("SELECT COUNT(*) FROM KIV_Items WHERE Type = "
                                  "'{5B966567-FB87-4DDE-938B-B4B37423539D}' AND PhysicalName = '" +
                                  ToUtf8(first) + "'"),
              "1");
  }
}

TEST_P(CatalogFormRegistry, FindsASyncReplicaByTheQualifiedNameItIsStoredUnder) {
  int32_t id = 0;
  const IGPSyncReplicaPtr replica = ParentSyncReplica(u"main.Town_Sync");
  ASSERT_OK(workspace_.As<IWorkspaceReplicasAdminImpl>()->RegisterSyncReplica(replica, &id));
  const String guid = TextOf(replica, &IGPSyncReplica::get_ReplicaGuid);
  // The first round asks the registry that registered the replica, the second a new one that has
  // to read it from the file.
  for (const bool reopened : {false, true}) {
    if (reopened) workspace_.Reopen();
    const IWorkspaceReplicasImplPtr registry = workspace_.As<IWorkspaceReplicasImpl>();
    for (const char16_t* name : {u"main.Town_Sync", u"MAIN.town_sync"}) {
      SCOPED_TRACE(ToUtf8(name) + (reopened ? " after reopening" : ""));
      IGPSyncReplicaPtr found;
      EXPECT_EQ(registry->get_SyncReplicaByName(name, &found), S_OK);
      EXPECT_EQ(TextOf(found, &IGPSyncReplica::get_ReplicaGuid), guid);
    }
    IGPSyncReplicaPtr none;
    // Only the part after "main." differs, so a lookup that looked at the qualifier alone would
    // wrongly find something.
    EXPECT_EQ(registry->get_SyncReplicaByName(u"main.Farm_Sync", &none), S_OK);
    EXPECT_FALSE(none);
  }
}

TEST_P(CatalogFormRegistry, RefreshesASyncReplicaByTheQualifiedNameItIsStoredUnder) {
  int32_t id = 0;
  const IGPSyncReplicaPtr replica = ParentSyncReplica(u"main.Town_Sync");
  ASSERT_OK(workspace_.As<IWorkspaceReplicasAdminImpl>()->RegisterSyncReplica(replica, &id));
  const String guid = TextOf(replica, &IGPSyncReplica::get_ReplicaGuid);
  for (const char16_t* name : {u"main.Town_Sync", u"MAIN.town_sync"}) {
    // Known to the registry, and unknown to a registry that has read nothing yet.
    for (const bool known : {true, false}) {
      SCOPED_TRACE(ToUtf8(name) + (known ? " known" : " unknown"));
      // Opened anew for each round, so that what an earlier refresh read does not make an
      // "unknown" replica known.
      workspace_.Reopen();
      const IWorkspaceReplicasImplPtr registry = workspace_.As<IWorkspaceReplicasImpl>();
      IGPSyncReplicaPtr found;
      if (known) {
        // Looking it up by id makes the registry hold the replica before the refresh.
        ASSERT_OK(registry->get_SyncReplicaByID(id, &found));
      }
      // Known, the replica is read again; unknown, it has to be found in storage by its qualified
      // name. Both must succeed.
      EXPECT_OK(registry->RefreshSyncReplica(name, VARIANT_FALSE));
      EXPECT_EQ(registry->get_SyncReplicaByGuid(guid, &found), S_OK);
      EXPECT_EQ(TextOf(found, &IGPSyncReplica::get_ReplicaGuid), guid);
    }
  }
}

// These tests look into the item tables or use sync replicas kept there, so they run for the
// catalog form only.
INSTANTIATE_TEST_SUITE_P(Catalog, CatalogFormRegistry, testing::Values(SchemaForm::kCatalog));

TEST(ReplicaConnections, SplitAtTheFirstProgIdInAnyCase) {
  IWorkspaceNamePtr name;
  // The key is written "progid" here, and blanks follow the value. The text before it becomes the
  // connection properties, the text after it the ProgID without the blanks.
  ASSERT_OK(KIVReplicationUtil::GetWorkspaceFromConnectionString(
      u"DATABASE=/data/a.sqlite;progid=qelt.SqliteWorkspaceFactory  ", &name));
  EXPECT_EQ(TextOf(name, &IWorkspaceName::get_WorkspaceFactoryProgID),
            u"qelt.SqliteWorkspaceFactory");
  EXPECT_EQ(
      PropertyOf(ObjectOf(name, &IWorkspaceName::get_ConnectionProperties), u"DATABASE").AsString(),
      u"/data/a.sqlite");
}

TEST(ReplicaConnections, LeaveOutTheCredentialsAndKeepThemOnTheName) {
  const IWorkspaceNamePtr parent = Parent();
  BString text;
  // Without credentials both the password and the user are left out, the names of the properties
  // as well as their values.
  ASSERT_OK(KIVReplicationUtil::GetConnectionInfo(parent, VARIANT_FALSE, &text));
  EXPECT_EQ(String(text).FindNoCase(u"PASSWORD"), -1);
  EXPECT_EQ(String(text).FindNoCase(u"editor"), -1);
  EXPECT_TRUE(String(text).ends_with(u";ProgID=qelt.SqliteWorkspaceFactory"));
  // The name's own property set must still hold the password, so the text has to be made without
  // taking anything out of that set.
  const IPropertySetPtr kept = ObjectOf(parent, &IWorkspaceName::get_ConnectionProperties);
  EXPECT_EQ(PropertyOf(kept, u"PASSWORD").AsString(), FromUtf8(kPassword));
  // With credentials the password is in the text only in protected form, so the clear one must not
  // be found.
  ASSERT_OK(KIVReplicationUtil::GetConnectionInfo(parent, VARIANT_TRUE, &text));
  EXPECT_EQ(ToUtf8(String(text)).find(kPassword), std::string::npos);
  // No name means nothing to describe, which is S_FALSE and not an error.
  EXPECT_EQ(KIVReplicationUtil::GetConnectionInfo(nullptr, VARIANT_FALSE, &text), S_FALSE);
}

/// The open of a name with properties from a stream that does not load changes nothing.
TEST(ReplicaConnections, AStreamThatDoesNotLoadLeavesTheNameAlone) {
  const IWorkspaceNamePtr parent = Parent();
  IWorkspacePtr opened;
  const auto garbage = CreateObject<IStream>(kMemoryBlobStreamClass);
  const char bytes[] = "not a property set";
  garbage->Write(bytes, sizeof bytes, nullptr);
  // Goes back to the start, since writing left the position at the end, where a reader would find
  // nothing instead of bytes that do not load.
  garbage->Seek(0, STREAM_SEEK_SET, nullptr);
  EXPECT_FALSE(
      Succeeded(KIVReplicationUtil::OpenWorkspaceFromConnectionInfo(parent, garbage, &opened)));
  EXPECT_FALSE(opened);
  // The name keeps the properties it had, so the stream must be loaded completely before anything
  // is put on the name.
  EXPECT_EQ(
      PropertyOf(ObjectOf(parent, &IWorkspaceName::get_ConnectionProperties), u"USER").AsString(),
      u"editor");
  // The second argument is neither a stream nor a property set but a name, and that is refused as
  // a bad argument.
  EXPECT_EQ(KIVReplicationUtil::OpenWorkspaceFromConnectionInfo(parent, parent, &opened),
            E_INVALIDARG);
}

// The counterpart for the older tables: its tests name tables such as KIV_Replicas, which only
// this form fills with replicas.
class TableFormRegistry : public ReplicaRegistry {};

TEST_P(TableFormRegistry, AFailingQueryOfTheExtensionRowsIsReturnedAndReadAgainLater) {
  int32_t id = -1;
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  ASSERT_OK(Admin()->RegisterReplica(replica, &id));
  // The generation lives in the extension row, in KIV_ReplicasEx, so it can be read only together
  // with that table.
  IReplicaImplPtr(replica)->put_MyGen(9);
  ASSERT_OK(workspace_.As<IWorkspaceReplicasAdminImpl>()->WriteGenerationNumbersAndState(
      IReplica2Ptr(replica)));

  const auto connection = ConnectWith<Faulty>(workspace_);
  connection->refusedTable = u"KIV_ReplicasEx";
  const IWorkspaceReplicas2Ptr lookups(static_cast<IWorkspace*>(connection.Get()));
  IEnumReplicaPtr replicas;
  // The main rows can be read and only the extension table can't; the error is passed on, and the
  // replicas are not listed without their generations.
  EXPECT_EQ(lookups->get_Replicas(&replicas), E_ACCESSDENIED);
  connection->refusedTable.clear();
  IReplicaPtr found;
  ASSERT_EQ(lookups->get_ReplicaByID(id, &found), S_OK);
  // The 9 shows that the later reading included the extension row and that no half-filled replica
  // was kept from the failed one.
  EXPECT_EQ(GenerationsOf(found).mine, 9);
}

TEST_P(TableFormRegistry, RefreshingByNameFindsTheStoredReplicaAndKeepsItOnAFailure) {
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  ASSERT_OK(Admin()->RegisterReplica(replica, nullptr));
  const auto connection = ConnectWith<Faulty>(workspace_);
  const IWorkspaceReplicasImplPtr registry(static_cast<IWorkspace*>(connection.Get()));
  IReplicaPtr before;
  // Has the registry hold the replica, so that the failing refreshes have an object to keep.
  ASSERT_EQ(IWorkspaceReplicas2Ptr(registry)->get_ReplicaByName(u"Town_Copy", &before), S_OK);

  EXPECT_OK(registry->RefreshReplicaEx(u"town_copy", VARIANT_FALSE));
  // Fails first at the main table and then at the extension table. Neither may end with the
  // replica dropped or reported as not found.
  connection->refusedTable = u"KIV_Replicas";
  EXPECT_EQ(registry->RefreshReplicaEx(u"Town_Copy", VARIANT_FALSE), E_ACCESSDENIED);
  connection->refusedTable = u"KIV_ReplicasEx";
  EXPECT_EQ(registry->RefreshReplicaEx(u"Town_Copy", VARIANT_FALSE), E_ACCESSDENIED);
  connection->refusedTable.clear();
  IReplicaPtr after;
  EXPECT_EQ(IWorkspaceReplicas2Ptr(registry)->get_ReplicaByName(u"Town_Copy", &after), S_OK);
  // A name with a quote reaches the database as a literal.
  EXPECT_EQ(registry->RefreshReplicaEx(u"O'Brien", VARIANT_FALSE), kErrorReplicaNotFound);
}

TEST_P(TableFormRegistry, AnUnreadableExtensionRowIsAFailureWhenItsValuesAreAsked) {
  int32_t id = -1;
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"Town_Copy"), &id));
  workspace_.Close();
  // Three bytes that do not load as a property set. The main row stays as it was, so it can be
  // seen which outputs need the extension row.
  workspace_.PlainSql("UPDATE KIV_ReplicasEx SET RProps = X'0100FF'");
  workspace_.Reopen();
  qeltReplicaType type = qeltReplicaTypeAny;
  int32_t myGen = 5;
  KIVReplicationUtil::ReplicaRecordOuts outs;
  // Only the outputs with a pointer are wanted. The type is in the main row, so the broken
  // extension row does not matter yet.
  outs.type = &type;
  EXPECT_EQ(KIVReplicationUtil::ReadReplicaRecordByID(workspace_, id, outs), S_OK);
  EXPECT_EQ(type, qeltReplicaTypeTwoWay);
  // The description alone does without what the extension row would add to it.
  IUnknownPtr description;
  KIVReplicationUtil::ReplicaRecordOuts described;
  described.description = &description;
  EXPECT_EQ(KIVReplicationUtil::ReadReplicaRecordByID(workspace_, id, described), S_OK);
  EXPECT_TRUE(IReplicaDescriptionPtr(description));
  // Asking for a generation makes the extension row necessary, and the same call on the same
  // record now fails.
  outs.myGen = &myGen;
  EXPECT_FALSE(Succeeded(KIVReplicationUtil::ReadReplicaRecordByID(workspace_, id, outs)));
  // A missing row is not a broken one: the call succeeds and leaves the generation as it was, at
  // 5.
  workspace_.PlainSql("DELETE FROM KIV_ReplicasEx");
  EXPECT_EQ(KIVReplicationUtil::ReadReplicaRecordByID(workspace_, id, outs), S_OK);
  EXPECT_EQ(myGen, 5);
  EXPECT_EQ(KIVReplicationUtil::ReadReplicaRecordByID(workspace_, id + 1, outs), S_FALSE);
}

TEST_P(TableFormRegistry, AReplicasRecordIsReadOnlyForItsSendVersions) {
  int32_t id = -1;
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"Town_Copy"), &id));
  workspace_.Close();
  // With the extension row broken, the result of each question shows whether the record was read
  // for it.
  workspace_.PlainSql("UPDATE KIV_ReplicasEx SET RProps = X'0100FF'");
  workspace_.Reopen();
  VARIANT_BOOL referenced = VARIANT_FALSE;
  BString name;
  // The id in the version's name and the replica's name are enough for a receive version.
  EXPECT_EQ(KIVReplicationUtil::IsVersionReferencedByReplica(
                workspace_, Format(u"SYNC_RECEIVE_%d_3", id), &referenced, &name, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(String(name), u"Town_Copy");
  // Whether a send version belongs to the replica depends on its record, so here the broken row
  // comes through as a failure.
  EXPECT_FALSE(Succeeded(KIVReplicationUtil::IsVersionReferencedByReplica(
      workspace_, Format(u"SYNC_SEND_%d_0", id), &referenced, &name, nullptr, nullptr)));
}

TEST_P(TableFormRegistry, AReplicatedDatasetIsReferenced) {
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"Town_Copy"), nullptr));
  const int32_t classId =
      ValueOf(IObjectClassPtr(tables_[0]), &IObjectClass::get_ObjectClassID, -1);
  VARIANT_BOOL referenced = VARIANT_FALSE;
  // Type and id are compared together. The same id as a feature class is a different dataset and
  // not referenced.
  ASSERT_OK(Admin()->get_IsReferencedByReplica(qeltDTTable, classId, &referenced));
  EXPECT_TRUE(referenced);
  ASSERT_OK(Admin()->get_IsReferencedByReplica(qeltDTFeatureClass, classId, &referenced));
  EXPECT_FALSE(referenced);

  // A failed lookup is no answer; a workspace without the table has no replicas.
  const auto connection = ConnectWith<Faulty>(workspace_);
  const IWorkspaceReplicasAdmin3Ptr admin(static_cast<IWorkspace*>(connection.Get()));
  connection->refuseQueries = true;
  // The dataset is in fact referenced, so a "no" from the failed query would be wrong; the caller
  // gets the error.
  EXPECT_EQ(admin->get_IsReferencedByReplica(qeltDTTable, classId, &referenced), E_ACCESSDENIED);
  connection->refuseQueries = false;
  // With the table gone the question has a certain answer, and the call says so with S_OK and
  // false.
  workspace_.PlainSql("DROP TABLE KIV_ReplicaDatasets");
  EXPECT_EQ(admin->get_IsReferencedByReplica(qeltDTTable, classId, &referenced), S_OK);
  EXPECT_FALSE(referenced);
}

TEST_P(TableFormRegistry, AFailingQueryOfTheReplicasIsReturnedAndReadsNothing) {
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"Town_Copy"), nullptr));
  const auto connection = ConnectWith<Faulty>(workspace_);
  connection->refusedTable = u"KIV_Replicas";
  const IWorkspaceReplicas2Ptr lookups(static_cast<IWorkspace*>(connection.Get()));
  IReplicaPtr found;
  // The replica exists, so S_FALSE would be a wrong answer. The next lookup must try again and not
  // rely on an empty registry kept from this one.
  EXPECT_EQ(lookups->get_ReplicaByName(u"Town_Copy", &found), E_ACCESSDENIED);
  connection->refusedTable.clear();
  EXPECT_EQ(lookups->get_ReplicaByName(u"Town_Copy", &found), S_OK);
}

/// A local database keeps the original rows of a replicated table beside it, in "ORG_" tables,
/// which go with the replica, and only once it is gone.
TEST_P(TableFormRegistry, TheOriginalTablesGoOnlyWithTheReplica) {
  workspace_.CreateTable(u"ORG_Parcels", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  const auto connection = ConnectWith<Faulty>(workspace_);
  const IWorkspaceReplicasAdmin3Ptr admin(static_cast<IWorkspace*>(connection.Get()));
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  ASSERT_OK(admin->RegisterReplica(replica, nullptr));
  // Asks the database itself whether the original table exists, "1" for yes and "0" for no.
  const auto originals = [&] {
    return workspace_.PlainSql(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'ORG_Parcels'");
  };
  connection->refuseCommits = true;
  // The commit fails, so the replica stays registered and still needs its original rows. Dropping
  // the table ahead of the commit would lose them.
  EXPECT_EQ(admin->UnregisterReplica(replica, VARIANT_FALSE), E_ACCESSDENIED);
  EXPECT_EQ(originals(), "1");
  connection->refuseCommits = false;
  ASSERT_OK(admin->UnregisterReplica(replica, VARIANT_FALSE));
  EXPECT_EQ(originals(), "0");
}

TEST_P(TableFormRegistry, WithSchemaCachingAReplicaOfAnotherConnectionIsReadOnceTheCachesAreStale) {
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"First"), nullptr));
  const IWorkspaceReplicasImplPtr registry = workspace_.As<IWorkspaceReplicasImpl>();
  const auto names = [&] {
    IEnumReplicaPtr replicas;
    // The true asks for reading with the schema caches, which can be older than the database.
    EXPECT_OK(registry->get_Replicas2(VARIANT_TRUE, &replicas));
    std::vector<String> found;
    EXPECT_OK(ForEach(replicas, [&](IReplica* replica) { found.push_back(NameOf(replica)); }));
    std::ranges::sort(found);
    return found;
  };
  // Fills the caches while there is only one replica.
  EXPECT_EQ(names(), std::vector<String>{u"First"});
  const IWorkspacePtr other = workspace_.OpenAnother();
  // Written by another connection, so nothing tells the first one directly; it has to notice that
  // its caches no longer fit the file.
  ASSERT_OK(IWorkspaceReplicasAdmin3Ptr(other)->RegisterReplica(NewReplica(u"Second"), nullptr));
  EXPECT_EQ(names(), (std::vector<String>{u"First", u"Second"}));
}

TEST_P(TableFormRegistry, AReadWithoutSchemaCachingSwitchesTheReplicaCachesOff) {
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"First"), nullptr));
  const IWorkspaceSchemaCacheImplPtr caches = workspace_.As<IWorkspaceSchemaCacheImpl>();
  // One cache concerns replicas and the other does not, so it can be seen that only the first is
  // switched off.
  ASSERT_OK(caches->ActivateSchemaCache(qeltSystemTableReplicaDatasets));
  ASSERT_OK(caches->ActivateSchemaCache(qeltSystemTableObjectClasses));
  ASSERT_OK(workspace_.As<IWorkspaceReplicas2>()->RefreshReplicas());
  ISchemaCacheImplPtr cache;
  // An inactive cache is S_FALSE with a null result.
  EXPECT_EQ(caches->get_SchemaCache(qeltSystemTableReplicaDatasets, &cache), S_FALSE);
  EXPECT_FALSE(cache);
  EXPECT_EQ(caches->get_SchemaCache(qeltSystemTableObjectClasses, &cache), S_OK);
}

TEST_P(TableFormRegistry, ANameThatCannotBeCountedIsNotTakenAsFree) {
  const auto connection = ConnectWith<Faulty>(workspace_);
  const IWorkspaceReplicasAdmin3Ptr admin(static_cast<IWorkspace*>(connection.Get()));
  // Registering first counts the replicas under the name. When that query fails, the name may be
  // taken, so nothing is registered.
  connection->refuseQueries = true;
  EXPECT_EQ(admin->RegisterReplica(NewReplica(u"Town_Copy"), nullptr), E_ACCESSDENIED);
  connection->refuseQueries = false;
  EXPECT_TRUE(RegisteredNames(static_cast<IWorkspace*>(connection.Get())).empty());
  // Checked in the table as well, since the connection's own list could be empty while a row was
  // left behind.
  EXPECT_EQ(workspace_.PlainSql("SELECT COUNT(*) FROM KIV_Replicas"), "0");
}

/// The values of the extension row are all set, or the row is not written.
TEST_P(TableFormRegistry, AnExtensionRowWhoseValueIsRefusedIsNotWritten) {
  const auto connection = ConnectWith<Faulty>(workspace_);
  IWorkspace* faulty = static_cast<IWorkspace*>(connection.Get());
  connection->refusingTable = u"KIV_ReplicasEx";
  const auto description = CreateObject<IReplicaDescription>(kReplicaDescriptionClass);
  // Refuses one field in each round, so a failure at any of the three values must stop the row.
  for (const char16_t* field : {u"RProps", u"DProps", u"ReplicaID"}) {
    SCOPED_TRACE(ToUtf8(field));
    connection->refusedField = field;
    KIVReplicationUtil::ReplicaRecordValues values;
    // A name of its own for each round, so that no round depends on what an earlier one left under
    // that name.
    values.name = String(u"Copy_") + field;
    values.version = u"DEFAULT";
    values.replicaGuid = u"0A1B2C3D-0000-4000-8000-00000000ABCD";
    values.myGen = 4;
    int32_t id = -1;
    // The error of the refused value must come back unchanged. A row with only some of its values
    // would later read as a replica with wrong properties.
    EXPECT_EQ(KIVReplicationUtil::InsertReplicaRows(faulty, values, description, &id),
              E_ACCESSDENIED);
    EXPECT_EQ(workspace_.PlainSql("SELECT COUNT(*) FROM KIV_ReplicasEx"), "0");
  }
}

/// A name object that stays out of the stored list of relationship names.
class UnlistedName final
    : public Implements<IRelationshipClassName, IDatasetName, IUnlistedRelationshipName> {
 public:
  // Answers its name and its type and nothing else. Code that came to ask more of such a name
  // would get E_NOTIMPL.
  explicit UnlistedName(TextView name) : name_(name) {}

  HRESULT get_Name(BSTR* name) override { return Answer(name, name_); }
  HRESULT put_Name(TextView) override { return E_NOTIMPL; }
  HRESULT get_Type(qeltDatasetType* type) override { return Answer(type, qeltDTRelationshipClass); }
  HRESULT get_Category(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Category(TextView) override { return E_NOTIMPL; }
  HRESULT get_WorkspaceName(IWorkspaceName**) override { return E_NOTIMPL; }
  HRESULT putref_WorkspaceName(IWorkspaceName*) override { return E_NOTIMPL; }
  HRESULT get_SubsetNames(IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT get_FeatureDatasetName(IDatasetName**) override { return E_NOTIMPL; }
  HRESULT putref_FeatureDatasetName(IDatasetName*) override { return E_NOTIMPL; }
  HRESULT get_Cardinality(qeltRelCardinality*) override { return E_NOTIMPL; }
  HRESULT put_Cardinality(qeltRelCardinality) override { return E_NOTIMPL; }
  HRESULT get_Notification(qeltRelNotification*) override { return E_NOTIMPL; }
  HRESULT put_Notification(qeltRelNotification) override { return E_NOTIMPL; }
  HRESULT get_IsAttributed(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsAttributed(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_IsComposite(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsComposite(VARIANT_BOOL) override { return E_NOTIMPL; }

 private:
  const String name_;
};

/// The stored description properties of the only extension row.
IPropertySetPtr StoredDescriptionProperties(IWorkspace* workspace) {
  // Takes the first row the search returns, so it fits only a test that has stored a single
  // replica.
  ITablePtr table;
  EXPECT_OK(IFeatureWorkspacePtr(workspace)->OpenTable(c_tnReplicasEx, &table));
  int32_t index = -1;
  EXPECT_OK(table->FindField(c_fnReplicasExDProps, &index));
  ICursorPtr rows;
  EXPECT_OK(table->Search(nullptr, VARIANT_FALSE, &rows));
  IRowPtr row;
  EXPECT_OK(rows->NextRow(&row));
  Variant blob;
  // Without a row the blob stays empty and the failure shows in the expectations, not in a call
  // through a null pointer.
  if (row) {
    EXPECT_OK(row->get_Value(index, &blob));
  }
  IPropertySetPtr properties;
  EXPECT_OK(KIVReplicationUtil::PropertySetFromBlob(blob, properties));
  return properties;
}

TEST_P(TableFormRegistry, AnUnlistedRelationshipNameKeepsOnlyItsDirectionAndTarget) {
  const auto description = CreateObject<IReplicaDescriptionImpl>(kReplicaDescriptionClass);
  const auto named = [](TextView text) {
    const auto name = CreateObject<IDatasetName>(kRelationshipClassNameClass);
    name->put_Name(text);
    return IRelationshipClassNamePtr(name);
  };
  // The unlisted name goes in between two ordinary ones, so a gap in the numbering of the stored
  // names would show.
  ASSERT_OK(description->AddRelationshipClass(named(u"Parcels_Owners"),
                                              qeltRelExtractDirectionForward, 11));
  ASSERT_OK(description->AddRelationshipClass(MakeObject<UnlistedName>(u"Hidden"),
                                              qeltRelExtractDirectionBackward, 12));
  ASSERT_OK(description->AddRelationshipClass(named(u"Deeds_Owners"),
                                              qeltRelExtractDirectionForward, 13));
  KIVReplicationUtil::ReplicaRecordValues values;
  values.name = u"Town_Copy";
  values.version = u"DEFAULT";
  int32_t id = -1;
  ASSERT_OK(KIVReplicationUtil::InsertReplicaRows(workspace_, values, description, &id));

  const IPropertySetPtr stored = StoredDescriptionProperties(workspace_);
  const IPropertySetPtr names = ObjectOf<IPropertySet>(PropertyOf(stored, u"RelationshipNames"));
  const IPropertySetPtr directions =
      ObjectOf<IPropertySet>(PropertyOf(stored, u"RelationshipDirections"));
  const IPropertySetPtr targets =
      ObjectOf<IPropertySet>(PropertyOf(stored, u"RelationshipTargetIDs"));
  ASSERT_TRUE(names && directions && targets);
  // Names are stored under running numbers that count only the listed ones: Parcels_Owners is "0"
  // and Deeds_Owners "1", though it was added third.
  EXPECT_EQ(ValueOf(names, &IPropertySet::get_Count, -1), 2);
  EXPECT_EQ(NameOf(ObjectOf<IDatasetName>(PropertyOf(names, u"0"))), u"Parcels_Owners");
  EXPECT_EQ(NameOf(ObjectOf<IDatasetName>(PropertyOf(names, u"1"))), u"Deeds_Owners");
  // Directions and targets are stored under the relationship's name, and there all three are
  // present.
  EXPECT_EQ(ValueOf(directions, &IPropertySet::get_Count, -1), 3);
  EXPECT_EQ(PropertyOf(directions, u"Hidden").AsInt32(), int32_t{qeltRelExtractDirectionBackward});
  EXPECT_EQ(PropertyOf(targets, u"Hidden").AsInt32(), 12);
}

/// With the caches of the replica datasets and of the classes active, the datasets are listed
/// from them: a dataset whose class is gone is listed without a name, where the query drops it.
TEST_P(TableFormRegistry, ListsTheDatasetsOfAReplicaFromActiveSchemaCaches) {
  int32_t id = -1;
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"Town_Copy"), &id));
  workspace_.Close();
  // Removes only the class's row; the replica's record of the dataset stays and now points to
  // nothing.
  workspace_.PlainSql("DELETE FROM KIV_ObjectClasses WHERE Name = 'Deeds'");
  workspace_.Reopen();
  const auto names = [&] {
    KIVReplicationUtil::ReplicaDatasetList listed;
    EXPECT_OK(KIVReplicationUtil::GetReplicaObjectClasses(workspace_, id, listed));
    std::vector<String> found;
    for (const IReplicaDatasetPtr& dataset : listed) found.push_back(NameOf(dataset));
    std::ranges::sort(found);
    return found;
  };
  // The query joins the datasets with their classes, so the one without a class falls out.
  EXPECT_EQ(names(), (std::vector<String>{u"Owners", u"Parcels"}));
  const IWorkspaceSchemaCacheImplPtr caches = workspace_.As<IWorkspaceSchemaCacheImpl>();
  // Both caches are needed, one for the members and one for the names of their classes.
  ASSERT_OK(caches->ActivateSchemaCache(qeltSystemTableReplicaDatasets));
  ASSERT_OK(caches->ActivateSchemaCache(qeltSystemTableObjectClasses));
  // The lost class is still listed, with an empty name that sorts first.
  EXPECT_EQ(names(), (std::vector<String>{u"", u"Owners", u"Parcels"}));
}

/// Owners and their deeds, related one to many by "OwnerKey" in the class "Holdings".
IRelationshipClassPtr MakeHoldings(const TempWorkspace& workspace, ITable* owners) {
  // The deeds carry the owner's key themselves, so this one-to-many class needs no table of its
  // own.
  const ITablePtr deeds = workspace.CreateTable(
      u"Deeds", {MakeOIDField(u"OBJECTID"), MakeField(u"OwnerKey", qeltFieldTypeString)},
      kObjectClass);
  IRelationshipClassPtr holdings;
  EXPECT_OK(workspace.Features()->CreateRelationshipClass(
      u"Holdings", IObjectClassPtr(owners), IObjectClassPtr(deeds), u"holds", u"held by",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"OwnerKey", {}, u"OwnerKey", {}, &holdings));
  // Null if the class could not be made; the callers check that before they use it.
  return holdings;
}

/// A replica's relationship classes come with whether each has a table of its own, from the query
/// and from the schema caches alike.
TEST(ReplicaRelationshipClasses, TellWhichHaveATableOfTheirOwn) {
  const TempWorkspace workspace(SchemaForm::kPerKind);
  const auto [owners, parcels] = CreateOwnersAndParcels(workspace);
  // Many to many and with attributes, so its pairs of keys are kept in a table of the relationship
  // class.
  const IRelationshipClassPtr shares =
      MakeAttributedClass(workspace, u"Shares", u"Owners", u"Parcels", qeltRelCardinalityManyToMany,
                          {u"OwnerKey", u"ParcelNo", u"OwnerKey", u"ParcelNo"});
  const IRelationshipClassPtr holdings = MakeHoldings(workspace, owners);
  ASSERT_TRUE(holdings);
  // No replica is registered under this id. The records of its datasets are written directly, and
  // the listing goes by the id alone.
  constexpr int32_t kReplica = 7;
  std::vector<IReplicaDatasetPtr> members;
  for (const IRelationshipClassPtr& relationship : {holdings, shares}) {
    const auto member = CreateObject<IReplicaDatasetEdit>(kReplicaDatasetClass);
    member->put_Type(qeltDTRelationshipClass);
    member->put_DatasetID(ValueOf(relationship, &IRelationshipClass::get_RelationshipClassID, -1));
    // Ties the record to the replica asked for below; a registration would otherwise fill this in.
    member->put_ReplicaID(kReplica);
    members.emplace_back(member);
  }
  ASSERT_OK(KIVReplicationUtil::WriteReplicaDatasetsRecords(
      workspace, MakeObject<DatasetEnum>(members), nullptr));

  const auto listed = [&] {
    KIVReplicationUtil::ReplicaDatasetList datasets;
    std::vector<bool> hasTable;
    EXPECT_OK(KIVReplicationUtil::GetAllReplicaRelClasses(workspace, kReplica, datasets, hasTable));
    std::map<String, bool> found;
    // The two lists run side by side. The loop stops at the shorter one, and the sizes are
    // compared afterwards, so a mismatch is reported and not read past the end.
    for (size_t i = 0; i < datasets.size() && i < hasTable.size(); ++i) {
      found[NameOf(datasets[i])] = hasTable[i];
    }
    EXPECT_EQ(datasets.size(), hasTable.size());
    return found;
  };
  const std::map<String, bool> expected{{u"Holdings", false}, {u"Shares", true}};
  EXPECT_EQ(listed(), expected);
  const IWorkspaceSchemaCacheImplPtr caches(workspace.Get());
  // The second listing is to be answered from these two caches and must agree with the query, the
  // flags included.
  ASSERT_OK(caches->ActivateSchemaCache(qeltSystemTableReplicaDatasets));
  ASSERT_OK(caches->ActivateSchemaCache(qeltSystemTableRelClasses));
  EXPECT_EQ(listed(), expected);
}

TEST_P(TableFormRegistry, StoresTheGuidWithoutBracesAndNoRecordWithoutAConnection) {
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  const String guid = u"0A1B2C3D-0000-4000-8000-00000000ABCD";
  // Puts the braces on explicitly. Registering takes them off the object as well as the stored
  // value, so both hold the same text.
  IReplicaEditPtr(replica)->put_ReplicaGuid(u"{" + guid + u"}");
  ASSERT_OK(Admin()->RegisterReplica(replica, nullptr));
  EXPECT_EQ(TextOf(replica, &IReplica::get_ReplicaGuid), guid);
  EXPECT_EQ(workspace_.PlainSql("SELECT RepGuid FROM KIV_Replicas"), ToUtf8(guid));

  // A parent whose connection says nothing can't be stored.
  const IReplicaPtr unconnected = NewReplica(u"Farm_Copy");
  const auto nowhere = CreateObject<IWorkspaceName>(kWorkspaceNameClass);
  // The name has a ProgID but no connection properties, so there is nothing from which to make a
  // connection text.
  nowhere->put_WorkspaceFactoryProgID(u"qelt.SqliteWorkspaceFactory");
  IReplicaEditPtr(unconnected)->putref_ConnectionInfo(nowhere);
  EXPECT_EQ(Admin()->RegisterReplica(unconnected, nullptr), E_FAIL);
  // Only the first replica is stored; the refused one left no row.
  EXPECT_EQ(workspace_.PlainSql("SELECT COUNT(*) FROM KIV_Replicas"), "1");
}

/// Replaces the replica properties, or the description properties, of every extension row.
void StoreReplicaProperties(IWorkspace* workspace, IPropertySet* properties,
                            TextView column = c_fnReplicasExRProps) {
  // An ASSERT here ends this function and not the test that called it; the test goes on and fails
  // at its own expectations.
  Variant blob;
  ASSERT_OK(KIVReplicationUtil::PropertySetToBlob(properties, blob));
  ITablePtr table;
  ASSERT_OK(IFeatureWorkspacePtr(workspace)->OpenTable(c_tnReplicasEx, &table));
  int32_t index = -1;
  ASSERT_OK(table->FindField(column, &index));
  ICursorPtr rows;
  // No filter is given, so the update covers all rows of the extension table.
  ASSERT_OK(table->Update(nullptr, VARIANT_FALSE, &rows));
  IRowPtr row;
  while (rows->NextRow(&row) == S_OK && row) {
    // The value is set on the row and reaches the table only with UpdateRow.
    ASSERT_OK(row->put_Value(index, blob));
    ASSERT_OK(rows->UpdateRow(row));
  }
}

/// What the registry takes from the stored replica properties: a stored null where the policy is,
/// or null for both generations, ends what is applied; a policy never stored leaves it unset.
TEST_P(TableFormRegistry, AppliesTheStoredReplicaPropertiesAsFarAsTheyGo) {
  int32_t id = -1;
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"Town_Copy"), &id));
  const Variant none = Variant::Null();
  // An expected -1 means that the value was left unset. The properties are applied in order:
  // generations, policy, then state and access. In "a null policy" 5 and 3 are taken and the state
  // 4 is not, while in "no policy" the state and the access still are.
  const struct {
    const char* what;
    std::initializer_list<NamedValue> stored;
    int32_t myGen, sibGen, policy;
    qeltReplicaState state;
    qeltReplicaAccessType access;
  } cases[] = {
      {"everything",
       {{u"MyGen", Variant(5)},
        {u"SibGen", Variant(3)},
        {u"SyncPolicy", Variant(1)},
        {u"ReplicaState", Variant(4)},
        {u"AccessType", Variant(2)}},
       5,
       3,
       1,
       qeltReplicaState(4),
       qeltReplicaParentReadOnly},
      {"no policy",
       {{u"MyGen", Variant(5)}, {u"ReplicaState", Variant(4)}, {u"AccessType", Variant(2)}},
       5,
       -1,
       -1,
       qeltReplicaState(4),
       qeltReplicaParentReadOnly},
      {"a null policy",
       {{u"MyGen", Variant(5)},
        {u"SibGen", Variant(3)},
        {u"SyncPolicy", none},
        {u"ReplicaState", Variant(4)},
        {u"AccessType", Variant(2)}},
       5,
       3,
       -1,
       qeltReplicaState(0),
       qeltReplicaAccessNone},
      {"no generations",
       {{u"MyGen", none},
        {u"SibGen", none},
        {u"SyncPolicy", Variant(1)},
        {u"ReplicaState", Variant(4)}},
       -1,
       -1,
       -1,
       qeltReplicaState(0),
       qeltReplicaAccessNone},
  };
  for (const auto& [what, stored, myGen, sibGen, policy, state, access] : cases) {
    SCOPED_TRACE(what);
    // The workspace is closed while another connection writes, and the block releases that one
    // before the workspace opens again.
    workspace_.Close();
    {
      const IWorkspacePtr writer = workspace_.OpenAnother();
      StoreReplicaProperties(writer, MakePropertySet(stored));
    }
    workspace_.Reopen();
    IReplicaPtr found;
    // A lookup after reopening, so the properties come from the row just written and not from the
    // previous round.
    ASSERT_EQ(Lookups()->get_ReplicaByID(id, &found), S_OK);
    EXPECT_EQ(ValueOf(IReplica2Ptr(found), &IReplica2::get_MyGen, -9), myGen);
    EXPECT_EQ(ValueOf(IReplica2Ptr(found), &IReplica2::get_SibGen, -9), sibGen);
    EXPECT_EQ(ValueOf(IReplicaImplPtr(found), &IReplicaImpl::get_SyncPolicy, -9), policy);
    EXPECT_EQ(ValueOf(IReplica2Ptr(found), &IReplica2::get_ReplicaState), state);
    EXPECT_EQ(ValueOf(IReplica2Ptr(found), &IReplica2::get_AccessType), access);
  }
}

/// A relationship class of a replica's description is completed from the stored directions; without
/// them the replicas are not read.
TEST(ReplicaRelationshipClasses, AreCompletedFromTheStoredDirectionsOrNotReadAtAll) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  const auto [owners, parcels] = CreateOwnersAndParcels(workspace);
  const IRelationshipClassPtr holdings = MakeHoldings(workspace, owners);
  ASSERT_TRUE(holdings);
  const int32_t holdingsId = ValueOf(holdings, &IRelationshipClass::get_RelationshipClassID, -1);

  const auto replica = CreateObject<IReplicaEdit>(kReplicaClass);
  replica->put_Name(u"Town_Copy");
  replica->put_Version(u"DEFAULT");
  replica->put_ReplicaGuid(GuidToText(NewGuid()));
  replica->put_ReplicaType(qeltReplicaTypeTwoWay);
  const auto description = CreateObject<IReplicaDescriptionImpl>(kReplicaDescriptionClass);
  const auto name = CreateObject<IDatasetName>(kRelationshipClassNameClass);
  name->put_Name(u"Holdings");
  int32_t index = -1;
  // The description knows the class only as a dataset. No relationship is added to it, so the one
  // found later must have been put together while reading.
  ASSERT_OK(description->AddDataset(name, workspace.As<ISQLSyntax>(), &index));
  ASSERT_OK(description->put_DatasetID(index, holdingsId));
  replica->putref_Description(IReplicaDescriptionPtr(description));
  const auto member = CreateObject<IReplicaDatasetEdit>(kReplicaDatasetClass);
  member->put_Name(u"Holdings");
  member->put_Type(qeltDTRelationshipClass);
  member->put_DatasetID(holdingsId);
  IReplicaImplPtr(replica)->putref_ReplicaDatasets(
      MakeObject<DatasetEnum>(std::vector<IReplicaDatasetPtr>{IReplicaDatasetPtr(member)}));
  int32_t id = -1;
  ASSERT_OK(
      IWorkspaceReplicasAdmin3Ptr(workspace.Get())->RegisterReplica(IReplicaPtr(replica), &id));

  // Replaces the stored description properties and opens the workspace again, so that the next
  // lookup has to read them.
  const auto stored = [&](std::initializer_list<NamedValue> properties) {
    workspace.Close();
    {
      const IWorkspacePtr writer = workspace.OpenAnother();
      StoreReplicaProperties(writer, MakePropertySet(properties), c_fnReplicasExDProps);
    }
    workspace.Reopen();
  };
  const auto relationships = [] { return Variant(MakePropertySet()); };
  // Only the directions mention Holdings; targets and names are present but empty. The keys are
  // names in stored data and must keep their spelling, that of "FetachRelatedObjects" included.
  stored({{u"FetachRelatedObjects", Variant(-1)},
          {u"RelationshipDirections",
           Variant(MakePropertySet(
               {{u"Holdings", Variant(int32_t{qeltRelExtractDirectionBackward})}}))},
          {u"RelationshipTargetIDs", relationships()},
          {u"RelationshipNames", relationships()}});
  IReplicaPtr found;
  ASSERT_EQ(workspace.As<IWorkspaceReplicas2>()->get_ReplicaByID(id, &found), S_OK);
  const IReplicaDescriptionImplPtr read(ObjectOf(found, &IReplica::get_Description));
  // One relationship, made from the dataset entry and the stored direction.
  EXPECT_EQ(ValueOf(read, &IReplicaDescriptionImpl::get_RelationshipCount, -1), 1);
  IRelationshipClassNamePtr completed;
  // Starts as forward, so the backward below must come from the stored value.
  qeltRelExtractDirection direction = qeltRelExtractDirectionForward;
  int32_t target = 0;
  ASSERT_OK(read->GetRelationship(0, &completed, &direction, &target));
  EXPECT_EQ(NameOf(IDatasetNamePtr(completed)), u"Holdings");
  EXPECT_EQ(direction, qeltRelExtractDirectionBackward);
  EXPECT_TRUE(FlagOf(read, &IReplicaDescriptionImpl::get_FetchRelatedObjects));

  // Leaves the directions out. Holdings then can't be completed, and the whole list of replicas
  // fails, not just this one replica.
  stored({{u"RelationshipTargetIDs", relationships()}, {u"RelationshipNames", relationships()}});
  IEnumReplicaPtr all;
  EXPECT_EQ(workspace.As<IWorkspaceReplicas2>()->get_Replicas(&all), E_UNEXPECTED);
}

/// The topology that the test's feature class belongs to.
class NumberedTopology final : public Implements<ITopology> {
 public:
  // The id is what the registry compares with the replicated topologies; the other members are not
  // needed.
  HRESULT get_TopologyID(int32_t* id) override { return Answer(id, kId); }
  HRESULT get_ClusterTolerance(double*) override { return E_NOTIMPL; }
  HRESULT get_ZClusterTolerance(double*) override { return E_NOTIMPL; }
  HRESULT get_MaximumGeneratedErrorCount(int32_t*) override { return E_NOTIMPL; }

  // The test registers a topology dataset under this same number, and so the two are taken for the
  // same topology.
  static constexpr int32_t kId = 5;
};

/// A feature class of a topology, whose table is one of the test's file.
class TopologyMember final
    : public RefusesFeatureClass<ForwardsTable<Implements<ITable, IFeatureClass, ITopologyClass>>> {
 public:
  explicit TopologyMember(ITable* inner) : inner_(inner) {}

  // Makes a new object on each call; two answers are alike in their id only.
  HRESULT get_Topology(ITopology** topology) override {
    return Answer(topology, MakeObject<NumberedTopology>());
  }
  // Always yes, so the registry goes on to ask for the topology and its id.
  HRESULT get_IsInTopology(VARIANT_BOOL* inTopology) override { return Answer(inTopology, true); }
  HRESULT get_Weight(double*) override { return E_NOTIMPL; }
  HRESULT get_XYRank(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_ZRank(int32_t*) override { return E_NOTIMPL; }
  HRESULT get_EventNotificationOnValidate(VARIANT_BOOL*) override { return E_NOTIMPL; }

 private:
  ITable* Inner() override { return inner_; }
  const ITablePtr inner_;
};

/// A connection whose feature class "Roads" belongs to a topology. The class is a table of another
/// connection, so that it holds no reference on this one.
class TopologyConnection : public Faulty {
 public:
  HRESULT OpenFeatureClass(TextView name, IFeatureClass** featureClass) override {
    // Only this one name is answered here, in any case; other feature classes are opened as usual.
    if (!EqualsNoCase(name, u"Roads")) return Faulty::OpenFeatureClass(name, featureClass);
    // Empties the result first, so that it is null if anything fails after this.
    RETURN_IF_FAILED(ClearOut(featureClass));
    return Answer(featureClass, MakeObject<TopologyMember>(roads));
  }

  // Set by the test after connecting and before Roads is opened, since each opening wraps this
  // table.
  ITablePtr roads;
};

/// A feature class stays in a replica while its topology is replicated, and a lookup that fails
/// does not let it go.
TEST_P(TableFormRegistry, AFeatureClassOfAReplicatedTopologyStays) {
  const auto connection = ConnectWith<TopologyConnection>(workspace_);
  connection->roads = tables_[0];
  IWorkspace* topological = static_cast<IWorkspace*>(connection.Get());
  const IWorkspaceReplicasAdmin3Ptr admin(topological);
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  ASSERT_OK(admin->RegisterReplica(replica, nullptr));
  // Given a name and a type but no id, so the feature class has to be opened by name, which leads
  // to the class of the topology.
  const auto road = CreateObject<IReplicaDatasetEdit>(kReplicaDatasetClass);
  road->put_Name(u"Roads");
  road->put_Type(qeltDTFeatureClass);
  const IReplicaDatasetPtr roads(road);

  VARIANT_BOOL can = VARIANT_FALSE;
  // The topology is not in a replica yet, so the feature class may go.
  EXPECT_EQ(admin->CanUnregisterReplicaDataset(roads, &can), S_OK);
  EXPECT_TRUE(can);
  // Now it can't be found out whether the topology is replicated. The question and the
  // unregistering both return the error and do not assume that it is not.
  connection->refuseQueries = true;
  EXPECT_EQ(admin->CanUnregisterReplicaDataset(roads, &can), E_ACCESSDENIED);
  EXPECT_EQ(admin->UnregisterReplicaDataset(roads, replica), E_ACCESSDENIED);
  connection->refuseQueries = false;

  // Type and id are all that identify the topology in its record. It is written directly, since
  // there is no real topology that could be registered.
  const auto topology = CreateObject<IReplicaDatasetEdit>(kReplicaDatasetClass);
  topology->put_Type(qeltDTTopology);
  topology->put_DatasetID(NumberedTopology::kId);
  topology->put_ReplicaID(ValueOf(replica, &IReplica::get_ReplicaID, -1));
  ASSERT_OK(KIVReplicationUtil::WriteReplicaDatasetsRecords(
      topological,
      MakeObject<DatasetEnum>(std::vector<IReplicaDatasetPtr>{IReplicaDatasetPtr(topology)}),
      nullptr));
  EXPECT_EQ(admin->CanUnregisterReplicaDataset(roads, &can), S_OK);
  EXPECT_FALSE(can);
  // With the topology in the replica the unregistering is refused, with an error that names the
  // reason.
  EXPECT_EQ(admin->UnregisterReplicaDataset(roads, replica), kErrorDatasetInReplica);
}

/// A connection that lets the test name the targets of replica datasets as a storage module does.
class TargetNaming : public sqlite::SqliteWorkspace {
 public:
  using FdbWorkspace::SetReplicaDatasetTargetName;
};

TEST(ReplicaTargetNames, ComeFromTheElementOfTheSameTypeThatNamesTheDataset) {
  const TempWorkspace file(SchemaForm::kPerKind);
  const auto connection = ConnectWith<TargetNaming>(file);
  const auto definitions = CreateObject<IGPReplicaDatasets>(kGPReplicaDatasetsClass);
  // Each pair is this side's name and the other side's. All the elements are tables, while the
  // dataset Roads below is a feature class and so never fits its element.
  for (const auto& [own, other] :
       {std::pair{u"Parcels_Child", u"Parcels"}, std::pair{u"Owners", u"Owners_Parent"},
        std::pair{u"Roads", u"Roads_Other"}}) {
    const auto element = CreateObject<IGPReplicaDataset>(kGPReplicaDatasetClass);
    element->put_DatasetName(own);
    element->put_DatasetType(qeltDTTable);
    IGPReplicaDatasetTargetPtr(element)->put_TargetName(other);
    definitions->Add(element);
  }
  const auto targets = [&](qeltReplicaType type, IGPReplicaDatasets* given, VARIANT_BOOL bothWays) {
    // Makes new datasets on each call, because the targets are written to them and would otherwise
    // carry over to the next case.
    std::vector<IReplicaDatasetPtr> datasets;
    for (const auto& [name, kind] :
         {std::pair{u"Parcels", qeltDTTable}, std::pair{u"Owners", qeltDTTable},
          std::pair{u"Roads", qeltDTFeatureClass}}) {
      const auto dataset = CreateObject<IReplicaDatasetEdit>(kReplicaDatasetClass);
      dataset->put_Name(name);
      dataset->put_Type(kind);
      datasets.emplace_back(dataset);
    }
    EXPECT_OK(connection->SetReplicaDatasetTargetName(MakeObject<DatasetEnum>(datasets), type,
                                                      given, bothWays));
    std::vector<String> found;
    for (const IReplicaDatasetPtr& dataset : datasets) {
      found.push_back(
          TextOf(IReplicaDatasetTargetPtr(dataset), &IReplicaDatasetTarget::get_TargetName));
    }
    // The targets in the order Parcels, Owners, Roads; an empty text means that no element was
    // found for the dataset.
    return found;
  };
  // The types that know datasets by id compare the table with the other side's name, and, asked
  // to, with this side's; the others compare the whole name with this side's.
  EXPECT_EQ(targets(qeltReplicaTypeTwoWay, definitions, VARIANT_FALSE),
            (std::vector<String>{u"Parcels_Child", u"", u""}));
  // Asked to compare both ways, Owners is found by this side's name and gets "Owners_Parent".
  // Parcels is found by the other side's name and gets "Parcels_Child", the opposite name of the
  // pair.
  EXPECT_EQ(targets(qeltReplicaTypeTwoWay, definitions, VARIANT_TRUE),
            (std::vector<String>{u"Parcels_Child", u"Owners_Parent", u""}));
  // Here only this side's name counts, so Owners fits, but Parcels does not: its element calls it
  // "Parcels_Child" on this side.
  EXPECT_EQ(targets(qeltReplicaTypeOneWay, definitions, VARIANT_FALSE),
            (std::vector<String>{u"", u"Owners_Parent", u""}));
  // An empty list of definitions leaves the targets empty and is no error.
  EXPECT_EQ(targets(qeltReplicaTypeTwoWay,
                    CreateObject<IGPReplicaDatasets>(kGPReplicaDatasetsClass), VARIANT_TRUE),
            (std::vector<String>{u"", u"", u""}));
  // No datasets to name is a wrong call, unlike an empty list of definitions.
  EXPECT_EQ(connection->SetReplicaDatasetTargetName(nullptr, qeltReplicaTypeTwoWay, definitions,
                                                    VARIANT_TRUE),
            E_POINTER);
}

/// The changes version of a replica left as a conflict copy, protected or not.
class ConflictCopy final : public Implements<IVersion, IVersionImpl> {
 public:
  explicit ConflictCopy(bool isProtected) : protected_(isProtected) {}

  HRESULT get_VersionName(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_VersionName(TextView) override { return E_NOTIMPL; }
  HRESULT RefreshVersion() override { return E_NOTIMPL; }
  // Only makes a note of it, so the test can ask the object afterwards whether it was deleted.
  HRESULT DeleteVersion() override {
    deleted = true;
    return S_OK;
  }
  HRESULT CreateVersion(TextView, IVersion**) override { return E_NOTIMPL; }
  HRESULT get_IsProtected(VARIANT_BOOL* value) override { return Answer(value, protected_); }
  // Each copy says that it is a conflict version, so what decides is the protection and the type
  // of the replica.
  HRESULT get_IsConflictVersion(VARIANT_BOOL* value) override { return Answer(value, true); }
  HRESULT get_IsReplicaVersion(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsReplicaVersion(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_Parent(IVersion**) override { return E_NOTIMPL; }
  HRESULT get_IsHeld(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_IsHeld(VARIANT_BOOL) override { return E_NOTIMPL; }

  bool deleted = false;

 private:
  const bool protected_;
};

class ConflictCopies final : public Implements<IVersionedWorkspace> {
 public:
  HRESULT get_CurrentVersion(IVersion** version) override { return ClearOut(version); }
  HRESULT get_DefaultVersion(IVersion** version) override { return ClearOut(version); }
  // Clears the result and then looks the name up among the copies. An unknown one gets the error
  // for a missing version, which the reader must take as no conflict copy.
  HRESULT FindVersion(TextView name, IVersion** version) override {
    RETURN_IF_FAILED(ClearOut(version));
    const auto found = copies.find(String(name));
    return found == copies.end() ? kErrorVersionNotFound : Answer(version, found->second);
  }

  // Keyed by the name of the version. The map holds a reference, so a deleted copy can still be
  // asked.
  std::map<String, ComPtr<ConflictCopy>> copies;
};

/// A connection to the test's file that answers as a versioned database.
class VersionedConnection : public sqlite::SqliteWorkspace {
 public:
  HRESULT QueryInterface(const GUID& iid, void** object) override {
    // Only this one interface is answered by another object; the rest stays with the connection.
    // That object's own QueryInterface does not lead back here.
    if (iid == IVersionedWorkspace::kId) return versions->QueryInterface(iid, object);
    return SqliteWorkspace::QueryInterface(iid, object);
  }

  // Made with the connection and so never null, but empty until the test fills in its copies.
  ComPtr<ConflictCopies> versions = MakeObject<ConflictCopies>();
};

/// The older tables keep no kind of sync version: reading a replica that syncs both ways or one
/// way from the parent deletes its conflict copy, unless it is protected.
TEST_P(TableFormRegistry, ReadingAReplicaDeletesItsUnprotectedConflictCopy) {
  // Registers a replica and returns its version's name, the replica's name with its id: Town_Copy
  // with id 3 gives "Town_Copy_3".
  const auto registered = [&](TextView name, qeltReplicaType type) {
    const IReplicaPtr replica = NewReplica(name);
    IReplicaEditPtr(replica)->put_ReplicaType(type);
    int32_t id = -1;
    EXPECT_OK(Admin()->RegisterReplica(replica, &id));
    return Format(u"%s_%d", name, id);
  };
  // Three cases: two-way with an unprotected copy, two-way with a protected one, and a check-out,
  // whose copy is left alone though it is not protected.
  const String town = registered(u"Town_Copy", qeltReplicaTypeTwoWay);
  const String farm = registered(u"Farm_Copy", qeltReplicaTypeTwoWay);
  const String field = registered(u"Field_Copy", qeltReplicaTypeCheckOut);
  const auto connection = ConnectWith<VersionedConnection>(workspace_);
  auto& copies = connection->versions->copies;
  copies[town] = MakeObject<ConflictCopy>(false);
  copies[farm] = MakeObject<ConflictCopy>(true);
  copies[field] = MakeObject<ConflictCopy>(false);

  // Reading the replicas is what deletes the copy. The count shows that all three replicas are
  // still read.
  EXPECT_EQ(RegisteredNames(static_cast<IWorkspace*>(connection.Get())).size(), 3u);
  EXPECT_TRUE(copies[town]->deleted);
  EXPECT_FALSE(copies[farm]->deleted);
  EXPECT_FALSE(copies[field]->deleted);
}

TEST_P(TableFormRegistry, TellsAVersionOfAReplicaWithoutBeingAskedWhichReplica) {
  int32_t id = -1;
  ASSERT_OK(Admin()->RegisterReplica(NewReplica(u"Town_Copy"), &id));
  const String version = Format(u"SYNC_RECEIVE_%d_0", id);
  VARIANT_BOOL referenced = VARIANT_TRUE;
  const IWorkspaceReplicasAdminImplPtr plain = workspace_.As<IWorkspaceReplicasAdminImpl>();
  // An ordinary file has no versions, so the call is not supported, but it clears the flag before
  // it says so.
  EXPECT_EQ(plain->IsVersionReferencedByReplica(version, &referenced, nullptr, nullptr, nullptr),
            E_NOTIMPL);
  EXPECT_FALSE(referenced);

  const auto connection = ConnectWith<VersionedConnection>(workspace_);
  const IWorkspaceReplicasAdminImplPtr versioned(static_cast<IWorkspace*>(connection.Get()));
  EXPECT_EQ(
      versioned->IsVersionReferencedByReplica(version, &referenced, nullptr, nullptr, nullptr),
      S_OK);
  EXPECT_TRUE(referenced);
  int32_t replicaId = 0;
  // No replica owns the default version, so the answer is S_FALSE and the id goes from 0 to -1.
  EXPECT_EQ(versioned->IsVersionReferencedByReplica(u"DEFAULT", &referenced, nullptr, nullptr,
                                                    &replicaId),
            S_FALSE);
  EXPECT_FALSE(referenced);
  EXPECT_EQ(replicaId, -1);
  // The flag is the one result that must be given, even though the version would be found.
  EXPECT_EQ(versioned->IsVersionReferencedByReplica(version, nullptr, nullptr, nullptr, nullptr),
            E_POINTER);
}

// Runs these tests for the older tables only; they read and change rows that the catalog form does
// not keep there.
INSTANTIATE_TEST_SUITE_P(PerKind, TableFormRegistry, testing::Values(SchemaForm::kPerKind));

}  // namespace
}  // namespace morvath
