/*
 * Checks RecordStore, which packs each row into one byte image and finds it by id, and RecordPool,
 * which hands out and takes back record slots. Values carries VARIANTs into the store, and what
 * was kept is judged by reading it back, by enumerating, or by the image's length and bytes.
 * PointHost plays the owning class: while it says that an edit is open, changes go to its log, and
 * the saved records there later return through RestoreRecord or SwapImages. The swap file cases
 * fail the first write, then the second and so on, until the operation gets through.
 */
#include "morvath/inmemory/class/record_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/inmemory/class/geometry_packing.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/platform/os/file_fault.h"
#include "support/geometries.h"

namespace morvath {
namespace {

/// A class whose edit log only keeps what it is given.
class PointHost : public RecordStoreHost {
 public:
  // The store logs a change only while this is true. The update test relies on it: after many
  // updates outside an edit, the first one inside it is the log's first entry.
  bool IsEditing() const override { return editing; }
  // The failure is returned before anything is kept, so a refused change leaves no entry. The
  // saved record is held as a bare pointer: the log neither copies nor frees it.
  HRESULT LogChange(RowRecord_st* saved, int64_t oid, int32_t kind) override {
    if (FAILED(logFailure)) return logFailure;
    log.push_back({saved, oid, kind});
    return S_OK;
  }
  HRESULT ExpandExtent(IGeometry* shape) override {
    ++extentCalls;
    return shape ? S_OK : E_POINTER;
  }

  // One logged change. For a deletion or an update, saved holds the row as it was before, which is
  // what an undo needs.
  struct Entry {
    RowRecord_st* saved;
    int64_t oid;
    int32_t kind;
  };
  bool editing = false;
  // Set to a failing code to make LogChange refuse; S_OK lets changes through again.
  HRESULT logFailure = S_OK;
  std::vector<Entry> log;
  int32_t extentCalls = 0;
};

/// An array of values that frees what it holds.
struct Values {
  explicit Values(size_t count) : entries(count) {
    // Each slot must be a valid empty VARIANT from the start, because both Set and the destructor
    // clear it without asking whether it was ever filled. Slots that a test doesn't set reach the
    // store as VT_EMPTY.
    for (auto& entry : entries) VariantInit(&entry.value);
  }
  ~Values() {
    for (auto& entry : entries) VariantClear(&entry.value);
  }
  void Set(size_t index, Variant value) {
    // The old content is released first, since the next line overwrites the slot bit by bit.
    // Detach then hands over ownership, so the parameter's destructor doesn't free what the slot
    // now holds.
    VariantClear(&entries[index].value);
    entries[index].value = value.Detach();
  }
  const VARIANT& operator[](size_t index) const { return entries[index].value; }
  std::span<tagFieldValue> Span() { return entries; }
  std::vector<tagFieldValue> entries;
};

// Fields: 0 object id, 1 shape, 2 integer, 3 text.
RecordLayout PointLayout(bool oid64 = false) {
  // After the field types come the index of the object id, the index of the shape (-1 in the
  // tables below that have none) and whether ids take 64 bits.
  return {{qeltFieldTypeOID, qeltFieldTypeGeometry, qeltFieldTypeInteger, qeltFieldTypeString},
          0,
          1,
          oid64};
}

class RecordStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    packing.SetGeometryType(qeltGeometryPoint);
    // An ASSERT in SetUp ends the test here if the layout is refused, so that no test body runs on
    // a store without fields.
    ASSERT_EQ(store.SetLayout(PointLayout()), S_OK);
  }

  // Adds a row with a point at (x, x). Slot 0 stays empty because the store picks the id and
  // returns it through oid; when the insertion is refused as a duplicate, oid comes back as -1.
  HRESULT Insert(double x, int32_t number, int64_t* oid, const char16_t* text = u"t") {
    Values values(4);
    values.Set(1, Variant(MakePoint(x, x)));
    values.Set(2, Variant(number));
    values.Set(3, Variant(TextView(text)));
    // The empty map means that values go to fields by position: entry 2 to field 2. A map that
    // isn't empty has one number per field, the index of its value or -1 to leave that field out.
    return store.InsertRecord(values.Span(), {}, oid);
  }
  // Reads the whole row back through GetValues and picks field 2, so it also proves that the
  // fields lying before the integer can still be unpacked.
  int32_t NumberOf(int64_t oid) {
    Values values(4);
    EXPECT_EQ(store.GetValues(oid, values.Span(), {}, nullptr, nullptr), S_OK);
    return values[2].lVal;
  }
  // Without an id set it walks all rows, and the tests then expect ascending ids. With a set it
  // gives those ids of the set that have a row, and the caller compares them without regard to
  // order.
  std::vector<int64_t> Enumerate(IFIDSet* ids = nullptr) {
    RecordStore::RecordEnumState state;
    EXPECT_EQ(store.RecordEnum(state, ids), S_OK);
    std::vector<int64_t> seen;
    Values values(4);
    int64_t oid = 0;
    HRESULT result;
    while ((result = store.NextRecordEnum(state, &oid, values.Span(), {}, nullptr, nullptr)) ==
           S_OK) {
      seen.push_back(oid);
    }
    // S_FALSE is the normal end. The loop also stops on an error, which would otherwise look like
    // a shorter but valid list.
    EXPECT_EQ(result, S_FALSE);
    return seen;
  }

  // The store is built on references to host and packing, so both must be declared before it: they
  // are then constructed first and destroyed last.
  PointHost host;
  GeometryPacking packing;
  RecordStore store{host, packing};
};

TEST_F(RecordStoreTest, AssignsIdsAfterTheHighestAndRefusesDuplicates) {
  EXPECT_EQ(store.GetRowCount(), 0);
  EXPECT_TRUE(Enumerate().empty());

  int64_t oid = 0;
  ASSERT_EQ(Insert(1, 10, &oid), S_OK);
  EXPECT_EQ(oid, 1);
  ASSERT_EQ(Insert(2, 20, &oid), S_OK);
  EXPECT_EQ(oid, 2);

  Values values(4);
  values.Set(1, Variant(MakePoint(3, 3)));
  values.Set(2, Variant(int32_t{30}));
  values.Set(3, Variant::Null());
  ASSERT_EQ(store.InsertRecordWithOID(values.Span(), {}, 1000), S_OK);
  // The next id follows the highest one given, not the row count: after 1, 2 and 1000 it is 1001,
  // though only three rows exist.
  ASSERT_EQ(Insert(4, 40, &oid), S_OK);
  EXPECT_EQ(oid, 1001);

  // A duplicate keeps neither a slot nor a row, and the stored row stays as it was.
  values.Set(2, Variant(int32_t{99}));
  EXPECT_EQ(store.InsertRecordWithOID(values.Span(), {}, 2), kErrorRowAlreadyExists);
  EXPECT_EQ(store.GetRowCount(), 4);
  EXPECT_EQ(NumberOf(2), 20);
  EXPECT_EQ(Enumerate(), (std::vector<int64_t>{1, 2, 1000, 1001}));
  // Both ends of the range belong to it, and ids without a row between them are left out.
  EXPECT_EQ(store.IDsInRange(2, 1000), (std::vector<int64_t>{2, 1000}));

  // The numbering starts again without regard to the rows still stored, so the next insertion
  // meets an id already taken. It must fail, put -1 in oid and leave the count at 4.
  store.ResetOIDs();
  EXPECT_EQ(Insert(5, 50, &oid), kErrorRowAlreadyExists);
  EXPECT_EQ(oid, -1);
  EXPECT_EQ(store.GetRowCount(), 4);
}

TEST_F(RecordStoreTest, TakesGivenIdsInAnyOrder) {
  // Descending, as a copy from a source sorted the other way gives them, then filling the gaps.
  std::vector<int64_t> given;
  // The first loop gives 6000, 5998 and so on to 2, the second 5999, 5997 and so on to 1. The
  // second thus places each id between, or below, ones already there: 3000 even and 3000 odd ids
  // make 6000 rows.
  for (int64_t oid = 6000; oid > 0; oid -= 2) given.push_back(oid);
  for (int64_t oid = 5999; oid > 0; oid -= 2) given.push_back(oid);
  Values values(4);
  values.Set(1, Variant(MakePoint(1, 1)));
  values.Set(3, Variant(u"t"));
  for (const int64_t oid : given) {
    values.Set(2, Variant(static_cast<int32_t>(oid * 10)));
    ASSERT_EQ(store.InsertRecordWithOID(values.Span(), {}, oid), S_OK) << oid;
  }
  EXPECT_EQ(store.InsertRecordWithOID(values.Span(), {}, 3001), kErrorRowAlreadyExists);
  EXPECT_EQ(store.GetRowCount(), 6000);
  std::vector<int64_t> all(6000);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(Enumerate(), all);
  EXPECT_EQ(store.IDsInRange(2998, 3003),
            (std::vector<int64_t>{2998, 2999, 3000, 3001, 3002, 3003}));
  // Each row was written with ten times its id, so a record filed under the wrong id shows up
  // here: 2999 must give 29990.
  for (const int64_t oid : {1, 2, 2999, 3000, 6000}) EXPECT_EQ(NumberOf(oid), oid * 10);
  int64_t oid = 0;
  ASSERT_EQ(Insert(1, 1, &oid), S_OK);
  // The ids given last were low ones, yet the next id still follows the highest ever given, 6000.
  EXPECT_EQ(oid, 6001);
}

TEST_F(RecordStoreTest, HoldsIdsToTheWidthOfTheClass) {
  Values values(4);
  values.Set(1, Variant::Null());
  values.Set(2, Variant(int32_t{1}));
  values.Set(3, Variant::Null());
  // 2147483648, one more than the largest signed 32-bit integer, so it is the first id that a
  // class of 32-bit ids must refuse.
  const int64_t wide = int64_t{1} << 31;
  EXPECT_EQ(store.InsertRecordWithOID(values.Span(), {}, wide), kErrorTableObjectIdTooLarge);
  EXPECT_EQ(store.GetRowCount(), 0);

  RecordStore wideStore(host, packing);
  ASSERT_EQ(wideStore.SetLayout(PointLayout(true)), S_OK);
  ASSERT_EQ(wideStore.InsertRecordWithOID(values.Span(), {}, wide), S_OK);
  RowRecord_st* record = nullptr;
  ASSERT_EQ(wideStore.GetRecordByOID(wide, &record), S_OK);
  // A wide id takes 8 bytes. The null shape is a 4-byte length of zero, the integer a 2-byte tag
  // and 4 bytes, and the null text a tag alone: 20 bytes in all.
  EXPECT_EQ(record->buffer->length, 8 + 4 + 2 + 4 + 2);  // id, null shape, integer, null text
  Values back(4);
  ASSERT_EQ(wideStore.GetValues(wide, back.Span(), {}, nullptr, nullptr), S_OK);
  EXPECT_EQ(back[0].vt, VT_I8);
  EXPECT_EQ(back[0].llVal, wide);
}

// A null shape is stored with length 0, an empty point as two zero bytes and a real point as 20
// bytes. The lengths must differ, because the reader tells a missing shape from an empty one by
// them: the first comes back as VT_NULL, the second as a geometry whose IsEmpty is true.
TEST_F(RecordStoreTest, StoresNullAndEmptyShapesApart) {
  IGeometryPtr empty;
  ASSERT_EQ(CreateGeometry(qeltGeometryPoint, nullptr, &empty), S_OK);
  const struct {
    Variant shape;
    uint32_t storedLength;
  } cases[] = {{Variant::Null(), 0}, {Variant(empty), 2}, {Variant(MakePoint(1, 2)), 20}};
  for (const auto& [shape, storedLength] : cases) {
    Values values(4);
    values.Set(1, shape);
    values.Set(2, Variant(int32_t{0}));
    values.Set(3, Variant::Null());
    int64_t oid = 0;
    ASSERT_EQ(store.InsertRecord(values.Span(), {}, &oid), S_OK);
    RowRecord_st* record = nullptr;
    ASSERT_EQ(store.GetRecordByOID(oid, &record), S_OK);
    StorageBuffer_st buffer;
    ASSERT_EQ(store.GetShapeBufferFromRowBuffer(record, &buffer), S_OK);
    EXPECT_EQ(buffer.length, static_cast<int32_t>(storedLength));
    if (storedLength == 2) {
      EXPECT_EQ(buffer.data[0] | buffer.data[1], 0);
    }
    // The shape buffer belongs to the caller, who releases it with std::free.
    std::free(buffer.data);

    Values back(4);
    ASSERT_EQ(store.GetValues(oid, back.Span(), {}, nullptr, nullptr), S_OK);
    if (storedLength == 0) {
      EXPECT_EQ(back[1].vt, VT_NULL);
    } else {
      ASSERT_EQ(back[1].vt, VT_UNKNOWN);
      VARIANT_BOOL isEmpty = VARIANT_FALSE;
      IGeometryPtr(back[1].punkVal)->get_IsEmpty(&isEmpty);
      EXPECT_EQ(isEmpty == VARIANT_TRUE, storedLength == 2);
    }
    // Only the first read of a stored shape sees the record as fresh.
    EXPECT_EQ(record->fresh, storedLength == 0 ? 1 : 0);
  }
}

TEST_F(RecordStoreTest, FindsIdsByEnvelope) {
  int64_t oid = 0;
  for (double x : {1.0, 5.0, 9.0}) ASSERT_EQ(Insert(x, 0, &oid), S_OK);
  IFIDSetPtr ids;
  // The points lie at (1, 1), (5, 5) and (9, 9) with ids 1, 2 and 3. The envelope from 4 to 10
  // holds the last two, so id 1 must be missing.
  ASSERT_EQ(store.GetRowIDsFromEnvelope(MakeEnvelope({4, 4, 10, 10}).Get(), &ids), S_OK);
  int64_t count = 0;
  ids->Count(&count);
  EXPECT_EQ(count, 2);
  VARIANT_BOOL found = VARIANT_FALSE;
  ids->Find(1, &found);
  EXPECT_EQ(found, VARIANT_FALSE);

  // A null envelope succeeds with an empty set; it doesn't mean all rows. In a class without a
  // shape field, as below, the same call fails instead.
  ASSERT_EQ(store.GetRowIDsFromEnvelope(nullptr, &ids), S_OK);
  ids->Count(&count);
  EXPECT_EQ(count, 0);

  RecordStore table(host, packing);
  ASSERT_EQ(table.SetLayout({{qeltFieldTypeOID, qeltFieldTypeInteger}, 0, -1, false}), S_OK);
  EXPECT_EQ(table.GetRowIDsFromEnvelope(nullptr, &ids), E_FAIL);
}

/// A table of every kind of value, fields 0 object id, then one field for each case.
class ValueRoundTrip : public testing::Test {
 protected:
  static DATE At(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                 int32_t second, int32_t millisecond) {
    return DatetimeHelper::ToOADate(year, month, day, hour, minute, second, millisecond);
  }
  PointHost host;
  GeometryPacking packing;
  RecordStore store{host, packing};
};

TEST_F(ValueRoundTrip, KeepsEachKindAndNormalisesDates) {
  const DATE day = At(2024, 3, 5, 0, 0, 0, 0);
  // A value is stored under its own VARIANT type, so true in a small integer field stays a
  // Boolean. Dates lose what lies below a millisecond: the 1e-10 of a day added here is about 9
  // microseconds. A date-only field drops the time of day. A time-only field drops the day and
  // rounds to the second: 10:15:59.600 gives 10:16:00, 8:00:01.499 gives 8:00:01, and 23:59:59.700
  // wraps to midnight.
  const struct {
    qeltFieldType type;
    Variant value;
    Variant expected;
  } cases[] = {
      {qeltFieldTypeSmallInteger, Variant(int16_t{-7}), Variant(int16_t{-7})},
      {qeltFieldTypeInteger, Variant(int32_t{123456}), Variant(int32_t{123456})},
      {qeltFieldTypeBigInteger, Variant(int64_t{1} << 40), Variant(int64_t{1} << 40)},
      {qeltFieldTypeSingle, Variant(1.5f), Variant(1.5f)},
      {qeltFieldTypeDouble, Variant(-2.25), Variant(-2.25)},
      {qeltFieldTypeSmallInteger, Variant(true), Variant(true)},
      {qeltFieldTypeSmallInteger, Variant(uint8_t{200}), Variant(uint8_t{200})},
      {qeltFieldTypeString, Variant(TextView(u"h\u00e9llo")), Variant(TextView(u"h\u00e9llo"))},
      {qeltFieldTypeString, Variant::Null(), Variant::Null()},
      {qeltFieldTypeInteger, Variant(uint32_t{5}), Variant::Null()},  // a tag without payload
      {qeltFieldTypeDate, Variant::Date(At(2024, 3, 5, 10, 15, 59, 600) + 1e-10),
       Variant::Date(At(2024, 3, 5, 10, 15, 59, 600))},
      {qeltFieldTypeDateOnly, Variant::Date(At(2024, 3, 5, 18, 30, 0, 0)), Variant::Date(day)},
      {qeltFieldTypeTimeOnly, Variant::Date(At(2024, 3, 5, 10, 15, 59, 600)),
       Variant::Date(DatetimeHelper::ToOADate(10, 16, 0, 0))},
      {qeltFieldTypeTimeOnly, Variant::Date(DatetimeHelper::ToOADate(23, 59, 59, 700)),
       Variant::Date(DatetimeHelper::ToOADate(0, 0, 0, 0))},
      {qeltFieldTypeTimeOnly, Variant::Date(DatetimeHelper::ToOADate(8, 0, 1, 499)),
       Variant::Date(DatetimeHelper::ToOADate(8, 0, 1, 0))},
  };
  RecordLayout layout{{qeltFieldTypeOID}, 0, -1, false};
  // Field 0 is the object id, so case n lies in field n + 1; the loops below use the same shift.
  for (const auto& entry : cases) layout.fieldTypes.push_back(entry.type);
  ASSERT_EQ(store.SetLayout(layout), S_OK);

  Values values(layout.fieldTypes.size());
  for (size_t index = 0; index < std::size(cases); ++index)
    values.Set(index + 1, cases[index].value);
  int64_t oid = 0;
  ASSERT_EQ(store.InsertRecord(values.Span(), {}, &oid), S_OK);
  Values back(layout.fieldTypes.size());
  ASSERT_EQ(store.GetValues(oid, back.Span(), {}, nullptr, nullptr), S_OK);
  EXPECT_EQ(back[0].vt, VT_I4);
  EXPECT_EQ(back[0].lVal, 1);
  for (size_t index = 0; index < std::size(cases); ++index) {
    EXPECT_EQ(back[index + 1].vt, cases[index].expected.vt) << "case " << index;
    EXPECT_TRUE(back[index + 1] == cases[index].expected)
        << "case " << index << ": " << back[index + 1];
  }
}

// Empty text and null text stay apart: null text comes back as VT_NULL, but empty text as VT_BSTR
// with a null pointer. By the BSTR convention that pointer means a string of length zero, so code
// that reads it must not take it for a missing value or follow it.
TEST_F(ValueRoundTrip, TheEmptyTextComesBackAsANullString) {
  ASSERT_EQ(store.SetLayout({{qeltFieldTypeOID, qeltFieldTypeString}, 0, -1, false}), S_OK);
  Values values(2);
  values.Set(1, Variant(TextView(u"")));
  int64_t oid = 0;
  ASSERT_EQ(store.InsertRecord(values.Span(), {}, &oid), S_OK);
  Values back(2);
  ASSERT_EQ(store.GetValues(oid, back.Span(), {}, nullptr, nullptr), S_OK);
  EXPECT_EQ(back[1].vt, VT_BSTR);
  EXPECT_EQ(back[1].bstrVal, nullptr);
}

TEST_F(ValueRoundTrip, KeepsBlobsAndTimestampsWithOffset) {
  ASSERT_EQ(store.SetLayout({{qeltFieldTypeOID, qeltFieldTypeBlob, qeltFieldTypeTimestampOffset,
                              qeltFieldTypeBlob},
                             0,
                             -1,
                             false}),
            S_OK);
  auto blob = CreateObject<IMemoryBlobStream>(kMemoryBlobStreamClass);
  const uint8_t bytes[] = {1, 2, 3, 0, 255};
  ASSERT_EQ(blob->ImportFromMemory(bytes, sizeof bytes), S_OK);
  auto timestamp = CreateObject<ITimestampOffset>(kTimestampOffsetClass);
  const DATE when = At(2020, 1, 2, 3, 4, 5, 6);
  // The fraction added here is below a millisecond and must be gone when the timestamp is read,
  // which is why the date is compared with when itself.
  timestamp->put_DateTime(when + 1e-10);
  timestamp->put_Offset(-330);

  Values values(4);
  values.Set(1, Variant(blob));
  values.Set(2, Variant(timestamp));
  // A null object in a blob field is not kept as a null: it is stored as a blob of length 0 and
  // comes back as a stream with no bytes.
  values.Set(3, Variant(static_cast<IUnknown*>(nullptr)));
  int64_t oid = 0;
  ASSERT_EQ(store.InsertRecord(values.Span(), {}, &oid), S_OK);
  RowRecord_st* record = nullptr;
  ASSERT_EQ(store.GetRecordByOID(oid, &record), S_OK);
  // The id takes 4 bytes. Each object then has a 2-byte tag, a 4-byte length and its payload: 5
  // bytes for the blob, 10 for the date and offset, none for the null object. That makes 4 + 11 +
  // 16 + 6 = 37.
  EXPECT_EQ(record->buffer->length, 4 + (2 + 4 + 5) + (2 + 4 + 10) + (2 + 4));

  Values back(4);
  ASSERT_EQ(store.GetValues(oid, back.Span(), {}, nullptr, nullptr), S_OK);
  IMemoryBlobStreamPtr readBlob(back[1].punkVal);
  ASSERT_TRUE(readBlob);
  uint8_t* memory = nullptr;
  uint32_t size = 0;
  readBlob->get_Memory(&memory, &size);
  // The zero in the middle of the bytes shows that the stored length ends the blob, not its
  // content.
  EXPECT_EQ(std::vector<uint8_t>(memory, memory + size), std::vector<uint8_t>(bytes, bytes + 5));
  ITimestampOffsetPtr readTimestamp(back[2].punkVal);
  ASSERT_TRUE(readTimestamp);
  DATE date = 0;
  int16_t offset = 0;
  readTimestamp->get_DateTime(&date);
  readTimestamp->get_Offset(&offset);
  EXPECT_EQ(date, when);
  EXPECT_EQ(offset, -330);
  IMemoryBlobStreamPtr emptyBlob(back[3].punkVal);
  ASSERT_TRUE(emptyBlob);
  emptyBlob->get_Memory(&memory, &size);
  EXPECT_EQ(size, 0u);
}

// The numbers read straight from an image are those of the values read back, field by field,
// for every kind that an image holds; a kind that is no plain number is told apart.
TEST_F(ValueRoundTrip, ReadsPlainNumbersAsTheValuesReadBackHoldThem) {
  auto blob = CreateObject<IMemoryBlobStream>(kMemoryBlobStreamClass);
  const Variant cases[] = {Variant(int16_t{-32768}),
                           Variant(int32_t{INT32_MIN}),
                           Variant(0.1f),
                           Variant(std::nan("")),
                           Variant(-0.0),
                           Variant(HUGE_VAL),
                           Variant::Null(),
                           Variant(),
                           Variant(uint32_t{5}),  // a tag without payload, read as a null
                           Variant(int64_t{1} << 40),
                           Variant(true),
                           Variant(uint8_t{200}),
                           Variant::Date(45000.5),
                           Variant(TextView(u"12")),
                           Variant(blob)};
  RecordLayout layout{{qeltFieldTypeOID}, 0, -1, false};
  for (size_t index = 0; index < std::size(cases); ++index) {
    // Apart from the blob, the fields are all declared as doubles, whatever value they get. What
    // ReadNumbers answers must therefore come from the tag stored with the value, not from the
    // field's type.
    layout.fieldTypes.push_back(index == std::size(cases) - 1 ? qeltFieldTypeBlob
                                                              : qeltFieldTypeDouble);
  }
  ASSERT_EQ(store.SetLayout(layout), S_OK);
  Values values(layout.fieldTypes.size());
  for (size_t index = 0; index < std::size(cases); ++index) values.Set(index + 1, cases[index]);
  int64_t oid = 0;
  ASSERT_EQ(store.InsertRecord(values.Span(), {}, &oid), S_OK);
  Values back(layout.fieldTypes.size());
  ASSERT_EQ(store.GetValues(oid, back.Span(), {}, nullptr, nullptr), S_OK);
  RowRecord_st* record = nullptr;
  ASSERT_EQ(store.GetRecordByOID(oid, &record), S_OK);

  for (size_t field = 0; field < layout.fieldTypes.size(); ++field) {
    // The map sends one field to output 0 and skips those before it: for field 2 it is {-1, -1,
    // 0}. Each skipped field must still be stepped over by its stored size, so a wrong size for
    // any kind spoils the fields after it.
    std::vector<int32_t> map(field + 1, -1);
    map[field] = 0;
    // Starts with a number so that a null field passes only if ReadNumbers really clears the
    // output.
    std::optional<double> number = 12345.0;
    const HRESULT read = store.ReadNumbers(*record, map, std::span(&number, 1));
    const VARIANT& value = back[field];
    const bool plain =
        value.vt == VT_I2 || value.vt == VT_I4 || value.vt == VT_R4 || value.vt == VT_R8;
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) {
      EXPECT_EQ(read, S_OK) << "field " << field;
      EXPECT_FALSE(number) << "field " << field;
    } else if (plain) {
      const double expected = *ToDouble(value);
      EXPECT_EQ(read, S_OK) << "field " << field;
      ASSERT_TRUE(number) << "field " << field;
      // Plain equality isn't enough here: a NaN never equals itself, and -0.0 equals 0.0, so the
      // sign is compared as well.
      EXPECT_TRUE(std::isnan(expected)
                      ? std::isnan(*number)
                      : *number == expected && std::signbit(*number) == std::signbit(expected))
          << "field " << field << ": " << *number;
    } else {
      EXPECT_EQ(read, S_FALSE) << "field " << field << ": " << value;
    }
  }
  EXPECT_EQ(back[0].vt, VT_I4);  // the object id, read as a number above

  // Every field in one walk, which stops at the first of another kind; and an image cut short.
  std::vector<int32_t> all(layout.fieldTypes.size());
  std::iota(all.begin(), all.end(), 0);
  std::vector<std::optional<double>> numbers(all.size());
  EXPECT_EQ(store.ReadNumbers(*record, all, numbers), S_FALSE);
  // The first nine fields, 0 to 8, hold plain numbers or nulls and read through. Field 9 reads as
  // a null too; the 64-bit integer in field 10 is what stops the full walk above.
  EXPECT_EQ(store.ReadNumbers(*record, std::span(all).first(9), numbers), S_OK);
  EXPECT_EQ(numbers[1], -32768.0);
  EXPECT_EQ(numbers[2], static_cast<double>(INT32_MIN));
  EXPECT_FALSE(numbers[7]);
  // Only the buffer's description is copied. The bytes are still those of the stored record, so
  // shortening cut.length leaves the store's own image alone.
  StorageBuffer_st cut = *record->buffer;
  RowRecord_st shorter = *record;
  shorter.buffer = &cut;
  // The cuts fall inside an item or before the first one: 0 and 3 bytes are less than the 4-byte
  // id, 7 ends after one byte of the 16-bit integer, and 13 ends one byte short of the 32-bit one.
  for (const int32_t length : {0, 3, 4 + 2 + 1, 4 + 2 + 2 + 2 + 3}) {
    cut.length = length;
    EXPECT_EQ(store.ReadNumbers(shorter, std::span(all).first(3), numbers), E_FAIL) << length;
  }
  // 14 bytes: the id, then the 16-bit integer with its tag, then the 32-bit one with its tag. An
  // image that ends exactly there must be accepted.
  cut.length = 4 + 2 + 2 + 2 + 4;  // what the first two fields need
  EXPECT_EQ(store.ReadNumbers(shorter, std::span(all).first(3), numbers), S_OK);
}

// The object id is a number for a class of 32-bit ids only; the shape never is.
TEST_F(RecordStoreTest, ReadsTheObjectIdAsANumberOnlyWhenItTakes32Bits) {
  int64_t oid = 0;
  ASSERT_EQ(Insert(1, 7, &oid), S_OK);
  RowRecord_st* record = nullptr;
  ASSERT_EQ(store.GetRecordByOID(oid, &record), S_OK);
  std::vector<std::optional<double>> numbers(2);
  // Field 0 goes to output 0 and field 2 to output 1. The map ends before the text field, which is
  // then not looked at and can't turn the result into S_FALSE.
  const int32_t idAndNumber[] = {0, -1, 1};
  ASSERT_EQ(store.ReadNumbers(*record, idAndNumber, numbers), S_OK);
  EXPECT_EQ(numbers[0], static_cast<double>(oid));
  EXPECT_EQ(numbers[1], 7.0);
  const int32_t shape[] = {-1, 0};
  EXPECT_EQ(store.ReadNumbers(*record, shape, numbers), S_FALSE);

  PointHost wideHost;
  GeometryPacking widePacking;
  widePacking.SetGeometryType(qeltGeometryPoint);
  RecordStore wide{wideHost, widePacking};
  ASSERT_EQ(wide.SetLayout(PointLayout(true)), S_OK);
  Values values(4);
  values.Set(1, Variant(MakePoint(1, 1)));
  values.Set(2, Variant(7));
  values.Set(3, Variant(TextView(u"t")));
  ASSERT_EQ(wide.InsertRecord(values.Span(), {}, &oid), S_OK);
  ASSERT_EQ(wide.GetRecordByOID(oid, &record), S_OK);
  EXPECT_EQ(wide.ReadNumbers(*record, idAndNumber, numbers), S_FALSE);
  // With the wide id skipped, the integer can be read again, which also shows that the walk steps
  // over 8 bytes of id here and not 4.
  const int32_t numberOnly[] = {-1, -1, 0};
  ASSERT_EQ(wide.ReadNumbers(*record, numberOnly, numbers), S_OK);
  EXPECT_EQ(numbers[0], 7.0);
}

TEST_F(RecordStoreTest, AMappedUpdateKeepsTheBytesOfFieldsNotGiven) {
  int64_t oid = 0;
  ASSERT_EQ(Insert(1, 10, &oid, u"kept text"), S_OK);
  RowRecord_st* record = nullptr;
  ASSERT_EQ(store.GetRecordByOID(oid, &record), S_OK);
  std::vector<uint8_t> before(record->buffer->data, record->buffer->data + record->buffer->length);

  Values values(2);
  values.Set(0, Variant(int32_t(oid)));
  values.Set(1, Variant(int32_t{-5}));
  // The map is indexed by field and gives the position in values: field 0 takes entry 0, field 2
  // takes entry 1, and shape and text are not given.
  const int32_t map[] = {0, -1, 1, -1};
  ASSERT_EQ(store.PutValues(oid, values.Span(), map), S_OK);

  // The record pointer stays good across the update, but data and length are read from it afresh,
  // since the update may have replaced the buffer.
  std::vector<uint8_t> after(record->buffer->data, record->buffer->data + record->buffer->length);
  ASSERT_EQ(after.size(), before.size());
  // Only the four bytes of the integer's payload differ: id, shape, tag, payload, text.
  const size_t integerAt = 4 + 4 + 20 + 2;
  for (size_t index = 0; index < after.size(); ++index) {
    if (index >= integerAt && index < integerAt + 4) continue;
    EXPECT_EQ(after[index], before[index]) << "byte " << index;
  }
  EXPECT_EQ(NumberOf(oid), -5);
  Values back(4);
  ASSERT_EQ(store.GetValues(oid, back.Span(), {}, nullptr, nullptr), S_OK);
  EXPECT_EQ(TextOf(back[3]), u"kept text");
  EXPECT_EQ(VerticesOf(IGeometryPtr(back[1].punkVal).Get()), (Points{{1, 1}}));
}

TEST_F(RecordStoreTest, AFieldTheSwapFileCannotTakeLeavesEveryRecordAsItWas) {
  std::vector<int64_t> oids(3);
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(Insert(i, 10 * (i + 1), &oids[i]), S_OK);
  ASSERT_EQ(store.SetUseSwapFile(true), S_OK);
  // A long text outgrows each record's room and moves it to the end of the file; a small
  // integer lets it grow where it lies.
  const std::u16string text(200, u'w');
  const Variant appended[] = {Variant(TextView(text)), Variant(int16_t{7})};
  const auto images = [&] {
    std::vector<std::vector<uint8_t>> all(oids.size());
    for (size_t i = 0; i < oids.size(); ++i) EXPECT_EQ(store.GetImage(oids[i], all[i]), S_OK);
    return all;
  };

  for (const Variant& value : appended) {
    const qeltFieldType type =
        value.vt == VT_BSTR ? qeltFieldTypeString : qeltFieldTypeSmallInteger;
    for (const bool torn : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (torn ? "torn writes" : "failed writes") << ", type " << type);
      // Write n is made to fail for n = 1, 2, 3 and so on. Once the operation needs fewer than n
      // writes the fault doesn't strike, and that run must succeed, so each write has then failed
      // once.
      for (int64_t n = 1;; ++n) {
        // Taken again on each pass, because the update further down changes a stored record after
        // every failure.
        const auto before = images();
        HRESULT result = S_OK;
        bool struck = false;
        {
          // The fault lasts to the end of this block only. The checks below read and write the
          // file themselves and must not be struck.
          const FileFault fault({.nth = n, .torn = torn});
          result = store.AppendField(type, value);
          struck = fault.HasStruck();
        }
        if (!struck) {
          ASSERT_EQ(result, S_OK);
          break;
        }
        EXPECT_EQ(result, kErrorFileIO) << n;
        ASSERT_EQ(store.Layout().fieldTypes.size(), 4u) << n;
        EXPECT_EQ(images(), before) << n;
        // The old layout still writes: an update and an insertion both read back.
        Values values(4);
        values.Set(2, Variant(int32_t{100} + static_cast<int32_t>(n)));
        const int32_t map[] = {-1, -1, 2, -1};
        ASSERT_EQ(store.PutValues(oids[1], values.Span(), map), S_OK) << n;
        EXPECT_EQ(NumberOf(oids[1]), 100 + n);
        int64_t added = -1;
        ASSERT_EQ(Insert(9, 90, &added), S_OK) << n;
        EXPECT_EQ(NumberOf(added), 90);
        // The added row goes again so that the store holds the same three rows on the next pass.
        ASSERT_EQ(store.DeleteRecord(added), S_OK) << n;
      }
      ASSERT_EQ(store.Layout().fieldTypes.size(), 5u);
      for (const int64_t oid : oids) {
        Values values(5);
        ASSERT_EQ(store.GetValues(oid, values.Span(), {}, nullptr, nullptr), S_OK);
        EXPECT_TRUE(values[4] == value);
      }
      EXPECT_EQ(NumberOf(oids[0]), 10);
      // Takes the new field away, so that the next round starts from four fields again.
      ASSERT_EQ(store.RemoveField(4), S_OK);
    }
  }
}

TEST_F(RecordStoreTest, RenumbersOnlyTheRecordsThatTheSwapFileHolds) {
  std::vector<int64_t> oids(3);
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(Insert(i, 10 * (i + 1), &oids[i]), S_OK);
  // A switch to the file that fails part way leaves some images in memory and some in the file.
  for (int64_t n = 1;; ++n) {
    bool struck = false;
    {
      const FileFault fault({.nth = n});
      // Success without a strike ends the loop with the file in use. After a strike the store may
      // or may not count as using the file; if it doesn't, there is nothing to compact and the
      // next write is tried.
      const HRESULT switched = store.SetUseSwapFile(true);
      struck = fault.HasStruck();
      if (struck) {
        EXPECT_EQ(switched, kErrorFileIO) << n;
      }
    }
    if (!struck) break;
    if (!store.UsesSwapFile()) continue;
    // A record added and taken away again leaves a hole for the compaction to close.
    int64_t added = -1;
    ASSERT_EQ(Insert(9, 90, &added), S_OK) << n;
    ASSERT_EQ(store.DeleteRecord(added), S_OK) << n;
    // Closing the hole shifts images within the file, so the places noted in their records must
    // follow. Records whose images stayed in memory have no such place and must be left alone,
    // which the values read next confirm.
    ASSERT_EQ(store.CompactSwapFile(), S_OK) << n;
    for (size_t i = 0; i < oids.size(); ++i) EXPECT_EQ(NumberOf(oids[i]), 10 * (i + 1)) << n;
    // Brings the images back to memory, so that the next pass begins the switch from the start.
    ASSERT_EQ(store.SetUseSwapFile(false), S_OK) << n;
  }
  ASSERT_TRUE(store.UsesSwapFile());
  for (size_t i = 0; i < oids.size(); ++i) EXPECT_EQ(NumberOf(oids[i]), 10 * (i + 1));
}

TEST_F(RecordStoreTest, AFieldTheSwapFileCannotGiveUpLeavesEveryRecordAsItWas) {
  // Long text after the field that goes, so that each record shrinks where it lies.
  const std::u16string text(200, u'w');
  std::vector<int64_t> oids(3);
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(Insert(i, 10 * (i + 1), &oids[i], text.c_str()), S_OK);
  ASSERT_EQ(store.SetUseSwapFile(true), S_OK);
  const auto images = [&] {
    std::vector<std::vector<uint8_t>> all(oids.size());
    for (size_t i = 0; i < oids.size(); ++i) EXPECT_EQ(store.GetImage(oids[i], all[i]), S_OK);
    return all;
  };
  const auto integerOf = [&](int64_t oid, int32_t field) {
    Values values(store.Layout().fieldTypes.size());
    EXPECT_EQ(store.GetValues(oid, values.Span(), {}, nullptr, nullptr), S_OK);
    return values[static_cast<size_t>(field)].lVal;
  };

  // First the integer of [id, shape, integer, text]; then, with the fields put back as
  // [id, shape, text, integer, text], the integer between the texts.
  for (const bool torn : {false, true}) {
    SCOPED_TRACE(torn ? "torn writes" : "failed writes");
    // The first round removes field 2 and leaves [id, shape, text]. The second appends an integer
    // and a text to that, so the integer is then field 3 of five.
    const int32_t field = torn ? 3 : 2;
    if (torn) {
      ASSERT_EQ(store.AppendField(qeltFieldTypeInteger, Variant(int32_t{7})), S_OK);
      ASSERT_EQ(store.AppendField(qeltFieldTypeString, Variant(TextView(text))), S_OK);
    }
    const size_t count = store.Layout().fieldTypes.size();
    for (int64_t n = 1;; ++n) {
      const auto before = images();
      HRESULT result = S_OK;
      bool struck = false;
      {
        const FileFault fault({.nth = n, .torn = torn});
        result = store.RemoveField(field);
        struck = fault.HasStruck();
      }
      if (!struck) {
        ASSERT_EQ(result, S_OK);
        break;
      }
      EXPECT_EQ(result, kErrorFileIO) << n;
      ASSERT_EQ(store.Layout().fieldTypes.size(), count) << n;
      EXPECT_EQ(images(), before) << n;
      // The old layout still reads and writes, in a record of its own and in a new one.
      Values values(count);
      values.Set(static_cast<size_t>(field), Variant(int32_t{100} + static_cast<int32_t>(n)));
      std::vector<int32_t> map(count, -1);
      map[static_cast<size_t>(field)] = field;
      ASSERT_EQ(store.PutValues(oids[1], values.Span(), map), S_OK) << n;
      EXPECT_EQ(integerOf(oids[1], field), 100 + n);
      // The insertion uses no map, so the shape is taken from slot 1 and must be given; PutValues
      // above skipped it through its -1.
      values.Set(1, Variant(MakePoint(9, 9)));
      int64_t added = -1;
      ASSERT_EQ(store.InsertRecord(values.Span(), {}, &added), S_OK) << n;
      EXPECT_EQ(integerOf(added, field), 100 + n);
      ASSERT_EQ(store.DeleteRecord(added), S_OK) << n;
    }
    ASSERT_EQ(store.Layout().fieldTypes.size(), count - 1);
    for (const int64_t oid : oids) {
      Values values(count - 1);
      ASSERT_EQ(store.GetValues(oid, values.Span(), {}, nullptr, nullptr), S_OK);
      // The text that followed the removed integer has moved down by one and now answers to the
      // integer's old index.
      EXPECT_EQ(TextView(values[static_cast<size_t>(field)].bstrVal), TextView(text));
    }
  }
}

TEST_F(RecordStoreTest, AnUpdateTheSwapFileCannotTakeLeavesTheRecordAsItWas) {
  std::vector<int64_t> oids(3);
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(Insert(i, 10 * (i + 1), &oids[i]), S_OK);
  ASSERT_EQ(store.SetUseSwapFile(true), S_OK);
  const auto images = [&] {
    std::vector<std::vector<uint8_t>> all(oids.size());
    for (size_t i = 0; i < oids.size(); ++i) EXPECT_EQ(store.GetImage(oids[i], all[i]), S_OK);
    return all;
  };
  // Fails the n-th write for every n until `write` gets through; each failure must leave every
  // record's image as it was, however much of the write reached the file.
  const auto failEachWrite = [&](bool torn, const std::function<HRESULT()>& write) {
    for (int64_t n = 1;; ++n) {
      const auto before = images();
      HRESULT result = S_OK;
      bool struck = false;
      {
        const FileFault fault({.nth = n, .torn = torn});
        result = write();
        struck = fault.HasStruck();
      }
      if (!struck) {
        ASSERT_EQ(result, S_OK);
        return;
      }
      EXPECT_EQ(result, kErrorFileIO) << n;
      EXPECT_EQ(images(), before) << n;
    }
  };

  // The integer changes where the record lies; a longer text moves it to the end of the file.
  int32_t number = 10;
  std::u16string text = u"t";
  for (const bool torn : {false, true}) {
    for (const bool moves : {false, true}) {
      SCOPED_TRACE(testing::Message() << (torn ? "torn" : "failed") << (moves ? ", moving" : ""));
      // Each round writes a number not stored before, 11 to 14, so the check at its end can't pass
      // on an old value. The text has 1, 301, 301 and 601 characters, and the record moves in the
      // rounds where it grew.
      ++number;
      if (moves) text.append(300, u'm');
      Values values(4);
      values.Set(2, Variant(number));
      values.Set(3, Variant(TextView(text)));
      const int32_t map[] = {-1, -1, 2, 3};
      failEachWrite(torn, [&] { return store.PutValues(oids[1], values.Span(), map); });
      EXPECT_EQ(NumberOf(oids[1]), number);
    }
  }

  // Undo and redo exchange the images of the record and of its saved copy.
  host.editing = true;
  Values values(4);
  values.Set(2, Variant(int32_t{99}));
  const int32_t map[] = {-1, -1, 2, -1};
  ASSERT_EQ(store.PutValues(oids[1], values.Span(), map), S_OK);
  ASSERT_EQ(host.log.size(), 1u);
  for (const bool torn : {false, true}) {
    SCOPED_TRACE(torn ? "torn" : "failed");
    // SwapImages exchanges the row's image with the saved one, so the same call undoes and redoes.
    // It gets through once per round: 99 goes back to 14 in the first and returns in the second.
    failEachWrite(torn, [&] { return store.SwapImages(host.log[0].saved); });
  }
  EXPECT_EQ(NumberOf(oids[1]), 99);  // undone, then redone

  // So do they when the saved image lies in the undo swap file.
  ASSERT_EQ(store.OpenUndoSwapFile(), S_OK);
  values.Set(2, Variant(int32_t{77}));
  ASSERT_EQ(store.PutValues(oids[1], values.Span(), map), S_OK);
  ASSERT_EQ(host.log.size(), 2u);
  // With the undo file open, the saved record has no buffer in memory; its image is the one entry
  // that the undo file counts.
  EXPECT_EQ(host.log[1].saved->buffer, nullptr);
  EXPECT_EQ(store.UndoSwap()->Count(), 1);
  for (const bool torn : {false, true}) {
    SCOPED_TRACE(torn ? "torn, from the undo file" : "failed, from the undo file");
    failEachWrite(torn, [&] { return store.SwapImages(host.log[1].saved); });
  }
  EXPECT_EQ(NumberOf(oids[1]), 77);
  // A third exchange leaves the row on its saved value, 99, which proves that the image in the
  // undo file outlived the failed writes too.
  ASSERT_EQ(store.SwapImages(host.log[1].saved), S_OK);
  EXPECT_EQ(NumberOf(oids[1]), 99) << "the saved image came through whole";
  EXPECT_EQ(NumberOf(oids[0]), 10);
  EXPECT_EQ(NumberOf(oids[2]), 30);
  host.editing = false;
  store.CloseUndoSwapFile();
  // The pool is cleared last, and the log's pointers are not followed after this.
  store.ClearUndoPool();
}

TEST_F(RecordStoreTest, DeletesAndEnumeratesIdSets) {
  int64_t oid = 0;
  for (int32_t number = 1; number <= 5; ++number) ASSERT_EQ(Insert(number, number, &oid), S_OK);
  EXPECT_EQ(store.DeleteRecord(9), kErrorRowNotFound);
  EXPECT_EQ(store.GetRowCount(), 5);
  ASSERT_EQ(store.DeleteRecord(2), S_OK);
  EXPECT_EQ(store.GetRowCount(), 4);
  // The missing row is reported even though no values and no map are given.
  EXPECT_EQ(store.PutValues(2, {}, {}), kErrorRowNotFound);

  auto ids = CreateObject<IFIDSet>(kFIDSetClass);
  // Row 2 has been deleted and 77 never existed; both are passed over without an error, which
  // leaves 3 and 5.
  for (int64_t id : {5, 2, 3, 77}) ids->Add(id);
  std::vector<int64_t> seen = Enumerate(ids.Get());
  EXPECT_EQ(std::set<int64_t>(seen.begin(), seen.end()), (std::set<int64_t>{3, 5}));
  // The std::set above would hide an id handed out twice; the count reveals it.
  EXPECT_EQ(seen.size(), 2u);

  IFIDSetPtr all;
  ASSERT_EQ(store.GetRowIDs(&all), S_OK);
  int64_t count = 0;
  all->Count(&count);
  EXPECT_EQ(count, 4);

  auto wide = CreateObject<IFIDSet>(kFIDSetClass);
  wide->Add(int64_t{1} << 33);
  RecordStore::RecordEnumState state;
  // An id beyond 32 bits refuses the enumeration at once, unlike an id that merely has no row.
  EXPECT_EQ(store.RecordEnum(state, wide.Get()), kErrorTableObjectIdTooLarge);
}

TEST_F(RecordStoreTest, EditsGoToTheLogFirstAndAreRefusedWhenItFails) {
  int64_t oid = 0;
  ASSERT_EQ(Insert(1, 10, &oid), S_OK);
  host.editing = true;

  host.logFailure = E_OUTOFMEMORY;
  EXPECT_EQ(Insert(2, 20, &oid), E_OUTOFMEMORY);
  EXPECT_EQ(store.DeleteRecord(1), E_OUTOFMEMORY);
  EXPECT_EQ(store.GetRowCount(), 1);
  EXPECT_EQ(NumberOf(1), 10);
  EXPECT_TRUE(host.log.empty());

  host.logFailure = S_OK;
  ASSERT_EQ(Insert(2, 20, &oid), S_OK);
  ASSERT_EQ(store.DeleteRecord(1), S_OK);
  ASSERT_EQ(host.log.size(), 2u);
  EXPECT_EQ(host.log[0].kind, kRecordChangeInsert);
  // The refused insertion used up no id: the first one that gets through still takes 2.
  EXPECT_EQ(host.log[0].oid, 2);
  EXPECT_EQ(host.log[1].kind, kRecordChangeDelete);
  ASSERT_NE(host.log[1].saved, nullptr);
  EXPECT_EQ(host.log[1].saved->oid, 1);

  // Undoing the deletion brings back the row with its values.
  ASSERT_EQ(store.RestoreRecord(host.log[1].saved), S_OK);
  EXPECT_EQ(store.GetRowCount(), 2);
  EXPECT_EQ(NumberOf(1), 10);
  EXPECT_EQ(Enumerate(), (std::vector<int64_t>{1, 2}));
}

TEST_F(RecordStoreTest, IdsPutBackByAnUndoTakeTheirPlacesAgain) {
  // Enough deletions that the index would sweep its tombstones, from the front and from the end.
  constexpr int32_t kRows = 3000;
  for (int32_t i = 0; i < kRows; ++i) {
    int64_t oid = -1;
    ASSERT_EQ(Insert(i, i, &oid), S_OK);
  }
  // A fresh walk takes note of how often the index has moved entries, so starting one is enough to
  // read that count.
  const auto moves = [&] {
    RecordStore::RecordWalk walk;
    store.StartWalk(walk);
    return walk.moves;
  };
  for (const bool fromTheEnd : {false, true}) {
    SCOPED_TRACE(fromTheEnd ? "from the end" : "from the front");
    const uint64_t before = moves();
    host.editing = true;
    // The earlier round's saved records went with the undo pool, so their pointers must leave the
    // log before this round restores from it.
    host.log.clear();
    // The first round deletes ids 1 to 2000 and leaves 2001 to 3000; the second deletes 1001 to
    // 3000 and leaves 1 to 1000. Either way 1000 rows remain for the walk.
    const int64_t first = fromTheEnd ? kRows / 3 + 1 : 1;
    for (int64_t oid = first; oid < first + kRows * 2 / 3; ++oid) {
      ASSERT_EQ(store.DeleteRecord(oid), S_OK);
    }
    // Meanwhile a walk passes the places kept, up to the last id still there.
    RecordStore::RecordWalk walk;
    store.StartWalk(walk);
    int64_t oid = 0, walked = 0, last = 0;
    RowRecord_st* record = nullptr;
    while (store.NextWalk(walk, &oid, &record) == S_OK) ++walked, last = oid;
    EXPECT_EQ(walked, kRows / 3);
    EXPECT_EQ(last, fromTheEnd ? kRows / 3 : kRows);
    // An undo puts them back last first, each into the place it left.
    for (auto change = host.log.rbegin(); change != host.log.rend(); ++change) {
      ASSERT_EQ(store.RestoreRecord(change->saved), S_OK);
    }
    // The count stays the same only if the index kept the places of the deleted ids and didn't
    // sweep them while the edit was open.
    EXPECT_EQ(moves(), before) << "no entry of the index moved";
    EXPECT_EQ(store.GetRowCount(), kRows);
    EXPECT_EQ(Enumerate().size(), static_cast<size_t>(kRows));
    EXPECT_EQ(NumberOf(kRows), kRows - 1);
    host.editing = false;
    store.ClearUndoPool();
  }
}

TEST_F(RecordStoreTest, BuildsANewRecordWithAnotherShapeFromAnOldOne) {
  int64_t oid = 0;
  ASSERT_EQ(Insert(1, 10, &oid, u"same"), S_OK);
  RowRecord_st* old = nullptr;
  ASSERT_EQ(store.GetRecordByOID(oid, &old), S_OK);
  std::vector<uint8_t> shape;
  ASSERT_EQ(packing.PackGeometry(MakePoint(7, 8).Get(), shape), S_OK);

  RowRecord_st* made = nullptr;
  EXPECT_EQ(store.CreateNewRecordFromOld(nullptr, shape, &made), E_INVALIDARG);
  EXPECT_EQ(store.CreateNewRecordFromOld(old, shape, nullptr), E_POINTER);
  ASSERT_EQ(store.CreateNewRecordFromOld(old, shape, &made), S_OK);
  EXPECT_EQ(made->oid, oid);
  EXPECT_EQ(made->buffer->length, old->buffer->length);  // a point for a point
  Values values(4);
  ASSERT_EQ(store.ReadRecord(made, values.Span(), {}, nullptr, nullptr), S_OK);
  EXPECT_EQ(values[0].lVal, oid);
  EXPECT_EQ(VerticesOf(IGeometryPtr(values[1].punkVal).Get()), (Points{{7, 8}}));
  EXPECT_EQ(values[2].lVal, 10);
  EXPECT_EQ(TextOf(values[3]), u"same");
  // CreateNewRecordFromOld copies id and fields into a record that the index doesn't know yet.
  // Until InsertNewRecord succeeds, a search by id still finds the old one.
  EXPECT_EQ(NumberOf(oid), 10);  // the old record is still the indexed one
  EXPECT_EQ(store.InsertNewRecord(made), kErrorRowAlreadyExists);
  EXPECT_EQ(store.GetRowCount(), 1) << "a record that could not be indexed is not a row";

  // Once the old record has gone, the new one takes its id, in memory or in a swap file.
  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "swapped" : "in memory");
    ASSERT_EQ(store.SetUseSwapFile(swapped), S_OK);
    ASSERT_EQ(store.GetRecordByOID(oid, &old), S_OK);
    // The new record must be made before the deletion, since it takes its other fields from the
    // old image. The old pointer is fetched again on each pass because the deletion ends the
    // record behind it.
    ASSERT_EQ(store.CreateNewRecordFromOld(old, shape, &made), S_OK);
    ASSERT_EQ(store.DeleteRecord(oid), S_OK);
    ASSERT_EQ(store.InsertNewRecord(made), S_OK);
    EXPECT_EQ(store.GetRowCount(), 1);
    Values moved(4);
    ASSERT_EQ(store.GetValues(oid, moved.Span(), {}, nullptr, nullptr), S_OK);
    EXPECT_EQ(VerticesOf(IGeometryPtr(moved[1].punkVal).Get()), (Points{{7, 8}}));
    EXPECT_EQ(moved[2].lVal, 10);
    EXPECT_EQ(TextOf(moved[3]), u"same");
  }
}

TEST_F(RecordStoreTest, AWalkHandsOutEachIdPresentAsItPassesOnce) {
  // The walk's next id is always the least one present above the last it gave, up to the highest
  // when it began, while records go and come around it, in the middle too, and the index sweeps.
  std::set<int64_t> present;
  for (int64_t oid = 1; oid <= 6000; ++oid) {
    int64_t given = 0;
    ASSERT_EQ(Insert(1, static_cast<int32_t>(oid), &given), S_OK);
    present.insert(given);
  }
  std::mt19937 random(7);
  RecordStore::RecordWalk walk;
  store.StartWalk(walk);
  // The limit is fixed as the walk starts, here 6000. The changes reach up to 7000, and what is
  // added above the limit must not be handed out.
  const int64_t last = *present.rbegin();
  int64_t previous = 0;
  for (int32_t step = 0;; ++step) {
    for (int32_t change = 0; change < 3; ++change) {
      const int64_t oid = std::uniform_int_distribution<int64_t>(1, 7000)(random);
      // An id that has a row loses it three times out of four; one without a row always gets one.
      // Both kinds of change thus go on throughout the walk.
      if (present.contains(oid) && random() % 4 != 0) {
        ASSERT_EQ(store.DeleteRecord(oid), S_OK);
        present.erase(oid);
      } else if (!present.contains(oid)) {
        Values values(4);
        values.Set(1, Variant(MakePoint(1, 1)));
        values.Set(2, Variant(int32_t{0}));
        values.Set(3, Variant(u"t"));
        ASSERT_EQ(store.InsertRecordWithOID(values.Span(), {}, oid), S_OK);
        present.insert(oid);
      }
    }
    int64_t oid = 0;
    RowRecord_st* record = nullptr;
    const HRESULT next = store.NextWalk(walk, &oid, &record);
    // The expected id is sought after the changes, so a row added just ahead of the walk must be
    // met and one just deleted must not.
    const auto expected = present.upper_bound(previous);
    if (expected == present.end() || *expected > last) {
      ASSERT_EQ(next, S_FALSE) << step;
      break;
    }
    ASSERT_EQ(next, S_OK) << step;
    ASSERT_EQ(oid, *expected) << step;
    ASSERT_EQ(record->oid, oid);
    previous = oid;
  }
  EXPECT_EQ(store.GetRowCount(), static_cast<int32_t>(present.size()));
  // IDsInRange takes in both ends, hence upper_bound for 200: it points past that id if it is
  // present.
  EXPECT_EQ(store.IDsInRange(100, 200),
            std::vector<int64_t>(present.lower_bound(100), present.upper_bound(200)));
}

TEST(RecordPool, ReusesSlotsAcrossPages) {
  RecordPool pool;
  std::mt19937 random(7);
  std::map<RowRecord_st*, int64_t> held;
  int64_t next = 0;
  for (int32_t round = 0; round < 3; ++round) {
    // Fills up to 40000 held records each round. From the second round on, slots freed before may
    // be handed out again, and they must come back reset, with oid -1 and fresh 1, and never be
    // one still held.
    while (held.size() < 40000) {
      RowRecord_st* record = pool.Allocate();
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->oid, -1);
      EXPECT_EQ(record->fresh, 1);
      ASSERT_FALSE(held.contains(record));
      record->oid = next;
      held.emplace(record, next++);
    }
    for (auto it = held.begin(); it != held.end();) {
      if (random() % 2) {
        pool.Free(it->first);
        it = held.erase(it);
      } else {
        ++it;
      }
    }
    EXPECT_EQ(pool.UsedCount(), static_cast<int32_t>(held.size()));
    std::map<RowRecord_st*, int64_t> visited;
    pool.ForEach([&](RowRecord_st* record) {
      visited.emplace(record, record->oid);
      // Returning true asks for the next record; the comparison below needs the whole pool.
      return true;
    });
    // Pointers and ids must both agree: freed slots are passed over, and the records kept still
    // hold the number written into them.
    EXPECT_EQ(visited, held);
  }
  pool.Clear();
  EXPECT_EQ(pool.UsedCount(), 0);
}

}  // namespace
}  // namespace morvath
