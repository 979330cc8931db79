// What a class does to the objects related to the rows it deletes and changes, through relationship
// classes that the test stands in for with a plain map of ids.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/relationship_class_double.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// Relates rows of an origin table to rows of a destination table by a map of ids, and records what
/// the class asks it to do. What the class does not use is not offered.
class MappedRelationshipClass final
    : public Implements<RelationshipClassDouble, IRelationshipClassImpl2> {
 public:
  MappedRelationshipClass(ITable* origin, ITable* destination)
      : origin_(origin), destination_(destination) {}

  // Keys are ids of origin rows and values are ids of destination rows, so the map is followed in
  // one direction, from whole to parts.
  std::map<int64_t, std::vector<int64_t>> related;
  // The tests of cascading deletes rely on this default. Tests that need related rows to survive
  // set it to false before they delete or store anything.
  bool composite = true;
  qeltRelCardinality cardinality = qeltRelCardinalityOneToMany;
  bool attributed = false;
  String originPrimaryKey = u"OBJECTID";
  String originForeignKey;
  String destinationPrimaryKey;
  qeltRelNotification notification = qeltRelNotificationNone;
  int asked = 0;  ///< how often the class asked for the objects related to one
  int deletedForSets = 0;
  // Holds one entry per call, in call order, so comparing the whole vector with a single value
  // also checks that exactly one call came.
  std::vector<VARIANT_BOOL> keysGoWithRows;

  HRESULT get_OriginClass(IObjectClass** objectClass) override {
    return Answer(objectClass, IObjectClassPtr(origin_));
  }
  HRESULT get_DestinationClass(IObjectClass** objectClass) override {
    return Answer(objectClass, IObjectClassPtr(destination_));
  }
  HRESULT get_Cardinality(qeltRelCardinality* value) override { return Answer(value, cardinality); }
  HRESULT get_Notification(qeltRelNotification* value) override {
    return Answer(value, notification);
  }
  HRESULT get_IsAttributed(VARIANT_BOOL* value) override { return Answer(value, attributed); }
  HRESULT get_IsComposite(VARIANT_BOOL* value) override { return Answer(value, composite); }

  HRESULT GetObjectsRelatedToObjectSet(ISet* objects, ISet** out) override {
    ISetPtr set;
    RETURN_IF_FAILED(CreateObject(kSetClass, &set));
    // The set keeps its own read position, so it is rewound first. Otherwise a set that had been
    // read before would seem to have no members left.
    RETURN_IF_FAILED(objects->Reset());
    IUnknownPtr member;
    while (objects->Next(&member) == S_OK) {
      // Looking up an id without an entry adds an empty list, so a row without parts simply
      // contributes nothing.
      for (const int64_t id : related[ValueOf(IRowPtr(member), &IRow::get_OID)]) {
        IRowPtr row;
        // A row that cannot be fetched, such as one already deleted, is passed over and does not
        // fail the call. This matters for cycles, where the map still names rows that have gone.
        if (SUCCEEDED(destination_->GetRow(id, &row))) RETURN_IF_FAILED(set->Add(row));
      }
    }
    return Answer(out, set);
  }
  HRESULT DeleteRelationshipsForObjectSet(ISet*) override {
    ++deletedForSets;
    return S_OK;
  }
  HRESULT DeleteRelationshipsForObjectSet2(ISet*, VARIANT_BOOL objectsAreBeingDeleted) override {
    // Records the flag and deletes nothing. The flag tells whether the foreign keys sit in the
    // rows being deleted and so vanish with them.
    keysGoWithRows.push_back(objectsAreBeingDeleted);
    return S_OK;
  }
  /// Of a class related to itself, the origins of objects: there are none.
  HRESULT GetObjectsRelatedToObjectIds(IFIDSet*, qeltRelRole, VARIANT_BOOL,
                                       ICursor** related) override {
    // No row has a negative id, so the caller gets a working cursor that yields nothing, not a
    // null one. The parameter hides the map of the same name here.
    return origin_->Search(MakeQueryFilter(u"OBJECTID < 0"), VARIANT_FALSE, related);
  }

  // Not asked for by the class.
  HRESULT get_OriginPrimaryKey(BSTR* key) override { return Answer(key, originPrimaryKey); }
  HRESULT get_DestinationPrimaryKey(BSTR* key) override {
    return Answer(key, destinationPrimaryKey);
  }
  HRESULT get_OriginForeignKey(BSTR* key) override { return Answer(key, originForeignKey); }
  HRESULT GetObjectsRelatedToObject(IObject*, ISet** out) override {
    // Counts the question and then answers with an empty set, whatever the map holds. The
    // messaging tests therefore measure whether the class asked, and no related row is handed
    // back.
    ++asked;
    ISetPtr set;
    RETURN_IF_FAILED(CreateObject(kSetClass, &set));
    return Answer(out, set);
  }
  HRESULT GetRelationshipsForObjectIds(IFIDSet*, qeltRelRole, VARIANT_BOOL, ICursor**) override {
    // From here on, a call the tests do not expect gets an error and not an invented answer.
    return E_NOTIMPL;
  }
  HRESULT DeleteRelationshipsForObjectIds(IFIDSet*, qeltRelRole) override { return E_NOTIMPL; }
  HRESULT get_OriginClassName(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_DestinationClassName(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetObjectsRelatedToGlobalIds(IStringArray*, qeltRelRole, VARIANT_BOOL,
                                       ICursor**) override {
    return E_NOTIMPL;
  }
  HRESULT AlterKeys(TextView, TextView, TextView, TextView) override { return E_NOTIMPL; }
  HRESULT GetObjectsRelatedToKeys(IVariantArray*, qeltRelRole, IQueryFilter*, VARIANT_BOOL,
                                  ICursor**) override {
    return E_NOTIMPL;
  }
  HRESULT SelectObjectsRelatedToSelection(ISelectionSet*, ISelectionSet**) override {
    return E_NOTIMPL;
  }
  HRESULT PropagateChangesToRelatedObjects64(int32_t, int64_t, const int64_t*,
                                             VARIANT_BOOL) override {
    return E_NOTIMPL;
  }

 private:
  ITable* origin_;  // the tables outlive the relationship class
  ITable* destination_;
};

// Each test gets a fresh fixture, and with it its own workspace, so the tests can reuse table
// names such as Owners. Tables start with four rows whose ids the tests take to be 1 to 4, and
// relationship classes are attached afterwards.
class RelatedObjects : public testing::Test {
 protected:
  ITablePtr Create(TextView name) {
    const ITablePtr table = workspace_.CreateTable(
        name, {MakeOIDField(u"OBJECTID"), MakeField(u"Value", qeltFieldTypeInteger)}, kObjectClass);
    // Value runs from 1 to 4 alongside the object ids, so deleting one row leaves three.
    for (int32_t value = 1; value <= 4; ++value) InsertRow(table, {{u"Value", value}});
    return table;
  }

  /// A feature class of points, with four features without shapes.
  ITablePtr CreateFeatures(TextView name) {
    IFeatureClassPtr features;
    Must(workspace_.Features()->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Value", qeltFieldTypeInteger),
                    MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(4326))}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &features));
    const ITablePtr table(features);
    for (int32_t value = 1; value <= 4; ++value) InsertRow(table, {{u"Value", value}});
    return table;
  }

  /// Relates `origin` to `destination`, and tells both classes.
  ComPtr<MappedRelationshipClass> Relate(ITable* origin, ITable* destination) {
    auto relationshipClass = MakeObject<MappedRelationshipClass>(origin, destination);
    // Some tests drop the returned pointer at the end of the statement, so they count on the
    // classes to keep the relationship class alive after this registration.
    Must(IObjectClassImplPtr(origin)->AddRelationshipClass(qeltRelRoleOrigin, relationshipClass));
    // A class related to itself is registered once, as origin. A second registration on the same
    // class would let one edit reach the same relationship class twice.
    if (destination != origin) {
      Must(IObjectClassImplPtr(destination)
               ->AddRelationshipClass(qeltRelRoleDestination, relationshipClass));
    }
    return relationshipClass;
  }

  /// In an edit session of its own, which the classes of composite relationships need.
  void Delete(ITable* table, int64_t oid) {
    const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
    Must(edit->StartEditing(VARIANT_FALSE));
    IRowPtr row;
    Must(table->GetRow(oid, &row));
    Must(row->Delete());
    // Saves the edits, so the tests read the tables after the session has closed and can open
    // another with the next call.
    Must(edit->StopEditing(VARIANT_TRUE));
  }

  TempWorkspace workspace_;
};

TEST_F(RelatedObjects, DeletingAnObjectDeletesItsPartsAndTheirParts) {
  const ITablePtr poles = Create(u"Poles");
  const ITablePtr arms = Create(u"Arms");
  const ITablePtr lamps = Create(u"Lamps");
  // Pole 1 has arms 1 and 2, and arm 2 has lamp 3. Arm 1 has no entry in the next map, so it
  // brings down no lamp.
  Relate(poles, arms)->related = {{1, {1, 2}}};
  Relate(arms, lamps)->related = {{2, {3}}};
  Delete(poles, 1);
  // One of four poles goes, then two of four arms.
  EXPECT_EQ(CountRows(poles), 3);
  EXPECT_EQ(CountRows(arms), 2);
  // The lamps are compared by id and not just counted, which shows that lamp 3 was the one to go,
  // two levels below the deleted pole.
  EXPECT_EQ(ReadRows(lamps, u"OBJECTID"), (ValueRows{{1}, {2}, {4}}));
}

// Rows that are parts of each other, or of themselves, are deleted once, without end.
TEST_F(RelatedObjects, PartsInACycleAreDeletedOnce) {
  const ITablePtr nodes = Create(u"Nodes");
  // Rows 1 and 2 name each other, row 3 names itself and row 4 has no parts. Deleting 1 must take
  // 2 along and stop there, and deleting 3 must not start over on 3.
  Relate(nodes, nodes)->related = {{1, {2}}, {2, {1}}, {3, {3}}};
  Delete(nodes, 1);
  EXPECT_EQ(ReadRows(nodes, u"OBJECTID"), (ValueRows{{3}, {4}}));
  Delete(nodes, 3);
  EXPECT_EQ(ReadRows(nodes, u"OBJECTID"), (ValueRows{{4}}));
}

TEST_F(RelatedObjects, LeavesTheForeignKeysOfDeletedRowsOnlyWhereTheyHoldThem) {
  const ITablePtr owners = Create(u"Owners");
  const ITablePtr parcels = Create(u"Parcels");
  // One to many without attributes, by the defaults: the foreign key is a column of the parcels,
  // so it goes when the parcel goes. The other two kinds keep their keys in a table of their own,
  // where deleting a parcel leaves them behind.
  const auto plain = Relate(owners, parcels);
  const auto manyToMany = Relate(owners, parcels);
  manyToMany->cardinality = qeltRelCardinalityManyToMany;
  const auto withAttributes = Relate(owners, parcels);
  withAttributes->attributed = true;
  // The list copies the pointers and not the objects, so the change reaches the same relationship
  // classes that the tables know.
  for (const auto& relationshipClass : {plain, manyToMany, withAttributes}) {
    relationshipClass->composite = false;
  }
  Delete(parcels, 2);
  EXPECT_EQ(plain->keysGoWithRows, std::vector<VARIANT_BOOL>{VARIANT_TRUE});
  EXPECT_EQ(manyToMany->keysGoWithRows, std::vector<VARIANT_BOOL>{VARIANT_FALSE});
  EXPECT_EQ(withAttributes->keysGoWithRows, std::vector<VARIANT_BOOL>{VARIANT_FALSE});
  Delete(owners, 1);
  // One call over both deletions together: deleting the parcel went through the variant with the
  // flag, and deleting the owner through this one.
  EXPECT_EQ(plain->deletedForSets, 1);
  // Four parcels less the one deleted directly. Without composition, the owner takes none along.
  EXPECT_EQ(CountRows(parcels), 3);
}

TEST_F(RelatedObjects, AChangeIsToldAlongTheRelationshipClassesThatMessageAwayFromTheClass) {
  const ITablePtr owners = Create(u"Owners");
  const ITablePtr parcels = Create(u"Parcels");
  const auto relationshipClass = Relate(owners, parcels);
  relationshipClass->composite = false;
  const struct {
    // Forward messages run from origin to destination, so under that setting storing an owner asks
    // once and storing a parcel asks nothing.
    qeltRelNotification direction;
    int fromOrigin;
    int fromDestination;
  } cases[] = {
      {qeltRelNotificationNone, 0, 0},
      {qeltRelNotificationForward, 1, 0},
      {qeltRelNotificationBackward, 0, 1},
      {qeltRelNotificationBoth, 1, 1},
  };
  const auto store = [&](ITable* table) {
    // The counter runs on through all the cases, so the difference is returned and not the total.
    const int before = relationshipClass->asked;
    IRowPtr row;
    Must(table->GetRow(1, &row));
    // The row is stored without any changed value; the store alone is what sets off the message.
    Must(row->Store());
    return relationshipClass->asked - before;
  };
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  for (const auto& [direction, fromOrigin, fromDestination] : cases) {
    relationshipClass->notification = direction;
    EXPECT_EQ(store(owners), fromOrigin) << direction;
    EXPECT_EQ(store(parcels), fromDestination) << direction;
  }
  // The stores were made only to provoke messages, so the session ends without saving.
  ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
}

/// An area that a drawing host lends a class, to learn what its edits invalidate.
class LentArea final : public Implements<IInvalidArea> {
 public:
  // Accepts a geometry and forgets it. The test compares only which area object a class holds, not
  // what was added to it.
  HRESULT Add(IGeometry*) override { return S_OK; }
};

// A related class hears of the edit with this class's area, and has its own back afterwards; a
// class related to itself keeps its area throughout.
TEST_F(RelatedObjects, ARelatedClassHasItsOwnInvalidAreaBackAfterTheMessages) {
  // Feature classes are needed here because the invalid area is reached through the drawing
  // interface of a feature class.
  const ITablePtr owners = CreateFeatures(u"Owners");
  const ITablePtr parcels = CreateFeatures(u"Parcels");
  const auto toParcels = Relate(owners, parcels);
  // With both relationship classes on Owners, a single store covers the two situations: a message
  // to another class and one to the class itself.
  const auto toOwners = Relate(owners, owners);
  for (const auto& relationshipClass : {toParcels, toOwners}) {
    relationshipClass->composite = false;
    relationshipClass->notification = qeltRelNotificationBoth;
  }
  // Two separate objects, so that an area left with the wrong class shows up as a different
  // identity.
  const auto ownersArea = MakeObject<LentArea>();
  const auto parcelsArea = MakeObject<LentArea>();
  ASSERT_OK(IFeatureClassDrawImplPtr(owners)->putref_InvalidArea(ownersArea));
  ASSERT_OK(IFeatureClassDrawImplPtr(parcels)->putref_InvalidArea(parcelsArea));

  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  IRowPtr row;
  ASSERT_OK(owners->GetRow(1, &row));
  ASSERT_OK(row->Store());
  ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
  // Shows that the messages were really attempted. Without that, the check of the areas below
  // would pass even if nothing had been exchanged. The class related to itself is asked once, not
  // once per end.
  EXPECT_EQ(toParcels->asked, 1);
  EXPECT_EQ(toOwners->asked, 1);
  for (const auto& [table, area] :
       {std::pair{owners, ownersArea}, std::pair{parcels, parcelsArea}}) {
    IInvalidAreaPtr held;
    EXPECT_OK(IFeatureClassDrawImplPtr(table)->get_InvalidArea(&held));
    EXPECT_TRUE(IsSameObject(held, area)) << ToUtf8(NameOf(IDatasetPtr(table)));
  }
}

TEST_F(RelatedObjects, TellsTheKeysOfItsRelationshipClassesByTheirColumnNames) {
  const ITablePtr owners = Create(u"Owners");
  const ITablePtr parcels = Create(u"Parcels");
  const auto plain = Relate(owners, parcels);
  plain->originPrimaryKey = u"Value";
  plain->originForeignKey = u"OwnerValue";
  const auto attributed = Relate(owners, parcels);
  attributed->attributed = true;
  attributed->originForeignKey = u"Ignored";
  // The table name in front must not matter on this side either: the key matches the plain field
  // name Value in the cases below.
  attributed->destinationPrimaryKey = u"Parcels.Value";
  const struct {
    ITable* table;
    const char16_t* field;
    bool isKey;
  } cases[] = {
      {owners, u"Value", true},         // the origin's primary key
      {owners, u"Owners.VALUE", true},  // only the column part counts, in any case
      {owners, u"OwnerValue", false},   // a key of the other end
      {parcels, u"OwnerValue", true},   // the destination's foreign key
      {parcels, u"Value", true},        // the primary key of an attributed one
      {parcels, u"Ignored", false},     // an attributed one's foreign key is in its own table
      {parcels, u"", false},
  };
  for (const auto& [table, field, isKey] : cases) {
    // Starts as true, so a call that succeeds without writing its answer fails the cases that
    // expect false.
    VARIANT_BOOL answer = VARIANT_TRUE;
    ASSERT_OK(ImplementationOf<FdbClass>(table)->IsRelationshipKeyField(field, &answer));
    // VARIANT_TRUE is -1, so the answer is compared with VARIANT_FALSE to get a plain bool.
    EXPECT_EQ(answer != VARIANT_FALSE, isKey) << ToUtf8(field);
  }
}

TEST_F(RelatedObjects, TakesOutTheRowsOfOneClass) {
  const ITablePtr poles = Create(u"Poles");
  const ITablePtr arms = Create(u"Arms");
  ISetPtr rows;
  ASSERT_OK(CreateObject(kSetClass, &rows));
  for (ITable* table : {poles.Get(), arms.Get(), poles.Get()}) {
    IRowPtr row;
    // The set's size plus one serves as the id, which gives pole 1, arm 2 and pole 3.
    ASSERT_OK(table->GetRow(ValueOf(rows, &ISet::get_Count) + 1, &row));
    ASSERT_OK(rows->Add(row));
  }
  FdbClass& owner = *ImplementationOf<FdbClass>(poles.Get());
  ISetPtr own;
  ASSERT_OK(owner.ExtractRowsForThisClass(rows, &own, true));
  // Poles 1 and 3 are taken out and arm 2 stays behind in the set that was passed in.
  EXPECT_EQ(ValueOf(own, &ISet::get_Count), 2);
  EXPECT_EQ(ValueOf(rows, &ISet::get_Count), 1);
  // What remains is a row of another class, and asking this class to send messages for it is
  // refused with an error.
  EXPECT_EQ(owner.NotifyObjectsRelatedToObjectSet(rows, false, false, false, false, nullptr,
                                                  nullptr, 0, nullptr),
            E_FAIL);
}

}  // namespace
}  // namespace morvath
