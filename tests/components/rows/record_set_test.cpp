/*
 * Checks record sets as tables in memory: how they are created, filled from a cursor and read
 * back. Rows go in through an insert cursor with one reused buffer, through FillFromCursor or
 * through MakeRecords, and come out through cursors, with RowsOf collecting them as plain values
 * for comparison. The last test covers the sharing of geometries between the stored rows, a
 * recycling cursor and its reader.
 */
#include <gtest/gtest.h>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/rows/fields_subset.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/values/clone.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/record_sets.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

// The cursor recycles its row, so the values are taken out while each row is current; row pointers
// kept for later could all show the last row.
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
  // Names clash without regard to case, so COUNT has to give way to count. COUNT_1 is taken by
  // count_1, which leaves COUNT_2, and the property set leads from the new name to the old one.
  EXPECT_EQ(PropertyOf(renamed, u"COUNT_2"), Variant(u"COUNT"));

  IRowBufferPtr buffer;
  ICursorPtr inserter;
  ASSERT_OK(records->CreateRowBuffer(&buffer));
  ASSERT_OK(records->Insert(&inserter));
  ASSERT_OK(buffer->put_Value(2, Variant(5)));
  // Inserting must copy the buffer's values, because the same buffer is changed and inserted
  // again. The 5 set once therefore appears in both rows, while the large number appears in the
  // second row alone.
  ASSERT_OK(inserter->InsertRow(buffer, nullptr));
  ASSERT_OK(buffer->put_Value(1, Variant(int64_t{1} << 33)));
  // An id set on the buffer is kept, even 0; the first row, for which none was set, was given 1.
  ASSERT_OK(IRowBufferImplPtr(buffer)->put_InternalObjectID(0));
  ASSERT_OK(inserter->InsertRow(buffer, nullptr));
  const Variant null = Variant::Null();
  EXPECT_EQ(RowsOf(records), (Rows{{1, null, 5, null}, {0, int64_t{1} << 33, 5, null}}));

  // The flag is set on the record set but read from a cursor, so cursors have to pass it on.
  ASSERT_OK(records->put_ExceededTransferLimit(VARIANT_TRUE));
  ICursorPtr reader;
  ASSERT_OK(IRecordSetPtr(records)->get_Cursor(VARIANT_FALSE, &reader));
  EXPECT_TRUE(
      FlagOf(ICursorTransferLimitPtr(reader), &ICursorTransferLimit::get_ExceededTransferLimit));
  // Without a geometry field the cursor is no feature cursor, and a cursor made for reading
  // refuses to insert.
  EXPECT_FALSE(Supports<IFeatureCursor>(reader));
  EXPECT_EQ(reader->InsertRow(buffer, nullptr), kErrorCursorInvalidOperation);
}

TEST(RecordSet, FillsWithTheFetchedFieldsOfAWholeCursor) {
  const auto table =
      MakeObject<StubClass>(MakeFields({MakeOIDField(u"ID"), MakeField(u"A", qeltFieldTypeInteger),
                                        MakeField(u"B", qeltFieldTypeString)}));
  table->stored = {{4, {4, 1, u"x"}}, {9, {9, 2, u"y"}}};
  const std::vector rows{table->Fetch(4), table->Fetch(9)};
  // The list has one entry for each source field, giving its place in the subset, with -1 for a
  // field left out: ID goes to 0, A is dropped and B goes to 1.
  const IFieldsPtr fetched = MakeFieldsSubset(table->Fields().all, {0, -1, 1});

  const auto records = CreateObject<IRecordSetFill>(kRecordSetClass);
  ASSERT_OK(records->FillFromCursor(MakeObject<ListCursor>(rows), fetched));
  // A fill that fails has to leave the earlier content alone. This one also asks for all three
  // fields, so a partial replacement would show in the rows read next.
  EXPECT_EQ(records->FillFromCursor(MakeObject<ListCursor>(rows, E_ABORT), table->Fields().all),
            E_ABORT);
  EXPECT_EQ(RowsOf(records), (Rows{{4, u"x"}, {9, u"y"}}));
}

// A recycling cursor may fill the shape that its row handed out last, once no one else holds it.
TEST(RecordSet, HandsOutEachShapeAsStoredAndLeavesTheHeldAndTheStoredAlone) {
  const auto web = MakeSpatialReference(3857);
  // The two rings run in opposite directions, as the outline of a polygon and its hole do.
  const Points square{{0, 0}, {0, 4}, {4, 4}, {4, 0}}, hole{{1, 1}, {2, 1}, {2, 2}, {1, 2}};
  // Neighbouring shapes differ in rings, vertices and spatial reference, and one is null. A
  // refilled geometry that kept something of its predecessor, such as the reference of the second
  // shape when the third is read, would therefore not match.
  const std::vector<IGeometryPtr> shapes{MakePolygonOfRings({square, hole}),
                                         MakeBox({0, 0, 1, 1}, web),
                                         MakePolygon({{0, 0}, {0, 3}, {3, 0}}),
                                         nullptr,
                                         MakeBox({5, 5, 9, 9}),
                                         MakePolygonOfRings({square, hole}, web)};
  Rows rows;
  for (size_t i = 0; i < shapes.size(); ++i) {
    rows.push_back({static_cast<int32_t>(i + 1), shapes[i] ? Variant(shapes[i]) : Variant::Null()});
  }
  const auto records = MakeRecords(
      MakeFields({MakeOIDField(u"ID"), MakeGeometryField(u"shape", qeltGeometryPolygon, nullptr)}),
      rows);

  // The second round reads the same records again, so a move made on a stored shape in the first
  // round would show here as a difference.
  for (int round = 0; round < 2; ++round) {
    ICursorPtr cursor;
    ASSERT_OK(records->get_Cursor(VARIANT_TRUE, &cursor));
    IGeometryPtr held;
    size_t i = 0;
    ASSERT_OK(ForEachRow(cursor, [&](IRow* row) {
      const Variant value = ValueAt(row, 1);
      const IGeometryPtr shape = ObjectOf<IGeometry>(value);
      if (!shapes[i]) {
        EXPECT_FALSE(shape) << i;
      } else {
        ASSERT_TRUE(shape) << i;
        VARIANT_BOOL equal = VARIANT_FALSE;
        ASSERT_OK(IClonePtr(shape)->IsEqual(IClonePtr(shapes[i]), &equal));
        EXPECT_TRUE(equal) << round << " " << i;
        // References are compared by pointer: the shape must carry the very object that it was
        // stored with, or none.
        EXPECT_EQ(ObjectOf(shape, &IGeometry::get_SpatialReference).Get(),
                  ObjectOf(shapes[i], &IGeometry::get_SpatialReference).Get())
            << round << " " << i;
        if (i == 0) {
          // Holding the first shape keeps it in use for the rest of the walk, so the cursor must
          // not refill it. The later ones are released when the lambda returns and may be filled
          // again.
          held = shape;
        } else {
          ASSERT_OK(ITransform2DPtr(shape)->Move(100, 100));  // the reader's own copy
        }
      }
      ++i;
    }));
    EXPECT_EQ(i, shapes.size());
    // The held shape must still have its own vertices after the cursor has gone through the other
    // rows.
    EXPECT_EQ(VerticesOf(held), VerticesOf(shapes[0]));
  }
}

}  // namespace
}  // namespace morvath
