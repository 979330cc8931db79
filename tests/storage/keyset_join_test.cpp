// The keyset table of a SQLite workspace, the join of a table with one of its keysets, and the
// cursor over the rows of a list of keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/number_text.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

class KeysetJoin : public testing::Test {
 protected:
  KeysetJoin() {
    parcels_ = workspace_.CreateTable(
        u"Parcels",
        {MakeOIDField(u"OBJECTID"), MakeField(u"Code", qeltFieldTypeString),
         MakeField(u"Num", qeltFieldTypeInteger), MakeField(u"Big", qeltFieldTypeBigInteger)});
    for (const auto& [code, num, big] : kRows) {
      InsertRow(
          parcels_,
          {{u"Code", Variant(TextView(code))}, {u"Num", Variant(num)}, {u"Big", Variant(big)}});
    }
    provider_ = workspace_.As<IKeysetProvider>();
  }

  struct Row {
    const char16_t* code;
    int32_t num;
    int64_t big;
  };
  static constexpr Row kRows[] = {
      {u"A-1", 1, 5'000'000'000}, {u"O'Hara", 2, 7}, {u"B-2", 2, -5'000'000'000}, {u"C-3", 3, 9}};

  /// Writes the keys into a new keyset, or the one given, in the column given, and gives its id.
  int32_t WriteKeyset(TextView column, const std::vector<Variant>& keys, int32_t id = -1) {
    if (id < 0) {
      EXPECT_OK(provider_->NewKeysetID(&id));
    }
    EXPECT_OK(InsertKeys(column, keys, id)->Flush());
    return id;
  }

  /// Gives the keys to an insert cursor of the keyset table, and hands it back unflushed.
  ICursorPtr InsertKeys(TextView column, const std::vector<Variant>& keys, int32_t id) {
    ITablePtr table;
    EXPECT_OK(provider_->get_KeysetTable(&table));
    IRowBufferPtr buffer;
    EXPECT_OK(table->CreateRowBuffer(&buffer));
    ICursorPtr insert;
    EXPECT_OK(table->Insert(VARIANT_TRUE, &insert));
    int32_t idIndex = -1;
    int32_t valueIndex = -1;
    table->FindField(u"KEYSET_ID", &idIndex);
    table->FindField(column, &valueIndex);
    for (const Variant& key : keys) {
      EXPECT_OK(buffer->put_Value(idIndex, Variant(id)));
      EXPECT_OK(buffer->put_Value(valueIndex, key));
      Variant rowId;
      EXPECT_OK(insert->InsertRow(buffer, &rowId));
    }
    return insert;
  }

  IKeysetJoinPtr Join(IKeysetProvider* provider, int32_t id, TextView column, TextView field) {
    const auto reference = CreateObject<IKeysetReference>(kKeysetReferenceClass);
    const auto join = CreateObject<IKeysetJoin>(kKeysetJoinClass);
    EXPECT_OK(reference->Init(id, provider));
    EXPECT_OK(join->Init(reference, column, u"Parcels", field));
    return join;
  }

  ValueRows Search(IKeysetJoin* join) {
    ICursorPtr cursor;
    EXPECT_OK(IKeysetSearchPtr(parcels_)->SearchByKeyset(join, u"Code", 0, &cursor));
    return Codes(cursor);
  }

  /// The codes of the cursor's rows.
  static ValueRows Codes(ICursor* cursor) {
    ValueRows codes;
    if (!cursor) return codes;
    int32_t index = -1;
    EXPECT_OK(cursor->FindField(u"Code", &index));
    for (const auto& row : ReadRows(cursor)) codes.push_back({row.at(index)});
    return codes;
  }

  TempWorkspace workspace_;
  ITablePtr parcels_;
  IKeysetProviderPtr provider_;
};

TEST_F(KeysetJoin, FindsEachRowOnceWhateverTheKeysRepeat) {
  const int32_t texts = WriteKeyset(
      u"STR_VAL", {Variant(u"O'Hara"), Variant(u"C-3"), Variant(u"O'Hara"), Variant(u"none")});
  EXPECT_EQ(Search(Join(provider_, texts, u"STR_VAL", u"Code")),
            (ValueRows{{Variant(u"O'Hara")}, {Variant(u"C-3")}}));

  // Two rows share the number 2, and the key comes three times: each row comes once.
  const int32_t numbers = WriteKeyset(u"LONG_VAL", {Variant(2), Variant(2), Variant(2)});
  EXPECT_EQ(Search(Join(provider_, numbers, u"LONG_VAL", u"Num")),
            (ValueRows{{Variant(u"O'Hara")}, {Variant(u"B-2")}}));

  // Keys wider than 32 bits keep every bit.
  const int32_t wide = WriteKeyset(u"LONG_VAL", {Variant(int64_t{-5'000'000'000})});
  EXPECT_EQ(Search(Join(provider_, wide, u"LONG_VAL", u"Big")), (ValueRows{{Variant(u"B-2")}}));
}

// Rows of two groups given to one cursor in turn, numbers and texts mixed, each join with the keys
// of their own group alone.
TEST_F(KeysetJoin, KeysOfGroupsGivenInTurnJoinWithTheirOwnGroup) {
  int32_t first = -1;
  int32_t second = -1;
  ASSERT_OK(provider_->NewKeysetID(&first));
  ASSERT_OK(provider_->NewKeysetID(&second));
  ITablePtr table;
  ASSERT_OK(provider_->get_KeysetTable(&table));
  IRowBufferPtr buffer;
  ASSERT_OK(table->CreateRowBuffer(&buffer));
  ICursorPtr insert;
  ASSERT_OK(table->Insert(VARIANT_TRUE, &insert));
  const struct {
    int32_t group;
    const char16_t* column;
    Variant key;
  } keys[] = {
      {first, u"LONG_VAL", Variant(int64_t{5'000'000'000})},
      {first, u"LONG_VAL", Variant(int64_t{-5'000'000'000})},
      {second, u"LONG_VAL", Variant(int64_t{9})},
      {first, u"STR_VAL", Variant(u"C-3")},
      {first, u"LONG_VAL", Variant(int64_t{7})},
      {second, u"LONG_VAL", Variant(int64_t{5'000'000'000})},
  };
  int32_t idIndex = -1;
  ASSERT_OK(table->FindField(u"KEYSET_ID", &idIndex));
  for (const auto& [group, column, key] : keys) {
    int32_t valueIndex = -1;
    ASSERT_OK(table->FindField(column, &valueIndex));
    for (const TextView other : {u"LONG_VAL", u"STR_VAL"}) {
      int32_t index = -1;
      ASSERT_OK(table->FindField(other, &index));
      ASSERT_OK(buffer->put_Value(index, Variant()));
    }
    ASSERT_OK(buffer->put_Value(idIndex, Variant(group)));
    ASSERT_OK(buffer->put_Value(valueIndex, key));
    Variant rowId;
    ASSERT_OK(insert->InsertRow(buffer, &rowId));
  }
  ASSERT_OK(insert->Flush());

  EXPECT_EQ(Search(Join(provider_, first, u"LONG_VAL", u"Big")),
            (ValueRows{{Variant(u"A-1")}, {Variant(u"O'Hara")}, {Variant(u"B-2")}}));
  EXPECT_EQ(Search(Join(provider_, first, u"STR_VAL", u"Code")), (ValueRows{{Variant(u"C-3")}}));
  EXPECT_EQ(Search(Join(provider_, second, u"LONG_VAL", u"Big")),
            (ValueRows{{Variant(u"A-1")}, {Variant(u"C-3")}}));
}

// A long run of numbers is written in blocks of bound rows and a rest: the keys at the edges of
// each, among others that match nothing, join as the keys of a short run do.
TEST_F(KeysetJoin, KeysOfALongRunJoinWhereverTheyStand) {
  std::vector<Variant> keys;
  for (int64_t i = 0; i < 450; ++i) keys.emplace_back(10'000 + i);
  keys[0] = Variant(int64_t{5'000'000'000});
  keys[199] = Variant(7);
  keys[200] = Variant(int64_t{-5'000'000'000});
  keys[449] = Variant(9);
  const int32_t other = WriteKeyset(u"LONG_VAL", {Variant(2)});
  const int32_t group = WriteKeyset(u"LONG_VAL", keys);
  EXPECT_EQ(
      Search(Join(provider_, group, u"LONG_VAL", u"Big")),
      (ValueRows{{Variant(u"A-1")}, {Variant(u"O'Hara")}, {Variant(u"B-2")}, {Variant(u"C-3")}}));
  EXPECT_EQ(Search(Join(provider_, group, u"LONG_VAL", u"Num")), ValueRows{});
  EXPECT_EQ(Search(Join(provider_, other, u"LONG_VAL", u"Num")),
            (ValueRows{{Variant(u"O'Hara")}, {Variant(u"B-2")}}));
}

// One cursor given long runs of numbers broken by a text of the same group and by keys of another
// group: each group joins with its own keys, repeated ones included, wherever they stand.
TEST_F(KeysetJoin, KeysOfLongRunsBrokenByOthersJoinWithTheirOwnGroup) {
  int32_t numbers = -1;
  int32_t others = -1;
  ASSERT_OK(provider_->NewKeysetID(&numbers));
  ASSERT_OK(provider_->NewKeysetID(&others));
  ITablePtr table;
  ASSERT_OK(provider_->get_KeysetTable(&table));
  // Rows that hold only a number, and one that holds a text.
  IRowBufferPtr numberBuffer;
  IRowBufferPtr textBuffer;
  ASSERT_OK(table->CreateRowBuffer(&numberBuffer));
  ASSERT_OK(table->CreateRowBuffer(&textBuffer));
  ICursorPtr insert;
  ASSERT_OK(table->Insert(VARIANT_TRUE, &insert));
  int32_t group = -1;
  int32_t longValue = -1;
  int32_t text = -1;
  table->FindField(u"KEYSET_ID", &group);
  table->FindField(u"LONG_VAL", &longValue);
  table->FindField(u"STR_VAL", &text);
  const auto put = [&](int32_t id, const Variant& number, const Variant& words) {
    IRowBuffer* buffer = words.IsNull() ? numberBuffer.Get() : textBuffer.Get();
    ASSERT_OK(buffer->put_Value(group, Variant(id)));
    ASSERT_OK(
        buffer->put_Value(words.IsNull() ? longValue : text, words.IsNull() ? number : words));
    Variant rowId;
    ASSERT_OK(insert->InsertRow(buffer, &rowId));
  };
  // 250 numbers with 7 at the first block's end and the rest's start, a text, 420 numbers with
  // 5000000000 at the second block's edges, a key of the other group, and 201 numbers ending in 9.
  for (int32_t i = 0; i < 250; ++i) {
    put(numbers, Variant(int64_t{(i == 199 || i == 200) ? 7 : 20'000 + i}), Variant::Null());
  }
  put(numbers, Variant::Null(), Variant(u"C-3"));
  for (int32_t i = 0; i < 420; ++i) {
    const bool edge = i == 0 || i == 199 || i == 200 || i == 399;
    put(numbers, Variant(edge ? int64_t{5'000'000'000} : int64_t{30'000 + i}), Variant::Null());
  }
  put(others, Variant(int64_t{-5'000'000'000}), Variant::Null());
  for (int32_t i = 0; i < 201; ++i) {
    put(numbers, Variant(int64_t{i == 200 ? 9 : 40'000 + i}), Variant::Null());
  }
  ASSERT_OK(insert->Flush());
  EXPECT_EQ(Search(Join(provider_, numbers, u"LONG_VAL", u"Big")),
            (ValueRows{{Variant(u"A-1")}, {Variant(u"O'Hara")}, {Variant(u"C-3")}}));
  EXPECT_EQ(Search(Join(provider_, numbers, u"STR_VAL", u"Code")), (ValueRows{{Variant(u"C-3")}}));
  EXPECT_EQ(Search(Join(provider_, others, u"LONG_VAL", u"Big")), (ValueRows{{Variant(u"B-2")}}));
}

TEST_F(KeysetJoin, AGroupFilledAfterANewerOneJoinsWithItsOwnKeysOnly) {
  const int32_t older = WriteKeyset(u"LONG_VAL", {Variant(1)});
  const int32_t newer = WriteKeyset(u"LONG_VAL", {Variant(3)});
  WriteKeyset(u"LONG_VAL", {Variant(2)}, older);
  EXPECT_EQ(Search(Join(provider_, older, u"LONG_VAL", u"Num")),
            (ValueRows{{Variant(u"A-1")}, {Variant(u"O'Hara")}, {Variant(u"B-2")}}));
  EXPECT_EQ(Search(Join(provider_, newer, u"LONG_VAL", u"Num")), (ValueRows{{Variant(u"C-3")}}));
}

TEST_F(KeysetJoin, KeepsOnlyTheLatestGroups) {
  const int32_t first = WriteKeyset(u"LONG_VAL", {Variant(1), Variant(3)});
  ITablePtr table;
  ASSERT_OK(provider_->get_KeysetTable(&table));
  const auto rowsOf = [&](int32_t id) {
    int64_t count = -1;
    const auto filter = CreateObject<IQueryFilter>(kQueryFilterClass);
    filter->put_WhereClause(TextView(u"KEYSET_ID = " + NumberToText(id)));
    EXPECT_OK(table->RowCount(filter, &count));
    return count;
  };
  EXPECT_EQ(rowsOf(first), 2);
  int32_t latest = first;
  for (int i = 0; i < 15; ++i) latest = WriteKeyset(u"LONG_VAL", {Variant(i)});
  EXPECT_EQ(rowsOf(first), 2) << "sixteen groups are kept";
  latest = WriteKeyset(u"LONG_VAL", {Variant(99)});
  EXPECT_EQ(rowsOf(first), 0);
  EXPECT_EQ(rowsOf(latest), 1);
  // The table is the connection's own: the file never holds it.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM sqlite_master WHERE name LIKE 'KIV_Keyset%'"),
            "0");
}

// A cursor over a join may be read long after it was made, while later operations make groups of
// their own: its group must last as long as the cursor does.
TEST_F(KeysetJoin, ACursorNotYetReadKeepsItsGroup) {
  const int32_t id = WriteKeyset(u"LONG_VAL", {Variant(1), Variant(3)});
  ICursorPtr unread;
  ASSERT_OK(IKeysetSearchPtr(parcels_)->SearchByKeyset(Join(provider_, id, u"LONG_VAL", u"Num"),
                                                       u"Code", 0, &unread));
  for (int i = 0; i < 40; ++i) WriteKeyset(u"LONG_VAL", {Variant(i)});
  EXPECT_EQ(Codes(unread), (ValueRows{{Variant(u"A-1")}, {Variant(u"C-3")}}));
}

TEST_F(KeysetJoin, KeysBeingWrittenHoldNoTransactionOnTheWorkspace) {
  int32_t id = -1;
  ASSERT_OK(provider_->NewKeysetID(&id));
  const ICursorPtr insert = InsertKeys(u"LONG_VAL", {Variant(3)}, id);

  const ITransactionsPtr transactions(workspace_.Get());
  EXPECT_FALSE(FlagOf(transactions, &ITransactions::get_InTransaction));
  InsertRow(parcels_, {{u"Code", Variant(u"D-4")}});
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels"), "5");
  // A transaction of the caller's is its own, and its rollback leaves the keys.
  ASSERT_EQ(transactions->StartTransaction(), S_OK);
  InsertRow(parcels_, {{u"Code", Variant(u"E-5")}});
  ASSERT_OK(transactions->AbortTransaction());
  EXPECT_OK(insert->Flush());
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Parcels"), "5");
  EXPECT_EQ(Search(Join(provider_, id, u"LONG_VAL", u"Num")), (ValueRows{{Variant(u"C-3")}}));
}

TEST_F(KeysetJoin, WorksAgainOnceATransactionThatMadeItsTableIsRolledBack) {
  const ITransactionsPtr transactions(workspace_.Get());
  ASSERT_EQ(transactions->StartTransaction(), S_OK);
  WriteKeyset(u"LONG_VAL", {Variant(1)});
  ASSERT_OK(transactions->AbortTransaction());
  const int32_t numbers = WriteKeyset(u"LONG_VAL", {Variant(3)});
  EXPECT_EQ(Search(Join(provider_, numbers, u"LONG_VAL", u"Num")), (ValueRows{{Variant(u"C-3")}}));
}

TEST_F(KeysetJoin, RefusesAJoinThatNamesWhatIsNotThere) {
  const int32_t id = WriteKeyset(u"LONG_VAL", {Variant(1)});
  TempWorkspace other;
  const IKeysetProviderPtr otherProvider = other.As<IKeysetProvider>();
  const struct {
    IKeysetProvider* provider;
    const char16_t* column;
    const char16_t* field;
  } cases[] = {
      {otherProvider, u"LONG_VAL", u"Num"},   // another workspace's keys
      {provider_, u"KEYSET_ID", u"Num"},      // not a value column
      {provider_, u"LONG_VAL); --", u"Num"},  // no column at all
      {provider_, u"LONG_VAL", u"Missing"},   // not a field of the table
  };
  for (const auto& [provider, column, field] : cases) {
    ICursorPtr cursor;
    EXPECT_EQ(IKeysetSearchPtr(parcels_)->SearchByKeyset(Join(provider, id, column, field), u"*", 0,
                                                         &cursor),
              E_INVALIDARG)
        << ToUtf8(column) << " " << ToUtf8(field);
  }
}

// ---- The cursor over a list of keys -------------------------------------------------------------

class KeyListCursor : public KeysetJoin {
 protected:
  ValueRows FromTexts(const std::vector<String>& keys, TextView field, bool quote) {
    const auto texts = CreateObject<IStringArray>(kStringArrayClass);
    for (const String& key : keys) texts->Add(key);
    const auto cursor = CreateObject<IKeyListCursorInit>(kKeyListCursorClass);
    EXPECT_OK(cursor->InitFromTexts(parcels_, texts, field, quote, 0, u"Code", {}));
    return Codes(ICursorPtr(cursor));
  }

  ValueRows FromValues(const std::vector<Variant>& keys, TextView field) {
    const auto values = CreateObject<IVariantArray>(kVariantArrayClass);
    for (const Variant& key : keys) values->Add(key);
    const auto cursor = CreateObject<IKeyListCursorInit>(kKeyListCursorClass);
    const auto filter = CreateObject<IQueryFilter>(kQueryFilterClass);
    filter->put_SubFields(u"Code");
    EXPECT_OK(cursor->InitFromValues(parcels_, values, field, 0, 0, filter));
    return Codes(ICursorPtr(cursor));
  }
};

TEST_F(KeyListCursor, QuotesTextAndSearchesInBatchesWithoutRepeats) {
  // 250 keys, every real one twice and in different batches of 100.
  std::vector<String> keys;
  for (int i = 0; i < 246; ++i) keys.push_back(u"missing " + NumberToText(i));
  keys.insert(keys.begin() + 10, u"O'Hara");
  keys.insert(keys.begin() + 150, u"O'Hara");
  keys.insert(keys.begin() + 20, u"C-3");
  keys.push_back(u"C-3");
  EXPECT_EQ(FromTexts(keys, u"Code", true), (ValueRows{{Variant(u"O'Hara")}, {Variant(u"C-3")}}));
}

TEST_F(KeyListCursor, WritesOnlyKeysThatTheFieldCanHold) {
  const struct {
    std::vector<String> keys;
    const char16_t* field;
    ValueRows rows;
  } literals[] = {
      {{u"1", u"3"}, u"Num", {{Variant(u"A-1")}, {Variant(u"C-3")}}},
      {{u"1) OR (1=1", u"3 OR 1=1"}, u"Num", {}},  // no numbers
      {{u"5000000000"}, u"Big", {{Variant(u"A-1")}}},
      {{u"'C-3'", u"", u"'x') OR ('1'='1"}, u"Code", {{Variant(u"C-3")}}},  // literals only
      {{}, u"Code", {}},
  };
  for (const auto& [keys, field, rows] : literals) {
    EXPECT_EQ(FromTexts(keys, field, false), rows) << ToUtf8(field);
  }

  const struct {
    std::vector<Variant> keys;
    const char16_t* field;
    ValueRows rows;
  } values[] = {
      {{Variant(3), Variant(), Variant(u"1"), Variant(u"2 OR 1=1")},
       u"Num",
       {{Variant(u"A-1")}, {Variant(u"C-3")}}},
      {{Variant(int64_t{-5'000'000'000})}, u"Big", {{Variant(u"B-2")}}},
      {{Variant(u"O'Hara"), Variant(u"x' OR 'a'='a")}, u"Code", {{Variant(u"O'Hara")}}},
  };
  for (const auto& [keys, field, rows] : values) {
    EXPECT_EQ(FromValues(keys, field), rows) << ToUtf8(field);
  }
}

}  // namespace
}  // namespace morvath
