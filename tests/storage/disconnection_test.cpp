// What a workspace's open classes keep over a disconnection, and what they write once it is
// connected again. Stored values are read back with SQLite alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "support/attributed_relationships.h"
#include "support/calculation_rules.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/owners_and_parcels.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// Disconnects the workspace, and has another connection make `change` meanwhile.
void ChangeMeanwhile(const TempWorkspace& workspace,
                     const std::function<void(IFeatureWorkspace*)>& change) {
  Must(IWorkspaceConnectionPtr(workspace.Get())->Disconnect());
  change(IFeatureWorkspacePtr(workspace.OpenAnother()));
}

/// The same, for a change to the relationship class of that name.
void ChangeRelationshipClassMeanwhile(const TempWorkspace& workspace, TextView name,
                                      const std::function<void(IRelationshipClass*)>& change) {
  ChangeMeanwhile(workspace, [&](IFeatureWorkspace* another) {
    IRelationshipClassPtr other;
    Must(another->OpenRelationshipClass(name, &other));
    change(other);
  });
}

void Reconnect(IWorkspaceConnection* connection) {
  Must(connection->Disconnect());
  Must(connection->Connect());
}

/// Expects `table` to have stayed open over the reconnection: it is not deleted, and it writes a
/// row of `owner`, after which `query` reads `expected` back.
void ExpectStaysOpenAndWrites(const TempWorkspace& workspace, ITable* table, const char16_t* owner,
                              const std::string& query, const std::string& expected) {
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(table), &IDatasetImpl::get_IsDeleted));
  InsertRow(table, {{u"Owner", owner}});
  EXPECT_EQ(workspace.PlainSql(query), expected);
}

class Disconnection : public testing::TestWithParam<SchemaForm> {
 protected:
  Disconnection() : workspace_(GetParam()) {
    table_ = workspace_.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)},
        kObjectClass);
    for (const char16_t* owner : {u"Ann", u"Bob", u"Cem"}) InsertRow(table_, {{u"Owner", owner}});
  }

  IRowPtr Fetch(int64_t oid) const {
    IRowPtr row;
    Must(table_->GetRow(oid, &row));
    return row;
  }

  static HRESULT Rename(IRow* row, const char16_t* owner) {
    RETURN_IF_FAILED(PutValueNamed(row, u"Owner", Variant(owner)));
    return row->Store();
  }

  std::string Stored() const {
    return workspace_.PlainSql("SELECT OBJECTID, Owner FROM Parcels ORDER BY OBJECTID");
  }

  IWorkspaceConnection& Connection() const {
    return *IWorkspaceConnectionPtr(workspace_.Get()).Get();
  }

  TempWorkspace workspace_;
  ITablePtr table_;
};

// Outside a transaction, what a class in update mode keeps pending was stored for good: the
// disconnection writes it, so that it is there whether the workspace connects again or the class
// is let go of while it is not.
TEST_P(Disconnection, WritesWhatAClassInUpdateModeKeepsPending) {
  Must(ITableUpdatePtr(table_)->StartUpdating());
  Must(Rename(Fetch(1), u"Dee"));
  Must(Fetch(3)->Delete());
  ASSERT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
  ASSERT_OK(Connection().Disconnect());
  EXPECT_EQ(Stored(), "1|Dee\n2|Bob");
  table_ = nullptr;
  workspace_.Close();
  EXPECT_EQ(Stored(), "1|Dee\n2|Bob");
}

// A disconnection that can't write them is refused: the connection stays, and so do the rows,
// which a later disconnection writes.
TEST_P(Disconnection, ThatCantWriteThePendingRowsIsRefused) {
  Must(ITableUpdatePtr(table_)->StartUpdating());
  Must(Rename(Fetch(2), u"Eve"));
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON Parcels BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_FALSE(Succeeded(Connection().Disconnect()));
  EXPECT_TRUE(
      FlagOf(IWorkspaceConnectionPtr(workspace_.Get()), &IWorkspaceConnection::get_IsConnected));
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
  workspace_.PlainSql("DROP TRIGGER refuse");
  ASSERT_OK(Connection().Disconnect());
  EXPECT_EQ(Stored(), "1|Ann\n2|Eve\n3|Cem");
}

// While disconnected, a class in update mode refuses a store or a delete, as a class that writes at
// once does: queued, the row would be written only once connected again, and lost if that never
// came. Nothing of it is written once connected, and the class goes on queueing then.
TEST_P(Disconnection, RefusesTheWritesThatAClassInUpdateModeWouldQueue) {
  Must(ITableUpdatePtr(table_)->StartUpdating());
  const IRowPtr first = Fetch(1);
  const IRowPtr second = Fetch(2);
  ASSERT_OK(Connection().Disconnect());
  EXPECT_EQ(Rename(first, u"Dee"), kErrorWorkspaceNotConnected);
  EXPECT_EQ(second->Delete(), kErrorWorkspaceNotConnected);
  ASSERT_OK(Connection().Connect());
  ASSERT_OK(ITableUpdatePtr(table_)->FlushUpdates());
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
  ASSERT_OK(Rename(Fetch(3), u"Fay"));
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Cem");
  ASSERT_OK(ITableUpdatePtr(table_)->StopUpdating());
  EXPECT_EQ(Stored(), "1|Ann\n2|Bob\n3|Fay");
}

// While disconnected, a class still answers what may be asked of it without its file: whether it
// can be edited, as before the disconnection.
TEST_P(Disconnection, AnswersWhetherAClassCanBeEdited) {
  ASSERT_OK(Connection().Disconnect());
  VARIANT_BOOL canEdit = VARIANT_FALSE;
  EXPECT_OK(IDatasetEditInfoPtr(table_)->get_CanEdit(&canEdit));
  EXPECT_TRUE(canEdit);
  ASSERT_OK(Connection().Connect());
  EXPECT_TRUE(FlagOf(IDatasetEditInfoPtr(table_), &IDatasetEditInfo::get_CanEdit));
}

/// A workspace with a class "Notes" of the fields given, which another connection changes while
/// this one is disconnected.
struct NotesWorkspace {
  NotesWorkspace(SchemaForm form, const std::vector<IFieldPtr>& fields)
      : workspace(form),
        connection(workspace.Get()),
        notes(workspace.CreateTable(u"Notes", fields, kObjectClass)) {}

  /// Gives "Notes" Ann's row, which `fetched` then holds given to Bob and not stored, makes the
  /// class "Kept" and disconnects; meanwhile another connection makes `change`, handed "Notes" as
  /// it opens it.
  void DisconnectWhile(const std::function<void(IFeatureWorkspace*, ITable*)>& change) {
    InsertRow(notes, {{u"Owner", u"Ann"}});
    Must(notes->GetRow(1, &fetched));
    Must(PutValueNamed(fetched, u"Owner", Variant(u"Bob")));
    kept = workspace.CreateTable(
        u"Kept", {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)},
        kObjectClass);
    Must(connection->Disconnect());
    const IFeatureWorkspacePtr another(workspace.OpenAnother());
    ITablePtr other;
    Must(another->OpenTable(u"Notes", &other));
    change(another, other);
  }

  TempWorkspace workspace;
  const IWorkspaceConnectionPtr connection;
  const ITablePtr notes;
  IRowPtr fetched;
  ITablePtr kept;
};

// Without a connection a class holds no schema lock, so another connection may change its table
// meanwhile: add, delete or retype a field, or delete the table and make another of its name. Once
// connected again, the class that no longer describes its table answers that it is deleted and
// writes nothing: neither a row fetched before, nor a new row, over what the other connection
// left. Opened again, the class has the fields as they are now, and writes. A class whose table
// was not changed goes on as it was.
TEST_P(Disconnection, RetiresAClassWhoseTableAnotherConnectionChangedMeanwhile) {
  const struct {
    const char* change;
    std::function<void(IFeatureWorkspace*, ITable*)> make;
  } changes[] = {
      {"a field added",
       [](IFeatureWorkspace*, ITable* other) {
         Must(other->AddField(MakeField(u"Depth", qeltFieldTypeInteger)));
       }},
      {"a field deleted",
       [](IFeatureWorkspace*, ITable* other) {
         Must(other->DeleteField(FieldNamed(ObjectOf(other, &ITable::get_Fields), u"Note")));
       }},
      {"a field of another type",
       [](IFeatureWorkspace*, ITable* other) {
         Must(other->DeleteField(FieldNamed(ObjectOf(other, &ITable::get_Fields), u"Note")));
         Must(other->AddField(MakeField(u"Note", qeltFieldTypeInteger)));
       }},
      {"the table made again, alike",
       [](IFeatureWorkspace* another, ITable* other) {
         Must(IDatasetPtr(other)->Delete());
         ITablePtr made;
         Must(another->CreateTable(u"Notes", ObjectOf(other, &ITable::get_Fields),
                                   MakeUID(kObjectClass), nullptr, {}, &made));
         InsertRow(made, {{u"Owner", u"Xav"}});
       }},
  };
  for (const auto& [change, make] : changes) {
    SCOPED_TRACE(change);
    NotesWorkspace setup(GetParam(),
                         {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
                          MakeField(u"Note", qeltFieldTypeString)});
    setup.DisconnectWhile(make);
    auto& [workspace, connection, notes, fetched, kept] = setup;
    const std::string left = workspace.PlainSql("SELECT * FROM Notes");
    ASSERT_OK(connection->Connect());

    EXPECT_TRUE(FlagOf(IDatasetImplPtr(notes), &IDatasetImpl::get_IsDeleted));
    EXPECT_EQ(fetched->Store(), kErrorObjectIsDeleted);
    ICursorPtr inserting;
    EXPECT_EQ(notes->Insert(VARIANT_FALSE, &inserting), kErrorObjectIsDeleted);
    EXPECT_EQ(workspace.PlainSql("SELECT * FROM Notes"), left);

    const ITablePtr again = workspace.OpenTable(u"Notes");
    EXPECT_FALSE(IsSameObject(again, notes));
    EXPECT_EQ(FieldCountOf(ObjectOf(again, &ITable::get_Fields)),
              std::stoi(workspace.PlainSql("SELECT count(*) FROM pragma_table_info('Notes')")));
    const int64_t id = InsertRow(again, {{u"Owner", u"Cem"}});
    EXPECT_EQ(workspace.PlainSql("SELECT Owner FROM Notes WHERE OBJECTID = " + std::to_string(id)),
              "Cem");

    ExpectStaysOpenAndWrites(workspace, kept, u"Dee", "SELECT Owner FROM Kept", "Dee");
  }
}

// Nor does it hold one on what the system tables say of the class: another connection may change
// a field's default, or add an attribute rule, meanwhile. A class that holds them as they were
// would give its new rows the default that was, and write them without the rule: once connected
// again it answers that it is deleted, and opening it again gives the class as it is now. Rows that
// the other connection writes meanwhile leave a class as it was.
TEST_P(Disconnection, RetiresAClassWhoseRecordsAnotherConnectionChangedMeanwhile) {
  const struct {
    const char* change;
    bool catalogOnly;  // attribute rules are kept only in the item catalog
    std::function<void(ITable*)> make;
    const char* note;
  } changes[] = {
      {"a default changed", false,
       [](ITable* other) {
         Must(IClassSchemaEditPtr(other)->AlterDefaultValue(u"Note", Variant(u"new")));
       },
       "new"},
      {"a rule added", true,
       [](ITable* other) {
         AddCalculationRule(other, u"Note", u"return 'n' + $feature.Owner", {qeltARTEInsert});
       },
       "nCem"},
  };
  for (const auto& [change, catalogOnly, make, note] : changes) {
    if (catalogOnly && GetParam() != SchemaForm::kCatalog) continue;
    SCOPED_TRACE(change);
    NotesWorkspace setup(
        GetParam(),
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"Owner", qeltFieldTypeString), MakeField(u"Note", qeltFieldTypeString)});
    ASSERT_OK(IClassSchemaEditPtr(setup.notes)->AlterDefaultValue(u"Note", Variant(u"old")));
    setup.DisconnectWhile([&](IFeatureWorkspace* another, ITable* other) {
      make(other);
      ITablePtr keptThere;
      Must(another->OpenTable(u"Kept", &keptThere));
      InsertRow(keptThere, {{u"Owner", u"Xav"}});
    });
    auto& [workspace, connection, notes, fetched, kept] = setup;
    ASSERT_OK(connection->Connect());

    EXPECT_TRUE(FlagOf(IDatasetImplPtr(notes), &IDatasetImpl::get_IsDeleted));
    EXPECT_EQ(fetched->Store(), kErrorObjectIsDeleted);
    EXPECT_EQ(workspace.PlainSql("SELECT Owner, Note FROM Notes"), "Ann|old");
    const int64_t id = InsertRow(workspace.OpenTable(u"Notes"), {{u"Owner", u"Cem"}});
    EXPECT_EQ(workspace.PlainSql("SELECT Note FROM Notes WHERE OBJECTID = " + std::to_string(id)),
              note);

    ExpectStaysOpenAndWrites(workspace, kept, u"Dee", "SELECT group_concat(Owner, ' ') FROM Kept",
                             "Xav Dee");
  }
}

// The extent is no part of what a class holds against its records: another connection that adds
// features far off and measures the extent again leaves a class open here as it was.
TEST_P(Disconnection, KeepsAClassWhoseExtentAnotherConnectionMeasuredMeanwhile) {
  TempWorkspace workspace(GetParam());
  const IWorkspaceConnectionPtr connection(workspace.Get());
  const IFeatureClassPtr wells = workspace.CreatePointClass(
      u"Wells", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)},
      MakeSpatialReference(3857));
  InsertRow(ITablePtr(wells), {{u"Name", u"a"}, {u"Shape", Variant(MakePoint(1, 2))}});
  ASSERT_OK(IFeatureClassManagePtr(wells)->UpdateExtent());
  ASSERT_OK(connection->Disconnect());
  {
    const IFeatureWorkspacePtr another(workspace.OpenAnother());
    IFeatureClassPtr other;
    ASSERT_OK(another->OpenFeatureClass(u"Wells", &other));
    InsertRow(ITablePtr(other), {{u"Name", u"b"}, {u"Shape", Variant(MakePoint(900, 700))}});
    ASSERT_OK(IFeatureClassManagePtr(other)->UpdateExtent());
  }
  ASSERT_OK(connection->Connect());

  EXPECT_FALSE(FlagOf(IDatasetImplPtr(wells), &IDatasetImpl::get_IsDeleted));
  InsertRow(ITablePtr(wells), {{u"Name", u"c"}, {u"Shape", Variant(MakePoint(3, 4))}});
  EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Name, ' ') FROM Wells"), "a b c");
}

// A transaction of the caller's still open at the disconnection is taken back, and with it what it
// changed of a class's records, in the file and in the class alike: the class stays open as it was.
TEST_P(Disconnection, KeepsAClassWhoseRecordsOnlyTheCallersTakenBackTransactionChanged) {
  TempWorkspace workspace(GetParam());
  const IWorkspaceConnectionPtr connection(workspace.Get());
  const ITablePtr notes =
      workspace.CreateTable(u"Notes",
                            {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
                             MakeField(u"Note", qeltFieldTypeString)},
                            kObjectClass);
  ASSERT_OK(IClassSchemaEditPtr(notes)->AlterDefaultValue(u"Note", Variant(u"old")));
  ASSERT_OK(ITransactionsPtr(workspace.Get())->StartTransaction());
  ASSERT_OK(IClassSchemaEditPtr(notes)->AlterDefaultValue(u"Note", Variant(u"new")));
  Reconnect(connection);

  ExpectStaysOpenAndWrites(workspace, notes, u"Cem", "SELECT Owner, Note FROM Notes", "Cem|old");
}

// What a reconnection compared goes, also for a plain table, which has no records to compare: a
// table registered as a class between two disconnections is held against its records as they were
// at the second, and stays open as it is.
TEST_P(Disconnection, KeepsATableRegisteredAsAClassBetweenTwoDisconnections) {
  TempWorkspace workspace(GetParam());
  const IWorkspaceConnectionPtr connection(workspace.Get());
  workspace.CreateTable(u"Plain",
                        {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString)});
  const ITablePtr plain = workspace.OpenTable(u"Plain");
  Reconnect(connection);
  int32_t id = -1;
  ASSERT_OK(IClassSchemaEditPtr(plain)->RegisterAsObjectClass(u"OBJECTID", {}, &id));
  Reconnect(connection);

  ExpectStaysOpenAndWrites(workspace, plain, u"Cem", "SELECT Owner FROM Plain", "Cem");
}

// Nor on a relationship class's definition: another connection may make it composite meanwhile.
// A relationship class that holds its definition as it was would clear the keys of an origin's
// parts where it must delete them: once connected again it answers that it is deleted, and opening
// it again by name gives it as it is now. One whose definition stayed as it was stays live.
TEST_P(Disconnection, RetiresARelationshipClassWhoseDefinitionAnotherConnectionChangedMeanwhile) {
  TempWorkspace workspace(GetParam());
  const auto keyed = [&](const char16_t* name, const char16_t* key) {
    return workspace.CreateTable(
        name, {MakeOIDField(u"OBJECTID"), MakeField(key, qeltFieldTypeString, {.length = 8})},
        kObjectClass);
  };
  const ITablePtr owners = keyed(u"Owners", u"OKEY");
  const ITablePtr parcels = keyed(u"Parcels", u"OWNER_KEY");
  const ITablePtr notes = keyed(u"Notes", u"OWNER_KEY");
  const auto relate = [&](const char16_t* name, ITable* destinations) {
    IRelationshipClassPtr created;
    EXPECT_OK(workspace.Features()->CreateRelationshipClass(
        name, IObjectClassPtr(owners), IObjectClassPtr(destinations), u"owns", u"owned by",
        qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
        u"OKEY", {}, u"OWNER_KEY", {}, &created));
    return created;
  };
  const IRelationshipClassPtr holdings = relate(u"Holdings", parcels);
  const IRelationshipClassPtr remarks = relate(u"Remarks", notes);
  for (const char16_t* key : {u"a", u"b"}) {
    InsertRow(owners, {{u"OKEY", key}});
    InsertRow(parcels, {{u"OWNER_KEY", key}});
    InsertRow(notes, {{u"OWNER_KEY", key}});
  }
  ChangeRelationshipClassMeanwhile(workspace, u"Holdings", [](IRelationshipClass* other) {
    Must(IRelClassSchemaEditPtr(other)->AlterIsComposite(VARIANT_TRUE));
  });
  ASSERT_OK(IWorkspaceConnectionPtr(workspace.Get())->Connect());

  EXPECT_TRUE(FlagOf(IDatasetImplPtr(holdings), &IDatasetImpl::get_IsDeleted));
  EXPECT_EQ(IRelClassSchemaEditPtr(holdings)->AlterIsComposite(VARIANT_TRUE),
            kErrorObjectIsDeleted);
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(remarks), &IDatasetImpl::get_IsDeleted));
  IRelationshipClassPtr reopened, kept;
  ASSERT_OK(workspace.Features()->OpenRelationshipClass(u"Holdings", &reopened));
  EXPECT_FALSE(IsSameObject(reopened, holdings));
  EXPECT_TRUE(FlagOf(reopened, &IRelationshipClass::get_IsComposite));
  ASSERT_OK(workspace.Features()->OpenRelationshipClass(u"Remarks", &kept));
  EXPECT_TRUE(IsSameObject(kept, remarks));

  // Deleting an origin deletes its parts, and clears the key of what it only relates.
  const ITablePtr origins = workspace.OpenTable(u"Owners");
  const IWorkspaceEditPtr edit(workspace.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  ASSERT_OK(edit->StartEditOperation());
  IRowPtr owner;
  ASSERT_OK(origins->GetRow(1, &owner));
  ASSERT_OK(owner->Delete());
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(workspace.PlainSql("SELECT group_concat(OWNER_KEY) FROM Parcels"), "b");
  EXPECT_EQ(workspace.PlainSql("SELECT group_concat(coalesce(OWNER_KEY, '-')) FROM "
                               "(SELECT OWNER_KEY FROM Notes ORDER BY OBJECTID)"),
            "-,b");
}

class RelationshipDisconnection : public OwnersAndParcels {};

// What else another connection may change of a relationship class meanwhile retires it as well:
// its rules, which the older tables keep apart from its record, and its labels.
TEST_P(RelationshipDisconnection, RetiresAClassWhoseRulesOrLabelsAnotherConnectionChanged) {
  CreateClasses();
  const ISubtypesPtr kinds(owners_);
  ASSERT_OK(kinds->put_SubtypeFieldName(u"KIND"));
  ASSERT_OK(kinds->AddSubtype(1, u"Private"));
  IRelationshipClassPtr held = Create(u"Holdings", false);
  const struct {
    const char* change;
    std::function<void(IRelationshipClass*)> make;
    const char* stored;  // the rule count and the forward label of the class opened again
  } changes[] = {
      {"a rule added",
       [](IRelationshipClass* other) { Must(other->AddRelationshipRule(MakeHoldingRule(1, 3))); },
       "1 owns"},
      {"a label changed",
       [](IRelationshipClass* other) {
         Must(IRelClassSchemaEditPtr(other)->AlterForwardPathLabel(u"holds"));
       },
       "1 holds"},
  };
  for (const auto& [change, make, stored] : changes) {
    SCOPED_TRACE(change);
    ChangeRelationshipClassMeanwhile(workspace_, u"Holdings", make);
    ASSERT_OK(IWorkspaceConnectionPtr(workspace_.Get())->Connect());

    EXPECT_TRUE(FlagOf(IDatasetImplPtr(held), &IDatasetImpl::get_IsDeleted));
    EXPECT_EQ(held->AddRelationshipRule(MakeHoldingRule(1, 5)), kErrorObjectIsDeleted);
    IRelationshipClassPtr reopened;
    ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"Holdings", &reopened));
    EXPECT_FALSE(IsSameObject(reopened, held));
    IEnumRulePtr rules;
    ASSERT_OK(reopened->get_RelationshipRules(&rules));
    int count = 0;
    for (IRulePtr rule; rules->Next(&rule) == S_OK;) ++count;
    EXPECT_EQ(std::to_string(count) + " " +
                  ToUtf8(TextOf(reopened, &IRelationshipClass::get_ForwardPathLabel)),
              stored);
    held = reopened;
  }
}

// A relationship class's rule is no record of a class whose id happens to be the relationship
// class's own: the older tables number the two kinds apart, and keep both kinds of rule by that id.
TEST_P(RelationshipDisconnection, KeepsAClassWhoseIdOnlyARuleOfARelationshipClassShares) {
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  CreateClasses();
  const ISubtypesPtr kinds(owners_);
  ASSERT_OK(kinds->put_SubtypeFieldName(u"KIND"));
  ASSERT_OK(kinds->AddSubtype(1, u"Private"));
  const IRelationshipClassPtr holdings = Create(u"Holdings", false);
  if (GetParam() == SchemaForm::kPerKind) {
    ASSERT_EQ(ValueOf(IObjectClassPtr(notes), &IObjectClass::get_ObjectClassID),
              ValueOf(holdings, &IRelationshipClass::get_RelationshipClassID));
  }
  ChangeRelationshipClassMeanwhile(workspace_, u"Holdings", [](IRelationshipClass* other) {
    Must(other->AddRelationshipRule(MakeHoldingRule(1, 3)));
  });
  ASSERT_OK(IWorkspaceConnectionPtr(workspace_.Get())->Connect());

  EXPECT_TRUE(FlagOf(IDatasetImplPtr(holdings), &IDatasetImpl::get_IsDeleted));
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(notes), &IDatasetImpl::get_IsDeleted));
  InsertRow(notes, {{u"Text", u"kept"}});
  EXPECT_EQ(workspace_.PlainSql("SELECT Text FROM Notes"), "kept");
}

// A transaction of the caller's open at the disconnection is taken back, and with it what it
// changed of a relationship class, in the file and in the class alike: the class stays open as it
// was, and its origin deletes as the class was before the transaction.
TEST_P(RelationshipDisconnection,
       KeepsAClassWhoseDefinitionOnlyTheCallersTakenBackTransactionChanged) {
  CreateClasses();
  const IRelationshipClassPtr holdings = Create(u"Holdings", false);
  InsertRow(owners_, {{u"OKEY", u"a"}});
  InsertRow(parcels_, {{u"OWNER_KEY", u"a"}});
  ASSERT_OK(ITransactionsPtr(workspace_.Get())->StartTransaction());
  ASSERT_OK(IRelClassSchemaEditPtr(holdings)->AlterIsComposite(VARIANT_TRUE));
  ASSERT_OK(IRelClassSchemaEditPtr(holdings)->AlterForwardPathLabel(u"holds"));
  Reconnect(IWorkspaceConnectionPtr(workspace_.Get()));

  EXPECT_FALSE(FlagOf(IDatasetImplPtr(holdings), &IDatasetImpl::get_IsDeleted));
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(owners_), &IDatasetImpl::get_IsDeleted));
  EXPECT_FALSE(FlagOf(holdings, &IRelationshipClass::get_IsComposite));
  EXPECT_EQ(TextOf(holdings, &IRelationshipClass::get_ForwardPathLabel), u"owns");
  IRelationshipClassPtr reopened;
  ASSERT_OK(workspace_.Features()->OpenRelationshipClass(u"Holdings", &reopened));
  EXPECT_TRUE(IsSameObject(reopened, holdings));
  IRowPtr owner;
  ASSERT_OK(owners_->GetRow(1, &owner));
  ASSERT_OK(owner->Delete());
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) || ' ' || coalesce(group_concat(OWNER_KEY), '-') "
                                "FROM Parcels"),
            "1 -");
}

// A reconnection that fails once the file is open, as one whose lock file can't be made does,
// leaves what was kept at the disconnection for the next one: the classes changed meanwhile are
// retired then.
TEST_P(RelationshipDisconnection, RetiresAtTheNextReconnectionWhatAFailedOneLeftOpen) {
  CreateClasses();
  const IRelationshipClassPtr holdings = Create(u"Holdings", false);
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass);
  ChangeMeanwhile(workspace_, [](IFeatureWorkspace* another) {
    IRelationshipClassPtr other;
    Must(another->OpenRelationshipClass(u"Holdings", &other));
    Must(IRelClassSchemaEditPtr(other)->AlterIsComposite(VARIANT_TRUE));
    ITablePtr table;
    Must(another->OpenTable(u"Notes", &table));
    Must(IClassSchemaEditPtr(table)->AlterDefaultValue(u"Text", Variant(u"new")));
  });
  const std::filesystem::path locks = ToUtf8(workspace_.Path()) + "-locks";
  ASSERT_TRUE(std::filesystem::create_directory(locks));
  const IWorkspaceConnectionPtr connection(workspace_.Get());
  EXPECT_TRUE(FAILED(connection->Connect()));
  std::filesystem::remove(locks);
  ASSERT_OK(connection->Connect());

  EXPECT_TRUE(FlagOf(IDatasetImplPtr(holdings), &IDatasetImpl::get_IsDeleted));
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(notes), &IDatasetImpl::get_IsDeleted));
  InsertRow(workspace_.OpenTable(u"Notes"), {});
  EXPECT_EQ(workspace_.PlainSql("SELECT Text FROM Notes"), "new");
}

// So does one that fails part way through what the system tables say of the classes, as it does
// when another connection made a view that can't be read of a table that this one holds: every
// class found changed before the failure is retired at the next one, and so are the classes of a
// relationship class retired before it.
TEST_P(RelationshipDisconnection, RetiresAtTheNextReconnectionWhatAFailedReadLeftOpen) {
  CreateClasses();
  const IRelationshipClassPtr holdings = Create(u"Holdings", false);
  // Enough of them that some are compared before the table whose read fails.
  const char16_t* const names[] = {u"NotesA", u"NotesB", u"NotesC", u"NotesD", u"NotesE"};
  std::vector<ITablePtr> notes;
  for (const char16_t* name : names) {
    notes.push_back(workspace_.CreateTable(
        name, {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)}, kObjectClass));
  }
  const ITablePtr unread = workspace_.CreateTable(u"Unread", {MakeOIDField(u"OBJECTID")});
  ChangeMeanwhile(workspace_, [&](IFeatureWorkspace* another) {
    IRelationshipClassPtr other;
    Must(another->OpenRelationshipClass(u"Holdings", &other));
    Must(IRelClassSchemaEditPtr(other)->AlterIsComposite(VARIANT_TRUE));
    for (const char16_t* name : names) {
      ITablePtr table;
      Must(another->OpenTable(name, &table));
      Must(IClassSchemaEditPtr(table)->AlterDefaultValue(u"Text", Variant(u"new")));
    }
  });
  workspace_.PlainSql(
      "ALTER TABLE Unread RENAME TO Aside; CREATE VIEW Unread AS SELECT unknown_function() AS x");
  const IWorkspaceConnectionPtr connection(workspace_.Get());
  EXPECT_TRUE(FAILED(connection->Connect()));
  workspace_.PlainSql("DROP VIEW Unread; ALTER TABLE Aside RENAME TO Unread");
  ASSERT_OK(connection->Connect());

  EXPECT_TRUE(FlagOf(IDatasetImplPtr(holdings), &IDatasetImpl::get_IsDeleted));
  for (const ITablePtr& related : {owners_, parcels_}) {
    EXPECT_TRUE(FlagOf(IDatasetImplPtr(related), &IDatasetImpl::get_IsDeleted));
  }
  for (size_t index = 0; index < notes.size(); ++index) {
    EXPECT_TRUE(FlagOf(IDatasetImplPtr(notes[index]), &IDatasetImpl::get_IsDeleted))
        << ToUtf8(names[index]);
  }
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(unread), &IDatasetImpl::get_IsDeleted));
  InsertRow(workspace_.OpenTable(u"NotesA"), {});
  EXPECT_EQ(workspace_.PlainSql("SELECT Text FROM NotesA"), "new");
}

INSTANTIATE_TEST_SUITE_P(, RelationshipDisconnection, testing::ValuesIn(kBothSchemaForms));

/// Owners "a" and "b", parcels 1 and 2, and the attributed class "Ownership" that relates them.
struct Ownerships {
  explicit Ownerships(SchemaForm form) : workspace(form) {
    std::tie(owners, parcels) = CreateOwnersAndParcels(workspace);
    ownership = MakeAttributedClass(workspace, u"Ownership", u"Owners", u"Parcels",
                                    qeltRelCardinalityOneToMany,
                                    {u"OwnerKey", u"ParcelNo", u"OwnerKey", u"ParcelNo"});
    for (const char16_t* key : {u"a", u"b"}) InsertRow(owners, {{u"OwnerKey", key}});
    for (const int32_t number : {1, 2}) InsertRow(parcels, {{u"ParcelNo", number}});
  }

  TempWorkspace workspace;
  ITablePtr owners;
  ITablePtr parcels;
  IRelationshipClassPtr ownership;
};

// An attributed class keeps its relationships as rows of its own table, which its definition
// governs as the class's columns govern a table's rows: retired, the class takes its table along,
// and neither writes a row again, whether another connection changed the definition or the table.
TEST_P(Disconnection, RetiresAnAttributedRelationshipClassWithItsTable) {
  const struct {
    const char* change;
    std::function<void(IRelationshipClass*)> make;
  } changes[] = {
      {"made composite",
       [](IRelationshipClass* other) {
         Must(IRelClassSchemaEditPtr(other)->AlterIsComposite(VARIANT_TRUE));
       }},
      {"a field of its table of another type",
       [](IRelationshipClass* other) {
         const ITablePtr table(other);
         Must(table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Share")));
         Must(table->AddField(MakeField(u"Share", qeltFieldTypeString)));
       }},
  };
  for (const auto& [change, make] : changes) {
    SCOPED_TRACE(change);
    const Ownerships setup(GetParam());
    const auto& [workspace, owners, parcels, ownership] = setup;
    const ITablePtr rows(ownership);
    InsertRow(rows, {{u"OwnerKey", u"a"}, {u"ParcelNo", 1}, {u"Share", 0.5}});
    IRowPtr fetched;
    ASSERT_OK(rows->GetRow(1, &fetched));
    ASSERT_OK(PutValueNamed(fetched, u"ParcelNo", Variant(2)));
    ChangeRelationshipClassMeanwhile(workspace, u"Ownership", make);
    const std::string left = workspace.PlainSql("SELECT * FROM Ownership");
    ASSERT_OK(IWorkspaceConnectionPtr(workspace.Get())->Connect());

    EXPECT_TRUE(FlagOf(IDatasetImplPtr(ownership), &IDatasetImpl::get_IsDeleted));
    EXPECT_EQ(fetched->Store(), kErrorObjectIsDeleted);
    ICursorPtr inserting;
    EXPECT_EQ(rows->Insert(VARIANT_FALSE, &inserting), kErrorObjectIsDeleted);
    IRowPtr created;
    EXPECT_EQ(rows->CreateRow(&created), kErrorObjectIsDeleted);
    const auto objectOf = [&](const char16_t* table, int64_t oid) {
      IRowPtr row;
      Must(workspace.OpenTable(table)->GetRow(oid, &row));
      return IObjectPtr(row);
    };
    IRelationshipPtr relationship;
    EXPECT_EQ(ownership->CreateRelationship(objectOf(u"Owners", 2), objectOf(u"Parcels", 2),
                                            &relationship),
              kErrorObjectIsDeleted);
    EXPECT_EQ(workspace.PlainSql("SELECT * FROM Ownership"), left);

    const IRelationshipClassPtr again = OpenAttributedClass(workspace, u"Ownership");
    EXPECT_FALSE(IsSameObject(again, ownership));
    ASSERT_OK(
        again->CreateRelationship(objectOf(u"Owners", 2), objectOf(u"Parcels", 2), &relationship));
    EXPECT_EQ(workspace.PlainSql("SELECT group_concat(OwnerKey || ParcelNo, ' ') FROM "
                                 "(SELECT OwnerKey, ParcelNo FROM Ownership ORDER BY RID)"),
              "a1 b2");
  }
}

// A class whose attributed relationship class went with its table, which another connection
// changed, holds it no more: it is retired too, and opened again it deletes the relationships of
// the rows it deletes.
TEST_P(Disconnection, RetiresTheClassesOfAnAttributedClassWhoseTableAloneChanged) {
  const Ownerships setup(GetParam());
  const auto& [workspace, owners, parcels, ownership] = setup;
  const ITablePtr rows(ownership);
  InsertRow(rows, {{u"OwnerKey", u"a"}, {u"ParcelNo", 1}});
  InsertRow(rows, {{u"OwnerKey", u"b"}, {u"ParcelNo", 2}});
  ChangeRelationshipClassMeanwhile(workspace, u"Ownership", [](IRelationshipClass* other) {
    Must(ITablePtr(other)->AddField(MakeField(u"Note", qeltFieldTypeString)));
  });
  ASSERT_OK(IWorkspaceConnectionPtr(workspace.Get())->Connect());

  for (const ITablePtr& related : {owners, parcels}) {
    EXPECT_TRUE(FlagOf(IDatasetImplPtr(related), &IDatasetImpl::get_IsDeleted));
  }
  IRowPtr owner;
  ASSERT_OK(workspace.OpenTable(u"Owners")->GetRow(1, &owner));
  ASSERT_OK(owner->Delete());
  EXPECT_EQ(workspace.PlainSql("SELECT group_concat(OwnerKey, ' ') FROM Ownership"), "b");
}

// A feature dataset keeps the member classes that it opened. One retired at the reconnection, with
// its relationship class or for a change of its own, the dataset lets go of, and opens again as it
// is now when asked for it: the same object as the workspace gives.
TEST_P(Disconnection, HasAFeatureDatasetOpenAgainTheMembersRetiredAtReconnection) {
  const struct {
    const char* change;
    std::function<void(IFeatureWorkspace*)> make;
  } changes[] = {
      {"their relationship class made composite",
       [](IFeatureWorkspace* another) {
         IRelationshipClassPtr other;
         Must(another->OpenRelationshipClass(u"Carries", &other));
         Must(IRelClassSchemaEditPtr(other)->AlterIsComposite(VARIANT_TRUE));
       }},
      {"a field added to each",
       [](IFeatureWorkspace* another) {
         for (const char16_t* name : {u"Poles", u"Lines"}) {
           IFeatureClassPtr other;
           Must(another->OpenFeatureClass(name, &other));
           Must(ITablePtr(other)->AddField(MakeField(u"Note", qeltFieldTypeString)));
         }
       }},
  };
  for (const auto& [change, make] : changes) {
    SCOPED_TRACE(change);
    TempWorkspace workspace(GetParam());
    IFeatureDatasetPtr grid;
    ASSERT_OK(
        workspace.Features()->CreateFeatureDataset(u"Grid", MakeSpatialReference(3857), &grid));
    const auto createIn = [&](const char16_t* name, const char16_t* key) {
      IFeatureClassPtr made;
      EXPECT_OK(grid->CreateFeatureClass(
          name,
          MakeFields({MakeOIDField(u"OBJECTID"), MakeField(key, qeltFieldTypeString, {.length = 8}),
                      MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)}),
          nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made));
      return made;
    };
    const IFeatureClassPtr poles = createIn(u"Poles", u"TAG");
    const IFeatureClassPtr lines = createIn(u"Lines", u"POLE_TAG");
    IRelationshipClassPtr carries;
    ASSERT_OK(IRelationshipClassContainerPtr(grid)->CreateRelationshipClass(
        u"Carries", IObjectClassPtr(poles), IObjectClassPtr(lines), u"carries", u"hangs from",
        qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
        u"TAG", {}, u"POLE_TAG", {}, &carries));
    InsertRow(ITablePtr(lines), {{u"POLE_TAG", u"a"}});
    ChangeMeanwhile(workspace, make);
    ASSERT_OK(IWorkspaceConnectionPtr(workspace.Get())->Connect());

    const IFeatureClassContainerPtr members(grid);
    IFeatureClassPtr member;
    for (const auto& [retired, name] : {std::pair{poles, u"Poles"}, std::pair{lines, u"Lines"}}) {
      EXPECT_TRUE(FlagOf(IDatasetImplPtr(retired), &IDatasetImpl::get_IsDeleted)) << ToUtf8(name);
      ASSERT_OK(members->get_ClassByName(name, &member));
      EXPECT_FALSE(IsSameObject(member, retired));
      EXPECT_FALSE(FlagOf(IDatasetImplPtr(member), &IDatasetImpl::get_IsDeleted));
      IFeatureClassPtr opened;
      ASSERT_OK(workspace.Features()->OpenFeatureClass(name, &opened));
      EXPECT_TRUE(IsSameObject(member, opened));
    }
    InsertRow(ITablePtr(member), {{u"POLE_TAG", u"b"}});
    EXPECT_EQ(workspace.PlainSql("SELECT group_concat(POLE_TAG, ' ') FROM Lines"), "a b");
  }
}

// A class retired at the reconnection writes nothing on any road, in any mode: each write is
// refused, and in update mode, where a stored row only waits, the end of updating is.
TEST_P(Disconnection, RefusesEveryWriteOfAClassRetiredAtTheReconnection) {
  using Write = std::function<HRESULT(ITable*, IRow*)>;
  const Write insert = [](ITable* table, IRow*) {
    IRowBufferPtr buffer;
    RETURN_IF_FAILED(table->CreateRowBuffer(&buffer));
    ICursorPtr cursor;
    RETURN_IF_FAILED(table->Insert(VARIANT_TRUE, &cursor));
    Variant id;
    RETURN_IF_FAILED(cursor->InsertRow(buffer, &id));
    return cursor->Flush();
  };
  const Write update = [](ITable* table, IRow*) {
    ICursorPtr cursor;
    RETURN_IF_FAILED(table->Update(nullptr, VARIANT_FALSE, &cursor));
    IRowPtr row;
    RETURN_IF_FAILED(cursor->NextRow(&row));
    if (!row) return S_FALSE;
    RETURN_IF_FAILED(PutValueNamed(row, u"Owner", Variant(u"Zed")));
    return cursor->UpdateRow(row);
  };
  const Write updateSearched = [](ITable* table, IRow*) {
    IRowBufferPtr buffer;
    RETURN_IF_FAILED(table->CreateRowBuffer(&buffer));
    RETURN_IF_FAILED(PutValueNamed(buffer, u"Owner", Variant(u"Zed")));
    return table->UpdateSearchedRows(nullptr, buffer);
  };
  const struct {
    const char* way;
    Write write;
  } writes[] = {
      {"CreateRow and Store",
       [](ITable* table, IRow*) {
         IRowPtr row;
         RETURN_IF_FAILED(table->CreateRow(&row));
         return row->Store();
       }},
      {"a buffered insert cursor", insert},
      {"an update cursor", update},
      {"UpdateSearchedRows", updateSearched},
      {"DeleteSearchedRows",
       [](ITable* table, IRow*) { return table->DeleteSearchedRows(nullptr); }},
      {"Store of a row fetched before", [](ITable*, IRow* fetched) { return fetched->Store(); }},
      {"Delete of a row fetched before", [](ITable*, IRow* fetched) { return fetched->Delete(); }},
  };
  enum class Mode { kOutside, kUpdating, kInAnOperation };
  for (const Mode mode : {Mode::kOutside, Mode::kUpdating, Mode::kInAnOperation}) {
    SCOPED_TRACE(mode == Mode::kOutside    ? "outside an edit session"
                 : mode == Mode::kUpdating ? "in update mode"
                                           : "in an edit operation");
    NotesWorkspace setup(GetParam(),
                         {MakeOIDField(u"OBJECTID"), MakeField(u"Owner", qeltFieldTypeString),
                          MakeField(u"Note", qeltFieldTypeString)});
    const ITableUpdatePtr updating(setup.notes);
    if (mode == Mode::kUpdating) {
      ASSERT_OK(updating->StartUpdating());
    }
    setup.DisconnectWhile([](IFeatureWorkspace*, ITable* other) {
      Must(other->AddField(MakeField(u"Depth", qeltFieldTypeInteger)));
    });
    auto& [workspace, connection, notes, fetched, kept] = setup;
    const std::string left = workspace.PlainSql("SELECT * FROM Notes");
    ASSERT_OK(connection->Connect());
    ASSERT_TRUE(FlagOf(IDatasetImplPtr(notes), &IDatasetImpl::get_IsDeleted));
    const IWorkspaceEditPtr edit(workspace.Get());
    if (mode == Mode::kInAnOperation) {
      ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
      ASSERT_OK(edit->StartEditOperation());
    }
    bool waits = false;
    for (const auto& [way, write] : writes) {
      const HRESULT written = write(notes, fetched);
      waits = waits || SUCCEEDED(written);
      EXPECT_TRUE(FAILED(written) || mode == Mode::kUpdating) << way;
      EXPECT_EQ(workspace.PlainSql("SELECT * FROM Notes"), left) << way;
    }
    if (mode == Mode::kUpdating) {
      EXPECT_EQ(FAILED(updating->StopUpdating()), waits);
    }
    if (mode == Mode::kInAnOperation) {
      ASSERT_OK(edit->StopEditOperation());
      ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    }
    EXPECT_EQ(workspace.PlainSql("SELECT * FROM Notes"), left);
  }
}

INSTANTIATE_TEST_SUITE_P(, Disconnection, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
