#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/locks.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/naming/controller_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/networks/system_table_names.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/workspace/fdb_workspace.h"
#include "support/dataset_extension_double.h"
#include "support/domains.h"
#include "support/errors.h"
#include "support/sqlite_connections.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

IFieldsPtr PointFields(IDomain* heightDomain = nullptr) {
  const auto height = MakeField(u"Height", qeltFieldTypeInteger);
  if (heightDomain) height->putref_Domain(heightDomain);
  return MakeFields(
      {MakeOIDField(u"OBJECTID"), height, MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)});
}

/// A connection whose commits can be made to fail after every write has succeeded, and whose
/// deletions can be restricted as a storage module may restrict them.
class TestConnection : public sqlite::SqliteWorkspace {
 public:
  HRESULT CommitTransaction() override {
    return refuseCommits ? E_ACCESSDENIED : SqliteWorkspace::CommitTransaction();
  }
  void RestrictDeletion() { restrictedDeletion_ = true; }

  bool refuseCommits = false;
};

ComPtr<TestConnection> ConnectTo(const TempWorkspace& file) {
  return ConnectWith<TestConnection>(file);
}

/// Whether a connection other than `other` holds a schema lock on the name: `other` can't have it
/// exclusively.
bool HeldBesides(IWorkspaceSchemaLockImpl& other, TextView name) {
  const HRESULT taken = other.AcquireSchemaLock(name, qeltExclusiveSchemaLock);
  if (SUCCEEDED(taken)) other.FreeSchemaLock(name);
  return taken == kErrorSchemaLockConflict;
}

/// The first relationship class that the class lists in any role; null when it lists none.
IRelationshipClassPtr FirstRelationshipClass(IUnknown* objectClass) {
  IEnumRelationshipClassPtr listed;
  Must(IObjectClassPtr(objectClass)->get_RelationshipClasses(qeltRelRoleAny, &listed));
  IRelationshipClassPtr first;
  Must(listed->Next(&first));
  return first;
}

/// The relationship class of the pipes and the valves, and what takes it along when deleted.
constexpr struct {
  const char16_t* name;
  qeltDatasetType type;
} kWithPipeValves[] = {
    {u"PipeValves", qeltDTRelationshipClass},
    {u"Pipes", qeltDTFeatureClass},
    {u"Water", qeltDTFeatureDataset},
};

using Contents = std::map<std::string, std::string>;

/// The tables whose contents differ, with both contents.
std::string Differences(const Contents& now, const Contents& then) {
  std::string text;
  const auto note = [&](const std::string& table) {
    const auto was = then.find(table);
    const auto is = now.find(table);
    if (was != then.end() && is != now.end() && was->second == is->second) return;
    text += table + ":\n  was " + (was == then.end() ? "absent" : was->second) + "\n  is  " +
            (is == now.end() ? "absent" : is->second) + "\n";
  };
  for (const auto& [table, rows] : now) note(table);
  for (const auto& [table, rows] : then) {
    if (!now.contains(table)) note(table);
  }
  return text;
}

class DeletionByName : public testing::TestWithParam<SchemaForm> {
 protected:
  /// Every table of the file, and every row of each system table that has rows, in text. The
  /// spatial references, which datasets share, are left out.
  Contents Snapshot() const {
    Contents contents;
    const std::string tables =
        workspace_.PlainSql("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    size_t start = 0;
    while (start < tables.size()) {
      const size_t end = tables.find('\n', start);
      const std::string table = tables.substr(start, end - start);
      start = end == std::string::npos ? tables.size() : end + 1;
      if (table.empty() || table.starts_with("sqlite_") || table == "KIV_SpatialRefs") continue;
      if (!table.starts_with("KIV_")) {
        contents[table] = "a table";
      } else if (const std::string rows =
                     workspace_.PlainSql("SELECT * FROM \"" + table + "\" ORDER BY rowid");
                 !rows.empty()) {
        contents[table] = rows;
      }
    }
    return contents;
  }

  HRESULT DeleteByName(TextView name, qeltDatasetType type) const {
    return workspace_.As<IFeatureWorkspaceManageImpl>()->DeleteByName(name, type);
  }

  IFeatureDatasetPtr CreateWater() const {
    IFeatureDatasetPtr water;
    Must(workspace_.Features()->CreateFeatureDataset(u"Water", MakeSpatialReference(3857), &water));
    return water;
  }

  IFeatureClassPtr CreateClass(IFeatureDataset* dataset, TextView name,
                               IDomain* heightDomain = nullptr) const {
    IFeatureClassPtr made;
    Must(dataset->CreateFeatureClass(name, PointFields(heightDomain), nullptr, nullptr,
                                     qeltFTSimple, u"Shape", {}, &made));
    return made;
  }

  IRelationshipClassPtr Relate(IUnknown* container, TextView name, IFeatureClass* origin,
                               IFeatureClass* destination) const {
    IRelationshipClassPtr made;
    Must(IFeatureWorkspacePtr(container)->CreateRelationshipClass(
        name, IObjectClassPtr(origin), IObjectClassPtr(destination), u"feeds", u"fed by",
        qeltRelCardinalityManyToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_TRUE,
        MakeFields({MakeField(u"Share", qeltFieldTypeDouble)}), u"OBJECTID", u"OBJECTID", u"PipeID",
        u"ValveID", &made));
    return made;
  }

  /// Pipes and valves in the dataset Water, related by PipeValves, in a workspace reopened since.
  void RelateInWaterAndReopen() {
    IFeatureDatasetPtr water = CreateWater();
    Relate(workspace_.Get(), u"PipeValves", CreateClass(water, u"Pipes"),
           CreateClass(water, u"Valves"));
    water = nullptr;
    workspace_.Reopen();
  }

  TempWorkspace workspace_{GetParam()};
};

// The domain stays, as it belongs to the workspace; all else is as if the dataset had never been.
TEST_P(DeletionByName, AFeatureDatasetTakesItsClassesAndRelationshipClassesWithIt) {
  const auto heights = MakeRangeDomain(u"Heights", 0, 100);
  int32_t domainId = -1;
  ASSERT_OK(workspace_.As<IWorkspaceDomains>()->AddDomain(heights, &domainId));
  const auto before = Snapshot();
  {
    IFeatureDatasetPtr water = CreateWater();
    const IFeatureClassPtr pipes = CreateClass(water, u"Pipes", heights);
    const IFeatureClassPtr valves = CreateClass(water, u"Valves");
    InsertRow(ITablePtr(pipes), {{u"Height", Variant(int32_t{3})}});
    // The older tables hold a relationship class in the feature dataset itself.
    IRelationshipClassPtr made;
    if (GetParam() == SchemaForm::kPerKind) {
      ASSERT_OK(IRelationshipClassContainerPtr(water)->CreateRelationshipClass(
          u"PipeValves", IObjectClassPtr(pipes), IObjectClassPtr(valves), u"feeds", u"fed by",
          qeltRelCardinalityManyToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_TRUE,
          MakeFields({MakeField(u"Share", qeltFieldTypeDouble)}), u"OBJECTID", u"OBJECTID",
          u"PipeID", u"ValveID", &made));
    } else {
      made = Relate(workspace_.Get(), u"PipeValves", pipes, valves);
    }
    ASSERT_TRUE(made);
  }
  workspace_.Reopen();
  ASSERT_NE(Snapshot(), before);
  ASSERT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name = 'PipeValves'"),
            "1");

  ASSERT_EQ(DeleteByName(u"Water", qeltDTFeatureDataset), S_OK);
  EXPECT_EQ(Differences(Snapshot(), before), "");
  workspace_.Reopen();
  IFeatureDatasetPtr water;
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureDataset(u"Water", &water)));
  IDomainPtr domain;
  EXPECT_EQ(workspace_.As<IWorkspaceDomains>()->get_DomainByName(u"Heights", &domain), S_OK);
}

TEST_P(DeletionByName, AClassTakesTheRelationshipClassesItTakesPartIn) {
  const auto before = Snapshot();
  {
    IFeatureDatasetPtr water = CreateWater();
    const IFeatureClassPtr pipes = CreateClass(water, u"Pipes");
    const IFeatureClassPtr valves = CreateClass(water, u"Valves");
    ASSERT_TRUE(Relate(workspace_.Get(), u"PipeValves", pipes, valves));
    EXPECT_EQ(DeleteByName(u"Pipes", qeltDTFeatureClass), S_OK) << "an open class is let go of";
  }
  EXPECT_EQ(workspace_.PlainSql("SELECT name FROM sqlite_master WHERE name IN ('Pipes', "
                                "'PipeValves', 'Valves')"),
            "Valves");
  IRelationshipClassPtr gone;
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenRelationshipClass(u"PipeValves", &gone)));

  workspace_.Reopen();
  EXPECT_EQ(DeleteByName(u"Valves", qeltDTFeatureClass), S_FALSE) << "one that is not open";
  EXPECT_EQ(DeleteByName(u"Water", qeltDTFeatureDataset), S_OK);
  EXPECT_EQ(Differences(Snapshot(), before), "");
}

// The relationship class goes first, then the classes one by one. Inside a caller's transaction
// too, a class that can't go brings back what went before it, and the transaction goes on.
TEST_P(DeletionByName, AFeatureDatasetThatCanNotGoInACallersTransactionLeavesItNothingToCommit) {
  RelateInWaterAndReopen();
  const auto before = Snapshot();
  const std::string records =
      GetParam() == SchemaForm::kCatalog ? "KIV_Items" : "KIV_ObjectClasses";
  workspace_.PlainSql("CREATE TRIGGER refuse BEFORE DELETE ON " + records +
                      " WHEN OLD.Name = 'Valves' BEGIN SELECT RAISE(ABORT, 'no'); END");
  const auto transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  EXPECT_TRUE(FAILED(DeleteByName(u"Water", qeltDTFeatureDataset)));
  EXPECT_TRUE(FlagOf(transactions, &ITransactions::get_InTransaction));
  ASSERT_OK(transactions->CommitTransaction());
  EXPECT_EQ(Differences(Snapshot(), before), "");
}

// A class's records go before its relationship classes. Inside a caller's transaction too, a
// relationship class that can't go brings the class's records back.
TEST_P(DeletionByName, AClassWhoseRelationshipClassCanNotGoInACallersTransactionLeavesItNothing) {
  RelateInWaterAndReopen();
  const auto before = Snapshot();
  const std::string records = GetParam() == SchemaForm::kCatalog ? "KIV_Items" : "KIV_RelClasses";
  workspace_.PlainSql("CREATE TRIGGER refuse BEFORE DELETE ON " + records +
                      " WHEN OLD.Name = 'PipeValves' BEGIN SELECT RAISE(ABORT, 'no'); END");
  const auto transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  EXPECT_TRUE(FAILED(DeleteByName(u"Pipes", qeltDTFeatureClass)));
  EXPECT_TRUE(FlagOf(transactions, &ITransactions::get_InTransaction));
  ASSERT_OK(transactions->CommitTransaction());
  EXPECT_EQ(Differences(Snapshot(), before), "");
}

// Either kind leaves nothing behind: no records, no item, no table of relationships.
TEST_P(DeletionByName, ARelationshipClassOfEitherKindLeavesNothingBehind) {
  IFeatureDatasetPtr water = CreateWater();
  const IFeatureClassPtr pipes = CreateClass(water, u"Pipes");
  const IFeatureClassPtr valves = CreateClass(water, u"Valves");
  const auto before = Snapshot();
  for (const bool attributed : {false, true}) {
    SCOPED_TRACE(attributed ? "attributed" : "simple");
    IRelationshipClassPtr made;
    ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
        u"PipeValves", IObjectClassPtr(pipes), IObjectClassPtr(valves), u"feeds", u"fed by",
        attributed ? qeltRelCardinalityManyToMany : qeltRelCardinalityOneToMany,
        qeltRelNotificationNone, VARIANT_FALSE, ToVariantBool(attributed), nullptr, u"OBJECTID",
        u"OBJECTID", u"Height", attributed ? u"ValveID" : u"", &made));
    ASSERT_NE(Differences(Snapshot(), before), "");

    ASSERT_EQ(DeleteByName(u"PipeValves", qeltDTRelationshipClass), S_OK);
    EXPECT_EQ(Differences(Snapshot(), before), "");
    IRelationshipClassPtr gone;
    EXPECT_FALSE(Succeeded(workspace_.Features()->OpenRelationshipClass(u"PipeValves", &gone)));
    // The classes, still open, pass it by.
    EXPECT_TRUE(FlagOf(IDatasetImplPtr(made), &IDatasetImpl::get_IsDeleted));
    IEnumRelationshipClassPtr listed;
    ASSERT_OK(IObjectClassPtr(pipes)->get_RelationshipClasses(qeltRelRoleAny, &listed));
    IRelationshipClassPtr first;
    EXPECT_EQ(listed->Next(&first), S_FALSE);
    IRowPtr pipe;
    ASSERT_OK(ITablePtr(pipes)->GetRow(InsertRow(ITablePtr(pipes), {}), &pipe));
    EXPECT_OK(pipe->Delete());
  }
}

// Until its deletion is committed, the open class is the one that the workspace hands out, and
// the one that the classes it relates keep using: also when it goes with a class or a dataset
// whose deletion fails.
TEST_P(DeletionByName, ARelationshipClassWhoseDeletionFailsStaysOpen) {
  RelateInWaterAndReopen();
  const auto connection = ConnectTo(workspace_);
  IFeatureClassPtr valves;
  ASSERT_OK(connection->OpenFeatureClass(u"Valves", &valves));
  IRowPtr valve;
  ASSERT_OK(ITablePtr(valves)->GetRow(InsertRow(ITablePtr(valves), {}), &valve));
  IRelationshipClassPtr open;
  ASSERT_OK(connection->OpenRelationshipClass(u"PipeValves", &open));
  connection->refuseCommits = true;
  for (const auto& [name, type] : kWithPipeValves) {
    SCOPED_TRACE(ToUtf8(name));
    EXPECT_EQ(connection->DeleteByName(name, type), E_ACCESSDENIED);
    EXPECT_FALSE(FlagOf(IDatasetImplPtr(open), &IDatasetImpl::get_IsDeleted));
    IRelationshipClassPtr again;
    ASSERT_OK(connection->OpenRelationshipClass(u"PipeValves", &again));
    EXPECT_EQ(again, open);
    EXPECT_EQ(FirstRelationshipClass(valves), open);
    ISetPtr related;
    EXPECT_OK(open->GetObjectsRelatedToObject(IObjectPtr(valve), &related));
  }
}

// Deleted inside a transaction of the caller's that is rolled back, the class is still there, and
// so is its open object; one let go of before the rollback is simply gone.
TEST_P(DeletionByName, ARelationshipClassDeletedInATransactionRolledBackComesBack) {
  RelateInWaterAndReopen();
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held" : "let go of");
    IRelationshipClassPtr open;
    ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"PipeValves", &open));
    ASSERT_OK(transactions->StartTransaction());
    ASSERT_OK(DeleteByName(u"PipeValves", qeltDTRelationshipClass));
    EXPECT_TRUE(FlagOf(IDatasetImplPtr(open), &IDatasetImpl::get_IsDeleted));
    if (!held) open = nullptr;
    ASSERT_OK(transactions->AbortTransaction());
    IRelationshipClassPtr again;
    ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"PipeValves", &again));
    if (held) {
      EXPECT_EQ(again, open);
      EXPECT_FALSE(FlagOf(IDatasetImplPtr(open), &IDatasetImpl::get_IsDeleted));
    }
  }
}

// A class deleted inside a transaction that is then rolled back, by a failed commit of a deletion
// by name or by the caller's own abort, is the open class again, with its rows and its
// relationship classes.
TEST_P(DeletionByName, AClassDeletedInATransactionRolledBackComesBack) {
  RelateInWaterAndReopen();
  const auto connection = ConnectTo(workspace_);
  IFeatureClassPtr pipes;
  ASSERT_OK(connection->OpenFeatureClass(u"Pipes", &pipes));
  IRelationshipClassPtr pipeValves;
  ASSERT_OK(connection->OpenRelationshipClass(u"PipeValves", &pipeValves));
  const auto expectAlive = [&] {
    EXPECT_FALSE(FlagOf(IDatasetImplPtr(pipes), &IDatasetImpl::get_IsDeleted));
    EXPECT_FALSE(FlagOf(IDatasetImplPtr(pipeValves), &IDatasetImpl::get_IsDeleted));
    IFeatureClassPtr again;
    ASSERT_OK(connection->OpenFeatureClass(u"Pipes", &again));
    EXPECT_EQ(again, pipes);
    IRelationshipClassPtr related;
    ASSERT_OK(connection->OpenRelationshipClass(u"PipeValves", &related));
    EXPECT_EQ(related, pipeValves);
    EXPECT_EQ(FirstRelationshipClass(pipes), pipeValves);
    IRowPtr pipe;
    ASSERT_OK(ITablePtr(pipes)->GetRow(InsertRow(ITablePtr(pipes), {}), &pipe));
    ISetPtr valves;
    EXPECT_OK(pipeValves->GetObjectsRelatedToObject(IObjectPtr(pipe), &valves));
    EXPECT_OK(pipe->Delete());
  };

  connection->refuseCommits = true;
  for (const auto& [name, type] :
       {std::pair{u"Pipes", qeltDTFeatureClass}, std::pair{u"Water", qeltDTFeatureDataset}}) {
    SCOPED_TRACE(ToUtf8(name));
    EXPECT_EQ(connection->DeleteByName(name, type), E_ACCESSDENIED);
    // The deletion of a row with related rows commits as one step.
    connection->refuseCommits = false;
    expectAlive();
    connection->refuseCommits = true;
  }
  connection->refuseCommits = false;

  ASSERT_OK(connection->StartTransaction());
  ASSERT_OK(IDatasetPtr(pipes)->Delete());
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(pipes), &IDatasetImpl::get_IsDeleted));
  ASSERT_OK(connection->AbortTransaction());
  expectAlive();

  // So does a table that is not registered as a class.
  ASSERT_OK(
      connection->ExecuteSQL(u"CREATE TABLE Notes (OBJECTID INTEGER PRIMARY KEY, Text TEXT)"));
  ITablePtr notes;
  ASSERT_OK(connection->OpenTable(u"Notes", &notes));
  ASSERT_OK(connection->StartTransaction());
  ASSERT_OK(IDatasetPtr(notes)->Delete());
  ASSERT_OK(connection->AbortTransaction());
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(notes), &IDatasetImpl::get_IsDeleted));
  ITablePtr notesAgain;
  ASSERT_OK(connection->OpenTable(u"Notes", &notesAgain));
  EXPECT_EQ(notesAgain, notes);
  EXPECT_GT(InsertRow(notes, {{u"Text", u"kept"}}), 0);

  // Committed, the deletion stands.
  ASSERT_OK(connection->StartTransaction());
  ASSERT_OK(IDatasetPtr(pipes)->Delete());
  ASSERT_OK(connection->CommitTransaction());
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(pipes), &IDatasetImpl::get_IsDeleted));
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(pipeValves), &IDatasetImpl::get_IsDeleted));
  EXPECT_EQ(workspace_.PlainSql("SELECT name FROM sqlite_master WHERE name IN ('Pipes', "
                                "'PipeValves')"),
            "");
}

// Once its deletion stands, the name opens nothing until a class of that name is made again, and
// then the new one, also in the feature dataset that held the deleted one; rolled back, it opens
// the class as before. So for a table, a class at the root and one in a feature dataset.
TEST_P(DeletionByName, ADeletedClassIsHandedOutNoMore) {
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  IFeatureDatasetPtr water = CreateWater();
  IFeatureClassPtr hydrants;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Hydrants",
      MakeFields({MakeOIDField(u"OBJECTID"),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(3857))}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &hydrants));
  const std::pair<const char16_t*, std::function<ITablePtr()>> makers[] = {
      {u"Parcels",
       [&] {
         return workspace_.CreateTable(u"Parcels", {MakeOIDField(u"OBJECTID")}, kObjectClass);
       }},
      {u"Hydrants", [&] { return ITablePtr(hydrants); }},
      {u"Pipes", [&] { return ITablePtr(CreateClass(water, u"Pipes")); }},
  };
  for (const auto& [name, make] : makers) {
    SCOPED_TRACE(ToUtf8(name));
    const ITablePtr deleted = make();
    ITablePtr opened;
    ASSERT_OK(transactions->StartTransaction());
    ASSERT_OK(IDatasetPtr(deleted)->Delete());
    ASSERT_OK(transactions->AbortTransaction());
    ASSERT_OK(workspace_.Features()->OpenTable(name, &opened));
    EXPECT_EQ(opened, deleted);

    ASSERT_OK(IDatasetPtr(deleted)->Delete());
    EXPECT_FALSE(Succeeded(workspace_.Features()->OpenTable(name, &opened)));
    EXPECT_FALSE(opened);

    const ITablePtr remade = ITablePtr(CreateClass(water, name));
    ASSERT_OK(workspace_.Features()->OpenTable(name, &opened));
    EXPECT_EQ(opened, remade);
    EXPECT_NE(opened, deleted);
    IFeatureClassPtr listed;
    ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(name, &listed));
    EXPECT_EQ(ITablePtr(listed), remade) << "the dataset lists the new one";
    ASSERT_OK(IDatasetPtr(remade)->Delete());
  }
}

TEST_P(DeletionByName, ADatasetThatIsNotThereIsNothingToDo) {
  const auto before = Snapshot();
  // The item catalog finds nothing to delete; the older tables say that they hold no such dataset.
  const bool inCatalog = GetParam() == SchemaForm::kCatalog;
  EXPECT_EQ(DeleteByName(u"Nowhere", qeltDTFeatureDataset), inCatalog ? S_OK : S_FALSE);
  if (inCatalog) {
    EXPECT_EQ(DeleteByName(u"Nowhere", qeltDTRelationshipClass), S_OK);
  }
  EXPECT_FALSE(FlagOf(workspace_.As<ITransactions>(), &ITransactions::get_InTransaction));
  EXPECT_EQ(Differences(Snapshot(), before), "");
}

// The name of a class in a feature dataset names the dataset too, as its records place it, and so
// deletes it in either form.
TEST_P(DeletionByName, ByItsNameObjectAMemberOfAFeatureDatasetIsDeleted) {
  RelateInWaterAndReopen();
  IFeatureDatasetPtr water;
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  for (const char16_t* name : {u"Pipes", u"Valves"}) {
    SCOPED_TRACE(ToUtf8(name));
    IFeatureClassPtr member;
    ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(name, &member));
    INamePtr fullName;
    ASSERT_OK(IDatasetPtr(member)->get_FullName(&fullName));
    const IDatasetNamePtr container = ObjectOf(IFeatureDatasetMemberNamePtr(fullName),
                                               &IFeatureDatasetMemberName::get_FeatureDatasetName);
    EXPECT_EQ(container ? NameOf(container) : String(), u"Water");
    member = nullptr;
    ASSERT_OK(workspace_.As<IFeatureWorkspaceManage>()->DeleteByName(IDatasetNamePtr(fullName)));
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name = '" +
                                  ToUtf8(name) + "'"),
              "0");
  }
  EXPECT_EQ(ValueOf(IFeatureClassContainerPtr(water), &IFeatureClassContainer::get_ClassCount, -1),
            0);
}

// The name opens the dataset through a connection of its own.
TEST_P(DeletionByName, ByANameObjectTheDatasetDeletesItself) {
  INamePtr name;
  {
    const ITablePtr roads = workspace_.CreateTable(
        u"Roads", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)},
        kObjectClass);
    ASSERT_OK(IDatasetPtr(roads)->get_FullName(&name));
  }
  workspace_.Reopen();
  const auto manage = workspace_.As<IFeatureWorkspaceManage>();
  ASSERT_OK(manage->DeleteByName(IDatasetNamePtr(name)));
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name = 'Roads'"), "0");
  EXPECT_EQ(manage->DeleteByName(nullptr), E_INVALIDARG);
}

TEST_P(DeletionByName, WhileRestrictedOnlyDeltaTablesGo) {
  for (const char16_t* name : {u"DELTA_Edits", u"delta_edits2", u"Roads"}) {
    workspace_.CreateTable(name, {MakeOIDField(u"OBJECTID")}, kObjectClass);
  }
  const auto connection = ConnectTo(workspace_);
  connection->RestrictDeletion();
  const IFeatureWorkspaceManageImplPtr manage(connection);
  EXPECT_EQ(manage->DeleteByName(u"Roads", qeltDTTable), kErrorNotAllowedWhileEditing);
  EXPECT_EQ(manage->DeleteByName(u"Nowhere", qeltDTFeatureDataset), kErrorNotAllowedWhileEditing)
      << "refused before any lookup";
  EXPECT_TRUE(Succeeded(manage->DeleteByName(u"DELTA_Edits", qeltDTTable)));
  EXPECT_TRUE(Succeeded(manage->DeleteByName(u"delta_edits2", qeltDTTable)));
  EXPECT_EQ(workspace_.PlainSql("SELECT name FROM sqlite_master WHERE name IN ('DELTA_Edits', "
                                "'delta_edits2', 'Roads')"),
            "Roads");
}

// A deletion whose records can't be committed keeps its tables and their rows.
TEST_P(DeletionByName, AFailedCommitKeepsTheTablesWithTheirRecords) {
  {
    IFeatureDatasetPtr water = CreateWater();
    const IFeatureClassPtr pipes = CreateClass(water, u"Pipes");
    const IFeatureClassPtr valves = CreateClass(water, u"Valves");
    InsertRow(ITablePtr(pipes), {{u"Height", Variant(int32_t{3})}});
    ASSERT_TRUE(Relate(workspace_.Get(), u"PipeValves", pipes, valves));
  }
  workspace_.Reopen();
  const auto before = Snapshot();
  const auto connection = ConnectTo(workspace_);
  connection->refuseCommits = true;
  const IFeatureWorkspaceManageImplPtr manage(connection);
  for (const auto& [name, type] : kWithPipeValves) {
    EXPECT_EQ(manage->DeleteByName(name, type), E_ACCESSDENIED) << ToUtf8(name);
    EXPECT_FALSE(FlagOf(ITransactionsPtr(connection), &ITransactions::get_InTransaction));
    EXPECT_EQ(Differences(Snapshot(), before), "") << ToUtf8(name);
  }
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Pipes"), "1");

  connection->refuseCommits = false;
  EXPECT_EQ(manage->DeleteByName(u"Water", qeltDTFeatureDataset), S_OK);
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name IN ('Pipes', "
                                "'Valves')"),
            "0");
}

// An open feature dataset lists a member deleted by name and type no more, whether it had opened
// it or not, so that its members can still be walked, edited and measured; the open object answers
// that it is deleted. Rolled back, the deletion leaves the member listed and open as before.
TEST_P(DeletionByName, AClassLeavesTheOpenFeatureDatasetThatHoldsIt) {
  {
    IFeatureDatasetPtr water = CreateWater();
    for (const char16_t* name : {u"Pipes", u"Valves", u"Mains", u"Drains"}) {
      CreateClass(water, name);
    }
  }
  workspace_.Reopen();
  IFeatureDatasetPtr water;
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  const IFeatureClassContainerPtr members(water);
  IFeatureClassPtr valves;
  ASSERT_OK(members->get_ClassByName(u"Valves", &valves));

  ASSERT_OK(workspace_.As<ITransactions>()->StartTransaction());
  EXPECT_EQ(DeleteByName(u"Drains", qeltDTFeatureClass), S_FALSE) << "it was not open";
  ASSERT_OK(workspace_.As<ITransactions>()->AbortTransaction());
  IFeatureClassPtr drains;
  ASSERT_OK(members->get_ClassByName(u"Drains", &drains));
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(drains), &IDatasetImpl::get_IsDeleted));
  EXPECT_GE(InsertRow(ITablePtr(drains), {}), 1);

  EXPECT_EQ(DeleteByName(u"Pipes", qeltDTFeatureClass), S_FALSE) << "it was not open";
  EXPECT_OK(DeleteByName(u"Valves", qeltDTFeatureClass));
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(valves), &IDatasetImpl::get_IsDeleted));
  EXPECT_EQ(ValueOf(members, &IFeatureClassContainer::get_ClassCount, -1), 2);
  IFeatureClassPtr gone;
  EXPECT_FALSE(Succeeded(members->get_ClassByName(u"Pipes", &gone)));
  IEnvelopePtr extent;
  EXPECT_OK(IGeoDatasetPtr(water)->get_Extent(&extent));
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  EXPECT_OK(edit->StopEditing(VARIANT_FALSE));

  // With the dataset itself, its open classes go too.
  ASSERT_OK(DeleteByName(u"Water", qeltDTFeatureDataset));
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(drains), &IDatasetImpl::get_IsDeleted));
}

// Deleted by name and type while it is open, a feature dataset answers that it is deleted and is
// handed out no more, so that a dataset made again under its name is a new one with records of its
// own. Rolled back, the deletion leaves it the open dataset.
TEST_P(DeletionByName, AnOpenFeatureDatasetIsHandedOutNoMore) {
  {
    IFeatureDatasetPtr water = CreateWater();
    CreateClass(water, u"Pipes");
  }
  workspace_.Reopen();
  IFeatureDatasetPtr water, again;
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(DeleteByName(u"Water", qeltDTFeatureDataset));
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(water), &IDatasetImpl::get_IsDeleted));
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(water), &IDatasetImpl::get_IsDeleted));
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &again));
  EXPECT_EQ(again, water);
  IFeatureClassPtr pipes;
  EXPECT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(u"Pipes", &pipes));
  pipes = nullptr;

  ASSERT_OK(DeleteByName(u"Water", qeltDTFeatureDataset));
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(water), &IDatasetImpl::get_IsDeleted));
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureDataset(u"Water", &again)));
  again = CreateWater();
  EXPECT_NE(again, water);
  CreateClass(again, u"Pipes");
  water = again = nullptr;
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  EXPECT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(u"Pipes", &pipes));
}

/// The dataset of that name and type, opened through the workspace.
IDatasetPtr OpenDataset(IFeatureWorkspace* workspace, TextView name, qeltDatasetType type) {
  IUnknownPtr opened;
  if (type == qeltDTFeatureDataset) {
    Must(workspace->OpenFeatureDataset(name, reinterpret_cast<IFeatureDataset**>(&opened)));
  } else if (type == qeltDTRelationshipClass) {
    Must(workspace->OpenRelationshipClass(name, reinterpret_cast<IRelationshipClass**>(&opened)));
  } else {
    Must(workspace->OpenTable(name, reinterpret_cast<ITable**>(&opened)));
  }
  return IDatasetPtr(opened);
}

// A dataset that another connection uses keeps its records and its table: deleted by its name and
// type, by its name object or by itself, it is refused with the conflict of schema locks. So for a
// table, a feature class, a relationship class with a table of its own, and a feature dataset of
// which one member is used.
TEST_P(DeletionByName, ADatasetThatAnotherConnectionUsesIsRefusedWhole) {
  RelateInWaterAndReopen();
  workspace_.CreateTable(u"Notes", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  workspace_.CreatePointClass(u"Hydrants", {MakeOIDField(u"OBJECTID")}, MakeSpatialReference(3857));
  workspace_.Reopen();
  const auto before = Snapshot();
  const struct {
    const char16_t* used;
    qeltDatasetType usedType;
    const char16_t* deleted;
    qeltDatasetType deletedType;
  } cases[] = {
      {u"Notes", qeltDTTable, u"Notes", qeltDTTable},
      {u"Hydrants", qeltDTFeatureClass, u"Hydrants", qeltDTFeatureClass},
      {u"PipeValves", qeltDTRelationshipClass, u"PipeValves", qeltDTRelationshipClass},
      {u"Valves", qeltDTFeatureClass, u"Water", qeltDTFeatureDataset},
  };
  enum class Way { kByNameAndType, kByNameObject, kItself };
  for (const auto& [used, usedType, deleted, deletedType] : cases) {
    const auto other = ConnectTo(workspace_);
    const IDatasetPtr held = OpenDataset(IFeatureWorkspacePtr(other), used, usedType);
    for (const Way way : {Way::kByNameAndType, Way::kByNameObject, Way::kItself}) {
      SCOPED_TRACE(ToUtf8(deleted) + " way " + std::to_string(static_cast<int>(way)));
      IDatasetPtr own = OpenDataset(workspace_.Features(), deleted, deletedType);
      HRESULT result = S_OK;
      if (way == Way::kByNameAndType) {
        result = DeleteByName(deleted, deletedType);
      } else if (way == Way::kByNameObject) {
        INamePtr name;
        ASSERT_OK(own->get_FullName(&name));
        own = nullptr;
        result = workspace_.As<IFeatureWorkspaceManage>()->DeleteByName(IDatasetNamePtr(name));
      } else {
        result = own->Delete();
      }
      EXPECT_EQ(result, kErrorSchemaLockConflict);
      EXPECT_EQ(Differences(Snapshot(), before), "");
      if (own) {
        EXPECT_FALSE(FlagOf(IDatasetImplPtr(own), &IDatasetImpl::get_IsDeleted));
      }
      EXPECT_FALSE(FlagOf(ITransactionsPtr(workspace_.Get()), &ITransactions::get_InTransaction));
    }
  }
  ASSERT_OK(DeleteByName(u"Water", qeltDTFeatureDataset));
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name IN ('Pipes', "
                                "'Valves', 'PipeValves')"),
            "0");
}

// A class that the workspace holds open without a schema lock (one taken in a lock session ends
// with the session) deletes itself through the connection of its name object. The object open here
// is then retired as the class's own deletion leaves it: it answers that it is deleted, refuses
// writes as deleted, and is handed out no more.
TEST_P(DeletionByName, ByANameObjectTheClassThatTheWorkspaceHoldsOpenIsRetired) {
  workspace_.CreateTable(u"Notes", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  workspace_.CreatePointClass(u"Hydrants", {MakeOIDField(u"OBJECTID")}, MakeSpatialReference(3857));
  workspace_.Reopen();
  const auto locks = workspace_.As<IWorkspaceSchemaLockImpl>();
  for (const char16_t* name : {u"Notes", u"Hydrants"}) {
    SCOPED_TRACE(ToUtf8(name));
    ASSERT_OK(locks->OpenSchemaLockSession());
    const ITablePtr open = workspace_.OpenTable(name);
    ASSERT_OK(locks->CloseSchemaLockSession());
    INamePtr fullName;
    ASSERT_OK(IDatasetPtr(open)->get_FullName(&fullName));
    ASSERT_OK(workspace_.As<IFeatureWorkspaceManage>()->DeleteByName(IDatasetNamePtr(fullName)));
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name = '" +
                                  ToUtf8(name) + "'"),
              "0");
    EXPECT_TRUE(FlagOf(IDatasetImplPtr(open), &IDatasetImpl::get_IsDeleted));
    IRowPtr row;
    EXPECT_EQ(open->CreateRow(&row), kErrorObjectIsDeleted);
    ITablePtr again;
    EXPECT_FALSE(Succeeded(workspace_.Features()->OpenTable(name, &again)));
    EXPECT_FALSE(again);
  }
}

// So for a raster catalog, which opens as the feature class of its footprints, and for a feature
// dataset, whose members and their relationship class go with it.
TEST_P(DeletionByName, ByANameObjectTheRasterCatalogOrFeatureDatasetHeldOpenIsRetired) {
  RelateInWaterAndReopen();
  workspace_.CreatePointClass(u"Scenes", {MakeOIDField(u"OBJECTID")}, MakeSpatialReference(3857));
  if (GetParam() == SchemaForm::kPerKind) {
    workspace_.PlainSql(
        "UPDATE KIV_FeatureClasses SET FeatureType = 14 WHERE ObjectClassID = "
        "(SELECT ID FROM KIV_ObjectClasses WHERE Name = 'Scenes');"
        "INSERT INTO KIV_RasterCatalogs (ObjectClassID, RasterField, IsRasterDataset) "
        "SELECT ID, 'Raster', 0 FROM KIV_ObjectClasses WHERE Name = 'Scenes'");
  }
  workspace_.Reopen();
  const auto locks = workspace_.As<IWorkspaceSchemaLockImpl>();
  ASSERT_OK(locks->OpenSchemaLockSession());
  const ITablePtr scenes = workspace_.OpenTable(u"Scenes");
  IFeatureDatasetPtr water;
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  IFeatureClassPtr pipes;
  ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(u"Pipes", &pipes));
  IRelationshipClassPtr pipeValves;
  ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"PipeValves", &pipeValves));
  ASSERT_OK(locks->CloseSchemaLockSession());

  auto& names = static_cast<FdbWorkspace&>(*workspace_.Get());
  for (const auto& [name, type] :
       {std::pair{u"Scenes", qeltDTRasterCatalog}, std::pair{u"Water", qeltDTFeatureDataset}}) {
    SCOPED_TRACE(ToUtf8(name));
    if (type == qeltDTRasterCatalog && GetParam() != SchemaForm::kPerKind) continue;
    IDatasetNamePtr datasetName;
    ASSERT_OK(names.GetDatasetNameByNameAndType({}, name, type, &datasetName));
    ASSERT_TRUE(datasetName);
    ASSERT_OK(workspace_.As<IFeatureWorkspaceManage>()->DeleteByName(datasetName));
  }
  if (GetParam() == SchemaForm::kPerKind) {
    EXPECT_TRUE(FlagOf(IDatasetImplPtr(scenes), &IDatasetImpl::get_IsDeleted));
    IRowPtr row;
    EXPECT_EQ(scenes->CreateRow(&row), kErrorObjectIsDeleted);
  }
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name IN ('Pipes', "
                                "'Valves', 'PipeValves')"),
            "0");
  for (IUnknown* open : {IUnknownPtr(water), IUnknownPtr(pipes), IUnknownPtr(pipeValves)}) {
    EXPECT_TRUE(FlagOf(IDatasetImplPtr(open), &IDatasetImpl::get_IsDeleted));
  }
  IFeatureDatasetPtr again;
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureDataset(u"Water", &again)));
  IRelationshipClassPtr relationshipAgain;
  EXPECT_FALSE(
      Succeeded(workspace_.Features()->OpenRelationshipClass(u"PipeValves", &relationshipAgain)));
}

// A class that the workspace held open and deleted by its name holds no schema lock once it is
// gone, as after its own deletion: another connection deletes a class made again under its name.
// Rolled back, the deletion gives the open class its lock again.
// The rows that an edit session wrote are kept for its undo, redo and save under their table's name
// after no object of the table is open any more: the table is not deleted by its name, as it is not
// while open, nor is an attributed relationship class whose table the session wrote. Once the
// session is over they go.
TEST_P(DeletionByName, WhatAnEditSessionWroteIsNotDeletedOnceItIsNoLongerOpen) {
  RelateInWaterAndReopen();
  const auto edit = workspace_.As<IWorkspaceEdit>();
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  {
    const ITablePtr pipes = workspace_.OpenTable(u"Pipes");
    const ITablePtr valves = workspace_.OpenTable(u"Valves");
    InsertRow(pipes, {});
    InsertRow(valves, {});
    IRelationshipClassPtr pipeValves;
    ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"PipeValves", &pipeValves));
    IRowPtr pipe, valve;
    ASSERT_OK(pipes->GetRow(1, &pipe));
    ASSERT_OK(valves->GetRow(1, &valve));
    IRelationshipPtr relationship;
    ASSERT_OK(pipeValves->CreateRelationship(IObjectPtr(pipe), IObjectPtr(valve), &relationship));
  }
  ASSERT_OK(edit->StopEditOperation());
  ITablePtr open;
  ASSERT_NE(workspace_.As<IFeatureWorkspaceImpl>()->FindTable(u"Pipes", &open), S_OK);

  EXPECT_EQ(DeleteByName(u"PipeValves", qeltDTRelationshipClass), kErrorNotAllowedWhileEditing);
  EXPECT_EQ(DeleteByName(u"Pipes", qeltDTFeatureClass), kErrorNotAllowedWhileEditing);
  ASSERT_OK(edit->UndoEditOperation());
  ASSERT_OK(edit->RedoEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace_.PlainSql("SELECT PipeID || '>' || ValveID FROM PipeValves"), "1>1");

  EXPECT_EQ(DeleteByName(u"Pipes", qeltDTFeatureClass), S_FALSE) << "it is not open";
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name IN ('Pipes', "
                                "'PipeValves')"),
            "0");
}

TEST_P(DeletionByName, AClassDeletedByNameLeavesNoSchemaLockBehind) {
  workspace_.CreateTable(u"Notes", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  workspace_.CreatePointClass(u"Hydrants", {MakeOIDField(u"OBJECTID")}, MakeSpatialReference(3857));
  workspace_.Reopen();
  const auto other = ConnectTo(workspace_);
  for (const auto& [name, type] :
       {std::pair{u"Notes", qeltDTTable}, std::pair{u"Hydrants", qeltDTFeatureClass}}) {
    SCOPED_TRACE(ToUtf8(name));
    ITablePtr open = workspace_.OpenTable(name);
    const ITransactionsPtr transactions = workspace_.As<ITransactions>();
    ASSERT_OK(transactions->StartTransaction());
    ASSERT_OK(DeleteByName(name, type));
    ASSERT_OK(transactions->AbortTransaction());
    EXPECT_FALSE(FlagOf(IDatasetImplPtr(open), &IDatasetImpl::get_IsDeleted));
    EXPECT_EQ(other->AcquireSchemaLock(name, qeltExclusiveSchemaLock), kErrorSchemaLockConflict);

    ASSERT_OK(DeleteByName(name, type));
    open = nullptr;
    ASSERT_OK(other->ExecuteSQL(Format(u"CREATE TABLE %s (OBJECTID INTEGER PRIMARY KEY)", name)));
    ITablePtr remade;
    ASSERT_OK(other->OpenTable(name, &remade));
    EXPECT_OK(IDatasetPtr(remade)->Delete());
  }
}

// A class deleted by name in a transaction that is rolled back is held again by what still holds
// it, and by nothing that let go of it meanwhile: the relationship class that relates it keeps
// another connection from deleting it while it is open, whether the class was open here or not,
// and once everything here has let go, nothing does.
TEST_P(DeletionByName, ARollbackGivesTheLocksOnAClassBackToWhatStillHoldsIt) {
  RelateInWaterAndReopen();
  const auto other = ConnectTo(workspace_);
  const auto heldHere = [&](TextView name) { return HeldBesides(*other, name); };
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  for (const bool classOpen : {false, true}) {
    for (const bool letGoBeforeRollback : {false, true}) {
      SCOPED_TRACE(std::string(classOpen ? "class open" : "class not open") +
                   (letGoBeforeRollback ? ", relationship class let go of first" : ""));
      IRelationshipClassPtr pipeValves;
      ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"PipeValves", &pipeValves));
      ITablePtr pipes = classOpen ? workspace_.OpenTable(u"Pipes") : nullptr;
      ASSERT_OK(transactions->StartTransaction());
      ASSERT_OK(DeleteByName(u"Pipes", qeltDTFeatureClass));
      if (letGoBeforeRollback) pipeValves = nullptr;
      ASSERT_OK(transactions->AbortTransaction());
      EXPECT_EQ(heldHere(u"Pipes"), classOpen || !letGoBeforeRollback);
      pipeValves = nullptr;
      EXPECT_EQ(heldHere(u"Pipes"), classOpen);
      pipes = nullptr;
      EXPECT_FALSE(heldHere(u"Pipes"));
      EXPECT_FALSE(heldHere(u"Valves"));
    }
  }
}

// Once a class is deleted by name, what held it before, as a feature dataset that still has its
// retired object in a slot or the relationship class that went with it, frees no lock that a class
// made again under the name holds since: while the new class is open, another connection can't
// delete it, and once it is let go of, nothing here holds the name.
TEST_P(DeletionByName, WhatHeldADeletedClassFreesNoLockOfAClassMadeAgainUnderItsName) {
  {
    IFeatureDatasetPtr water = CreateWater();
    Relate(workspace_.Get(), u"PipeValves", CreateClass(water, u"Pipes"),
           CreateClass(water, u"Valves"));
    CreateClass(water, u"Hydrants");
  }
  workspace_.Reopen();
  const auto other = ConnectTo(workspace_);
  const struct {
    const char16_t* deleted;
    std::function<IUnknownPtr()> openHolder;
  } cases[] = {
      {u"Hydrants",
       [&] {
         IFeatureDatasetPtr water;
         EXPECT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
         IFeatureClassPtr hydrants;
         EXPECT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(u"Hydrants", &hydrants));
         return IUnknownPtr(water);
       }},
      {u"Pipes",
       [&] {
         IRelationshipClassPtr pipeValves;
         EXPECT_OK(workspace_.Features()->OpenRelationshipClass(u"PipeValves", &pipeValves));
         return IUnknownPtr(pipeValves);
       }},
  };
  for (const auto& [deleted, openHolder] : cases) {
    SCOPED_TRACE(ToUtf8(deleted));
    IUnknownPtr holder = openHolder();
    ASSERT_TRUE(HeldBesides(*other, deleted));
    ASSERT_OK(DeleteByName(deleted, qeltDTFeatureClass));
    EXPECT_FALSE(HeldBesides(*other, deleted));
    ITablePtr remade = workspace_.CreateTable(deleted, {MakeOIDField(u"OBJECTID")});
    holder = nullptr;
    EXPECT_TRUE(HeldBesides(*other, deleted));
    remade = nullptr;
    EXPECT_FALSE(HeldBesides(*other, deleted));
  }
}

// Inside a transaction the locks given up with a class deleted by name are owed to what held them
// until it ends; a class made again under the name and let go of first frees its own lock, not one
// of those: once the transaction is committed, nothing here holds the name, though the
// relationship class that went with the deleted class is still held.
TEST_P(DeletionByName, AClassMadeAgainInTheTransactionOfADeletionFreesItsOwnLock) {
  RelateInWaterAndReopen();
  const auto other = ConnectTo(workspace_);
  IRelationshipClassPtr pipeValves;
  ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"PipeValves", &pipeValves));
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(DeleteByName(u"Pipes", qeltDTFeatureClass));
  ITablePtr remade = workspace_.CreateTable(u"Pipes", {MakeOIDField(u"OBJECTID")});
  EXPECT_TRUE(HeldBesides(*other, u"Pipes"));
  remade = nullptr;
  ASSERT_OK(transactions->CommitTransaction());
  EXPECT_FALSE(HeldBesides(*other, u"Pipes"));
  pipeValves = nullptr;
  EXPECT_FALSE(HeldBesides(*other, u"Pipes"));
  EXPECT_FALSE(HeldBesides(*other, u"Valves"));
}

// The table of an attributed relationship class deleted by name holds no lock on its name once it
// is gone, also while its retired object is still held: another connection deletes a table made
// again under the name. Rolled back, the deletion gives the table its lock again.
TEST_P(DeletionByName, AnAttributedRelationshipClassDeletedByNameLeavesNoLockOnItsName) {
  RelateInWaterAndReopen();
  const auto other = ConnectTo(workspace_);
  IRelationshipClassPtr open;
  ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"PipeValves", &open));
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(DeleteByName(u"PipeValves", qeltDTRelationshipClass));
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(open), &IDatasetImpl::get_IsDeleted));
  EXPECT_EQ(other->AcquireSchemaLock(u"PipeValves", qeltExclusiveSchemaLock),
            kErrorSchemaLockConflict);

  ASSERT_OK(DeleteByName(u"PipeValves", qeltDTRelationshipClass));
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(open), &IDatasetImpl::get_IsDeleted));
  ASSERT_OK(other->ExecuteSQL(u"CREATE TABLE PipeValves (OBJECTID INTEGER PRIMARY KEY)"));
  ITablePtr remade;
  ASSERT_OK(other->OpenTable(u"PipeValves", &remade));
  EXPECT_OK(IDatasetPtr(remade)->Delete());
}

INSTANTIATE_TEST_SUITE_P(BothForms, DeletionByName, testing::ValuesIn(kBothSchemaForms));

TEST(FeatureDatasetDeletionByName, AnExtensionThatObjectsStopsItBeforeAnythingGoes) {
  const TempWorkspace workspace(SchemaForm::kPerKind);
  workspace.PlainSql(
      "INSERT INTO KIV_ExtensionDatasets (DatasetType, Name, DatasetID) VALUES (22, 'Parcels', 5)");
  int32_t askedAbout = -1;
  const ClassRegistration fabric = RegisterDatasetExtension(
      kCadastralFabricExtensionClass,
      std::make_shared<DatasetExtensionScript>(DatasetExtensionScript{
          .type = qeltDTCadastralFabric,
          .canDeleteById = [&](qeltDatasetType type, int32_t id, BSTR* reason, VARIANT_BOOL* can) {
            EXPECT_EQ(type, qeltDTFeatureDataset);
            askedAbout = id;
            *reason = BString(u"a fabric lives here").Detach();
            *can = VARIANT_FALSE;
            return S_OK;
          }}));
  IFeatureDatasetPtr water;
  ASSERT_OK(
      workspace.Features()->CreateFeatureDataset(u"Water", MakeSpatialReference(3857), &water));
  IFeatureClassPtr pipes;
  ASSERT_OK(water->CreateFeatureClass(u"Pipes", PointFields(), nullptr, nullptr, qeltFTSimple,
                                      u"Shape", {}, &pipes));
  const int32_t waterId = std::stoi(workspace.PlainSql("SELECT ID FROM KIV_FeatureDataset"));

  EXPECT_EQ(
      workspace.As<IFeatureWorkspaceManageImpl>()->DeleteByName(u"Water", qeltDTFeatureDataset),
      kErrorDatasetCannotDelete);
  EXPECT_EQ(askedAbout, waterId);
  EXPECT_EQ(TakeErrorDescriptions(), std::vector<std::string>{"a fabric lives here"});
  EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM KIV_FeatureDataset"), "1");
  EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM sqlite_master WHERE name = 'Pipes'"), "1");
}

// Topology 12 with its private tables, two rules, a member class and a class of another topology.
TEST(TopologyDeletionByName, TakesThePrivateTablesAndRecordsOfThatTopologyOnly) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  workspace.PlainSql(
      "INSERT INTO KIV_Topologies (ID, Name, DatasetID) VALUES (12, 'Grid', 1), (13, 'Other', 1);"
      "INSERT INTO KIV_FeatureClasses (ObjectClassID, FeatureType, GeometryType, ShapeField,"
      " GraphID) VALUES (7, 1, 3, 'Shape', 12), (8, 1, 3, 'Shape', 13);"
      "INSERT INTO KIV_TopoClasses (ClassID, TopologyID, Weight, XYRank, ZRank, EventsOnAnalyze)"
      " VALUES (7, 12, 0, 1, 1, 0), (8, 13, 0, 1, 1, 0);"
      "INSERT INTO KIV_ValidRules (ID, RuleType, ClassID, RuleCategory) VALUES (1, 6, 12, 0),"
      " (2, 6, 13, 0), (3, 1, 12, 0), (4, 6, 12, 0);"
      "INSERT INTO KIV_TopoRules (RuleID, OriginClassID, OriginSubtype, AllOriginSubtypes,"
      " DestClassID, DestSubtype, AllDestSubtypes, TopologyRuleType, RuleGUID) VALUES"
      " (1, 7, 0, 1, 7, 0, 1, 1, '{1}'), (2, 8, 0, 1, 8, 0, 1, 1, '{2}'),"
      " (4, 7, 0, 1, 7, 0, 1, 2, '{4}');"
      // A topology that was never validated lacks some of its tables.
      "CREATE TABLE T_12_DirtyAreas (OID INTEGER PRIMARY KEY);"
      "CREATE TABLE T_12_PolyErrors (OID INTEGER PRIMARY KEY);"
      "CREATE TABLE T_13_DirtyAreas (OID INTEGER PRIMARY KEY);");
  workspace.Reopen();
  const auto manage = workspace.As<IFeatureWorkspaceManageImpl>();

  ASSERT_OK(manage->DeleteByName(u"Grid", qeltDTTopology));
  EXPECT_EQ(workspace.PlainSql("SELECT ID FROM KIV_Topologies ORDER BY ID"), "13");
  EXPECT_EQ(workspace.PlainSql("SELECT ObjectClassID, GraphID FROM KIV_FeatureClasses ORDER BY 1"),
            "7|NULL\n8|13");
  EXPECT_EQ(workspace.PlainSql("SELECT TopologyID FROM KIV_TopoClasses"), "13");
  EXPECT_EQ(workspace.PlainSql("SELECT ID FROM KIV_ValidRules ORDER BY ID"), "2\n3");
  EXPECT_EQ(workspace.PlainSql("SELECT RuleID FROM KIV_TopoRules"), "2");
  EXPECT_EQ(workspace.PlainSql("SELECT name FROM sqlite_master WHERE name LIKE 'T\\_%' ESCAPE "
                               "'\\' ORDER BY name"),
            "T_13_DirtyAreas");
  EXPECT_EQ(manage->DeleteByName(u"Grid", qeltDTTopology), S_OK) << "nothing left to delete";
}

/// The element of a utility or trace network with the dataset id 12, of a schema generation.
template <bool kIsUtility>
IDEBaseNetworkPtr NetworkElement(int32_t generation) {
  const auto network =
      CreateObject<IDEBaseNetwork>(kIsUtility ? kDEUtilityNetworkClass : kDETraceNetworkClass);
  network->put_SchemaGeneration(generation);
  IDEDatasetPtr(network)->put_DSID(12);
  return network;
}

std::vector<String> SystemTablesOf(IDEBaseNetwork* network, UtilityNetworkUtil::qeltExportType kind,
                                   bool withNetworkIndex) {
  return UtilityNetworkUtil::GetBaseNetworkSystemTableNames(kind, nullptr, network,
                                                            withNetworkIndex);
}

TEST(NetworkSystemTables, AreNamedByKindIdAndGeneration) {
  using enum UtilityNetworkUtil::qeltExportType;
  const auto utility = NetworkElement<true>(5);
  const std::vector<String> all = SystemTablesOf(utility, qeltExportAll, false);
  const std::vector<String> expected = {u"UN_12_Associations",
                                        u"UN_12_TraceConfigurations",
                                        u"UN_12_Templates",
                                        u"UN_12_Diagrams",
                                        u"UN_12_Aggregations",
                                        u"UN_12_Relations",
                                        u"UN_12_Edges",
                                        u"UN_12_Junctions",
                                        u"UN_12_Containers",
                                        u"UN_12_TmpDiagrams",
                                        u"UN_12_TmpEdges",
                                        u"UN_12_TmpJunctions",
                                        u"UN_12_TmpContainers",
                                        u"UN_12_TmpAggregations",
                                        u"UN_12_TmpRelations",
                                        u"UN_12_Rules",
                                        u"UN_12_Subnetworks",
                                        u"UN_12_AttributeOverrides",
                                        u"UN_12_ConnectivityOverrides"};
  EXPECT_EQ(all, expected);
  EXPECT_EQ(
      SystemTablesOf(utility, qeltExportConfiguration, false),
      (std::vector<String>{u"UN_12_TraceConfigurations", u"UN_12_Templates", u"UN_12_Rules"}));
  // Before generation 5 a utility network has no trace configurations; a trace network from 2.
  EXPECT_EQ(SystemTablesOf(NetworkElement<true>(4), qeltExportConfiguration, false),
            (std::vector<String>{u"UN_12_Templates", u"UN_12_Rules"}));
  EXPECT_EQ(SystemTablesOf(NetworkElement<false>(2), qeltExportConfiguration, false),
            (std::vector<String>{u"TN_12_TraceConfigurations", u"TN_12_Templates"}));
  const std::vector<String> indexed =
      SystemTablesOf(NetworkElement<false>(1), UtilityNetworkUtil::qeltExportType(7), true);
  EXPECT_EQ(indexed, (std::vector<String>{u"TN_12_Props", u"TN_12_EIDMappings", u"TN_12_WeightDefs",
                                          u"TN_12_Topology", u"TN_12_ElementAssociations",
                                          u"TN_12_JunctionWeights", u"TN_12_EdgeWeights"}));
  EXPECT_TRUE(SystemTablesOf(nullptr, qeltExportAll, true).empty());
}

/// The name of a network of the kind with the dataset id, as a network's name reports it.
INamePtr NetworkName(const GUID& nameClass, int32_t id) {
  const auto name = CreateObject<IBaseNetworkNameID>(nameClass);
  if (name && id >= 0) name->put_DatasetID(id);
  return INamePtr(name);
}

TEST(NetworkSystemTables, AreNamedFromTheNameOfTheNetworkBeforeItsElement) {
  using enum UtilityNetworkUtil::qeltExportType;
  const auto names = [](UtilityNetworkUtil::qeltExportType kind, IName* name,
                        IDEBaseNetwork* element) {
    return UtilityNetworkUtil::GetBaseNetworkSystemTableNames(kind, name, element, false);
  };
  // A name knows no generation, so the trace configurations are named even where the element of
  // generation 4 lacks them; and its id, 21, wins over the element's 12.
  const auto old = NetworkElement<true>(4);
  EXPECT_EQ(
      names(qeltExportConfiguration, NetworkName(kUtilityNetworkNameClass, 21), old),
      (std::vector<String>{u"UN_21_TraceConfigurations", u"UN_21_Templates", u"UN_21_Rules"}));
  EXPECT_EQ(names(qeltExportAll, NetworkName(kUtilityNetworkNameClass, 12), nullptr),
            SystemTablesOf(NetworkElement<true>(5), qeltExportAll, false));
  // The kind is the name's, not the element's.
  EXPECT_EQ(names(qeltExportConfiguration, NetworkName(kTraceNetworkNameClass, 7), old),
            (std::vector<String>{u"TN_7_TraceConfigurations", u"TN_7_Templates"}));
  // A name that reports no id leaves the naming to the element, and alone names nothing.
  EXPECT_EQ(names(qeltExportConfiguration, NetworkName(kUtilityNetworkNameClass, -1), old),
            SystemTablesOf(old, qeltExportConfiguration, false));
  EXPECT_TRUE(names(qeltExportAll, NetworkName(kTraceNetworkNameClass, -1), nullptr).empty());
  EXPECT_FALSE(CreateObject<IBaseNetworkNameID>(kFeatureClassNameClass));
}

}  // namespace
}  // namespace morvath
