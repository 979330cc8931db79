/*
 * Declares five list interfaces that offer the same operations in the same order and differ only
 * in element type. They share no base but IUnknown, so a caller must ask for the interface that
 * fits its elements. Access is by index, without a built-in cursor, so readers of one list don't
 * disturb each other's position.
 */
#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

// Lists of plain values, counted from 0. A bad index gives E_INVALIDARG; Insert also takes an index
// equal to the count.

struct IStringArray : IUnknown {
  static constexpr GUID kId = "{206216C9-7253-4A4D-92DD-60329FD9D792}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  // Text goes in as a view but comes out as a BSTR, which by COM convention the caller frees.
  virtual HRESULT get_Element(int32_t index, BSTR* element) = 0;
  virtual HRESULT Add(TextView element) = 0;
  // With three elements, 0 to 3 are accepted here but only 0 to 2 by get_Element and Remove.
  virtual HRESULT Insert(int32_t index, TextView element) = 0;
  virtual HRESULT Remove(int32_t index) = 0;
  virtual HRESULT RemoveAll() = 0;
};
using IStringArrayPtr = ComPtr<IStringArray>;

// Elements are 32 bits wide, too narrow for object ids, which need ILongLongArray.
struct ILongArray : IUnknown {
  static constexpr GUID kId = "{54F9FFB6-E91F-11D2-9F81-00C04F8ECE27}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Element(int32_t index, int32_t* element) = 0;
  virtual HRESULT Add(int32_t element) = 0;
  virtual HRESULT Insert(int32_t index, int32_t element) = 0;
  virtual HRESULT Remove(int32_t index) = 0;
  virtual HRESULT RemoveAll() = 0;
};
using ILongArrayPtr = ComPtr<ILongArray>;

// Only the elements are 64 bits wide; count and index stay at 32.
struct ILongLongArray : IUnknown {
  static constexpr GUID kId = "{0AC34DFD-1B24-4EC5-9B38-0E09444B33C4}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Element(int32_t index, int64_t* element) = 0;
  virtual HRESULT Add(int64_t element) = 0;
  virtual HRESULT Insert(int32_t index, int64_t element) = 0;
  virtual HRESULT Remove(int32_t index) = 0;
  virtual HRESULT RemoveAll() = 0;
};
using ILongLongArrayPtr = ComPtr<ILongLongArray>;

struct IDoubleArray : IUnknown {
  static constexpr GUID kId = "{D5234E04-C2BA-4662-B084-AA176A6D2D64}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Element(int32_t index, double* element) = 0;
  virtual HRESULT Add(double element) = 0;
  virtual HRESULT Insert(int32_t index, double element) = 0;
  // On an empty list every index is bad.
  virtual HRESULT Remove(int32_t index) = 0;
  virtual HRESULT RemoveAll() = 0;
};
using IDoubleArrayPtr = ComPtr<IDoubleArray>;

// Elements may differ in type, so check each one's `vt` before reading it.
struct IVariantArray : IUnknown {
  static constexpr GUID kId = "{3A10189D-0377-4DDF-8C05-A2672AF6A403}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  // By COM convention the caller clears the VARIANT, which may own a string or an object
  // reference.
  virtual HRESULT get_Element(int32_t index, VARIANT* element) = 0;
  virtual HRESULT Add(const VARIANT& element) = 0;
  virtual HRESULT Insert(int32_t index, const VARIANT& element) = 0;
  virtual HRESULT Remove(int32_t index) = 0;
  virtual HRESULT RemoveAll() = 0;
};
using IVariantArrayPtr = ComPtr<IVariantArray>;

}  // namespace morvath
