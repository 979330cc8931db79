/*
 * Brings a value to the form in which a row holds its field type. ConvertToFieldType picks a
 * converter by type, and the converters work in place: they build the new form from the old value
 * and then swap it in through Replace. They look first for a value that already has the right form
 * or a near one, and leave the general conversion for the rest. XML builds on the blob conversion,
 * and the date and timestamp converters accept each other's values.
 */
#include "morvath/core/rows/field_values.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "morvath/core/fields/field_types.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/timestamps.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {
namespace {

constexpr VARTYPE kBytes = VT_ARRAY | VT_UI1;

// An object that could not be made arrives as VT_UNKNOWN with a null pointer. It counts as a
// failed conversion, and the old value stays in place.
bool Replace(Variant& value, Variant converted) {
  if (converted.vt == VT_UNKNOWN && !converted.punkVal) return false;
  value = std::move(converted);
  return true;
}

bool ConvertToText(Variant& value) {
  // The general conversion would drop digits and milliseconds.
  if (value.vt == VT_R8) return Replace(value, NumberToText(value.dblVal));
  if (value.vt != VT_DATE) return value.ChangeType(VT_BSTR);
  // The date is checked before it is formatted, so an invalid one fails instead of becoming text.
  return IsValidDate(value.date) &&
         Replace(value, DatetimeFormat::ISODateStringToDateString(
                            DatetimeFormat::VariantDateToDateStringISO(value.date)));
}

// A timestamp gives up its date and time as they stand, and its offset is dropped. A value that is
// already a date is checked for range and not rewritten.
bool ConvertToDate(Variant& value) {
  if (value.vt == VT_DATE) return IsValidDate(value.date);
  if (const auto timestamp = ObjectOf<ITimestampOffset>(value)) {
    return Replace(value, Variant::Date(ValueOf(timestamp, &ITimestampOffset::get_DateTime)));
  }
  const std::optional<DATE> date = ToDate(value);
  return date && IsValidDate(*date) && Replace(value, Variant::Date(*date));
}

// Text is parsed here rather than through ToDate, because the parser also yields the offset in
// minutes. Dates from other values carry none, and get an offset of 0.
bool ConvertToTimestamp(Variant& value) {
  if (ObjectOf<ITimestampOffset>(value)) return true;
  if (value.vt == VT_BSTR) {
    const auto parsed = DatetimeFormat::DateStringToVariantDate(TextOf(value));
    return parsed && Replace(value, MakeTimestampOffset(parsed->date, parsed->offsetMinutes));
  }
  const std::optional<DATE> date = ToDate(value);
  return date && IsValidDate(*date) && Replace(value, MakeTimestampOffset(*date, 0));
}

// Text that already is a GUID is rewritten too, so that different spellings of one GUID end up as
// the same text.
bool ConvertToGuid(Variant& value) {
  const std::optional<GUID> guid = ParseGuid(TextOf(value));
  return guid && Replace(value, GuidToText(*guid));
}

// Copies from the start, wherever the stream stood, and leaves it at its end. A read may return
// less than a block, so only a count of 0 ends the loop: 40,000 bytes in full blocks arrive as
// 16,384, 16,384 and 7,232, then 0.
IMemoryBlobStreamPtr CopyOfStream(IStream& stream) {
  if (FAILED(stream.Seek(0, STREAM_SEEK_SET, nullptr))) return nullptr;
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 16384> block;
  for (;;) {
    uint32_t count = 0;
    if (FAILED(stream.Read(block.data(), block.size(), &count))) return nullptr;
    if (count == 0) return NewBlob(bytes);
    bytes.insert(bytes.end(), block.begin(), block.begin() + count);
  }
}

// The blob interface is asked for before IStream, so a value that is already a memory blob is kept
// and not copied.
bool ConvertToBlob(Variant& value) {
  if (value.vt == kBytes) return Replace(value, NewBlob(BytesOf(value)));
  if (ObjectOf<IMemoryBlobStream>(value)) return true;
  const auto stream = ObjectOf<IStream>(value);
  return stream && Replace(value, CopyOfStream(*stream));
}

bool ConvertToXml(Variant& value) {
  if (value.vt == VT_BSTR) {
    // The string must outlive the call below, as the bytes passed on are a view into it.
    const std::string utf8 = ToUtf8(TextOf(value));
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    return Replace(value, Variant::Bytes({bytes, utf8.size()}));
  }
  if (value.vt == kBytes) return true;
  // Anything else goes through a blob first, so streams are accepted, and the blob's bytes then
  // take its place.
  return ConvertToBlob(value) && Replace(value, Variant::Bytes(BlobBytes(value.punkVal)));
}

/// Every insert hands its row an id of 64 bits, which is narrowed here when it fits, without the
/// general conversion.
bool ConvertToObjectId(Variant& value) {
  if (value.vt == VT_I8 && std::in_range<int32_t>(value.llVal)) {
    value = Variant(static_cast<int32_t>(value.llVal));
    return true;
  }
  // The narrow type is tried first. An id of 3,000,000,000 is above 2,147,483,647, so it fails the
  // test above and stays a 64-bit value here.
  return value.ChangeType(VT_I4) || value.ChangeType(VT_I8);
}

}  // namespace

bool ConvertToFieldType(Variant& value, qeltFieldType type) {
  switch (type) {
    case qeltFieldTypeSmallInteger:
    case qeltFieldTypeInteger:
    case qeltFieldTypeBigInteger:
    case qeltFieldTypeSingle:
    case qeltFieldTypeDouble:
      return value.ChangeType(VarTypeOf(type));
    case qeltFieldTypeOID:
      return ConvertToObjectId(value);
    case qeltFieldTypeString:
      return ConvertToText(value);
    case qeltFieldTypeDate:
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
      return ConvertToDate(value);
    case qeltFieldTypeTimestampOffset:
      return ConvertToTimestamp(value);
    case qeltFieldTypeGUID:
    case qeltFieldTypeGlobalID:
      return ConvertToGuid(value);
    case qeltFieldTypeGeometry:
      // Geometries are tested and not converted: the value must already be an object with
      // IGeometry.
      return ObjectOf<IGeometry>(value) != nullptr;
    case qeltFieldTypeBlob:
      return ConvertToBlob(value);
    case qeltFieldTypeRaster:
      // Any object is accepted as it is, without asking what it supports; other values must
      // convert to a blob.
      return value.vt == VT_UNKNOWN || ConvertToBlob(value);
    case qeltFieldTypeXML:
      return ConvertToXml(value);
    default:
      return false;
  }
}

}  // namespace morvath
