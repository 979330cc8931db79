// A feature class's spatial cache, its selections of pooled rows, and what its cursors tell.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/editing/spatial_cache.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/locks.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/queries/query_descriptions.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/rows/shape_hold.h"
#include "morvath/model/values/progress.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/other_objects.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class CachedFeatures : public testing::Test {
 protected:
  void SetUp() override { wells_ = CreateWells(workspace_); }

  /// Points West (1, 1), Middle (5, 5) and Far (20, 20), with the ids 1 to 3.
  IFeatureClassPtr CreateWells(TempWorkspace& workspace) const {
    IFeatureClassPtr wells;
    Must(workspace.Features()->CreateFeatureClass(
        u"Wells",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                    MakeGeometryField(u"Shape", qeltGeometryPoint, reference_)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
    for (const auto& [name, x] : {std::pair{u"West", 1.0}, {u"Middle", 5.0}, {u"Far", 20.0}}) {
      IFeaturePtr feature;
      Must(wells->CreateFeature(&feature));
      Must(PutValueNamed(feature, u"Name", Variant(name)));
      Must(feature->putref_Shape(MakePoint(x, x, reference_)));
      Must(feature->Store());
    }
    return wells;
  }

  /// The names that a search of the box finds, in the order of their ids.
  std::string Found(const WKSEnvelope& box, TextView whereClause = {}) const {
    const ISpatialFilterPtr filter =
        MakeSpatialFilter(MakeBox(box, reference_), qeltSpatialRelIntersects, whereClause);
    ICursorPtr cursor;
    EXPECT_OK(ITablePtr(wells_)->Search(filter, VARIANT_FALSE, &cursor));
    std::string names;
    EXPECT_OK(ForEachRow(cursor, [&](IRow* row) {
      names += (names.empty() ? "" : " ") + ToUtf8(TextOf(ValueNamed(row, u"Name")));
    }));
    return names;
  }

  ISpatialCacheManagerImplPtr Cache() const { return ISpatialCacheManagerImplPtr(wells_); }

  /// A table of notes, with note 1, and the trigger that `trigger` makes of it.
  ITablePtr CreateNotes(const char16_t* trigger) {
    const ITablePtr notes = workspace_.CreateTable(
        u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString)},
        kObjectClass);
    workspace_.PlainSql("INSERT INTO Notes (OBJECTID, Text) VALUES (1, 'x')");
    Must(workspace_->ExecuteSQL(trigger));
    return notes;
  }

  /// Notes 1 and 2, whose deletions delete wells 1 and 2 by triggers; that of note 2 deletes more
  /// rows of another table beside than the connection notes.
  ITablePtr CreateNotesThatDeleteWells() {
    const ITablePtr notes = CreateNotes(
        u"CREATE TRIGGER NotesTakeWest AFTER DELETE ON Notes WHEN OLD.OBJECTID = 1 "
        u"BEGIN DELETE FROM Wells WHERE OBJECTID = 1; END");
    workspace_.PlainSql(
        "INSERT INTO Notes (OBJECTID, Text) VALUES (2, 'y'); CREATE TABLE Bulk (id INTEGER PRIMARY "
        "KEY); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100010) "
        "INSERT INTO Bulk SELECT i FROM n");
    Must(workspace_->ExecuteSQL(
        u"CREATE TRIGGER NotesTakeMiddle AFTER DELETE ON Notes WHEN OLD.OBJECTID = 2 "
        u"BEGIN DELETE FROM Bulk; DELETE FROM Wells WHERE OBJECTID = 2; END"));
    return notes;
  }

  /// The roads that delete wells beside the class's own writes, to be taken one after another on
  /// the notes that `CreateNotesThatDeleteWells` makes, with the names that a search of the box
  /// (0, 0, 25, 25) finds and the ids that storage holds after each.
  struct DeletionBeside {
    const char* name;
    std::function<HRESULT()> erase;
    const char* found;
    const char* stored;
  };
  std::vector<DeletionBeside> DeletionsBeside(const ITablePtr& notes) const {
    IWorkspace* const workspace = workspace_;
    return {
        {"trigger", [notes] { return DeleteThroughCursor(notes, 1); }, "Middle Far", "2\n3"},
        {"trigger deleting more rows than are noted",
         [notes] { return DeleteThroughCursor(notes, 2); }, "Far", "3"},
        {"statement",
         [workspace] { return workspace->ExecuteSQL(u"DELETE FROM Wells WHERE OBJECTID = 3"); }, "",
         ""},
    };
  }

  /// A rollback of the caller's of what it wrote since `begin`: of its transaction, or to its
  /// savepoint.
  struct CallersRollback {
    const char* name;
    std::function<HRESULT()> begin, end;
  };
  std::vector<CallersRollback> CallersRollbacks() const {
    const ITransactionsPtr transactions = workspace_.As<ITransactions>();
    IWorkspace* const workspace = workspace_;
    return {
        {"AbortTransaction", [transactions] { return transactions->StartTransaction(); },
         [transactions] { return transactions->AbortTransaction(); }},
        {"ROLLBACK TO", [workspace] { return workspace->ExecuteSQL(u"SAVEPOINT mine"); },
         [workspace] {
           RETURN_IF_FAILED(workspace->ExecuteSQL(u"ROLLBACK TO mine"));
           return workspace->ExecuteSQL(u"RELEASE mine");
         }},
    };
  }

  const ISpatialReferencePtr reference_ = MakeSpatialReference(4326);
  TempWorkspace workspace_;
  IFeatureClassPtr wells_;
};

TEST_F(CachedFeatures, AnswerSearchesInsideTheFilledExtentFromTheCache) {
  EXPECT_EQ(Cache()->SuspendCache(), S_FALSE);
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  EXPECT_TRUE(FlagOf(ICachedClassImplPtr(wells_), &ICachedClassImpl::get_CacheIsFull));

  // Storage loses a row behind the class's back; the cache still has it.
  workspace_.PlainSql("DELETE FROM Wells WHERE Name = 'West'");
  EXPECT_EQ(Found({0, 0, 6, 6}), "West Middle");
  EXPECT_EQ(Found({0, 0, 6, 6}, u"Name = 'Middle'"), "Middle");
  // A filter that reaches outside the extent, or names a field the class lacks, goes to storage.
  EXPECT_EQ(Found({0, 0, 30, 30}), "Middle Far");
  ICursorPtr cursor;
  EXPECT_EQ(ITablePtr(wells_)->Search(MakeSpatialFilter(MakeBox({0, 0, 6, 6}, reference_),
                                                        qeltSpatialRelIntersects, u"Depth > 3"),
                                      VARIANT_FALSE, &cursor),
            kErrorFieldNotFound);

  // Shapes wanted in another spatial reference come from storage.
  const ISpatialFilterPtr projected =
      MakeSpatialFilter(MakeBox({0, 0, 6, 6}, reference_), qeltSpatialRelIntersects);
  ASSERT_OK(projected->putref_OutputSpatialReference(u"Shape", MakeSpatialReference(3857)));
  ICursorPtr reprojected;
  ASSERT_OK(ITablePtr(wells_)->Search(projected, VARIANT_FALSE, &reprojected));
  EXPECT_EQ(ReadRows(reprojected).size(), 1u);

  ASSERT_OK(Cache()->SuspendCache());
  EXPECT_EQ(Found({0, 0, 6, 6}), "Middle");
  ASSERT_OK(Cache()->ResumeCache());
  EXPECT_EQ(Found({0, 0, 6, 6}), "West Middle");
  ASSERT_OK(Cache()->EmptyCache());
  EXPECT_EQ(Found({0, 0, 6, 6}), "Middle");
}

// The features of a full cache hold their class, which holds the cache: once nothing else holds
// the class, it goes with its workspace and its schema lock as soon as nobody holds a feature that
// it cached either. A feature still held keeps the class, which goes on working.
TEST_F(CachedFeatures, LetTheClassGoOnceOnlyItsCachedFeaturesHoldIt) {
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  ICursorPtr cursor;
  ASSERT_OK(ITablePtr(wells_)->Search(
      MakeSpatialFilter(MakeBox({0, 0, 2, 2}, reference_), qeltSpatialRelIntersects), VARIANT_FALSE,
      &cursor));
  IRowPtr west;
  ASSERT_OK(cursor->NextRow(&west));
  ASSERT_TRUE(west);
  cursor = nullptr;
  const IWorkspaceSchemaLockImplPtr other(workspace_.OpenAnother());
  wells_ = nullptr;
  workspace_.Close();

  EXPECT_EQ(other->AcquireSchemaLock(u"Wells", qeltExclusiveSchemaLock), kErrorSchemaLockConflict);
  ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Westmost")));
  ASSERT_OK(west->Store());
  EXPECT_EQ(workspace_.PlainSql("SELECT Name FROM Wells ORDER BY OBJECTID"),
            "Westmost\nMiddle\nFar");

  west = nullptr;
  ASSERT_OK(other->AcquireSchemaLock(u"Wells", qeltExclusiveSchemaLock));
  EXPECT_OK(other->FreeSchemaLock(u"Wells"));
}

// A class in update mode whose features wait to be written, and are those its full cache holds,
// writes them once they are all that holds it, and goes with its schema lock.
TEST_F(CachedFeatures, WriteWhatWaitsOnceOnlyItsCachedAndPendingFeaturesHoldTheClass) {
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  ASSERT_OK(ITableUpdatePtr(wells_)->StartUpdating());
  {
    IFeaturePtr west;
    ASSERT_OK(wells_->GetFeature(1, &west));
    ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Westmost")));
    ASSERT_OK(west->Store());
  }
  const IWorkspaceSchemaLockImplPtr other(workspace_.OpenAnother());
  wells_ = nullptr;
  workspace_.Close();

  EXPECT_EQ(workspace_.PlainSql("SELECT Name FROM Wells ORDER BY OBJECTID"),
            "Westmost\nMiddle\nFar");
  ASSERT_OK(other->AcquireSchemaLock(u"Wells", qeltExclusiveSchemaLock));
  EXPECT_OK(other->FreeSchemaLock(u"Wells"));
}

// Likewise when what waits is the deletion of a cached feature, whose object the cache let go of,
// even after a store of it, or a store of a feature outside the cached extent, which the cache does
// not hold: the class tells the features that its cache keeps from the others that wait.
TEST_F(CachedFeatures, WriteWhatWaitsOnceOnlyItsPendingAndCachedFeaturesHoldTheClass) {
  const struct {
    const char* label;
    int64_t id;
    bool stored;
    bool deleted;
    const char* names;
  } cases[] = {
      {"a cached feature deleted", 2, false, true, "West\nFar"},
      {"a cached feature stored, then deleted", 2, true, true, "West\nFar"},
      {"a feature outside the cache stored", 3, true, false, "West\nMiddle\nFarther"},
  };
  for (const auto& [label, id, stored, deleted, names] : cases) {
    SCOPED_TRACE(label);
    TempWorkspace workspace;
    IFeatureClassPtr wells = CreateWells(workspace);
    ASSERT_OK(ISpatialCacheManagerImplPtr(wells)->FillCache(
        MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
    ASSERT_OK(ITableUpdatePtr(wells)->StartUpdating());
    {
      IFeaturePtr feature;
      ASSERT_OK(wells->GetFeature(id, &feature));
      if (stored) {
        ASSERT_OK(PutValueNamed(feature, u"Name", Variant(u"Farther")));
        ASSERT_OK(feature->Store());
      }
      if (deleted) {
        ASSERT_OK(feature->Delete());
      }
    }
    const IWorkspaceSchemaLockImplPtr other(workspace.OpenAnother());
    wells = nullptr;
    workspace.Close();

    EXPECT_EQ(workspace.PlainSql("SELECT Name FROM Wells ORDER BY OBJECTID"), names);
    EXPECT_OK(other->AcquireSchemaLock(u"Wells", qeltExclusiveSchemaLock));
    other->FreeSchemaLock(u"Wells");
  }
}

// A feature that the full cache does not hold, stored into the cached extent after the caller let
// go of the class, is taken in by the cache: once the caller lets go of the feature too, nothing
// but the cache's features holds the class, which goes with its schema lock, in update mode too.
TEST_F(CachedFeatures, LetTheClassGoOnceAFeatureStoredIntoTheCacheIsLetGo) {
  enum class Made { kFetched, kCreated, kRecycled };
  for (const bool updating : {false, true}) {
    for (const Made made : {Made::kFetched, Made::kCreated, Made::kRecycled}) {
      SCOPED_TRACE(testing::Message()
                   << "updating " << updating << ", made " << static_cast<int>(made));
      TempWorkspace workspace;
      IFeatureClassPtr wells = CreateWells(workspace);
      ASSERT_OK(ISpatialCacheManagerImplPtr(wells)->FillCache(
          MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
      if (updating) {
        ASSERT_OK(ITableUpdatePtr(wells)->StartUpdating());
      }
      IFeaturePtr far;
      ICursorPtr cursor;
      if (made == Made::kFetched) {
        ASSERT_OK(wells->GetFeature(3, &far));
      } else if (made == Made::kCreated) {
        ASSERT_OK(wells->CreateFeature(&far));
      } else {
        ASSERT_OK(ITablePtr(wells)->Search(
            MakeSpatialFilter(MakeBox({15, 15, 25, 25}, reference_), qeltSpatialRelIntersects),
            VARIANT_TRUE, &cursor));
        IRowPtr row;
        ASSERT_OK(cursor->NextRow(&row));
        far = IFeaturePtr(row);
        ASSERT_TRUE(far);
      }
      const IWorkspaceSchemaLockImplPtr other(workspace.OpenAnother());
      wells = nullptr;
      workspace.Close();

      ASSERT_OK(PutValueNamed(far, u"Name", Variant(u"Near")));
      ASSERT_OK(far->putref_Shape(MakePoint(2, 2, reference_)));
      ASSERT_OK(far->Store());
      cursor = nullptr;
      EXPECT_EQ(other->AcquireSchemaLock(u"Wells", qeltExclusiveSchemaLock),
                kErrorSchemaLockConflict);
      far = nullptr;
      EXPECT_EQ(workspace.PlainSql("SELECT count(*) FROM Wells WHERE Name = 'Near'"), "1");
      EXPECT_OK(other->AcquireSchemaLock(u"Wells", qeltExclusiveSchemaLock));
      other->FreeSchemaLock(u"Wells");
    }
  }
}

// A deleted class answers no search from the features that its cache still holds.
TEST_F(CachedFeatures, AnswerNoSearchOnceTheClassIsDeleted) {
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  ASSERT_EQ(Found({0, 0, 6, 6}), "West Middle");
  ASSERT_OK(IDatasetPtr(wells_)->Delete());
  ICursorPtr cursor;
  EXPECT_EQ(ITablePtr(wells_)->Search(
                MakeSpatialFilter(MakeBox({0, 0, 6, 6}, reference_), qeltSpatialRelIntersects),
                VARIANT_FALSE, &cursor),
            kErrorObjectIsDeleted);
  EXPECT_FALSE(cursor);
  ASSERT_OK(Cache()->EmptyCache());  // its features hold the class
}

// A column named with a qualifier is looked for as the qualifier, a dot and the name, except that
// a qualifier of one character takes no dot, so that storage answers such a clause.
TEST_F(CachedFeatures, AnswerFromTheCacheOnlyWhatNamesAColumnThatTheClassFinds) {
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  workspace_.PlainSql("DELETE FROM Wells WHERE Name = 'West'");
  EXPECT_EQ(Found({0, 0, 6, 6}, u"Wells.OBJECTID = 1"), "West");
  EXPECT_EQ(Found({0, 0, 6, 6}, u"OBJECTID = 1"), "West");
  ICursorPtr cursor;
  EXPECT_EQ(
      ITablePtr(wells_)->Search(MakeSpatialFilter(MakeBox({0, 0, 6, 6}, reference_),
                                                  qeltSpatialRelIntersects, u"W.OBJECTID = 1"),
                                VARIANT_FALSE, &cursor),
      kErrorFieldNotFound);
  ASSERT_OK(Cache()->EmptyCache());  // its features hold the class
}

TEST_F(CachedFeatures, FollowWhatIsStoredWhileTheCacheIsFull) {
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  IFeaturePtr moved;
  ASSERT_OK(wells_->GetFeature(3, &moved));
  ASSERT_OK(moved->putref_Shape(MakePoint(2, 2, reference_)));
  ASSERT_OK(moved->Store());
  IFeaturePtr gone;
  ASSERT_OK(wells_->GetFeature(1, &gone));
  ASSERT_OK(gone->Delete());
  EXPECT_EQ(Found({0, 0, 6, 6}), "Middle Far");
  ASSERT_OK(Cache()->EmptyCache());
  EXPECT_EQ(Found({0, 0, 6, 6}), "Middle Far");
}

TEST_F(CachedFeatures, FollowWhatCursorsWriteWhileTheCacheIsFull) {
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  {
    IFeatureCursorPtr inserter;
    ASSERT_OK(wells_->Insert(VARIANT_TRUE, &inserter));
    IFeatureBufferPtr buffer;
    ASSERT_OK(wells_->CreateFeatureBuffer(&buffer));
    for (const auto& [name, x] : {std::pair{u"North", 3.0}, {u"South", 4.0}}) {
      ASSERT_OK(PutValueNamed(buffer, u"Name", Variant(name)));
      ASSERT_OK(buffer->putref_Shape(MakePoint(x, x, reference_)));
      Variant id;
      ASSERT_OK(inserter->InsertFeature(buffer, &id));
    }
    ASSERT_OK(inserter->Flush());
  }
  EXPECT_EQ(Found({0, 0, 6, 6}), "West Middle North South");

  const auto update = [&](const char16_t* name, auto write) {
    IFeatureCursorPtr cursor;
    ASSERT_OK(
        wells_->Update(MakeQueryFilter(Format(u"Name = '%s'", name)), VARIANT_FALSE, &cursor));
    IFeaturePtr feature;
    ASSERT_OK(cursor->NextFeature(&feature));
    ASSERT_OK(write(*cursor, *feature));
  };
  update(u"Far", [&](IFeatureCursor& cursor, IFeature& feature) {
    RETURN_IF_FAILED(feature.putref_Shape(MakePoint(2, 2, reference_)));
    return cursor.UpdateFeature(&feature);
  });
  update(u"West", [](IFeatureCursor& cursor, IFeature&) { return cursor.DeleteFeature(); });
  EXPECT_EQ(Found({0, 0, 6, 6}), "Middle Far North South");
  EXPECT_TRUE(FlagOf(ICachedClassImplPtr(wells_), &ICachedClassImpl::get_CacheIsFull));

  // A write of some of the fields leaves the cache unable to answer until it is filled again.
  IFeatureBufferPtr renamed;
  ASSERT_OK(wells_->CreateFeatureBuffer(&renamed));
  ASSERT_OK(PutValueNamed(renamed, u"Name", Variant(u"East")));
  ASSERT_OK(ITablePtr(wells_)->UpdateSearchedRows(MakeQueryFilter(u"Name = 'Middle'", u"Name"),
                                                  IRowBufferPtr(renamed)));
  EXPECT_EQ(Found({0, 0, 6, 6}), "East Far North South");

  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  ASSERT_OK(ITableWrite2Ptr(wells_)->Truncate());
  EXPECT_EQ(Found({0, 0, 6, 6}), "");
}

TEST_F(CachedFeatures, TakeInTheRowsOfGivenIdsAndSingleFeatures) {
  const ICachedClassImplPtr cached(wells_);
  IFeaturePtr west;
  ASSERT_OK(wells_->GetFeature(1, &west));
  // Without a cache there is nothing to change.
  EXPECT_EQ(cached->DeleteFeature(west), S_FALSE);
  EXPECT_FALSE(FlagOf(cached, &ICachedClassImpl::get_CacheIsFull));

  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  ASSERT_OK(cached->DeleteFeature(west));
  EXPECT_EQ(Found({0, 0, 6, 6}), "Middle");
  const std::vector<int64_t> ids{1};
  ASSERT_OK(cached->AddNewRowsToCache(BorrowedArray(std::span(ids))));
  EXPECT_EQ(Found({0, 0, 6, 6}), "West Middle");
  Variant notIds(int32_t{1});
  EXPECT_EQ(cached->AddNewRowsToCache(notIds), E_INVALIDARG);
  ASSERT_OK(Cache()->EmptyCache());  // its features hold the class
}

TEST_F(CachedFeatures, HandOutTheObjectOfAFeatureAfterItIsStored) {
  // While the cache is full the class pools its rows, also outside an edit session.
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  IFeaturePtr feature;
  ASSERT_OK(wells_->GetFeature(2, &feature));
  for (const char16_t* name : {u"Moved", u"Moved"}) {  // the second store changes nothing
    ASSERT_OK(PutValueNamed(feature, u"Name", Variant(name)));
    ASSERT_OK(feature->Store());
    IFeaturePtr again;
    ASSERT_OK(wells_->GetFeature(2, &again));
    EXPECT_TRUE(IsSameObject(again, feature));
  }
  EXPECT_EQ(Found({0, 0, 6, 6}), "West Moved");
  EXPECT_EQ(workspace_.PlainSql("SELECT Name FROM Wells WHERE OBJECTID = 2"), "Moved");

  // Written through another object, the pooled one is stale and leaves the pool.
  ASSERT_OK(UpdateThroughCursor(ITablePtr(wells_), 2, u"Name", Variant(u"Renamed")));
  IFeaturePtr fetched;
  ASSERT_OK(wells_->GetFeature(2, &fetched));
  EXPECT_FALSE(IsSameObject(fetched, feature));
  EXPECT_EQ(ToUtf8(TextOf(ValueNamed(fetched, u"Name"))), "Renamed");
  ASSERT_OK(Cache()->EmptyCache());  // its features hold the class
}

// Neither the cache nor the pool, which keeps its rows while the class does not pool, is told which
// rows went; once the class pools again, a fetch of one of them finds it gone.
TEST_F(CachedFeatures, ForgetWhatADeletionByFilterTookWhileTheCacheWasSuspended) {
  const ITablePtr table(wells_);
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  for (const char16_t* name : {u"West", u"Middle"}) {
    const bool suspends = name == std::u16string_view(u"West");
    SCOPED_TRACE(suspends ? "suspended" : "emptied");
    const int64_t id = suspends ? 1 : 2;
    IRowPtr pooled;
    ASSERT_OK(table->GetRow(id, &pooled));
    ASSERT_OK(suspends ? Cache()->SuspendCache() : Cache()->EmptyCache());
    ASSERT_OK(table->DeleteSearchedRows(MakeQueryFilter(Format(u"Name = '%s'", name))));
    ASSERT_OK(suspends ? Cache()->ResumeCache()
                       : Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
    IRowPtr again;
    EXPECT_EQ(table->GetRow(id, &again), kErrorRowNotFound);
  }
  EXPECT_EQ(Found({0, 0, 6, 6}), "");
  ASSERT_OK(Cache()->EmptyCache());  // its features hold the class
}

// While the cache is suspended the class pools no rows, so the rows written are their holders' own:
// a recycling cursor's turns into its next row, and a caller's may change after its store. The
// cache keeps what storage holds of them, and answers with it once resumed.
TEST_F(CachedFeatures, HoldWhatStorageHoldsOfTheRowsWrittenWhileSuspended) {
  const ITablePtr table(wells_);
  const auto rename = [&](IRow* row, TextView suffix) {
    return PutValueNamed(row, u"Name", Variant(TextOf(ValueNamed(row, u"Name")) + suffix));
  };
  const auto insert = [&](VARIANT_BOOL buffered, const char16_t* name, double x) {
    IFeatureCursorPtr inserter;
    ASSERT_OK(wells_->Insert(buffered, &inserter));
    IFeatureBufferPtr buffer;
    ASSERT_OK(wells_->CreateFeatureBuffer(&buffer));
    ASSERT_OK(PutValueNamed(buffer, u"Name", Variant(name)));
    ASSERT_OK(buffer->putref_Shape(MakePoint(x, x, reference_)));
    Variant id;
    ASSERT_OK(inserter->InsertFeature(buffer, &id));
    ASSERT_OK(inserter->Flush());
  };
  const std::pair<const char*, std::function<void()>> writes[] = {
      {"recycling update cursor",
       [&] {
         ICursorPtr cursor;
         ASSERT_OK(table->Update(nullptr, VARIANT_TRUE, &cursor));
         ASSERT_OK(ForEachRow(cursor, [&](IRow* row) {
           RETURN_IF_FAILED(rename(row, u"+"));
           return cursor->UpdateRow(row);
         }));
       }},
      {"rows of a recycling search stored",
       [&] {
         ICursorPtr cursor;
         ASSERT_OK(table->Search(nullptr, VARIANT_TRUE, &cursor));
         ASSERT_OK(ForEachRow(cursor, [&](IRow* row) {
           RETURN_IF_FAILED(rename(row, u"+"));
           return row->Store();
         }));
       }},
      {"fetched rows stored, then changed unstored",
       [&] {
         for (const int64_t id : {1, 2}) {
           IRowPtr row;
           ASSERT_OK(table->GetRow(id, &row));
           ASSERT_OK(rename(row, u"+"));
           ASSERT_OK(row->Store());
           ASSERT_OK(rename(row, u"?"));
         }
       }},
      {"fetched rows written as a set, then changed unstored",
       [&] {
         IRowPtr row;
         ASSERT_OK(table->GetRow(1, &row));
         ASSERT_OK(rename(row, u"+"));
         ASSERT_OK(ITableWritePtr(table)->WriteRows(MakeSet(std::vector{row})));
         ASSERT_OK(rename(row, u"?"));
       }},
      {"insert cursors", [&] {
         insert(VARIANT_TRUE, u"North", 3);
         insert(VARIANT_FALSE, u"South", 4);
       }}};
  const auto stored = [&] {
    return workspace_.PlainSql(
        "SELECT group_concat(Name, ' ') FROM "
        "(SELECT Name FROM Wells WHERE Name NOT LIKE 'Far%' ORDER BY OBJECTID)");
  };
  for (const auto& [way, write] : writes) {
    SCOPED_TRACE(way);
    ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
    ASSERT_OK(Cache()->SuspendCache());
    write();
    ASSERT_OK(Cache()->ResumeCache());
    EXPECT_EQ(Found({0, 0, 6, 6}), stored());
    ASSERT_OK(Cache()->EmptyCache());  // its features hold the class
    EXPECT_EQ(Found({0, 0, 6, 6}), stored());
  }
  EXPECT_EQ(stored(), "West++++ Middle+++ North South");
}

// Whether the cache holds what a filter asks for is told by where the filter's geometry lies, which
// its coordinates tell only in the class's own spatial reference: a box in degrees is no box of a
// few metres near the origin of a class in metres.
TEST_F(CachedFeatures, LeaveToStorageAFilterWhoseGeometryIsInAnotherReference) {
  const ISpatialReferencePtr mercator = MakeSpatialReference(3857);
  IFeatureClassPtr sites;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Sites",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, mercator)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &sites));
  for (const auto& [name, x] : {std::pair{u"Near", 5.0}, {u"Far", 300000.0}}) {
    IFeaturePtr feature;
    ASSERT_OK(sites->CreateFeature(&feature));
    ASSERT_OK(PutValueNamed(feature, u"Name", Variant(name)));
    ASSERT_OK(feature->putref_Shape(MakePoint(x, x, mercator)));
    ASSERT_OK(feature->Store());
  }
  const auto found = [&] {
    const ISpatialFilterPtr filter =
        MakeSpatialFilter(MakeBox({1, 1, 6, 6}, reference_), qeltSpatialRelIntersects);
    ICursorPtr cursor;
    EXPECT_OK(ITablePtr(sites)->Search(filter, VARIANT_FALSE, &cursor));
    std::string names;
    EXPECT_OK(ForEachRow(cursor, [&](IRow* row) {
      names += (names.empty() ? "" : " ") + ToUtf8(TextOf(ValueNamed(row, u"Name")));
    }));
    return names;
  };
  const std::string stored = found();
  const ISpatialCacheManagerImplPtr cache(sites);
  ASSERT_OK(cache->FillCache(MakeEnvelope({0, 0, 10, 10}, mercator), nullptr));
  EXPECT_EQ(found(), stored);
  EXPECT_EQ(stored, "Far");
  ASSERT_OK(cache->EmptyCache());
}

TEST_F(CachedFeatures, HandOutNoRowOfTheFieldsAsTheyWereBeforeADeletedField) {
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  const ITablePtr table(wells_);
  ASSERT_OK(table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Name")));
  const int32_t shape = IndexOfField(ObjectOf(table, &ITable::get_Fields), u"Shape");
  ICursorPtr cursor;
  ASSERT_OK(
      table->Search(MakeSpatialFilter(MakeBox({0, 0, 6, 6}, reference_), qeltSpatialRelIntersects),
                    VARIANT_FALSE, &cursor));
  std::vector<VARTYPE> types;
  ASSERT_OK(ForEachRow(cursor, [&](IRow* row) {
    Variant value;
    row->get_Value(shape, &value);
    types.push_back(value.vt);
  }));
  EXPECT_EQ(types, (std::vector<VARTYPE>{VT_UNKNOWN, VT_UNKNOWN}));
}

// A cursor opened before a field was added writes a row of the fields as they were, which the
// cache, filled since, must not take for one of its own.
TEST_F(CachedFeatures, HoldNoRowThatACursorFromBeforeAnAddedFieldWrites) {
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  IFeatureCursorPtr cursor;
  ASSERT_OK(wells_->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &cursor));
  IFeaturePtr feature;
  ASSERT_OK(cursor->NextFeature(&feature));
  const ITablePtr table(wells_);
  ASSERT_OK(table->AddField(MakeField(u"Depth", qeltFieldTypeInteger)));
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  ASSERT_OK(PutValueNamed(feature, u"Name", Variant(u"Moved")));
  ASSERT_OK(cursor->UpdateFeature(feature));
  cursor = nullptr;

  const int32_t depth = IndexOfField(ObjectOf(table, &ITable::get_Fields), u"Depth");
  ICursorPtr found;
  ASSERT_OK(
      table->Search(MakeSpatialFilter(MakeBox({0, 0, 6, 6}, reference_), qeltSpatialRelIntersects),
                    VARIANT_FALSE, &found));
  std::string names;
  ASSERT_OK(ForEachRow(found, [&](IRow* row) -> HRESULT {
    Variant value;
    RETURN_IF_FAILED(row->get_Value(depth, &value));
    names += (names.empty() ? "" : " ") + ToUtf8(TextOf(ValueNamed(row, u"Name")));
    return S_OK;
  }));
  EXPECT_EQ(names, "West Moved");
  ASSERT_OK(Cache()->EmptyCache());
}

// A feature fetched before one field was deleted and another added has as many fields as its
// class, at other places. Stored alone or in a set while the cache, filled since, is full, it is
// not taken into the cache by the places of its fields: a search finds what storage holds, in
// rows of the class's fields.
TEST(CachedFeaturesOfAnOlderLayout,
     AnswerWhatStorageHoldsOnceAFeatureOfTheFieldsAsTheyWereIsStored) {
  for (const bool inASet : {false, true}) {
    SCOPED_TRACE(inASet ? "in a set" : "alone");
    TempWorkspace workspace;
    const ISpatialReferencePtr reference = MakeSpatialReference(4326);
    IFeatureClassPtr wells;
    ASSERT_OK(workspace.Features()->CreateFeatureClass(
        u"Wells",
        MakeFields(
            {MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPoint, reference),
             MakeField(u"Extra", qeltFieldTypeInteger), MakeField(u"Count", qeltFieldTypeInteger),
             MakeField(u"Height", qeltFieldTypeInteger)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
    IFeaturePtr created;
    ASSERT_OK(wells->CreateFeature(&created));
    ASSERT_OK(created->putref_Shape(MakePoint(1, 1, reference)));
    ASSERT_OK(PutValueNamed(created, u"Count", Variant(1)));
    ASSERT_OK(PutValueNamed(created, u"Height", Variant(10)));
    ASSERT_OK(created->Store());

    const ITablePtr table(wells);
    IRowPtr old;
    ASSERT_OK(table->GetRow(1, &old));
    ASSERT_OK(table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Extra")));
    ASSERT_OK(table->AddField(MakeField(u"Depth", qeltFieldTypeInteger)));
    const ISpatialCacheManagerImplPtr cache(wells);
    ASSERT_OK(cache->FillCache(MakeEnvelope({0, 0, 10, 10}, reference), nullptr));
    ASSERT_OK(PutValueNamed(old, u"Count", Variant(2)));
    ASSERT_OK(PutValueNamed(old, u"Height", Variant(20)));
    ASSERT_OK(inASet ? ITableWrite2Ptr(table)->WriteRows(MakeSet(std::vector<IRowPtr>{old}))
                     : old->Store());

    EXPECT_EQ(workspace.PlainSql("SELECT Count, Height, coalesce(Depth, 'NULL') FROM Wells"),
              "2|20|NULL");
    ICursorPtr found;
    ASSERT_OK(
        table->Search(MakeSpatialFilter(MakeBox({0, 0, 6, 6}, reference), qeltSpatialRelIntersects),
                      VARIANT_FALSE, &found));
    const IFieldsPtr fields = ObjectOf(table, &ITable::get_Fields);
    std::string values;
    ASSERT_OK(ForEachRow(found, [&](IRow* row) -> HRESULT {
      for (const char16_t* name : {u"Count", u"Height", u"Depth"}) {
        Variant value;
        RETURN_IF_FAILED(row->get_Value(IndexOfField(fields, name), &value));
        values += (values.empty() ? "" : "|") +
                  (value.vt == VT_NULL ? std::string("NULL") : std::to_string(value.AsInt64()));
      }
      return S_OK;
    }));
    EXPECT_EQ(values, "2|20|NULL");
    ASSERT_OK(cache->EmptyCache());
  }
}

TEST_F(CachedFeatures, FetchPooledRowsByTheirIds) {
  ASSERT_OK(ITableUpdatePtr(wells_)->StartUpdating());
  IRowPtr first, second;
  ASSERT_OK(ITablePtr(wells_)->GetRow(1, &first));
  ASSERT_OK(ITablePtr(wells_)->GetRow(2, &second));

  const auto fetch = [&](std::vector<int64_t> ids) {
    std::vector<IRowPtr> rows;
    ICursorPtr cursor;
    EXPECT_OK(ITablePtr(wells_)->GetRows(Variant::Array(ids), VARIANT_FALSE, &cursor));
    EXPECT_OK(ForEachRow(cursor, [&](IRow* row) { rows.emplace_back(row); }));
    return rows;
  };
  const std::vector<IRowPtr> pooled = fetch({2, 1});
  ASSERT_EQ(pooled.size(), 2u);
  EXPECT_TRUE(IsSameObject(pooled[0], first));
  EXPECT_TRUE(IsSameObject(pooled[1], second));
  EXPECT_EQ(fetch({1, 3}).size(), 2u);
}

TEST_F(CachedFeatures, FetchPooledRowsInAnotherReferenceWithoutProjectingThePooledOnes) {
  ASSERT_OK(ITableUpdatePtr(wells_)->StartUpdating());
  IFeaturePtr held;
  ASSERT_OK(wells_->GetFeature(1, &held));
  const auto xOf = [](IUnknown* row) {
    IGeometryPtr shape;
    IFeaturePtr(row)->get_Shape(&shape);
    double x = 0;
    IPointPtr(shape)->get_X(&x);
    return x;
  };
  const ISpatialReferencePtr mercator = MakeSpatialReference(3857);
  const double projected = 111319.49;  // one degree of longitude at the equator, in metres

  IRowPtr one;
  ASSERT_OK(ITableUtilPtr(wells_)->GetRow(1, mercator, &one));
  EXPECT_FALSE(IsSameObject(one, held));
  EXPECT_NEAR(xOf(one), projected, 1);
  std::vector<double> xs;
  ICursorPtr cursor;
  ASSERT_OK(ITableUtilPtr(wells_)->GetRows(Variant::Array(std::vector<int64_t>{1, 2}),
                                           VARIANT_FALSE, mercator, &cursor));
  ASSERT_OK(ForEachRow(cursor, [&](IRow* row) { xs.push_back(xOf(row) / projected); }));
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_NEAR(xs[0], 1, 1e-6);
  EXPECT_NEAR(xs[1], 5, 1e-6);

  IFeaturePtr again;
  ASSERT_OK(wells_->GetFeature(1, &again));
  EXPECT_TRUE(IsSameObject(again, held));
  EXPECT_EQ(xOf(again), 1);
}

TEST_F(CachedFeatures, ProjectAPendingShapeIntoTheClassesReference) {
  ASSERT_OK(ITableUpdatePtr(wells_)->StartUpdating());
  IFeaturePtr feature;
  ASSERT_OK(wells_->GetFeature(1, &feature));
  const ISpatialReferencePtr mercator = MakeSpatialReference(3857);
  ASSERT_OK(feature->putref_Shape(MakePoint(333'958.47, 222'684.21, mercator)));
  ASSERT_OK(feature->Store());
  ASSERT_OK(ITableUpdatePtr(wells_)->StopUpdating());

  IFeaturePtr stored;
  ASSERT_OK(wells_->GetFeature(1, &stored));
  ASSERT_FALSE(IsSameObject(stored, feature));
  const WKSEnvelope bounds = ExtentOf(ObjectOf(stored, &IFeature::get_Shape));
  EXPECT_NEAR(bounds.XMin, 3.0, 1e-6);
  EXPECT_NEAR(bounds.YMin, 2.0, 1e-6);

  // A class that may not project refuses the shape, and keeps it pending.
  FdbClass& wells = *ImplementationOf<FdbClass>(wells_.Get());
  wells.Capabilities().projectsOnStore = false;
  ASSERT_OK(ITableUpdatePtr(wells_)->StartUpdating());
  ASSERT_OK(stored->putref_Shape(MakePoint(111'319.49, 0, mercator)));
  ASSERT_OK(stored->Store());
  // Nor does the class's extent grow by it.
  EXPECT_EQ(ExtentOf(IGeometryPtr(ObjectOf(IGeoDatasetPtr(wells_), &IGeoDataset::get_Extent))).YMin,
            1.0);
  EXPECT_EQ(ITableUpdatePtr(wells_)->FlushUpdates(), kErrorSpatialReferenceMismatch);
  EXPECT_EQ(wells.Pending().Count(PendingChanges::kChanged), 1u);
  wells.Capabilities().projectsOnStore = true;
  ASSERT_OK(ITableUpdatePtr(wells_)->StopUpdating());
}

/// Counts what storage's cursors write.
class CursorListener final : public Implements<IInternalCursorEvents> {
 public:
  HRESULT OnCursorStart() override { return Hear("start"); }
  HRESULT OnCursorEnd() override { return Hear("end"); }
  HRESULT OnCursorFlush() override { return Hear("flush"); }
  HRESULT OnCursorInsert(IRowBuffer*, ITable*, int64_t oid) override {
    heard.push_back("insert " + std::to_string(oid));
    return S_OK;
  }
  HRESULT OnCursorDelete(IEnvelope* extent, ITable*, int64_t oid) override {
    heard.push_back("delete " + std::to_string(oid));
    double x = 0;
    deletedAt.push_back(extent && SUCCEEDED(extent->get_XMin(&x)) ? x : -1);
    extents.emplace_back(extent);
    return refusal;
  }
  HRESULT OnCursorUpdate(IRowBuffer*, ITable*, int64_t oid) override {
    heard.push_back("update " + std::to_string(oid));
    return refusal;
  }

  /// Advises the listener of the cursor events of `table`, until `StopListening`.
  HRESULT ListenTo(IUnknown* table) {
    RETURN_IF_FAILED(IConnectionPointContainerPtr(table)->FindConnectionPoint(
        IInternalCursorEvents::kId, &point_));
    return point_->Advise(static_cast<IInternalCursorEvents*>(this), &cookie_);
  }
  HRESULT StopListening() { return point_->Unadvise(cookie_); }

  std::vector<std::string> heard;
  /// Where each row deleted lay, by the extent told with it; -1 for none.
  std::vector<double> deletedAt;
  /// The extent told with each row deleted; null for none.
  std::vector<IEnvelopePtr> extents;
  /// What the listener answers of each row updated or deleted.
  HRESULT refusal = S_OK;

 private:
  IConnectionPointPtr point_;
  uint32_t cookie_ = 0;
  HRESULT Hear(std::string what) {
    heard.push_back(std::move(what));
    return S_OK;
  }
};

TEST_F(CachedFeatures, TellListenersWhatCursorsWrite) {
  const auto listener = MakeObject<CursorListener>();
  ASSERT_OK(listener->ListenTo(wells_));

  ICursorPtr cursor;
  ASSERT_OK(ITablePtr(wells_)->Update(MakeQueryFilter(u"OBJECTID < 3"), VARIANT_FALSE, &cursor));
  IRowPtr row;
  ASSERT_OK(cursor->NextRow(&row));
  ASSERT_OK(cursor->UpdateRow(row));
  ASSERT_OK(cursor->NextRow(&row));
  listener->refusal = E_ACCESSDENIED;
  EXPECT_EQ(cursor->DeleteRow(), E_ACCESSDENIED);
  cursor = nullptr;
  ASSERT_OK(ITablePtr(wells_)->Insert(VARIANT_FALSE, &cursor));
  IRowBufferPtr buffer;
  ASSERT_OK(ITablePtr(wells_)->CreateRowBuffer(&buffer));
  Variant id;
  ASSERT_OK(cursor->InsertRow(buffer, &id));
  ASSERT_OK(cursor->Flush());
  cursor = nullptr;

  EXPECT_EQ(listener->heard, (std::vector<std::string>{"start", "update 1", "delete 2", "end",
                                                       "start", "insert 4", "flush", "end"}));
  ASSERT_OK(listener->StopListening());
}

// A listener of the class's cursors hears where each deleted feature lay, on every road that
// deletes through a cursor: an update cursor's deletion, a set removed, and a flush of the
// deletions that update mode queued.
TEST_F(CachedFeatures, TellListenersWhereEachDeletedFeatureLay) {
  const auto remove = [&](std::vector<int64_t> ids) {
    std::vector<IRowPtr> rows;
    for (const int64_t id : ids) {
      IFeaturePtr feature;
      RETURN_IF_FAILED(wells_->GetFeature(id, &feature));
      rows.emplace_back(feature);
    }
    return ITableWritePtr(wells_)->RemoveRows(MakeSet(rows));
  };
  const struct {
    const char* name;
    std::function<HRESULT()> erase;
  } roads[] = {
      {"update cursor",
       [&] {
         ICursorPtr cursor;
         RETURN_IF_FAILED(
             ITablePtr(wells_)->Update(MakeQueryFilter(u"OBJECTID <> 2"), VARIANT_FALSE, &cursor));
         IRowPtr row;
         while (cursor->NextRow(&row) == S_OK) RETURN_IF_FAILED(cursor->DeleteRow());
         return S_OK;
       }},
      {"set removed",
       [&] {
         return remove({1, 3});
       }},
      {"flush of update mode",
       [&] {
         RETURN_IF_FAILED(ITableUpdatePtr(wells_)->StartUpdating());
         for (const int64_t id : {1, 3}) {
           IFeaturePtr feature;
           RETURN_IF_FAILED(wells_->GetFeature(id, &feature));
           RETURN_IF_FAILED(feature->Delete());
         }
         return ITableUpdatePtr(wells_)->StopUpdating();
       }},
  };
  wells_ = nullptr;
  workspace_.KeepCopy();
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    wells_ = nullptr;
    workspace_.PutBackCopy();
    workspace_.Reopen();
    ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"Wells", &wells_));
    const auto listener = MakeObject<CursorListener>();
    ASSERT_OK(listener->ListenTo(wells_));
    ASSERT_OK(road.erase());
    EXPECT_EQ(listener->deletedAt, (std::vector<double>{1, 20}));
    EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID) FROM Wells"), "2");
    ASSERT_OK(listener->StopListening());
  }
}

/// What a listener can tell of an extent: its bounds, its heights and measures, and its spatial
/// reference's code; "none" for no extent.
std::string Described(IEnvelope* extent) {
  if (!extent) return "none";
  WKSEnvelope bounds{};
  EXPECT_OK(extent->QueryWKSEnvelope(&bounds));
  std::string described =
      FlagOf(extent, &IGeometry::get_IsEmpty)
          ? "empty"
          : ToUtf8(Format(u"%g %g %g %g", bounds.XMin, bounds.YMin, bounds.XMax, bounds.YMax));
  if (FlagOf(IZAwarePtr(extent), &IZAware::get_ZAware)) {
    described += ToUtf8(Format(u" z %g %g", ValueOf(extent, &IEnvelope::get_ZMin),
                               ValueOf(extent, &IEnvelope::get_ZMax)));
  }
  if (FlagOf(IMAwarePtr(extent), &IMAware::get_MAware)) described += " m";
  const ISpatialReferencePtr reference = ObjectOf(extent, &IGeometry::get_SpatialReference);
  return described + " in " +
         std::to_string(reference ? ValueOf(reference, &ISpatialReference::get_FactoryCode) : 0);
}

// The extent told of a deleted feature is the one that its shape, decoded, gives, whatever the
// shape's type, and none for a feature without a shape: of the rows that an update cursor deletes,
// and of those that a searched deletion in update mode deletes.
TEST_F(CachedFeatures, TellListenersTheExtentThatEachDeletedShapeGives) {
  const auto pointWithHeight = [&] {
    const IPointPtr point = MakePoint(1.5, 2.25, reference_);
    EXPECT_OK(IZAwarePtr(point)->put_ZAware(VARIANT_TRUE));
    EXPECT_OK(point->put_Z(7));
    return IGeometryPtr(point);
  };
  const auto emptyPoint = [&] {
    const IGeometryPtr point = MakePoint(1.5, 2.25, reference_);
    EXPECT_OK(point->SetEmpty());
    return point;
  };
  const struct {
    const char* name;
    qeltGeometryType type;
    bool hasZ;
    IGeometryPtr shape;  // null for none
  } kinds[] = {
      {"point", qeltGeometryPoint, false, MakePoint(1.5, 2.25, reference_)},
      {"point with a height", qeltGeometryPoint, true, pointWithHeight()},
      {"no shape", qeltGeometryPoint, false, nullptr},
      {"an empty point", qeltGeometryPoint, false, emptyPoint()},
      {"multipoint", qeltGeometryMultipoint, false,
       MakeMultipoint({{1, 2}, {3.5, 0.25}}, reference_)},
      {"polyline", qeltGeometryPolyline, false,
       MakeLine({{1, 2}, {3.5, 0.25}, {2, 4}}, reference_)},
      {"polygon", qeltGeometryPolygon, false, MakeBox({1, 2, 3.5, 4.25}, reference_)},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const String name = FromUtf8(std::string("Kind") + std::to_string(&kind - kinds));
    IFeatureClassPtr features;
    ASSERT_OK(workspace_.Features()->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"),
                    MakeGeometryField(u"Shape", kind.type, reference_, kind.hasZ)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &features));
    for (int i = 0; i < 4; ++i) {
      IFeaturePtr feature;
      ASSERT_OK(features->CreateFeature(&feature));
      if (kind.shape) {
        ASSERT_OK(feature->putref_Shape(kind.shape));
      }
      ASSERT_OK(feature->Store());
    }
    // As the shape of a fetched feature gives it.
    IFeaturePtr fetched;
    ASSERT_OK(features->GetFeature(1, &fetched));
    const IGeometryPtr shape = ObjectOf(fetched, &IFeature::get_Shape);
    const std::string expected =
        Described(shape ? ObjectOf(shape, &IGeometry::get_Envelope) : nullptr);
    fetched = nullptr;
    const auto listener = MakeObject<CursorListener>();
    ASSERT_OK(listener->ListenTo(features));
    ICursorPtr cursor;
    ASSERT_OK(
        ITablePtr(features)->Update(MakeQueryFilter(u"OBJECTID <= 2"), VARIANT_FALSE, &cursor));
    IRowPtr row;
    while (cursor->NextRow(&row) == S_OK) ASSERT_OK(cursor->DeleteRow());
    cursor = nullptr;
    ASSERT_OK(ITableUpdatePtr(features)->StartUpdating());
    ASSERT_OK(ITablePtr(features)->DeleteSearchedRows(nullptr));
    ASSERT_OK(ITableUpdatePtr(features)->StopUpdating());
    std::vector<std::string> told;
    for (const IEnvelopePtr& extent : listener->extents) told.push_back(Described(extent));
    EXPECT_EQ(told, std::vector<std::string>(4, expected));
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM " + ToUtf8(name)), "0");
    ASSERT_OK(listener->StopListening());
  }
}

/// Whether the feature holds its shape as storage gave it, not decoded yet.
bool HoldsShapeUndecoded(IRow* row) {
  HeldShape held;
  const IFeatureShapeHoldPtr hold(row);
  return hold && SUCCEEDED(hold->HoldShape(&held)) && held.shape.decoder;
}

// A deletion decodes no shape for nothing: an update cursor's while no one listens to the class's
// cursors, and a searched deletion's in update mode, whose listeners hear the extent of a point as
// its stored bytes give it. The rows deleted keep their shapes as stored.
TEST_F(CachedFeatures, DecodeNoShapeOfADeletedPointForItsExtent) {
  ICursorPtr cursor;
  ASSERT_OK(ITablePtr(wells_)->Update(MakeQueryFilter(u"OBJECTID = 1"), VARIANT_FALSE, &cursor));
  IRowPtr row;
  ASSERT_OK(cursor->NextRow(&row));
  ASSERT_TRUE(HoldsShapeUndecoded(row));
  ASSERT_OK(cursor->DeleteRow());
  EXPECT_TRUE(HoldsShapeUndecoded(row));
  cursor = nullptr;

  const auto listener = MakeObject<CursorListener>();
  ASSERT_OK(listener->ListenTo(wells_));
  ASSERT_OK(ITableUpdatePtr(wells_)->StartUpdating());
  IRowPtr held;
  ASSERT_OK(ITablePtr(wells_)->GetRow(2, &held));
  ASSERT_TRUE(HoldsShapeUndecoded(held));
  ASSERT_OK(ITablePtr(wells_)->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 2")));
  ASSERT_OK(ITableUpdatePtr(wells_)->StopUpdating());
  EXPECT_TRUE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
  EXPECT_TRUE(HoldsShapeUndecoded(held));
  ASSERT_EQ(listener->extents.size(), 1u);
  EXPECT_EQ(
      Described(listener->extents[0]),
      "5 5 5 5 in " + std::to_string(ValueOf(reference_, &ISpatialReference::get_FactoryCode)));
  ASSERT_OK(listener->StopListening());
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID) FROM Wells"), "3");
}

/// A query class of the wells that joins them to themselves `ways` times and keeps the rows of
/// the first well only when `condition` holds; "SUM" in it stands for the sum of the ids joined.
ITablePtr JoinOfWells(IWorkspace* workspace, int32_t ways, std::string condition) {
  std::string from = "w0", sum = "w0.OBJECTID";
  for (int32_t way = 1; way < ways; ++way) {
    const std::string name = "w" + std::to_string(way);
    from += ", Wells " + name;
    sum += " + " + name + ".OBJECTID";
  }
  if (const size_t at = condition.find("SUM"); at != std::string::npos) {
    condition.replace(at, 3, sum);
  }
  const std::string statement =
      "SELECT w0.OBJECTID, w0.Shape FROM Wells " + from + " WHERE " + condition;
  const IQueryClassWorkspacePtr queries(workspace);
  IUnknownPtr described;
  EXPECT_OK(queries->GetQueryDescription(FromUtf8(statement), &described));
  const IQueryDescriptionPtr description(described);
  if (!description) return nullptr;
  EXPECT_OK(description->put_ObjectIdColumn(u"OBJECTID"));
  ITablePtr table;
  EXPECT_OK(queries->OpenQueryClass(u"Q_wells", description, &table));
  return table;
}

TEST_F(CachedFeatures, EndAFillWhoseSearchRunsLongWhenItIsCancelled) {
  for (const auto& [name, x] : {std::pair{u"Near", 2.0}, {u"Next", 3.0}}) {
    IFeaturePtr feature;
    ASSERT_OK(wells_->CreateFeature(&feature));
    ASSERT_OK(PutValueNamed(feature, u"Name", Variant(name)));
    ASSERT_OK(feature->putref_Shape(MakePoint(x, x, reference_)));
    ASSERT_OK(feature->Store());
  }
  const IEnvelopePtr extent = MakeEnvelope({0, 0, 10, 10}, reference_);
  const auto tracker = CreateObject<ITrackCancel>(kCancelTrackerClass);
  ASSERT_TRUE(tracker);

  // A small join runs to its end under a tracker that never cancels.
  const ITablePtr small = JoinOfWells(workspace_.Get(), 2, "w1.OBJECTID = 1");
  ASSERT_TRUE(small);
  ASSERT_OK(ISpatialCacheManagerImplPtr(small)->FillCache(extent, tracker));
  EXPECT_TRUE(FlagOf(ICachedClassImplPtr(small), &ICachedClassImpl::get_CacheIsFull));

  // Five rows joined 13 ways are 5^13 rows to test, and none passes: the first step of the search
  // would run for hours. A cancel from another thread ends it inside that step.
  const ITablePtr large = JoinOfWells(workspace_.Get(), 13, "SUM < 0");
  ASSERT_TRUE(large);
  const auto started = std::chrono::steady_clock::now();
  std::thread canceller([&tracker] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tracker->Cancel();
  });
  const HRESULT filled = ISpatialCacheManagerImplPtr(large)->FillCache(extent, tracker);
  canceller.join();
  EXPECT_EQ(filled, E_ABORT);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_FALSE(FlagOf(ICachedClassImplPtr(large), &ICachedClassImpl::get_CacheIsFull));
  // The class still searches storage, and the connection runs statements after the stop.
  EXPECT_EQ(Found({0, 0, 6, 6}), "West Middle Near Next");
  ICursorPtr cursor;
  ASSERT_OK(small->Search(nullptr, VARIANT_FALSE, &cursor));
  EXPECT_EQ(ReadRows(cursor).size(), 5u);
  ASSERT_OK(ISpatialCacheManagerImplPtr(small)->EmptyCache());  // its features hold the class
}

TEST_F(CachedFeatures, ADatasetHandsItsTrackerToTheFillOfEachClass) {
  IFeatureDatasetPtr water;
  ASSERT_OK(workspace_.Features()->CreateFeatureDataset(u"Water", reference_, &water));
  IFeatureClassPtr springs;
  ASSERT_OK(water->CreateFeatureClass(
      u"Springs",
      MakeFields(
          {MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPoint, reference_)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &springs));
  IFeaturePtr spring;
  ASSERT_OK(springs->CreateFeature(&spring));
  ASSERT_OK(spring->putref_Shape(MakePoint(2, 2, reference_)));
  ASSERT_OK(spring->Store());
  const IEnvelopePtr extent = MakeEnvelope({0, 0, 10, 10}, reference_);
  const auto isFull = [&] {
    return FlagOf(ICachedClassImplPtr(springs), &ICachedClassImpl::get_CacheIsFull);
  };

  const auto cancelled = CreateObject<ITrackCancel>(kCancelTrackerClass);
  ASSERT_TRUE(cancelled);
  ASSERT_OK(cancelled->Cancel());
  EXPECT_EQ(ISpatialCacheManagerImplPtr(water)->FillCache(extent, cancelled), E_ABORT);
  EXPECT_FALSE(isFull());

  ASSERT_OK(ISpatialCacheManagerImplPtr(water)->FillCache(
      extent, CreateObject<ITrackCancel>(kCancelTrackerClass)));
  EXPECT_TRUE(isFull());
  ASSERT_OK(ISpatialCacheManagerImplPtr(water)->EmptyCache());
}

// A set goes to storage in one batch, not through an update cursor of its own, and the pool must
// come out of it as out of a single write: it hands out no object of a deleted row, nor one that
// another object of the same id was stored over.
TEST_F(CachedFeatures, HandOutNoPooledObjectThatAWriteLeftBehind) {
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  const ITablePtr table(wells_);
  const ITableWritePtr writer(wells_);
  const auto pooledRow = [&](int64_t id) {
    IRowPtr row;
    EXPECT_OK(table->GetRow(id, &row));
    return row;
  };
  for (const bool asSet : {false, true}) {
    SCOPED_TRACE(asSet ? "a set" : "a row");
    const ISetPtr set = MakeSet();
    const auto write = [&](IRow* row) {
      if (!asSet) return writer->WriteRow(row);
      set->RemoveAll();
      set->Add(row);
      return writer->WriteRows(set);
    };
    const auto remove = [&](IRow* row) {
      if (!asSet) return writer->RemoveRow(row);
      set->RemoveAll();
      set->Add(row);
      return writer->RemoveRows(set);
    };

    // Another object of the row, read by a recycling cursor, is stored over the pooled one.
    const IRowPtr pooled = pooledRow(2);
    const IRowPtr other = OtherObjectOf(table, 2);
    ASSERT_FALSE(IsSameObject(other, pooled));
    const Variant name(asSet ? u"Set" : u"Row");
    ASSERT_OK(PutValueNamed(other, u"Name", name));
    ASSERT_OK(write(other));
    EXPECT_EQ(TextOf(ValueNamed(pooledRow(2), u"Name")), TextOf(name));

    // A row deleted through the class, not by itself, is not marked deleted: only the pool can
    // tell that it is gone.
    const int64_t id = asSet ? 3 : 1;
    ASSERT_OK(remove(pooledRow(id)));
    EXPECT_EQ(
        workspace_.PlainSql("SELECT count(*) FROM Wells WHERE OBJECTID = " + std::to_string(id)),
        "0");
    IRowPtr gone;
    EXPECT_EQ(table->GetRow(id, &gone), kErrorRowNotFound);
  }

  // The pool outlives an emptied cache, while the class does not pool and no write keeps it in
  // step: the class that pools again hands out none of what it held.
  for (const char16_t* name : {u"Alone", u"Together"}) {
    const IRowPtr pooled = pooledRow(2);
    ASSERT_OK(Cache()->EmptyCache());
    ICursorPtr cursor;
    ASSERT_OK(table->Search(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_TRUE, &cursor));
    IRowPtr other;
    ASSERT_OK(cursor->NextRow(&other));
    ASSERT_OK(PutValueNamed(other, u"Name", Variant(name)));
    ASSERT_OK(name == std::u16string_view(u"Alone")
                  ? writer->WriteRow(other)
                  : writer->WriteRows(MakeSet(std::vector<IRowPtr>{other})));
    ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
    EXPECT_EQ(TextOf(ValueNamed(pooledRow(2), u"Name")), name);
  }
  ASSERT_OK(Cache()->EmptyCache());  // its features hold the class
}

/// Refuses every row once it is stored, having done `first` when given.
class RefusingAfterStore final : public Implements<IInternalRowEvents> {
 public:
  HRESULT OnRowCreate(qeltDataChangePhaseEnum, IRow*) override { return S_OK; }
  HRESULT OnRowDelete(qeltDataChangePhaseEnum, IRow*) override { return S_OK; }
  HRESULT OnRowUpdate(qeltDataChangePhaseEnum phase, IRow*) override {
    if (phase != qeltDataChangeAfter) return S_OK;
    if (first) RETURN_IF_FAILED(first());
    return E_ACCESSDENIED;
  }
  HRESULT OnBeforeAccess(ITable*) override { return S_OK; }

  std::function<HRESULT()> first;
};

// A store that waits to be written takes its rows back when the event after it refuses them. The
// full cache had taken them in as they were queued: it must not answer searches with them.
TEST_F(CachedFeatures, AnswerNoSearchWithAStoreThatWasTakenBack) {
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  for (const bool inSession : {true, false}) {
    SCOPED_TRACE(inSession ? "edit session" : "update mode");
    ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
    ASSERT_OK(inSession ? edit->StartEditing(VARIANT_FALSE)
                        : ITableUpdatePtr(wells_)->StartUpdating());
    IConnectionPointPtr point;
    ASSERT_OK(
        IConnectionPointContainerPtr(wells_)->FindConnectionPoint(IInternalRowEvents::kId, &point));
    uint32_t cookie = 0;
    ASSERT_OK(point->Advise(MakeObject<RefusingAfterStore>(), &cookie));
    IFeaturePtr west, middle;
    ASSERT_OK(wells_->GetFeature(1, &west));
    ASSERT_OK(west->putref_Shape(MakePoint(8, 8, reference_)));
    EXPECT_EQ(west->Store(), E_ACCESSDENIED);
    ASSERT_OK(wells_->GetFeature(2, &middle));
    ASSERT_OK(middle->putref_Shape(MakePoint(8.5, 8.5, reference_)));
    EXPECT_EQ(ITableWritePtr(wells_)->WriteRows(MakeSet(std::vector<IRowPtr>{middle})),
              E_ACCESSDENIED);
    EXPECT_EQ(Found({7, 7, 9, 9}), "");
    ASSERT_OK(point->Unadvise(cookie));
    ASSERT_OK(inSession ? edit->StopEditing(VARIANT_TRUE)
                        : ITableUpdatePtr(wells_)->StopUpdating());
    EXPECT_EQ(Found({7, 7, 9, 9}), "");
    EXPECT_EQ(Found({0, 0, 6, 6}), "West Middle");
    ASSERT_OK(Cache()->EmptyCache());
  }
}

// A trigger that a write of another class fires deletes cached features, one of them held, which
// the class is told of as the write ends: the cache answers a search without them, as storage
// does, in update mode and in an edit session. Taken back with the session, they are found again.
TEST_F(CachedFeatures, AnswerNoSearchWithAFeatureThatATriggerDeleted) {
  const ITablePtr notes = CreateNotes(
      u"CREATE TRIGGER NotesTakeWells AFTER DELETE ON Notes "
      u"BEGIN DELETE FROM Wells WHERE OBJECTID IN (1, 2); END");
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  // The session, discarded, leaves the wells for update mode.
  for (const bool inSession : {true, false}) {
    SCOPED_TRACE(inSession ? "edit session" : "update mode");
    workspace_.PlainSql("INSERT OR REPLACE INTO Notes (OBJECTID, Text) VALUES (1, 'x')");
    ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
    ASSERT_OK(inSession ? edit->StartEditing(VARIANT_FALSE)
                        : ITableUpdatePtr(wells_)->StartUpdating());
    IFeaturePtr west;
    ASSERT_OK(wells_->GetFeature(1, &west));
    ASSERT_EQ(Found({0, 0, 6, 6}), "West Middle");
    ASSERT_OK(DeleteThroughCursor(notes, 1));
    // The session's writes are its own until it is saved.
    if (!inSession) {
      EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID FROM Wells"), "3");
    }
    EXPECT_EQ(Found({0, 0, 6, 6}), "");
    EXPECT_EQ(Found({0, 0, 6, 6}, u"Name = 'Middle'"), "");
    ASSERT_OK(inSession ? edit->StopEditing(VARIANT_FALSE)
                        : ITableUpdatePtr(wells_)->StopUpdating());
    EXPECT_EQ(Found({0, 0, 6, 6}), inSession ? "West Middle" : "");
    ASSERT_OK(Cache()->EmptyCache());
  }
}

// Outside update mode and edit sessions a full cache has its class pool its rows too: a feature
// that a trigger deleted beside a write of another class, or that a statement of the caller's
// deleted, leaves the cache and the pool, and its held object says that it is deleted. A rollback
// of the caller's that brings one back has searches find it again.
TEST_F(CachedFeatures, AnswerNoSearchOutsideTheModesWithAFeatureDeletedBeside) {
  const ITablePtr notes = CreateNotes(
      u"CREATE TRIGGER NotesTakeWest AFTER DELETE ON Notes "
      u"BEGIN DELETE FROM Wells WHERE OBJECTID = 1; END");
  const ICachedClassImplPtr cached(wells_);
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  IFeaturePtr west, middle, fetched;
  ASSERT_OK(wells_->GetFeature(1, &west));

  ASSERT_OK(DeleteThroughCursor(notes, 1));
  EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID FROM Wells ORDER BY 1"), "2\n3");
  EXPECT_TRUE(FlagOf(cached, &ICachedClassImpl::get_CacheIsFull));
  EXPECT_EQ(Found({0, 0, 6, 6}), "Middle");
  EXPECT_TRUE(FlagOf(IRowBufferStatePtr(west), &IRowBufferState::get_IsDeleted));
  EXPECT_EQ(wells_->GetFeature(1, &fetched), kErrorFeatureNotFound);
  TakeErrorText();

  ASSERT_OK(wells_->GetFeature(2, &middle));
  ASSERT_OK(workspace_->ExecuteSQL(u"BEGIN"));
  ASSERT_OK(workspace_->ExecuteSQL(u"DELETE FROM Wells WHERE OBJECTID = 2"));
  EXPECT_TRUE(FlagOf(cached, &ICachedClassImpl::get_CacheIsFull));
  EXPECT_EQ(Found({0, 0, 6, 6}), "");
  EXPECT_TRUE(FlagOf(IRowBufferStatePtr(middle), &IRowBufferState::get_IsDeleted));
  ASSERT_OK(workspace_->ExecuteSQL(u"ROLLBACK"));
  EXPECT_EQ(Found({0, 0, 6, 6}), "Middle");
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  EXPECT_EQ(Found({0, 0, 6, 6}), "Middle");
  ASSERT_OK(Cache()->EmptyCache());
}

// Outside a transaction an update cursor defers its writes to the connection's batch, and a trigger
// that its deletion fires deletes a cached feature within the batch, which leaves the cache, active
// or suspended. A failure that loses the batch, as a full disk does, brings the feature back to
// storage: searches through the cache find it again, and while the class pools the held object of
// it is fetched again.
TEST_F(CachedFeatures, AnswerSearchesWithTheFeaturesThatALostBatchBroughtBack) {
  const ITablePtr notes = CreateNotes(
      u"CREATE TRIGGER NotesTakeWest AFTER DELETE ON Notes WHEN OLD.OBJECTID = 1 "
      u"BEGIN DELETE FROM Wells WHERE OBJECTID = 1; END");
  enum class Mode { kOutside, kUpdating, kSuspended };
  for (const Mode mode : {Mode::kOutside, Mode::kUpdating, Mode::kSuspended}) {
    SCOPED_TRACE(mode == Mode::kOutside    ? "outside the modes"
                 : mode == Mode::kUpdating ? "update mode"
                                           : "suspended");
    workspace_.PlainSql("INSERT OR REPLACE INTO Notes (OBJECTID, Text) VALUES (1, 'x'), (2, 'y')");
    ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
    if (mode == Mode::kUpdating) {
      ASSERT_OK(ITableUpdatePtr(wells_)->StartUpdating());
    }
    IFeaturePtr west, fetched;
    ASSERT_OK(wells_->GetFeature(1, &west));
    if (mode == Mode::kSuspended) {
      ASSERT_OK(Cache()->SuspendCache());
    }
    // The file can't grow, as on a full disk: the long text of the second note can't be written.
    ASSERT_OK(workspace_->ExecuteSQL(
        FromUtf8("PRAGMA max_page_count = " + workspace_.PlainSql("PRAGMA page_count"))));
    {
      ICursorPtr cursor;
      ASSERT_OK(notes->Update(nullptr, VARIANT_FALSE, &cursor));
      IRowPtr note;
      ASSERT_OK(cursor->NextRow(&note));
      ASSERT_OK(cursor->DeleteRow());
      if (mode != Mode::kSuspended) {
        EXPECT_EQ(Found({0, 0, 6, 6}), "Middle");
      }
      ASSERT_OK(cursor->NextRow(&note));
      ASSERT_OK(PutValueNamed(note, u"Text", Variant(String(20'000, u'x'))));
      EXPECT_TRUE(FAILED(cursor->UpdateRow(note)));
      TakeErrorText();
    }
    ASSERT_OK(workspace_->ExecuteSQL(u"PRAGMA max_page_count = 1000000"));
    if (mode == Mode::kSuspended) {
      ASSERT_OK(Cache()->ResumeCache());
    }
    EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID) FROM Notes"), "1,2");
    EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID FROM Wells ORDER BY 1"), "1\n2\n3");
    EXPECT_EQ(Found({0, 0, 6, 6}), "West Middle");
    EXPECT_FALSE(FlagOf(IRowBufferStatePtr(west), &IRowBufferState::get_IsDeleted));
    ASSERT_OK(wells_->GetFeature(1, &fetched));
    if (mode != Mode::kSuspended) {
      EXPECT_TRUE(IsSameObject(fetched, west));
    }
    ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
    EXPECT_EQ(Found({0, 0, 6, 6}), "West Middle");
    if (mode == Mode::kUpdating) {
      ASSERT_OK(ITableUpdatePtr(wells_)->StopUpdating());
    }
    EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID FROM Wells ORDER BY 1"), "1\n2\n3");
    ASSERT_OK(Cache()->EmptyCache());
  }
}

// A statement of the caller's that changes cached features, moves them in or out of the extent,
// gives them other ids or inserts new ones (into the spatial index too, as the module writes it)
// leaves no search answering otherwise than storage does, nor a held feature saying otherwise. One
// that changes only other fields leaves the cache full.
TEST_F(CachedFeatures, AnswerSearchesWithWhatAStatementOfTheCallersWrote) {
  const struct {
    const char* name;
    std::vector<const char16_t*> statements;
    const char* found;
    const char* held;  // the name and place of the held feature 2, or "gone"
    bool full;
  } cases[] = {
      {"a field changed",
       {u"UPDATE Wells SET Name = 'Eve' WHERE OBJECTID = 2"},
       "West Eve",
       "Eve 5",
       true},
      {"a field of every row changed",
       {u"UPDATE Wells SET Name = Name || '!'"},
       "West! Middle!",
       "Middle! 5",
       true},
      {"a field changed by a trigger of another table",
       {u"CREATE TABLE Notes (id INTEGER PRIMARY KEY, Text TEXT)",
        u"CREATE TRIGGER NotesName AFTER INSERT ON Notes "
        u"BEGIN UPDATE Wells SET Name = NEW.Text WHERE OBJECTID = 2; END",
        u"INSERT INTO Notes VALUES (1, 'Eve')"},
       "West Eve",
       "Eve 5",
       true},
      {"moved out",
       {u"UPDATE Wells SET Shape = (SELECT Shape FROM Wells WHERE OBJECTID = 3) "
        u"WHERE OBJECTID = 2",
        u"UPDATE \"Wells$shapes\" SET minx = 20, maxx = 20, miny = 20, maxy = 20 WHERE id = 2"},
       "West",
       "Middle 20",
       false},
      {"moved in",
       {u"UPDATE Wells SET Shape = (SELECT Shape FROM Wells WHERE OBJECTID = 1) "
        u"WHERE OBJECTID = 3",
        u"UPDATE \"Wells$shapes\" SET minx = 1, maxx = 1, miny = 1, maxy = 1 WHERE id = 3"},
       "West Middle Far",
       "Middle 5",
       false},
      {"inserted",
       {u"INSERT INTO Wells (OBJECTID, Name, Shape) SELECT 4, 'New', Shape FROM Wells "
        u"WHERE OBJECTID = 1",
        u"INSERT INTO \"Wells$shapes\" VALUES (4, 1, 1, 1, 1)"},
       "West Middle New",
       "Middle 5",
       false},
      {"replaced",
       {u"INSERT OR REPLACE INTO Wells (OBJECTID, Name, Shape) SELECT 2, 'Eve', Shape FROM Wells "
        u"WHERE OBJECTID = 1",
        u"UPDATE \"Wells$shapes\" SET minx = 1, maxx = 1, miny = 1, maxy = 1 WHERE id = 2"},
       "West Eve",
       "Eve 1",
       false},
      {"given another id",
       {u"UPDATE Wells SET OBJECTID = 7 WHERE OBJECTID = 1",
        u"UPDATE \"Wells$shapes\" SET id = 7 WHERE id = 1"},
       "Middle West",
       "Middle 5",
       false},
  };
  const auto heldSays = [](IFeature* feature) {
    if (FlagOf(IRowBufferStatePtr(feature), &IRowBufferState::get_IsDeleted))
      return std::string("gone");
    IGeometryPtr shape;
    EXPECT_OK(feature->get_Shape(&shape));
    double x = 0;
    EXPECT_OK(IPointPtr(shape)->get_X(&x));
    return ToUtf8(TextOf(ValueNamed(feature, u"Name"))) + " " + std::to_string(static_cast<int>(x));
  };
  for (const auto& [name, statements, found, held, full] : cases) {
    SCOPED_TRACE(name);
    TempWorkspace workspace;
    wells_ = CreateWells(workspace);
    ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
    IFeaturePtr middle;
    ASSERT_OK(wells_->GetFeature(2, &middle));
    for (const char16_t* statement : statements) ASSERT_OK(workspace->ExecuteSQL(statement));
    EXPECT_EQ(FlagOf(ICachedClassImplPtr(wells_), &ICachedClassImpl::get_CacheIsFull), full);
    EXPECT_EQ(Found({0, 0, 6, 6}), found);
    EXPECT_EQ(Found({0, 0, 6, 6}, u"Name LIKE '%'"), found);
    EXPECT_EQ(workspace.PlainSql("SELECT group_concat(Name, ' ') FROM (SELECT Name FROM Wells JOIN "
                                 "\"Wells$shapes\" ON id = OBJECTID WHERE maxx <= 6 AND maxy <= 6 "
                                 "ORDER BY OBJECTID)"),
              found);
    EXPECT_EQ(heldSays(middle), held);
    IFeaturePtr fetched;
    ASSERT_OK(wells_->GetFeature(2, &fetched));
    EXPECT_EQ(heldSays(fetched), held);
    middle = fetched = nullptr;
    ASSERT_OK(Cache()->EmptyCache());
    wells_ = nullptr;
  }
}

// A resumed cache keeps the objects that it held, while the class pools afresh: a statement that
// changes a field of features that the class pools again leaves the cache full, and its searches
// answer with what storage holds.
TEST_F(CachedFeatures, AnswerSearchesOfAResumedCacheWithWhatAStatementOfTheCallersWrote) {
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  ASSERT_OK(Cache()->SuspendCache());
  ASSERT_OK(Cache()->ResumeCache());
  IFeaturePtr west, middle;
  ASSERT_OK(wells_->GetFeature(1, &west));
  ASSERT_OK(wells_->GetFeature(2, &middle));
  ASSERT_OK(workspace_->ExecuteSQL(u"UPDATE Wells SET Name = Name || '!'"));
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(Name, ' ') FROM Wells"), "West! Middle! Far!");
  EXPECT_EQ(Found({0, 0, 6, 6}), "West! Middle!");
  EXPECT_EQ(TextOf(ValueNamed(middle, u"Name")), u"Middle!");
  west = middle = nullptr;
  ASSERT_OK(Cache()->EmptyCache());
}

// A resumed cache keeps the features that it held, while the class, which pooled no rows while it
// was suspended, pools afresh: a feature deleted beside a write, or by a statement of the caller's,
// leaves the cache all the same, on each road that tells the class of it.
TEST_F(CachedFeatures, AnswerNoSearchOfAResumedCacheWithAFeatureDeletedBeside) {
  const ITablePtr notes = CreateNotesThatDeleteWells();
  for (const auto& [name, erase, found, stored] : DeletionsBeside(notes)) {
    SCOPED_TRACE(name);
    ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 30, 30}, reference_), nullptr));
    ASSERT_OK(Cache()->SuspendCache());
    ASSERT_OK(Cache()->ResumeCache());
    ASSERT_OK(erase());
    EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID FROM Wells ORDER BY 1"), stored);
    EXPECT_EQ(Found({0, 0, 25, 25}), found);
    ASSERT_OK(Cache()->EmptyCache());
  }
}

// A suspended cache keeps its features, while the class pools none: a feature deleted beside a
// write, or by a statement of the caller's, while it is suspended leaves it all the same, and the
// resumed cache answers without it. A deletion that the caller's rollback takes back is found
// again.
TEST_F(CachedFeatures, AnswerNoSearchOfAResumedCacheWithAFeatureDeletedWhileSuspended) {
  const ITablePtr notes = CreateNotesThatDeleteWells();
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  for (const auto& [name, erase, found, stored] : DeletionsBeside(notes)) {
    for (const bool takenBack : {true, false}) {
      SCOPED_TRACE(std::string(name) + (takenBack ? ", taken back" : ""));
      ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 30, 30}, reference_), nullptr));
      const std::string before = Found({0, 0, 25, 25});
      ASSERT_OK(Cache()->SuspendCache());
      if (takenBack) {
        ASSERT_OK(transactions->StartTransaction());
      }
      ASSERT_OK(erase());
      if (takenBack) {
        ASSERT_OK(transactions->AbortTransaction());
      }
      ASSERT_OK(Cache()->ResumeCache());
      EXPECT_EQ(Found({0, 0, 25, 25}), takenBack ? before : found);
      if (!takenBack) {
        EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID FROM Wells ORDER BY 1"), stored);
      }
      ASSERT_OK(Cache()->EmptyCache());
      EXPECT_EQ(Found({0, 0, 25, 25}), takenBack ? before : found);
    }
  }
}

// A resumed cache keeps its own objects of the features that the class, pooling afresh, fetches
// again: each of their ids is asked about all the same, by a statement of the caller's or past the
// rows that the connection notes, and the cache stays full. It lets go of those that are gone.
TEST_F(CachedFeatures, KeepFullAResumedCacheWhoseFeaturesAreAllAskedAboutByTheirIds) {
  const ITablePtr notes = CreateNotesThatDeleteWells();
  const ICachedClassImplPtr cached(wells_);
  const struct {
    const char* name;
    std::function<HRESULT()> erase;
    const char* found;
    const char* stored;
  } roads[] = {
      {"statement deleting a feature outside the extent",
       [&] { return workspace_->ExecuteSQL(u"DELETE FROM Wells WHERE OBJECTID = 3"); },
       "West Middle", "1\n2"},
      {"trigger deleting more rows than are noted", [&] { return DeleteThroughCursor(notes, 2); },
       "West", "1"},
      {"statement", [&] { return workspace_->ExecuteSQL(u"DELETE FROM Wells WHERE OBJECTID = 1"); },
       "", ""},
  };
  for (const auto& [name, erase, found, stored] : roads) {
    SCOPED_TRACE(name);
    ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
    ASSERT_OK(Cache()->SuspendCache());
    ASSERT_OK(Cache()->ResumeCache());
    // A search that the cache does not answer pools every stored well afresh.
    ICursorPtr wells;
    ASSERT_OK(ITablePtr(wells_)->Search(nullptr, VARIANT_FALSE, &wells));
    std::vector<IRowPtr> held;
    ASSERT_OK(ForEachRow(wells, [&](IRow* row) { held.emplace_back(row); }));
    ASSERT_OK(erase());
    EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID FROM Wells ORDER BY 1"), stored);
    EXPECT_TRUE(FlagOf(cached, &ICachedClassImpl::get_CacheIsFull));
    EXPECT_EQ(Found({0, 0, 6, 6}), found);
    held.clear();
    ASSERT_OK(Cache()->EmptyCache());
  }
}

// Past the rows that the connection notes, every row that the class pools is asked about: the
// held feature that the trigger deleted leaves the cache and the pool, and its store is refused.
TEST_F(CachedFeatures, LetGoOfAFeatureThatATriggerDeletedAmongMoreRowsThanAreNoted) {
  const ITablePtr notes = CreateNotesThatDeleteWells();
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  ASSERT_OK(ITableUpdatePtr(wells_)->StartUpdating());
  IFeaturePtr middle, fetched;
  ASSERT_OK(wells_->GetFeature(2, &middle));
  ASSERT_OK(DeleteThroughCursor(notes, 2));
  EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID FROM Wells ORDER BY 1"), "1\n3");
  EXPECT_EQ(Found({0, 0, 6, 6}), "West");
  EXPECT_EQ(wells_->GetFeature(2, &fetched), kErrorFeatureNotFound);
  EXPECT_EQ(middle->Store(), kErrorRowNotFound);
  TakeErrorText();
  ASSERT_OK(ITableUpdatePtr(wells_)->StopUpdating());
  EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID FROM Wells ORDER BY 1"), "1\n3");
  ASSERT_OK(Cache()->EmptyCache());
}

// A write of another class whose trigger deletes cached features, one of them held, and which a
// listener then refuses, takes the deletion back: searches find them again, as storage holds them,
// in update mode and in an edit session, and the held one is fetched again.
TEST_F(CachedFeatures, AnswerSearchesWithTheFeaturesThatARefusedWriteBroughtBack) {
  const ITablePtr notes = CreateNotes(
      u"CREATE TRIGGER NotesTakeWells AFTER UPDATE ON Notes "
      u"BEGIN DELETE FROM Wells WHERE OBJECTID IN (1, 2); END");
  // The search within the event writes the note's store first, which fires the trigger.
  const auto refusing = MakeObject<RefusingAfterStore>();
  refusing->first = [&] {
    ICursorPtr cursor;
    return notes->Search(nullptr, VARIANT_FALSE, &cursor);
  };
  IConnectionPointPtr point;
  ASSERT_OK(
      IConnectionPointContainerPtr(notes)->FindConnectionPoint(IInternalRowEvents::kId, &point));
  uint32_t cookie = 0;
  ASSERT_OK(point->Advise(refusing, &cookie));
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  for (const bool inSession : {false, true}) {
    SCOPED_TRACE(inSession ? "edit session" : "update mode");
    ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
    ASSERT_OK(inSession ? edit->StartEditing(VARIANT_FALSE)
                        : ITableUpdatePtr(wells_)->StartUpdating());
    if (!inSession) {
      ASSERT_OK(ITableUpdatePtr(notes)->StartUpdating());
    }
    IFeaturePtr west, fetched;
    ASSERT_OK(wells_->GetFeature(1, &west));
    ASSERT_EQ(Found({0, 0, 6, 6}), "West Middle");
    IRowPtr note;
    ASSERT_OK(notes->GetRow(1, &note));
    ASSERT_OK(PutValueNamed(note, u"Text", Variant(u"y")));
    EXPECT_EQ(ITableWritePtr(notes)->WriteRow(note), E_ACCESSDENIED);
    TakeErrorText();
    EXPECT_EQ(Found({0, 0, 6, 6}), "West Middle");
    ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
    EXPECT_EQ(Found({0, 0, 6, 6}), "West Middle");
    ASSERT_OK(wells_->GetFeature(1, &fetched));
    EXPECT_TRUE(IsSameObject(fetched, west));
    if (!inSession) {
      ASSERT_OK(ITableUpdatePtr(notes)->StopUpdating());
    }
    ASSERT_OK(inSession ? edit->StopEditing(VARIANT_TRUE)
                        : ITableUpdatePtr(wells_)->StopUpdating());
    EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID FROM Wells ORDER BY 1"), "1\n2\n3");
    EXPECT_EQ(workspace_.PlainSql("SELECT Text FROM Notes"), "x");
    ASSERT_OK(Cache()->EmptyCache());
  }
  ASSERT_OK(point->Unadvise(cookie));
}

// A transaction taken back takes back what it stored from the cache and the pooled rows too.
TEST_F(CachedFeatures, ForgetWhatATransactionTakenBackStored) {
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  IFeaturePtr west, middle;
  ASSERT_OK(wells_->GetFeature(1, &west));
  ASSERT_OK(west->putref_Shape(MakePoint(8, 8, reference_)));
  ASSERT_OK(PutValueNamed(west, u"Name", Variant(u"Moved")));
  ASSERT_OK(west->Store());
  ASSERT_OK(wells_->GetFeature(2, &middle));
  ASSERT_OK(middle->Delete());
  EXPECT_EQ(Found({0, 0, 9, 9}), "Moved");
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_EQ(Found({0, 0, 9, 9}), "West Middle");
  IRowPtr row;
  ASSERT_OK(ITablePtr(wells_)->GetRow(1, &row));
  EXPECT_EQ(TextOf(ValueNamed(row, u"Name")), u"West");
  ASSERT_OK(Cache()->EmptyCache());
}

// A write within the caller's transaction while the class pooled nothing, its cache not yet filled
// or suspended, is no write that the class noted: a feature that the cache holds once filled or
// resumed says what storage holds once the caller takes the write back, and so does a search.
TEST_F(CachedFeatures, HaveAFeatureCachedAfterAWriteItsClassDidNotNoteSayWhatStorageHolds) {
  const std::vector<CallersRollback> rollbacks = CallersRollbacks();
  const auto name = [](IRow* row) { return ToUtf8(TextOf(ValueNamed(row, u"Name"))); };
  for (const auto& rollback : rollbacks)
    for (const bool resumed : {false, true}) {
      SCOPED_TRACE(std::string(rollback.name) + (resumed ? ", resumed" : ", filled"));
      if (resumed) {
        ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
        ASSERT_OK(Cache()->SuspendCache());
      }
      ASSERT_OK(rollback.begin());
      ASSERT_OK(UpdateThroughCursor(ITablePtr(wells_), 2, u"Name", Variant(u"Eve")));
      ASSERT_OK(resumed ? Cache()->ResumeCache()
                        : Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
      IRowPtr held;
      ASSERT_OK(ITablePtr(wells_)->GetRow(2, &held));
      ASSERT_EQ(name(held), "Eve");
      ASSERT_OK(rollback.end());
      EXPECT_EQ(workspace_.PlainSql("SELECT Name FROM Wells WHERE OBJECTID = 2"), "Middle");
      EXPECT_EQ(name(held), "Middle");
      EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
      EXPECT_EQ(Found({0, 0, 6, 6}), "West Middle");
      IRowPtr again;
      ASSERT_OK(ITablePtr(wells_)->GetRow(2, &again));
      EXPECT_EQ(name(again), "Middle");
      held = again = nullptr;
      ASSERT_OK(Cache()->EmptyCache());  // its features hold the class
    }
}

// While the cache is suspended the class pools nothing and notes none of its writes, which the
// cache still follows, nor tells the rows that it pooled before what a rollback takes back. A
// rollback of the caller's made before the cache is resumed brings back what the writes deleted and
// takes back what they moved, written while the cache was suspended or before: the resumed cache
// answers as storage does.
TEST_F(CachedFeatures, AnswerSearchesOfAResumedCacheWithWhatARollbackWhileSuspendedPutBack) {
  const ITablePtr table(wells_);
  const auto move = [&](IRow* row) {
    return IFeaturePtr(row)->putref_Shape(MakePoint(30, 30, reference_));
  };
  const std::pair<const char*, std::function<HRESULT()>> writes[] = {
      {"update cursor's deletion", [&] { return DeleteThroughCursor(table, 1); }},
      {"update cursor's move",
       [&] {
         ICursorPtr cursor;
         RETURN_IF_FAILED(table->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &cursor));
         IRowPtr row;
         RETURN_IF_FAILED(cursor->NextRow(&row));
         RETURN_IF_FAILED(move(row));
         return cursor->UpdateRow(row);
       }},
      {"deletion and move stored",
       [&] {
         IRowPtr west, middle;
         RETURN_IF_FAILED(table->GetRow(1, &west));
         RETURN_IF_FAILED(west->Delete());
         RETURN_IF_FAILED(table->GetRow(2, &middle));
         RETURN_IF_FAILED(move(middle));
         return middle->Store();
       }},
      {"searched deletion",
       [&] { return table->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID < 3")); }},
  };
  for (const auto& rollback : CallersRollbacks())
    for (const auto& [name, write] : writes)
      for (const bool suspendedFirst : {true, false}) {
        SCOPED_TRACE(std::string(rollback.name) + ", " + name +
                     (suspendedFirst ? "" : ", suspended after it"));
        ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
        if (suspendedFirst) {
          ASSERT_OK(Cache()->SuspendCache());
        }
        ASSERT_OK(rollback.begin());
        ASSERT_OK(write());
        if (!suspendedFirst) {
          ASSERT_OK(Cache()->SuspendCache());
        }
        ASSERT_OK(rollback.end());
        ASSERT_OK(Cache()->ResumeCache());
        EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID FROM Wells ORDER BY 1"), "1\n2\n3");
        EXPECT_EQ(Found({0, 0, 6, 6}), "West Middle");
        ASSERT_OK(Cache()->EmptyCache());
      }
}

// The action of a foreign key changes rows of the cached class as a write of another class runs,
// and a search outside the cache's extent pools what it read then: once the caller takes the write
// back, that feature says again what storage holds, in a file without triggers too.
TEST_F(CachedFeatures, HaveAHeldFeatureThatAKeysActionChangedSayWhatStorageHoldsAfterARollback) {
  const ITablePtr owners = workspace_.CreateTable(
      u"Owners", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)},
      kObjectClass);
  InsertRow(owners, {{u"Name", u"Far"}});
  std::string made = workspace_.PlainSql("SELECT sql FROM sqlite_schema WHERE name = 'Wells'");
  const std::string column = "Name TEXT";
  const size_t at = made.find(column);
  ASSERT_NE(at, std::string::npos) << made;
  made.replace(at, column.size(), column + " REFERENCES Owners (Name) ON UPDATE CASCADE");
  made.replace(made.find("Wells"), 5, "Keyed");
  workspace_.PlainSql("CREATE UNIQUE INDEX OwnersByName ON Owners (Name); " + made +
                      "; INSERT INTO Keyed SELECT * FROM Wells; DROP TABLE Wells; "
                      "ALTER TABLE Keyed RENAME TO Wells");
  Must(workspace_->ExecuteSQL(u"PRAGMA foreign_keys = ON"));
  const std::vector<CallersRollback> rollbacks = CallersRollbacks();
  const auto name = [](IRow* row) { return ToUtf8(TextOf(ValueNamed(row, u"Name"))); };
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  for (const auto& rollback : rollbacks) {
    SCOPED_TRACE(rollback.name);
    ASSERT_OK(rollback.begin());
    ASSERT_OK(UpdateThroughCursor(owners, 1, u"Name", Variant(u"Eve")));
    IRowPtr held;
    ASSERT_OK(ITablePtr(wells_)->GetRow(3, &held));
    ASSERT_EQ(name(held), "Eve");
    ASSERT_OK(rollback.end());
    EXPECT_EQ(workspace_.PlainSql("SELECT Name FROM Wells WHERE OBJECTID = 3"), "Far");
    EXPECT_EQ(name(held), "Far");
    EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
  }
  ASSERT_OK(Cache()->EmptyCache());
  Must(workspace_->ExecuteSQL(u"PRAGMA foreign_keys = OFF"));
}

// The feature that the caller holds, which the cache pools, says what storage holds after the
// transaction is taken back, whichever way it was written or deleted within it, in a set too. A
// feature removed in a set says that it is deleted until then, as one removed alone does.
TEST_F(CachedFeatures, HaveAHeldFeatureSayWhatStorageHoldsAfterATransactionTakenBack) {
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  const auto inASet = [](IFeature* feature) {
    return MakeSet(std::vector<IRowPtr>{IRowPtr(feature)});
  };
  const auto rename = [](IFeature* feature) {
    return PutValueNamed(feature, u"Name", Variant(u"Moved"));
  };
  const struct {
    const char* name;
    bool deletes;
    std::function<HRESULT(IFeature*)> write;
  } ways[] = {
      {"store", false,
       [&](IFeature* feature) {
         RETURN_IF_FAILED(rename(feature));
         return feature->Store();
       }},
      {"set write", false,
       [&](IFeature* feature) {
         RETURN_IF_FAILED(rename(feature));
         return ITableWritePtr(wells_)->WriteRows(inASet(feature));
       }},
      {"deletion", true, [](IFeature* feature) { return feature->Delete(); }},
      {"removal", true,
       [&](IFeature* feature) { return ITableWritePtr(wells_)->RemoveRow(feature); }},
      {"set removal", true,
       [&](IFeature* feature) { return ITableWritePtr(wells_)->RemoveRows(inASet(feature)); }},
  };
  // How the write ends: taken back, or outside a transaction. A class that stops pooling before
  // the rollback holds the feature no more, and its deletion is told back all the same. A feature
  // that an insert cursor inserted within the transaction is in no storage after it, and says so.
  const struct {
    const char* name;
    bool inTransaction;
    std::function<HRESULT()> stop;
    bool madeWithin = false;
  } ends[] = {
      {", taken back", true, nullptr},
      {", taken back once the cache was emptied", true, [&] { return Cache()->EmptyCache(); }},
      {", taken back once the cache was suspended", true, [&] { return Cache()->SuspendCache(); }},
      {", inserted within, taken back once the cache was emptied", true,
       [&] { return Cache()->EmptyCache(); }, true},
      {", inserted within, taken back once the cache was suspended", true,
       [&] { return Cache()->SuspendCache(); }, true},
      {"", false, nullptr},
  };
  for (const auto& way : ways)
    for (const auto& [end, inTransaction, stop, madeWithin] : ends) {
      if ((!inTransaction || stop) && !way.deletes) continue;
      SCOPED_TRACE(std::string(way.name) + end);
      int64_t oid = 1;
      if (!inTransaction) {
        IFeaturePtr made;
        ASSERT_OK(wells_->CreateFeature(&made));
        ASSERT_OK(PutValueNamed(made, u"Name", Variant(u"West")));
        ASSERT_OK(made->putref_Shape(MakePoint(2, 2, reference_)));
        ASSERT_OK(made->Store());
        ASSERT_OK(made->get_OID(&oid));
      }
      ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
      if (inTransaction) {
        ASSERT_OK(transactions->StartTransaction());
      }
      if (madeWithin) oid = InsertRow(ITablePtr(wells_), {{u"Name", u"Made"}});
      IFeaturePtr held;
      ASSERT_OK(wells_->GetFeature(oid, &held));
      ASSERT_OK(way.write(held));
      EXPECT_EQ(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted), way.deletes);
      if (madeWithin) {
        ASSERT_OK(stop());
        ASSERT_OK(transactions->AbortTransaction());
        EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Wells WHERE Name = 'Made'"), "0");
        EXPECT_TRUE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
        EXPECT_EQ(held->Store(), kErrorObjectIsDeleted);
        TakeErrorText();
      } else if (inTransaction) {
        if (stop) {
          ASSERT_OK(stop());
        }
        ASSERT_OK(transactions->AbortTransaction());
        EXPECT_EQ(workspace_.PlainSql("SELECT Name FROM Wells WHERE OBJECTID = 1"), "West");
        EXPECT_EQ(ToUtf8(TextOf(ValueNamed(held, u"Name"))), "West");
        EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
        EXPECT_FALSE(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted));
        EXPECT_OK(held->Store());
      } else {
        EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Wells WHERE Name = 'West'"), "1");
        EXPECT_EQ(held->Store(), kErrorObjectIsDeleted);
        TakeErrorText();
      }
      held = nullptr;
      ASSERT_OK(Cache()->EmptyCache());
    }
}

// A listener of the class's cursors that fails a set's write or removal, or a flush's, once the
// batch is written leaves storage as written: the feature that the caller holds says so, and says
// again what storage holds once the transaction is taken back.
TEST_F(CachedFeatures, HaveAHeldFeatureSayWhatStorageHoldsAfterAListenerFailedAWrittenBatch) {
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  const auto listener = MakeObject<CursorListener>();
  ASSERT_OK(listener->ListenTo(wells_));
  const auto inASet = [](IFeature* feature) {
    return MakeSet(std::vector<IRowPtr>{IRowPtr(feature)});
  };
  const auto flush = [&] { return ITableUpdatePtr(wells_)->FlushUpdates(); };
  const struct {
    const char* name;
    bool deletes;
    bool updating;
    std::function<HRESULT(IFeature*)> write;
  } ways[] = {
      {"set write", false, false,
       [&](IFeature* feature) { return ITableWritePtr(wells_)->WriteRows(inASet(feature)); }},
      {"set removal", true, false,
       [&](IFeature* feature) { return ITableWritePtr(wells_)->RemoveRows(inASet(feature)); }},
      {"removal", true, false,
       [&](IFeature* feature) { return ITableWritePtr(wells_)->RemoveRow(feature); }},
      {"flush of a store", false, true,
       [&](IFeature* feature) {
         RETURN_IF_FAILED(feature->Store());
         return flush();
       }},
      {"deletion", true, false, [](IFeature* feature) { return feature->Delete(); }},
      {"flush of a deletion", true, true,
       [&](IFeature* feature) {
         RETURN_IF_FAILED(feature->Delete());
         return flush();
       }},
  };
  enum class End { kAbort, kCommit, kNone };
  for (const auto& way : ways)
    for (const End end : {End::kAbort, End::kCommit, End::kNone}) {
      SCOPED_TRACE(std::string(way.name) + (end == End::kAbort    ? ", taken back"
                                            : end == End::kCommit ? ", committed"
                                                                  : ""));
      IFeaturePtr made;
      ASSERT_OK(wells_->CreateFeature(&made));
      ASSERT_OK(PutValueNamed(made, u"Name", Variant(u"West")));
      ASSERT_OK(made->putref_Shape(MakePoint(2, 2, reference_)));
      ASSERT_OK(made->Store());
      int64_t oid = 0;
      ASSERT_OK(made->get_OID(&oid));
      made = nullptr;
      const std::string stored =
          "SELECT coalesce(group_concat(Name), '') FROM Wells WHERE OBJECTID = " +
          std::to_string(oid);

      ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
      if (way.updating) {
        ASSERT_OK(ITableUpdatePtr(wells_)->StartUpdating());
      }
      IFeaturePtr held;
      ASSERT_OK(wells_->GetFeature(oid, &held));
      if (end != End::kNone) {
        ASSERT_OK(transactions->StartTransaction());
      }
      if (!way.deletes) {
        ASSERT_OK(PutValueNamed(held, u"Name", Variant(u"Moved")));
      }
      listener->refusal = E_ACCESSDENIED;
      EXPECT_EQ(way.write(held), E_ACCESSDENIED);
      listener->refusal = S_OK;
      EXPECT_EQ(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted), way.deletes);
      EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));

      if (end == End::kAbort) {
        ASSERT_OK(transactions->AbortTransaction());
      }
      if (end == End::kCommit) {
        ASSERT_OK(transactions->CommitTransaction());
      }
      const bool kept = end != End::kAbort;
      EXPECT_EQ(workspace_.PlainSql(stored), kept ? (way.deletes ? "" : "Moved") : "West");
      EXPECT_EQ(ToUtf8(TextOf(ValueNamed(held, u"Name"))), kept && !way.deletes ? "Moved" : "West");
      EXPECT_FALSE(FlagOf(IRowChangeStatePtr(held), &IRowChangeState::get_HasChanges));
      EXPECT_EQ(FlagOf(IRowBufferStatePtr(held), &IRowBufferState::get_IsDeleted),
                kept && way.deletes);
      if (way.updating) {
        ASSERT_OK(ITableUpdatePtr(wells_)->StopUpdating());
      }
      // The feature is stored as what it says it is.
      ASSERT_OK(PutValueNamed(held, u"Name", Variant(u"East")));
      if (kept && way.deletes) {
        EXPECT_EQ(held->Store(), kErrorObjectIsDeleted);
        TakeErrorText();
      } else {
        EXPECT_OK(held->Store());
        EXPECT_EQ(workspace_.PlainSql(stored), "East");
      }
      held = nullptr;
      ASSERT_OK(Cache()->EmptyCache());
    }
  ASSERT_OK(listener->StopListening());
}

// A pending shape in another spatial reference is projected by the flush that writes it. Until then
// the cache can't place it, nor does the flush tell the cache where it went: searches find it where
// it is stored, during and after the session or the updating.
TEST_F(CachedFeatures, FindAPendingShapeOfAnotherReferenceWhereItIsStored) {
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  const ISpatialReferencePtr mercator = MakeSpatialReference(3857);
  for (const bool inSession : {true, false}) {
    SCOPED_TRACE(inSession ? "edit session" : "update mode");
    ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
    ASSERT_OK(inSession ? edit->StartEditing(VARIANT_FALSE)
                        : ITableUpdatePtr(wells_)->StartUpdating());
    IFeaturePtr far;
    ASSERT_OK(wells_->GetFeature(3, &far));
    ASSERT_OK(far->putref_Shape(MakePoint(333'958.47, 222'684.21, mercator)));  // 3, 2 degrees
    ASSERT_OK(far->Store());
    EXPECT_EQ(Found({2.5, 1.5, 3.5, 2.5}), "Far");
    ASSERT_OK(inSession ? edit->StopEditing(VARIANT_TRUE)
                        : ITableUpdatePtr(wells_)->StopUpdating());
    EXPECT_EQ(Found({2.5, 1.5, 3.5, 2.5}), "Far");
    ASSERT_OK(Cache()->EmptyCache());

    IFeaturePtr back;
    ASSERT_OK(wells_->GetFeature(3, &back));
    ASSERT_OK(back->putref_Shape(MakePoint(20, 20, reference_)));
    ASSERT_OK(back->Store());
  }
}

// A feature taken back off the deleted list is still stored: a full cache has it again.
TEST_F(CachedFeatures, HoldAFeatureTakenBackOffTheDeletedList) {
  ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
  ASSERT_OK(ITableUpdatePtr(wells_)->StartUpdating());
  IFeaturePtr west;
  ASSERT_OK(wells_->GetFeature(1, &west));
  ASSERT_OK(west->Delete());
  EXPECT_EQ(ITableImplPtr(wells_)->RemoveFromDeletedList(1), S_OK);
  EXPECT_EQ(Found({0, 0, 6, 6}), "West Middle");
  ASSERT_OK(ITableUpdatePtr(wells_)->StopUpdating());
  EXPECT_EQ(Found({0, 0, 6, 6}), "West Middle");
  EXPECT_TRUE(FlagOf(ICachedClassImplPtr(wells_), &ICachedClassImpl::get_CacheIsFull));
  ASSERT_OK(Cache()->EmptyCache());
}

// A cache suspended in update mode, whose class still pools, follows a write that the caller's
// rollback takes back once the class has left update mode and pools nothing: the resumed cache
// answers as storage does, whichever of the two came first.
TEST_F(CachedFeatures, AnswerSearchesOfACacheSuspendedInUpdateModeWithWhatARollbackPutBack) {
  const ITablePtr table(wells_);
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  const auto stop = [&] { return ITableUpdatePtr(wells_)->StopUpdating(); };
  const auto suspend = [&] { return Cache()->SuspendCache(); };
  const std::pair<const char*, std::vector<std::function<HRESULT()>>> orders[] = {
      {"stopped, cache left active", {stop}},
      {"stopped, then suspended", {stop, suspend}},
      {"suspended, then stopped", {suspend, stop}},
  };
  for (const auto& [name, steps] : orders) {
    SCOPED_TRACE(name);
    ASSERT_OK(Cache()->FillCache(MakeEnvelope({0, 0, 10, 10}, reference_), nullptr));
    ASSERT_OK(transactions->StartTransaction());
    ASSERT_OK(ITableUpdatePtr(wells_)->StartUpdating());
    ASSERT_OK(DeleteThroughCursor(table, 1));
    for (const auto& step : steps) ASSERT_OK(step());
    ASSERT_OK(transactions->AbortTransaction());
    ASSERT_OK(Cache()->ResumeCache());
    EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID FROM Wells ORDER BY 1"), "1\n2\n3");
    EXPECT_EQ(Found({0, 0, 6, 6}), "West Middle");
    ASSERT_OK(Cache()->EmptyCache());
  }
}

}  // namespace
}  // namespace morvath
