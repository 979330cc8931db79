// A feature cache filled from a SQLite class answers searches inside its filled extent as the
// source does, follows the source's edits, and serves nothing from a fill that did not finish.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/inmemory/feature_cache/cache_workspace.h"
#include "morvath/inmemory/feature_cache/feature_cache.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/spatial_cache.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/queries/query_descriptions.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/values/progress.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/storage/sqlite/connection_properties.h"
#include "morvath/storage/sqlite/engine/database.h"
#include "morvath/storage/sqlite/sqlite_workspace_factory.h"
#include "support/child_process.h"
#include "support/read_only_filter.h"
#include "support/scripted_cancel.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using Keys = std::set<int32_t>;
using Clock = std::chrono::steady_clock;

// Positions in the field list that SetUp makes: OBJECTID is 0, SHAPE 1, K 2 and HEIGHT 3. The
// class with a field PLAN has it at position 2 too, so that test uses kKey as well.
constexpr int32_t kKey = 2;
constexpr int32_t kHeight = 3;

/// Says "go on" a given number of times, then "stop".
ITrackCancelPtr CancelAfter(int32_t answers) {
  // Questions are numbered from 1: with 0 the first one is answered "stop", with 5 the sixth.
  return MakeObject<ScriptedCancel>([answers](int32_t asked) { return asked <= answers; });
}

IGeometryPtr Box(double xMin, double yMin, double xMax, double yMax) {
  // The same spatial reference as the wells have, so no search or fill has to project anything.
  return IGeometryPtr(MakeEnvelope({xMin, yMin, xMax, yMax}, MakeSpatialReference(4326)));
}

/// Its default tells a null that was dropped on the way from one that was copied.
IFieldPtr HeightField() {
  IFieldEditPtr field = MakeField(u"HEIGHT", qeltFieldTypeDouble);
  field->put_DefaultValue(Variant(-99.0));
  return IFieldPtr(field);
}

/// Keeps the messages that the cache writes.
class CacheMessages {
 public:
  // Matches any part of any message heard since this object was made. Tests that loop make a new
  // one in each round, so an earlier round's message can't satisfy a later check.
  bool Has(TextView text) const {
    return std::ranges::any_of(
        messages_, [&](const String& message) { return message.find(text) != String::npos; });
  }

 private:
  std::vector<String> messages_;
  // Declared after the messages, so the listener is destroyed before the list it writes to.
  const EventLog::Listener listener_{EventLog::kDebug, [this](const EventLog::Event& event) {
                                       if (event.category == u"Vornast.FeatureCache") {
                                         messages_.emplace_back(event.message);
                                       }
                                     }};
};

/// A SQLite class of points on a 10 by 10 grid, one degree apart from (0, 0); key k at
/// (k % 10, k / 10), with the height k, and no height for every seventh key.
class FeatureCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(
        source_.Features()->CreateFeatureClass(
            u"Wells",
            MakeFields({MakeOIDField(u"OBJECTID"),
                        MakeGeometryField(u"SHAPE", qeltGeometryPoint, MakeSpatialReference(4326)),
                        MakeField(u"K", qeltFieldTypeInteger), HeightField()}),
            nullptr, nullptr, qeltFTSimple, u"SHAPE", u"", &wells_),
        S_OK);
    // Key 33, for example, lies at (3, 3), key 7 at (7, 0) and key 65 at (5, 6).
    for (int32_t key = 0; key < 100; ++key) Insert(key, key % 10, key / 10);
    // The cache is found by this text, so tests that mean the same cache must pass the same
    // spelling.
    path_ = source_.Path();
  }

  void Insert(int32_t key, double x, double y) {
    IFeaturePtr feature;
    ASSERT_EQ(wells_->CreateFeature(&feature), S_OK);
    ASSERT_EQ(feature->putref_Shape(MakePoint(x, y, MakeSpatialReference(4326))), S_OK);
    ASSERT_EQ(feature->put_Value(kKey, Variant(key)), S_OK);
    // Keys 0, 7, 14 and so on get a null. The double value otherwise equals the key, so a
    // condition on HEIGHT selects predictable keys.
    const Variant height = key % 7 == 0 ? Variant::Null() : Variant(double(key));
    ASSERT_EQ(feature->put_Value(kHeight, height), S_OK);
    ASSERT_EQ(feature->Store(), S_OK);
  }

  static Keys KeysOf(ICursor* cursor) {
    // A set, so that the cache and the source may return their rows in different orders.
    Keys keys;
    EXPECT_EQ(ForEachRow(cursor,
                         [&](IRow* row) {
                           Variant key;
                           row->get_Value(kKey, &key);
                           keys.insert(key.AsInt32());
                         }),
              S_OK);
    return keys;
  }

  Keys FromSource(IQueryFilter* filter) const {
    ICursorPtr cursor;
    EXPECT_EQ(ITablePtr(wells_)->Search(filter, VARIANT_FALSE, &cursor), S_OK);
    return KeysOf(cursor);
  }

  static Keys FromCache(FeatureCache& cache, IQueryFilter* filter) {
    ICursorPtr cursor;
    // The cache can hand a search on to the source and still answer S_OK. Tests that must know who
    // answered also look at the messages or empty the cache first.
    EXPECT_EQ(cache.Search(filter, VARIANT_FALSE, &cursor), S_OK);
    return KeysOf(cursor);
  }

  static bool IsEmpty(const FeatureCache& cache) {
    VARIANT_BOOL empty = VARIANT_FALSE;
    EXPECT_EQ(cache.IsEmpty(&empty), S_OK);
    return empty != VARIANT_FALSE;
  }

  static CacheMode ModeOf(const FeatureCache& cache) {
    // Starts as a mode other than None, so an output left unwritten can't pass for an unfilled
    // cache.
    CacheMode mode = CacheModeSnapshot;
    EXPECT_EQ(cache.GetCacheMode(&mode), S_OK);
    return mode;
  }

  static bool Contains(const FeatureCache& cache, IGeometry* area) {
    VARIANT_BOOL contains = VARIANT_FALSE;
    // Asks only whether the area lies inside the filled extent, whatever rows may be there.
    EXPECT_EQ(cache.ExtentContainsSpatialQuery(MakeSpatialFilter(area), &contains), S_OK);
    return contains != VARIANT_FALSE;
  }

  IFeaturePtr SourceFeature(int32_t key) const {
    IFeatureCursorPtr cursor;
    // Reads the feature from the source, never from the cache; the key must exist there.
    EXPECT_EQ(wells_->Search(MakeQueryFilter(u"K = " + ToText(key)), VARIANT_FALSE, &cursor), S_OK);
    IFeaturePtr feature;
    EXPECT_EQ(cursor->NextFeature(&feature), S_OK);
    return feature;
  }

  static String ToText(int32_t value) {
    const std::string text = std::to_string(value);
    // Decimal digits and the minus sign are ASCII, so each char widens to one UTF-16 unit.
    return String(std::u16string(text.begin(), text.end()));
  }

  TempWorkspace source_;
  IFeatureClassPtr wells_;
  String path_;
};

TEST_F(FeatureCacheTest, AnswersSearchesInsideItsExtentAsTheSourceDoes) {
  FeatureCache cache;
  ASSERT_EQ(cache.Initialize(path_, wells_), S_OK);
  EXPECT_TRUE(IsEmpty(cache));
  EXPECT_EQ(ModeOf(cache), CacheModeNone);
  IGeometryPtr extent;
  // An unfilled cache gives an empty geometry for its extent, not a failure.
  ASSERT_EQ(cache.GetExtent(&extent), S_OK);
  EXPECT_TRUE(FlagOf(extent, &IGeometry::get_IsEmpty));

  // The half-degree margins keep grid points off the edges of the boxes. This fill takes columns
  // and rows 0 to 4, 25 points; the next takes 3 to 6, 16 points, of which four are held already.
  ASSERT_EQ(cache.Fill(Box(-0.5, -0.5, 4.5, 4.5), nullptr), S_OK);
  ASSERT_EQ(cache.Fill(Box(2.5, 2.5, 6.5, 6.5), nullptr), S_OK);
  EXPECT_FALSE(IsEmpty(cache));
  EXPECT_EQ(ModeOf(cache), CacheModeExtent);
  // The first area lies only in the second fill, the next only in the first, and the last in
  // neither.
  EXPECT_TRUE(Contains(cache, Box(5, 5, 6, 6)));
  EXPECT_TRUE(Contains(cache, Box(0, 0, 1, 1)));
  EXPECT_FALSE(Contains(cache, Box(7, 7, 8, 8)));

  const struct {
    IGeometryPtr area;
    const char16_t* where;
  } cases[] = {
      {Box(0, 0, 4, 4), u""},
      {Box(3, 3, 6, 6), u"HEIGHT > 30"},
      {Box(0, 0, 4, 4), u"HEIGHT IS NULL"},  // every seventh: a null must not become the default
      {Box(3, 3, 6, 6), u"K = 44 OR K = 65"},
  };
  // Each area lies wholly in one of the two fills. In the box from 0 to 4 the null heights belong
  // to keys 0, 14, 21 and 42; keys 44 and 65 lie at (4, 4) and (5, 6).
  for (const auto& [area, where] : cases) {
    const ISpatialFilterPtr filter = MakeSpatialFilter(area, qeltSpatialRelIntersects, where);
    EXPECT_EQ(FromCache(cache, filter), FromSource(filter)) << ToUtf8(where);
    // Without this, two empty answers would count as agreement.
    EXPECT_FALSE(FromCache(cache, filter).empty()) << ToUtf8(where);
  }

  // Another object of the same cache sees the fill; the path's spelling is part of the key.
  FeatureCache same;
  ASSERT_EQ(same.Initialize(path_, wells_), S_OK);
  EXPECT_TRUE(Contains(same, Box(5, 5, 6, 6)));
  FeatureCache otherSpelling;
  ASSERT_EQ(otherSpelling.Initialize(path_ + u"/.", wells_), S_OK);
  EXPECT_TRUE(IsEmpty(otherSpelling));

  IRowPtr row;
  // A row is asked for by the object id that it has in the source.
  ASSERT_EQ(cache.GetRow(ValueOf(SourceFeature(33), &IRow::get_OID, int64_t{-1}), &row), S_OK);
  Variant key;
  ASSERT_EQ(row->get_Value(kKey, &key), S_OK);
  EXPECT_EQ(key.AsInt32(), 33);
  // The pointer still holds row 33 here; a miss must clear it.
  EXPECT_EQ(cache.GetRow(999, &row), kErrorRowNotFound);
  EXPECT_FALSE(row);

  // Emptied through one object and checked through another, since both share the stored cache and
  // its state.
  ASSERT_EQ(cache.Empty(), S_OK);
  EXPECT_TRUE(IsEmpty(same));
  EXPECT_EQ(ModeOf(same), CacheModeNone);
  EXPECT_TRUE(FromCache(cache, MakeQueryFilter()).empty());
}

TEST_F(FeatureCacheTest, ServesNothingFromACancelledFill) {
  FeatureCache cache;
  ASSERT_EQ(cache.Initialize(path_, wells_), S_OK);
  for (const int32_t answers : {0, 1, 5}) {  // before the search, then while reading
    // Each round begins with what the cancelled one before it left behind, so leftovers would show
    // in the next checks.
    EXPECT_EQ(cache.Fill(Box(0, 0, 9, 9), CancelAfter(answers)), E_ABORT) << answers;
    EXPECT_TRUE(IsEmpty(cache));
    EXPECT_FALSE(Contains(cache, Box(1, 1, 2, 2)));
    EXPECT_TRUE(FromCache(cache, MakeQueryFilter()).empty());
  }
  EXPECT_EQ(cache.FillSnapshot(CancelAfter(0)), E_ABORT);
  EXPECT_TRUE(IsEmpty(cache));

  // The same cache must accept a complete fill after several cancelled ones.
  ASSERT_EQ(cache.FillSnapshot(nullptr), S_OK);
  EXPECT_EQ(ModeOf(cache), CacheModeSnapshot);
  EXPECT_EQ(FromCache(cache, MakeQueryFilter()), FromSource(MakeQueryFilter()));
  // Refreshing a snapshot copies the whole class again.
  ASSERT_EQ(cache.Refresh(nullptr), S_OK);
  EXPECT_EQ(ModeOf(cache), CacheModeSnapshot);
  EXPECT_EQ(FromCache(cache, MakeQueryFilter()).size(), 100u);
}

TEST_F(FeatureCacheTest, EndsAFillInsideALongSearchWhenItIsCancelled) {
  // The source is a query class over the wells joined to themselves. With 13 of them and a
  // condition that no row passes, the first step of the search would test 100^13 rows.
  const auto joined = [&](int32_t ways, std::string condition) {
    // Builds the list of tables and the sum of their ids: two ways give "Wells w0, Wells w1" and
    // "w0.OBJECTID + w1.OBJECTID".
    std::string from = "Wells w0", sum = "w0.OBJECTID";
    for (int32_t way = 1; way < ways; ++way) {
      const std::string name = "w" + std::to_string(way);
      from += ", Wells " + name;
      sum += " + " + name + ".OBJECTID";
    }
    // SUM in a condition stands for that sum; a condition without the word is used as given.
    if (const size_t at = condition.find("SUM"); at != std::string::npos) {
      condition.replace(at, 3, sum);
    }
    const IQueryClassWorkspacePtr queries(source_.Get());
    IUnknownPtr described;
    EXPECT_EQ(queries->GetQueryDescription(
                  FromUtf8("SELECT w0.OBJECTID, w0.SHAPE, w0.K, w0.HEIGHT FROM " + from +
                           " WHERE " + condition),
                  &described),
              S_OK);
    const IQueryDescriptionPtr description(described);
    if (description) {
      // The query class needs a column that identifies its rows; here it is the id of the first
      // well in the join.
      EXPECT_EQ(description->put_ObjectIdColumn(u"OBJECTID"), S_OK);
    }
    ITablePtr table;
    EXPECT_EQ(queries->OpenQueryClass(u"Q_wells_" + ToText(ways), description, &table), S_OK);
    return IFeatureClassPtr(table);
  };

  // The condition leaves a single w1, so every well appears exactly once, as in the plain class.
  const IFeatureClassPtr small = joined(2, "w1.OBJECTID = 1");
  ASSERT_TRUE(small);
  FeatureCache quick;
  ASSERT_EQ(quick.Initialize(path_, small), S_OK);
  // Holds the number of the last question, and so how often the tracker was asked.
  int32_t asked = 0;
  const auto counting = MakeObject<ScriptedCancel>([&](int32_t question) {
    asked = question;
    return true;
  });
  ASSERT_EQ(quick.Fill(Box(-0.5, -0.5, 4.5, 4.5), counting), S_OK);
  // The same 25 points as the plain class has in this box.
  EXPECT_EQ(FromCache(quick, MakeQueryFilter()).size(), 25u);
  EXPECT_GT(asked, 25) << "the tracker was asked for every row";

  // No sum of thirteen positive ids is below zero, so the search has no first row to return. A
  // tracker asked only between rows would never get its turn.
  const IFeatureClassPtr large = joined(13, "SUM < 0");
  ASSERT_TRUE(large);
  // Fills of an area and of the whole class must both stop inside the search.
  for (const bool snapshot : {false, true}) {
    FeatureCache cache;
    ASSERT_EQ(cache.Initialize(path_, large), S_OK);
    const CacheMessages messages;
    // The search's first step is well under way when the tracker says stop.
    const ITrackCancelPtr tracker = CancelAfter(50);
    EXPECT_EQ(snapshot ? cache.FillSnapshot(tracker) : cache.Fill(Box(0, 0, 9, 9), tracker),
              E_ABORT)
        << snapshot;
    // A cancellation is reported as an abort, not as a call that failed.
    EXPECT_TRUE(messages.Has(u"Fill aborted.")) << snapshot;
    EXPECT_FALSE(messages.Has(u"call failed")) << snapshot;
    EXPECT_TRUE(IsEmpty(cache)) << snapshot;
    EXPECT_EQ(ModeOf(cache), CacheModeNone) << snapshot;
  }
  // The source's connection goes on running statements.
  EXPECT_EQ(FromSource(MakeQueryFilter(u"K < 3")), (Keys{0, 1, 2}));

  // A refresh reads the source again under its own tracker. The join's rows are tested only once
  // a well with the key that the condition names exists, so the first fill ends at once.
  for (const bool snapshot : {false, true}) {
    // The two rounds need different keys. Well 1000 stays in the source after the first round, and
    // with the same key the second round's first fill would meet the condition already true and
    // run the endless search without a tracker.
    const int32_t key = snapshot ? 1001 : 1000;
    const IFeatureClassPtr switched = joined(
        13, "EXISTS (SELECT 1 FROM Wells WHERE K = " + std::to_string(key) + ") AND SUM < 0");
    ASSERT_TRUE(switched);
    FeatureCache cache;
    ASSERT_EQ(cache.Initialize(path_, switched), S_OK);
    // EXISTS is still false, so the search ends without rows and the fill succeeds. The cache
    // thereby has something to refresh.
    ASSERT_EQ(snapshot ? cache.FillSnapshot(nullptr) : cache.Fill(Box(0, 0, 9, 9), nullptr), S_OK);
    // Makes EXISTS true, so the same query now has to test the sum for every combination of wells.
    Insert(key, 0, 0);
    const CacheMessages messages;
    EXPECT_EQ(cache.Refresh(CancelAfter(50)), E_ABORT) << snapshot;
    EXPECT_TRUE(messages.Has(u"Fill aborted.")) << snapshot;
    EXPECT_FALSE(messages.Has(u"call failed")) << snapshot;
    EXPECT_TRUE(IsEmpty(cache)) << snapshot;
  }
}

TEST_F(FeatureCacheTest, FollowsTheSourcesEdits) {
  FeatureCache cache;
  ASSERT_EQ(cache.Initialize(path_, wells_), S_OK);
  // Holds keys 0 to 49, which are rows 0 to 4 of the grid.
  ASSERT_EQ(cache.Fill(Box(-0.5, -0.5, 9.5, 4.5), nullptr), S_OK);
  ASSERT_EQ(cache.StartEditing(1, 0), S_OK);
  ASSERT_EQ(cache.StartEditOperation(), S_OK);

  // A feature that is cached already is updated instead; only changed fields are copied.
  IFeaturePtr changed = SourceFeature(12);
  // The feature is never stored, so the -1 can reach the cache only from this object, not from a
  // new read of the source.
  ASSERT_EQ(changed->put_Value(kHeight, Variant(-1.0)), S_OK);
  EXPECT_EQ(cache.AddFeature(changed), S_OK);
  IFeaturePtr moved = SourceFeature(13);
  // Key 13 moves from (3, 1) to a place outside the filled area; the cached row must move with it
  // rather than vanish.
  ASSERT_EQ(moved->putref_Shape(MakePoint(8, 8, MakeSpatialReference(4326))), S_OK);
  EXPECT_EQ(cache.UpdateFeature(moved), S_OK);
  // Only the cache loses key 14; the source still has it.
  EXPECT_EQ(cache.DeleteFeature(SourceFeature(14)), S_OK);
  // Never cached: nothing to change.
  EXPECT_EQ(cache.UpdateFeature(SourceFeature(77)), S_FALSE);
  EXPECT_EQ(cache.DeleteFeature(SourceFeature(78)), S_FALSE);
  ASSERT_EQ(cache.StopEditOperation(), S_OK);
  ASSERT_EQ(cache.StopEditing(1), S_OK);
  EXPECT_EQ(cache.StopEditing(1), S_OK);  // no session any more

  // Null heights stay out of the result. Had they been stored as the default of -99, keys such as
  // 7 and 21 would appear as well.
  EXPECT_EQ(FromCache(cache, MakeQueryFilter(u"HEIGHT < 0")), (Keys{12}));
  // Key 88 lies at (8, 8) in the source but was never cached, so the moved key 13 is the only row
  // found there.
  EXPECT_EQ(FromCache(cache, MakeSpatialFilter(Box(7.5, 7.5, 8.5, 8.5))), (Keys{13}));
  const Keys left = FromCache(cache, MakeQueryFilter(u"K >= 10 AND K < 20"));
  EXPECT_EQ(left, (Keys{10, 11, 12, 13, 15, 16, 17, 18, 19}));
}

TEST_F(FeatureCacheTest, SkipsTheRowsThatItHoldsAlreadyWhenItIsFilled) {
  FeatureCache cache;
  ASSERT_EQ(cache.Initialize(path_, wells_), S_OK);
  // Mirrored before any fill: the fill meets these rows again.
  for (const int32_t key : {11, 22}) ASSERT_EQ(cache.AddFeature(SourceFeature(key)), S_OK);
  const CacheMessages messages;
  ASSERT_EQ(cache.Fill(Box(-0.5, -0.5, 4.5, 4.5), nullptr), S_OK);
  const ISpatialFilterPtr inside = MakeSpatialFilter(Box(0, 0, 4, 4));
  EXPECT_EQ(FromCache(cache, inside), FromSource(inside));
  // The box holds 25 points. Keys 11 and 22, at (1, 1) and (2, 2), are there already, so the fill
  // counts only the other 23.
  EXPECT_TRUE(messages.Has(u"Wells: Feature cache filled. 23 rows in extent"));
}

/// A feature of the source, one of whose values can't be read, as with a connection that went
/// away; it can't tell which fields changed either.
class FeatureWithAnUnreadableValue final : public Implements<IFeature> {
 public:
  FeatureWithAnUnreadableValue(IFeature* feature, int32_t unreadable)
      : feature_(feature), unreadable_(unreadable) {}

  HRESULT get_Value(int32_t index, VARIANT* value) override {
    // Reading any other field works, so a copy can fail after part of the row has been read.
    return index == unreadable_ ? E_FAIL : feature_->get_Value(index, value);
  }
  HRESULT put_Value(int32_t index, const VARIANT& value) override {
    return feature_->put_Value(index, value);
  }
  HRESULT get_Fields(IFields** fields) override { return feature_->get_Fields(fields); }
  HRESULT get_HasOID(VARIANT_BOOL* hasOid) override { return feature_->get_HasOID(hasOid); }
  HRESULT get_OID(int64_t* oid) override { return feature_->get_OID(oid); }
  HRESULT get_Table(ITable** table) override { return feature_->get_Table(table); }
  // Mirroring must only read the source's feature; an attempt to store or delete it would fail
  // here.
  HRESULT Store() override { return E_NOTIMPL; }
  HRESULT Delete() override { return E_NOTIMPL; }
  HRESULT get_Class(IObjectClass** objectClass) override {
    return feature_->get_Class(objectClass);
  }
  HRESULT get_Shape(IGeometry** shape) override { return feature_->get_Shape(shape); }
  HRESULT get_ShapeCopy(IGeometry** shape) override { return feature_->get_ShapeCopy(shape); }
  HRESULT putref_Shape(IGeometry* shape) override { return feature_->putref_Shape(shape); }
  HRESULT get_Extent(IEnvelope** extent) override { return feature_->get_Extent(extent); }
  HRESULT get_FeatureType(qeltFeatureType* type) override {
    return feature_->get_FeatureType(type);
  }

 private:
  IFeaturePtr feature_;
  int32_t unreadable_;
};

TEST_F(FeatureCacheTest, IsEmptiedWhenAnEditCanNotBeCopiedIntoIt) {
  FeatureCache cache;
  ASSERT_EQ(cache.Initialize(path_, wells_), S_OK);
  const auto unreadable = MakeObject<FeatureWithAnUnreadableValue>(SourceFeature(12), kHeight);
  // Both ways of mirroring get the same feature, since either may have to copy the value that
  // can't be read.
  for (const auto mirror : {&FeatureCache::AddFeature, &FeatureCache::UpdateFeature}) {
    // Filled anew in each round, because the failed call of the round before emptied the cache.
    ASSERT_EQ(cache.Fill(Box(-0.5, -0.5, 4.5, 4.5), nullptr), S_OK);
    EXPECT_TRUE(FAILED((cache.*mirror)(unreadable)));
    // The cache would answer without the edit, so it answers nothing.
    EXPECT_TRUE(IsEmpty(cache));
    EXPECT_EQ(ModeOf(cache), CacheModeNone);
    EXPECT_TRUE(FromCache(cache, MakeQueryFilter()).empty());
  }
}

TEST_F(FeatureCacheTest, RefreshesTheRectangleOfTheAreasFilledBefore) {
  FeatureCache cache;
  ASSERT_EQ(cache.Initialize(path_, wells_), S_OK);
  // Takes 9 points, columns and rows 0 to 2; the next fill takes 4, columns and rows 6 and 7.
  ASSERT_EQ(cache.Fill(Box(-0.5, -0.5, 2.5, 2.5), nullptr), S_OK);
  ASSERT_EQ(cache.Fill(Box(5.5, 5.5, 7.5, 7.5), nullptr), S_OK);
  // The filled extent is the two boxes themselves, not the rectangle around them.
  EXPECT_FALSE(Contains(cache, Box(3, 3, 4, 4)));
  // The refresh reads the whole rectangle from -0.5 to 7.5, gap included, and records it as
  // filled.
  ASSERT_EQ(cache.Refresh(nullptr), S_OK);
  EXPECT_EQ(ModeOf(cache), CacheModeExtent);
  EXPECT_TRUE(Contains(cache, Box(3, 3, 4, 4)));
  // Nine points of the gap that neither fill had read.
  const ISpatialFilterPtr between = MakeSpatialFilter(Box(2.5, 2.5, 5.5, 5.5));
  EXPECT_EQ(FromCache(cache, between), FromSource(between));
  // Columns and rows 0 to 7, 8 * 8 = 64 points.
  EXPECT_EQ(FromCache(cache, MakeQueryFilter()).size(), 64u);
}

TEST_F(FeatureCacheTest, RecordsNothingOfAFillThatTheCacheWasEmptiedDuring) {
  FeatureCache cache;
  ASSERT_EQ(cache.Initialize(path_, wells_), S_OK);
  ASSERT_EQ(cache.Fill(Box(-0.5, -0.5, 4.5, 4.5), nullptr), S_OK);
  FeatureCache other;
  ASSERT_EQ(other.Initialize(path_, wells_), S_OK);

  // A fill of an overlapping area reads only what lies outside the filled extent. While it reads,
  // another object empties the cache, and the rows of the overlap go.
  const auto emptying = MakeObject<ScriptedCancel>([&](int32_t asked) {
    // Late enough that the fill is under way, and only once, so that the cache is emptied a single
    // time.
    if (asked == 3) {
      EXPECT_EQ(other.Empty(), S_OK);
    }
    // The tracker never says stop, so the E_ABORT below comes from the cache noticing that it was
    // emptied.
    return true;
  });
  EXPECT_EQ(cache.Fill(Box(2.5, 2.5, 7.5, 7.5), emptying), E_ABORT);
  const ISpatialFilterPtr overlap = MakeSpatialFilter(Box(3, 3, 4, 4));
  IGeometryPtr area;
  ASSERT_EQ(overlap->get_Geometry(&area), S_OK);
  // Had the fill recorded its area, the overlap would count as filled although its rows are gone,
  // and searches there would find nothing.
  EXPECT_FALSE(Contains(other, area));
  EXPECT_EQ(ModeOf(other), CacheModeNone);

  ASSERT_EQ(cache.Fill(Box(2.5, 2.5, 7.5, 7.5), nullptr), S_OK);
  EXPECT_TRUE(Contains(other, area));
  // The overlap is read from the source again, because the emptying took back its filled extent as
  // well.
  EXPECT_EQ(FromCache(other, overlap), FromSource(overlap));
}

TEST_F(FeatureCacheTest, HandsOutTheLiveObjectOfAnEditedFeature) {
  FeatureCache cache;
  ASSERT_EQ(cache.Initialize(path_, wells_), S_OK);
  ASSERT_EQ(cache.Fill(Box(-0.5, -0.5, 9.5, 9.5), nullptr), S_OK);
  const IWorkspaceEditPtr edit(source_.Get());
  // The session makes the source keep track of the feature objects handed out, which the cache's
  // search then looks up.
  ASSERT_EQ(edit->StartEditing(VARIANT_FALSE), S_OK);
  const IFeaturePtr live = SourceFeature(22);
  ASSERT_EQ(live->put_Value(kHeight, Variant(500.0)), S_OK);  // not stored

  const CacheMessages messages;
  ICursorPtr cursor;
  ASSERT_EQ(cache.Search(MakeQueryFilter(u"K = 22 OR K = 23"), VARIANT_FALSE, &cursor), S_OK);
  std::vector<IRowPtr> rows;
  ASSERT_EQ(ForEachRow(cursor, [&](IRow* row) { rows.emplace_back(row); }), S_OK);
  ASSERT_EQ(rows.size(), 2u);
  // The very object being edited is returned, unsaved height of 500 included. Key 23 has no live
  // object and comes from the cache with its stored height.
  EXPECT_TRUE(IsSameObject(rows[0], live));
  Variant height;
  ASSERT_EQ(rows[1]->get_Value(kHeight, &height), S_OK);
  EXPECT_EQ(height.AsDouble(), 23.0);
  EXPECT_TRUE(messages.Has(u"Number of features returned: 2"));
  IRowPtr after;
  EXPECT_EQ(cursor->NextRow(&after), S_FALSE);  // and so on after the end
  // Rows can't be deleted through a cursor of the cache.
  EXPECT_EQ(cursor->DeleteRow(), kErrorCursorInvalidOperation);
  ASSERT_EQ(edit->StopEditing(VARIANT_FALSE), S_OK);
}

TEST_F(FeatureCacheTest, AnswersSearchesFromSeveralThreads) {
  {
    // This object is gone before the threads start, so what they find must come from the stored
    // cache.
    FeatureCache filler;
    ASSERT_EQ(filler.Initialize(path_, wells_), S_OK);
    ASSERT_EQ(filler.Fill(Box(-0.5, -0.5, 9.5, 9.5), nullptr), S_OK);
  }
  // Makes a new filter for each search, so the threads share no filter object.
  const auto search = [] {
    return MakeSpatialFilter(Box(2, 2, 7, 7), qeltSpatialRelIntersects, u"HEIGHT > 20");
  };
  const Keys expected = FromSource(search());
  // Sized before the threads start and never resized, so each thread writes to its own element
  // without a lock.
  std::vector<Keys> found(4);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < found.size(); ++i) {
    threads.emplace_back([&, i] {
      const IWorkspacePtr own = source_.OpenAnother();
      IFeatureClassPtr wells;
      // A thread that gives up leaves its keys empty, which the comparison at the end reports.
      if (FAILED(IFeatureWorkspacePtr(own)->OpenFeatureClass(u"Wells", &wells))) return;
      FeatureCache cache;
      if (FAILED(cache.Initialize(path_, wells))) return;
      for (int32_t round = 0; round < 5; ++round) {
        found[i] = FromCache(cache, search());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const Keys& keys : found) EXPECT_EQ(keys, expected);
}

TEST_F(FeatureCacheTest, AnswersFromSeveralThreadsWhatItHoldsWhileAnotherThreadFillsIt) {
  // Strips of the grid, filled one after another while the readers search inside them.
  std::vector<IGeometryPtr> strips;
  std::vector<ISpatialFilterPtr> searches;
  std::vector<Keys> expected;
  for (int32_t strip = 0; strip < 5; ++strip) {
    // Strip 1, for example, runs from x 1.5 to 3.5 and holds columns 2 and 3. Neighbouring strips
    // share an edge, and the five cover the whole grid.
    strips.push_back(Box(2 * strip - 0.5, -0.5, 2 * strip + 1.5, 9.5));
    // Stays half a degree inside its strip, so one filled strip is enough to answer the search.
    searches.push_back(MakeSpatialFilter(Box(2 * strip, 0, 2 * strip + 1, 9),
                                         qeltSpatialRelIntersects, u"HEIGHT > 20"));
    expected.push_back(FromSource(searches.back()));
  }
  // Each thread has its own connections, as a storage module's threads would.
  const auto inThread = [&](const std::function<void(FeatureCache&)>& body) {
    // The body is copied into the thread: the parameter is only a reference, and it may be gone
    // once inThread returns.
    return std::thread([&, body] {
      const IWorkspacePtr own = source_.OpenAnother();
      IFeatureClassPtr wells;
      ASSERT_EQ(IFeatureWorkspacePtr(own)->OpenFeatureClass(u"Wells", &wells), S_OK);
      FeatureCache cache;
      ASSERT_EQ(cache.Initialize(path_, wells), S_OK);
      body(cache);
    });
  };
  std::atomic<bool> filled = false;
  std::atomic<int32_t> answered = 0;
  std::vector<std::thread> threads;
  threads.push_back(inThread([&](FeatureCache& cache) {
    for (const IGeometryPtr& strip : strips) EXPECT_EQ(cache.Fill(strip, nullptr), S_OK);
    filled = true;
  }));
  for (int32_t reader = 0; reader < 3; ++reader) {
    threads.push_back(inThread([&](FeatureCache& cache) {
      for (bool last = false; !last;) {
        // Read before the round, not after it. If it is true, all five strips were filled before
        // this round began, so the round must answer every search.
        last = filled;
        for (size_t strip = 0; strip < searches.size(); ++strip) {
          IGeometryPtr area;
          ASSERT_EQ(searches[strip]->get_Geometry(&area), S_OK);
          // Rows of a strip still being filled may be incomplete; only what the cache claims to
          // cover is compared.
          if (!Contains(cache, area)) continue;
          EXPECT_EQ(FromCache(cache, searches[strip]), expected[strip]) << strip;
          ++answered;
        }
      }
    }));
  }
  for (std::thread& thread : threads) thread.join();
  // Three readers with five strips each give 15 answers, even if the filling ended before any
  // reader got going.
  EXPECT_GE(answered, 3 * 5);  // at least the last round of every reader
}

TEST_F(FeatureCacheTest, RewritesTheSourcesSqlForFieldsThatTheCacheNamesOtherwise) {
  // The cache workspace's SQL has a word "PLAN", so the cache keeps the field and the class under
  // other names.
  IFeatureClassPtr plans;
  ASSERT_EQ(
      source_.Features()->CreateFeatureClass(
          u"Plan",
          MakeFields({MakeOIDField(u"OBJECTID"),
                      MakeGeometryField(u"SHAPE", qeltGeometryPoint, MakeSpatialReference(4326)),
                      MakeField(u"PLAN", qeltFieldTypeInteger)}),
          nullptr, nullptr, qeltFTSimple, u"SHAPE", u"", &plans),
      S_OK);
  for (int32_t plan = 0; plan < 20; ++plan) {
    IFeaturePtr feature;
    ASSERT_EQ(plans->CreateFeature(&feature), S_OK);
    // A grid of five columns and four rows.
    ASSERT_EQ(feature->putref_Shape(MakePoint(plan % 5, plan / 5, MakeSpatialReference(4326))),
              S_OK);
    // Since 7 and 20 have no common factor, each value from 0 to 19 occurs once. They run 0, 7,
    // 14, 1 and so on, so ordering by id and ordering by PLAN give different results.
    ASSERT_EQ(feature->put_Value(kKey, Variant((plan * 7) % 20)), S_OK);
    ASSERT_EQ(feature->Store(), S_OK);
  }
  FeatureCache cache;
  ASSERT_EQ(cache.Initialize(path_, plans), S_OK);
  ASSERT_EQ(cache.FillSnapshot(nullptr), S_OK);

  const auto inOrder = [](ICursor* cursor) {
    // A list, unlike KeysOf, because the ORDER BY clauses are part of what is compared.
    std::vector<int32_t> values;
    EXPECT_EQ(ForEachRow(cursor,
                         [&](IRow* row) {
                           Variant value;
                           row->get_Value(kKey, &value);
                           values.push_back(value.AsInt32());
                         }),
              S_OK);
    return values;
  };
  // The field's name has to be rewritten in the condition, the list of fields and the postfix, in
  // any case, in quotes, and with the class name before it.
  const struct {
    const char16_t* where;
    const char16_t* subFields;
    const char16_t* postfix;
  } cases[] = {
      {u"PLAN > 10", u"*", u"ORDER BY OBJECTID"},
      {u"plan >= 3 AND Plan < 8", u"OBJECTID, PLAN, SHAPE", u"ORDER BY OBJECTID"},
      {u"", u"PLAN", u"ORDER BY PLAN DESC"},
      {u"Plan.OBJECTID > 10 AND \"PLAN\" < 18", u"Plan.PLAN", u"ORDER BY Plan.PLAN"},
  };
  const CacheMessages messages;
  for (const auto& [where, subFields, postfix] : cases) {
    const IQueryFilterPtr filter = MakeQueryFilter(where, subFields);
    // The postfix belongs to another interface of the same filter.
    ASSERT_EQ(IQueryFilterDefinitionPtr(filter)->put_PostfixClause(postfix), S_OK);
    ICursorPtr fromCache;
    ICursorPtr fromSource;
    ASSERT_EQ(cache.Search(filter, VARIANT_FALSE, &fromCache), S_OK) << ToUtf8(where);
    ASSERT_EQ(ITablePtr(plans)->Search(filter, VARIANT_FALSE, &fromSource), S_OK);
    const std::vector<int32_t> expected = inOrder(fromSource);
    EXPECT_EQ(inOrder(fromCache), expected) << ToUtf8(where);
    EXPECT_FALSE(expected.empty());
  }
  EXPECT_FALSE(messages.Has(u"Searching database instead"));  // the cache answered

  // What can't be read as SQL goes to the source as it was given.
  const IQueryFilterPtr unreadable = MakeQueryFilter(u"PLAN >");
  ICursorPtr cursor;
  // The caller gets the same result code as from searching the database directly.
  EXPECT_EQ(cache.Search(unreadable, VARIANT_FALSE, &cursor),
            ICachedClassImplPtr(plans)->SearchDatabase(unreadable, VARIANT_FALSE, &cursor));
  // The message uses the cache's own name for the class, which has an underscore added.
  EXPECT_TRUE(messages.Has(u"Plan_: Search failed. Searching database instead."));
}

TEST_F(FeatureCacheTest, SearchesTheSourceWhenTheCacheCanNotBeSearched) {
  FeatureCache cache;
  ASSERT_EQ(cache.Initialize(path_, wells_), S_OK);
  ASSERT_EQ(cache.Fill(Box(-0.5, -0.5, 9.5, 9.5), nullptr), S_OK);
  // Another connection takes the cache class away.
  IWorkspacePtr cacheWorkspace;
  ASSERT_EQ(SqliteFactory()->OpenFromFile(CacheWorkspacePath(path_).GetPathName(), &cacheWorkspace),
            S_OK);
  // The cache object still believes itself filled, so it finds out only when its search fails.
  ASSERT_EQ(cacheWorkspace->ExecuteSQL(u"DROP TABLE Wells"), S_OK);

  const CacheMessages messages;
  const ISpatialFilterPtr filter =
      MakeSpatialFilter(Box(2, 2, 7, 7), qeltSpatialRelIntersects, u"HEIGHT > 20");
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(FromCache(cache, filter), FromSource(filter));
  // The cache pauses and tries again before it turns to the source: 20 pauses of 250 ms make 5
  // seconds.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(20 * 250));
  EXPECT_TRUE(messages.Has(u"Wells Search failed. Searching database instead."));

  IRowPtr row;
  // No answer from the source here: the caller goes there itself.
  EXPECT_TRUE(FAILED(cache.GetRow(1, &row)));
  EXPECT_FALSE(row);
  EXPECT_TRUE(messages.Has(u"Wells: GetRow failed."));
}

TEST_F(FeatureCacheTest, SearchesTheSourceWithAFilterThatCanNotBeCopied) {
  FeatureCache cache;
  ASSERT_EQ(cache.Initialize(path_, wells_), S_OK);
  ASSERT_EQ(cache.FillSnapshot(nullptr), S_OK);
  const CacheMessages messages;
  const auto filter = MakeObject<ReadOnlyFilter>(u"K < 3");  // which can't be copied
  ICursorPtr cursor;
  ASSERT_EQ(cache.Search(filter, VARIANT_FALSE, &cursor), S_OK);
  // The right rows arrive although the cache is filled, because the source answers with the
  // original filter.
  EXPECT_EQ(KeysOf(cursor), (Keys{0, 1, 2}));
  EXPECT_TRUE(messages.Has(u"Wells: Search failed. Searching database instead."));
}

/// The file workspace factory, whose connections give up at once where another process is writing,
/// so that what waits for that process is the cache's own retries.
class ImpatientFileWorkspaceFactory final : public sqlite::SqliteWorkspaceFactory {
 public:
  // Uses the class id of the ordinary file factory, so registering this one puts it in that
  // factory's place.
  ImpatientFileWorkspaceFactory() : SqliteWorkspaceFactory(kFileKIVWorkspaceFactoryClass) {}

  HRESULT Open(IPropertySet* properties, IWorkspace** workspace) override {
    if (!properties) return E_POINTER;
    // A copy, so that the caller's property set keeps its own timeout.
    const IPropertySetPtr impatient = MakePropertySet();
    std::vector<NamedValue> given;
    RETURN_IF_FAILED(ReadAll(properties, given));
    for (const auto& [name, value] : given) RETURN_IF_FAILED(impatient->SetProperty(name, value));
    // Set after the given properties, so it replaces any timeout among them. Zero makes SQLite
    // report a busy database at once.
    RETURN_IF_FAILED(impatient->SetProperty(sqlite::kBusyTimeoutProperty, Variant(0)));
    return SqliteWorkspaceFactory::Open(impatient, workspace);
  }
};

/// Another process, which holds the cache workspace of a data source for writing until it is let
/// go.
class CacheWorkspaceHolder {
 public:
  // The path is worked out and stored in the closure before the child runs, so it doesn't depend
  // on the view that was passed in.
  explicit CacheWorkspaceHolder(TextView dataSourcePath)
      : child_([path = CacheWorkspacePath(dataSourcePath).GetPathName()](
                   const ChildProcess::Parent& parent) {
          IWorkspacePtr workspace;
          ASSERT_EQ(SqliteFactory()->OpenFromFile(path, &workspace), S_OK);
          ASSERT_EQ(ITransactionsPtr(workspace)->StartTransaction(), S_OK);
          // The transaction stays open for as long as the child is paused.
          parent.Pause();
          // Aborted rather than committed, so holding the workspace leaves no change in it.
          ITransactionsPtr(workspace)->AbortTransaction();
        }) {
    // The constructor returns only once the child has its transaction, so whatever a test does
    // next meets the held workspace.
    EXPECT_TRUE(child_.WaitUntilPaused());
  }

  void LetGo() {
    child_.Resume();
    EXPECT_TRUE(child_.Join());
  }

 private:
  ChildProcess child_;
};

// The module's own file workspaces wait for another process's writes, except in a truncation,
// which the cache retries after pauses of its own: an emptying held off gives up after those
// pauses, and one that tries once gives up at once, rather than wait the busy timeout each time.
TEST_F(FeatureCacheTest, AnEmptyingHeldOffByAnotherProcessGivesUpAfterItsOwnPauses) {
  FeatureCache cache;
  ASSERT_EQ(cache.Initialize(path_, wells_), S_OK);
  ASSERT_EQ(cache.Fill(Box(-0.5, -0.5, 4.5, 4.5), nullptr), S_OK);
  FeatureCacheWorkspace caches;
  // Opened before the holder starts, so the times measured below are those of the emptying alone.
  ASSERT_EQ(caches.Initialize(path_), S_OK);
  CacheWorkspaceHolder holder(path_);

  Clock::time_point start = Clock::now();
  EXPECT_TRUE(FAILED(cache.Empty()));
  const Clock::duration retried = Clock::now() - start;
  // 30 pauses of 250 ms are 7.5 seconds, with a try before, between and after them.
  EXPECT_GE(retried, std::chrono::milliseconds(30 * 250));
  EXPECT_LT(retried, std::chrono::seconds(30));  // 31 busy timeouts would be 155 s more
  start = Clock::now();
  EXPECT_TRUE(FAILED(caches.Empty()));
  // A single try, without pauses, must end within one busy timeout, which shows that the
  // truncation doesn't wait for it.
  EXPECT_LT(Clock::now() - start, sqlite::Database::kDefaultBusyTimeout);

  holder.LetGo();
  // The failed attempts must not keep the same object from being emptied later.
  EXPECT_EQ(cache.Empty(), S_OK);
  EXPECT_TRUE(FromCache(cache, MakeQueryFilter()).empty());
}

/// A cache whose workspace another process can hold.
class HeldFeatureCacheTest : public FeatureCacheTest {
 protected:
  void SetUp() override {
    FeatureCacheTest::SetUp();
    // Both objects are set up while no other process holds the workspace, so the tests start from
    // a filled cache that each of them can see.
    ASSERT_EQ(cache_.Initialize(path_, wells_), S_OK);
    ASSERT_EQ(cache_.Fill(Box(-0.5, -0.5, 4.5, 4.5), nullptr), S_OK);
    ASSERT_EQ(other_.Initialize(path_, wells_), S_OK);
  }

  static bool IsFilled(const FeatureCache& cache) {
    // All three answers must agree. Box(1, 1, 2, 2) lies well inside the area filled in SetUp.
    return !IsEmpty(cache) && ModeOf(cache) == CacheModeExtent && Contains(cache, Box(1, 1, 2, 2));
  }

  // Made before SetUp initializes the caches, so they open their workspace through the impatient
  // factory; destroyed only after both of them.
  const ClassRegistration impatient_ =
      RegisterClass<ImpatientFileWorkspaceFactory>(kFileKIVWorkspaceFactoryClass);
  FeatureCache cache_;
  FeatureCache other_;  ///< another object of the same cache
};

TEST_F(HeldFeatureCacheTest, EmptiesOnceTheOtherProcessLetsGoAndMeanwhileReadsAsUnfilled) {
  CacheWorkspaceHolder holder(path_);
  // Starts as true, so only an actual look at the cache can make the check below pass.
  bool filledMeanwhile = true;
  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Looked up after one second, while the main thread is still retrying in Empty and before the
    // holder lets go.
    filledMeanwhile = IsFilled(other_);
    holder.LetGo();
  });
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(cache_.Empty(), S_OK);
  // Joined before filledMeanwhile is read, since the other thread writes it without a lock.
  letGo.join();
  // The emptying can't have succeeded before the holder let go, one second in.
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_FALSE(filledMeanwhile);  // the rows could have gone at any retry
  EXPECT_TRUE(IsEmpty(other_));
  EXPECT_TRUE(FromCache(cache_, MakeQueryFilter()).empty());
}

TEST_F(HeldFeatureCacheTest, KeepsWhatItHeldWhenItCanNotBeEmptied) {
  CacheWorkspaceHolder holder(path_);
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(FAILED(cache_.Empty()));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30 * 250));
  holder.LetGo();
  // While the emptying is tried, the cache reads as unfilled. Once it has failed, the filled state
  // has to be put back, because no row was removed.
  EXPECT_TRUE(IsFilled(other_));
  const ISpatialFilterPtr inside = MakeSpatialFilter(Box(0, 0, 4, 4));
  // The state alone isn't enough: the rows themselves must still be there.
  EXPECT_EQ(FromCache(cache_, inside), FromSource(inside));
}

TEST_F(HeldFeatureCacheTest, IsNotTrustedAfterAMirroredWriteFailsAndItCanNotBeEmptied) {
  IFeaturePtr added;
  ASSERT_EQ(wells_->CreateFeature(&added), S_OK);
  // Inside the filled extent, so a cache still taken for filled would have to know this feature.
  ASSERT_EQ(added->putref_Shape(MakePoint(1.5, 1.5, MakeSpatialReference(4326))), S_OK);
  ASSERT_EQ(added->put_Value(kKey, Variant(100)), S_OK);
  ASSERT_EQ(added->Store(), S_OK);

  CacheWorkspaceHolder holder(path_);
  // The feature can't be written, and emptying the cache instead fails too, as the workspace stays
  // held throughout.
  EXPECT_TRUE(FAILED(cache_.AddFeature(added)));
  holder.LetGo();
  // The cache misses the new feature, so nothing may be answered from it.
  EXPECT_FALSE(IsFilled(other_));
  // Unlike after a plain failed emptying, the filled state is not put back: the rows are still
  // there but no longer match the source.
  EXPECT_FALSE(Contains(cache_, Box(1, 1, 2, 2)));
}

TEST_F(HeldFeatureCacheTest, StopsTheProcessWhenAFillCanNeitherBeWrittenNorTakenBack) {
  // This style runs the test program anew for the death test instead of only forking it, which
  // matters where threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The holder is made inside the statement, so it belongs to the process that is expected to die.
  // The fill asks for an area not held yet and therefore has to write.
  EXPECT_DEATH(
      {
        CacheWorkspaceHolder holder(path_);
        cache_.Fill(Box(4.5, 4.5, 9.5, 9.5), nullptr);
      },
      "Fill feature cache failed. Empty feature cache also failed. Feature cache is terminally out "
      "of sync.");
}

TEST(FeatureCacheWorkspaceTest, NamesOneWorkspaceForEverySpellingOfAPath) {
  const FileSystemPath lower = CacheWorkspacePath(u"/data/Roads.db");
  // Letter case makes no difference to the name, while the next path differs by one character and
  // gets another file.
  EXPECT_EQ(lower.GetPathName(), CacheWorkspacePath(u"/DATA/roads.DB").GetPathName());
  EXPECT_NE(lower.GetPathName(), CacheWorkspacePath(u"/data/roads2.db").GetPathName());
  // MD5 of "" over no bytes, as a worked example.
  EXPECT_EQ(CacheWorkspacePath(u"").GetFile(), u"d41d8cd98f00b204e9800998ecf8427e_CACHE.kiv");
  // And of the lower-cased paths as UTF-16, low byte first, as Python's hashlib gives them.
  EXPECT_EQ(lower.GetFile(), u"9fff85c734b6ebb441cb2dd69003a760_CACHE.kiv");
  // The capital letter outside ASCII must be lower-cased too, or the name would differ.
  EXPECT_EQ(CacheWorkspacePath(u"D:\\GIS\\STÄDTE.gdb").GetFile(),
            u"3599085a0c9e2fb4cb4754771f49dc89_CACHE.kiv");
  // An MD5 value is 16 bytes, written as 32 hexadecimal digits; "_CACHE.kiv" adds 10 characters.
  EXPECT_EQ(lower.GetFile().size(), 42u);

  FeatureCacheWorkspace never;
  // A data source that doesn't exist is refused, and the attempt must not leave a cache file
  // behind.
  EXPECT_TRUE(FAILED(never.Initialize(u"/nowhere/never-cached")));
  EXPECT_FALSE(
      FileSystemUtil::FileExists(CacheWorkspacePath(u"/nowhere/never-cached").GetPathName()));
  // Without a successful Initialize there is no workspace to empty.
  EXPECT_EQ(never.Empty(), E_UNEXPECTED);
}

TEST_F(FeatureCacheTest, IsKeptNowhereButInTheUsersPrivateFolder) {
  // Taken while the folders are still usable; only the bare name is needed for the last check.
  const String fileName = CacheWorkspacePath(path_).GetFile();
  // Neither temporary folder can be made where a file stands.
  const std::string blocked = ToUtf8(path_);
  struct Variable {
    const char* name;
    std::string value;
  } saved[] = {{"TMPDIR", std::getenv("TMPDIR")},
               {"XDG_CACHE_HOME", std::getenv("XDG_CACHE_HOME")}};
  for (const Variable& variable : saved) setenv(variable.name, blocked.c_str(), 1);

  FeatureCache cache;
  // The results are kept and checked only after the variables have their old values back, so the
  // checks run in the normal environment.
  const HRESULT initialized = cache.Initialize(path_, wells_);
  // Starts as true to show that CacheExists writes false even when it fails.
  bool exists = true;
  const HRESULT looked = FeatureCache::CacheExists(path_, wells_, &exists);
  FeatureCacheWorkspace workspace;
  const HRESULT opened = workspace.Initialize(path_);
  for (const Variable& variable : saved) setenv(variable.name, variable.value.c_str(), 1);

  EXPECT_TRUE(FAILED(initialized));
  EXPECT_TRUE(FAILED(looked));
  EXPECT_FALSE(exists);
  EXPECT_TRUE(FAILED(opened));
  // The bare name is relative, so this looks in the current folder, where a cache without a folder
  // of its own would end up.
  EXPECT_FALSE(FileSystemUtil::FileExists(fileName));  // not in the working folder either
}

TEST_F(FeatureCacheTest, IsEmptiedWithEveryCacheOfItsDataSource) {
  FeatureCache cache;
  ASSERT_EQ(cache.Initialize(path_, wells_), S_OK);
  ASSERT_EQ(cache.Fill(Box(0, 0, 3, 3), nullptr), S_OK);
  bool exists = false;
  // Asked without a cache object, from the path and the class alone.
  ASSERT_EQ(FeatureCache::CacheExists(path_, wells_, &exists), S_OK);
  EXPECT_TRUE(exists);

  FeatureCacheWorkspace workspace;
  ASSERT_EQ(workspace.Initialize(path_), S_OK);
  // Empties through the workspace instead of the cache object, which has to notice it by itself:
  // its state and its rows must both be gone.
  ASSERT_EQ(workspace.Empty(), S_OK);
  EXPECT_TRUE(IsEmpty(cache));
  EXPECT_TRUE(FromCache(cache, MakeQueryFilter()).empty());
}

}  // namespace
}  // namespace morvath
