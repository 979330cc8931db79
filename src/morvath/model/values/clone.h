#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// Copying and comparing an object by its content.
struct IClone : IUnknown {
  static constexpr GUID kId = "{9BFF8AEB-E415-11D0-943C-080009EEBECB}"_guid;

  /// Makes a deep copy.
  virtual HRESULT Clone(IClone** clone) = 0;
  /// Takes over the content of `source`; E_INVALIDARG for an object of another kind.
  virtual HRESULT Assign(IClone* source) = 0;
  /// Compares by content. An object of another kind is unequal, not an error.
  virtual HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) = 0;
  /// Tells whether `other` is this very object.
  virtual HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) = 0;
};
using IClonePtr = ComPtr<IClone>;

}  // namespace morvath
