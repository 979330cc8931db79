#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IXMLReader;

/// The namespace of the types that objects are written as. The last segment is the schema release.
inline constexpr char16_t c_bstr_xml_ns_qelt[] = u"http://morvath.invalid/schemas/kiv/10.0";
/// That namespace in definitions stored by release 9.4.
inline constexpr char16_t kXmlNamespace94[] = u"http://morvath.invalid/schemas/kiv/9.4";

/// The element of one object: a type name and a sequence of named children. It is valid only
/// during the call that receives it. Reading a child that is not there, or that does not hold the
/// type asked for, fails with an error that says where.
struct IXMLSerializeData : IUnknown {
  static constexpr GUID kId = "{FBFC1F7D-810A-47AA-AB98-F609EFECCD1F}"_guid;

  virtual HRESULT put_TypeName(TextView name) = 0;
  virtual HRESULT put_TypeNamespaceURI(TextView uri) = 0;
  /// The namespace of the whole document, which tells the release that it is written for.
  virtual HRESULT get_DocumentNamespace(BSTR* uri) = 0;

  virtual HRESULT AddString(TextView name, TextView value) = 0;
  virtual HRESULT AddBoolean(TextView name, VARIANT_BOOL value) = 0;
  virtual HRESULT AddInteger(TextView name, int32_t value) = 0;
  virtual HRESULT AddInt64(TextView name, int64_t value) = 0;
  virtual HRESULT AddDouble(TextView name, double value) = 0;
  /// The value keeps its type. An object in it must answer `IXMLSerialize` or `IPersistStream`.
  virtual HRESULT AddVariant(TextView name, const VARIANT& value) = 0;
  /// The object may be null. One without an XML form is written as its stream form.
  virtual HRESULT AddObject(TextView name, IUnknown* object) = 0;

  /// The first child of that name; -1 when there is none.
  virtual HRESULT Find(TextView name, int32_t* index) = 0;
  /// The next child that has the name of the child at `index`; -1 when there is none.
  virtual HRESULT FindNext(int32_t index, int32_t* next) = 0;
  virtual HRESULT GetString(int32_t index, BSTR* value) = 0;
  virtual HRESULT GetBoolean(int32_t index, VARIANT_BOOL* value) = 0;
  virtual HRESULT GetInteger(int32_t index, int32_t* value) = 0;
  virtual HRESULT GetInt64(int32_t index, int64_t* value) = 0;
  virtual HRESULT GetDouble(int32_t index, double* value) = 0;
  virtual HRESULT GetVariant(int32_t index, VARIANT* value) = 0;
  /// The namespace and the type name serve only when the child does not name its own type.
  virtual HRESULT GetObject(int32_t index, TextView namespaceUri, TextView typeName,
                            IUnknown** object) = 0;
};
using IXMLSerializeDataPtr = ComPtr<IXMLSerializeData>;

/// An object with an XML form. `core/persistence/xml_form.h` makes both operations a few lines.
struct IXMLSerialize : IUnknown {
  static constexpr GUID kId = "{C8545045-6615-48E3-AF27-52A0E5FC35E2}"_guid;

  virtual HRESULT Serialize(IXMLSerializeData* data) = 0;
  virtual HRESULT Deserialize(IXMLSerializeData* data) = 0;
};
using IXMLSerializePtr = ComPtr<IXMLSerialize>;

/// Turns an object into a document and a document into a new object.
struct IXMLSerializer : IUnknown {
  static constexpr GUID kId = "{DEA199D0-371C-4955-844C-B67705E1EDB2}"_guid;

  /// The text has no XML declaration: it begins with the element, which is named for its type.
  virtual HRESULT SaveToString(IUnknown* object, BSTR* xml) = 0;
  virtual HRESULT LoadFromString(TextView xml, IUnknown** object) = 0;
  /// The object that the reader's document describes.
  virtual HRESULT ReadObject(IXMLReader* reader, IUnknown** object) = 0;
};
using IXMLSerializerPtr = ComPtr<IXMLSerializer>;

}  // namespace morvath
