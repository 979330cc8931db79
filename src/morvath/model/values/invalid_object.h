#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// An object that an operation could not process, and why.
struct IInvalidObjectInfo : IUnknown {
  static constexpr GUID kId = "{49E8AE69-4F38-11D3-9FF8-00C04FB6DF0E}"_guid;

  /// Fails, giving -1, for an id that does not fit 32 bits.
  virtual HRESULT get_InvalidObjectID(int32_t* id) = 0;
  virtual HRESULT get_ErrorDescription(BSTR* description) = 0;
};
using IInvalidObjectInfoPtr = ComPtr<IInvalidObjectInfo>;

struct IInvalidObjectInfo64 : Extends<IInvalidObjectInfo> {
  static constexpr GUID kId = "{099F0BAC-B426-4A48-BC45-73A367EB80E4}"_guid;

  virtual HRESULT get_InvalidObjectID64(int64_t* id) = 0;
};
using IInvalidObjectInfo64Ptr = ComPtr<IInvalidObjectInfo64>;

struct IEnumInvalidObject : IUnknown {
  static constexpr GUID kId = "{BAC25C0B-4F39-11D3-9FF8-00C04FB6DF0E}"_guid;

  /// S_FALSE and null after the last record.
  virtual HRESULT Next(IInvalidObjectInfo** info) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumInvalidObjectPtr = ComPtr<IEnumInvalidObject>;

/// Fills an enumeration of invalid objects.
struct IEnumInvalidObjectImpl : IUnknown {
  static constexpr GUID kId = "{D056E823-4F8B-11D3-9FF8-00C04FB6DF0E}"_guid;

  /// Takes over the caller's reference to `info`.
  virtual HRESULT AddInvalidObject(IInvalidObjectInfo* info) = 0;
};
using IEnumInvalidObjectImplPtr = ComPtr<IEnumInvalidObjectImpl>;

}  // namespace morvath
