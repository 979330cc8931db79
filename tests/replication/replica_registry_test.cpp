#include <fstream>
#include <iterator>

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/replicas.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/replicas/replica.h"
#include "morvath/model/replicas/replica_dataset.h"
#include "morvath/model/replicas/replica_description.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace_replicas.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "support/child_process.h"
#include "support/errors.h"
#include "support/sqlite_connections.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using DatasetEnum = SimpleEnumerator2<IEnumReplicaDataset, IReplicaDataset>;

constexpr char kPassword[] = "s3cr3t-Pw";

struct Generations {
  int32_t mine, sibling, siblingMine;
  bool operator==(const Generations&) const = default;
};

Generations GenerationsOf(IReplica* replica) {
  const IReplica2Ptr extended(replica);
  return {ValueOf(extended, &IReplica2::get_MyGen, -9),
          ValueOf(extended, &IReplica2::get_SibGen, -9),
          ValueOf(extended, &IReplica2::get_SibMyGen, -9)};
}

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
  const auto name = CreateObject<IWorkspaceName>(kWorkspaceNameClass);
  name->put_WorkspaceFactoryProgID(u"qelt.SqliteWorkspaceFactory");
  name->putref_ConnectionProperties(MakePropertySet({{u"DATABASE", Variant(u"/data/parent.sqlite")},
                                                     {u"USER", Variant(u"editor")},
                                                     {u"PASSWORD", Variant(FromUtf8(kPassword))}}));
  return name;
}

class ReplicaRegistry : public testing::TestWithParam<SchemaForm> {
 protected:
  void SetUp() override {
    for (const char16_t* name : {u"Parcels", u"Owners", u"Deeds"}) {
      tables_.push_back(workspace_.CreateTable(
          name, {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID)},
          kObjectClass));
    }
  }

  IWorkspaceReplicasAdmin3Ptr Admin() const { return workspace_.As<IWorkspaceReplicasAdmin3>(); }
  IWorkspaceReplicas2Ptr Lookups() const { return workspace_.As<IWorkspaceReplicas2>(); }

  /// A two-way replica of the three tables.
  IReplicaPtr NewReplica(TextView name) const {
    const auto replica = CreateObject<IReplicaEdit>(kReplicaClass);
    replica->put_Name(name);
    replica->put_Version(u"DEFAULT");
    replica->put_ReplicaGuid(GuidToText(NewGuid()));
    replica->put_ReplicaType(qeltReplicaTypeTwoWay);
    replica->put_ReplicaDate(45000.5);
    replica->putref_ConnectionInfo(Parent());
    const auto description = CreateObject<IReplicaDescriptionImpl>(kReplicaDescriptionClass);
    std::vector<IReplicaDatasetPtr> datasets;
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
      description->AddDataset(datasetName, workspace_.As<ISQLSyntax>(), &index);
      description->put_DatasetID(index, classId);
    }
    replica->putref_Description(IReplicaDescriptionPtr(description));
    IReplicaImplPtr(replica)->putref_ReplicaDatasets(MakeObject<DatasetEnum>(datasets));
    return IReplicaPtr(replica);
  }

  void ExpectFound(int32_t id, const String& guid);

  std::string FileBytes() const {
    std::ifstream file(ToUtf8(workspace_.Path()), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }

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
  impl->put_MyGen(7);
  impl->put_SibGen(4);
  IReplicaEditPtr(replica)->put_SibMyGen(3);
  ASSERT_OK(workspace_.As<IWorkspaceReplicasAdminImpl>()->WriteGenerationNumbersAndState(
      IReplica2Ptr(replica)));
  String guid = TextOf(replica, &IReplica::get_ReplicaGuid);
  if (guid.starts_with(u'{')) guid = guid.substr(1, guid.size() - 2);

  workspace_.Close();
  EXPECT_TRUE(RunInChildProcess([&] { ExpectFound(id, guid); }));
}

void ReplicaRegistry::ExpectFound(int32_t id, const String& guid) {
  workspace_.Reopen();
  for (const char16_t* name : {u"town_copy", u"TOWN_COPY"}) {
    IReplicaPtr found;
    ASSERT_EQ(Lookups()->get_ReplicaByName(name, &found), S_OK) << ToUtf8(name);
    EXPECT_EQ(ValueOf(found, &IReplica::get_ReplicaID, -1), id);
    EXPECT_EQ(GenerationsOf(found), (Generations{7, 4, 3}));
    EXPECT_EQ(DatasetNames(found), (std::vector<String>{u"Deeds", u"Owners", u"Parcels"}));
  }
  IReplicaPtr byId, byGuid, braced;
  ASSERT_EQ(Lookups()->get_ReplicaByID(id, &byId), S_OK);
  ASSERT_EQ(Lookups()->get_ReplicaByGuid(guid, &byGuid), S_OK);
  ASSERT_EQ(Lookups()->get_ReplicaByGuid(u"{" + guid + u"}", &braced), S_OK);
  EXPECT_TRUE(IsSameObject(byId, byGuid));
  EXPECT_TRUE(IsSameObject(byId, braced));
  EXPECT_EQ(GenerationsOf(byId), (Generations{7, 4, 3}));
  EXPECT_EQ(DatasetNames(byId), DatasetNames(byGuid));
  IReplicaPtr none;
  EXPECT_EQ(Lookups()->get_ReplicaByName(u"Other", &none), S_FALSE);
  EXPECT_FALSE(none);
}

TEST_P(ReplicaRegistry, UnregisteringLeavesNoRecordAndNoPasswordInTheFile) {
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  ASSERT_OK(Admin()->RegisterReplica(replica, nullptr));
  EXPECT_EQ(FileBytes().find(kPassword), std::string::npos);
  ASSERT_OK(Admin()->UnregisterReplica(replica, VARIANT_FALSE));

  if (GetParam() == SchemaForm::kPerKind) {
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
  workspace_.Close();
  EXPECT_EQ(FileBytes().find(kPassword), std::string::npos);
}

/// A connection whose commits, or whose opening of one system table, can be made to fail.
class Faulty : public sqlite::SqliteWorkspace {
 public:
  HRESULT CommitTransaction() override {
    return refuseCommits ? E_ACCESSDENIED : SqliteWorkspace::CommitTransaction();
  }
  HRESULT OpenTable(TextView name, ITable** table) override {
    if (!refusedTable.empty() && EqualsNoCase(name, refusedTable)) return E_ACCESSDENIED;
    return SqliteWorkspace::OpenTable(name, table);
  }

  bool refuseCommits = false;
  String refusedTable;
};

/// The names of the registered replicas, as the registry of a connection holds them.
std::vector<String> RegisteredNames(IWorkspace* workspace) {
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

  connection->refuseCommits = true;
  EXPECT_EQ(admin->RegisterReplica(NewReplica(u"Refused"), nullptr), E_ACCESSDENIED);
  EXPECT_EQ(admin->UnregisterReplica(kept, VARIANT_FALSE), E_ACCESSDENIED);
  IReplicaEditPtr(kept)->put_Name(u"Renamed");
  EXPECT_EQ(admin->AlterReplica(kept), E_ACCESSDENIED);
  EXPECT_EQ(RegisteredNames(faulty), std::vector<String>{u"Kept"});
  connection->refuseCommits = false;

  workspace_.Reopen();
  EXPECT_EQ(RegisteredNames(workspace_), std::vector<String>{u"Kept"});
  ASSERT_OK(admin->AlterReplica(kept));
  EXPECT_EQ(RegisteredNames(faulty), std::vector<String>{u"Renamed"});
  workspace_.Reopen();
  EXPECT_EQ(RegisteredNames(workspace_), std::vector<String>{u"Renamed"});
}

TEST_P(ReplicaRegistry, ASecondReplicaUnderATakenNameIsRefused) {
  const IReplicaPtr first = NewReplica(u"Town_Copy");
  int32_t firstId = -1;
  ASSERT_OK(Admin()->RegisterReplica(first, &firstId));
  EXPECT_FALSE(Succeeded(Admin()->RegisterReplica(NewReplica(u"TOWN_COPY"), nullptr)));
  const IWorkspacePtr other = workspace_.OpenAnother();
  EXPECT_FALSE(Succeeded(
      IWorkspaceReplicasAdmin3Ptr(other)->RegisterReplica(NewReplica(u"town_copy"), nullptr)));

  workspace_.Reopen();
  IReplicaPtr found;
  ASSERT_EQ(Lookups()->get_ReplicaByName(u"Town_Copy", &found), S_OK);
  EXPECT_EQ(ValueOf(found, &IReplica::get_ReplicaID, -1), firstId);
  const String guid = TextOf(first, &IReplica::get_ReplicaGuid);
  EXPECT_TRUE(EqualsNoCase(TextOf(found, &IReplica::get_ReplicaGuid),
                           guid.starts_with(u'{') ? String(guid.substr(1, guid.size() - 2)) : guid));
  EXPECT_EQ(RegisteredNames(workspace_), std::vector<String>{u"Town_Copy"});
}

INSTANTIATE_TEST_SUITE_P(BothForms, ReplicaRegistry, testing::ValuesIn(kBothSchemaForms));

class TableFormRegistry : public ReplicaRegistry {};

TEST_P(TableFormRegistry, AFailingQueryOfTheExtensionRowsIsReturnedAndReadAgainLater) {
  int32_t id = -1;
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  ASSERT_OK(Admin()->RegisterReplica(replica, &id));
  IReplicaImplPtr(replica)->put_MyGen(9);
  ASSERT_OK(workspace_.As<IWorkspaceReplicasAdminImpl>()->WriteGenerationNumbersAndState(
      IReplica2Ptr(replica)));

  const auto connection = ConnectWith<Faulty>(workspace_);
  connection->refusedTable = u"KIV_ReplicasEx";
  const IWorkspaceReplicas2Ptr lookups(static_cast<IWorkspace*>(connection.Get()));
  IEnumReplicaPtr replicas;
  EXPECT_EQ(lookups->get_Replicas(&replicas), E_ACCESSDENIED);
  connection->refusedTable.clear();
  IReplicaPtr found;
  ASSERT_EQ(lookups->get_ReplicaByID(id, &found), S_OK);
  EXPECT_EQ(GenerationsOf(found).mine, 9);
}

TEST_P(TableFormRegistry, RefreshingByNameFindsTheStoredReplicaAndKeepsItOnAFailure) {
  const IReplicaPtr replica = NewReplica(u"Town_Copy");
  ASSERT_OK(Admin()->RegisterReplica(replica, nullptr));
  const auto connection = ConnectWith<Faulty>(workspace_);
  const IWorkspaceReplicasImplPtr registry(static_cast<IWorkspace*>(connection.Get()));
  IReplicaPtr before;
  ASSERT_EQ(IWorkspaceReplicas2Ptr(registry)->get_ReplicaByName(u"Town_Copy", &before), S_OK);

  EXPECT_OK(registry->RefreshReplicaEx(u"town_copy", VARIANT_FALSE));
  connection->refusedTable = u"KIV_Replicas";
  EXPECT_EQ(registry->RefreshReplicaEx(u"Town_Copy", VARIANT_FALSE), E_ACCESSDENIED);
  connection->refusedTable.clear();
  IReplicaPtr after;
  EXPECT_EQ(IWorkspaceReplicas2Ptr(registry)->get_ReplicaByName(u"Town_Copy", &after), S_OK);
  // A name with a quote reaches the database as a literal.
  EXPECT_EQ(registry->RefreshReplicaEx(u"O'Brien", VARIANT_FALSE), kErrorReplicaNotFound);
}

INSTANTIATE_TEST_SUITE_P(PerKind, TableFormRegistry, testing::Values(SchemaForm::kPerKind));

}  // namespace
}  // namespace morvath
