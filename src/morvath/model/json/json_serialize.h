#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IJSONObjectEx;
struct IPropertySet;

/// An object that writes its properties as members of a JSON object. The options may be null.
struct IJSONObjectSerialize : IUnknown {
  static constexpr GUID kId = "{6D7E3A0F-78EA-4859-AA1B-0D9245E9128C}"_guid;

  virtual HRESULT SerializeJSONObject(IPropertySet* options, IJSONObjectEx* target) = 0;
  virtual HRESULT DeserializeJSONObject(IPropertySet* options, IJSONObjectEx* source) = 0;
};
using IJSONObjectSerializePtr = ComPtr<IJSONObjectSerialize>;

/// An object that is written as a value of its own: a member, or an element of an array.
struct IJSONValueObject : IUnknown {
  static constexpr GUID kId = "{66A3C6D2-10EB-49AD-8B57-1F9D238DE55E}"_guid;

  /// Fills the new, empty object that stands for this value.
  virtual HRESULT SerializeJSONValue(IPropertySet* options, IJSONObjectEx* slot) = 0;
};
using IJSONValueObjectPtr = ComPtr<IJSONValueObject>;

/// A value object that is written as an array of its elements.
struct IJSONValueCollection : IUnknown {
  static constexpr GUID kId = "{87EDD101-3431-4518-823D-F62D10CCABF6}"_guid;

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Element(int32_t index, IUnknown** element) = 0;
};
using IJSONValueCollectionPtr = ComPtr<IJSONValueCollection>;

}  // namespace morvath
