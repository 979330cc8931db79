// The object cache that a class's pool keeps of its live rows, against a plain map of the same
// rows.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/editing/object_pool.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

/// Rows of one class, whose ids the test gives and changes, and the cache as a map should answer.
struct Cached {
  Cached() : table(MakeObject<StubClass>(MakeFields({MakeOIDField(u"ID")}))) {}

  IRowPtr Row(int64_t oid) {
    IRowPtr row = table->Fetch(1);
    EXPECT_OK(IRowBufferImplPtr(row)->put_InternalObjectID(oid));
    return row;
  }

  /// What `CacheRow` must leave: the row under its id, in place of any other row of that id.
  void Cache(const IRowPtr& row) {
    ASSERT_OK(cache->CacheRow(row));
    const int64_t oid = ValueOf(row, &IRow::get_OID, -1);
    if (const auto known = idOfRow.find(row.Get()); known != idOfRow.end()) {
      rowOfId.erase(known->second);
    }
    if (const auto held = rowOfId.find(oid); held != rowOfId.end()) idOfRow.erase(held->second);
    rowOfId[oid] = row.Get();
    idOfRow[row.Get()] = oid;
  }

  void Uncache(const IRowPtr& row) {
    const auto known = idOfRow.find(row.Get());
    EXPECT_EQ(cache->UncacheRow(row), known == idOfRow.end() ? S_FALSE : S_OK);
    if (known == idOfRow.end()) return;
    rowOfId.erase(known->second);
    idOfRow.erase(known);
  }

  /// Every id that the map has, and the given ones that it lacks, are found as the map finds them.
  void ExpectFound(const IObjectCachePtr& in, const std::vector<int64_t>& others) const {
    for (const auto& [oid, row] : rowOfId) {
      IRowPtr found;
      ASSERT_EQ(in->FindRow(oid, &found), S_OK) << oid;
      EXPECT_EQ(found.Get(), row) << oid;
    }
    for (const int64_t oid : others) {
      if (rowOfId.contains(oid)) continue;
      IRowPtr found;
      EXPECT_EQ(in->FindRow(oid, &found), S_FALSE) << oid;
      EXPECT_FALSE(found);
    }
  }

  ComPtr<StubClass> table;
  IObjectCachePtr cache = CreateObject<IObjectCache>(kObjectCacheClass);
  std::map<int64_t, IRow*> rowOfId;
  std::map<IRow*, int64_t> idOfRow;
};

TEST(ObjectCache, FindsEachRowByTheIdItWasLastCachedUnder) {
  Cached cached;
  ASSERT_TRUE(cached.cache);
  std::vector<IRowPtr> rows;
  std::vector<int64_t> ids;
  // Ids that follow each other, ids a power of two apart, negative ids and the id of a row that
  // has none.
  for (int64_t i = 0; i < 3000; ++i) ids.push_back(i < 1000 ? i + 1 : (i - 999) << 20);
  ids.insert(ids.end(), {-1, -2, int64_t{-1} << 40, INT64_MAX, INT64_MIN});
  for (const int64_t oid : ids) {
    rows.push_back(cached.Row(oid));
    cached.Cache(rows.back());
  }
  cached.ExpectFound(cached.cache, ids);

  std::mt19937 random(7);
  for (int step = 0; step < 6000; ++step) {
    IRowPtr& row = rows[random() % rows.size()];
    switch (random() % 5) {
      case 0:  // a row leaves, as it does when it dies
        cached.Uncache(row);
        break;
      case 1:  // the row dies, and a new one comes, of an id that another row may be cached under
        cached.Uncache(row);
        row = cached.Row(ids[random() % ids.size()]);
        cached.Cache(row);
        break;
      case 2:  // a cached row is given another id, and cached again
        ASSERT_OK(IRowBufferImplPtr(row)->put_InternalObjectID(ids[random() % ids.size()]));
        cached.Cache(row);
        break;
      default:  // cached again under the id it has
        cached.Cache(row);
    }
  }
  cached.ExpectFound(cached.cache, ids);
  for (const IRowPtr& row : rows) cached.Uncache(row);
  EXPECT_TRUE(cached.rowOfId.empty());
  cached.ExpectFound(cached.cache, ids);
  // Emptied from thousands of rows, the cache takes rows in again, as a cursor that recycles its
  // row gives it one and another, and then as many as before.
  for (size_t i = 0; i < 40; ++i) {
    cached.Cache(rows[i]);
    if (i % 2 == 1) cached.Uncache(rows[i - 1]);
  }
  cached.ExpectFound(cached.cache, ids);
  for (const IRowPtr& row : rows) cached.Cache(row);
  cached.ExpectFound(cached.cache, ids);

  EXPECT_EQ(cached.cache->CacheRow(nullptr), E_POINTER);
  EXPECT_EQ(cached.cache->UncacheRow(nullptr), S_FALSE);
  EXPECT_EQ(cached.cache->FindRow(1, nullptr), E_POINTER);
}

// The rows of another whose ids the cache lacks leave it for the cache; another row of an id that
// the cache holds stays there.
TEST(ObjectCache, TakesInTheRowsOfAnotherWhoseIdsItLacks) {
  Cached cached;
  Cached other;
  std::vector<IRowPtr> rows;
  for (int64_t oid = 1; oid <= 400; ++oid) {
    rows.push_back(cached.Row(oid * 3));
    cached.Cache(rows.back());
  }
  std::vector<IRowPtr> others;
  for (int64_t oid = 1; oid <= 600; ++oid) {
    others.push_back(cached.Row(oid * 2));
    other.Cache(others.back());
  }
  // The very row that the cache holds under an id leaves the other too.
  cached.Cache(others[2]);  // id 6, which both now hold
  other.Cache(rows[3]);     // id 12, whose row the cache holds
  ASSERT_OK(cached.cache->MergeCache(other.cache));
  for (auto each = other.rowOfId.begin(); each != other.rowOfId.end();) {
    const auto [oid, row] = *each;
    if (const auto held = cached.rowOfId.find(oid);
        held != cached.rowOfId.end() && held->second != row) {
      ++each;  // another row of an id that the cache holds stays in the other
      continue;
    }
    cached.rowOfId[oid] = row;
    cached.idOfRow[row] = oid;
    other.idOfRow.erase(row);
    each = other.rowOfId.erase(each);
  }
  std::vector<int64_t> ids;
  for (int64_t oid = 0; oid <= 1300; ++oid) ids.push_back(oid);
  cached.ExpectFound(cached.cache, ids);
  other.ExpectFound(other.cache, ids);
  EXPECT_EQ(ValueOf(other.cache, &IObjectCache::get_Count, int64_t{0}), 198);

  // A merged row leaves by its pointer as any other.
  cached.Uncache(others[1]);  // id 4, which the first lacked
  cached.ExpectFound(cached.cache, ids);
  EXPECT_EQ(cached.cache->MergeCache(cached.cache), S_OK);
  cached.ExpectFound(cached.cache, ids);
  EXPECT_EQ(cached.cache->MergeCache(nullptr), E_INVALIDARG);
}

// A row that both caches hold, under the ids it had when each took it, comes under the other's id
// when this cache lacks that id, as a row cached again does, and keeps its own otherwise; either
// way it is found by one id, and by none once it leaves.
TEST(ObjectCache, MergesARowThatItHoldsUnderAnotherIdAsARowCachedAgain) {
  Cached cached;
  const IObjectCachePtr other = CreateObject<IObjectCache>(kObjectCacheClass);
  const IRowPtr moved = cached.Row(5);
  const IRowPtr kept = cached.Row(3);
  const IRowPtr holder = cached.Row(9);
  for (const IRowPtr& row : {moved, kept, holder}) cached.Cache(row);
  ASSERT_OK(IRowBufferImplPtr(moved)->put_InternalObjectID(7));
  ASSERT_OK(other->CacheRow(moved));
  ASSERT_OK(IRowBufferImplPtr(kept)->put_InternalObjectID(9));
  ASSERT_OK(other->CacheRow(kept));
  ASSERT_OK(cached.cache->MergeCache(other));
  cached.rowOfId = {{7, moved.Get()}, {3, kept.Get()}, {9, holder.Get()}};
  cached.idOfRow = {{moved.Get(), 7}, {kept.Get(), 3}, {holder.Get(), 9}};
  const std::vector<int64_t> ids{3, 5, 7, 9};
  cached.ExpectFound(cached.cache, ids);

  for (const IRowPtr& row : {moved, kept, holder}) {
    cached.Uncache(row);
    cached.ExpectFound(cached.cache, ids);
  }
  EXPECT_EQ(cached.cache->UncacheRow(moved), S_FALSE);
}

}  // namespace
}  // namespace morvath
