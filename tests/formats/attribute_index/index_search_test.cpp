/*
 * Checks searches of MTIndexNG against a brute-force answer: rows are kept in a vector beside the
 * index, with their position as the id, and Scan applies Selects to each row to get the ids that
 * must be found. Both lists ascend by id, which the comparisons rely on. Numeric, text and cut
 * keys go through this pattern with fixed random seeds, so a failure can be repeated. The
 * remaining tests use small hand-made indexes for fixed answers, error codes and cursor movement,
 * or check the rules of MTKey without an index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "formats/attribute_index/index_fixture.h"
#include "morvath/model/errors/tables.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/file_fault.h"
#include "morvath/sql/parser/sql_parse.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

// LIKE is not listed because it has no three-way form for Selects; the text tests check it against
// PatternMatch instead.
constexpr qeltSQLPredicates kPredicates[] = {
    qeltSQL_EQ, qeltSQL_NotEQ,   qeltSQL_LT,         qeltSQL_GT, qeltSQL_LE,
    qeltSQL_GE, qeltSQL_Between, qeltSQL_NotBetween, qeltSQL_IN, qeltSQL_NotIN};

/// What a predicate selects by a three-way comparison of a row's value with a search value.
bool Selects(qeltSQLPredicates predicate, const int32_t* orders, size_t count) {
  // Each order is the sign of the row against one search value. The caller must supply at least
  // one, and two for the range forms, whose bounds are inclusive: with bounds 3 and 7 a row of 7
  // gives orders 1 and 0, so Between selects it and NotBetween does not. The single-value
  // predicates look at the first order alone, however many values were given.
  const int32_t first = orders[0];
  switch (predicate) {
    case qeltSQL_EQ:
      return first == 0;
    case qeltSQL_NotEQ:
      return first != 0;
    case qeltSQL_LT:
      return first < 0;
    case qeltSQL_GT:
      return first > 0;
    case qeltSQL_LE:
      return first <= 0;
    case qeltSQL_GE:
      return first >= 0;
    case qeltSQL_Between:
      return first >= 0 && orders[1] <= 0;
    case qeltSQL_NotBetween:
      return first < 0 || orders[1] > 0;
    case qeltSQL_IN:
      return std::count(orders, orders + count, 0) > 0;
    case qeltSQL_NotIN:
      return std::count(orders, orders + count, 0) == 0;
    default:
      return false;
  }
}

/// The ids of the rows that a predicate selects, by a scan of every row.
template <class Row>
std::vector<int64_t> Scan(const std::vector<Row>& rows, qeltSQLPredicates predicate,
                          const std::vector<Variant>& values,
                          const std::function<int32_t(const Row&, const Variant&)>& compare) {
  std::vector<int64_t> ids;
  // Room for eight search values; the tests here pass four at most. Only the first count slots are
  // written, so a range predicate with a single value must not get here.
  int32_t orders[8];
  const size_t count = std::min<size_t>(values.size(), 8);
  for (size_t id = 0; id < rows.size(); ++id) {
    for (size_t i = 0; i < count; ++i) orders[i] = compare(rows[id], values[i]);
    if (Selects(predicate, orders, count)) ids.push_back(static_cast<int64_t>(id));
  }
  return ids;
}

// Comparing instead of subtracting and casting keeps fractions: 5 against 5.5 gives -1, while
// their difference cut to an integer would be 0.
int32_t Order(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

// Brings the search values to double for the scan. An int64 stays exact up to 2^53, well above the
// largest used here, 2^40. A type without its own case is read as a double, so a new Variant type
// needs a case of its own.
double ValueOf(const Variant& value) {
  switch (value.vt) {
    case VT_I2:
      return value.iVal;
    case VT_I4:
      return value.lVal;
    case VT_I8:
      return static_cast<double>(value.llVal);
    case VT_R4:
      return value.fltVal;
    default:
      return value.dblVal;
  }
}

/// Values to search for: present ones, absent ones, fractions between, and some beyond.
std::vector<Variant> Probes(std::mt19937& random) {
  // The rows searched hold 0 to 49. The int32 picks run from -5 to 54 and the int16 and int64
  // picks from 0 to 59, giving hits as well as misses past the ends, while the double picks end in
  // .5 and equal no row.
  const auto pick = [&]() -> Variant {
    switch (random() % 4) {
      case 0:
        return Variant(static_cast<int32_t>(random() % 60) - 5);
      case 1:
        return Variant(static_cast<double>(random() % 60) - 5.5);
      case 2:
        return Variant(static_cast<int16_t>(random() % 60));
      default:
        return Variant(static_cast<int64_t>(random() % 60));
    }
  };
  std::vector<Variant> values;
  const size_t count = 1 + random() % 4;
  for (size_t i = 0; i < count; ++i) values.push_back(pick());
  // The range predicates take the first two values as lower and upper bound, so just these are put
  // in order. Later values matter only to IN and NOT IN and may be unsorted or repeated.
  if (values.size() >= 2 && ValueOf(values[1]) < ValueOf(values[0])) {
    std::swap(values[0], values[1]);
  }
  return values;
}

// Each search gives what a scan gives, on every numeric key type, comparing by true value.
TEST(AttributeIndexSearch, NumericSearchesEqualAScan) {
  const TempFolder folder;
  const MTDataType types[] = {kMTShort, kMTLong, kMTInt64, kMTFloat, kMTDouble};
  for (const MTDataType type : types) {
    SCOPED_TRACE(type);
    MTIndexNG index(folder / u"t.atx", false);
    ASSERT_EQ(index.Create(type, 0), S_OK);
    std::mt19937 random(type);
    std::vector<int32_t> rows;
    // 4000 rows over 50 keys give about 80 ids to a key, so a search has to gather long runs of
    // equal keys.
    for (int64_t id = 0; id < 4000; ++id) {
      rows.push_back(static_cast<int32_t>(random() % 50));
      const int32_t key = rows.back();
      // The key is given the index's own type through the matching setter; 0 to 49 is exact in all
      // five types, so the scan can work on the plain integers.
      MTKey stored;
      switch (type) {
        case kMTShort:
          stored.SetShort(static_cast<int16_t>(key));
          break;
        case kMTLong:
          stored.SetLong(key);
          break;
        case kMTInt64:
          stored.SetInt64(key);
          break;
        case kMTFloat:
          stored.SetFloat(static_cast<float>(key));
          break;
        default:
          stored.SetDouble(key);
          break;
      }
      ASSERT_EQ(index.Insert(stored, id), S_OK);
    }
    const std::function<int32_t(const int32_t&, const Variant&)> compare =
        [](const int32_t& row, const Variant& value) { return Order(row, ValueOf(value)); };
    for (int32_t round = 0; round < 100; ++round) {
      const auto values = Probes(random);
      for (const auto predicate : kPredicates) {
        HRESULT result = E_FAIL;
        const auto found = Find(index, values, predicate, &result);
        // The predicates are tested as bits, so one mask covers both range forms. With a single
        // bound the search must fail, and the scan is skipped because it would read a second order
        // that was not set.
        if (predicate & (qeltSQL_Between | qeltSQL_NotBetween) && values.size() < 2) {
          EXPECT_EQ(result, E_FAIL);
          continue;
        }
        ASSERT_EQ(result, S_OK) << predicate;
        ASSERT_EQ(found, Scan(rows, predicate, values, compare))
            << predicate << " " << ValueOf(values[0]);
      }
    }
  }
}

TEST(AttributeIndexSearch, ValuesAreNeitherCutNorWrappedToTheKeyType) {
  const TempFolder folder;
  MTIndexNG index(folder / u"t.atx", false);
  ASSERT_EQ(index.Create(kMTShort, 2), S_OK);
  for (int16_t key : {3, 5, 7}) ASSERT_EQ(index.Insert(MTKey(key), key), S_OK);
  // Ids equal keys, so the expected lists read as keys. Converting the search value to the key
  // type first would spoil several answers: 5.5 cut to 5 would drop key 5 from the LT answer and
  // add it to the GE answer, and 4.5 rounded up to 5 would drop key 5 from the GT answer.
  const struct {
    Variant value;
    qeltSQLPredicates predicate;
    std::vector<int64_t> ids;
  } cases[] = {
      {Variant(int32_t{65541}), qeltSQL_EQ, {}},  // 65541 is not 5 in 16 bits
      {Variant(int32_t{65541}), qeltSQL_LT, {3, 5, 7}},
      {Variant(5.5), qeltSQL_LT, {3, 5}},
      {Variant(5.5), qeltSQL_GE, {7}},
      {Variant(4.5), qeltSQL_GT, {5, 7}},
      {Variant(5.0), qeltSQL_EQ, {5}},
      {Variant(-1e300), qeltSQL_GT, {3, 5, 7}},
      {Variant(int64_t{1} << 40), qeltSQL_NotEQ, {3, 5, 7}},
  };
  for (const auto& [value, predicate, ids] : cases) {
    EXPECT_EQ(Find(index, {value}, predicate), ids) << predicate << " " << ValueOf(value);
  }
}

TEST(AttributeIndexSearch, TextSearchesEqualAScan) {
  const TempFolder folder;
  std::mt19937 random(5);
  std::vector<String> words;
  // Words of one to five letters from a to d often share prefixes, which gives LIKE something to
  // find, and they fit the key length of 8, so exact answers with S_OK can be expected. With
  // lower-case letters alone, comparing code units serves as the order for both key types.
  for (int32_t i = 0; i < 300; ++i) {
    String word;
    for (size_t n = 1 + random() % 5; n > 0; --n) word += char16_t(u'a' + random() % 4);
    words.push_back(word);
  }
  for (const bool wide : {false, true}) {
    MTIndexNG index(folder / u"t.atx", false);
    index.SetCodePage(1252);
    ASSERT_EQ(index.Create(wide ? kMTWideString : kMTString, 8), S_OK);
    std::vector<String> rows;
    for (int64_t id = 0; id < 2000; ++id) {
      rows.push_back(words[random() % words.size()]);
      ASSERT_EQ(index.Insert(MTKey(rows.back().c_str(), false), id), S_OK);
    }
    const std::function<int32_t(const String&, const Variant&)> compare = [](const String& row,
                                                                             const Variant& value) {
      const TextView text(value.bstrVal);
      return row < text ? -1 : row > text ? 1 : 0;
    };
    for (int32_t round = 0; round < 60; ++round) {
      std::vector<Variant> values;
      for (size_t n = 1 + random() % 3; n > 0; --n) values.emplace_back(words[random() % 300]);
      if (values.size() > 1 && TextView(values[1].bstrVal) < TextView(values[0].bstrVal)) {
        std::swap(values[0], values[1]);
      }
      for (const auto predicate : kPredicates) {
        if (predicate & (qeltSQL_Between | qeltSQL_NotBetween) && values.size() < 2) continue;
        HRESULT result = E_FAIL;
        ASSERT_EQ(Find(index, values, predicate, &result), Scan(rows, predicate, values, compare))
            << predicate << " " << ToUtf8(values[0].bstrVal);
        EXPECT_EQ(result, S_OK);
      }
      // LIKE matches a pattern after the entries that share its prefix.
      const String pattern = String(values[0].bstrVal) + (round % 2 ? u"%" : u"_");
      // PatternMatch decides what LIKE must find. For a first value of ab, odd rounds search ab%,
      // which takes both ab and abcd, and even rounds search ab_, which takes abc but neither ab
      // nor abcd.
      std::vector<int64_t> expected;
      for (size_t id = 0; id < rows.size(); ++id) {
        if (SqlParse::PatternMatch(rows[id], pattern, true, 0)) expected.push_back(id);
      }
      EXPECT_EQ(Find(index, {Variant(pattern)}, qeltSQL_LIKE), expected) << ToUtf8(pattern);
    }
  }
}

// With cut keys, a search gives every row that matches and answers S_FALSE.
TEST(AttributeIndexSearch, CutKeysGiveASupersetOfTheMatches) {
  const TempFolder folder;
  MTIndexNG index(folder / u"t.atx", false);
  ASSERT_EQ(index.Create(kMTWideString, 100), S_OK);  // 80 characters are kept
  const String common(80, u'x');
  std::vector<String> rows;
  std::mt19937 random(9);
  for (int64_t id = 0; id < 500; ++id) {
    // Lengths run from 78 to 82 characters, on both sides of the 80 that are kept. A row of 80 x
    // followed by a and one of 80 x followed by b share a stored key, so the index cannot tell
    // them apart.
    rows.push_back(common.substr(0, 78 + random() % 3) +
                   String(random() % 3, char16_t(u'a' + random() % 3)));
    ASSERT_EQ(index.Insert(MTKey(rows.back().c_str(), false), id), S_OK);
  }
  const std::function<int32_t(const String&, const Variant&)> compare = [](const String& row,
                                                                           const Variant& value) {
    const TextView text(value.bstrVal);
    return row < text ? -1 : row > text ? 1 : 0;
  };
  for (int32_t round = 0; round < 100; ++round) {
    std::vector<Variant> values;
    for (size_t n = 1 + random() % 3; n > 0; --n) values.emplace_back(rows[random() % rows.size()]);
    if (values.size() > 1 && TextView(values[1].bstrVal) < TextView(values[0].bstrVal)) {
      std::swap(values[0], values[1]);
    }
    for (const auto predicate : kPredicates) {
      if (predicate & (qeltSQL_Between | qeltSQL_NotBetween) && values.size() < 2) continue;
      HRESULT result = E_FAIL;
      const auto found = Find(index, values, predicate, &result);
      // S_FALSE is expected for each predicate, even when the values searched for are short enough
      // to be kept whole.
      EXPECT_EQ(result, S_FALSE);
      const auto expected = Scan(rows, predicate, values, compare);
      // std::includes needs sorted input, which ascending ids provide. Extra ids are allowed and a
      // missing one is not, so after S_FALSE the found rows still have to be compared in full.
      EXPECT_TRUE(std::includes(found.begin(), found.end(), expected.begin(), expected.end()))
          << predicate;
    }
    // A prefix longer than the kept characters still finds the rows that begin with it.
    const String& row = rows[random() % rows.size()];
    const String pattern = row.substr(0, 79 + random() % 3) + u"%";
    HRESULT result = E_FAIL;
    const auto found = Find(index, {Variant(pattern)}, qeltSQL_LIKE, &result);
    EXPECT_EQ(result, S_FALSE);
    std::vector<int64_t> expected;
    for (size_t id = 0; id < rows.size(); ++id) {
      if (SqlParse::PatternMatch(rows[id], pattern, true, 0)) expected.push_back(int64_t(id));
    }
    // The pattern was taken from a stored row, so that row at least must match; with an empty list
    // the check below would pass without proving anything.
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(std::includes(found.begin(), found.end(), expected.begin(), expected.end()))
        << ToUtf8(pattern);
  }
}

TEST(AttributeIndexSearch, EdgeAnswers) {
  const TempFolder folder;
  MTIndexNG index(folder / u"t.atx", false);
  ASSERT_EQ(index.Create(kMTLong, 4), S_OK);
  for (int32_t key : {1, 3, 5, 7, 9}) ASSERT_EQ(index.Insert(MTKey(key), key * 10 + 1), S_OK);
  const Variant null = [] {
    Variant value;
    value.vt = VT_NULL;
    return value;
  }();
  HRESULT result = S_OK;
  // Having no values is a valid search with an empty answer, unlike the null value, the SimilarTo
  // predicate and the Boolean below, which must fail.
  EXPECT_TRUE(Find(index, {}, qeltSQL_EQ, &result).empty());
  EXPECT_EQ(result, S_OK);
  Find(index, {null}, qeltSQL_NotIN, &result);
  EXPECT_EQ(result, E_FAIL);
  Find(index, {Variant(int32_t{1})}, qeltSQL_SimilarTo, &result);
  EXPECT_EQ(result, E_FAIL);
  Find(index, {Variant(true)}, qeltSQL_EQ, &result);
  EXPECT_TRUE(FAILED(result));  // no key type
  // The values are given in descending order, yet the ids come back ascending: key 3 has id 31 and
  // key 7 has id 71.
  EXPECT_EQ(Find(index, {Variant(int32_t{7}), Variant(int32_t{3})}, qeltSQL_IN),
            (std::vector<int64_t>{31, 71}));
  // The load is started last because it is not finished here: from now on searches and deletes are
  // refused, even for key 1, which is present.
  ASSERT_EQ(index.StartBulkLoad(0), S_OK);
  Find(index, {Variant(int32_t{1})}, qeltSQL_GE, &result);
  EXPECT_EQ(result, E_UNEXPECTED);
  EXPECT_EQ(index.Delete(MTKey(int32_t{1}), 11), E_UNEXPECTED);
}

TEST(AttributeIndexCursor, ReadsAndSkipsAlongTheLeaves) {
  const TempFolder folder;
  MTIndexNG index(folder / u"t.atx", false);
  ASSERT_EQ(index.Create(kMTLong, 4), S_OK);
  int64_t id = 0;
  for (int32_t key : {3, 5, 5, 7}) ASSERT_EQ(index.Insert(MTKey(key), ++id), S_OK);
  // Each call starts a new cursor at the first entry, since reading moves it on. The flag decides
  // whether entries equal to the limit are taken: key 5 has ids 2 and 3, so both are read or
  // neither.
  const auto readTo = [&](bool inclusive) {
    MTSearch cursor;
    EXPECT_EQ(index.SearchFirst(cursor), S_OK);
    const IFIDSetPtr set = MakeFIDSet();
    EXPECT_EQ(cursor.ReadTo(MTKey(int32_t{5}), inclusive, set), S_OK);
    std::vector<int64_t> ids;
    ReadAll(set, ids);
    return ids;
  };
  EXPECT_EQ(readTo(true), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(readTo(false), (std::vector<int64_t>{1}));

  MTSearch cursor;
  ASSERT_EQ(index.SearchFirst(cursor), S_OK);
  // An inclusive skip passes 3 and both entries of 5, so the next entry is 7. That is the last
  // one, and the cursor turns invalid as soon as it is read.
  ASSERT_EQ(cursor.SkipTo(MTKey(int32_t{5}), true), S_OK);
  MTKey key;
  int64_t value = 0;
  ASSERT_EQ(cursor.Next(key, value), S_OK);
  EXPECT_EQ(key.GetLong(), 7);
  EXPECT_FALSE(cursor.IsValid());
  EXPECT_EQ(cursor.ReadToEnd(MakeFIDSet()), S_FALSE);
  // Having nothing left to read is answered with S_FALSE, not an error, whether the key lies past
  // the last entry or the cursor was never placed.
  EXPECT_EQ(index.Search(MTKey(int32_t{8}), true, cursor), S_FALSE);
  EXPECT_EQ(MTSearch().ReadToEnd(MakeFIDSet()), S_FALSE);
}

TEST(IndexKey, HoldsTheKindItsTypeNames) {
  Variant currency;
  currency.vt = VT_CY;
  // The raw scaled integer becomes the key, so 123456, which stands for 12.3456 in currency, must
  // come back undivided.
  currency.cyVal.int64 = 123456;
  const MTKey key(currency);
  EXPECT_EQ(key.GetType(), MTKey::kInt64);
  EXPECT_EQ(key.GetInt64(), 123456);
  // The getters do not convert: asking a short key for a long throws, even though the value would
  // fit.
  EXPECT_THROW(MTKey(int16_t{1}).GetLong(), std::bad_variant_access);

  MTKey none;
  // Assigning a value to a key that has no kind leaves it without one.
  none = MTKey(int32_t{4});
  EXPECT_EQ(none.GetType(), MTKey::kNone);
  MTKey text(u"", true);
  {
    // The source string ends with this block, before the key is read, so a key that merely pointed
    // at it would dangle.
    const String source(u"kept");
    text = MTKey(source.c_str(), false);
  }
  EXPECT_EQ(TextView(text.GetString()), u"kept");  // the copy owns its text

  MTKey refused(int32_t{1});
  // A refused Variant must leave the earlier value in place.
  EXPECT_TRUE(FAILED(refused.SetVariant(Variant(true))));
  EXPECT_EQ(refused.GetLong(), 1);
}

}  // namespace
}  // namespace morvath
