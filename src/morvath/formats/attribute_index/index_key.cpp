/*
 * Converts values of several kinds into index keys and gives them back as text, integer or real.
 * The declared type and the held value are set together by the setters, and `SetVariant` picks the
 * setter from the variant's tag. Assignment differs from construction: it goes by the target's
 * type, so a target must have its type before it receives a value. Text is either owned or
 * borrowed, and `GetString` hides which.
 */
#include "morvath/formats/attribute_index/index_key.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/com/guid.h"

namespace morvath {
namespace {

/// Keys belong to no interface of their own.
constexpr GUID kKeyErrorId = GUID_NULL;

}  // namespace

MTKey::MTKey(const SYSTEMTIME& date) {
  DATE value = 0;
  SystemTimeToVariantTime(date, &value);
  SetDate(value);
}

MTKey& MTKey::operator=(const MTKey& other) {
  if (this == &other) return *this;
  switch (type_) {
    case kNone:
      break;
    case kString: {
      const char16_t* text = other.GetString();
      // The target owns its copy even when the source merely borrows its text.
      value_ = std::u16string(text ? text : u"");
      // Null is put back as a null pointer, so that it stays distinct from an empty text.
      if (!text) value_ = static_cast<const char16_t*>(nullptr);
      break;
    }
    case kShort:
      value_ = other.GetShort();
      break;
    case kLong:
      value_ = other.GetLong();
      break;
    case kInt64:
      value_ = other.GetInt64();
      break;
    case kFloat:
      value_ = other.GetFloat();
      break;
    default:  // doubles and dates
      value_ = other.GetDouble();
      break;
  }
  return *this;
}

void MTKey::SetString(const char16_t* text, bool copy) {
  type_ = kString;
  if (copy && text) {
    value_ = std::u16string(text);
  } else {
    // Null lands here even with `copy`, because a string can't be built from a null pointer.
    value_ = text;
  }
}

HRESULT MTKey::SetVariant(const VARIANT& value) {
  switch (value.vt) {
    case VT_I2:
      SetShort(value.iVal);
      return S_OK;
    case VT_I4:
      SetLong(value.lVal);
      return S_OK;
    case VT_R4:
      SetFloat(value.fltVal);
      return S_OK;
    case VT_R8:
      SetDouble(value.dblVal);
      return S_OK;
    case VT_CY:
      // A currency value is an integer scaled by 10,000, and it is the scaled number that becomes
      // the key: 1.5 is held as 15000.
      SetInt64(value.cyVal.int64);
      return S_OK;
    case VT_I8:
      SetInt64(value.llVal);
      return S_OK;
    case VT_DATE:
      SetDate(value.date);
      return S_OK;
    case VT_BSTR:
      // The text is borrowed, so the variant must keep its string for as long as the key is used.
      SetString(value.bstrVal, false);
      return S_OK;
    case VT_UNKNOWN: {
      const ITimestampOffsetPtr timestamp(value.punkVal);
      double date = 0;
      // The date is fetched before the key is touched, which leaves the key unchanged when the
      // object has none.
      if (!timestamp || FAILED(timestamp->get_DateTime(&date))) {
        return FdaCoreUtil::ChainError(E_INVALIDARG, kKeyErrorId, u"Unknown object in MTKey.");
      }
      SetDate(date);
      return S_OK;
    }
    default:
      return FdaCoreUtil::ChainError(E_INVALIDARG, kKeyErrorId, u"Unknown VARIANT type in MTKey.");
  }
}

const char16_t* MTKey::GetString() const {
  if (const auto* owned = std::get_if<std::u16string>(&value_)) return owned->c_str();
  if (const auto* borrowed = std::get_if<const char16_t*>(&value_)) return *borrowed;
  return nullptr;
}

int64_t MTKey::IntegerValue() const {
  return std::visit(
      []<class T>(const T& value) -> int64_t {
        if constexpr (std::is_integral_v<T>) {
          return value;
        } else {
          return 0;
        }
      },
      value_);
}

// Large 64-bit integers are rounded here: 9007199254740993 becomes 9007199254740992. Comparisons
// that need the exact number take `IntegerValue` instead.
double MTKey::RealValue() const {
  return std::visit(
      []<class T>(const T& value) -> double {
        if constexpr (std::is_arithmetic_v<T>) {
          return static_cast<double>(value);
        } else {
          return 0;
        }
      },
      value_);
}

}  // namespace morvath
