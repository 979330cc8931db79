// The objects and relationship rows related to sets of objects and ids through an attributed
// relationship class, by IN lists and by joins of the keyset table, checked against plain SQL.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/settings/user_settings.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/datasets/relationships/attributed/fdb_attributed_relationship_class.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/settings_key.h"
#include "support/attributed_relationships.h"
#include "support/errors.h"
#include "support/failing_set.h"
#include "support/temp_folder.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using Ids = std::set<int64_t>;

enum class Form { kIn, kJoin };

std::ostream& operator<<(std::ostream& stream, Form form) {
  return stream << (form == Form::kIn ? "InLists" : "KeysetJoin");
}

/// Turns the keyset join off, or has it tried from one key on.
struct FormSettings {
  explicit FormSettings(Form form) {
    CRegKey key;
    const bool set = key.Create(KivCoreUtil::kVornastSettingsKey) &&
                     (form == Form::kIn ? key.SetDWORDValue(u"KeysetTableBasedSelection", 0)
                                        : key.SetDWORDValue(u"InQueryBatchSize", 1));
    EXPECT_TRUE(set);
  }
  FreshSettings fresh;
};

/// Owners, with text keys that hold quotes, own parcels, with integer keys, in shares; inspectors
/// inspect parcels, both keyed by their object ids.
class AttributedRelatedObjects : public testing::TestWithParam<std::tuple<Form, SchemaForm>> {
 protected:
  AttributedRelatedObjects() : settings_(std::get<0>(GetParam())) {
    std::tie(owners_, parcels_) = CreateOwnersAndParcels(workspace_);
    inspectors_ = workspace_.CreateTable(u"Inspectors", {MakeOIDField(u"OBJECTID")}, kObjectClass);
    ownership_ = MakeAttributedClass(workspace_, u"Ownership", u"Owners", u"Parcels",
                                     qeltRelCardinalityManyToMany,
                                     {u"OwnerKey", u"ParcelNo", u"OwnerKey", u"ParcelNo"});
    inspections_ = MakeAttributedClass(workspace_, u"Inspections", u"Inspectors", u"Parcels",
                                       qeltRelCardinalityManyToMany,
                                       {u"OBJECTID", u"OBJECTID", u"InspectorID", u"ParcelID"});

    // Owner i owns parcels i and i + 1; every owner also owns parcel 0.
    for (int32_t i = 0; i < 12; ++i) {
      InsertRow(owners_, {{u"OwnerKey", Variant(Format(u"O'%d", i))}});
      InsertRow(parcels_, {{u"ParcelNo", Variant(i)}});
      InsertRow(inspectors_, {});
    }
    InsertRow(owners_, {{u"OwnerKey", Variant::Null()}});
    const ITablePtr links(ownership_);
    for (int32_t i = 0; i < 12; ++i) {
      for (int32_t parcel : {i, i + 1, 0}) {
        if (parcel == 0 && i <= 1) continue;
        InsertRow(links, {{u"OwnerKey", Variant(Format(u"O'%d", i))},
                          {u"ParcelNo", Variant(parcel)},
                          {u"Share", Variant(0.5)}});
      }
      InsertRow(ITablePtr(inspections_), {{u"InspectorID", Variant(int32_t{i + 1})},
                                          {u"ParcelID", Variant(int32_t{12 - i})}});
    }
  }

  /// How many owners and relationship rows the file holds.
  std::string StoredOwnersAndLinks() const {
    return workspace_.PlainSql("SELECT count(*) FROM Owners") + " owners, " +
           workspace_.PlainSql("SELECT count(*) FROM Ownership") + " links";
  }

  /// The object ids that `sql` selects, by SQLite alone.
  Ids PlainIds(const std::string& sql) const {
    Ids ids;
    std::string lines = workspace_.PlainSql(sql);
    for (size_t start = 0; start < lines.size();) {
      const size_t end = lines.find('\n', start);
      ids.insert(std::stoll(lines.substr(start, end - start)));
      start = end == std::string::npos ? lines.size() : end + 1;
    }
    return ids;
  }

  static Ids IdsOf(ISet* objects) {
    Ids ids;
    EXPECT_OK(
        ForEachMember<IRow>(objects, [&](IRow* row) { ids.insert(ValueOf(row, &IRow::get_OID)); }));
    return ids;
  }

  /// The ids of the rows, each once; fails the test when a row comes twice.
  static Ids IdsOf(ICursor* rows) {
    Ids ids;
    IRowPtr row;
    while (rows && rows->NextRow(&row) == S_OK) {
      EXPECT_TRUE(ids.insert(ValueOf(row, &IRow::get_OID)).second) << "a row came twice";
    }
    return ids;
  }

  /// The parcels of the workspace's last keyset, which the second join of a query leaves behind;
  /// none when no keyset was made.
  Ids ParcelsOfLastKeyset() const {
    const auto provider = workspace_.As<IKeysetProvider>();
    int32_t next = -1;
    EXPECT_OK(provider->NewKeysetID(&next));
    const auto keyset = CreateObject<IKeysetReference>(kKeysetReferenceClass);
    const auto join = CreateObject<IKeysetJoin>(kKeysetJoinClass);
    EXPECT_OK(keyset->Init(next - 1, provider));
    EXPECT_OK(join->Init(keyset, u"LONG_VAL", u"Parcels", u"ParcelNo"));
    ICursorPtr rows;
    EXPECT_OK(IKeysetSearchPtr(parcels_)->SearchByKeyset(join, u"*", VARIANT_FALSE, &rows));
    return IdsOf(rows);
  }

  FormSettings settings_;
  TempWorkspace workspace_{std::get<1>(GetParam())};
  ITablePtr owners_;
  ITablePtr parcels_;
  ITablePtr inspectors_;
  IRelationshipClassPtr ownership_;
  IRelationshipClassPtr inspections_;
};

TEST_P(AttributedRelatedObjects, GiveTheObjectsThatPlainSqlRelates) {
  const ISetPtr owners = RowsAsSet(owners_, u"OBJECTID IN (3, 4, 13)");  // 13 has no key
  ISetPtr parcels;
  ASSERT_OK(ownership_->GetObjectsRelatedToObjectSet(owners, &parcels));
  // The second join finds the parcels by a keyset of their numbers; the IN lists make none.
  const Ids viaKeyset = ParcelsOfLastKeyset();
  EXPECT_EQ(IdsOf(parcels),
            PlainIds("SELECT DISTINCT p.OBJECTID FROM Parcels p JOIN Ownership o ON o.ParcelNo = "
                     "p.ParcelNo JOIN Owners w ON w.OwnerKey = o.OwnerKey WHERE w.OBJECTID IN "
                     "(3, 4, 13)"));
  EXPECT_EQ(CountOf(parcels), 4);  // parcel 0 once, though two owners own it
  EXPECT_EQ(viaKeyset, std::get<0>(GetParam()) == Form::kJoin ? IdsOf(parcels) : Ids{});

  const ISetPtr some = RowsAsSet(parcels_, u"ParcelNo IN (0, 5)");
  ISetPtr owning;
  ASSERT_OK(ownership_->GetObjectsRelatedToObjectSet(some, &owning));
  EXPECT_EQ(IdsOf(owning),
            PlainIds("SELECT DISTINCT w.OBJECTID FROM Owners w JOIN Ownership o ON o.OwnerKey = "
                     "w.OwnerKey JOIN Parcels p ON p.ParcelNo = o.ParcelNo WHERE p.ParcelNo IN (0, "
                     "5)"));
}

TEST_P(AttributedRelatedObjects, GiveTheObjectsRelatedToIds) {
  const IFIDSetPtr owners = MakeFIDSet({1, 2, 3});
  ICursorPtr parcels;
  ASSERT_OK(IRelationshipClassImpl2Ptr(ownership_)
                ->GetObjectsRelatedToObjectIds(owners, qeltRelRoleOrigin, VARIANT_FALSE, &parcels));
  EXPECT_EQ(IdsOf(parcels),
            PlainIds("SELECT DISTINCT p.OBJECTID FROM Parcels p JOIN Ownership o ON o.ParcelNo = "
                     "p.ParcelNo JOIN Owners w ON w.OwnerKey = o.OwnerKey WHERE w.OBJECTID IN "
                     "(1, 2, 3)"));

  // Keyed by object ids, the ids are the keys.
  ICursorPtr inspected;
  ASSERT_OK(IRelationshipClassImpl2Ptr(inspections_)
                ->GetObjectsRelatedToObjectIds(MakeFIDSet({2, 5, 40}), qeltRelRoleOrigin,
                                               VARIANT_FALSE, &inspected));
  EXPECT_EQ(IdsOf(inspected), (Ids{11, 8}));

  EXPECT_EQ(IRelationshipClassImpl2Ptr(ownership_)
                ->GetObjectsRelatedToObjectIds(owners, qeltRelRoleAny, VARIANT_FALSE, &parcels),
            E_POINTER);

  // Only the fields asked for are read.
  ICursorPtr some;
  ASSERT_OK(IRelationshipClassObjectIdsPtr(ownership_)
                ->GetObjectsRelatedToObjectIds(owners, qeltRelRoleOrigin, u"OBJECTID",
                                               VARIANT_FALSE, &some));
  IRowPtr row;
  ASSERT_EQ(some->NextRow(&row), S_OK);
  EXPECT_EQ(ValueNamed(row, u"ParcelNo").vt, VT_EMPTY);
}

TEST_P(AttributedRelatedObjects, GiveTheRelationshipRowsOfSetsAndIds) {
  const ISetPtr owners = RowsAsSet(owners_, u"OBJECTID IN (5, 6)");
  ICursorPtr rows;
  ASSERT_OK(IRelationshipClassImplPtr(ownership_)->GetRelationshipsForObjectSet(owners, &rows));
  const Ids expected = PlainIds(
      "SELECT o.RID FROM Ownership o JOIN Owners w ON w.OwnerKey = o.OwnerKey WHERE w.OBJECTID IN "
      "(5, 6)");
  EXPECT_EQ(IdsOf(rows), expected);

  ASSERT_OK(IRelationshipClassImpl2Ptr(ownership_)
                ->GetRelationshipsForObjectIds(MakeFIDSet({5, 6}), qeltRelRoleOrigin, VARIANT_FALSE,
                                               &rows));
  EXPECT_EQ(IdsOf(rows), expected);

  IEnumRelationshipPtr relationships;
  ASSERT_OK(ownership_->GetRelationshipsForObjectSet(owners, &relationships));
  Ids enumerated;
  IRelationshipPtr relationship;
  while (relationships->Next(&relationship) == S_OK) {
    enumerated.insert(ValueOf(IRowPtr(relationship), &IRow::get_OID));
  }
  EXPECT_EQ(enumerated, expected);

  // Keys that are all null relate no rows.
  ASSERT_OK(IRelationshipClassImplPtr(ownership_)
                ->GetRelationshipsForObjectSet(RowsAsSet(owners_, u"OBJECTID = 13"), &rows));
  EXPECT_TRUE(IdsOf(rows).empty());
}

TEST_P(AttributedRelatedObjects, AnEmptySetRelatesNothing) {
  const ISetPtr none = MakeSet();
  ISetPtr parcels;
  ASSERT_OK(ownership_->GetObjectsRelatedToObjectSet(none, &parcels));
  ASSERT_TRUE(parcels);
  EXPECT_EQ(CountOf(parcels), 0);

  ICursorPtr rows;
  ASSERT_OK(IRelationshipClassImplPtr(ownership_)->GetRelationshipsForObjectSet(none, &rows));
  EXPECT_TRUE(IdsOf(rows).empty());

  IEnumRelationshipPtr relationships;
  ASSERT_OK(ownership_->GetRelationshipsForObjectSet(none, &relationships));
  IRelationshipPtr relationship;
  EXPECT_NE(relationships->Next(&relationship), S_OK);

  IRelClassEnumRowPairsPtr pairs;
  ASSERT_OK(ownership_->GetObjectsMatchingObjectSet(none, &pairs));
  IRowPtr owner, parcel;
  EXPECT_NE(pairs->Next(&owner, &parcel), S_OK);

  ASSERT_OK(ownership_->DeleteRelationshipsForObjectSet(none));
  EXPECT_EQ(CountRows(ITablePtr(ownership_)), 33);
}

TEST_P(AttributedRelatedObjects, DeleteTheRelationshipsOfSetsAndIds) {
  ASSERT_OK(ownership_->DeleteRelationshipsForObjectSet(RowsAsSet(owners_, u"OBJECTID IN (1, 2)")));
  EXPECT_EQ(CountRows(ITablePtr(ownership_), u"OwnerKey IN ('O''0', 'O''1')"), 0);
  EXPECT_EQ(CountRows(ITablePtr(ownership_)), 30);

  ASSERT_OK(IRelationshipClassImpl2Ptr(ownership_)
                ->DeleteRelationshipsForObjectIds(MakeFIDSet({1}), qeltRelRoleDestination));
  EXPECT_EQ(CountRows(ITablePtr(ownership_), u"ParcelNo = 0"), 0);
  EXPECT_EQ(CountRows(ITablePtr(ownership_)), 20);
  EXPECT_EQ(CountRows(owners_), 13);  // the objects stay
}

TEST_P(AttributedRelatedObjects, DeleteNothingWhenTheSetCantBeRead) {
  // The set's count promises one member more than it can give: the last read fails.
  std::vector<IUnknownPtr> owners;
  ASSERT_OK(ForEachMember<IRow>(RowsAsSet(owners_, u"OBJECTID IN (3, 4)"),
                                [&](IRow* owner) { owners.emplace_back(owner); }));
  const auto broken =
      MakeObject<FailingSet>(owners, E_UNEXPECTED, static_cast<int32_t>(owners.size()) + 1);
  EXPECT_TRUE(FAILED(ownership_->DeleteRelationshipsForObjectSet(broken)));
  EXPECT_EQ(CountRows(ITablePtr(ownership_)), 33);
}

TEST_P(AttributedRelatedObjects, DeleteThousandsOfRelationshipsOfOneObject) {
  const ITablePtr links(ownership_);
  IRowBufferPtr buffer;
  ICursorPtr insert;
  ASSERT_OK(links->CreateRowBuffer(&buffer));
  ASSERT_OK(links->Insert(VARIANT_TRUE, &insert));
  ASSERT_OK(PutValueNamed(buffer, u"OwnerKey", Variant(u"O'11")));
  for (int32_t parcel = 100; parcel < 2600; ++parcel) {
    ASSERT_OK(PutValueNamed(buffer, u"ParcelNo", Variant(parcel)));
    ASSERT_OK(insert->InsertRow(buffer, nullptr));
  }
  ASSERT_OK(insert->Flush());
  ASSERT_EQ(CountRows(links, u"OwnerKey = 'O''11'"), 2503);

  ASSERT_OK(ownership_->DeleteRelationshipsForObjectSet(RowsAsSet(owners_, u"OBJECTID = 12")));
  EXPECT_EQ(CountRows(links, u"OwnerKey = 'O''11'"), 0);
  EXPECT_EQ(CountRows(links), 30);
}

// While the relationship rows are updated, their deletes wait, but the IN lists go in batches, and
// the search for each batch writes what the one before it left waiting. A batch that storage
// refuses then leaves every relationship of the set, written or waiting, and nothing waits after.
TEST_P(AttributedRelatedObjects, DeleteNoRelationshipWhileUpdatedWhenStorageRefusesABatch) {
  if (std::get<0>(GetParam()) != Form::kIn) GTEST_SKIP() << "the join takes the set at once";
  const ITablePtr links(ownership_);
  for (int32_t parcel = 100; parcel < 350; ++parcel) {
    InsertRow(parcels_, {{u"ParcelNo", Variant(parcel)}});
    InsertRow(links, {{u"OwnerKey", Variant(u"O'11")}, {u"ParcelNo", Variant(parcel)}});
  }
  workspace_.PlainSql(
      "CREATE TRIGGER KeepOne BEFORE DELETE ON Ownership WHEN old.ParcelNo = 250 BEGIN "
      "SELECT RAISE(ABORT, 'kept'); END");
  const auto stored = [&] {
    return workspace_.PlainSql("SELECT count(*) FROM Ownership WHERE ParcelNo >= 100");
  };
  const ITableUpdatePtr updating(links);
  ASSERT_OK(updating->StartUpdating());
  EXPECT_TRUE(
      FAILED(ownership_->DeleteRelationshipsForObjectSet(RowsAsSet(parcels_, u"ParcelNo >= 100"))));
  EXPECT_EQ(stored(), "250");
  EXPECT_OK(updating->StopUpdating());
  EXPECT_EQ(stored(), "250");
  EXPECT_EQ(CountRows(links), 283);
}

// While the owners and their relationship rows are updated, the deletion of one owner leaves the
// deletes of its relationship rows waiting, as its own delete waits: deletions one by one are
// written in batches, when a search or the end of updating writes them.
TEST_P(AttributedRelatedObjects, DeletionsOfSingleOriginsWhileUpdatedWaitToBeWritten) {
  if (std::get<0>(GetParam()) != Form::kIn) GTEST_SKIP() << "the join takes the set as one step";
  const ITablePtr links(ownership_);
  ASSERT_EQ(StoredOwnersAndLinks(), "13 owners, 33 links");
  const ITableUpdatePtr owners(owners_), updatedLinks(links);
  ASSERT_OK(owners->StartUpdating());
  ASSERT_OK(updatedLinks->StartUpdating());
  IRowPtr owner;
  ASSERT_OK(owners_->GetRow(4, &owner));  // O'3, of three parcels
  ASSERT_OK(owner->Delete());
  EXPECT_EQ(StoredOwnersAndLinks(), "13 owners, 33 links");
  ASSERT_OK(updatedLinks->StopUpdating());
  ASSERT_OK(owners->StopUpdating());
  EXPECT_EQ(StoredOwnersAndLinks(), "12 owners, 30 links");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Ownership WHERE OwnerKey = 'O''3'"), "0");
}

// Those deletes are written, with the owner's, once the caller lets go of the classes without
// stopping, as stopping would write them, and the schema locks go with the classes.
TEST_P(AttributedRelatedObjects, DeletionsOfSingleOriginsWhileUpdatedAreWrittenOnceLetGo) {
  if (std::get<0>(GetParam()) != Form::kIn) GTEST_SKIP() << "the join takes the set as one step";
  {
    const ITableUpdatePtr owners(owners_), updatedLinks(ownership_);
    ASSERT_OK(owners->StartUpdating());
    ASSERT_OK(updatedLinks->StartUpdating());
    IRowPtr owner;
    ASSERT_OK(owners_->GetRow(4, &owner));
    ASSERT_OK(owner->Delete());
    EXPECT_EQ(StoredOwnersAndLinks(), "13 owners, 33 links");
  }
  owners_ = parcels_ = inspectors_ = nullptr;
  ownership_ = inspections_ = nullptr;
  EXPECT_EQ(StoredOwnersAndLinks(), "12 owners, 30 links");
  const IWorkspaceSchemaLockImplPtr other(workspace_.OpenAnother());
  EXPECT_OK(other->AcquireSchemaLock(u"Owners", qeltExclusiveSchemaLock));
  EXPECT_OK(other->AcquireSchemaLock(u"Ownership", qeltExclusiveSchemaLock));
}

TEST_P(AttributedRelatedObjects, PairTheObjectsOfEachRow) {
  IRelClassEnumRowPairsPtr pairs;
  ASSERT_OK(
      ownership_->GetObjectsMatchingObjectSet(RowsAsSet(owners_, u"OBJECTID IN (3, 4)"), &pairs));
  std::set<std::pair<std::string, int32_t>> found;
  IRowPtr owner, parcel;
  while (pairs->Next(&owner, &parcel) == S_OK) {
    found.emplace(ToUtf8(TextOf(ValueNamed(owner, u"OwnerKey"))),
                  ValueNamed(parcel, u"ParcelNo").AsInt32());
  }
  EXPECT_EQ(found, (std::set<std::pair<std::string, int32_t>>{
                       {"O'2", 0}, {"O'2", 2}, {"O'2", 3}, {"O'3", 0}, {"O'3", 3}, {"O'3", 4}}));
}

// Each form on its own, since the chooser would hide a join that fails behind the IN lists: the
// ownership's keys are fields of their own, which takes a second join to the parcels; the
// inspections' keys are the object ids, which the first join gives as they are.
TEST_P(AttributedRelatedObjects, GiveTheSameRelatedIdsByEitherForm) {
  ITablePtr keysetTable;
  ASSERT_OK(workspace_.As<IKeysetProvider>()->get_KeysetTable(&keysetTable));
  const auto classId = [](ITable* table) {
    return ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID);
  };
  const struct {
    IRelationshipClass* relationships;
    ITable* source;
    std::vector<int64_t> ids;
    std::string sql;
  } cases[] = {
      {ownership_,
       owners_,
       {3, 4, 13},
       "SELECT p.OBJECTID FROM Parcels p JOIN Ownership o ON o.ParcelNo = p.ParcelNo JOIN Owners "
       "w ON w.OwnerKey = o.OwnerKey WHERE w.OBJECTID IN (3, 4, 13)"},
      {ownership_,
       parcels_,
       {1, 2},
       "SELECT w.OBJECTID FROM Owners w JOIN Ownership o ON o.OwnerKey = w.OwnerKey JOIN Parcels "
       "p ON p.ParcelNo = o.ParcelNo WHERE p.OBJECTID IN (1, 2)"},
      {inspections_,
       inspectors_,
       {2, 5},
       "SELECT ParcelID FROM Inspections WHERE InspectorID IN (2, 5)"},
  };
  for (const auto& [relationships, source, ids, sql] : cases) {
    auto* attributed = ImplementationOf<FdbAttributedRelationshipClass>(relationships);
    ASSERT_TRUE(attributed);
    int32_t keysetId = -1;
    ASSERT_OK(workspace_.As<IKeysetProvider>()->NewKeysetID(&keysetId));
    std::vector<int64_t> byJoin, byIn;
    ASSERT_OK(attributed->GetRelatedObjectIDsUsingJoin(keysetTable, keysetId, classId(source), ids,
                                                       byJoin, VARIANT_FALSE));
    ASSERT_OK(attributed->GetRelatedObjectIDsBasic(classId(source), ids, byIn, VARIANT_FALSE));
    const Ids expected = PlainIds(sql);
    EXPECT_EQ(Ids(byJoin.begin(), byJoin.end()), expected) << sql;
    EXPECT_EQ(Ids(byIn.begin(), byIn.end()), expected) << sql;
  }
}

TEST_P(AttributedRelatedObjects, SelectTheObjectsRelatedToASelection) {
  ISelectionSetPtr owners;
  ASSERT_OK(owners_->Select(MakeQueryFilter(u"OBJECTID IN (7, 8)"), qeltSelectionTypeIDSet,
                            qeltSelectionOptionNormal, nullptr, &owners));
  ISelectionSetPtr parcels;
  ASSERT_OK(
      IRelationshipClassImpl2Ptr(ownership_)->SelectObjectsRelatedToSelection(owners, &parcels));
  ICursorPtr rows;
  ASSERT_OK(parcels->Search(nullptr, VARIANT_FALSE, &rows));
  EXPECT_EQ(IdsOf(rows),
            PlainIds("SELECT DISTINCT p.OBJECTID FROM Parcels p JOIN Ownership o ON o.ParcelNo = "
                     "p.ParcelNo JOIN Owners w ON w.OwnerKey = o.OwnerKey WHERE w.OBJECTID IN "
                     "(7, 8)"));
}

TEST_P(AttributedRelatedObjects, AnswerTheSameAfterReopening) {
  const ISetPtr owners = RowsAsSet(owners_, u"OBJECTID IN (9, 10)");
  ISetPtr before;
  ASSERT_OK(ownership_->GetObjectsRelatedToObjectSet(owners, &before));
  ownership_ = nullptr;
  inspections_ = nullptr;
  owners_ = parcels_ = inspectors_ = nullptr;
  workspace_.Reopen();
  owners_ = workspace_.OpenTable(u"Owners");
  ownership_ = OpenAttributedClass(workspace_, u"Ownership");
  ISetPtr after;
  ASSERT_OK(
      ownership_->GetObjectsRelatedToObjectSet(RowsAsSet(owners_, u"OBJECTID IN (9, 10)"), &after));
  EXPECT_EQ(IdsOf(after), IdsOf(before));
  EXPECT_EQ(IdsOf(after).size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(BothFormsAndSchemaForms, AttributedRelatedObjects,
                         testing::Combine(testing::Values(Form::kIn, Form::kJoin),
                                          testing::ValuesIn(kBothSchemaForms)));

}  // namespace
}  // namespace morvath
