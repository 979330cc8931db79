#include <gtest/gtest.h>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/rows/fields_subset.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

using Rows = std::vector<std::vector<Variant>>;

Rows RowsOf(IUnknown* object) {
  const IRecordSetPtr records(object);
  const int32_t fieldCount = FieldCountOf(ObjectOf(records, &IRecordSet::get_Fields));
  ICursorPtr cursor;
  EXPECT_OK(records->get_Cursor(VARIANT_TRUE, &cursor));
  Rows rows;
  EXPECT_OK(ForEachRow(cursor, [&](IRow* row) {
    rows.emplace_back();
    for (int32_t i = 0; i < fieldCount; ++i) rows.back().push_back(ValueAt(row, i));
  }));
  return rows;
}

TEST(RecordSet, RenamesClashingFieldsAndTakesRowsFromOneBuffer) {
  const auto records = CreateObject<IRecordSetInit>(kRecordSetClass);
  IPropertySetPtr renamed;
  ASSERT_OK(records->CreateTable(
      MakeFields({MakeOIDField(u"ID"), MakeField(u"count", qeltFieldTypeInteger),
                  MakeField(u"COUNT", qeltFieldTypeInteger, {.editable = false}),
                  MakeField(u"count_1", qeltFieldTypeString)}),
      &renamed));
  EXPECT_EQ(PropertyOf(renamed, u"COUNT_2"), Variant(u"COUNT"));

  IRowBufferPtr buffer;
  ICursorPtr inserter;
  ASSERT_OK(records->CreateRowBuffer(&buffer));
  ASSERT_OK(records->Insert(&inserter));
  ASSERT_OK(buffer->put_Value(2, Variant(5)));
  ASSERT_OK(inserter->InsertRow(buffer, nullptr));
  ASSERT_OK(buffer->put_Value(1, Variant(int64_t{1} << 33)));
  ASSERT_OK(IRowBufferImplPtr(buffer)->put_InternalObjectID(0));
  ASSERT_OK(inserter->InsertRow(buffer, nullptr));
  const Variant null = Variant::Null();
  EXPECT_EQ(RowsOf(records), (Rows{{1, null, 5, null}, {0, int64_t{1} << 33, 5, null}}));

  ASSERT_OK(records->put_ExceededTransferLimit(VARIANT_TRUE));
  ICursorPtr reader;
  ASSERT_OK(IRecordSetPtr(records)->get_Cursor(VARIANT_FALSE, &reader));
  EXPECT_TRUE(
      FlagOf(ICursorTransferLimitPtr(reader), &ICursorTransferLimit::get_ExceededTransferLimit));
  EXPECT_FALSE(Supports<IFeatureCursor>(reader));
  EXPECT_EQ(reader->InsertRow(buffer, nullptr), kErrorCursorInvalidOperation);
}

TEST(RecordSet, FillsWithTheFetchedFieldsOfAWholeCursor) {
  const auto table =
      MakeObject<StubClass>(MakeFields({MakeOIDField(u"ID"), MakeField(u"A", qeltFieldTypeInteger),
                                        MakeField(u"B", qeltFieldTypeString)}));
  table->stored = {{4, {4, 1, u"x"}}, {9, {9, 2, u"y"}}};
  const std::vector rows{table->Fetch(4), table->Fetch(9)};
  const IFieldsPtr fetched = MakeFieldsSubset(table->Fields().all, {0, -1, 1});

  const auto records = CreateObject<IRecordSetFill>(kRecordSetClass);
  ASSERT_OK(records->FillFromCursor(MakeObject<ListCursor>(rows), fetched));
  EXPECT_EQ(records->FillFromCursor(MakeObject<ListCursor>(rows, E_ABORT), table->Fields().all),
            E_ABORT);
  EXPECT_EQ(RowsOf(records), (Rows{{4, u"x"}, {9, u"y"}}));
}

}  // namespace
}  // namespace morvath
