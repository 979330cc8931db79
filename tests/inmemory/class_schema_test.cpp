/*
 * Changes the fields of an in-memory class that already has rows and checks that records, buffers
 * and fetched rows still match. Rows and buffers made before a change keep the old field places.
 * When they are written to their own class their values go to fields of the same name, and a value
 * put in a deleted field is refused. A buffer of another class is matched by place. The
 * parameterized tests run with and without a swap file, and some call `SetUp` again to begin each
 * case with a new class. Two plain tests at the end cover defaults and renaming.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "support/geometries.h"

namespace morvath {
namespace {

/// A point class whose object id and shape come after an ordinary field, so that deleting that
/// field moves them: A, OBJECTID, SHAPE, NAME, B. Rows 1 to 3 at (i, i), A = 10 i, NAME "n<i>",
/// B = i.
class InMemoryClassSchemaTest : public testing::TestWithParam<bool> {
 protected:
  // Also called by tests in the middle of a loop. It replaces `made` and `table`, so each pass
  // starts with the original five fields and three rows.
  void SetUp() override {
    made = MakeObject<InMemoryClass>();
    const auto fields =
        MakeFields({MakeField(u"A", qeltFieldTypeInteger), MakeOIDField(u"OBJECTID"),
                    MakeGeometryField(u"SHAPE", qeltGeometryPoint, MakeSpatialReference(4326)),
                    MakeField(u"NAME", qeltFieldTypeString, {.length = 10}),
                    MakeField(u"B", qeltFieldTypeInteger)});
    // The 2 is the index of SHAPE among these fields.
    ASSERT_EQ(made->Create(nullptr, u"wells", fields, 2, kFeatureClass, qeltFTSimple), S_OK);
    // Switched on while the class is empty, so the rows below are stored with the setting in
    // force.
    if (GetParam()) {
      ASSERT_EQ(made->put_UseSwapFile(VARIANT_TRUE), S_OK);
    }
    table = ITablePtr(made->AsUnknown());
    for (int32_t i = 1; i <= 3; ++i) {
      IRowPtr row;
      ASSERT_EQ(table->CreateRow(&row), S_OK);
      // The indexes are the places in the original layout: A 0, OBJECTID 1, SHAPE 2, NAME 3, B 4.
      // Index 1 is skipped because the class gives the id.
      ASSERT_EQ(row->put_Value(0, Variant(10 * i)), S_OK);
      ASSERT_EQ(row->put_Value(2, Variant(MakePoint(i, i))), S_OK);
      const std::string name = "n" + std::to_string(i);
      // Widens the text one char at a time, which is correct for ASCII such as "n1".
      ASSERT_EQ(row->put_Value(3, Variant(String(std::u16string(name.begin(), name.end())))), S_OK);
      ASSERT_EQ(row->put_Value(4, Variant(i)), S_OK);
      ASSERT_EQ(row->Store(), S_OK);
    }
  }

  /// The value of a field, found by name, in each row, in id order; "" for null.
  std::vector<String> Column(TextView name) {
    // The index is looked up in the fields as they are now, so a column is still found after a
    // deletion has moved it.
    std::vector<String> values;
    ICursorPtr cursor;
    EXPECT_EQ(table->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
    const int32_t index = IndexOfField(ObjectOf(table, &ITable::get_Fields), name);
    EXPECT_GE(index, 0) << ToUtf8(name);
    for (IRowPtr row; cursor && cursor->NextRow(&row) == S_OK;) {
      Variant value;
      EXPECT_EQ(row->get_Value(index, &value), S_OK);
      Variant text;
      // Numbers are turned into text, so 10 reads as "10". Null and an empty text both read as "",
      // and "?" marks a value that can't be converted.
      values.push_back(value.vt == VT_NULL                                   ? String()
                       : SUCCEEDED(VariantChangeType(&text, value, VT_BSTR)) ? String(text.bstrVal)
                                                                             : String(u"?"));
    }
    return values;
  }
  // The x of each shape as one character, so this works for 0 to 9 only: 4.0 becomes "4".
  std::vector<String> Xs() {
    std::vector<String> xs;
    IFeatureCursorPtr cursor;
    EXPECT_EQ(IFeatureClassPtr(table)->Search(nullptr, VARIANT_FALSE, &cursor), S_OK);
    for (IFeaturePtr feature; cursor && cursor->NextFeature(&feature) == S_OK;) {
      double x = 0;
      IPointPtr(ObjectOf(feature, &IFeature::get_Shape))->get_X(&x);
      xs.push_back(String(std::u16string(1, static_cast<char16_t>(u'0' + x))));
    }
    return xs;
  }
  using Texts = std::vector<String>;

  // `made` and `table` are the same object, until a test points `table` at a copy loaded from a
  // stream.
  ComPtr<InMemoryClass> made;
  ITablePtr table;
};

TEST_P(InMemoryClassSchemaTest, AddsFieldsToEveryRecord) {
  ASSERT_EQ(table->AddField(MakeField(u"C", qeltFieldTypeInteger)), S_OK);
  // Without a default the new field is null in the rows already there. `Texts(3)` is three empty
  // strings.
  EXPECT_EQ(Column(u"C"), Texts(3));
  const IFieldEditPtr named = MakeField(u"D", qeltFieldTypeString, {.length = 5});
  ASSERT_EQ(named->put_DefaultValue(Variant(u"x")), S_OK);
  ASSERT_EQ(table->AddField(named), S_OK);
  // With a default, the rows that existed before the field are filled with it.
  EXPECT_EQ(Column(u"D"), Texts({u"x", u"x", u"x"}));
  EXPECT_EQ(Column(u"B"), Texts({u"1", u"2", u"3"}));

  // Refused are a field that may not be null and has no default, a name that differs from NAME
  // only in case, a second object id and a null pointer. The first has a code of its own.
  const struct {
    IFieldPtr field;
    HRESULT refused;
  } refusals[] = {
      {MakeField(u"E", qeltFieldTypeInteger, {.nullable = false}), kErrorFieldNotNullable},
      {MakeField(u"name", qeltFieldTypeInteger), E_INVALIDARG},
      {MakeOIDField(u"ID2"), E_INVALIDARG},
      {IFieldPtr(), E_POINTER},
  };
  for (const auto& [field, refused] : refusals) EXPECT_EQ(table->AddField(field), refused);

  // The records still hold together as a stream sees them.
  IUnknownPtr loaded;
  const IMemoryBlobStreamPtr blob = NewBlob();
  ASSERT_EQ(SaveObject(blob, table), S_OK);
  ASSERT_EQ(LoadObject(NewBlob(BlobBytes(blob)), &loaded), S_OK);
  // From here `Column` reads the loaded copy, so the values below come from the stream.
  table = ITablePtr(loaded);
  EXPECT_EQ(Column(u"D"), Texts({u"x", u"x", u"x"}));
}

TEST_P(InMemoryClassSchemaTest, DeletesAFieldFromEveryRecord) {
  // Removes A, and the others move down by one: OBJECTID 0, SHAPE 1, NAME 2, B 3. The checks below
  // show that values, shapes and the object id field moved along with them.
  ASSERT_EQ(table->DeleteField(FieldAt(ObjectOf(table, &ITable::get_Fields), 0)), S_OK);
  EXPECT_EQ(Column(u"NAME"), Texts({u"n1", u"n2", u"n3"}));
  EXPECT_EQ(Column(u"B"), Texts({u"1", u"2", u"3"}));
  EXPECT_EQ(Column(u"OBJECTID"), Texts({u"1", u"2", u"3"}));
  EXPECT_EQ(Xs(), Texts({u"1", u"2", u"3"}));
  EXPECT_EQ(TextOf(table, &ITable::get_OIDFieldName), String(u"OBJECTID"));

  // New rows are laid out by the fields that are left.
  IRowPtr row;
  ASSERT_EQ(table->CreateRow(&row), S_OK);
  // Index 3 is B now. In the original layout it was NAME.
  ASSERT_EQ(row->put_Value(3, Variant(4)), S_OK);
  ASSERT_EQ(row->Store(), S_OK);
  EXPECT_EQ(Column(u"B"), Texts({u"1", u"2", u"3", u"4"}));

  // Index 2 is NAME in the present layout. B moves down again and keeps its values.
  ASSERT_EQ(table->DeleteField(FieldAt(ObjectOf(table, &ITable::get_Fields), 2)), S_OK);
  EXPECT_EQ(Column(u"B"), Texts({u"1", u"2", u"3", u"4"}));
  // NAME has just been deleted, so there is no such field to remove. OBJECTID is still there but
  // can't be deleted. Both answer E_FAIL.
  EXPECT_EQ(table->DeleteField(MakeField(u"NAME", qeltFieldTypeString)), E_FAIL);
  EXPECT_EQ(table->DeleteField(MakeOIDField(u"OBJECTID")), E_FAIL);
}

TEST_P(InMemoryClassSchemaTest, SavesTheSessionBeforeTheFieldsChange) {
  // Undoing after the change would put back images of the old fields.
  const IDatasetEditImplPtr session(table);
  // Editing begins with undo, and one finished operation changes B of row 1 from 1 to 100. That
  // leaves something to undo when the field is added.
  ASSERT_EQ(session->StartEditing(VARIANT_TRUE), S_OK);
  ASSERT_EQ(session->StartEditOperation(), S_OK);
  IRowPtr row;
  ASSERT_EQ(table->GetRow(1, &row), S_OK);
  ASSERT_EQ(row->put_Value(4, Variant(100)), S_OK);
  ASSERT_EQ(row->Store(), S_OK);
  ASSERT_EQ(session->StopEditOperation(), S_OK);

  // Adding the field saves the edits made so far: nothing is left to undo, but the session stays
  // open.
  ASSERT_EQ(table->AddField(MakeField(u"C", qeltFieldTypeInteger)), S_OK);
  EXPECT_FALSE(FlagOf(session, &IDatasetEditImpl::HasUndos));
  EXPECT_TRUE(FlagOf(session, &IDatasetEditImpl::IsBeingEdited));
  // Ends the session without saving. B is still 100 because `AddField` had already saved it.
  ASSERT_EQ(session->StopEditing(VARIANT_FALSE), S_OK);
  EXPECT_EQ(Column(u"B"), Texts({u"100", u"2", u"3"}));
  EXPECT_EQ(Column(u"C"), Texts(3));
}

// A buffer made before a field was deleted holds each field at its own place: a searched update
// gives each row the buffer's value of the field of the same name.
TEST_P(InMemoryClassSchemaTest, UpdatesSearchedRowsFromABufferMadeBeforeAFieldWasDeleted) {
  IRowBufferPtr buffer;
  ASSERT_EQ(table->CreateRowBuffer(&buffer), S_OK);
  // Index 3 is NAME and 4 is B, as in the class when the buffer was made. With A gone, B is at 3
  // in the class, so copying by place would put "new" into B.
  ASSERT_EQ(buffer->put_Value(3, Variant(String(u"new"))), S_OK);
  ASSERT_EQ(buffer->put_Value(4, Variant(9)), S_OK);
  ASSERT_EQ(table->DeleteField(FieldAt(ObjectOf(table, &ITable::get_Fields), 0)), S_OK);
  // The filter lists B alone, so just that field is written. The "new" given to NAME must not
  // reach a row.
  EXPECT_EQ(table->UpdateSearchedRows(MakeQueryFilter(u"", u"B"), buffer), S_OK);
  EXPECT_EQ(Column(u"B"), Texts({u"9", u"9", u"9"}));
  EXPECT_EQ(Column(u"NAME"), Texts({u"n1", u"n2", u"n3"}));
}

// A row fetched before a field was added or deleted holds each value at its own field's place:
// stored after the change, each value goes to the field of its name, with every field or some.
TEST_P(InMemoryClassSchemaTest, StoresARowFetchedBeforeTheFieldsChangedByItsFieldsNames) {
  // Four cases: a field added or deleted, combined with a row fetched whole or with two of its
  // fields.
  for (const bool added : {false, true}) {
    for (const bool some : {false, true}) {
      SCOPED_TRACE(std::string(added ? "added" : "deleted") + (some ? ", some fields" : ""));
      SetUp();
      IRowPtr row;
      if (some) {
        ICursorPtr cursor;
        // This row was fetched with OBJECTID and B only. Storing it must leave the fields it
        // didn't fetch, such as NAME and SHAPE, as they are in the record.
        ASSERT_EQ(
            table->Search(MakeQueryFilter(u"OBJECTID = 2", u"OBJECTID, B"), VARIANT_FALSE, &cursor),
            S_OK);
        ASSERT_EQ(cursor->NextRow(&row), S_OK);
      } else {
        ASSERT_EQ(table->GetRow(2, &row), S_OK);
      }
      if (added) {
        ASSERT_EQ(table->AddField(MakeField(u"C", qeltFieldTypeInteger)), S_OK);
      } else {
        ASSERT_EQ(table->DeleteField(FieldAt(ObjectOf(table, &ITable::get_Fields), 0)), S_OK);
      }
      // Index 4 is B in the row's own layout. In the class B is still at 4 after the addition but
      // at 3 after the deletion.
      ASSERT_EQ(row->put_Value(4, Variant(7)), S_OK);
      EXPECT_EQ(row->Store(), S_OK);
      EXPECT_EQ(Column(u"B"), Texts({u"1", u"7", u"3"}));
      EXPECT_EQ(Column(u"NAME"), Texts({u"n1", u"n2", u"n3"}));
      EXPECT_EQ(Xs(), Texts({u"1", u"2", u"3"}));
      if (added) {
        // The row knows nothing of C, so storing it leaves C null.
        EXPECT_EQ(Column(u"C"), Texts(3));
        EXPECT_EQ(Column(u"A"), Texts({u"10", u"20", u"30"}));
      }
    }
  }
}

// The same for the cursors: a buffer made before the change inserted, its id given or not, and a
// row fetched before it given to an update cursor in place of its own.
TEST_P(InMemoryClassSchemaTest, CursorsWriteABufferMadeBeforeTheFieldsChangedByItsFieldsNames) {
  for (const bool added : {false, true}) {
    SCOPED_TRACE(added ? "added" : "deleted");
    SetUp();
    // The buffer has values for SHAPE, NAME and B but none for A. A value put in A would be
    // refused once the field is deleted.
    IRowBufferPtr buffer;
    ASSERT_EQ(table->CreateRowBuffer(&buffer), S_OK);
    ASSERT_EQ(buffer->put_Value(2, Variant(MakePoint(4, 4))), S_OK);
    ASSERT_EQ(buffer->put_Value(3, Variant(String(u"n4"))), S_OK);
    ASSERT_EQ(buffer->put_Value(4, Variant(4)), S_OK);
    // Fetched before the change, to be handed to the update cursor later.
    IRowPtr stale;
    ASSERT_EQ(table->GetRow(2, &stale), S_OK);
    if (added) {
      ASSERT_EQ(table->AddField(MakeField(u"C", qeltFieldTypeInteger)), S_OK);
    } else {
      ASSERT_EQ(table->DeleteField(FieldAt(ObjectOf(table, &ITable::get_Fields), 0)), S_OK);
    }
    ICursorPtr insert;
    ASSERT_EQ(table->Insert(VARIANT_FALSE, &insert), S_OK);
    Variant id;
    ASSERT_EQ(insert->InsertRow(buffer, &id), S_OK);
    // The highest id so far is 3, so the cursor gives 4.
    EXPECT_EQ(id.AsInt64(-1), 4);
    // The id, at its place in the buffer.
    ASSERT_EQ(IRowBufferImplPtr(buffer)->put_InternalValue(1, Variant(9)), S_OK);
    ASSERT_EQ(buffer->put_Value(4, Variant(9)), S_OK);
    // Takes the id from the buffer instead of making one, so this row becomes 9.
    ASSERT_EQ(ICursorInternalPtr(insert)->InsertRowWithOID(buffer), S_OK);
    insert = nullptr;

    ASSERT_EQ(stale->put_Value(4, Variant(7)), S_OK);
    ICursorPtr update;
    ASSERT_EQ(table->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &update), S_OK);
    IRowPtr own;
    // The cursor must stand on row 2 before it can update it. The stale copy of that same row is
    // then passed instead of the one just fetched.
    ASSERT_EQ(update->NextRow(&own), S_OK);
    EXPECT_EQ(update->UpdateRow(stale), S_OK);
    update = nullptr;

    // Row 2 has its new B, and the two inserted rows have ids 4 and 9. They share the name "n4"
    // and x = 4, because between the inserts only the id and B were changed in the buffer.
    EXPECT_EQ(Column(u"OBJECTID"), Texts({u"1", u"2", u"3", u"4", u"9"}));
    EXPECT_EQ(Column(u"B"), Texts({u"1", u"7", u"3", u"4", u"9"}));
    EXPECT_EQ(Column(u"NAME"), Texts({u"n1", u"n2", u"n3", u"n4", u"n4"}));
    EXPECT_EQ(Xs(), Texts({u"1", u"2", u"3", u"4", u"4"}));
  }
}

// A buffer made before a field was added does not carry it: inserted, with its id given or not,
// the field is null, as in a buffer made after, and not the default that the records held before
// were given.
TEST_P(InMemoryClassSchemaTest, InsertsAFieldThatTheBufferDoesNotCarryNull) {
  for (const bool withId : {false, true}) {
    SCOPED_TRACE(withId ? "id given" : "id made");
    SetUp();
    IRowBufferPtr buffer;
    ASSERT_EQ(table->CreateRowBuffer(&buffer), S_OK);
    // C is added with a default of 5 after the buffer was made, so the buffer has no place for it.
    const IFieldEditPtr added = MakeField(u"C", qeltFieldTypeInteger);
    ASSERT_EQ(added->put_DefaultValue(Variant(5)), S_OK);
    ASSERT_EQ(table->AddField(added), S_OK);
    ASSERT_EQ(buffer->put_Value(4, Variant(8)), S_OK);
    ICursorPtr insert;
    ASSERT_EQ(table->Insert(VARIANT_FALSE, &insert), S_OK);
    // The two ways of inserting must agree: one takes the id 9 from the buffer, the other lets the
    // class make it.
    if (withId) {
      ASSERT_EQ(IRowBufferImplPtr(buffer)->put_InternalValue(1, Variant(9)), S_OK);
      ASSERT_EQ(ICursorInternalPtr(insert)->InsertRowWithOID(buffer), S_OK);
    } else {
      Variant id;
      ASSERT_EQ(insert->InsertRow(buffer, &id), S_OK);
    }
    insert = nullptr;
    EXPECT_EQ(Column(u"B"), Texts({u"1", u"2", u"3", u"8"}));
    // The three older rows were filled with the default when the field was added. The row inserted
    // afterwards has null, shown as "".
    EXPECT_EQ(Column(u"C"), Texts({u"5", u"5", u"5", u""}));
  }
}

// A value given to the deleted field can't be stored: each way of writing refuses it, and the
// records stay as they were.
TEST_P(InMemoryClassSchemaTest, RefusesAValueGivenToAFieldDeletedSince) {
  IRowPtr row;
  ASSERT_EQ(table->GetRow(2, &row), S_OK);
  IRowBufferPtr buffer;
  ASSERT_EQ(table->CreateRowBuffer(&buffer), S_OK);
  // Puts a value in A, which is about to be deleted, and one in B, which remains. A fetched row is
  // a row buffer too, so both go through the same loop.
  for (IRowBuffer* held : {IRowBufferPtr(row).Get(), buffer.Get()}) {
    ASSERT_EQ(held->put_Value(0, Variant(5)), S_OK);
    ASSERT_EQ(held->put_Value(4, Variant(8)), S_OK);
  }
  ASSERT_EQ(table->DeleteField(FieldAt(ObjectOf(table, &ITable::get_Fields), 0)), S_OK);
  // The values can't be matched to the fields, so the store fails as a whole. B, which could have
  // been written, isn't written either.
  EXPECT_EQ(row->Store(), kErrorFieldNotFound);
  ICursorPtr insert;
  ASSERT_EQ(table->Insert(VARIANT_FALSE, &insert), S_OK);
  Variant id;
  EXPECT_EQ(insert->InsertRow(buffer, &id), kErrorFieldNotFound);
  insert = nullptr;
  ICursorPtr update;
  ASSERT_EQ(table->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &update), S_OK);
  IRowPtr own;
  ASSERT_EQ(update->NextRow(&own), S_OK);
  // The update cursor gives the same answer, although it stands on a valid row and the fault lies
  // in the row passed to it.
  EXPECT_EQ(update->UpdateRow(row), kErrorFieldNotFound);
  update = nullptr;
  // Three rows with their old values: the refused insert added nothing, and neither refused write
  // left an 8 in B.
  EXPECT_EQ(Column(u"B"), Texts({u"1", u"2", u"3"}));
  EXPECT_EQ(Column(u"NAME"), Texts({u"n1", u"n2", u"n3"}));
}

// A buffer of another class is read by place, whatever its fields are named.
TEST_P(InMemoryClassSchemaTest, TakesTheValuesOfABufferOfAnotherClassByPlace) {
  // The other class has the same types in the same order but shares no field name with this one.
  // Matching by name would find nothing.
  const auto other = MakeObject<InMemoryClass>();
  const auto fields =
      MakeFields({MakeField(u"P", qeltFieldTypeInteger), MakeOIDField(u"ID"),
                  MakeGeometryField(u"GEOM", qeltGeometryPoint, MakeSpatialReference(4326)),
                  MakeField(u"LABEL", qeltFieldTypeString, {.length = 10}),
                  MakeField(u"Q", qeltFieldTypeInteger)});
  ASSERT_EQ(other->Create(nullptr, u"others", fields, 2, kFeatureClass, qeltFTSimple), S_OK);
  IRowBufferPtr buffer;
  ASSERT_EQ(ITablePtr(other->AsUnknown())->CreateRowBuffer(&buffer), S_OK);
  // By place, P goes to A, GEOM to SHAPE, LABEL to NAME and Q to B.
  ASSERT_EQ(buffer->put_Value(0, Variant(60)), S_OK);
  ASSERT_EQ(buffer->put_Value(2, Variant(MakePoint(4, 4))), S_OK);
  ASSERT_EQ(buffer->put_Value(3, Variant(String(u"n4"))), S_OK);
  ASSERT_EQ(buffer->put_Value(4, Variant(4)), S_OK);
  ICursorPtr insert;
  ASSERT_EQ(table->Insert(VARIANT_FALSE, &insert), S_OK);
  Variant id;
  ASSERT_EQ(insert->InsertRow(buffer, &id), S_OK);
  insert = nullptr;
  // The filter limits the update to B of row 1, which becomes 4. Its A and NAME keep 10 and "n1",
  // though the buffer has values for both.
  EXPECT_EQ(table->UpdateSearchedRows(MakeQueryFilter(u"OBJECTID = 1", u"B"), buffer), S_OK);
  EXPECT_EQ(Column(u"A"), Texts({u"10", u"20", u"30", u"60"}));
  EXPECT_EQ(Column(u"NAME"), Texts({u"n1", u"n2", u"n3", u"n4"}));
  EXPECT_EQ(Column(u"B"), Texts({u"4", u"2", u"3", u"4"}));
  EXPECT_EQ(Xs(), Texts({u"1", u"2", u"3", u"4"}));
}

// Runs each parameterized test twice: with false the rows stay in memory, with true `SetUp` turns
// the swap file on.
INSTANTIATE_TEST_SUITE_P(InMemoryAndSwapped, InMemoryClassSchemaTest, testing::Bool());

TEST(InMemoryClassSchema, HasNoSubtypesAndGivesEachFieldsOwnDefault) {
  const auto made = MakeObject<InMemoryClass>();
  // The default is set on the field before the class is made from it, and the class later answers
  // with it.
  const IFieldEditPtr lanes = MakeField(u"LANES", qeltFieldTypeInteger);
  ASSERT_EQ(lanes->put_DefaultValue(Variant(2)), S_OK);
  ASSERT_EQ(made->Create(nullptr, u"roads",
                         MakeFields({MakeOIDField(u"OBJECTID"), lanes,
                                     MakeGeometryField(u"SHAPE", qeltGeometryPolyline,
                                                       MakeSpatialReference(4326))}),
                         2, kFeatureClass, qeltFTSimple),
            S_OK);
  const ISubtypesPtr subtypes(made->AsUnknown());
  EXPECT_FALSE(FlagOf(subtypes, &ISubtypes::get_HasSubtype));
  int32_t index = 0;
  // A class without subtypes answers S_FALSE with index -1, not an error. The index starts at 0,
  // so the -1 has to come from the call.
  EXPECT_EQ(subtypes->get_SubtypeFieldIndex(&index), S_FALSE);
  EXPECT_EQ(index, -1);
  Variant value;
  // The field is found without regard to case: "lanes" for LANES.
  ASSERT_EQ(subtypes->get_DefaultValue(0, u"lanes", &value), S_OK);
  EXPECT_EQ(value, Variant(2));
  // `value` still holds 2 from the call before, so the empty variant shows that it is cleared when
  // there is no default. A field that doesn't exist also answers S_FALSE.
  EXPECT_EQ(subtypes->get_DefaultValue(0, u"SHAPE", &value), S_FALSE);
  EXPECT_EQ(value.vt, VT_EMPTY);
  EXPECT_EQ(subtypes->get_DefaultValue(0, u"NONE", &value), S_FALSE);
  IDomainPtr domain;
  EXPECT_EQ(subtypes->get_Domain(0, u"NONE", &domain), S_FALSE);

  IEnumSchemaLockInfoPtr locks;
  // There is an enumerator even without locks, and it ends at once.
  ASSERT_EQ(ISchemaLockPtr(subtypes)->GetCurrentSchemaLocks(&locks), S_OK);
  ISchemaLockInfoPtr lock;
  EXPECT_EQ(locks->Next(&lock), S_FALSE);
}

TEST(InMemoryClassSchema, RenamesFieldsAndTheirAliases) {
  const auto made = MakeObject<InMemoryClass>();
  // Besides ordinary fields there is one for each reason to refuse a rename: an object id, a
  // global id, a required field and one that can't be edited.
  ASSERT_EQ(
      made->Create(nullptr, u"t",
                   MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"A", qeltFieldTypeInteger),
                               MakeField(u"B", qeltFieldTypeInteger),
                               MakeField(u"R", qeltFieldTypeInteger, {.required = true}),
                               MakeField(u"F", qeltFieldTypeInteger, {.editable = false}),
                               MakeField(u"G", qeltFieldTypeGlobalID),
                               MakeField(u"T\u03C2", qeltFieldTypeInteger)}),
                   -1, kObjectClass, qeltFTSimple),
      S_OK);
  const IClassSchemaEdit4Ptr edit(made->AsUnknown());
  // The cases run in order on the same class. The rename that succeeds comes last, since the
  // earlier ones need A under its old name. Names that differ only in case count as the same and
  // give S_FALSE.
  const struct {
    const char16_t* from;
    const char16_t* to;
    HRESULT result;
  } cases[] = {
      {u"A", u"a", S_FALSE},
      {u"T\u03C2", u"T\u03A3", S_FALSE},  // a final sigma folds as a sigma does
      {u"A", u"B", kErrorFieldAlreadyExists},
      {u"Z", u"Y", kErrorFieldNotFound},
      {u"OBJECTID", u"ID", kErrorNotSupported},
      {u"G", u"GUID", kErrorNotSupported},
      {u"R", u"S", kErrorFieldRequired},
      {u"F", u"H", kErrorFieldNotEditable},
      {u"", u"H", E_INVALIDARG},
      {u"A", u"C", S_OK},
  };
  for (const auto& [from, to, result] : cases) {
    EXPECT_EQ(edit->AlterFieldName(from, to), result) << ToUtf8(from) << " " << ToUtf8(to);
  }
  const IFieldsPtr fields = ObjectOf(ITablePtr(edit), &ITable::get_Fields);
  // The renamed field keeps its place, and its old name is no longer found.
  EXPECT_EQ(IndexOfField(fields, u"C"), 1);
  EXPECT_EQ(IndexOfField(fields, u"A"), -1);

  // An alias may have up to 255 characters: 256 are refused and 255 are accepted.
  EXPECT_EQ(edit->AlterFieldAliasName(u"B", String(256, u'x')), kErrorFieldAliasTooLong);
  EXPECT_EQ(edit->AlterFieldAliasName(u"B", String(255, u'x')), S_OK);
  // `fields` was fetched before the alias changed and shows the new one, so it isn't a snapshot of
  // the earlier state.
  EXPECT_EQ(TextOf(FieldAt(fields, 2), &IField::get_AliasName), String(255, u'x'));
  EXPECT_EQ(edit->AlterFieldAliasName(u"Q", u"q"), kErrorFieldNotFound);
  ASSERT_EQ(edit->AlterAliasName(u"Things"), S_OK);
  EXPECT_EQ(TextOf(IObjectClassPtr(edit), &IObjectClass::get_AliasName), String(u"Things"));
}

}  // namespace
}  // namespace morvath
