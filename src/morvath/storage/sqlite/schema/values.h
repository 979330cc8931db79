#pragma once

// Between the values of fields and their stored forms.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/sqlite/statement.h"
#include "morvath/storage/sqlite/engine/stored_dates.h"
#include "morvath/storage/sqlite/schema/column.h"

namespace morvath::sqlite {

/// Gives `value`, which must own nothing, the type that the column's values have. A stored value
/// that does not fit that type, as plain SQL can write one, is an error.
HRESULT ReadValue(const Column& column, StoredValue stored, VARIANT& value);

/// The same for a value that may hold what was read for the column before, which it replaces. Its
/// text's block takes the new text when it has room.
HRESULT RereadValue(const Column& column, StoredValue stored, VARIANT& value);

/// Reads a value again into what was read for its column before, the short way: it gives what
/// `RereadValue` gives for a null or a value in the storage class that the column's type is stored
/// in, and answers false, with `value` untouched, for any other, which must take the general way.
/// It is chosen once for all the values of a column, and read inline by a cursor's row loop.
class QuickRead {
 public:
  enum class Kind : uint8_t {
    kNone,  ///< the type has no short way
    kSmallInteger,
    kInteger,
    kBigInteger,
    kSingle,
    kDouble,
    kDate,  ///< a date, a date alone or a time alone, stored as a Julian day
    kText,
  };

  /// None, as a null function would be.
  QuickRead(std::nullptr_t = nullptr) {}
  explicit QuickRead(Kind kind) : kind_(kind) {}

  explicit operator bool() const { return kind_ != Kind::kNone; }

  [[gnu::always_inline]] bool operator()(StoredValue stored, VARIANT& value) const {
    switch (kind_) {
      case Kind::kSmallInteger:
        return ReadNumber<ReadInteger<int16_t>, VT_I2>(stored, value);
      case Kind::kInteger:
        return ReadNumber<ReadInteger<int32_t>, VT_I4>(stored, value);
      case Kind::kBigInteger:
        return ReadNumber<ReadInteger<int64_t>, VT_I8>(stored, value);
      case Kind::kSingle:
        return ReadNumber<ReadReal<float>, VT_R4>(stored, value);
      case Kind::kDouble:
        return ReadNumber<ReadReal<double>, VT_R8>(stored, value);
      case Kind::kDate:
        return ReadNumber<ReadDate, VT_DATE>(stored, value);
      case Kind::kText:
        return RefillText(stored, stored.Class(), value);
      case Kind::kNone:
        return false;
    }
    // Every kind has its case, so a row loop's dispatch needs no test of its range.
    __builtin_unreachable();
  }

 private:
  // Each sets the value member by member, as the general way does: a Variant made first and then
  // copied over would be read back whole right after it was written in parts, which stalls the
  // processor on every value of every row.
  static void PutNull(VARIANT& value) {
    VariantInit(&value);
    value.vt = VT_NULL;
  }

  /// A number, a date or a null, in place of a value of the same type, a null or nothing, none of
  /// which owns anything. Any other value takes the general way.
  template <bool (*Read)(StoredValue, StorageClass, VARIANT&), VARTYPE kHeld>
  [[gnu::always_inline]] static bool ReadNumber(StoredValue stored, VARIANT& value) {
    if (value.vt != kHeld && value.vt > VT_NULL) return false;
    const StorageClass kind = stored.Class();
    if (kind != StorageClass::kNull) return Read(stored, kind, value);
    PutNull(value);
    return true;
  }

  template <class Number>
  static void Put(VARIANT& value, Number number) {
    VariantInit(&value);
    value.vt = kVarTypeOf<Number>;
    std::memcpy(&value.llVal, &number, sizeof number);
  }

  template <class Integer>
  static bool ReadInteger(StoredValue stored, StorageClass kind, VARIANT& value) {
    if (kind != StorageClass::kInteger) return false;
    const int64_t number = stored.Integer();
    if (!std::in_range<Integer>(number)) return false;
    Put(value, static_cast<Integer>(number));
    return true;
  }

  template <class Real>
  static bool ReadReal(StoredValue stored, StorageClass kind, VARIANT& value) {
    if (kind != StorageClass::kReal) return false;
    Put(value, static_cast<Real>(stored.Real()));
    return true;
  }

  static bool ReadDate(StoredValue stored, StorageClass kind, VARIANT& value) {
    if (kind != StorageClass::kReal && kind != StorageClass::kInteger) return false;
    const auto date = DateOfJulianDay(stored.Real());
    if (!date) return false;
    VariantInit(&value);
    value.vt = VT_DATE;
    value.date = *date;
    return true;
  }

  /// A text, into the block of the one before when that has room, or a null in place of a value
  /// that owns nothing. A number or bytes in a text field take the general way.
  static bool RefillText(StoredValue stored, StorageClass kind, VARIANT& value);

  Kind kind_ = Kind::kNone;
};

/// The short way for the values of a column; none for a type that has none.
QuickRead QuickReadOf(const Column& column);

/// Binds a value of any type that converts to the column's. Text and bytes are put in `buffer`,
/// which must stay as it is until the statement has run.
HRESULT BindAnyValue(const Column& column, const VARIANT& value, Statement& statement,
                     int parameter, std::string& buffer);

/// The same, with a double or a 32-bit integer given to a column of its own type, as most writes
/// give them, bound as it stands, which is what the conversion comes to.
inline HRESULT BindValue(const Column& column, const VARIANT& value, Statement& statement,
                         int parameter, std::string& buffer) {
  if (value.vt == VT_R8 && column.type == qeltFieldTypeDouble) {
    statement.BindReal(parameter, value.dblVal);
    return S_OK;
  }
  if (value.vt == VT_I4 && column.type == qeltFieldTypeInteger) {
    statement.BindInteger(parameter, value.lVal);
    return S_OK;
  }
  return BindAnyValue(column, value, statement, parameter, buffer);
}

/// The type in which a value of an expression comes back.
qeltFieldType NaturalTypeOf(StoredValue stored);

}  // namespace morvath::sqlite
