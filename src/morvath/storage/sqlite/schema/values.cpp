/*
 * Converts single values between SQLite storage and VARIANTs, in the type that a Column declares.
 * Reading runs from ReadValue or RereadValue through Read, which picks a reader by field type; a
 * reader reports a misfit as VT_EMPTY, and ReadValue turns that into an error. QuickReadOf picks
 * the short way for a whole column, and its choices have to agree with those of Read. Writing runs
 * from BindAnyValue, which deals with nulls, to a Binder made for one value and one parameter.
 * Text and bytes go through the caller's buffer, so two such parameters of one run need a buffer
 * each.
 */
#include "morvath/storage/sqlite/schema/values.h"

#include <cstring>
#include <utility>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/timestamps.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/storage/sqlite/engine/stored_dates.h"

namespace morvath::sqlite {
namespace {

using DatetimeHelper::RoundOrTruncateType;

HRESULT Refuse(HRESULT code, const Column& column, TextView why) {
  return FdaCoreUtil::ChainError(code, IRowBuffer::kId, Format(u"%s: %s", column.name, why));
}

// ---- Reading. Each gives VT_EMPTY for a value that does not fit.
//
// The values of the common types are written into `value` member by member. A Variant made first
// and then copied over would be read back whole right after it was written in parts, which stalls
// the processor on every value of every row that a cursor reads.

/// Sets a number member by member. Every member of the union begins where the union does.
template <class Number>
void Put(VARIANT& value, Number number) {
  // VariantInit frees nothing, so whatever `value` held before must own nothing.
  VariantInit(&value);
  value.vt = kVarTypeOf<Number>;
  std::memcpy(&value.llVal, &number, sizeof number);
}

/// The slow way, for a number that is not stored in the class that its column should have.
Variant ConvertedNumber(StoredValue stored, VARTYPE type) {
  // A blob matches none of the three classes and leaves this empty, which the caller sees as a
  // misfit, just like a failed conversion. Text such as "12" in an integer column still becomes a
  // number here.
  Variant value;
  if (stored.Class() == StorageClass::kReal) value = stored.Real();
  if (stored.Class() == StorageClass::kInteger) value = stored.Integer();
  if (stored.Class() == StorageClass::kText) value = BString::FromUtf8(stored.Text());
  return !value.IsEmpty() && value.ChangeType(type) ? value : Variant();
}

template <class Integer>
void ReadInteger(StoredValue stored, StorageClass kind, VARIANT& value) {
  if (kind != StorageClass::kInteger) {
    // Detach hands the content over to the raw VARIANT; otherwise the temporary would free it at
    // the end of the statement.
    value = ConvertedNumber(stored, kVarTypeOf<Integer>).Detach();
    return;
  }
  const int64_t number = stored.Integer();
  // A number too wide for the field is a misfit and is not wrapped: 40000 in a small integer field
  // gives VT_EMPTY, where a bare cast to int16_t would give -25536.
  if (!std::in_range<Integer>(number)) return VariantInit(&value);
  Put(value, static_cast<Integer>(number));
}

template <class Real>
void ReadReal(StoredValue stored, StorageClass kind, VARIANT& value) {
  // A whole number held in the integer class, such as 3 in a double field, is converted here as
  // well.
  if (kind != StorageClass::kReal) {
    value = ConvertedNumber(stored, kVarTypeOf<Real>).Detach();
    return;
  }
  Put(value, static_cast<Real>(stored.Real()));
}

void ReadDate(StoredValue stored, VARIANT& value) {
  // An offset parsed along with the date is dropped; ReadTimestampOffset is the reader that keeps
  // it.
  const auto parsed = ReadStoredDate(stored);
  if (!parsed) return VariantInit(&value);
  value.vt = VT_DATE;
  value.date = parsed->date;
}

void ReadText(StoredValue stored, VARIANT& value) {
  value.vt = VT_BSTR;
  // The string now belongs to `value`, whose holder must free it or have it refilled.
  value.bstrVal = BString::FromUtf8(stored.Text()).Detach();
}

// A missing object has to come out as VT_EMPTY, since that is the one sign of a misfit that
// ReadValue looks for.
template <class Pointer>
Variant ObjectIfAny(const Pointer& object) {
  return object ? Variant(object) : Variant();
}

Variant ReadTimestampOffset(StoredValue stored) {
  const auto parsed = ReadStoredDate(stored);
  return parsed ? ObjectIfAny(MakeTimestampOffset(parsed->date, parsed->offsetMinutes)) : Variant();
}

Variant ReadShape(const Column& column, StoredValue stored) {
  IGeometryPtr shape;
  // Whether decoding worked is judged by whether a shape came out.
  column.shapes->DecodeShape(stored.Bytes(), &shape);
  return ObjectIfAny(shape);
}

/// The values of the types that are seldom read in bulk.
Variant ReadOther(const Column& column, StoredValue stored, qeltFieldType type) {
  switch (type) {
    case qeltFieldTypeTimestampOffset:
      return ReadTimestampOffset(stored);
    case qeltFieldTypeXML:
      return Variant::Bytes(stored.Bytes());
    case qeltFieldTypeBlob:
    case qeltFieldTypeRaster:
      return ObjectIfAny(NewBlob(stored.Bytes()));
    case qeltFieldTypeGeometry:
      return ReadShape(column, stored);
    // GUID and GlobalID fields end here: they are handed out as text, the form in which
    // Binder::Guid stores them.
    default:
      return BString::FromUtf8(stored.Text());
  }
}

// Overwrites `value` without freeing it, so it must own nothing. A stored null is settled before
// the type is looked at and gives VT_NULL, which is a proper result, unlike VT_EMPTY.
void Read(const Column& column, StoredValue stored, VARIANT& value) {
  const StorageClass kind = stored.Class();
  if (kind == StorageClass::kNull) {
    VariantInit(&value);
    value.vt = VT_NULL;
    return;
  }

  // A column of unknown type takes the type of each stored value in turn, so two rows can give
  // different types.
  const qeltFieldType type =
      column.type == qeltFieldTypeUnknown ? NaturalTypeOf(stored) : column.type;
  switch (type) {
    case qeltFieldTypeSmallInteger:
      return ReadInteger<int16_t>(stored, kind, value);
    case qeltFieldTypeOID:
      // Without 64-bit ids this falls through to int32_t, and an id beyond that range is a misfit.
      // QuickReadOf makes the same choice.
      if (column.Has64BitIds()) return ReadInteger<int64_t>(stored, kind, value);
      [[fallthrough]];
    case qeltFieldTypeInteger:
      return ReadInteger<int32_t>(stored, kind, value);
    case qeltFieldTypeBigInteger:
      return ReadInteger<int64_t>(stored, kind, value);
    case qeltFieldTypeSingle:
      return ReadReal<float>(stored, kind, value);
    case qeltFieldTypeDouble:
      return ReadReal<double>(stored, kind, value);
    case qeltFieldTypeDate:
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
      return ReadDate(stored, value);
    case qeltFieldTypeString:
      return ReadText(stored, value);
    default:
      value = ReadOther(column, stored, type).Detach();
  }
}

// ---- Writing

/// Binds one value that is not null.
class Binder {
 public:
  // Keeps references only, so a Binder must not outlive the call that makes it.
  Binder(const Column& column, Statement& statement, int parameter, std::string& buffer)
      : column_(column), statement_(statement), parameter_(parameter), buffer_(buffer) {}

  HRESULT Bind(const VARIANT& value) {
    switch (column_.type) {
      case qeltFieldTypeSmallInteger:
        return Integer<int16_t>(value);
      case qeltFieldTypeInteger:
        return Integer<int32_t>(value);
      case qeltFieldTypeOID:
      case qeltFieldTypeBigInteger:
        return Integer<int64_t>(value);
      case qeltFieldTypeSingle:
      case qeltFieldTypeDouble:
        return Real(value);
      case qeltFieldTypeDate:
      case qeltFieldTypeDateOnly:
      case qeltFieldTypeTimeOnly:
        return Date(value);
      case qeltFieldTypeTimestampOffset:
        return TimestampOffset(value);
      case qeltFieldTypeGUID:
      case qeltFieldTypeGlobalID:
        return Guid(value);
      case qeltFieldTypeXML:
      case qeltFieldTypeBlob:
      case qeltFieldTypeRaster:
        return Blob(value);
      case qeltFieldTypeGeometry:
        return Shape(value);
      // Strings and types without a case of their own, qeltFieldTypeUnknown among them, are bound
      // as text.
      default:
        return Text(value);
    }
  }

 private:
  HRESULT Mismatch() const {
    return Refuse(kErrorValueTypeMismatch, column_, u"the value does not suit the field's type");
  }

  HRESULT BufferAsText() {
    statement_.BindText(parameter_, buffer_);
    return S_OK;
  }

  HRESULT BufferAsBytes() {
    statement_.BindBytes(parameter_,
                         {reinterpret_cast<const uint8_t*>(buffer_.data()), buffer_.size()});
    return S_OK;
  }

  template <class Range>
  HRESULT Integer(const VARIANT& value) {
    const auto number = value.vt == VT_I4 ? value.lVal : ToInt64(value);
    // The first test is for a failed conversion, not for zero, which is a valid number. 70000 for
    // a small integer field is refused rather than cut down.
    if (!number || !std::in_range<Range>(*number)) return Mismatch();
    statement_.BindInteger(parameter_, *number);
    return S_OK;
  }

  HRESULT Real(const VARIANT& value) {
    const auto number = value.vt == VT_R8 ? value.dblVal : ToDouble(value);
    if (!number) return Mismatch();
    // A single is narrowed before it is stored, so storage holds no more precision than a read of
    // the field gives back.
    statement_.BindReal(
        parameter_, column_.type == qeltFieldTypeSingle ? static_cast<float>(*number) : *number);
    return S_OK;
  }

  HRESULT Text(const VARIANT& value) {
    if (value.vt != VT_BSTR) {
      const auto converted = ToText(value);
      // The converted text goes through Text again so that it meets the length check too; this
      // time it is a VT_BSTR, so the recursion ends.
      return converted ? Text(Variant(*converted)) : Mismatch();
    }
    const TextView text = TextOf(value);
    // The length is counted before the conversion to UTF-8, so a letter that takes two bytes there
    // can still count as one. A column length of zero or less sets no limit.
    if (column_.length > 0 && std::cmp_greater(text.size(), column_.length)) {
      return Refuse(kErrorFieldValueTooLong, column_, u"the text is longer than the field");
    }
    // AppendUtf8 adds to the end, and the buffer may still hold an earlier value.
    buffer_.clear();
    AppendUtf8(buffer_, text);
    return BufferAsText();
  }

  HRESULT Guid(const VARIANT& value) {
    // Parsing the text and writing it out again stores equal ids as equal text, whichever accepted
    // spelling was given.
    const auto guid = ParseGuid(TextOf(value));
    if (!guid) return Mismatch();
    buffer_ = ToUtf8(GuidToText(*guid));
    return BufferAsText();
  }

  HRESULT Date(const VARIANT& value) {
    const auto date = value.vt == VT_DATE ? value.date : ToDate(value);
    if (!date || !IsValidDate(*date)) return Mismatch();
    // A time alone is stored as text, while the other date types are stored as Julian days. When
    // it is read, the quick reader answers false for text and the general way takes it.
    if (column_.type == qeltFieldTypeTimeOnly) {
      buffer_ = TimeText(DatetimeHelper::TimeOfDay(*date, false));
      return BufferAsText();
    }
    // A date alone is cut, not rounded, so 23:59:59.7 stays on its own day. In a date field of
    // precision 0 the same time is rounded to the second, which carries it to the next midnight.
    const auto rounding = column_.type == qeltFieldTypeDateOnly
                              ? RoundOrTruncateType::kTruncateToDate
                          : column_.precision == 0 ? RoundOrTruncateType::kRoundToSecond
                                                   : RoundOrTruncateType::kKeepMilliseconds;
    statement_.BindReal(parameter_, ToJulianDay(DatetimeHelper::RoundOrTruncate(*date, rounding)));
    return S_OK;
  }

  HRESULT TimestampOffset(const VARIANT& value) {
    const auto timestamp = ObjectOf<ITimestampOffset>(value);
    if (!timestamp) return Mismatch();
    DATE localTime = 0;
    int16_t offset = 0;
    RETURN_IF_FAILED(timestamp->get_DateTime(&localTime));
    RETURN_IF_FAILED(timestamp->get_Offset(&offset));
    if (!IsValidDate(localTime)) return Mismatch();
    buffer_ = TimestampOffsetText(localTime, offset);
    return BufferAsText();
  }

  HRESULT Blob(const VARIANT& value) {
    // Text is accepted for XML fields alone and stored as UTF-8 bytes, which ReadOther gives back
    // as bytes and not as text.
    if (value.vt == VT_BSTR && column_.type == qeltFieldTypeXML) {
      buffer_ = ToUtf8(TextOf(value));
      return BufferAsBytes();
    }
    const auto blob = ObjectOf<IMemoryBlobStream>(value);
    if (!blob && value.vt != (VT_ARRAY | VT_UI1)) return Mismatch();
    const auto bytes = blob ? BlobBytes(blob) : BytesOf(value);
    buffer_.assign(bytes.begin(), bytes.end());
    return BufferAsBytes();
  }

  HRESULT Shape(const VARIANT& value) {
    const auto shape = ObjectOf<IGeometry>(value);
    if (!shape) return Mismatch();
    const HRESULT result = column_.shapes->EncodeShape(shape, buffer_);
    // Any result but S_OK binds a null, because SQLite keeps a parameter's earlier binding between
    // runs and an old shape could be written again. A success code other than S_OK thus stores a
    // null and counts as success.
    if (result == S_OK) return BufferAsBytes();
    statement_.BindNull(parameter_);
    return FAILED(result) ? result : S_OK;
  }

  const Column& column_;
  Statement& statement_;
  const int parameter_;
  // Belongs to the caller, because the Binder is gone before the statement runs.
  std::string& buffer_;
};

}  // namespace

QuickRead QuickReadOf(const Column& column) {
  switch (column.type) {
    case qeltFieldTypeSmallInteger:
      return QuickRead(QuickRead::Kind::kSmallInteger);
    case qeltFieldTypeOID:
      if (column.Has64BitIds()) return QuickRead(QuickRead::Kind::kBigInteger);
      [[fallthrough]];
    case qeltFieldTypeInteger:
      return QuickRead(QuickRead::Kind::kInteger);
    case qeltFieldTypeBigInteger:
      return QuickRead(QuickRead::Kind::kBigInteger);
    case qeltFieldTypeSingle:
      return QuickRead(QuickRead::Kind::kSingle);
    case qeltFieldTypeDouble:
      return QuickRead(QuickRead::Kind::kDouble);
    case qeltFieldTypeDate:
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
      return QuickRead(QuickRead::Kind::kDate);
    case qeltFieldTypeString:
      return QuickRead(QuickRead::Kind::kText);
    // A column of unknown type is among these, as no single reader suits values whose type can
    // change from row to row.
    default:
      return nullptr;
  }
}

[[gnu::hot, gnu::aligned(64)]] bool QuickRead::RefillText(StoredValue stored, StorageClass kind,
                                                          VARIANT& value) {
  if (kind == StorageClass::kText && value.vt == VT_BSTR) {
    return RefillFromUtf8(value.bstrVal, stored.Text());
  }
  // A null arriving over a held string is turned away here: PutNull would overwrite the pointer
  // without freeing it, while RereadValue frees it.
  if (OwnsContent(value.vt) || (kind != StorageClass::kText && kind != StorageClass::kNull)) {
    return false;
  }
  if (kind == StorageClass::kNull) {
    PutNull(value);
  } else {
    ReadText(stored, value);
  }
  return true;
}

qeltFieldType NaturalTypeOf(StoredValue stored) {
  switch (stored.Class()) {
    case StorageClass::kInteger:
      // 2147483647 is still an Integer, and 2147483648 becomes a BigInteger.
      return std::in_range<int32_t>(stored.Integer()) ? qeltFieldTypeInteger
                                                      : qeltFieldTypeBigInteger;
    case StorageClass::kReal:
      return qeltFieldTypeDouble;
    case StorageClass::kBlob:
      return qeltFieldTypeBlob;
    default:
      return qeltFieldTypeString;
  }
}

HRESULT ReadValue(const Column& column, StoredValue stored, VARIANT& value) {
  Read(column, stored, value);
  // After a refusal `value` is VT_EMPTY and owns nothing, so it can be used again without
  // clearing.
  if (value.vt != VT_EMPTY) return S_OK;
  return Refuse(kErrorValueTypeMismatch, column, u"the stored value is not of the field's type");
}

HRESULT RereadValue(const Column& column, StoredValue stored, VARIANT& value) {
  // A null is kept out of the refill, which would leave a text in place of VT_NULL.
  if (value.vt == VT_BSTR && column.type == qeltFieldTypeString &&
      stored.Class() != StorageClass::kNull && RefillFromUtf8(value.bstrVal, stored.Text())) {
    return S_OK;
  }
  // Set member by member, as Read sets it: a null Variant copied over whole would be read back
  // right after it was written in parts, which stalls the processor on every value.
  const Variant replaced = Variant::Adopt(value);
  VariantInit(&value);
  value.vt = VT_NULL;
  return ReadValue(column, stored, value);
}

HRESULT BindAnyValue(const Column& column, const VARIANT& value, Statement& statement,
                     int parameter, std::string& buffer) {
  // An object variant with a null pointer counts as null too, so clearing a shape or blob this way
  // is not refused as a mismatch.
  if (IsNullOrEmpty(value) || (value.vt == VT_UNKNOWN && !value.punkVal)) {
    statement.BindNull(parameter);
    return S_OK;
  }
  return Binder(column, statement, parameter, buffer).Bind(value);
}

}  // namespace morvath::sqlite
