#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {

/// One key value travelling to or from an attribute index: a declared type (the numbering of
/// `MTDataType`) and a value of the kind that goes with it.
class MTKey {
 public:
  enum Type : int32_t {
    kNone = 0,
    kString = 1,
    kShort = 3,
    kLong = 4,
    kInt64 = 5,
    kFloat = 6,
    kDouble = 7,
    kDate = 8,
  };

  /// Type 0 holding the 16-bit value 0.
  MTKey() = default;
  explicit MTKey(int16_t value) { SetShort(value); }
  explicit MTKey(int32_t value) { SetLong(value); }
  explicit MTKey(int64_t value) { SetInt64(value); }
  explicit MTKey(float value) { SetFloat(value); }
  explicit MTKey(double value) { SetDouble(value); }
  /// Without `copy` the key borrows the text, which must then outlive it.
  MTKey(const char16_t* text, bool copy) { SetString(text, copy); }
  explicit MTKey(const SYSTEMTIME& date);
  /// A value that is no key leaves type 0; `SetVariant` tells why.
  explicit MTKey(const VARIANT& value) { SetVariant(value); }

  MTKey(const MTKey&) = default;
  /// Keeps the target's type and takes the source's value of that kind: a copy of the text for a
  /// string key, nothing for a key of type 0. The source must hold that kind.
  MTKey& operator=(const MTKey& other);

  void SetShort(int16_t value) { Set(kShort, value); }
  void SetLong(int32_t value) { Set(kLong, value); }
  void SetInt64(int64_t value) { Set(kInt64, value); }
  void SetFloat(float value) { Set(kFloat, value); }
  void SetDouble(double value) { Set(kDouble, value); }
  void SetDate(DATE value) { Set(kDate, value); }
  /// With `copy` and a text, an owned copy; otherwise the pointer, perhaps null, is borrowed.
  void SetString(const char16_t* text, bool copy);

  /// Fails, keeping the key as it was, for a value that is no key: "Unknown VARIANT type in MTKey."
  /// or, for an object that is no timestamp, "Unknown object in MTKey.", both chained.
  HRESULT SetVariant(const VARIANT& value);

  // Each raises std::bad_variant_access when the key holds another kind.
  int16_t GetShort() const { return std::get<int16_t>(value_); }
  int32_t GetLong() const { return std::get<int32_t>(value_); }
  int64_t GetInt64() const { return std::get<int64_t>(value_); }
  float GetFloat() const { return std::get<float>(value_); }
  double GetDouble() const { return std::get<double>(value_); }
  DATE GetDate() const { return std::get<double>(value_); }
  /// The owned or borrowed text; null when the key holds none.
  const char16_t* GetString() const;
  int32_t GetType() const { return type_; }

  /// The key's number for a comparison by value. A text counts as the integer 0.
  bool IsInteger() const { return !IsReal(); }
  bool IsReal() const {
    return std::holds_alternative<float>(value_) || std::holds_alternative<double>(value_);
  }
  /// 0 for a real number, whose value is `RealValue`.
  int64_t IntegerValue() const;
  double RealValue() const;

 private:
  using Value =
      std::variant<int16_t, int32_t, int64_t, float, double, std::u16string, const char16_t*>;

  template <class T>
  void Set(Type type, T value) {
    type_ = type;
    value_ = value;
  }

  int32_t type_ = kNone;
  Value value_ = int16_t{0};
};

}  // namespace morvath
