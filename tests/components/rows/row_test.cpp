/*
 * Checks how rows behave on an in-memory class, going through the same COM interfaces that callers
 * use. A test builds a class from a few fields, fetches a row or creates a buffer, puts values in
 * it and may store it, then compares the result with the row's own change records or with what the
 * class has stored. The stub class is the shared state: its stored values can be read or altered
 * directly, and its writeResult makes the next writes fail. Where events matter, a listener is
 * attached before the edits, and its verdict decides whether an edit goes on. Field indexes in the
 * tests count the ID field, which comes first.
 */
#include <gtest/gtest.h>

#include <optional>
#include <span>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/rows/field_maps.h"
#include "morvath/core/rows/fields_subset.h"
#include "morvath/core/rows/row_buffers.h"
#include "morvath/core/rows/row_write_scope.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/timestamps.h"
#include "morvath/core/values/value_equality.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

constexpr uint8_t kBytes[] = {'<', 'a', '/', '>'};
constexpr char16_t kGuid[] = u"{0A1B2C3D-0000-4000-8000-00000000ABCD}";

// The ID field goes in front, so the first field that a test passes has index 1, not 0.
ComPtr<StubClass> ClassOf(std::vector<IFieldPtr> fields) {
  fields.insert(fields.begin(), MakeOIDField(u"ID"));
  return MakeObject<StubClass>(MakeFields(fields));
}

// Name is field 1 and takes at most five characters; Age is field 2 and refuses null. Several
// tests rely on both limits and on these positions.
ComPtr<StubClass> People() {
  return ClassOf({MakeField(u"Name", qeltFieldTypeString, {.length = 5}),
                  MakeField(u"Age", qeltFieldTypeInteger, {.nullable = false})});
}

// The helpers that return a value use EXPECT_OK, since the ASSERT macros return without a value
// and compile only in void functions.
bool IsChanged(IRow* row, int32_t index) {
  VARIANT_BOOL changed = VARIANT_FALSE;
  EXPECT_OK(IRowFieldChangesPtr(row)->get_FieldChanged(index, &changed));
  return changed;
}

Variant OriginalAt(IRow* row, int32_t index) {
  Variant value;
  EXPECT_OK(IRowFieldChangesPtr(row)->get_OriginalValue(index, &value));
  return value;
}

// Each case names a value that is put, the form in which it must be held, and one that must be
// refused. The refused numbers lie just outside or far beyond their type: 40000 is over the 16-bit
// limit of 32767, and 1 << 31 is one more than the 32-bit maximum. 9007199254740993 is 2^53 + 1,
// which a double can't hold, so the text must be read as an integer. Dates count days from
// 1899-12-30, so noon on 1900-01-02 is 3.5. With an offset the 3.5 is still the local time, and
// 120 is the offset in minutes.
TEST(Row, HoldsEachFieldTypeInItsOwnForm) {
  const struct {
    qeltFieldType type;
    Variant given, held, refused;
  } cases[] = {
      {qeltFieldTypeSmallInteger, u"-12", int16_t{-12}, 40000},
      {qeltFieldTypeInteger, 7.0, 7, int64_t{1} << 31},
      {qeltFieldTypeBigInteger, u"9007199254740993", int64_t{9007199254740993}, u"many"},
      {qeltFieldTypeSingle, 1.5, 1.5f, 1e300},
      {qeltFieldTypeDouble, 3, 3.0, Variant::Bytes(kBytes)},
      {qeltFieldTypeString, 0.1 + 0.2, u"0.30000000000000004", NewBlob()},
      {qeltFieldTypeDate, u"1900-01-02 12:00", Variant::Date(3.5), Variant::Date(1e9)},
      {qeltFieldTypeDateOnly, Variant::Date(9), Variant::Date(9), u"someday"},
      {qeltFieldTypeTimeOnly, u"06:00:00", Variant::Date(0.25), u"25:61"},
      {qeltFieldTypeTimestampOffset, u"1900-01-02T12:00+02:00", MakeTimestampOffset(3.5, 120),
       u"noon?"},
      {qeltFieldTypeGUID, u"0a1b2c3d-0000-4000-8000-00000000abcd", kGuid, u"{1}"},
      {qeltFieldTypeGlobalID, kGuid, kGuid, 5},
      {qeltFieldTypeBlob, Variant::Bytes(kBytes), NewBlob(kBytes), 5},
      {qeltFieldTypeXML, u"<a/>", Variant::Bytes(kBytes), 5},
      {qeltFieldTypeRaster, Variant::Bytes(kBytes), NewBlob(kBytes), 5},
      {qeltFieldTypeGeometry, MakeBox({0, 0, 2, 1}), MakeBox({0, 0, 2, 1}), NewBlob()},
  };
  for (const auto& [type, given, held, refused] : cases) {
    SCOPED_TRACE(type);
    const IRowPtr row = ClassOf({MakeField(u"Value", type)})->Fetch(1);
    // The good value goes in first, so the check further down also shows that a refused put leaves
    // the held value as it was.
    ASSERT_OK(row->put_Value(1, given));
    EXPECT_EQ(row->put_Value(1, refused), kErrorValueTypeMismatch);
    // The error text must name the field, which is called Value here.
    EXPECT_NE(TakeErrorText().find("Value"), std::string::npos);

    VARIANT_BOOL equal = VARIANT_FALSE;
    // The row builds its own blob from the bytes, so it is a different object from the one in the
    // table and has to be compared by content.
    ASSERT_OK(FdaCoreUtil::IsValueEqual(ValueAt(row, 1), held, &equal));
    EXPECT_TRUE(equal) << ValueAt(row, 1);
    // An empty variant is put as null and reads back as null, not as empty. Empty is what a field
    // that was not fetched gives.
    ASSERT_OK(row->put_Value(1, Variant()));
    EXPECT_TRUE(ValueAt(row, 1).IsNull());
  }
}

// A field that refuses null needs some other starting value: text gets one space and a global ID
// the zero GUID, while a nullable field simply starts as null. The ID is -1 until storage gives
// one.
TEST(Row, StartsWithValuesThatItsFieldsAllow) {
  const auto table = ClassOf({MakeField(u"Text", qeltFieldTypeString, {.nullable = false}),
                              MakeField(u"Global", qeltFieldTypeGlobalID, {.nullable = false}),
                              MakeField(u"Optional", qeltFieldTypeGUID)});
  IRowBufferPtr buffer;
  ASSERT_OK(table->CreateRowBuffer(&buffer));
  EXPECT_EQ(ValueAt(buffer, 0), Variant(-1));
  EXPECT_EQ(ValueAt(buffer, 1), Variant(u" "));
  EXPECT_EQ(ValueAt(buffer, 2), Variant(u"{00000000-0000-0000-0000-000000000000}"));
  EXPECT_TRUE(ValueAt(buffer, 3).IsNull());
}

TEST(Row, GuardsReadOnlyAndUnfetchedFields) {
  const auto table = ClassOf({MakeField(u"Fixed", qeltFieldTypeInteger, {.editable = false}),
                              MakeField(u"Other", qeltFieldTypeInteger)});
  IRowPtr row;
  // The subset has one entry for each field of the class: ID is kept in record 1, Fixed in record
  // 0, and -1 marks Other as not fetched. The order is swapped on purpose in the data, so a mix-up
  // of field index and record index would show below.
  ASSERT_OK(CreateRowObject(kObjectClass, table, MakeFieldsSubset(table->Fields().all, {1, 0, -1}),
                            {.oid = 0}, &row));
  EXPECT_EQ(row->put_Value(0, Variant(1)), kErrorFieldNotEditable);
  EXPECT_EQ(row->put_Value(1, Variant(1)), kErrorFieldNotEditable);
  // Field 2 exists in the class but was not fetched, which is a different error from index 3,
  // which lies past the last field.
  EXPECT_EQ(row->put_Value(2, Variant(1)), kErrorFieldNotFound);
  EXPECT_EQ(row->put_Value(3, Variant(1)), E_INVALIDARG);
  EXPECT_TRUE(ValueAt(row, 2).IsEmpty());

  // The internal setters pass by the read-only check that refused the same fields above. Field 1
  // lands in record 0, as the subset says.
  ASSERT_OK(IRowBufferImplPtr(row)->put_InternalValue(1, Variant(8)));
  ASSERT_OK(IRowBufferImplPtr(row)->put_InternalObjectID(int64_t{1} << 40));
  std::span<tagFieldValue> records;
  ASSERT_OK(IRowBufferStatePtr(row)->GetValueRecords(&records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].value, Variant(8));
  // 1 << 40 doesn't fit in 32 bits, so the id has to keep its full width on the way in and out.
  EXPECT_EQ(ValueOf(row, &IRow::get_OID), int64_t{1} << 40);
}

TEST(Row, HandsOutACopyOfEachValueThatTheCallerOwns) {
  const auto table = ClassOf(
      {MakeField(u"Count", qeltFieldTypeInteger), MakeField(u"Name", qeltFieldTypeString),
       MakeField(u"Shape", qeltFieldTypeGeometry), MakeField(u"Left", qeltFieldTypeInteger)});
  IRowPtr row;
  ASSERT_OK(CreateRowObject(kObjectClass, table,
                            MakeFieldsSubset(table->Fields().all, {0, 1, 2, 3, -1}), {.oid = 0},
                            &row));
  const IGeometryPtr box = MakeBox({0, 0, 2, 1});
  ASSERT_OK(row->put_Value(1, Variant(42)));
  ASSERT_OK(row->put_Value(2, Variant(u"Mill Lane")));
  ASSERT_OK(row->put_Value(3, Variant(box)));

  // The second round reads the same values again after the first has overwritten the caller's
  // text, so a string shared with the row would come back as "Will Lane". A geometry, unlike text,
  // is handed out as the very object that was put.
  for (int round = 0; round < 2; ++round) {
    Variant count, name, shape;
    ASSERT_OK(row->get_Value(1, &count));
    ASSERT_OK(row->get_Value(2, &name));
    ASSERT_OK(row->get_Value(3, &shape));
    EXPECT_EQ(count, Variant(42));
    EXPECT_EQ(name, Variant(u"Mill Lane"));
    EXPECT_TRUE(IsSameObject(ObjectOf<IGeometry>(shape), box));
    // The caller's text is a block of its own: changing it leaves the row's alone.
    ASSERT_EQ(name.vt, VT_BSTR);
    name.bstrVal[0] = u'W';
  }

  // An out value is cleared first, whatever comes of the call.
  for (const int32_t index : {4, 5}) {
    // The 7 is there to be cleared. Index 4 is a field that was not fetched, which succeeds with
    // an empty value; index 5 is past the last field and fails, yet the out value is emptied all
    // the same.
    Variant out(7);
    EXPECT_EQ(row->get_Value(index, &out), index == 4 ? S_OK : E_INVALIDARG);
    EXPECT_TRUE(out.IsEmpty()) << index;
  }
  EXPECT_EQ(row->get_Value(1, nullptr), E_POINTER);
}

// The id that storage gives a row is no change of it, whatever the row held and had changed before,
// and it takes 32 bits where it fits in them and the field was not made for 64.
TEST(Row, TakesTheIdThatStorageGivesItAsNoChange) {
  // Too wide for 32 bits, so it forces the 64-bit form even where the field has an id length of 4.
  const int64_t kWide = int64_t{1} << 40;
  const struct {
    int32_t idLength;
    // Makes the ID a changed field with an original, both of which the id from storage must then
    // wipe out.
    std::optional<int64_t> putBefore;  // given as a changed value first
    // An id given earlier. With kWide here and 7 after it, the record has to go back from the
    // 64-bit to the 32-bit form.
    std::optional<int64_t> givenBefore;
    int64_t given;
    Variant held;
  } cases[] = {
      {4, {}, {}, 7, 7},          {4, {}, 6, 7, 7},          {4, 5, {}, 7, 7},
      {4, 5, kWide, 7, 7},        {4, {}, {}, kWide, kWide}, {4, {}, 7, -kWide, -kWide},
      {8, {}, {}, 7, int64_t{7}}, {8, 5, 6, kWide, kWide},
  };
  for (const auto& [idLength, putBefore, givenBefore, given, held] : cases) {
    SCOPED_TRACE(testing::Message() << idLength << " " << given);
    const auto table = MakeObject<StubClass>(
        MakeFields({MakeOIDField(u"ID", idLength), MakeField(u"Name", qeltFieldTypeString)}));
    IRowBufferPtr buffer;
    ASSERT_OK(table->CreateRowBuffer(&buffer));
    const IRowPtr row(buffer);
    const IRowBufferImplPtr internal(buffer);
    if (putBefore) {
      ASSERT_OK(internal->put_InternalValue(0, Variant(*putBefore)));
    }
    if (givenBefore) {
      ASSERT_OK(internal->put_InternalObjectID(*givenBefore));
    }
    ASSERT_OK(internal->put_InternalObjectID(given));

    std::span<tagFieldValue> records;
    ASSERT_OK(IRowBufferStatePtr(row)->GetValueRecords(&records));
    // The type is checked besides the number: 7 must be a 32-bit value for an id length of 4 and a
    // 64-bit one for 8.
    EXPECT_EQ(records[0].value.vt, held.vt);
    EXPECT_EQ(records[0].value, held);
    EXPECT_EQ(ValueOf(row, &IRow::get_OID), given);
    EXPECT_FALSE(IsChanged(row, 0));
    // The new id becomes the original too, so in the case {4, 5, kWide, 7, 7} neither 5 nor kWide
    // is left behind as the value to compare with.
    EXPECT_EQ(OriginalAt(row, 0), held);
    int32_t state = -1;
    ASSERT_OK(IRowChangeStatePtr(row)->get_FieldChangeState(0, &state));
    EXPECT_EQ(state, kFieldUnchanged);
    EXPECT_FALSE(FlagOf(IRowChangeStatePtr(row), &IRowChangeState::get_HasChanges));
  }
}

// An original is the value from the last fetch or successful store, not the value before the
// latest put. Only a successful store moves it on.
TEST(Row, KeepsItsOriginalsUntilItIsStored) {
  const auto table = People();
  const IRowPtr row = table->Fetch(1);
  ASSERT_OK(row->put_Value(1, Variant(u"Ann")));
  ASSERT_OK(row->put_Value(1, Variant(u"Anna")));
  EXPECT_TRUE(IsChanged(row, 1));
  EXPECT_FALSE(IsChanged(row, 2));
  // Two puts have been made, but the original is still the fetched null and not "Ann".
  EXPECT_TRUE(OriginalAt(row, 1).IsNull());

  // Age is altered in storage but not in the row. The store must write just the changed Name, or
  // the row's older Age would overwrite the 40.
  table->stored[1][2] = 40;  // by someone else, meanwhile
  ASSERT_OK(row->Store());
  EXPECT_EQ(table->stored[1], (std::vector<Variant>{1, u"Anna", 40}));
  EXPECT_FALSE(IsChanged(row, 1));
  EXPECT_FALSE(FlagOf(IRowChangeStatePtr(row), &IRowChangeState::get_HasChanges));

  ASSERT_OK(row->put_Value(1, Variant(u"Bea")));
  table->writeResult = E_ACCESSDENIED;
  // A failed write must leave the row as it was before the call, still changed and with "Anna" as
  // its original, so that the same edit can be stored again later.
  EXPECT_EQ(row->Store(), E_ACCESSDENIED);
  EXPECT_TRUE(IsChanged(row, 1));
  EXPECT_EQ(OriginalAt(row, 1), Variant(u"Anna"));
  // Read from the row instead of assumed, because storage was altered behind its back.
  const Variant age = ValueAt(row, 2);
  ASSERT_OK(row->put_Value(2, Variant(41)));
  EXPECT_EQ(OriginalAt(row, 2), age);
  EXPECT_NE(age, Variant(41));
  // A number after a number, and after a null, is held as given; the original stays.
  ASSERT_OK(row->put_Value(2, Variant(42)));
  EXPECT_EQ(ValueAt(row, 2), Variant(42));
  ASSERT_OK(row->put_Value(2, Variant::Null()));
  ASSERT_OK(row->put_Value(2, Variant(43)));
  EXPECT_EQ(ValueAt(row, 2), Variant(43));
  EXPECT_EQ(OriginalAt(row, 2), age);
  table->writeResult = S_OK;
  ASSERT_OK(row->Store());
  EXPECT_EQ(table->stored[1], (std::vector<Variant>{1, u"Bea", 43}));
}

// A row keeps the values of a few fields inside itself and those of more elsewhere: either way
// each field holds its own value, change and original, through a store and a failed one.
TEST(Row, HoldsTheValuesOfFewFieldsAndOfManyAlike) {
  // ClassOf adds the ID, so these rows have 2, 8, 9, 10 and 31 fields in all.
  for (const int32_t count : {1, 7, 8, 9, 30}) {
    std::vector<IFieldPtr> fields;
    for (int32_t i = 0; i < count; ++i) {
      fields.push_back(MakeField(u"F" + FromUtf8(std::to_string(i)), qeltFieldTypeInteger));
    }
    const auto table = ClassOf(fields);
    const IRowPtr row = table->Fetch(1);
    // Only odd fields are put, so field 1 becomes 10 and field 3 becomes 30 while field 2 stays
    // null. A value that slips into a neighbour's place would show.
    for (int32_t i = 1; i <= count; i += 2) ASSERT_OK(row->put_Value(i, Variant(i * 10)));
    ASSERT_OK(row->Store());
    for (int32_t i = 1; i <= count; ++i) {
      EXPECT_EQ(table->stored[1][i], i % 2 ? Variant(i * 10) : Variant::Null()) << count << i;
    }

    table->writeResult = E_ACCESSDENIED;
    // Now each field changes, and the store fails. Field 3 must then hold 3 with 30 as its
    // original, and field 2 must hold 2 with null as its original.
    for (int32_t i = 1; i <= count; ++i) ASSERT_OK(row->put_Value(i, Variant(i)));
    EXPECT_EQ(row->Store(), E_ACCESSDENIED);
    for (int32_t i = 1; i <= count; ++i) {
      EXPECT_TRUE(IsChanged(row, i)) << count << " " << i;
      EXPECT_EQ(OriginalAt(row, i), i % 2 ? Variant(i * 10) : Variant::Null()) << count << i;
      EXPECT_EQ(ValueAt(row, i), Variant(i)) << count << " " << i;
    }
  }
}

// put_Value accepts both bad values, and the checks come at Store. "Hannah" has six characters
// where five are allowed; "Hanna" just fits, so the next refusal is due to the null Age alone.
TEST(Row, RefusesLongTextAndMissingValuesWhenStored) {
  const auto table = People();
  const IRowPtr row = table->Fetch(1);
  ASSERT_OK(row->put_Value(1, Variant(u"Hannah")));
  EXPECT_EQ(row->Store(), kErrorFieldValueTooLong);
  ASSERT_OK(row->put_Value(1, Variant(u"Hanna")));
  ASSERT_OK(row->put_Value(2, Variant::Null()));
  EXPECT_EQ(row->Store(), kErrorFieldNotNullable);
  // Neither refused store may have written part of the row, so the stored name is still null.
  EXPECT_TRUE(table->stored[1][1].IsNull());
}

// Records the events it hears and answers each with its verdict, where a failure stops the edit.
// On a change it also edits and stores the row itself, as a handler in an application may do. It
// writes to field 2, so it only fits classes that have an editable number there.
class Listener final : public Implements<IObjectClassEvents> {
 public:
  HRESULT OnCreate(IObject*) override { return Hear("create "); }
  HRESULT OnDelete(IObject*) override { return Hear("delete "); }
  HRESULT OnChange(IObject* object) override {
    RETURN_IF_FAILED(object->put_Value(2, Variant(99)));
    // Stores the row from within its own Store. This inner call must not announce another change,
    // or the handler would call itself without end.
    RETURN_IF_FAILED(object->Store());
    return Hear("change ");
  }

  std::string heard;
  HRESULT verdict = S_OK;

 private:
  HRESULT Hear(const char* event) {
    heard += event;
    return verdict;
  }
};

// The cookie is dropped, so a listener can't be disconnected again through this helper.
ComPtr<Listener> ListenTo(StubClass& table) {
  const auto listener = MakeObject<Listener>();
  uint32_t cookie = 0;
  EXPECT_OK(
      table.ConnectionPointFor(IObjectClassEvents::kId)->Advise(listener->AsUnknown(), &cookie));
  return listener;
}

TEST(Row, AnnouncesAnEditBeforeItIsWritten) {
  const auto table = People();
  const auto listener = ListenTo(*table);
  const IRowPtr row = table->Fetch(1);
  // Marks the row as not yet stored, which makes its next Store announce a create instead of a
  // change.
  IRowBufferStatePtr(row)->put_NeedsStore(VARIANT_TRUE);
  ASSERT_OK(row->put_Value(1, Variant(u"Ann")));

  listener->verdict = E_ABORT;
  // A veto of a store comes back as the listener's own error, while a veto of a delete is reported
  // as kErrorOnDeleteMessageFailed.
  EXPECT_EQ(row->Store(), E_ABORT);
  EXPECT_EQ(row->Delete(), kErrorOnDeleteMessageFailed);
  EXPECT_TRUE(table->stored.at(1)[1].IsNull());

  listener->verdict = S_OK;
  // The first store that succeeds ends the row's time as a new one. The second announces a change
  // although the caller has edited nothing since, and the listener's 99 is written with it.
  ASSERT_OK(row->Store());
  ASSERT_OK(row->Store());
  EXPECT_EQ(table->stored[1], (std::vector<Variant>{1, u"Ann", 99}));
  // The first two words come from the vetoed calls, which were heard even though nothing was
  // written. There is just one "change", so the listener's inner store was silent.
  EXPECT_EQ(listener->heard, "create delete create change ");
}

TEST(Row, IsDeletedOnceAndOnlyWhenStorageAgrees) {
  const auto table = People();
  const auto listener = ListenTo(*table);
  const IRowPtr first = table->Fetch(1), second = table->Fetch(2), third = table->Fetch(3);
  table->writeResult = E_ACCESSDENIED;
  // A delete that storage refuses must not mark the row as deleted, or the deletion of the set
  // below would fail for this row.
  EXPECT_EQ(first->Delete(), E_ACCESSDENIED);

  table->writeResult = S_OK;
  // The refused delete had already been announced, so its entry is removed before the next count.
  listener->heard.clear();
  ASSERT_OK(table->DeleteRows(MakeSet(std::vector{third, first})));
  EXPECT_EQ(listener->heard, "delete delete ");
  EXPECT_EQ(table->stored.size(), 1u);
  // The rows were deleted through the class and not by their own Delete, yet both objects must
  // know that they are gone.
  EXPECT_EQ(first->Store(), kErrorObjectIsDeleted);
  EXPECT_EQ(third->Delete(), kErrorObjectIsDeleted);
  ASSERT_OK(second->Delete());
  EXPECT_TRUE(table->stored.empty());
}

TEST(Row, ClearsItsRuleMarkersAtTheFirstChangeAfterAWrite) {
  const IRowPtr row = People()->Fetch(1);
  const IRowInternalPtr markers(row);
  const auto done = [&] { return FlagOf(markers, &IRowInternal::get_CalculationRulesDone); };
  {
    // While the scope lives, neither the store nor a change after it clears the marker. Once it
    // has ended, the next change does.
    const RowWriteScope write(row);
    markers->put_CalculationRulesDone(VARIANT_TRUE);
    ASSERT_OK(row->Store());
    ASSERT_OK(row->put_Value(2, Variant(1)));
  }
  EXPECT_TRUE(done());
  ASSERT_OK(row->put_Value(2, Variant(2)));
  EXPECT_FALSE(done());

  // Rules that a caller runs between two writes count for the second.
  ASSERT_OK(row->Store());
  markers->put_CalculationRulesDone(VARIANT_TRUE);
  // This is also the first change after a store, but the marker was set after that store, so it
  // belongs to the coming write and stays.
  ASSERT_OK(row->put_Value(2, Variant(3)));
  EXPECT_TRUE(done());
}

// The flags are bits of one number in a field that put_Value can't write to. Three are set and one
// is cleared again; the two left make 5, that is 4 + 1, which shows that each setter leaves the
// others' bits alone.
TEST(Row, KeepsItsValidationFlagsInTheStatusField) {
  const IRowPtr row =
      ClassOf({MakeField(u"ValidationStatus", qeltFieldTypeSmallInteger, {.editable = false})})
          ->Fetch(1);
  const IRowInternalPtr status(row);
  ASSERT_OK(status->put_CalculationRequired(VARIANT_TRUE));
  ASSERT_OK(status->put_ValidationRequired(VARIANT_TRUE));
  ASSERT_OK(status->put_HasValidationErrors(VARIANT_TRUE));
  ASSERT_OK(status->put_ValidationRequired(VARIANT_FALSE));
  EXPECT_EQ(ValueAt(row, 1), Variant(int16_t{5}));
  EXPECT_TRUE(FlagOf(status, &IRowInternal::get_HasValidationErrors));
  // A class without the status field has nowhere to keep the flag. That is answered with S_FALSE,
  // which is not a failure.
  EXPECT_EQ(IRowInternalPtr(People()->Fetch(1))->put_HasValidationErrors(VARIANT_TRUE), S_FALSE);
}

/// Subtype 1, the default, has the colour red; subtype 2 has no defaults.
class ClassWithSubtypes final : public StubClass {
 public:
  using StubClass::StubClass;
  HRESULT get_DefaultSubtypeCode(int32_t* code) override { return Answer(code, 1); }
  HRESULT get_DefaultValue(int32_t code, TextView field, VARIANT* value) override {
    // Null stands for no default here, in which case the field's own default is used, as for Size
    // below.
    return Answer(value,
                  code == 1 && EqualsNoCase(field, u"Colour") ? Variant(u"red") : Variant::Null());
  }
};

TEST(Row, TakesTheDefaultsOfItsSubtype) {
  const IFieldEditPtr size = MakeField(u"Size", qeltFieldTypeInteger);
  // Given as a double on purpose: the row must hold it as the integer 3, in the form of its field.
  size->put_DefaultValue(Variant(3.0));
  const auto table = MakeObject<ClassWithSubtypes>(MakeFields(
      {MakeOIDField(u"ID"), MakeField(u"Kind", qeltFieldTypeInteger, {.nullable = false}),
       MakeField(u"Colour", qeltFieldTypeString), size}));
  table->Fields().subtype = {u"Kind", 1};

  IRowBufferPtr row;
  ASSERT_OK(table->CreateRowBuffer(&row));
  ASSERT_OK(IRowSubtypesPtr(row)->InitDefaultValues());
  EXPECT_EQ(ValueAt(row, 1), Variant(1));
  EXPECT_EQ(ValueAt(row, 2), Variant(u"red"));
  EXPECT_EQ(ValueAt(row, 3), Variant(3));

  // Red came from a default and not from the caller, so changing to subtype 2, which has none for
  // Colour, must take it away again.
  ASSERT_OK(row->put_Value(1, Variant(2)));
  ASSERT_OK(IRowSubtypesPtr(row)->InitDefaultValues());
  EXPECT_EQ(ValueAt(row, 1), Variant(2));
  EXPECT_TRUE(ValueAt(row, 2).IsNull());

  // A value put over a default is the caller's own, which the next subtype's defaults leave.
  ASSERT_OK(row->put_Value(1, Variant(1)));
  // Brings red back first, so that "blue" really replaces a default.
  ASSERT_OK(IRowSubtypesPtr(row)->InitDefaultValues());
  ASSERT_OK(row->put_Value(2, Variant(u"blue")));
  ASSERT_OK(row->put_Value(1, Variant(2)));
  ASSERT_OK(IRowSubtypesPtr(row)->InitDefaultValues());
  EXPECT_EQ(ValueAt(row, 2), Variant(u"blue"));
}

// The map has one entry for each target field, holding the index of the source field or -1 for
// none. Here ID finds ID, "People.AGE" finds Age by its column part and without regard to case,
// and Unmatched stays out, which gives {0, 2, -1}.
TEST(RowBuffers, CopyByNameAlsoIntoReadOnlyFields) {
  const IRowPtr source = People()->Fetch(7);
  ASSERT_OK(source->put_Value(2, Variant(30)));
  const auto target = ClassOf({MakeField(u"People.AGE", qeltFieldTypeDouble, {.editable = false}),
                               MakeField(u"Unmatched", qeltFieldTypeInteger)});
  std::vector<int32_t> map;
  ASSERT_OK(FdaCoreUtil::SetupFieldMap(ObjectOf(source, &IRow::get_Fields), nullptr,
                                       target->Fields().all, nullptr, map));
  EXPECT_EQ(map, (std::vector{0, 2, -1}));

  IRowBufferPtr copy;
  ASSERT_OK(FdaCoreUtil::CreateBasicRowBuffer(target, &copy));
  // The copy writes to the read-only target field as well and converts on the way: the integer 30
  // arrives as the double 30.0.
  ASSERT_OK(FdaCoreUtil::CopyRowBuffer(source, copy, map));
  IRowBufferPtr second;
  // Made from the first copy, so the values checked below have passed through both ways of filling
  // a buffer.
  ASSERT_OK(FdaCoreUtil::CreateBasicRowBuffer(target, IRowPtr(copy), &second));
  EXPECT_EQ(ValueAt(second, 0), Variant(7));
  EXPECT_EQ(ValueAt(second, 1), Variant(30.0));
  // Source index 9 is past its three fields, so the map is refused.
  EXPECT_EQ(FdaCoreUtil::CopyRowBuffer(source, copy, std::vector{0, 9, -1}), E_INVALIDARG);
}

}  // namespace
}  // namespace morvath
