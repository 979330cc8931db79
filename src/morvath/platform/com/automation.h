#pragma once

// The plain layouts in which values cross interfaces. They are trivially copyable and own
// nothing by themselves: hold them in a BString, a Variant or a SafeArray.

#include <cstdint>

#include "morvath/platform/com/unknown.h"

namespace morvath {

/// Zero-terminated UTF-16 text that also knows its length. Null reads as empty.
using BSTR = char16_t*;

using VARIANT_BOOL = int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

/// Days since 30 December 1899; the fraction is the time of day.
using DATE = double;

/// An amount in ten-thousandths.
struct CY {
  int64_t int64;
};

using VARTYPE = uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_CY = 6;
inline constexpr VARTYPE VT_DATE = 7;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_VARIANT = 12;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_DECIMAL = 14;
inline constexpr VARTYPE VT_I1 = 16;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_UI2 = 18;
inline constexpr VARTYPE VT_UI4 = 19;
inline constexpr VARTYPE VT_I8 = 20;
inline constexpr VARTYPE VT_UI8 = 21;
inline constexpr VARTYPE VT_INT = 22;
inline constexpr VARTYPE VT_UINT = 23;
inline constexpr VARTYPE VT_TYPEMASK = 0x0FFF;
inline constexpr VARTYPE VT_ARRAY = 0x2000;
inline constexpr VARTYPE VT_BYREF = 0x4000;

struct SAFEARRAY;

/// A value of any type; `vt` says which member holds it.
struct VARIANT {
  VARTYPE vt;
  union {
    int64_t llVal;
    int32_t lVal;
    int16_t iVal;
    int8_t cVal;
    uint64_t ullVal;
    uint32_t ulVal;
    uint16_t uiVal;
    uint8_t bVal;
    float fltVal;
    double dblVal;
    DATE date;
    CY cyVal;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    BSTR bstrVal;
    IUnknown* punkVal;  ///< VT_UNKNOWN and VT_DISPATCH
    SAFEARRAY* parray;
    VARIANT* pvarVal;
    void* byref;
  };
};

}  // namespace morvath
