/*
 * Drives feature datasets through creation, membership, caching, locking, renaming, deletion and
 * transactions on an SQLite workspace, and checks both what the open objects answer and what the
 * tables hold. Tests built on the FeatureDataset fixture run against each schema form, the item
 * catalog and the per-kind tables, and branch where the two keep different records. A typical path
 * creates objects by name, lets go of the smart pointers, reopens the workspace and compares what
 * is read back. The letting go matters: an object still held is handed out again by name, so a
 * pointer left set changes what a later open proves. Failures are brought about by SQL triggers,
 * by workspace subclasses and by scripted extensions.
 */
#include "morvath/model/datasets/feature_dataset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/editing/spatial_cache.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/locks.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/networks/geometric_network.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "support/dataset_extension_double.h"
#include "support/errors.h"
#include "support/filling_disk.h"
#include "support/geometries.h"
#include "support/graph_doubles.h"
#include "support/sqlite_connections.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// The field names are relied on elsewhere: rows are inserted by Name and Shape, and SQL text
// selects Name and OBJECTID, so renaming a field here breaks those tests. A null reference leaves
// the choice to whoever creates the class; CreatePoints passes null so that the dataset's own
// reference is taken.
ComPtr<IFields> PointFields(ISpatialReference* reference) {
  return MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                     MakeGeometryField(u"Shape", qeltGeometryPoint, reference)});
}

/// A new feature dataset in Web Mercator.
IFeatureDatasetPtr CreateDataset(IFeatureWorkspace* workspace, TextView name) {
  // Stays null when the creation fails. The helper returns a value, so it can use EXPECT_OK but
  // not an ASSERT, which needs a void function; a test that goes on to use the result checks it
  // itself.
  IFeatureDatasetPtr dataset;
  EXPECT_OK(workspace->CreateFeatureDataset(name, MakeSpatialReference(3857), &dataset))
      << ToUtf8(name);
  return dataset;
}

/// A new class of points in the dataset, which gives it its spatial reference.
IFeatureClassPtr CreatePoints(IFeatureDataset* dataset, TextView name) {
  IFeatureClassPtr points;
  EXPECT_OK(dataset->CreateFeatureClass(name, PointFields(nullptr), nullptr, nullptr, qeltFTSimple,
                                        u"Shape", {}, &points))
      << ToUtf8(name);
  return points;
}

// Joins the members' names with commas in the container's own order, so a test that compares the
// text checks the order too: Pipes created before Valves gives "Pipes,Valves". A dataset without
// members gives an empty string.
String ClassNames(IFeatureClassContainer* container) {
  String names;
  const int32_t count = ValueOf(container, &IFeatureClassContainer::get_ClassCount, -1);
  for (int32_t index = 0; index < count; ++index) {
    IFeatureClassPtr member;
    // One member that can't be fetched turns the whole answer into "?", which matches no list that
    // a test expects, so a broken slot can't pass as a shorter list.
    if (FAILED(container->get_Class(index, &member))) return u"?";
    if (index > 0) names += u",";
    names += TextOf(IDatasetPtr(member), &IDataset::get_Name);
  }
  return names;
}

// The test framework builds a new fixture object for each test and parameter, so each run has its
// own workspace and the names Water, Pipes and Valves can be used again and again without meeting
// those of another test.
class FeatureDataset : public testing::TestWithParam<SchemaForm> {
 protected:
  // Made in the schema form of the current parameter. Tests that need a further connection, or a
  // copy for each case, make it beside this one.
  TempWorkspace workspace_{GetParam()};
};

// Follows one dataset from creation through a refused second creation and an open by name while it
// is held, to an open after the workspace was reopened. The first open has to give the same
// object, the last one an object read from its record.
TEST_P(FeatureDataset, IsCreatedOnceAndOpensAgainFromItsRecord) {
  const ISpatialReferencePtr reference = MakeSpatialReference(3857);
  IFeatureDatasetPtr water;
  ASSERT_OK(workspace_.Features()->CreateFeatureDataset(u"Water", reference, &water));
  EXPECT_EQ(TextOf(water, &IDataset::get_Name), u"Water");
  EXPECT_EQ(ValueOf(water, &IDataset::get_Type), qeltDTFeatureDataset);
  IFeatureDatasetPtr again;
  EXPECT_EQ(workspace_.Features()->CreateFeatureDataset(u"Water", reference, &again),
            kErrorDatasetAlreadyExists);
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &again));
  EXPECT_EQ(again, water) << "an open dataset is handed out again";
  const IDatasetEditInfoPtr editInfo(water);
  ASSERT_TRUE(editInfo);
  EXPECT_TRUE(FlagOf(editInfo, &IDatasetEditInfo::get_CanEdit));
  EXPECT_TRUE(FlagOf(editInfo, &IDatasetEditInfo::get_CanUndo));
  EXPECT_TRUE(FlagOf(editInfo, &IDatasetEditInfo::get_CanRedo));

  // Both variables hold the same object, so both have to be cleared before the reopen. With either
  // left set, the open below would no longer show that the dataset can be made from its stored
  // record alone.
  water = nullptr;
  again = nullptr;
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  EXPECT_TRUE(HaveSameCoordinateSystem(
      ObjectOf(IGeoDatasetPtr(water), &IGeoDataset::get_SpatialReference), reference));
  // Starts at a value that no count has, so a call that succeeds without writing its result can't
  // pass for a count of 0.
  int32_t count = -1;
  ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassCount(&count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(IWorkspacePtr(ObjectOf(water, &IDataset::get_Workspace)),
            IWorkspacePtr(workspace_.Get()));
  const IFeatureDatasetExtensionContainerPtr extensions(water);
  ASSERT_OK(extensions->get_ExtensionCount(&count));
  // The network module's, for utility and trace networks, where the catalog can hold networks.
  EXPECT_EQ(count, GetParam() == SchemaForm::kCatalog ? 2 : 0);
  // A kind for which the dataset has no extension is reported with an error of its own, in both
  // schema forms, and not as success with a null result.
  IFeatureDatasetExtensionPtr extension;
  EXPECT_EQ(extensions->FindExtension(qeltDTNetworkDataset, &extension),
            kErrorDatasetExtensionNotFound);

  IFeatureDatasetPtr missing;
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureDataset(u"Roads", &missing)));
  EXPECT_FALSE(missing);
}

/// A connection that writes feature datasets and then can't open them.
class UnopenedFeatureDatasets : public sqlite::SqliteWorkspace {
 public:
  // The creation is expected to return this very code, which shows that it opens what it wrote
  // through this virtual method and passes the failure on. The output is cleared first, so the
  // caller gets null along with the error.
  HRESULT OpenFeatureDataset(TextView, IFeatureDataset** dataset) override {
    RETURN_IF_FAILED(ClearOut(dataset));
    return E_OUTOFMEMORY;
  }
};

// The caller is told that the dataset failed, so neither its record nor its name may stay.
TEST_P(FeatureDataset, ADatasetThatCanNotBeOpenedOnceWrittenLeavesNothingStored) {
  // The creation runs on a connection of the failing class, while the checks use workspace_, whose
  // open is not overridden. A failed open there therefore says that nothing is stored, and not
  // that opening was made to fail.
  const auto failing = ConnectWith<UnopenedFeatureDatasets>(workspace_);
  IFeatureDatasetPtr water;
  EXPECT_EQ(failing->CreateFeatureDataset(u"Water", MakeSpatialReference(3857), &water),
            E_OUTOFMEMORY);
  EXPECT_FALSE(water);
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureDataset(u"Water", &water)));
  EXPECT_TRUE(CreateDataset(workspace_.Features(), u"Water")) << "the name is free";
}

// Pipes comes with no reference and Valves with 4326, yet both end up with the dataset's 3857:
// inside a dataset its reference wins over the one in the fields. Membership, order and rows are
// then checked again after a reopen.
TEST_P(FeatureDataset, KeepsTheClassesCreatedInsideWithItsSpatialReference) {
  const ISpatialReferencePtr reference = MakeSpatialReference(3857);
  IFeatureDatasetPtr water;
  ASSERT_OK(workspace_.Features()->CreateFeatureDataset(u"Water", reference, &water));
  IFeatureClassPtr pipes = CreatePoints(water, u"Pipes"), valves, refused;
  ASSERT_TRUE(pipes);
  ASSERT_OK(water->CreateFeatureClass(u"Valves", PointFields(MakeSpatialReference(4326)), nullptr,
                                      nullptr, qeltFTSimple, u"Shape", {}, &valves));
  // A simple edge needs a line to run along, and Shape holds points, so the type and the geometry
  // don't fit. The refused class must leave no trace; the list of members checked further down has
  // no Hydrants in it.
  EXPECT_EQ(water->CreateFeatureClass(u"Hydrants", PointFields(nullptr), nullptr, nullptr,
                                      qeltFTSimpleEdge, u"Shape", {}, &refused),
            kErrorFeatureTypeGeometryMismatch);
  EXPECT_FALSE(refused);
  for (const IFeatureClassPtr& made : {pipes, valves}) {
    EXPECT_TRUE(HaveSameCoordinateSystem(
        ObjectOf(IGeoDatasetPtr(made), &IGeoDataset::get_SpatialReference), reference));
    EXPECT_EQ(ObjectOf(made, &IFeatureClass::get_FeatureDataset), water);
  }
  InsertRow(ITablePtr(pipes), {{u"Name", Variant(u"main")}});
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"Pipes,Valves");

  // Classes and dataset are let go before the reopen, so the list, the row and the link from the
  // class to its dataset below come from storage.
  pipes = valves = nullptr;
  water = nullptr;
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"Pipes,Valves");
  IFeatureClassPtr again;
  ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(u"Pipes", &again));
  EXPECT_EQ(ReadRows(ITablePtr(again), u"Name"), (ValueRows{{Variant(u"main")}}));
  EXPECT_EQ(ObjectOf(again, &IFeatureClass::get_FeatureDataset), water);
  // A path with the dataset as its parent exists in the item catalog, so it is checked in that
  // form alone. The doubled backslash in the literal is one character: the path ends with
  // Water\Pipes.
  if (GetParam() == SchemaForm::kCatalog) {
    const IDataElementPtr definition =
        ObjectOf(IDatasetImplPtr(again), &IDatasetImpl::get_CatalogDefinition);
    const String path = TextOf(definition, &IDataElement::get_CatalogPath);
    EXPECT_TRUE(path.ends_with(u"Water\\Pipes")) << ToUtf8(path);
  }
}

// Editing is started on the workspace, not on the dataset, and the dataset has to report that it
// takes part. One operation spans two classes, so undo and redo must treat the two inserts as one
// step.
TEST_P(FeatureDataset, EditsItsClassesAsOneInTheWorkspaceSession) {
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  ASSERT_TRUE(water);
  const IFeatureClassPtr pipes = CreatePoints(water, u"Pipes");
  const IFeatureClassPtr valves = CreatePoints(water, u"Valves");
  ASSERT_TRUE(pipes && valves);
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  EXPECT_TRUE(FlagOf(IDatasetEditPtr(water), &IDatasetEdit::IsBeingEdited));
  ASSERT_OK(edit->StartEditOperation());
  InsertRow(ITablePtr(pipes), {{u"Name", Variant(u"main")}});
  InsertRow(ITablePtr(valves), {{u"Name", Variant(u"gate")}});
  ASSERT_OK(edit->StopEditOperation());
  // Adding both counts shows whether the classes move together: the sum is 2 after the operation
  // and 0 after one undo. If the undo reached just one of the classes, the sum would be 1.
  EXPECT_EQ(CountRows(ITablePtr(pipes)) + CountRows(ITablePtr(valves)), 2);
  ASSERT_OK(edit->UndoEditOperation());
  EXPECT_EQ(CountRows(ITablePtr(pipes)) + CountRows(ITablePtr(valves)), 0);
  ASSERT_OK(edit->RedoEditOperation());
  // Stops with saving, so the redone rows have to be there once the session is over; the read of
  // Valves below finds the gate that was undone and redone.
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_FALSE(FlagOf(IDatasetEditPtr(water), &IDatasetEdit::IsBeingEdited));
  EXPECT_EQ(ReadRows(ITablePtr(valves), u"Name"), (ValueRows{{Variant(u"gate")}}));
}

// A class opened after the dataset's cache was filled fills its own for the same extent.
TEST_P(FeatureDataset, FillsTheCacheOfEachClassOpenedWhileItsCacheIsInUse) {
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  ASSERT_TRUE(water);
  ASSERT_TRUE(CreatePoints(water, u"Pipes") && CreatePoints(water, u"Valves"));
  // The classes made above are let go with the dataset, so after the reopen no member is open.
  // Which of them opens before the fill and which after it is then decided by the calls to isFull.
  water = nullptr;
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  // Asks for the member through the dataset's container, so the first call for a name is also what
  // opens that class. The order of the calls is therefore part of the test.
  const auto isFull = [&](TextView name) {
    IFeatureClassPtr member;
    EXPECT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(name, &member));
    return FlagOf(ICachedClassImplPtr(member), &ICachedClassImpl::get_CacheIsFull);
  };
  // Besides finding the cache empty, this opens Pipes before the fill, while Valves stays unopened
  // until after it. The two names then stand for the two cases: a member that the fill reaches
  // directly, and one that has to fill its own when it is opened.
  EXPECT_FALSE(isFull(u"Pipes"));

  const ISpatialCacheManagerImplPtr cache(water);
  ASSERT_OK(
      cache->FillCache(MakeEnvelope({0, 0, 1000, 1000}, MakeSpatialReference(3857)), nullptr));
  EXPECT_TRUE(isFull(u"Pipes"));
  EXPECT_TRUE(isFull(u"Valves")) << "opened after the fill";
  // Emptying has to reach Valves as well, although its cache was filled by its own opening and not
  // by the call on the dataset.
  ASSERT_OK(cache->EmptyCache());
  EXPECT_FALSE(isFull(u"Pipes"));
  EXPECT_FALSE(isFull(u"Valves"));
}

// Lets go of the dataset first and the class second, and asks the registry of open datasets after
// each step. The class alone is enough to keep the dataset open.
TEST_P(FeatureDataset, LivesAsLongAsOneOfItsClassesIsHeld) {
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  ASSERT_TRUE(water);
  IFeatureClassPtr pipes = CreatePoints(water, u"Pipes");
  ASSERT_TRUE(pipes);
  water = nullptr;
  const IFeatureWorkspaceImplPtr registry(workspace_.Get());
  IFeatureDatasetPtr found;
  // S_OK means an open dataset was found and S_FALSE that there is none. Both are success codes,
  // so the exact value has to be compared; a plain check for success would pass in either case.
  EXPECT_EQ(registry->FindFeatureDataset(u"Water", &found), S_OK);
  EXPECT_EQ(found, ObjectOf(pipes, &IFeatureClass::get_FeatureDataset));
  // What the lookup returned is a reference like any other. Left set, it would keep the dataset
  // open and the last lookup would find it.
  found = nullptr;
  pipes = nullptr;
  EXPECT_EQ(registry->FindFeatureDataset(u"Water", &found), S_FALSE) << "both are let go";
}

// The features of a member's full spatial cache hold the member, and so the dataset, which holds
// the member. The cache stays while the caller holds either; once it holds neither, both go, in
// either order of letting go, and a cached feature still held keeps them, without the cache.
TEST_P(FeatureDataset, GoesWithAMemberWhoseFullCacheHoldsIt) {
  const IFeatureWorkspaceImplPtr registry(workspace_.Get());
  // The pointer that the lookup fills is local to the lambda and is released when it returns, so
  // asking whether the dataset is open doesn't keep it open.
  const auto isOpen = [&] {
    IFeatureDatasetPtr found;
    return registry->FindFeatureDataset(u"Water", &found) == S_OK;
  };
  const auto isFull = [](IFeatureClass* member) {
    return FlagOf(ICachedClassImplPtr(member), &ICachedClassImpl::get_CacheIsFull);
  };
  {
    // The block ends the lives of these pointers before the rounds start. Held any longer, they
    // would keep Water open and no round could see it go.
    IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
    const IFeatureClassPtr pipes = CreatePoints(water, u"Pipes");
    ASSERT_TRUE(pipes);
    for (const double x : {1.0, 2.0}) {
      InsertRow(ITablePtr(pipes), {{u"Shape", Variant(MakePoint(x, x))}});
    }
  }
  const IEnvelopePtr extent = MakeEnvelope({0, 0, 10, 10}, MakeSpatialReference(3857));
  // Four rounds: both orders of letting go, each without and with a cached feature still held. All
  // of them use the same stored dataset, so each round must end with it closed for the next one to
  // start clean.
  for (const bool datasetFirst : {false, true}) {
    for (const bool holdFeature : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << "dataset first " << datasetFirst << ", feature " << holdFeature);
      IFeatureDatasetPtr water;
      ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
      IFeatureClassPtr pipes;
      ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(u"Pipes", &pipes));
      ASSERT_OK(ISpatialCacheManagerImplPtr(water)->FillCache(extent, nullptr));
      IFeaturePtr held;
      if (holdFeature) {
        // Feature 1 was inserted at (1, 1), inside the extent of 0 to 10 that was just cached, so
        // what is held here is a feature that the cache covers.
        ASSERT_OK(pipes->GetFeature(1, &held));
      }
      if (datasetFirst) {
        water = nullptr;
        EXPECT_TRUE(isFull(pipes)) << "the member alone keeps its cache";
        pipes = nullptr;
      } else {
        pipes = nullptr;
        // Fetches the class again through the dataset, to see that the cache outlived the caller's
        // own pointer to the class. That makes a new reference, so it has to be cleared once more
        // before the dataset is let go.
        ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(u"Pipes", &pipes));
        EXPECT_TRUE(isFull(pipes)) << "the dataset alone keeps its member's cache";
        pipes = nullptr;
        water = nullptr;
      }
      // With no feature held, the dataset must be gone by now, whatever the order. A held feature
      // keeps its class, and the class keeps the dataset, so then it is still open.
      EXPECT_EQ(isOpen(), holdFeature);
      if (!held) continue;
      // Neither the class nor the dataset is held by the test here, just the feature, and a store
      // through it must still reach the table. Both rounds that hold a feature write to row 1,
      // which is why the count is 1 in the second of them too.
      ASSERT_OK(PutValueNamed(held, u"Name", Variant(u"stored")));
      ASSERT_OK(held->Store());
      EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Pipes WHERE Name = 'stored'"), "1");
      held = nullptr;
      EXPECT_FALSE(isOpen());
    }
  }
}

// A member in update mode counts on its dataset, and the rows that it keeps pending hold it, and so
// the dataset: once the caller has let go of both, in either order, the member writes them, as
// stopping would, and both go with the member's schema lock. A stored row still held keeps them,
// and what it stores is written, until it is let go.
TEST_P(FeatureDataset, AMemberInUpdateModeLetGoWritesWhatItKeepsPending) {
  const IFeatureWorkspaceImplPtr registry(workspace_.Get());
  const auto isOpen = [&] {
    IFeatureDatasetPtr found;
    return registry->FindFeatureDataset(u"Water", &found) == S_OK;
  };
  {
    IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
    const IFeatureClassPtr pipes = CreatePoints(water, u"Pipes");
    ASSERT_TRUE(pipes);
    InsertRow(ITablePtr(pipes), {{u"Shape", Variant(MakePoint(1, 1))}});
  }
  // A second connection to the same workspace, used to see the schema lock from outside: it can
  // take an exclusive lock on Pipes only once the first connection has let go of its own.
  const IWorkspaceSchemaLockImplPtr other(workspace_.OpenAnother());
  // Counts by SQL in the table and not through the class, since the question is what has been
  // written and not what the class has in memory.
  const auto named = [&](const std::string& name) {
    return workspace_.PlainSql("SELECT count(*) FROM Pipes WHERE Name = '" + name + "'");
  };
  int round = 0;
  for (const bool datasetFirst : {false, true}) {
    for (const bool holdRow : {false, true}) {
      SCOPED_TRACE(testing::Message() << "dataset first " << datasetFirst << ", row " << holdRow);
      // Each round writes a name of its own, so rows left by an earlier round can't make up the
      // count that this one expects.
      const std::string name = "round " + std::to_string(++round);
      IFeatureDatasetPtr water;
      ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
      IFeatureClassPtr pipes;
      ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(u"Pipes", &pipes));
      ASSERT_OK(ITableUpdatePtr(pipes)->StartUpdating());
      IFeaturePtr held;
      {
        // The changed row's pointer lives in this block alone, so its pending change has nothing
        // but the class to keep it. The new row goes to the outer variable, because half of the
        // rounds hold it for longer.
        IFeaturePtr feature;
        ASSERT_OK(pipes->GetFeature(1, &feature));
        ASSERT_OK(PutValueNamed(feature, u"Name", Variant(FromUtf8(name))));
        ASSERT_OK(feature->Store());
        ASSERT_OK(pipes->CreateFeature(&held));
        ASSERT_OK(PutValueNamed(held, u"Name", Variant(FromUtf8(name))));
        ASSERT_OK(held->Store());
      }
      if (!holdRow) held = nullptr;
      // Lets go of the dataset before the class in half of the rounds. In those, clearing it again
      // two lines below does nothing; in the others, that is where it goes.
      if (datasetFirst) water = nullptr;
      pipes = nullptr;
      water = nullptr;
      // Two rows carry the round's name, the changed row 1 and the row created in this round.
      // StopUpdating was never called, so finding both shows that letting go wrote them.
      EXPECT_EQ(named(name), "2");
      EXPECT_EQ(isOpen(), holdRow);
      if (held) {
        // The held row keeps the class open, and with it the class's schema lock, so the other
        // connection is refused. Once the row is gone, the same request succeeds.
        EXPECT_EQ(other->AcquireSchemaLock(u"Pipes", qeltExclusiveSchemaLock),
                  kErrorSchemaLockConflict);
        ASSERT_OK(PutValueNamed(held, u"Name", Variant(u"held")));
        ASSERT_OK(held->Store());
        EXPECT_EQ(named("held"), "1");
        ASSERT_OK(held->Delete());
        held = nullptr;
      }
      EXPECT_FALSE(isOpen());
      EXPECT_OK(other->AcquireSchemaLock(u"Pipes", qeltExclusiveSchemaLock));
      // Gives the exclusive lock back, so that the next round can open and update Pipes without
      // meeting it.
      other->FreeSchemaLock(u"Pipes");
    }
  }
  // One row was there at the start and each of the four rounds adds one. The two rounds that hold
  // their row delete it again, which leaves 1 + 4 - 2 = 3.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Pipes"), "3") << "the rows held were deleted";
}

// The same for a member whose full spatial cache holds features of it beside those that wait: the
// deletion of a cached feature, whose object the cache let go of, a store of a feature outside the
// cached extent, which it does not hold, and a feature stored into the extent once the caller let
// go of the dataset and the member, which the cache takes in.
TEST_P(FeatureDataset, AMemberWithAFullCacheLetGoWritesWhatItKeepsPending) {
  // Rows are inserted in the order west, middle, far, at 1, 5 and 20, so their ids are 1, 2 and 3.
  // The cached extent runs from 0 to 10 and holds the first two. Deleting id 2 therefore hits a
  // cached feature and leaves "west far", while id 3 lies outside and is renamed to farther.
  const struct {
    const char* label;
    int64_t id;
    bool deleted;
    bool storedLater;
    const char* stored;
  } cases[] = {
      {"a cached feature deleted", 2, true, false, "west far"},
      {"a feature outside the cache stored", 3, false, false, "west middle farther"},
      {"a feature stored into the cache later", 3, false, true, "west middle farther"},
  };
  for (const bool updating : {true, false}) {
    for (const auto& [label, id, deleted, storedLater, stored] : cases) {
      // Outside update mode, only the case that stores after everything was let go is run, so the
      // two loops give four runs: three while updating and one without.
      if (!updating && !storedLater) continue;
      SCOPED_TRACE(testing::Message() << label << (updating ? ", updating" : ""));
      // Each case changes or deletes the same three rows, so each gets a workspace of its own and
      // not the fixture's.
      TempWorkspace workspace(GetParam());
      {
        IFeatureDatasetPtr water = CreateDataset(workspace.Features(), u"Water");
        const IFeatureClassPtr pipes = CreatePoints(water, u"Pipes");
        ASSERT_TRUE(pipes);
        for (const auto& [name, x] : {std::pair{u"west", 1.0}, {u"middle", 5.0}, {u"far", 20.0}}) {
          InsertRow(ITablePtr(pipes),
                    {{u"Name", Variant(name)}, {u"Shape", Variant(MakePoint(x, x))}});
        }
      }
      const IFeatureWorkspaceImplPtr registry(workspace.Get());
      IFeatureDatasetPtr water;
      ASSERT_OK(workspace.Features()->OpenFeatureDataset(u"Water", &water));
      IFeatureClassPtr pipes;
      ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(u"Pipes", &pipes));
      ASSERT_OK(ISpatialCacheManagerImplPtr(water)->FillCache(
          MakeEnvelope({0, 0, 10, 10}, MakeSpatialReference(3857)), nullptr));
      if (updating) {
        ASSERT_OK(ITableUpdatePtr(pipes)->StartUpdating());
      }
      IFeaturePtr feature;
      ASSERT_OK(pipes->GetFeature(id, &feature));
      // In the third case the feature is left untouched and held until the class and the dataset
      // are let go. In the others it is changed now and released, so that from here on the class
      // alone keeps what is pending.
      if (!storedLater) {
        if (deleted) {
          ASSERT_OK(feature->Delete());
        } else {
          ASSERT_OK(PutValueNamed(feature, u"Name", Variant(u"farther")));
          ASSERT_OK(feature->Store());
        }
        feature = nullptr;
      }
      const IWorkspaceSchemaLockImplPtr other(workspace.OpenAnother());
      pipes = nullptr;
      water = nullptr;
      if (feature) {
        ASSERT_OK(PutValueNamed(feature, u"Name", Variant(u"farther")));
        // Moves the feature from (20, 20), outside the cached extent, to (2, 2), inside it. The
        // cache then takes in a feature at a time when the feature is the last thing that the test
        // holds.
        ASSERT_OK(feature->putref_Shape(MakePoint(2, 2)));
        ASSERT_OK(feature->Store());
        feature = nullptr;
      }
      IFeatureDatasetPtr found;
      EXPECT_EQ(registry->FindFeatureDataset(u"Water", &found), S_FALSE);
      // The names are joined in the order of the ids, so one text shows which rows are left and
      // how they are named, for example "west middle farther" after row 3 was renamed.
      EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Name, ' ') FROM "
                                   "(SELECT Name FROM Pipes ORDER BY OBJECTID)"),
                stored);
      EXPECT_OK(other->AcquireSchemaLock(u"Pipes", qeltExclusiveSchemaLock));
      other->FreeSchemaLock(u"Pipes");
    }
  }
}

// A member with a full cache in update mode that stores the features of a recycling search, each
// of which takes the place of the cached object of its id, and that stops updating and starts
// again, writes what waits once let go, and frees its lock, as any member does.
TEST_P(FeatureDataset, AMemberThatUpdatesAgainOrReplacesCachedFeaturesWritesThemWhenLetGo) {
  {
    IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
    const IFeatureClassPtr pipes = CreatePoints(water, u"Pipes");
    ASSERT_TRUE(pipes);
    for (const double x : {1.0, 2.0, 3.0}) {
      InsertRow(ITablePtr(pipes), {{u"Shape", Variant(MakePoint(x, x))}});
    }
  }
  const IWorkspaceSchemaLockImplPtr other(workspace_.OpenAnother());
  // The first round goes straight from StartUpdating to the stores, the second stops and starts
  // again before them. The names differ, so the second count of 3 can't be met by what the first
  // round wrote.
  for (const bool stoppedOnce : {false, true}) {
    SCOPED_TRACE(stoppedOnce ? "stopped once" : "updating");
    const std::string name = stoppedOnce ? "again" : "first";
    IFeatureDatasetPtr water;
    ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
    IFeatureClassPtr pipes;
    ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(u"Pipes", &pipes));
    ASSERT_OK(ISpatialCacheManagerImplPtr(water)->FillCache(
        MakeEnvelope({0, 0, 10, 10}, MakeSpatialReference(3857)), nullptr));
    ASSERT_OK(ITableUpdatePtr(pipes)->StartUpdating());
    if (stoppedOnce) {
      ASSERT_OK(ITableUpdatePtr(pipes)->StopUpdating());
      ASSERT_OK(ITableUpdatePtr(pipes)->StartUpdating());
    }
    {
      IFeatureCursorPtr cursor;
      // A null filter returns all three rows, and VARIANT_TRUE asks for a recycling cursor. Cursor
      // and feature live in this block because either, if still held, could keep the class from
      // being let go below.
      ASSERT_OK(pipes->Search(nullptr, VARIANT_TRUE, &cursor));
      IFeaturePtr feature;
      while (cursor->NextFeature(&feature) == S_OK && feature) {
        ASSERT_OK(PutValueNamed(feature, u"Name", Variant(FromUtf8(name))));
        ASSERT_OK(feature->Store());
      }
    }
    pipes = nullptr;
    water = nullptr;
    // The second StopUpdating is never called, so the three names reach the table only if the
    // class writes them as it goes.
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Pipes WHERE Name = '" + name + "'"), "3");
    IFeatureDatasetPtr found;
    EXPECT_EQ(workspace_.As<IFeatureWorkspaceImpl>()->FindFeatureDataset(u"Water", &found),
              S_FALSE);
    EXPECT_OK(other->AcquireSchemaLock(u"Pipes", qeltExclusiveSchemaLock));
    other->FreeSchemaLock(u"Pipes");
  }
}

// Asks Water for a class that belongs to Sewer while both are open. Water has to refuse it without
// taking it in, and each dataset then lives or goes with its own classes alone.
TEST_P(FeatureDataset, LeavesAClassOfAnotherDatasetWithItsOwn) {
  const ISpatialReferencePtr reference = MakeSpatialReference(3857);
  IFeatureDatasetPtr water, sewer;
  ASSERT_OK(workspace_.Features()->CreateFeatureDataset(u"Water", reference, &water));
  ASSERT_OK(workspace_.Features()->CreateFeatureDataset(u"Sewer", reference, &sewer));
  IFeatureClassPtr drains = CreatePoints(sewer, u"Drains");
  ASSERT_TRUE(drains);
  IObjectClassPtr found;
  EXPECT_EQ(IFeatureDatasetImplPtr(water)->get_ClassByNameRefreshSchemaEx(u"Drains", VARIANT_FALSE,
                                                                          &found),
            kErrorDatasetNotFound);
  EXPECT_FALSE(found);
  // The refused lookup must not have changed the class's parent: Drains still answers Sewer, and
  // Water still lists nothing. Had Water taken it in, the two lifetimes checked below would be
  // crossed.
  EXPECT_TRUE(IsSameObject(ObjectOf(IDAGChildPtr(drains), &IDAGChild::get_Parent), sewer));
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"");

  const IFeatureWorkspaceImplPtr registry(workspace_.Get());
  IFeatureDatasetPtr still;
  // Drains is still held here, yet Water goes at once, since the class keeps its own dataset and
  // no other.
  water = nullptr;
  EXPECT_EQ(registry->FindFeatureDataset(u"Water", &still), S_FALSE);
  sewer = nullptr;
  EXPECT_EQ(registry->FindFeatureDataset(u"Sewer", &still), S_OK) << "Drains keeps Sewer";
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(still)), u"Drains");
  still = nullptr;
  drains = nullptr;
  EXPECT_EQ(registry->FindFeatureDataset(u"Sewer", &still), S_FALSE) << "both are let go";
}

// A class that another connection made in the dataset since it opened is taken in when asked for,
// and then held as any other member: once the caller lets go of both, both go, with their locks.
TEST_P(FeatureDataset, GoesWithAClassThatAnotherConnectionMadeInIt) {
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  ASSERT_TRUE(water);
  IFeatureClassPtr pipes = CreatePoints(water, u"Pipes");
  const IWorkspacePtr other = workspace_.OpenAnother();
  {
    // The other connection's pointers live in this block, so that the locks taken through its
    // later requests are not mixed up with objects it still has open.
    IFeatureDatasetPtr theirs;
    ASSERT_OK(IFeatureWorkspacePtr(other)->OpenFeatureDataset(u"Water", &theirs));
    ASSERT_TRUE(CreatePoints(theirs, u"Lakes"));
  }
  IFeatureClassPtr lakes;
  // Water was opened before Lakes existed, so the class is asked for with the call that refreshes
  // the schema. The class that comes back must name the Water object already open as its dataset,
  // not a second one.
  ASSERT_OK(
      IFeatureDatasetImplPtr(water)->get_ClassByNameRefreshSchema(u"Lakes", VARIANT_FALSE, &lakes));
  ASSERT_TRUE(lakes);
  EXPECT_TRUE(IsSameObject(ObjectOf(lakes, &IFeatureClass::get_FeatureDataset), water));

  const IFeatureWorkspaceImplPtr registry(workspace_.Get());
  IFeatureDatasetPtr still;
  water = nullptr;
  pipes = nullptr;
  EXPECT_EQ(registry->FindFeatureDataset(u"Water", &still), S_OK) << "Lakes keeps Water";
  still = nullptr;
  lakes = nullptr;
  EXPECT_EQ(registry->FindFeatureDataset(u"Water", &still), S_FALSE) << "both are let go";
  const IWorkspaceSchemaLockImplPtr locks(other);
  // Takes an exclusive lock on the dataset and on both classes from the other connection. Success
  // for all three shows that the first connection kept no lock behind, not even for the class it
  // took in late.
  for (const char16_t* name : {u"Water", u"Pipes", u"Lakes"}) {
    EXPECT_OK(locks->AcquireSchemaLock(name, qeltExclusiveSchemaLock)) << ToUtf8(name);
    locks->FreeSchemaLock(name);
  }
}

// Checks a refused rename, a successful one, and a deletion, each first on the open object and
// later after a reopen or in the tables. Pipes keeps its own name through the rename; what changes
// for it is the parent part of its catalog path.
TEST_P(FeatureDataset, IsRenamedWithItsMembersAndDeletedWithNothingLeft) {
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  ASSERT_TRUE(water);
  IFeatureClassPtr pipes = CreatePoints(water, u"Pipes");
  ASSERT_TRUE(pipes);
  IFeatureDatasetPtr other = CreateDataset(workspace_.Features(), u"Sewer");
  ASSERT_TRUE(other);
  EXPECT_EQ(water->Rename(u"Sewer"), kErrorDatasetAlreadyExists);
  EXPECT_EQ(TextOf(water, &IDataset::get_Name), u"Water");
  ASSERT_OK(water->Rename(u"Mains"));
  EXPECT_EQ(TextOf(water, &IDataset::get_Name), u"Mains");
  pipes = nullptr;
  water = nullptr;
  other = nullptr;

  workspace_.Reopen();
  IFeatureDatasetPtr mains;
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureDataset(u"Water", &mains)));
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Mains", &mains));
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(mains)), u"Pipes");
  if (GetParam() == SchemaForm::kCatalog) {
    IFeatureClassPtr inside;
    ASSERT_OK(IFeatureClassContainerPtr(mains)->get_ClassByName(u"Pipes", &inside));
    const String path =
        TextOf(ObjectOf(IDatasetImplPtr(inside), &IDatasetImpl::get_CatalogDefinition),
               &IDataElement::get_CatalogPath);
    EXPECT_TRUE(path.ends_with(u"Mains\\Pipes")) << ToUtf8(path);
  }

  ASSERT_OK(mains->Delete());
  // The object stays usable enough to answer after its deletion: it says that it is deleted, and a
  // second Delete returns a specific error and doesn't start again.
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(mains), &IDatasetImpl::get_IsDeleted));
  EXPECT_EQ(mains->Delete(), kErrorObjectIsDeleted);
  mains = nullptr;
  workspace_.Reopen();
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureDataset(u"Mains", &mains)));
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name = 'Pipes'"), "0");
  // The catalog has one table for both names and so gives one count. The per-kind form keeps them
  // in two tables, and the two counts are joined as text, so nothing left reads "0" in the first
  // and "00" in the second.
  const std::string records =
      GetParam() == SchemaForm::kCatalog
          ? workspace_.PlainSql("SELECT count(*) FROM KIV_Items WHERE Name IN ('Mains', 'Pipes')")
          : workspace_.PlainSql("SELECT count(*) FROM KIV_FeatureDataset WHERE Name = 'Mains'") +
                workspace_.PlainSql("SELECT count(*) FROM KIV_ObjectClasses WHERE Name = 'Pipes'");
  EXPECT_EQ(records, GetParam() == SchemaForm::kCatalog ? "0" : "00");
}

// The dataset's item is rewritten before its members' paths; a failure among those takes it back
// too, and the caller's transaction goes on.
TEST_P(FeatureDataset, ARenameThatFailsInATransactionOfTheCallersLeavesNothingForItToCommit) {
  if (GetParam() != SchemaForm::kCatalog) GTEST_SKIP() << "only the catalog rewrites paths";
  const IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  CreatePoints(water, u"Pipes");
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON KIV_Items WHEN OLD.Name = 'Pipes' "
      "BEGIN SELECT RAISE(ABORT, 'no'); END");
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  // The rename must fail without ending the transaction that the caller started: it is still open
  // afterwards and can be committed. What it commits must not contain the half of the rename that
  // had worked.
  EXPECT_TRUE(FAILED(IDatasetPtr(water)->Rename(u"Sewer")));
  EXPECT_TRUE(FlagOf(transactions, &ITransactions::get_InTransaction));
  ASSERT_OK(transactions->CommitTransaction());

  EXPECT_EQ(TextOf(IDatasetPtr(water), &IDataset::get_Name), u"Water");
  // Looks for the new name in the paths as well as in the names, because a member's path would
  // carry it even if the dataset's own item had been put back.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_Items WHERE Name = 'Sewer' OR "
                                "Path LIKE '%Sewer%'"),
            "0");
}

// The records of its members go one by one; inside a caller's transaction too, a member that can't
// let go of its records brings back those of the others.
TEST_P(FeatureDataset, ADeletionThatFailsInATransactionOfTheCallersLeavesNothingForItToCommit) {
  const IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  CreatePoints(water, u"Pipes");
  CreatePoints(water, u"Valves");
  const std::string records =
      GetParam() == SchemaForm::kCatalog ? "KIV_Items" : "KIV_ObjectClasses";
  // Refuses the deletion of the record of Valves alone, so the records of Pipes can be deleted
  // before the failure comes. The count taken before and compared after the commit shows that
  // those came back.
  workspace_.PlainSql("CREATE TRIGGER refuse BEFORE DELETE ON " + records +
                      " WHEN OLD.Name = 'Valves' BEGIN SELECT RAISE(ABORT, 'no'); END");
  const std::string before = workspace_.PlainSql("SELECT count(*) FROM " + records);
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  EXPECT_TRUE(FAILED(IDatasetPtr(water)->Delete()));
  EXPECT_TRUE(FlagOf(transactions, &ITransactions::get_InTransaction));
  ASSERT_OK(transactions->CommitTransaction());

  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM " + records), before);
}

TEST_P(FeatureDataset, ARenameInATransactionOfTheCallersThatIsRolledBackLeavesItsOldName) {
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  IFeatureClassPtr pipes = CreatePoints(water, u"Pipes");
  // Captures pipes by reference, so the same lambda reads the object held now and the one opened
  // later. Without a definition it gives an empty string, which lets the comparisons hold where a
  // schema form has none.
  const auto pathOfPipes = [&] {
    IDataElementPtr definition;
    IDatasetImplPtr(pipes)->get_CatalogDefinition(&definition);
    return definition ? TextOf(definition, &IDataElement::get_CatalogPath) : String();
  };
  const String pipesPath = pathOfPipes();
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(IDatasetPtr(water)->Rename(u"Sewer"));
  ASSERT_OK(transactions->AbortTransaction());

  EXPECT_EQ(TextOf(IDatasetPtr(water), &IDataset::get_Name), u"Water");
  IFeatureDatasetPtr opened;
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &opened));
  // After the rollback the old name leads to the object that was renamed and still is held, not to
  // a second object for the same record.
  EXPECT_TRUE(IsSameObject(opened, water));
  EXPECT_TRUE(FAILED(workspace_.Features()->OpenFeatureDataset(u"Sewer", &opened)));
  EXPECT_EQ(pathOfPipes(), pipesPath);

  // A member's edit stored afterwards keeps the member where storage has it.
  ASSERT_OK(IClassSchemaEditPtr(pipes)->AlterAliasName(u"Conduits"));
  // The alias was altered after the rollback, which writes the class's record again. Reopening
  // shows that this write used the restored place of the class and not the one it had under Sewer.
  pipes = nullptr;
  water = nullptr;
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &opened));
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(opened)), u"Pipes");
  ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Pipes", &pipes));
  EXPECT_EQ(pathOfPipes(), pipesPath);
}

// A dataset opened under a name that a rollback takes back, as a rename of it by an object let go
// of since, or its creation, goes with the rollback, and so do the classes opened through it: the
// name opens what storage has under it, or nothing.
TEST_P(FeatureDataset, ADatasetOpenedUnderANameThatARollbackTakesBackIsLetGo) {
  // The two rounds differ in what the rollback leaves. Water is made before the transaction and
  // only its new name is taken back; Storm is made inside it and disappears altogether.
  for (const bool renamed : {true, false}) {
    SCOPED_TRACE(renamed ? "renamed" : "made");
    const String name = renamed ? u"Sewer" : u"Storm";
    const ITransactionsPtr transactions(workspace_.Get());
    IFeatureDatasetPtr made;
    if (renamed) {
      made = CreateDataset(workspace_.Features(), u"Water");
      ASSERT_TRUE(CreatePoints(made, u"Pipes"));
    }
    ASSERT_OK(transactions->StartTransaction());
    if (renamed) {
      ASSERT_OK(IDatasetPtr(made)->Rename(name));
    } else {
      made = CreateDataset(workspace_.Features(), name);
      ASSERT_TRUE(CreatePoints(made, u"Drains"));
    }
    // Lets go of the object that did the rename or the creation, so the open that follows has to
    // make a new one from what the transaction has written so far. That new object knows nothing
    // of an earlier name.
    made = nullptr;
    IFeatureDatasetPtr reopened;
    ASSERT_OK(workspace_.Features()->OpenFeatureDataset(name, &reopened));
    IFeatureClassPtr member;
    ASSERT_OK(workspace_.Features()->OpenFeatureClass(renamed ? u"Pipes" : u"Drains", &member));
    ASSERT_OK(transactions->AbortTransaction());

    EXPECT_TRUE(FlagOf(IDatasetImplPtr(member), &IDatasetImpl::get_IsDeleted));
    IFeatureDatasetPtr opened;
    EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureDataset(name, &opened)));
    if (!renamed) continue;
    ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &opened));
    // The object opened as Sewer must not be handed out for Water, even though it stands for the
    // same record and is still held. Water gets a new object, and its class works, as the insert
    // below shows.
    EXPECT_FALSE(IsSameObject(opened, reopened));
    EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(opened)), u"Pipes");
    IFeatureClassPtr pipes;
    ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Pipes", &pipes));
    EXPECT_TRUE(IsSameObject(ObjectOf(pipes, &IFeatureClass::get_FeatureDataset), opened));
    InsertRow(ITablePtr(pipes), {{u"Shape", Variant(MakePoint(1, 1))}});
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Pipes"), "1");
  }
}

// A class renamed in its dataset is registered under its new name only: once both are let go of,
// no open finds an object under the old one. Renamed in a transaction then rolled back, a class
// opened again under the new name goes with the rollback, and its dataset lists it again.
TEST_P(FeatureDataset, AClassRenamedInItLeavesNothingOpenUnderItsOldName) {
  // Both rounds use one workspace. The first leaves Valves2 in Water for good, and the second
  // opens that Water and adds Pipes, so the last list reads "Valves2,Pipes".
  for (const bool rolledBack : {false, true}) {
    SCOPED_TRACE(rolledBack ? "rolled back" : "kept");
    const String name = rolledBack ? u"Pipes" : u"Valves";
    const String renamed = name + u"2";
    IFeatureDatasetPtr water;
    if (rolledBack) {
      ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
    } else {
      water = CreateDataset(workspace_.Features(), u"Water");
    }
    IFeatureClassPtr member = CreatePoints(water, name);
    const ITransactionsPtr transactions(workspace_.Get());
    if (rolledBack) {
      ASSERT_OK(transactions->StartTransaction());
    }
    ASSERT_OK(IDatasetPtr(member)->Rename(renamed));
    member = nullptr;
    water = nullptr;
    IFeatureClassPtr found;
    // Nothing is held at this point, so the old name could only open through an entry left over in
    // the registry of open objects.
    EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureClass(name, &found)));
    ASSERT_OK(workspace_.Features()->OpenFeatureClass(renamed, &member));
    if (!rolledBack) continue;
    ASSERT_OK(transactions->AbortTransaction());

    EXPECT_TRUE(FlagOf(IDatasetImplPtr(member), &IDatasetImpl::get_IsDeleted));
    EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureClass(renamed, &found)));
    ASSERT_OK(workspace_.Features()->OpenFeatureClass(name, &found));
    ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
    EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"Valves2,Pipes");
    EXPECT_TRUE(IsSameObject(ObjectOf(found, &IFeatureClass::get_FeatureDataset), water));
  }
}

// Three tries to add: a class with another reference is refused as a mismatch, a table without
// shapes as not supported, and a class with the dataset's reference goes in with its rows.
TEST_P(FeatureDataset, TakesInAClassOfItsWorkspaceWithItsSpatialReference) {
  const ISpatialReferencePtr reference = MakeSpatialReference(3857);
  IFeatureDatasetPtr water;
  ASSERT_OK(workspace_.Features()->CreateFeatureDataset(u"Water", reference, &water));
  IFeatureClassPtr valves, wells;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Valves", PointFields(reference), nullptr, nullptr, qeltFTSimple, u"Shape", {}, &valves));
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Wells", PointFields(MakeSpatialReference(4326)), nullptr, nullptr, qeltFTSimple, u"Shape",
      {}, &wells));
  InsertRow(ITablePtr(valves), {{u"Name", Variant(u"gate")}});
  const IDatasetContainerPtr container(water);
  EXPECT_EQ(container->AddDataset(IDatasetPtr(wells)), kErrorSpatialReferenceMismatch);
  const ITablePtr notes = workspace_.CreateTable(u"Notes", {MakeOIDField(u"OBJECTID")});
  EXPECT_EQ(container->AddDataset(IDatasetPtr(notes)), kErrorNotSupported);
  ASSERT_OK(container->AddDataset(IDatasetPtr(valves)));
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"Valves");
  valves = wells = nullptr;
  water = nullptr;

  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"Valves");
  IFeatureClassPtr moved;
  ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(u"Valves", &moved));
  EXPECT_EQ(ReadRows(ITablePtr(moved), u"Name"), (ValueRows{{Variant(u"gate")}}));
  EXPECT_EQ(ObjectOf(moved, &IFeatureClass::get_FeatureDataset), water);
  // Adding a class that is a member already succeeds and changes nothing; the list below still has
  // it once.
  ASSERT_OK(IDatasetContainerPtr(water)->AddDataset(IDatasetPtr(moved))) << "it is in already";
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"Valves");
}

// The older tables keep no parent of a network, so there it stays where it is.
TEST_P(FeatureDataset, TakesInAGeometricNetworkWhereTheCatalogKeepsItsParent) {
  // Declared first and so destroyed last, after the network and dataset pointers of this test.
  const GraphDoubles doubles;
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  IFeatureDatasetPtr sewer = CreateDataset(workspace_.Features(), u"Sewer");
  ASSERT_TRUE(water && sewer);
  IGeometricNetworkPtr mains;
  ASSERT_OK(INetworkCollection2Ptr(sewer)->CreateGeometricNetworkEx(u"Mains", qeltNTUnspecified,
                                                                    VARIANT_FALSE, {}, 0, &mains));
  const auto networkCount = [](IFeatureDataset* dataset) {
    return ValueOf(INetworkCollectionPtr(dataset), &INetworkCollection::get_GeometricNetworkCount,
                   -1);
  };
  const bool inCatalog = GetParam() == SchemaForm::kCatalog;
  EXPECT_EQ(IDatasetContainerPtr(water)->AddDataset(IDatasetPtr(mains)), inCatalog ? S_OK : E_FAIL);
  EXPECT_EQ(networkCount(water), inCatalog ? 1 : 0);
  if (inCatalog) {
    IGeometricNetworkPtr moved;
    ASSERT_OK(INetworkCollectionPtr(water)->get_GeometricNetwork(0, &moved))
        << "it is found again by its own catalog item";
    // The network found in Water is a new object, not the one that was moved, and its parent is
    // Water. A caller who goes on working with a moved network has to fetch it again.
    EXPECT_NE(moved, mains);
    EXPECT_EQ(ImplementationOf<GeometricNetworkDouble>(moved)->FeatureDataset(),
              IUnknownPtr(water));
  }

  mains = nullptr;
  water = sewer = nullptr;
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Sewer", &sewer));
  // After the reopen the network is counted in exactly one of the two datasets: Water with the
  // catalog, Sewer with the per-kind tables.
  EXPECT_EQ(networkCount(water), inCatalog ? 1 : 0);
  EXPECT_EQ(networkCount(sewer), inCatalog ? 0 : 1);
}

/// A storage that keeps the classes of a feature dataset together, and hears which go together.
class PairingWorkspace : public Implements<sqlite::SqliteWorkspace, IWorkspaceClassPairing> {
 public:
  // Notes the member that is in the dataset already first and the class that joins it second, as
  // in "Valves+Wells".
  HRESULT PairClasses(TextView memberName, TextView movedName) override {
    pairs.push_back(String(memberName) + u"+" + String(movedName));
    return S_OK;
  }
  std::vector<String> pairs;
};

TEST_P(FeatureDataset, TellsItsStorageWhichClassAMovedOneJoins) {
  // The fixture's connection is closed because this test opens the same path through its own
  // workspace class, whose pairing interface the dataset is expected to find.
  workspace_.Close();
  const auto storage = MakeObject<PairingWorkspace>();
  ASSERT_OK(storage->put_ConnectionProperties(
      MakePropertySet({{sqlite::kDatabaseProperty, workspace_.Path()}})));
  storage->put_PathName(workspace_.Path());
  ASSERT_OK(storage->Connect());
  const ISpatialReferencePtr reference = MakeSpatialReference(3857);
  IFeatureDatasetPtr water;
  ASSERT_OK(storage->CreateFeatureDataset(u"Water", reference, &water));
  // Valves joins an empty dataset, so there is no class to pair it with and no call. Wells joins
  // after it, and that gives the single pair that is expected.
  for (const char16_t* name : {u"Valves", u"Wells"}) {
    IFeatureClassPtr moving;
    ASSERT_OK(storage->CreateFeatureClass(name, PointFields(reference), nullptr, nullptr,
                                          qeltFTSimple, u"Shape", {}, &moving));
    ASSERT_OK(IDatasetContainerPtr(water)->AddDataset(IDatasetPtr(moving)));
  }
  EXPECT_EQ(storage->pairs, std::vector<String>{u"Valves+Wells"}) << "the first had no partner";
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"Valves,Wells");
  // The dataset belongs to this connection and is let go before the connection is closed by hand.
  water = nullptr;
  storage->Disconnect();
}

ISpatialReferencePtr ReferenceOf(IUnknown* dataset) {
  return ObjectOf(IGeoDatasetPtr(dataset), &IGeoDataset::get_SpatialReference);
}

/// The first feature's shape as it is read back.
IGeometryPtr FirstShape(IFeatureClass* featureClass) {
  IFeaturePtr feature;
  // Reads the row with OBJECTID 1, the first that a new class gives out. If it can't be read, the
  // expectation fails and the caller gets a null shape.
  EXPECT_OK(featureClass->GetFeature(1, &feature));
  IGeometryPtr shape;
  if (feature) {
    EXPECT_OK(feature->get_Shape(&shape));
  }
  return shape;
}

// Takes the reference from a geometry that was read back, not from the class. The two are kept
// apart so that a test can see a class with a new reference whose shapes still come out with the
// old one.
ISpatialReferencePtr ShapeReferenceOf(IFeatureClass* featureClass) {
  const IGeometryPtr shape = FirstShape(featureClass);
  return shape ? ObjectOf(shape, &IGeometry::get_SpatialReference) : nullptr;
}

// Adds one point at (10, 20) to a new class Pipes. Those numbers come back in later checks, such
// as an XMin of 10 after a change of reference or a YMax of 20 for the dataset's extent. Returns
// null if the class could not be made.
IFeatureClassPtr CreatePipes(IFeatureDataset* dataset) {
  IFeatureClassPtr pipes = CreatePoints(dataset, u"Pipes");
  if (!pipes) return nullptr;
  IFeaturePtr feature;
  EXPECT_OK(pipes->CreateFeature(&feature));
  EXPECT_OK(feature->putref_Shape(MakePoint(10, 20)));
  EXPECT_OK(feature->Store());
  return pipes;
}

TEST_P(FeatureDataset, ItsStoredDefinitionsKeepTheItemsPathsThroughASchemaChange) {
  if (GetParam() != SchemaForm::kCatalog) GTEST_SKIP() << "only the item catalog keeps a path";
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  ASSERT_TRUE(CreatePipes(water));
  // Reads both definitions from the catalog's records and not from the open objects, so it shows
  // what a change of schema has written. A space follows each path, which explains the one at the
  // end of the expected text.
  const auto storedPaths = [&] {
    std::string paths;
    for (const auto& [type, name] : {std::pair{kFeatureDatasetItemType, u"Water"},
                                     std::pair{kFeatureClassItemType, u"Pipes"}}) {
      IDataElementPtr definition;
      EXPECT_OK(KivCatalogUtil::ReadDefinition(workspace_.Get(), type, name, &definition));
      paths += ToUtf8(TextOf(definition, &IDataElement::get_CatalogPath)) + " ";
    }
    return paths;
  };
  ASSERT_EQ(storedPaths(), "\\Water \\Water\\Pipes ");

  // Opened from the file, not held since their creation.
  water = nullptr;
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  IFeatureClassPtr pipes;
  ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(u"Pipes", &pipes));
  // Two changes that differ in reach: a new field concerns the class alone, a new reference the
  // dataset and its member. The stored paths must read the same after both.
  ASSERT_OK(ITablePtr(pipes)->AddField(MakeField(u"Depth", qeltFieldTypeDouble)));
  ASSERT_OK(IGeoDatasetSchemaEdit2Ptr(water)->AlterSpatialReference(MakeSpatialReference(3395)));
  EXPECT_EQ(storedPaths(), "\\Water \\Water\\Pipes ");
}

// Checks the new reference at three levels, on the dataset, on its class and on a shape read back,
// first on the open objects and then after a reopen. The coordinates are not projected: the point
// stored with an x of 10 still has 10 under the new reference.
TEST_P(FeatureDataset, KeepsANewSpatialReferenceAcrossAReopen) {
  const ISpatialReferencePtr wanted = MakeSpatialReference(3395);
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  ASSERT_TRUE(water);
  IFeatureClassPtr pipes = CreatePipes(water);
  ASSERT_OK(IGeoDatasetSchemaEdit2Ptr(water)->AlterSpatialReference(wanted));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(water), wanted));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(pipes), wanted));
  EXPECT_TRUE(HaveSameCoordinateSystem(ShapeReferenceOf(pipes), wanted));

  pipes = nullptr;
  water = nullptr;
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(water), wanted));
  ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(u"Pipes", &pipes));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(pipes), wanted)) << "the member stored it too";
  EXPECT_TRUE(HaveSameCoordinateSystem(ShapeReferenceOf(pipes), wanted));
  EXPECT_EQ(ExtentOf(FirstShape(pipes)).XMin, 10)
      << "the grid stayed, so the stored shape reads as it was written";
}

// Inside a transaction of the caller's that is then rolled back, storage keeps the former
// reference, and so do the open dataset and its members.
TEST_P(FeatureDataset, TakesItsFormerSpatialReferenceBackWithARolledBackTransaction) {
  const ISpatialReferencePtr former = MakeSpatialReference(3857);
  const ISpatialReferencePtr wanted = MakeSpatialReference(3395);
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  ASSERT_TRUE(water);
  IFeatureClassPtr pipes = CreatePipes(water);
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(IGeoDatasetSchemaEdit2Ptr(water)->AlterSpatialReference(wanted));
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(water), former));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(pipes), former));
  EXPECT_TRUE(HaveSameCoordinateSystem(ShapeReferenceOf(pipes), former));
  EXPECT_EQ(ExtentOf(FirstShape(pipes)).XMin, 10);

  // The same change again, now outside a transaction. It has to work on the objects that went
  // through the rollback and has to last over a reopen.
  ASSERT_OK(IGeoDatasetSchemaEdit2Ptr(water)->AlterSpatialReference(wanted));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(water), wanted));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(pipes), wanted));
  pipes = nullptr;
  water = nullptr;
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(water), wanted));
}

/// A feature dataset's extension that notes each spatial reference that it is told of.
class HearingExtension final
    : public Implements<IFeatureDatasetExtension, IFeatureDatasetExtensionImpl> {
 public:
  // Apart from the change of reference, this class answers its calls with success and a cleared
  // result, so it claims no classes, takes no part in editing and leaves the dataset's own
  // behaviour as it is.
  HRESULT Init(IFeatureDataset*) override { return S_OK; }
  HRESULT OnClassOpened(qeltDatasetType, IFeatureClassName*) override { return S_OK; }
  HRESULT FindDatasetOfClass(qeltDatasetType, IFeatureClassName*, IDataset** dataset) override {
    return ClearOut(dataset);
  }
  HRESULT get_ContainsClass(qeltDatasetType, IFeatureClassName*, VARIANT_BOOL* contains) override {
    return ClearOut(contains);
  }
  HRESULT get_CoversDataset(qeltDatasetType, TextView, VARIANT_BOOL* covers) override {
    return ClearOut(covers);
  }
  HRESULT get_NeedsDeepOpen(VARIANT_BOOL* value) override { return ClearOut(value); }
  HRESULT get_PrivateDatasetNames(qeltDatasetType, IEnumBSTR** names) override {
    return ClearOut(names);
  }
  HRESULT get_TakesPartInEditing(VARIANT_BOOL* value) override { return ClearOut(value); }
  HRESULT SpatialReferenceChanged(ISpatialReference* reference, VARIANT_BOOL) override {
    // Stores a counted pointer, so the reference lives on for the checks at the end of the test.
    heard.emplace_back(reference);
    return S_OK;
  }
  HRESULT DatabaseStateChanged() override { return S_OK; }
  HRESULT RefreshCache(qeltDatasetType, TextView, TextView) override { return S_OK; }

  // Kept in the order of the calls; the test expects the new reference at index 0 and the former
  // one at index 1.
  std::vector<ISpatialReferencePtr> heard;
};

// The extensions that heard of the new reference hear of the former one again when the caller's
// transaction is rolled back, as the dataset takes it back.
TEST(FeatureDatasetSpatialReference, ItsExtensionsHearOfTheFormerOneWithARolledBackTransaction) {
  const TempWorkspace workspace(SchemaForm::kPerKind);
  workspace.PlainSql(
      "INSERT INTO KIV_ExtensionDatasets (DatasetType, Name, DatasetID) VALUES (22, 'Parcels', 5)");
  // Declared before the registration, whose factory captures it by reference. Locals are destroyed
  // in reverse order, so the registration ends while this object still exists.
  const auto extension = MakeObject<HearingExtension>();
  const ClassRegistration fabric =
      RegisterDatasetExtension(kCadastralFabricExtensionClass,
                               std::make_shared<DatasetExtensionScript>(DatasetExtensionScript{
                                   .type = qeltDTCadastralFabric,
                                   .featureDatasetExtension = [&](IFeatureDatasetExtension** made) {
                                     return Answer(made, extension);
                                   }}));
  const ISpatialReferencePtr former = MakeSpatialReference(3857);
  const ISpatialReferencePtr wanted = MakeSpatialReference(3395);
  IFeatureDatasetPtr water = CreateDataset(workspace.Features(), u"Water");
  ASSERT_TRUE(water);
  const ITransactionsPtr transactions = workspace.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(IGeoDatasetSchemaEdit2Ptr(water)->AlterSpatialReference(wanted));
  // The size is asserted before and after the rollback. That ties each call to its step, and it
  // also guards the indexing below from reading past the end.
  ASSERT_EQ(extension->heard.size(), 1u);
  ASSERT_OK(transactions->AbortTransaction());
  ASSERT_EQ(extension->heard.size(), 2u);
  EXPECT_TRUE(HaveSameCoordinateSystem(extension->heard[0], wanted));
  EXPECT_TRUE(HaveSameCoordinateSystem(extension->heard[1], former));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(water), former));
}

// A member whose record can't be written leaves the dataset and every member as they were.
TEST_P(FeatureDataset, KeepsItsSpatialReferenceWhenAMemberCantStoreTheNewOne) {
  const ISpatialReferencePtr former = MakeSpatialReference(3857);
  IFeatureDatasetPtr water;
  ASSERT_OK(workspace_.Features()->CreateFeatureDataset(u"Water", former, &water));
  IFeatureClassPtr pipes = CreatePipes(water);
  // Refuses updates in the table of shape columns, so the change of reference fails at the
  // member's record and has to be taken back for the dataset too.
  workspace_.PlainSql(
      "CREATE TRIGGER keep BEFORE UPDATE ON KIV_ShapeColumns BEGIN SELECT RAISE(ABORT, 'no'); END");

  EXPECT_FALSE(Succeeded(
      IGeoDatasetSchemaEdit2Ptr(water)->AlterSpatialReference(MakeSpatialReference(3395))));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(water), former));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(pipes), former));

  // The trigger is removed before the reopen, so the references read afterwards show what storage
  // holds without it in the way.
  workspace_.PlainSql("DROP TRIGGER keep");
  pipes = nullptr;
  water = nullptr;
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(water), former));
  ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(u"Pipes", &pipes));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(pipes), former));
}

// The catalog item that can't be written leaves the dataset as it was, in memory and stored.
TEST(FeatureDatasetSpatialReference, IsNotChangedWhenItsCatalogItemCantBeWritten) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  const ISpatialReferencePtr former = MakeSpatialReference(3857);
  IFeatureDatasetPtr water;
  ASSERT_OK(workspace.Features()->CreateFeatureDataset(u"Water", former, &water));
  // In this form the refused write is that of the items themselves. The checks then cover the open
  // dataset, the definition that it holds in memory and, after a reopen, the stored one.
  workspace.PlainSql(
      "CREATE TRIGGER keep BEFORE UPDATE ON KIV_Items BEGIN SELECT RAISE(ABORT, 'no'); END");

  EXPECT_FALSE(Succeeded(
      IGeoDatasetSchemaEdit2Ptr(water)->AlterSpatialReference(MakeSpatialReference(3395))));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(water), former));
  const IDEGeoDatasetPtr definition(
      ObjectOf(IDatasetImplPtr(water), &IDatasetImpl::get_CatalogDefinition));
  EXPECT_TRUE(
      HaveSameCoordinateSystem(ObjectOf(definition, &IDEGeoDataset::get_SpatialReference), former));

  workspace.PlainSql("DROP TRIGGER keep");
  water = nullptr;
  workspace.Reopen();
  ASSERT_OK(workspace.Features()->OpenFeatureDataset(u"Water", &water));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(water), former));
}

// How many records a dataset named Water with the classes Pipes and Valves has, and how many tables
// and shape columns those classes have.
std::string StoredParts(const TempWorkspace& workspace, SchemaForm form) {
  // Builds a text such as "0 records, 0 tables". Each number is a sum over the dataset and its
  // classes, so a deletion that stopped half way gives neither the text from before nor the one
  // with zeros.
  return workspace.PlainSql(
             form == SchemaForm::kCatalog
                 ? "SELECT count(*) FROM KIV_Items WHERE Name IN ('Water', 'Pipes', 'Valves')"
                 : "SELECT (SELECT count(*) FROM KIV_FeatureDataset WHERE Name = 'Water') + "
                   "(SELECT count(*) FROM KIV_ObjectClasses WHERE Name IN ('Pipes', 'Valves'))") +
         " records, " +
         workspace.PlainSql(
             "SELECT (SELECT count(*) FROM sqlite_master WHERE name IN ('Pipes', "
             "'Valves', 'Pipes$shapes', 'Valves$shapes')) + (SELECT count(*) FROM "
             "KIV_ShapeColumns WHERE TableName IN ('Pipes', 'Valves'))") +
         " tables";
}

TEST_P(FeatureDataset, ADeathWhileItIsDeletedLeavesAllOfItOrNone) {
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  ASSERT_TRUE(water);
  ASSERT_TRUE(CreatePoints(water, u"Pipes"));
  ASSERT_TRUE(CreatePoints(water, u"Valves"));
  water = nullptr;
  // Keeps the file with the whole dataset in it. Each simulated death starts from this copy, which
  // the check puts back when it is done.
  workspace_.KeepCopy();
  const std::string whole = StoredParts(workspace_, GetParam());
  // The first lambda is the work that is interrupted and the second looks at the file after each
  // try. A diedAt of 0 stands for the run that got through, where everything must be gone; after a
  // death, either everything or nothing may be left.
  const int deaths = DieAtEachWrite(
      [&] {
        workspace_.Reopen();
        IFeatureDatasetPtr opened;
        ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &opened));
        ASSERT_OK(opened->Delete());
      },
      [&](int diedAt) {
        const std::string left = StoredParts(workspace_, GetParam());
        if (diedAt == 0) {
          EXPECT_EQ(left, "0 records, 0 tables");
        } else {
          EXPECT_THAT(left, testing::AnyOf(whole, "0 records, 0 tables"))
              << "died at write " << diedAt;
        }
        workspace_.PutBackCopy();
      });
  // Makes sure that the deletion really was interrupted at several writes. Without this, a
  // deletion that was never cut short would pass the checks above without testing anything.
  EXPECT_GT(deaths, 3);
}

// A notice that fails after the deletion is stored must not leave the members behind.
TEST(FeatureDatasetDeletion, GoesOnPastAnExtensionThatFailsToHearOfIt) {
  const TempWorkspace workspace(SchemaForm::kPerKind);
  workspace.PlainSql(
      "INSERT INTO KIV_ExtensionDatasets (DatasetType, Name, DatasetID) VALUES (22, 'Parcels', 5)");
  // A code of the test's own, so that the result of Delete can be recognised as the one that the
  // extension gave.
  constexpr HRESULT kDeaf = AsResult(0x80040999);
  int told = 0;
  const ClassRegistration fabric = RegisterDatasetExtension(
      kCadastralFabricExtensionClass,
      std::make_shared<DatasetExtensionScript>(DatasetExtensionScript{
          .type = qeltDTCadastralFabric, .featureDatasetDeleted = [&](IFeatureDataset*) {
            ++told;
            return kDeaf;
          }}));
  IFeatureDatasetPtr water = CreateDataset(workspace.Features(), u"Water");
  ASSERT_TRUE(water);
  IFeatureClassPtr pipes = CreatePoints(water, u"Pipes");
  ASSERT_TRUE(pipes);
  pipes = nullptr;

  // The result is the extension's failure, yet the deletion is complete: the object says it is
  // deleted, and the table and the record are gone. A failing result here does not mean that the
  // dataset is still there.
  EXPECT_EQ(water->Delete(), kDeaf);
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(water), &IDatasetImpl::get_IsDeleted));
  EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM sqlite_master WHERE name = 'Pipes'"), "0");
  EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM KIV_FeatureDataset"), "0");
}

// Storage keeps nothing of what a caller's transaction created and then rolled back, so no name of
// it opens, even while its objects are held, and each can be made again.
TEST_P(FeatureDataset, NothingCreatedInATransactionThatIsRolledBackOpens) {
  const ISpatialReferencePtr reference = MakeSpatialReference(3857);
  // Makes one of each kind and returns them together, so the first set can be held through the
  // rollback and then compared with a second. The relationship class comes last because it needs
  // both the classes that it joins.
  const auto createAll = [&] {
    struct {
      IFeatureDatasetPtr water;
      IFeatureClassPtr valves;
      ITablePtr checks;
      IRelationshipClassPtr valveChecks;
    } made;
    made.water = CreateDataset(workspace_.Features(), u"Water");
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(u"Valves", PointFields(reference), nullptr,
                                                        nullptr, qeltFTSimple, u"Shape", {},
                                                        &made.valves));
    made.checks = workspace_.CreateTable(
        u"Checks", {MakeOIDField(u"OBJECTID"), MakeField(u"ValveID", qeltFieldTypeInteger)},
        kObjectClass);
    EXPECT_OK(workspace_.Features()->CreateRelationshipClass(
        u"ValveChecks", IObjectClassPtr(made.valves), IObjectClassPtr(made.checks), u"checked by",
        u"checks", qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE,
        VARIANT_FALSE, nullptr, u"OBJECTID", u"", u"ValveID", u"", &made.valveChecks));
    return made;
  };
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  // Held on purpose until the end of the test: objects that are still alive must not let a name
  // open that storage no longer has.
  const auto held = createAll();
  ASSERT_TRUE(held.water && held.valves && held.checks && held.valveChecks);
  ASSERT_OK(transactions->AbortTransaction());

  IFeatureDatasetPtr dataset;
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureDataset(u"Water", &dataset)));
  IFeatureClassPtr featureClass;
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureClass(u"Valves", &featureClass)));
  ITablePtr table;
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenTable(u"Checks", &table)));
  IRelationshipClassPtr relationshipClass;
  EXPECT_FALSE(
      Succeeded(workspace_.Features()->OpenRelationshipClass(u"ValveChecks", &relationshipClass)));

  const auto again = createAll();
  ASSERT_TRUE(again.water && again.valves && again.checks && again.valveChecks);
  // The dataset made the second time is a new object although the rolled back one is still held,
  // and from then on the name leads to the new one.
  EXPECT_NE(again.water, held.water);
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &dataset));
  EXPECT_EQ(dataset, again.water);
  ASSERT_OK(workspace_.Features()->OpenTable(u"Checks", &table));
  EXPECT_EQ(table, again.checks);
}

// A class created in a dataset inside a caller's transaction that is then rolled back is a member
// no more, and its name is free.
TEST_P(FeatureDataset, ListsNoClassWhoseCreationIsRolledBack) {
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  ASSERT_TRUE(water);
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  const IFeatureClassPtr valves = CreatePoints(water, u"Valves");
  ASSERT_TRUE(valves);
  ASSERT_OK(transactions->AbortTransaction());

  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"");
  // The class object outlives the rollback because the test holds it, but it counts as deleted.
  // The dataset was made before the transaction and stays, with an empty list and the name free.
  EXPECT_TRUE(FlagOf(IDatasetImplPtr(valves), &IDatasetImpl::get_IsDeleted));
  IFeatureClassPtr opened;
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureClass(u"Valves", &opened)));
  EXPECT_TRUE(CreatePoints(water, u"Valves"));
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"Valves");
}

// Runs the fixture's tests once for each schema form. The test framework expands this when it
// starts up, after all tests have been registered, so the tests defined further down with the same
// fixture are included.
INSTANTIATE_TEST_SUITE_P(BothForms, FeatureDataset, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath

namespace morvath {
namespace {

// The workspace itself serves as the container to move into. The class object held before the move
// is retired by it, and a caller has to open the class again by name to go on.
TEST_P(FeatureDataset, LetsAClassMoveBackOutToTheWorkspaceWhileItIsOpen) {
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  ASSERT_TRUE(water);
  IFeatureClassPtr valves = CreatePoints(water, u"Valves");
  ASSERT_TRUE(valves);
  ASSERT_OK(IDatasetContainerPtr(workspace_.Get())->AddDataset(IDatasetPtr(valves)));
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"") << "the open dataset let it go";
  IFeatureClassPtr opened;
  ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Valves", &opened));
  EXPECT_NE(opened, valves) << "the object that was a member is retired";
  EXPECT_FALSE(ObjectOf(opened, &IFeatureClass::get_FeatureDataset));

  // Adds the newly opened object, not the retired one, and the dataset that let the class go has
  // to accept it again. The reopen then shows that the last move was stored.
  ASSERT_OK(IDatasetContainerPtr(water)->AddDataset(IDatasetPtr(opened)));
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"Valves") << "and takes it in again";
  valves = opened = nullptr;
  water = nullptr;
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &water));
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"Valves");
}

// A class that moved out while the dataset was open keeps its retired object in its slot; nothing
// the dataset tells of its members comes from it any more.
TEST_P(FeatureDataset, TellsNothingOfAClassThatMovedOutWhileItWasOpen) {
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  ASSERT_TRUE(water);
  IFeatureClassPtr pipes = CreatePipes(water);
  IFeatureClassPtr valves = CreatePoints(water, u"Valves");
  ASSERT_TRUE(pipes && valves);
  IFeaturePtr far;
  ASSERT_OK(valves->CreateFeature(&far));
  // Lies far beyond the one point of Pipes at (10, 20). If the class that moved out still counted,
  // the extent would reach 5000 and 7000 and not 10 and 20.
  ASSERT_OK(far->putref_Shape(MakePoint(5000, 7000)));
  ASSERT_OK(far->Store());
  ASSERT_OK(IDatasetContainerPtr(workspace_.Get())->AddDataset(IDatasetPtr(valves)));

  IEnvelopePtr extent;
  ASSERT_OK(IGeoDatasetPtr(water)->get_Extent(&extent));
  EXPECT_EQ(ExtentOf(extent).XMax, 10) << "only the pipes are left in it";
  EXPECT_EQ(ExtentOf(extent).YMax, 20);

  ASSERT_OK(IDatasetContainerPtr(workspace_.Get())->AddDataset(IDatasetPtr(pipes)));
  // Starts as true so that the check below can tell a cleared result from one that was never
  // written. With no member left there is nothing to ask, which the call reports as S_FALSE.
  VARIANT_BOOL all64 = VARIANT_TRUE;
  EXPECT_EQ(IDatasetImplPtr(water)->get_HasOID64(&all64), S_FALSE) << "it has no member now";
  EXPECT_FALSE(all64);
  ASSERT_OK(IGeoDatasetPtr(water)->get_Extent(&extent));
  EXPECT_TRUE(FlagOf(extent, &IEnvelope::get_IsEmpty));
}

// Opened by its name through the workspace, a class of a feature dataset is the dataset's member,
// whether the dataset is open or not; so the open dataset hears of what becomes of it.
TEST_P(FeatureDataset, GivesAClassOpenedThroughTheWorkspaceItsDataset) {
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  ASSERT_TRUE(water);
  for (const char16_t* name : {u"Pipes", u"Valves", u"Mains"})
    ASSERT_TRUE(CreatePoints(water, name));
  water = nullptr;
  workspace_.Reopen();

  IFeatureClassPtr pipes;
  ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Pipes", &pipes));
  // The test never opened the dataset by name; it comes from the class. The steps below show that
  // it is the same object that an open by name gives, and that it holds the same class object as
  // its member.
  water = ObjectOf(pipes, &IFeatureClass::get_FeatureDataset);
  ASSERT_TRUE(water) << "the dataset was not open";
  EXPECT_EQ(NameOf(IDatasetPtr(water)), u"Water");
  IFeatureDatasetPtr again;
  ASSERT_OK(workspace_.Features()->OpenFeatureDataset(u"Water", &again));
  EXPECT_EQ(again, water);
  IFeatureClassPtr member;
  ASSERT_OK(IFeatureClassContainerPtr(water)->get_ClassByName(u"Pipes", &member));
  EXPECT_EQ(member, pipes);

  IFeatureClassPtr valves, mains;
  ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Valves", &valves));
  EXPECT_EQ(ObjectOf(valves, &IFeatureClass::get_FeatureDataset), water) << "the dataset is open";
  // One class is deleted and another renamed, each opened through the workspace and not through
  // the dataset. The open dataset has to follow both: of Pipes, Valves and Mains it then lists
  // "Pipes,Ducts".
  ASSERT_OK(IDatasetPtr(valves)->Delete());
  ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Mains", &mains));
  ASSERT_OK(IDatasetPtr(mains)->Rename(u"Ducts"));
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"Pipes,Ducts");
  IEnvelopePtr extent;
  EXPECT_OK(IGeoDatasetPtr(water)->get_Extent(&extent));
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE)) << "no member is missing from the session";
  ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
}

// Taken in inside a transaction of the caller's that is then rolled back, a class at the root is
// the open one again, with the relationship class it takes part in.
TEST_P(FeatureDataset, KeepsOutAClassWhoseMoveInIsRolledBack) {
  const ISpatialReferencePtr reference = MakeSpatialReference(3857);
  IFeatureDatasetPtr water;
  ASSERT_OK(workspace_.Features()->CreateFeatureDataset(u"Water", reference, &water));
  IFeatureClassPtr valves;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Valves", PointFields(reference), nullptr, nullptr, qeltFTSimple, u"Shape", {}, &valves));
  const ITablePtr checks = workspace_.CreateTable(
      u"Checks", {MakeOIDField(u"OBJECTID"), MakeField(u"ValveID", qeltFieldTypeInteger)},
      kObjectClass);
  IRelationshipClassPtr valveChecks;
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"ValveChecks", IObjectClassPtr(valves), IObjectClassPtr(checks), u"checked by", u"checks",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"OBJECTID", u"", u"ValveID", u"", &valveChecks));

  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  // Taking the class in and rolling back must leave the object held in valves as the valid one.
  // That differs from a move that is kept, after which the former object is retired.
  ASSERT_OK(IDatasetContainerPtr(water)->AddDataset(IDatasetPtr(valves)));
  ASSERT_OK(transactions->AbortTransaction());

  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"");
  IFeatureClassPtr member;
  EXPECT_FALSE(Succeeded(IFeatureClassContainerPtr(water)->get_ClassByName(u"Valves", &member)));
  EXPECT_FALSE(FlagOf(IDatasetImplPtr(valves), &IDatasetImpl::get_IsDeleted));
  IFeatureClassPtr opened;
  ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Valves", &opened));
  EXPECT_EQ(opened, valves);
  EXPECT_FALSE(ObjectOf(opened, &IFeatureClass::get_FeatureDataset));
  IEnumRelationshipClassPtr listed;
  ASSERT_OK(IObjectClassPtr(valves)->get_RelationshipClasses(qeltRelRoleOrigin, &listed));
  IRelationshipClassPtr first;
  ASSERT_OK(listed->Next(&first));
  EXPECT_EQ(first, valveChecks);
  IRowPtr valve;
  // Adds an empty row and fetches it by the id that the insert returns. The check inserted next
  // points to that id in ValveID, so exactly one related object is expected, and the relationship
  // class is shown to work with the class after the rollback.
  ASSERT_OK(ITablePtr(valves)->GetRow(InsertRow(ITablePtr(valves), {}), &valve));
  InsertRow(checks, {{u"ValveID", Variant(static_cast<int32_t>(ValueOf(valve, &IRow::get_OID)))}});
  ISetPtr related;
  ASSERT_OK(valveChecks->GetObjectsRelatedToObject(IObjectPtr(valve), &related));
  EXPECT_EQ(ValueOf(related, &ISet::get_Count), 1);

  // Taken in again for good, it is listed once.
  ASSERT_OK(IDatasetContainerPtr(water)->AddDataset(IDatasetPtr(valves)));
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(water)), u"Valves");
}

// A class that left the dataset while it was open keeps its own reference when the dataset takes
// another, and outlives the dataset.
TEST_P(FeatureDataset, LeavesAClassThatMovedOutAlone) {
  const ISpatialReferencePtr former = MakeSpatialReference(3857);
  IFeatureDatasetPtr water;
  ASSERT_OK(workspace_.Features()->CreateFeatureDataset(u"Water", former, &water));
  IFeatureClassPtr valves = CreatePoints(water, u"Valves");
  ASSERT_TRUE(valves);
  ASSERT_OK(IDatasetContainerPtr(workspace_.Get())->AddDataset(IDatasetPtr(valves)));
  // Changes the reference while the dataset is still the object that once held Valves. The change
  // must pass the class by, which keeps 3857, and the deletion of the dataset further down must
  // leave its table in place.
  ASSERT_OK(IGeoDatasetSchemaEdit2Ptr(water)->AlterSpatialReference(MakeSpatialReference(3395)));
  IFeatureClassPtr opened;
  ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Valves", &opened));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(opened), former));
  ASSERT_OK(IDatasetPtr(water)->Delete());
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name = 'Valves'"), "1");

  valves = opened = nullptr;
  water = nullptr;
  workspace_.Reopen();
  ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Valves", &opened));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(opened), former)) << "nor stored one for it";
}

TEST_P(FeatureDataset, OpensOverAQueryWithTheQueryAsItsOneClass) {
  IFeatureDatasetPtr water = CreateDataset(workspace_.Features(), u"Water");
  ASSERT_TRUE(water);
  IFeatureClassPtr pipes = CreatePipes(water);
  IFeaturePtr second;
  ASSERT_OK(pipes->CreateFeature(&second));
  ASSERT_OK(second->putref_Shape(MakePoint(30, 40)));
  ASSERT_OK(second->Store());

  IQueryDefPtr query;
  ASSERT_OK(workspace_.Features()->CreateQueryDef(&query));
  ASSERT_OK(query->put_Tables(u"Pipes"));
  // Pipes has the ids 1 and 2, so the condition leaves one row, and a count of 1 shows that the
  // member reads the query and not the whole table.
  ASSERT_OK(query->put_WhereClause(u"OBJECTID > 1"));
  IFeatureDatasetPtr queried;
  ASSERT_OK(workspace_.Features()->OpenFeatureQuery(u"LatePipes", query, &queried));
  EXPECT_EQ(ClassNames(IFeatureClassContainerPtr(queried)), u"LatePipes");
  IFeatureClassPtr member;
  ASSERT_OK(IFeatureClassContainerPtr(queried)->get_Class(0, &member));
  EXPECT_EQ(CountRows(ITablePtr(member)), 1);
  EXPECT_EQ(ISchemaLockPtr(queried)->ChangeSchemaLock(qeltExclusiveSchemaLock), S_FALSE)
      << "a dataset over a query locks nothing";

  // The condition carries a second statement. The open has to fail as a whole, and the table it
  // names must still be there afterwards.
  ASSERT_OK(query->put_WhereClause(u"1 = 1; DROP TABLE Pipes"));
  EXPECT_FALSE(Succeeded(workspace_.Features()->OpenFeatureQuery(u"Bad", query, &queried)));
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name = 'Pipes'"), "1");
}

TEST(FeatureDatasetElement, MakesADatasetFromADataElementInTheCatalog) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  const ISpatialReferencePtr reference = MakeSpatialReference(3395);
  IDataElementPtr element;
  ASSERT_OK(CreateObject(kDEFeatureDatasetClass, &element));
  // The element is given a reference and no name; the name Sewer comes from the call. After the
  // reopen, the stored dataset has to have the reference taken from the element.
  ASSERT_OK(IDEGeoDatasetPtr(element)->putref_SpatialReference(reference));
  const ICatalogWorkspaceImplPtr catalog(workspace.Get());
  IFeatureDatasetPtr sewer;
  ASSERT_OK(catalog->CreateFeatureDatasetFromElement(element, u"Sewer", VARIANT_TRUE, &sewer));
  EXPECT_EQ(TextOf(sewer, &IDataset::get_Name), u"Sewer");
  IFeatureDatasetPtr again;
  EXPECT_EQ(catalog->CreateFeatureDatasetFromElement(element, u"Sewer", VARIANT_TRUE, &again),
            kErrorDatasetAlreadyExists);

  sewer = nullptr;
  workspace.Reopen();
  ASSERT_OK(workspace.Features()->OpenFeatureDataset(u"Sewer", &sewer));
  EXPECT_TRUE(HaveSameCoordinateSystem(ReferenceOf(sewer), reference));
}

}  // namespace
}  // namespace morvath
