#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IStringArray;
struct IVariantArray;

/// Named values. Names match without regard to case and keep the order of their first setting.
struct IPropertySet : IUnknown {
  static constexpr GUID kId = "{F0BA6ABC-8E9F-11D0-B4AB-0000F8037368}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  /// E_FAIL and an empty value when there is no such property.
  virtual HRESULT GetProperty(TextView name, VARIANT* value) = 0;
  /// Copies of all names and values, in step.
  virtual HRESULT GetAllProperties(IStringArray** names, IVariantArray** values) = 0;
  virtual HRESULT SetProperty(TextView name, const VARIANT& value) = 0;
  /// S_FALSE when there is no such property.
  virtual HRESULT RemoveProperty(TextView name) = 0;
};
using IPropertySetPtr = ComPtr<IPropertySet>;

}  // namespace morvath
