#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// A metadata document. Its properties are elements, named by XPath paths from the document
/// element ("idinfo/citation/title"); the object is an `IPropertySet` over the same paths.
struct IXmlPropertySet : IUnknown {
  static constexpr GUID kId = "{121BD4BC-2508-11D3-A641-0008C7D3AE50}"_guid;

  /// True while the document element has no content.
  virtual HRESULT get_IsNew(VARIANT_BOOL* isNew) = 0;
  /// Sets the text of the first element at the path. Missing elements are made, for which each of
  /// their steps must be a plain name or a name and a position ("attr[3]").
  virtual HRESULT SetPropertyX(TextView path, const VARIANT& value) = 0;
  /// Drops every element at the path; there need be none.
  virtual HRESULT DeleteProperty(TextView path) = 0;
};
using IXmlPropertySetPtr = ComPtr<IXmlPropertySet>;

struct IXmlPropertySet2 : Extends<IXmlPropertySet> {
  static constexpr GUID kId = "{01700025-EF62-47E3-BD1E-7A47D0696541}"_guid;

  /// The number of elements at the path.
  virtual HRESULT get_CountX(TextView path, int32_t* count) = 0;
  /// Sets the attribute on every element at the path, which is made when there is none.
  virtual HRESULT SetAttribute(TextView path, TextView attribute, const VARIANT& value) = 0;
  /// The XML of the first element at the path (S_FALSE: none); an empty path gives the document.
  virtual HRESULT GetXml(TextView path, BSTR* xml) = 0;
  /// Replaces the whole document.
  virtual HRESULT SetXml(TextView xml) = 0;
};
using IXmlPropertySet2Ptr = ComPtr<IXmlPropertySet2>;

}  // namespace morvath
