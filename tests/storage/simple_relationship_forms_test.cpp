// A simple relationship class made and opened through its workspace, in either form of the system
// tables, and what its relationships do when their rows are deleted.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/settings/user_settings.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/datasets/relationships/simple/fdb_simple_relationship_class.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/settings_key.h"
#include "support/attributed_relationships.h"
#include "support/errors.h"
#include "support/temp_folder.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class SimpleClassForms : public testing::TestWithParam<SchemaForm> {
 protected:
  void SetUp() override {
    parcels_ = workspace_.CreateTable(
        u"Parcels", {MakeOIDField(u"OBJECTID"), MakeField(u"PIN", qeltFieldTypeString)},
        kObjectClass);
    owners_ = workspace_.CreateTable(
        u"Owners",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"PARCEL_PIN", qeltFieldTypeString), MakeField(u"Name", qeltFieldTypeString)},
        kObjectClass);
    for (const char16_t* pin : {u"O'Hara", u"Main 1"}) InsertRow(parcels_, {{u"PIN", pin}});
    for (const char16_t* name : {u"Ann", u"Bo", u"Cy"}) InsertRow(owners_, {{u"Name", name}});
  }

  IRelationshipClassPtr Create(bool composite) {
    IRelationshipClassPtr created;
    EXPECT_OK(workspace_.Features()->CreateRelationshipClass(
        u"ParcelOwners", IObjectClassPtr(workspace_.OpenTable(u"Parcels")),
        IObjectClassPtr(workspace_.OpenTable(u"Owners")), u"owned by", u"owns",
        qeltRelCardinalityOneToMany, qeltRelNotificationNone, ToVariantBool(composite),
        VARIANT_FALSE, nullptr, u"PIN", u"", u"PARCEL_PIN", u"", &created));
    return created;
  }

  IRelationshipClassPtr Open() {
    IRelationshipClassPtr opened;
    EXPECT_OK(workspace_.Features()->OpenRelationshipClass(u"ParcelOwners", &opened));
    return opened;
  }

  IObjectPtr Row(TextView table, int64_t id) {
    IRowPtr row;
    EXPECT_OK(workspace_.OpenTable(table)->GetRow(id, &row));
    return IObjectPtr(row);
  }

  /// Owner 1 and 2 belong to the first parcel, owner 3 to the second.
  void Relate(IRelationshipClass* relationshipClass) {
    IRelationshipPtr relationship;
    for (const auto& [parcel, owner] : {std::pair{1, 1}, {1, 2}, {2, 3}}) {
      ASSERT_OK(relationshipClass->CreateRelationship(Row(u"Parcels", parcel),
                                                      Row(u"Owners", owner), &relationship));
    }
  }

  /// How many parcels the file holds, and how many owners' keys.
  std::string StoredParcelsAndKeys() const {
    return workspace_.PlainSql("SELECT count(*) FROM Parcels") + " parcels, " +
           workspace_.PlainSql("SELECT count(*) FROM Owners WHERE PARCEL_PIN IS NOT NULL") +
           " keys";
  }

  /// The classes learn of their relationship classes when they open.
  void ReopenWorkspace() {
    parcels_ = owners_ = nullptr;
    workspace_.Reopen();
  }

  /// Gives the owners a constraint with `script`, in place of any given before.
  void ConstrainOwners(TextView script) {
    const IAttributeRulesPtr rules(workspace_.OpenTable(u"Owners"));
    rules->DeleteAttributeRule(u"Owners");
    const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
    ASSERT_TRUE(rule);
    ASSERT_OK(rule->put_Name(u"Owners"));
    ASSERT_OK(rule->put_Type(qeltARTConstraint));
    ASSERT_OK(rule->put_TriggeringEvent(qeltARTEInsert, VARIANT_TRUE));
    ASSERT_OK(rule->put_TriggeringEvent(qeltARTEUpdate, VARIANT_TRUE));
    ASSERT_OK(rule->put_ScriptExpression(script));
    ASSERT_OK(rule->put_ErrorNumber(3));
    ASSERT_OK(rule->put_ErrorMessage(u"Owners stay where they are"));
    int32_t id = -1;
    ASSERT_OK(rules->AddAttributeRule(rule, &id));
  }

  std::string Keys() {
    return workspace_.PlainSql(
        "SELECT group_concat(IFNULL(PARCEL_PIN, '-'), '|') FROM (SELECT PARCEL_PIN FROM Owners "
        "ORDER BY OBJECTID)");
  }

  /// Adds to `Relate` the names of owners 1 and 3 for the first parcel, held in a table, and a
  /// trigger by which storage refuses to delete any parcel.
  void RelateThroughBothAndKeepParcels() {
    Relate(Create(false));
    IRelationshipClassPtr names;
    ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
        u"ParcelNames", IObjectClassPtr(workspace_.OpenTable(u"Parcels")),
        IObjectClassPtr(workspace_.OpenTable(u"Owners")), u"named", u"names",
        qeltRelCardinalityManyToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_TRUE, nullptr,
        u"PIN", u"Name", u"ParcelPIN", u"OwnerName", &names));
    IRelationshipPtr relationship;
    for (const int64_t owner : {1, 3}) {
      ASSERT_OK(
          names->CreateRelationship(Row(u"Parcels", 1), Row(u"Owners", owner), &relationship));
    }
    names = nullptr;
    ReopenWorkspace();
    workspace_.PlainSql(
        "CREATE TRIGGER KeepParcels BEFORE DELETE ON Parcels BEGIN SELECT RAISE(ABORT, 'kept'); "
        "END");
    ASSERT_EQ(Named(), "O'Hara>Ann|O'Hara>Cy");
  }

  std::string Named() {
    return workspace_.PlainSql(
        "SELECT group_concat(ParcelPIN || '>' || OwnerName, '|') FROM (SELECT * FROM ParcelNames "
        "ORDER BY rowid)");
  }

  /// Each way of deleting the first parcel, which storage refuses.
  std::vector<std::pair<const char*, std::function<HRESULT()>>> RefusedDeletions() {
    return {
        {"Delete", [this] { return Row(u"Parcels", 1)->Delete(); }},
        {"DeleteSet",
         [this] {
           const IRowPtr first(Row(u"Parcels", 1));
           return IRowSetDeletePtr(first)->DeleteSet(MakeSet(std::vector{first}));
         }},
        {"DeleteSearchedRows",
         [this] {
           return workspace_.OpenTable(u"Parcels")
               ->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 1"));
         }},
    };
  }

  void ExpectAllKept(const char* way) {
    EXPECT_EQ(workspace_.PlainSql("SELECT COUNT(*) FROM Parcels"), "2") << way;
    EXPECT_EQ(Keys(), "O'Hara|O'Hara|Main 1") << way;
    EXPECT_EQ(Named(), "O'Hara>Ann|O'Hara>Cy") << way;
  }

  TempWorkspace workspace_{GetParam()};
  ITablePtr parcels_, owners_;
};

INSTANTIATE_TEST_SUITE_P(BothForms, SimpleClassForms, testing::ValuesIn(kBothSchemaForms));

TEST_P(SimpleClassForms, IsMadeStoredAndOpenedAgain) {
  const auto created = Create(false);
  ASSERT_TRUE(created);
  EXPECT_TRUE(ImplementationOf<FdbSimpleRelationshipClass>(created.Get()));
  Relate(created);
  EXPECT_EQ(Keys(), "O'Hara|O'Hara|Main 1");

  ReopenWorkspace();
  const auto opened = Open();
  ASSERT_TRUE(opened);
  EXPECT_TRUE(ImplementationOf<FdbSimpleRelationshipClass>(opened.Get()));
  EXPECT_EQ(TextOf(opened, &IRelationshipClass::get_OriginForeignKey), u"PARCEL_PIN");
  ISetPtr related;
  ASSERT_OK(opened->GetObjectsRelatedToObject(Row(u"Parcels", 1), &related));
  EXPECT_EQ(CountOf(related), 2);
  ASSERT_OK(opened->GetObjectsRelatedToObject(Row(u"Owners", 3), &related));
  IUnknownPtr parcel;
  ASSERT_OK(related->Next(&parcel));
  EXPECT_EQ(ValueOf(IRowPtr(parcel), &IRow::get_OID), 2);
}

// The destination's rules run as its new key is stored and once more after: when they refuse it,
// or its clearing, the first time or the second, the call is refused and the destination keeps the
// key it had, in the file and in the row, within an edit session and an edit operation or not, and
// in update mode. The older system tables hold no attribute rules.
TEST_P(SimpleClassForms, ARelationshipThatTheDestinationsRulesRefuseLeavesItAsItWas) {
  if (GetParam() != SchemaForm::kCatalog) GTEST_SKIP();
  const auto relationships = Create(false);
  Relate(relationships);
  const auto edit = workspace_.As<IWorkspaceEdit>();
  const char16_t* const scripts[] = {
      u"return $feature.PARCEL_PIN == \"O'Hara\"",
      // Passes for the row about to be stored, and refuses once it is.
      u"return Count(Filter(FeatureSetByName($datastore, 'Owners'), "
      u"\"PARCEL_PIN = 'Main 1' OR PARCEL_PIN IS NULL\")) < 2",
  };
  enum class Mode { kOutside, kUpdating, kSession, kSessionWithUndo, kOperation };
  for (const char16_t* script : scripts) {
    ConstrainOwners(script);
    for (const Mode mode : {Mode::kOutside, Mode::kUpdating, Mode::kSession, Mode::kSessionWithUndo,
                            Mode::kOperation}) {
      SCOPED_TRACE(testing::Message() << ToUtf8(script) << ", mode " << static_cast<int>(mode));
      const bool inSession = mode != Mode::kOutside && mode != Mode::kUpdating;
      if (mode == Mode::kUpdating) {
        ASSERT_OK(ITableUpdatePtr(workspace_.OpenTable(u"Owners"))->StartUpdating());
      }
      if (inSession) {
        ASSERT_OK(edit->StartEditing(ToVariantBool(mode != Mode::kSession)));
      }
      if (mode == Mode::kOperation) {
        ASSERT_OK(edit->StartEditOperation());
      }
      const IObjectPtr first = Row(u"Owners", 1), second = Row(u"Owners", 2);
      IRelationshipPtr relationship;
      EXPECT_EQ(relationships->CreateRelationship(Row(u"Parcels", 2), first, &relationship),
                kErrorConstraintViolated);
      EXPECT_FALSE(relationship);
      EXPECT_EQ(relationships->DeleteRelationship(Row(u"Parcels", 1), second),
                kErrorConstraintViolated);
      // So do the keys of all the first parcel's owners, cleared together.
      EXPECT_TRUE(FAILED(relationships->DeleteRelationshipsForObject(Row(u"Parcels", 1))));
      EXPECT_EQ(ValueNamed(first, u"PARCEL_PIN"), Variant(u"O'Hara"));
      EXPECT_EQ(ValueNamed(second, u"PARCEL_PIN"), Variant(u"O'Hara"));
      // Update mode keeps the rows that it stores pending until it stops.
      if (mode != Mode::kUpdating) {
        EXPECT_EQ(Keys(), "O'Hara|O'Hara|Main 1");
      }
      if (mode == Mode::kOperation) {
        ASSERT_OK(edit->StopEditOperation());
      }
      if (inSession) {
        ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      }
      if (mode == Mode::kUpdating) {
        ASSERT_OK(ITableUpdatePtr(workspace_.OpenTable(u"Owners"))->StopUpdating());
      }
      EXPECT_EQ(Keys(), "O'Hara|O'Hara|Main 1");
    }
  }
}

TEST_P(SimpleClassForms, DeletingAnOriginClearsTheKeysOfItsDestinations) {
  Relate(Create(false));
  ReopenWorkspace();
  ASSERT_OK(Row(u"Parcels", 1)->Delete());
  EXPECT_EQ(Keys(), "-|-|Main 1");
  EXPECT_EQ(workspace_.PlainSql("SELECT COUNT(*) FROM Owners"), "3");
}

// Outside an edit session the relationships of an origin go only with the origin itself: when
// storage refuses its deletion, its destinations keep their keys and its relationship rows stay.
TEST_P(SimpleClassForms, AnOriginWhoseDeletionStorageRefusesKeepsItsRelationships) {
  RelateThroughBothAndKeepParcels();
  for (const auto& [way, remove] : RefusedDeletions()) {
    EXPECT_TRUE(FAILED(remove())) << way;
    ExpectAllKept(way);
  }
}

// In an edit session storage may refuse the deletion only when the session writes it: then the
// save fails, and the file keeps the origin with all its relationships.
TEST_P(SimpleClassForms, AnOriginWhoseDeletionStorageRefusesInASessionKeepsItsRelationships) {
  RelateThroughBothAndKeepParcels();
  const auto edit = workspace_.As<IWorkspaceEdit>();
  for (const VARIANT_BOOL withUndo : {VARIANT_FALSE, VARIANT_TRUE}) {
    for (const bool inOperation : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "undo " << (withUndo != 0) << ", in an operation " << inOperation);
      for (const auto& [way, remove] : RefusedDeletions()) {
        ASSERT_OK(edit->StartEditing(withUndo));
        HRESULT result = inOperation ? edit->StartEditOperation() : S_OK;
        if (SUCCEEDED(result)) result = remove();
        if (SUCCEEDED(result) && inOperation) result = edit->StopEditOperation();
        if (SUCCEEDED(result)) result = edit->StopEditing(VARIANT_TRUE);
        EXPECT_TRUE(FAILED(result)) << way;
        if (FlagOf(edit, &IWorkspaceEdit::IsBeingEdited)) {
          ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
        }
        ExpectAllKept(way);
      }
    }
  }
}

// While the destinations are updated their cleared keys wait, but the objects of a set go in IN
// lists of a hundred, and the search for each list writes what the list before it left waiting. A
// list whose rows storage refuses then leaves every key of the set, and nothing waits after.
TEST_P(SimpleClassForms, ADeletionThatStorageRefusesPartwayWhileUpdatedLeavesEveryKey) {
  const FreshSettings fresh;
  CRegKey key;
  ASSERT_TRUE(key.Create(KivCoreUtil::kVornastSettingsKey) &&
              key.SetDWORDValue(u"KeysetTableBasedSelection", 0));
  const IRelationshipClassPtr relationships = Create(false);
  for (int32_t i = 0; i < 250; ++i) {
    const String pin = Format(u"P%d", i);
    InsertRow(parcels_, {{u"PIN", Variant(pin)}});
    InsertRow(owners_, {{u"PARCEL_PIN", Variant(pin)}});
  }
  workspace_.PlainSql(
      "CREATE TRIGGER KeepOne BEFORE UPDATE ON Owners WHEN old.PARCEL_PIN = 'P150' BEGIN "
      "SELECT RAISE(ABORT, 'kept'); END");
  const auto keys = [&] {
    return workspace_.PlainSql("SELECT count(*) FROM Owners WHERE PARCEL_PIN LIKE 'P%'");
  };
  const ITableUpdatePtr updating(owners_);
  ASSERT_OK(updating->StartUpdating());
  EXPECT_TRUE(FAILED(
      relationships->DeleteRelationshipsForObjectSet(RowsAsSet(parcels_, u"PIN LIKE 'P%'"))));
  EXPECT_EQ(keys(), "250");
  EXPECT_OK(updating->StopUpdating());
  EXPECT_EQ(keys(), "250");
}

// While the parcels and the owners are updated, the deletion of one parcel leaves its owners'
// cleared keys waiting, as its own delete waits and as every write in update mode does: deletions
// one by one are written in batches, when a search or the end of updating writes them.
TEST_P(SimpleClassForms, DeletionsOfSingleOriginsWhileUpdatedWaitToBeWritten) {
  Relate(Create(false));
  ASSERT_EQ(StoredParcelsAndKeys(), "2 parcels, 3 keys");
  const ITableUpdatePtr parcels(parcels_), owners(owners_);
  ASSERT_OK(parcels->StartUpdating());
  ASSERT_OK(owners->StartUpdating());
  IRowPtr parcel;
  ASSERT_OK(parcels_->GetRow(1, &parcel));
  ASSERT_OK(parcel->Delete());
  EXPECT_EQ(StoredParcelsAndKeys(), "2 parcels, 3 keys");
  ASSERT_OK(parcels_->GetRow(2, &parcel));
  ASSERT_OK(parcel->Delete());
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels"), "2");
  ASSERT_OK(owners->StopUpdating());
  ASSERT_OK(parcels->StopUpdating());
  EXPECT_EQ(StoredParcelsAndKeys(), "0 parcels, 0 keys");
}

// While the parcels and the owners are updated, deletions of single parcels wait, with the owners'
// cleared keys; once the caller lets go of both classes without stopping, what waits is written,
// as stopping would write it, and the schema locks go with the classes.
TEST_P(SimpleClassForms, DeletionsOfSingleOriginsWhileUpdatedAreWrittenOnceTheClassesAreLetGo) {
  Relate(Create(false));
  ReopenWorkspace();
  {
    const ITablePtr parcels = workspace_.OpenTable(u"Parcels");
    const ITablePtr owners = workspace_.OpenTable(u"Owners");
    ASSERT_OK(ITableUpdatePtr(parcels)->StartUpdating());
    ASSERT_OK(ITableUpdatePtr(owners)->StartUpdating());
    IRowPtr parcel;
    ASSERT_OK(parcels->GetRow(1, &parcel));
    ASSERT_OK(parcel->Delete());
  }
  EXPECT_EQ(StoredParcelsAndKeys(), "1 parcels, 1 keys");
  const IWorkspaceSchemaLockImplPtr other(workspace_.OpenAnother());
  EXPECT_OK(other->AcquireSchemaLock(u"Parcels", qeltExclusiveSchemaLock));
  EXPECT_OK(other->AcquireSchemaLock(u"Owners", qeltExclusiveSchemaLock));
}

TEST_P(SimpleClassForms, DeletingACompositeOriginDeletesItsPartsUntilUndone) {
  Relate(Create(true));
  ReopenWorkspace();
  const auto edit = workspace_.As<IWorkspaceEdit>();
  const auto names = [&] {
    return workspace_.PlainSql("SELECT group_concat(Name, '|') FROM Owners");
  };
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  ASSERT_OK(Row(u"Parcels", 1)->Delete());
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(edit->UndoEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(names(), "Ann|Bo|Cy");
  EXPECT_EQ(Keys(), "O'Hara|O'Hara|Main 1");

  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  ASSERT_OK(Row(u"Parcels", 1)->Delete());
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(names(), "Cy");
}

}  // namespace
}  // namespace morvath
