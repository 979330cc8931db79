/*
 * Turns one row's field values into a flat byte image and back. An image holds the object id (4 or
 * 8 bytes), then, if the layout has a shape field, a 4-byte length and the packed shape, then the
 * other fields in layout order as a 2-byte variant tag and its payload. There is no table of
 * offsets, so a field is reached by walking over those before it, and reader and writer must agree
 * on the size of every tag. The encoding methods leave their result in one shared buffer that the
 * next encoding overwrites, and slicing shares scratch space too, so calls on one codec must not
 * overlap.
 */
#include "morvath/inmemory/class/record_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "morvath/inmemory/class/geometry_packing.h"
#include "morvath/inmemory/class/record_store.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {
namespace {

// The 8-byte date plus the 2-byte offset. The timestamp branch of `AppendValue` writes them in
// this order and `ReadObject` reads them at bytes 0 and 8, so all three change together.
constexpr uint32_t kTimestampOffsetBytes = 10;

/// Bytes of the payload that a variant type tag selects; -1 for a text or an object, whose
/// payload states its length.
int32_t FixedPayloadSize(uint16_t tag) {
  // The sizes here must match what `AppendValue` writes after the same tag; one mismatch would
  // shift every later field of the image.
  switch (tag) {
    case VT_I2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_R4:
      return 4;
    case VT_R8:
    case VT_I8:
    case VT_DATE:
      return 8;
    case VT_UI1:
      return 1;
    case VT_BSTR:
    case VT_UNKNOWN:
      return -1;
    default:
      // Null, empty and kinds that are not listed take the tag alone, so a walk passes over them
      // with a payload of zero bytes.
      return 0;
  }
}

void AppendBytes(std::vector<uint8_t>& image, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  image.insert(image.end(), bytes, bytes + size);
}

template <class Number>
void Append(std::vector<uint8_t>& image, Number value) {
  // The value's bytes are copied as they lie in memory, in the machine's own byte order and
  // without padding between values.
  AppendBytes(image, &value, sizeof(Number));
}

template <class Number>
Number Read(const uint8_t* bytes) {
  Number value;
  // Values in an image follow texts and blobs of any length, so they may be unaligned; copying the
  // bytes avoids reading through a misaligned pointer.
  std::memcpy(&value, bytes, sizeof(Number));
  return value;
}

/// Reads an image front to back; every read is checked against its end.
class ImageReader {
 public:
  explicit ImageReader(std::span<const uint8_t> image) : image_(image) {}

  template <class Number>
  bool Take(Number& value) {
    // `position_` never passes the image's end, so the subtraction cannot wrap, whereas adding the
    // size to the position could overflow. A failed read leaves the position where it was.
    if (image_.size() - position_ < sizeof(Number)) return false;
    value = Read<Number>(image_.data() + position_);
    position_ += sizeof(Number);
    return true;
  }
  bool Skip(size_t size, std::span<const uint8_t>* bytes = nullptr) {
    if (image_.size() - position_ < size) return false;
    // The span points into the image and copies nothing, so it is valid only as long as the
    // image's bytes are.
    if (bytes) *bytes = image_.subspan(position_, size);
    position_ += size;
    return true;
  }
  size_t Position() const { return position_; }

 private:
  std::span<const uint8_t> image_;
  size_t position_ = 0;
};

/// The payload of a tagged value that starts at the reader: its bytes, after any length word.
bool TakePayload(ImageReader& reader, uint16_t tag, std::span<const uint8_t>& payload) {
  int32_t fixed = FixedPayloadSize(tag);
  if (fixed >= 0) return reader.Skip(fixed, &payload);
  uint32_t count = 0;
  if (!reader.Take(count)) return false;
  // A text's length word counts 16-bit units and an object's counts bytes: a count of 5 skips 10
  // bytes for a text and 5 for an object. The count is widened before doubling so that a large one
  // does not wrap in 32 bits.
  return reader.Skip(tag == VT_BSTR ? size_t{count} * 2 : size_t{count}, &payload);
}

/// The object id that an image begins with, of 8 bytes or of 4.
bool TakeOID(ImageReader& reader, bool oid64, int64_t& oid) {
  if (oid64) return reader.Take(oid);
  int32_t narrow = 0;
  if (!reader.Take(narrow)) return false;
  // The assignment extends the sign, so a negative 4-byte id stays the same number in 64 bits.
  oid = narrow;
  return true;
}

/// Empties an entry before a value is read into it; one that holds a plain number owns nothing.
void ClearEntry(VARIANT& entry) {
  // Resetting the tag is enough for the plain kinds and spares a library call for each value of
  // each row read; strings, arrays and objects must go through `VariantClear` to be freed or
  // released.
  switch (entry.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BOOL:
    case VT_UI1:
    case VT_I8:
      entry.vt = VT_EMPTY;
      return;
    default:
      VariantClear(&entry);
  }
}

DATE NormaliseToMilliseconds(DATE date) {
  if (IsValidDate(date)) return RoundToMillisecond(date);
  SYSTEMTIME parts = DatetimeHelper::FromOADate(date);  // all zero
  return DatetimeHelper::ToOADate(parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute,
                                  parts.wSecond, parts.wMilliseconds);
}

/// A time of day on day 0, rounded to the second; 23:59:59.5 and later is midnight.
DATE NormaliseTimeOnly(DATE date) {
  SYSTEMTIME parts = DatetimeHelper::FromOADate(date);
  // Half a second or more counts up: 10:20:30.500 gives second 31, and 10:20:30.499 stays at 30.
  // The result may be 60, and the carry is left to `ToOADate`.
  int32_t second = parts.wSecond + (parts.wMilliseconds >= 500 ? 1 : 0);
  return DatetimeHelper::ToOADate(parts.wHour, parts.wMinute, second, 0);
}

}  // namespace

int32_t RecordPayloadSize(uint16_t tag) { return FixedPayloadSize(tag); }

RecordCodec::RecordCodec(RecordStoreHost& host, GeometryPacking& packing)
    : host_(host), packing_(packing) {
  // The buffers are reused from row to row and keep their capacity, so after the first rows an
  // encoding seldom allocates.
  shapeBuffer_.reserve(1024);
  imageBuffer_.reserve(10240);
  oldImage_.reserve(10240);
}

// The id field must exist, while a negative shape index stands for a class without shapes. A
// layout that is refused leaves the current one in force.
HRESULT RecordCodec::SetLayout(RecordLayout layout) {
  auto count = static_cast<int32_t>(layout.fieldTypes.size());
  if (layout.oidIndex < 0 || layout.oidIndex >= count || layout.shapeIndex >= count) {
    return E_INVALIDARG;
  }
  layout_ = std::move(layout);
  RebuildDatetimeFields();
  return S_OK;
}

void RecordCodec::AppendFieldType(qeltFieldType type) {
  // Images already written have no entry for the new field, so a walk that reaches it fails on
  // them until one is appended, as `AppendNull` does.
  layout_.fieldTypes.push_back(type);
  RebuildDatetimeFields();
}

void RecordCodec::DropLastFieldType() {
  // There must be a field to drop.
  layout_.fieldTypes.pop_back();
  RebuildDatetimeFields();
}

void RecordCodec::RemoveFieldType(int32_t field) {
  layout_.fieldTypes.erase(layout_.fieldTypes.begin() + field);
  // Fields above the removed one slide down by one, and the two special indexes follow them: with
  // the id at 0 and the shape at 3, removing field 1 leaves the id at 0 and moves the shape to 2.
  if (layout_.oidIndex > field) --layout_.oidIndex;
  if (layout_.shapeIndex > field) --layout_.shapeIndex;
  RebuildDatetimeFields();
}

void RecordCodec::RebuildDatetimeFields() {
  // The map is keyed by field position, and a removal shifts positions, so it is built anew after
  // each change of layout. Only fields in this map have their dates normalised when written.
  datetimeFields_.clear();
  for (size_t index = 0; index < layout_.fieldTypes.size(); ++index) {
    qeltFieldType type = layout_.fieldTypes[index];
    if (type == qeltFieldTypeDate || type == qeltFieldTypeDateOnly ||
        type == qeltFieldTypeTimeOnly) {
      datetimeFields_.emplace(static_cast<int32_t>(index), type);
    }
  }
}

bool RecordCodec::ReadOID(std::span<const uint8_t> image, int64_t& oid) const {
  ImageReader reader(image);
  return TakeOID(reader, layout_.oid64, oid);
}

bool RecordCodec::StoredShape(std::span<const uint8_t> image,
                              std::span<const uint8_t>& shape) const {
  ImageReader reader(image);
  uint32_t length = 0;
  // Requires a layout with a shape field, since the word after the id is taken as the shape's
  // length. The span returned points into `image`; an empty one means a null shape.
  return reader.Skip(layout_.oid64 ? 8 : 4) && reader.Take(length) && reader.Skip(length, &shape);
}

bool RecordCodec::IsWholeImage(std::span<const uint8_t> image) {
  size_t end = 0;
  // Every field must parse and the last must end exactly at the image's end, so both a cut image
  // and one with bytes left over are refused. The slices found overwrite `oldSlices_`.
  return SliceImage(image, oldSlices_, &end) && end == image.size();
}

HRESULT RecordCodec::EncodeWithShape(std::span<const uint8_t> old, std::span<const uint8_t> shape) {
  // Replaces the shape alone: the id and all fields after the old shape are copied byte for byte,
  // without decoding them. `shape` must already be packed, and neither span may lie in
  // `imageBuffer_`, which is rewritten here.
  if (layout_.shapeIndex < 0) return E_FAIL;
  ImageReader reader(old);
  const size_t idSize = layout_.oid64 ? 8 : 4;
  uint32_t length = 0;
  if (!reader.Skip(idSize) || !reader.Take(length) || !reader.Skip(length)) return E_FAIL;
  std::span<const uint8_t> rest = old.subspan(reader.Position());

  // With an 8-byte id, a shape of 100 bytes and 50 bytes of other fields, the new image takes 8 +
  // 4 + 100 + 50 = 162 bytes. The limit is checked before the shape's size is narrowed to 32 bits.
  const size_t size = idSize + 4 + shape.size() + rest.size();
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return E_OUTOFMEMORY;
  const auto shapeLength = static_cast<uint32_t>(shape.size());
  // The old image may be the swap buffer's, so the new one is built apart.
  imageBuffer_.assign(old.begin(), old.begin() + idSize);
  Append(imageBuffer_, shapeLength);
  AppendBytes(imageBuffer_, shape.data(), shape.size());
  AppendBytes(imageBuffer_, rest.data(), rest.size());
  return S_OK;
}

// ---- Writing an image -------------------------------------------------------------------------

bool RecordCodec::SliceImage(std::span<const uint8_t> image, std::vector<FieldSlice>& slices,
                             size_t* end) const {
  // The slices of the id and shape fields stay empty, because those two lie at the front of the
  // image and have no tag.
  slices.assign(layout_.fieldTypes.size(), FieldSlice{});
  ImageReader reader(image);
  if (!reader.Skip(layout_.oid64 ? 8 : 4)) return false;
  if (layout_.shapeIndex >= 0) {
    uint32_t length = 0;
    if (!reader.Take(length) || !reader.Skip(length)) return false;
  }
  for (size_t field = 0; field < slices.size(); ++field) {
    if (static_cast<int32_t>(field) == layout_.oidIndex ||
        static_cast<int32_t>(field) == layout_.shapeIndex) {
      continue;
    }
    size_t start = reader.Position();
    uint16_t tag = 0;
    std::span<const uint8_t> payload;
    if (!reader.Take(tag) || !TakePayload(reader, tag, payload)) return false;
    // A slice covers the tag, any length word and the payload, so `Encode` can carry a field over
    // by copying the slice whole.
    slices[field] = {start, reader.Position() - start};
  }
  if (end) *end = reader.Position();
  return true;
}

// A null is complete as its two-byte tag, so appending one adds exactly one field to an image.
void RecordCodec::AppendNull(std::vector<uint8_t>& image) { Append<uint16_t>(image, VT_NULL); }

void RecordCodec::AppendValue(int32_t field, const VARIANT& value,
                              std::vector<uint8_t>& image) const {
  // An array of bytes (an XML field's value) is kept as the bytes of an object, as a blob is, so
  // that it is not lost as a kind that the image has no tag for.
  if (value.vt == (VT_ARRAY | VT_UI1)) {
    // The bytes go under the object tag; `ReadObject` makes an array of them again when the
    // field's type is XML.
    const std::span<const uint8_t> bytes = BytesOf(value);
    Append<uint16_t>(image, VT_UNKNOWN);
    Append(image, static_cast<uint32_t>(bytes.size()));
    AppendBytes(image, bytes.data(), bytes.size());
    return;
  }
  // The tag written is that of the value, not one derived from the field's type, so the same field
  // may carry different tags in different rows.
  Append<uint16_t>(image, value.vt);
  switch (value.vt) {
    case VT_I2:
    case VT_BOOL:
      // A boolean shares the variant's 16-bit slot with the short integer, so one append serves
      // both.
      Append(image, value.iVal);
      return;
    case VT_I4:
      Append(image, value.lVal);
      return;
    case VT_R4:
      Append(image, value.fltVal);
      return;
    case VT_R8:
      Append(image, value.dblVal);
      return;
    case VT_I8:
      Append(image, value.llVal);
      return;
    case VT_UI1:
      Append(image, value.bVal);
      return;
    case VT_DATE: {
      DATE date = value.date;
      auto kind = datetimeFields_.find(field);
      if (kind != datetimeFields_.end()) {
        switch (kind->second) {
          case qeltFieldTypeDateOnly:
            // The time of day is cut off, not rounded, so 18:00 stays on the same day.
            date = DatetimeHelper::RoundOrTruncate(
                date, DatetimeHelper::RoundOrTruncateType::kTruncateToDate);
            break;
          case qeltFieldTypeTimeOnly:
            date = NormaliseTimeOnly(date);
            break;
          default:
            date = NormaliseToMilliseconds(date);
            break;
        }
      }
      Append(image, date);
      return;
    }
    case VT_BSTR: {
      // The stored length decides where the text ends, not a terminator, so embedded zeros
      // survive; a null string has length 0 and writes no characters.
      uint32_t count = SysStringLen(value.bstrVal);
      Append(image, count);
      AppendBytes(image, value.bstrVal, size_t{count} * 2);
      return;
    }
    case VT_UNKNOWN:
      break;
    default:
      return;
  }
  // The interfaces are tried in order, and memory streams come first because their bytes can be
  // copied straight from memory, without seeking or reading. An object with none of the three is
  // written with length 0, which keeps the image readable.
  if (IMemoryBlobStreamPtr memory{value.punkVal}) {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (FAILED(memory->get_Memory(&bytes, &size)) || !bytes) size = 0;
    Append(image, size);
    AppendBytes(image, bytes, size);
  } else if (ITimestampOffsetPtr timestamp{value.punkVal}) {
    DATE date = 0;
    int16_t offset = 0;
    timestamp->get_DateTime(&date);
    timestamp->get_Offset(&offset);
    Append(image, kTimestampOffsetBytes);
    Append(image, NormaliseToMilliseconds(date));
    Append(image, offset);
  } else if (IBlobStreamPtr blob{value.punkVal}) {
    uint32_t size = 0;
    if (FAILED(blob->get_Size(&size))) size = 0;
    // The length is written first as a placeholder and corrected once the read is done. If the
    // stream reports 100 bytes but yields 60, the image is cut back to 60 and the length word
    // becomes 60; a failed read leaves an empty object.
    size_t lengthAt = image.size();
    Append(image, size);
    size_t start = image.size();
    image.resize(start + size);
    uint32_t read = 0;
    // The stream is read from its start wherever the caller had left its position, and that
    // position is not restored.
    blob->Seek(0, STREAM_SEEK_SET, nullptr);
    if (size > 0 && FAILED(blob->Read(image.data() + start, size, &read))) read = 0;
    image.resize(start + read);
    std::memcpy(image.data() + lengthAt, &read, sizeof read);
  } else {
    Append<uint32_t>(image, 0);
  }
}

HRESULT RecordCodec::Encode(std::span<tagFieldValue> values, std::span<const int32_t> fieldMap,
                            const StorageBuffer_st* current, int64_t* oid) {
  auto fieldCount = static_cast<int32_t>(layout_.fieldTypes.size());

  // An update is partial when a map is given, an earlier image exists and the map leaves out some
  // field. Otherwise every field must come from `values`, and a missing one ends in
  // `E_INVALIDARG`.
  bool partial = false;
  if (!fieldMap.empty() && current && current->length > 0) {
    for (int32_t field = 0; field < fieldCount; ++field) {
      if (ValueIndex(fieldMap, field) < 0) partial = true;
    }
  }
  if (partial) {
    // The slices are offsets into `oldImage_`, so the copy and the slicing belong together, and
    // neither may be redone before the fields are written below.
    oldImage_.assign(current->data, current->data + current->length);
    if (!SliceImage(oldImage_, oldSlices_)) return E_FAIL;
  }
  auto given = [&](int32_t field) -> const VARIANT* {
    int32_t entry = ValueIndex(fieldMap, field);
    if (entry < 0) return nullptr;
    if (static_cast<size_t>(entry) >= values.size()) return nullptr;
    return &values[entry].value;
  };

  // A record that has an id keeps it, whatever row's values are written into it: an update
  // cursor writes the row it is given under its current id.
  int64_t id = *oid;
  // An id of -1 marks a record that has none yet; only then is the id taken from the values.
  if (id == -1) {
    const VARIANT* idValue = given(layout_.oidIndex);
    if (!idValue) return E_INVALIDARG;
    id = idValue->vt == VT_I4 ? idValue->lVal : idValue->llVal;
  }

  IGeometryPtr shape;
  if (layout_.shapeIndex >= 0) {
    const VARIANT* shapeValue = given(layout_.shapeIndex);
    // A shape that is not given is allowed only in a partial update, which is what lets the code
    // below read the old shape from `oldImage_`.
    if (!shapeValue && !partial) return E_INVALIDARG;
    if (shapeValue && shapeValue->vt == VT_UNKNOWN) shape = IGeometryPtr(shapeValue->punkVal);
    if (shape) {
      // The shape is packed before the extent is expanded, so one that cannot be packed does not
      // widen it.
      RETURN_IF_FAILED(packing_.PackGeometry(shape.Get(), shapeBuffer_));
      RETURN_IF_FAILED(host_.ExpandExtent(shape.Get()));
    }
  }

  std::vector<uint8_t>& image = imageBuffer_;
  image.clear();
  if (layout_.oid64) {
    Append(image, id);
  } else {
    Append(image, static_cast<int32_t>(id));
  }
  if (layout_.shapeIndex >= 0) {
    if (!given(layout_.shapeIndex)) {
      // The old image begins with the id, then the shape's length and bytes.
      size_t idSize = layout_.oid64 ? 8 : 4;
      // No bounds check is needed: `SliceImage` has already walked over this length and its bytes.
      // The copy takes the length word along, hence the 4 added to the length.
      uint32_t length = Read<uint32_t>(oldImage_.data() + idSize);
      AppendBytes(image, oldImage_.data() + idSize, 4 + size_t{length});
    } else if (shape) {
      Append(image, static_cast<uint32_t>(shapeBuffer_.size()));
      AppendBytes(image, shapeBuffer_.data(), shapeBuffer_.size());
    } else {
      Append<uint32_t>(image, 0);
    }
  }
  for (int32_t field = 0; field < fieldCount; ++field) {
    // The id and the shape were written at the front, whatever their positions among the fields.
    if (field == layout_.oidIndex || field == layout_.shapeIndex) continue;
    const VARIANT* value = given(field);
    if (value) {
      AppendValue(field, *value, image);
    } else if (partial) {
      const FieldSlice& slice = oldSlices_[field];
      AppendBytes(image, oldImage_.data() + slice.offset, slice.size);
    } else {
      return E_INVALIDARG;
    }
  }
  // The image is left in `imageBuffer_`, and the caller's id is set only once nothing can fail any
  // more.
  if (image.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return E_OUTOFMEMORY;
  }

  *oid = id;
  return S_OK;
}

// ---- Reading an image -------------------------------------------------------------------------

HRESULT RecordCodec::ReadShape(RowRecord_st* record, std::span<const uint8_t> stored,
                               VARIANT& entry, IGeometry* geometry) {
  VariantClear(&entry);
  // A null shape is stored with length 0, so no bytes means null and the record's `fresh` mark is
  // left alone.
  if (stored.empty()) {
    entry.vt = VT_NULL;
    return S_OK;
  }
  // The caller may pass a geometry for the unpacking to use; what ends up in `shape` is what the
  // entry receives.
  IGeometryPtr shape(geometry);
  const bool fresh = record->fresh != 0;
  HRESULT unpacked =
      olderPacking_ ? packing_.UnPack91Geometry(stored, fresh, packing_.SpatialReference(), shape)
                    : packing_.UnPackGeometry(stored, fresh, shape);
  // The mark is cleared before the result is checked, so it is passed on for one unpacking only,
  // even one that fails.
  record->fresh = 0;
  RETURN_IF_FAILED(unpacked);
  entry.vt = VT_UNKNOWN;
  // `Detach` hands the reference over to the entry, which releases it when it is cleared.
  entry.punkVal = IUnknownPtr(shape.Get()).Detach();
  return S_OK;
}

HRESULT RecordCodec::ReadObject(int32_t field, std::span<const uint8_t> payload, VARIANT& entry,
                                IBlobStream* blobStream) {
  // The image uses one tag for timestamps, XML and blobs, so the field's type in the layout
  // decides what to build from the bytes.
  if (layout_.fieldTypes[field] == qeltFieldTypeTimestampOffset) {
    if (payload.size() < kTimestampOffsetBytes) return E_FAIL;
    auto timestamp = CreateObject<ITimestampOffset>(kTimestampOffsetClass);
    if (!timestamp) return REGDB_E_CLASSNOTREG;
    RETURN_IF_FAILED(timestamp->put_DateTime(Read<double>(payload.data())));
    RETURN_IF_FAILED(timestamp->put_Offset(Read<int16_t>(payload.data() + 8)));
    entry.vt = VT_UNKNOWN;
    entry.punkVal = IUnknownPtr(timestamp.Get()).Detach();
    return S_OK;
  }
  // An XML field's value is an array of bytes, whichever way it was given.
  if (layout_.fieldTypes[field] == qeltFieldTypeXML) {
    Variant bytes = Variant::Bytes(payload);
    if (bytes.vt != (VT_ARRAY | VT_UI1)) return E_OUTOFMEMORY;
    entry = bytes.Detach();
    return S_OK;
  }
  IBlobStreamPtr blob(blobStream);
  if (!blob) {
    auto memory = CreateObject<IMemoryBlobStream>(kMemoryBlobStreamClass);
    if (!memory) return REGDB_E_CLASSNOTREG;
    RETURN_IF_FAILED(memory->ImportFromMemory(payload.data(), payload.size()));
    blob = IBlobStreamPtr(memory.Get());
  } else if (IMemoryBlobStreamPtr memory{blob.Get()}) {
    RETURN_IF_FAILED(memory->ImportFromMemory(payload.data(), payload.size()));
  } else {
    // The stream may hold an earlier row's bytes, so it is emptied first, and it is rewound after
    // the write so that a reader starts at the first byte.
    RETURN_IF_FAILED(blob->SetSize(0));
    RETURN_IF_FAILED(blob->Seek(0, STREAM_SEEK_SET, nullptr));
    uint32_t written = 0;
    RETURN_IF_FAILED(blob->Write(payload.data(), payload.size(), &written));
    RETURN_IF_FAILED(blob->Seek(0, STREAM_SEEK_SET, nullptr));
  }
  entry.vt = VT_UNKNOWN;
  entry.punkVal = IUnknownPtr(blob.Get()).Detach();
  return S_OK;
}

HRESULT RecordCodec::ReadNumbers(const RowRecord_st& record, std::span<const int32_t> fieldMap,
                                 std::span<std::optional<double>> numbers) const {
  // A shortcut for plain numbers that builds no variants. It gives `S_FALSE` as soon as a field
  // asked for holds something else, such as a text, a date or a 64-bit integer; entries filled
  // before that keep their values, so the caller must not take them for a complete row.
  if (!record.buffer) return E_POINTER;
  const auto entryOf = [&](int32_t field) -> std::optional<double>* {
    // Fields beyond the map's end are not asked for, so an empty map asks for nothing.
    const int32_t entry = field < static_cast<int32_t>(fieldMap.size()) ? fieldMap[field] : -1;
    if (entry < 0 || static_cast<size_t>(entry) >= numbers.size()) return nullptr;
    return &numbers[static_cast<size_t>(entry)];
  };
  ImageReader reader({record.buffer->data, static_cast<size_t>(record.buffer->length)});
  int64_t oid = 0;
  if (!TakeOID(reader, layout_.oid64, oid)) return E_FAIL;
  if (std::optional<double>* entry = entryOf(layout_.oidIndex)) {
    // A double holds whole numbers exactly only up to 2^53, so larger ids could change; 4-byte ids
    // always fit.
    if (layout_.oid64) return S_FALSE;  // a 64-bit integer
    *entry = static_cast<double>(oid);
  }
  if (layout_.shapeIndex >= 0) {
    if (entryOf(layout_.shapeIndex)) return S_FALSE;
    uint32_t length = 0;
    if (!reader.Take(length) || !reader.Skip(length)) return E_FAIL;
  }
  const auto fieldCount = std::min(static_cast<int32_t>(layout_.fieldTypes.size()),
                                   static_cast<int32_t>(fieldMap.size()));
  for (int32_t field = 0; field < fieldCount; ++field) {
    if (field == layout_.oidIndex || field == layout_.shapeIndex) continue;
    uint16_t tag = 0;
    std::span<const uint8_t> payload;
    // The payload is passed over even for fields not asked for, because the next field starts only
    // after it.
    if (!reader.Take(tag) || !TakePayload(reader, tag, payload)) return E_FAIL;
    std::optional<double>* entry = entryOf(field);
    if (!entry) continue;
    // The kinds that `Decode` reads as a null, and then those of the plain numbers.
    if (tag < VT_I2 || tag > VT_I8 || FixedPayloadSize(tag) == 0) {
      entry->reset();
      continue;
    }
    switch (tag) {
      case VT_I2:
        *entry = Read<int16_t>(payload.data());
        break;
      case VT_I4:
        *entry = Read<int32_t>(payload.data());
        break;
      case VT_R4:
        *entry = Read<float>(payload.data());
        break;
      case VT_R8:
        *entry = Read<double>(payload.data());
        break;
      default:
        return S_FALSE;
    }
  }
  return S_OK;
}

HRESULT RecordCodec::Decode(RowRecord_st* record, std::span<tagFieldValue> values,
                            std::span<const int32_t> fieldMap, IGeometry* geometry,
                            IBlobStream* blobStream) {
  if (!record || !record->buffer) return E_POINTER;
  auto entryOf = [&](int32_t field) -> VARIANT* {
    int32_t entry = ValueIndex(fieldMap, field);
    if (entry < 0 || static_cast<size_t>(entry) >= values.size()) return nullptr;
    return &values[entry].value;
  };
  ImageReader reader({record->buffer->data, static_cast<size_t>(record->buffer->length)});

  int64_t oid = 0;
  if (!TakeOID(reader, layout_.oid64, oid)) return E_FAIL;
  if (VARIANT* entry = entryOf(layout_.oidIndex)) {
    // Entries are reused from row to row, so what the previous row left is freed before the new
    // value goes in.
    ClearEntry(*entry);
    if (layout_.oid64) {
      entry->vt = VT_I8;
      entry->llVal = oid;
    } else {
      entry->vt = VT_I4;
      entry->lVal = static_cast<int32_t>(oid);
    }
  }
  if (layout_.shapeIndex >= 0) {
    uint32_t length = 0;
    std::span<const uint8_t> stored;
    if (!reader.Take(length) || !reader.Skip(length, &stored)) return E_FAIL;
    if (VARIANT* entry = entryOf(layout_.shapeIndex)) {
      RETURN_IF_FAILED(ReadShape(record, stored, *entry, geometry));
    }
  }
  // With a map, the walk ends after the last field that it asks for.
  auto fieldCount = static_cast<int32_t>(layout_.fieldTypes.size());
  if (!fieldMap.empty()) {
    while (fieldCount > 0 && !entryOf(fieldCount - 1)) --fieldCount;
  }
  for (int32_t field = 0; field < fieldCount; ++field) {
    if (field == layout_.oidIndex || field == layout_.shapeIndex) continue;
    uint16_t tag = 0;
    std::span<const uint8_t> payload;
    if (!reader.Take(tag) || !TakePayload(reader, tag, payload)) return E_FAIL;
    VARIANT* entry = entryOf(field);
    if (!entry) continue;
    ClearEntry(*entry);
    if (tag < VT_I2 || tag > VT_I8 || FixedPayloadSize(tag) == 0) {
      entry->vt = VT_NULL;
      continue;
    }
    switch (tag) {
      case VT_I2:
      case VT_BOOL:
        entry->iVal = Read<int16_t>(payload.data());
        break;
      case VT_I4:
        entry->lVal = Read<int32_t>(payload.data());
        break;
      case VT_R4:
        entry->fltVal = Read<float>(payload.data());
        break;
      case VT_R8:
      case VT_DATE:
      case VT_I8:
        // The three 8-byte kinds share the same storage in the variant, so copying the raw bits
        // serves doubles and dates as well as integers.
        entry->llVal = Read<int64_t>(payload.data());
        break;
      case VT_UI1:
        entry->bVal = payload[0];
        break;
      case VT_BSTR: {
        // The image need not align its text, so it is copied as bytes into the new string.
        const size_t count = payload.size() / 2;
        entry->bstrVal = nullptr;
        // An empty text becomes a null string pointer under the text tag, which counts as length 0
        // and needs no allocation.
        if (count == 0) break;
        entry->bstrVal = SysAllocStringLen(nullptr, count);
        if (!entry->bstrVal) return E_OUTOFMEMORY;
        std::memcpy(entry->bstrVal, payload.data(), count * 2);
        break;
      }
      case VT_UNKNOWN:
        RETURN_IF_FAILED(ReadObject(field, payload, *entry, blobStream));
        // `ReadObject` has set the tag itself, and for an XML field it is the array's; falling
        // through would overwrite it with the object tag.
        continue;
    }
    // The tag goes in last: if a string cannot be allocated, the entry is still empty, and
    // clearing it later frees nothing.
    entry->vt = tag;
  }
  return S_OK;
}

}  // namespace morvath
