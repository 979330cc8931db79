#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// A class id or other GUID, as an object.
struct IUID : IUnknown {
  static constexpr GUID kId = "{1714D59B-FB22-11D1-94A2-080009EEBECB}"_guid;

  /// The text it was set from, or the braced GUID when it was set from a GUID.
  virtual HRESULT get_Value(VARIANT* value) = 0;
  /// Takes a braced GUID or the ProgID of a class, as VT_BSTR; E_INVALIDARG for anything else.
  virtual HRESULT put_Value(const VARIANT& value) = 0;
  /// Compares the GUIDs. A null `other` is unequal.
  virtual HRESULT Compare(IUID* other, VARIANT_BOOL* equal) = 0;
};
using IUIDPtr = ComPtr<IUID>;

/// The GUID that a UID stands for.
struct IUIDValue : IUnknown {
  static constexpr GUID kId = "{3B916CDD-E139-11D2-9F38-00C04F6BC61A}"_guid;

  virtual HRESULT get_GUID(GUID* guid) = 0;
  virtual HRESULT put_GUID(const GUID& guid) = 0;
};
using IUIDValuePtr = ComPtr<IUIDValue>;

}  // namespace morvath
