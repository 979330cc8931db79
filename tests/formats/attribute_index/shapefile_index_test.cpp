/*
 * Checks MTreeIndex, whose keys are described by the field it is created for. An index is filled
 * in one of two ways, by the builder or by single inserts, chosen by the last argument of Create,
 * and is closed or destroyed before its file is opened again for searching. The tests cover the
 * key descriptions, the bytes that the builder writes, the agreement of searches with a plain
 * scan, and the answers at the edges. MakeField supplies the fields and Find turns a search into a
 * list of ids.
 */
#include <gtest/gtest.h>

#include <random>

#include "formats/attribute_index/index_fixture.h"
#include "morvath/formats/attribute_index/shapefile_index.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/schema/field.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/text/format.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

IFieldPtr MakeField(qeltFieldType type, int32_t length = 0, int32_t precision = 0,
                    int32_t scale = 0) {
  // A length of 0 is not passed on, so the field keeps whatever length it has for its type; the
  // GUID test depends on that. Precision and scale are set even when 0.
  auto field = CreateObject<IFieldEdit>(kFieldClass);
  EXPECT_TRUE(field);
  field->put_Name(u"f");
  field->put_Type(type);
  if (length > 0) field->put_Length(length);
  field->put_Precision(precision);
  field->put_Scale(scale);
  return IFieldPtr(field);
}

std::vector<int64_t> Find(MTreeIndex& index, const std::vector<Variant>& values,
                          qeltSQLPredicates predicate, HRESULT* answer = nullptr) {
  // Search takes pointers to the values, so these point into the caller's vector, which must stay
  // unchanged until the search is over. The ids are returned even when the search fails; a caller
  // that cares asks for the answer as well.
  std::vector<const Variant*> pointers;
  for (const Variant& value : values) pointers.push_back(&value);
  const IFIDSetPtr set = MakeFIDSet();
  const HRESULT result = index.Search(pointers, predicate, set);
  if (answer) *answer = result;
  std::vector<int64_t> ids;
  ReadAll(set, ids);
  return ids;
}

TEST(ShapefileAttributeIndex, DescribesKeysByTheFieldsType) {
  // Type alone does not settle the description: a double with precision 10 and scale 2 expects
  // other figures than a double with neither. Only length, kind and decimals are compared below,
  // so the leading 0 of each expected description is not checked.
  const struct {
    qeltFieldType type;
    int32_t length, precision, scale;
    MTreeKeyDescription expected;
  } cases[] = {
      {qeltFieldTypeDouble, 0, 10, 2, {0, 10, 4, -1}},
      {qeltFieldTypeDouble, 0, 0, 0, {0, 8, 6, 5}},
      {qeltFieldTypeSmallInteger, 0, 4, 0, {0, 4, 3, -1}},
      {qeltFieldTypeInteger, 0, 0, 0, {0, 4, 5, -1}},
      {qeltFieldTypeSingle, 0, 0, 0, {0, 4, 6, 3}},
      {qeltFieldTypeDate, 0, 0, 0, {0, 8, 1, 0}},
      {qeltFieldTypeString, 12, 0, 0, {0, 12, 2, -1}},
  };
  const TempFolder folder;
  for (const auto& [type, length, precision, scale, expected] : cases) {
    MTreeIndex index;
    ASSERT_EQ(index.Create(folder / u"t.atx", MakeField(type, length, precision, scale), false),
              S_OK)
        << type;
    const MTreeKeyDescription& description = index.Description();
    EXPECT_EQ(description.length, expected.length) << type;
    EXPECT_EQ(description.kind, expected.kind) << type;
    EXPECT_EQ(description.decimals, expected.decimals) << type;
  }
  MTreeIndex index;
  // A blob field cannot be indexed, and Create itself must say so.
  EXPECT_EQ(index.Create(folder / u"b.atx", MakeField(qeltFieldTypeBlob), false), E_FAIL);
}

TEST(ShapefileAttributeIndex, TheBuilderWritesLeavesAndThenTheRoot) {
  const TempFolder folder;
  const IFieldPtr field = MakeField(qeltFieldTypeSmallInteger);
  {
    MTreeIndex index;
    ASSERT_EQ(index.Create(folder / u"t.atx", field, true), S_OK);
    // Keys are the oid modulo 100, so they arrive out of key order and each of the 100 keys gets
    // six oids.
    for (int32_t oid = 1; oid <= 600; ++oid) {
      ASSERT_EQ(index.InsertEntry(Variant(static_cast<int16_t>(oid % 100)), oid), S_OK);
    }
    ASSERT_EQ(index.Close(), S_OK);
  }
  const std::string bytes = FileBytes(folder / u"t.atx");
  // Four nodes of 2048 bytes: three leaves and a root. Stopping here on a wrong size also keeps
  // the reads below inside the string.
  ASSERT_EQ(bytes.size(), 8192u);
  // Nodes are numbered from 1, so node 4 starts at byte 6144. The words are stored in the opposite
  // byte order to the one WordAt reads, hence the swap.
  const auto word = [&](int32_t node, size_t offset) {
    return SwapBytes(WordAt<uint32_t>(bytes, (node - 1) * 2048 + offset));
  };
  // Offset 4 holds the number of entries and offset 0 the number of the next leaf, 0 for the last.
  // The 600 entries fill two leaves with 253 each and leave 94 for the third.
  EXPECT_EQ(word(1, 4), 253u);
  EXPECT_EQ(word(1, 0), 2u);
  EXPECT_EQ(word(2, 4), 253u);
  EXPECT_EQ(word(3, 4), 94u);
  EXPECT_EQ(word(3, 0), 0u);
  EXPECT_EQ(word(4, 4), 2u);  // the root: 2 keys, 3 children
  EXPECT_EQ(word(4, 8), 1u);
  EXPECT_EQ(word(4, 12), 2u);
  EXPECT_EQ(word(4, 16), 3u);

  MTreeIndex index;
  ASSERT_EQ(index.Open(folder / u"t.atx", field, MTreeIndex::kWritable), S_OK);
  std::vector<int64_t> expected;
  // Key 42 belongs to oids 42, 142, 242, 342, 442 and 542.
  for (int64_t oid = 1; oid <= 600; ++oid) {
    if (oid % 100 == 42) expected.push_back(oid);
  }
  EXPECT_EQ(Find(index, {Variant(int16_t{42})}, qeltSQL_EQ), expected);
  // Deleting must remove just the entry with oid 142, the second in the list, and leave the other
  // five of the same key. The new oid 1000 is the largest, so appending it keeps the list
  // ascending.
  ASSERT_EQ(index.DeleteEntry(Variant(int16_t{42}), 142), S_OK);
  ASSERT_EQ(index.InsertEntry(Variant(int16_t{42}), 1000), S_OK);
  expected.erase(expected.begin() + 1);
  expected.push_back(1000);
  EXPECT_EQ(Find(index, {Variant(int16_t{42})}, qeltSQL_EQ), expected);
}

// Built and inserted indexes of each type answer each predicate as a scan does.
TEST(ShapefileAttributeIndex, SearchesEqualAScan) {
  const TempFolder folder;
  // Each value function rises strictly with its integer, so the scan can compare integers in place
  // of keys. Quarters and eighths are exact in binary, and quarters need two decimals at most,
  // within that field's scale of 3. The zero padding keeps text in numeric order: k009 sorts
  // before k010, while k9 would sort after k10.
  const struct {
    IFieldPtr field;
    std::function<Variant(int32_t)> value;
  } kinds[] = {
      {MakeField(qeltFieldTypeInteger), [](int32_t v) { return Variant(v); }},
      {MakeField(qeltFieldTypeSmallInteger, 0, 3), [](int32_t v) { return Variant(int16_t(v)); }},
      {MakeField(qeltFieldTypeDouble, 0, 12, 3), [](int32_t v) { return Variant(v / 4.0); }},
      {MakeField(qeltFieldTypeSingle, 0, 0), [](int32_t v) { return Variant(float(v)); }},
      // Built through the index functions: their keys of this description are doubles.
      {MakeField(qeltFieldTypeSingle, 0, 7, 2), [](int32_t v) { return Variant(v / 8.0f); }},
      {MakeField(qeltFieldTypeString, 6), [](int32_t v) { return Variant(Format(u"k%03d", v)); }},
  };
  constexpr qeltSQLPredicates predicates[] = {
      qeltSQL_EQ, qeltSQL_NotEQ,   qeltSQL_LT,         qeltSQL_GT, qeltSQL_LE,
      qeltSQL_GE, qeltSQL_Between, qeltSQL_NotBetween, qeltSQL_IN, qeltSQL_NotIN};
  for (const auto& [field, value] : kinds) {
    for (const bool build : {true, false}) {
      // The seed is 0 or 1, so the rows differ between the two ways of filling but are the same on
      // every run.
      std::mt19937 random(build);
      std::vector<int32_t> rows(1500);
      {
        MTreeIndex index;
        ASSERT_EQ(index.Create(folder / u"t.atx", field, build), S_OK);
        for (size_t oid = 0; oid < rows.size(); ++oid) {
          rows[oid] = static_cast<int32_t>(random() % 200);
          ASSERT_EQ(index.InsertEntry(value(rows[oid]), static_cast<int32_t>(oid)), S_OK);
        }
        ASSERT_EQ(index.Close(), S_OK);
      }
      MTreeIndex index;
      ASSERT_EQ(index.Open(folder / u"t.atx", field, MTreeIndex::kConstructed), S_OK);
      for (int32_t round = 0; round < 30; ++round) {
        // Rows stop at 199 while sought values reach 209, so some searches go beyond the largest
        // key. The two are then ordered to serve as range bounds, and they may be equal.
        std::vector<int32_t> sought = {static_cast<int32_t>(random() % 210),
                                       static_cast<int32_t>(random() % 210)};
        if (sought[1] < sought[0]) std::swap(sought[0], sought[1]);
        const std::vector<Variant> values = {value(sought[0]), value(sought[1])};
        for (const auto predicate : predicates) {
          std::vector<int64_t> expected;
          for (size_t oid = 0; oid < rows.size(); ++oid) {
            const int32_t row = rows[oid];
            // Both values are handed to each search, but the single-value predicates must use the
            // first alone. When the two are equal, IN must still give each oid once. The last arm
            // of the chain is NOT IN, so a predicate added to the list needs an arm before it.
            const bool in = row == sought[0] || row == sought[1];
            const bool selected =
                predicate == qeltSQL_EQ           ? row == sought[0]
                : predicate == qeltSQL_NotEQ      ? row != sought[0]
                : predicate == qeltSQL_LT         ? row < sought[0]
                : predicate == qeltSQL_GT         ? row > sought[0]
                : predicate == qeltSQL_LE         ? row <= sought[0]
                : predicate == qeltSQL_GE         ? row >= sought[0]
                : predicate == qeltSQL_Between    ? row >= sought[0] && row <= sought[1]
                : predicate == qeltSQL_NotBetween ? row < sought[0] || row > sought[1]
                : predicate == qeltSQL_IN         ? in
                                                  : !in;
            if (selected) expected.push_back(static_cast<int64_t>(oid));
          }
          EXPECT_EQ(Find(index, values, predicate), expected)
              << predicate << " " << sought[0] << " built " << build;
        }
      }
    }
  }
}

TEST(ShapefileAttributeIndex, EdgeAnswers) {
  const TempFolder folder;
  const IFieldPtr numbers = MakeField(qeltFieldTypeInteger);
  {
    // There is no call to Close here: leaving the block has to complete the file, or the Open
    // below would not find a finished index.
    MTreeIndex index;
    ASSERT_EQ(index.Create(folder / u"n.atx", numbers, true), S_OK);
    for (int32_t oid : {3, 5, 6}) ASSERT_EQ(index.InsertEntry(Variant(oid), oid), S_OK);
  }
  MTreeIndex index;
  ASSERT_EQ(index.Open(folder / u"n.atx", numbers, MTreeIndex::kConstructed), S_OK);
  EXPECT_EQ(Find(index, {Variant(int32_t{3}), Variant(int32_t{5})}, qeltSQL_NotIN),
            (std::vector<int64_t>{6}));
  HRESULT answer = S_OK;
  // Without values an equality search gives an empty answer with S_OK, whereas a range search
  // fails for want of its bounds.
  EXPECT_TRUE(Find(index, {}, qeltSQL_EQ, &answer).empty());
  EXPECT_EQ(answer, S_OK);
  Find(index, {}, qeltSQL_Between, &answer);
  EXPECT_EQ(answer, E_FAIL);
  Find(index, {Variant(u"x")}, qeltSQL_EQ, &answer);
  EXPECT_EQ(answer, E_FAIL);                                     // text for a number
  EXPECT_EQ(index.InsertEntry(Variant(int32_t{1}), 1), E_FAIL);  // not opened for changes
  // The building mode belongs to Create; opening an existing file with it is refused.
  EXPECT_EQ(index.Open(folder / u"n.atx", numbers, MTreeIndex::kBuilding), E_FAIL);

  // Text is cut to the field's length; LIKE reads from the prefix and stops after it.
  const IFieldPtr text = MakeField(qeltFieldTypeString, 4);
  {
    MTreeIndex built;
    ASSERT_EQ(built.Create(folder / u"t.atx", text, true), S_OK);
    int32_t oid = 0;
    // Oids follow the list from 1. With a length of 4, abzzzz is stored as abzz, which is why the
    // equality search for abzz below finds oid 4.
    for (const char16_t* value : {u"aab", u"abc", u"abd", u"abzzzz", u"ac", u"b"}) {
      ASSERT_EQ(built.InsertEntry(Variant(value), ++oid), S_OK);
    }
  }
  MTreeIndex texts;
  ASSERT_EQ(texts.Open(folder / u"t.atx", text, MTreeIndex::kConstructed), S_OK);
  EXPECT_EQ(Find(texts, {Variant(u"ab%")}, qeltSQL_LIKE), (std::vector<int64_t>{2, 3, 4}));
  EXPECT_EQ(Find(texts, {Variant(u"abzz")}, qeltSQL_EQ), (std::vector<int64_t>{4}));
  // A pattern that starts with a wildcard has no prefix to start reading from, so the search fails
  // and gives no ids.
  EXPECT_EQ(Find(texts, {Variant(u"%b")}, qeltSQL_LIKE, &answer), std::vector<int64_t>{});
  EXPECT_EQ(answer, E_FAIL);
}

TEST(ShapefileAttributeIndex, GuidSlotsOfTheBuilderAreFound) {
  const TempFolder folder;
  const IFieldPtr field = MakeField(qeltFieldTypeGUID);
  int32_t length = 0;
  ASSERT_EQ(field->get_Length(&length), S_OK);
  // The length must not be a multiple of 4 for this test to mean anything: the slot is then wider
  // than the text, and a search has to match the key despite the two extra bytes.
  ASSERT_EQ(length % 4, 2);  // 38 characters, in 40-byte slots
  std::vector<String> guids;
  {
    MTreeIndex index;
    ASSERT_EQ(index.Create(folder / u"g.atx", field, true), S_OK);
    for (int32_t oid = 0; oid < 300; ++oid) {
      // 7 and 300 have no common factor, so the 300 numbers are all different, though they arrive
      // out of order: oid 17 gets 119 and oid 299 gets 293. Each search below must therefore find
      // exactly one oid.
      guids.push_back(Format(u"{%08d-0000-0000-0000-000000000000}", oid * 7 % 300));
      ASSERT_EQ(index.InsertEntry(Variant(guids.back()), oid), S_OK);
    }
  }
  MTreeIndex index;
  ASSERT_EQ(index.Open(folder / u"g.atx", field, MTreeIndex::kConstructed), S_OK);
  for (int32_t oid : {0, 17, 299}) {
    EXPECT_EQ(Find(index, {Variant(guids[oid])}, qeltSQL_EQ), (std::vector<int64_t>{oid}));
  }
}

}  // namespace
}  // namespace morvath
