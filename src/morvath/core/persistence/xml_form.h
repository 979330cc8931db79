#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morvath/core/persistence/type_names.h"
#include "morvath/model/enums/release_types.h"
#include "morvath/model/xml/xml_serialize.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

// The XML form of a class, in a few lines:
//
//     HRESULT Serialize(IXMLSerializeData* data) override {
//       return XmlFormWriter(data, u"Index").Write(u"Name", name_).Write(u"Field",
//       fields_).Result();
//     }
//     HRESULT Deserialize(IXMLSerializeData* data) override {
//       return XmlFormReader(data).Require(u"Name", name_).Read(u"Field", fields_).Result();
//     }
//     ...
//     const bool kNamed = RegisterTypeName(u"Index", kIndexClass);
//
// A member is a bool, a number, an enumerator, a text, a GUID, a variant or an object; or an
// optional, which is one child or none; or a vector, which is one child for each element.

namespace morvath {

/// Adds children until the first failure, which it keeps. Null data is E_POINTER.
class XmlFormWriter {
 public:
  /// For a base class, which leaves the naming of the type to the class derived from it.
  explicit XmlFormWriter(IXMLSerializeData* data) : data_(data), result_(data ? S_OK : E_POINTER) {}
  XmlFormWriter(IXMLSerializeData* data, TextView typeName);

  template <class T>
  XmlFormWriter& Write(TextView name, const T& value) {
    if (SUCCEEDED(result_)) result_ = Add(name, value);
    return *this;
  }
  template <class T>
  XmlFormWriter& Write(TextView name, const std::optional<T>& value) {
    return value ? Write(name, *value) : *this;
  }
  template <class T>
  XmlFormWriter& Write(TextView name, const std::vector<T>& values) {
    for (const T& value : values) Write(name, value);
    return *this;
  }

  HRESULT Result() const { return result_; }

 private:
  template <class T>
  HRESULT Add(TextView name, const T& value) {
    if constexpr (std::is_base_of_v<VARIANT, T>) {
      return data_->AddVariant(name, value);
    } else if constexpr (std::is_convertible_v<const T&, TextView>) {
      return data_->AddString(name, value);
    } else if constexpr (requires { value->AddRef(); }) {
      return data_->AddObject(name, IUnknownPtr(value));
    } else if constexpr (std::is_same_v<T, bool>) {
      return data_->AddBoolean(name, ToVariantBool(value));
    } else if constexpr (std::is_same_v<T, GUID>) {
      return AddGuid(name, value);
    } else if constexpr (std::is_floating_point_v<T>) {
      return data_->AddDouble(name, value);
    } else {
      return data_->AddInt64(name, static_cast<int64_t>(value));
    }
  }
  HRESULT AddGuid(TextView name, const GUID& value);

  IXMLSerializeData* data_;
  HRESULT result_;
};

/// Reads children until the first failure, which it keeps. Null data is E_POINTER.
class XmlFormReader {
 public:
  explicit XmlFormReader(IXMLSerializeData* data) : data_(data), result_(data ? S_OK : E_POINTER) {}

  /// Leaves the value as it is when there is no such child.
  template <class T>
  XmlFormReader& Read(TextView name, T& value) {
    if (const int32_t index = Find(name); index >= 0) result_ = Get(index, value);
    return *this;
  }
  template <class T>
  XmlFormReader& Read(TextView name, std::optional<T>& value) {
    value.reset();
    return Has(name) ? Read(name, value.emplace()) : *this;
  }
  template <class T>
  XmlFormReader& Read(TextView name, std::vector<T>& values) {
    values.clear();
    for (int32_t index = Find(name); index >= 0; index = FindNext(index)) {
      result_ = Get(index, values.emplace_back());
    }
    return *this;
  }
  /// As `Read`, but a missing child is E_FAIL.
  template <class T>
  XmlFormReader& Require(TextView name, T& value) {
    if (!Has(name)) Fail(u"The element " + name + u" is missing.");
    return Read(name, value);
  }

  bool Has(TextView name) { return Find(name) >= 0; }
  /// For what the caller finds wrong with the values read: a chained E_FAIL.
  void Fail(TextView problem);
  HRESULT Result() const { return result_; }

 private:
  // These give -1 after a failure.
  int32_t Find(TextView name);
  int32_t FindNext(int32_t index);

  template <class T>
  requires std::is_integral_v<T> || std::is_enum_v<T> HRESULT Get(int32_t index, T& value) {
    int64_t read = 0;
    RETURN_IF_FAILED(data_->GetInt64(index, &read));
    if (static_cast<int64_t>(static_cast<T>(read)) != read)
      return Refuse(u"is out of range", index);
    value = static_cast<T>(read);
    return S_OK;
  }
  template <class T>
  HRESULT Get(int32_t index, ComPtr<T>& value) {
    IUnknownPtr object;
    RETURN_IF_FAILED(data_->GetObject(index, {}, {}, &object));
    ComPtr<T> wanted(object);
    if (object && !wanted) return Refuse(u"is an object of the wrong kind", index);
    value = std::move(wanted);
    return S_OK;
  }
  HRESULT Get(int32_t index, bool& value);
  HRESULT Get(int32_t index, double& value) { return data_->GetDouble(index, &value); }
  HRESULT Get(int32_t index, BString& value) { return data_->GetString(index, &value); }
  HRESULT Get(int32_t index, Variant& value) { return data_->GetVariant(index, &value); }
  HRESULT Get(int32_t index, std::u16string& value);
  HRESULT Get(int32_t index, GUID& value);
  HRESULT Refuse(TextView problem, int32_t index);

  IXMLSerializeData* data_;
  HRESULT result_;
  TextView sought_;  ///< The name of the child being read.
};

namespace XmlNamespaceUtil {

/// The namespace of the document that an element belongs to; the current one for null.
String GetDocumentNamespace(IXMLSerializeData* data);

/// The product version that writes a namespace; `qeltPallyxVersionNone` for a foreign one.
qeltPallyxVersion MapNamespaceToVersion(TextView uri);

}  // namespace XmlNamespaceUtil

/// The XML of an object.
HRESULT ObjectToXml(IUnknown* object, BSTR* xml);

/// The form in which the item catalog stores a definition: the UTF-16 of its XML, as a byte array.
HRESULT ObjectToStoredXml(IUnknown* object, VARIANT* stored);

/// A new object from XML: a text, or a byte array or blob in UTF-8 or UTF-16.
HRESULT ObjectFromXml(const VARIANT& xml, IUnknown** object);

}  // namespace morvath
