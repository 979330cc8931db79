/*
 * Turns objects into XML elements and back through the objects' own IXMLSerialize. To write,
 * WriteXmlObject wraps an element in XmlElementData and passes it to the object, which sets its
 * type and adds children. To read, Deserialize creates the class that a type name stands for and
 * passes it the same kind of wrapper, in which it looks up children by index. Nested objects lead
 * back into these functions, so both directions recurse down the tree under a NestingGuard. The
 * wrapper holds bare pugixml handles, so the document must outlive it.
 */
#include "morvath/components/xml/xml_element_data.h"

#include <cstring>
#include <vector>

#include "morvath/components/xml/xml_tree.h"
#include "morvath/components/xml/xml_values.h"
#include "morvath/core/persistence/type_names.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/xml/xml_serialize.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/errors/nesting_guard.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

class XmlElementData final : public Implements<IXMLSerializeData> {
 public:
  explicit XmlElementData(pugi::xml_node element) : element_(element) {
    for (const pugi::xml_node child : element.children()) {
      // Only elements get an index, so comments and text don't shift it: after a comment, children
      // A and B are 0 and 1.
      if (child.type() == pugi::node_element) children_.push_back(child);
    }
  }

  HRESULT put_TypeName(TextView name) override {
    if (!IsXmlName(name)) return E_INVALIDARG;
    typeName_ = name;
    SetXmlType(element_, typeNamespace_, typeName_);
    return S_OK;
  }
  HRESULT put_TypeNamespaceURI(TextView uri) override {
    typeNamespace_ = uri;
    // With no name yet there is nothing to write; put_TypeName will use the stored namespace. The
    // two setters can therefore come in either order.
    if (!typeName_.empty()) SetXmlType(element_, typeNamespace_, typeName_);
    return S_OK;
  }
  HRESULT get_DocumentNamespace(BSTR* uri) override {
    return Answer(uri, FromUtf8(DocumentNamespaceOf(element_)));
  }

  HRESULT AddString(TextView name, TextView value) override { return Add(name, value); }
  HRESULT AddBoolean(TextView name, VARIANT_BOOL value) override { return Add(name, value != 0); }
  // Widened so that both integer sizes share the int64_t form of Add.
  HRESULT AddInteger(TextView name, int32_t value) override { return Add(name, int64_t{value}); }
  HRESULT AddInt64(TextView name, int64_t value) override { return Add(name, value); }
  HRESULT AddDouble(TextView name, double value) override { return Add(name, value); }
  HRESULT AddVariant(TextView name, const VARIANT& value) override {
    // Must come before Append, since AddObject appends a child itself and the element would
    // otherwise get two.
    if (const auto object = ObjectOf<IXMLSerialize>(value)) return AddObject(name, object);
    RETURN_IF_FAILED(Append(name));
    return WriteXmlVariant(children_.back(), value);
  }
  HRESULT AddObject(TextView name, IUnknown* object) override {
    RETURN_IF_FAILED(Append(name));
    return WriteXmlObject(children_.back(), object);
  }

  // A name that isn't there is no failure here: the index is then -1, which the getters refuse
  // through Check.
  HRESULT Find(TextView name, int32_t* index) override {
    return Answer(index, IndexOf(ToUtf8(name).c_str(), 0));
  }
  // Finds the next child with the same name as the one at index. With children A, B, A, passing 0
  // gives 2, and passing 2 gives -1, which ends a loop.
  HRESULT FindNext(int32_t index, int32_t* next) override {
    RETURN_IF_FAILED(Check(index));
    return Answer(next, IndexOf(children_[index].name(), index + 1));
  }

  HRESULT GetString(int32_t index, BSTR* value) override {
    BString text;
    RETURN_IF_FAILED(Prepare(index, value));
    // Reads into a local string first, so the caller receives text only once the whole read has
    // succeeded.
    RETURN_IF_FAILED(ReadXmlValue(children_[index], text));
    *value = text.Detach();
    return S_OK;
  }
  HRESULT GetBoolean(int32_t index, VARIANT_BOOL* value) override {
    return Get<bool>(index, value);
  }
  HRESULT GetInteger(int32_t index, int32_t* value) override { return Get<int32_t>(index, value); }
  HRESULT GetInt64(int32_t index, int64_t* value) override { return Get<int64_t>(index, value); }
  HRESULT GetDouble(int32_t index, double* value) override { return Get<double>(index, value); }
  HRESULT GetVariant(int32_t index, VARIANT* value) override {
    RETURN_IF_FAILED(Prepare(index, value));
    return Note(ReadXmlContent(children_[index], value));
  }
  // The type name matters only if the element doesn't state a type itself.
  HRESULT GetObject(int32_t index, TextView, TextView typeName, IUnknown** object) override {
    RETURN_IF_FAILED(Prepare(index, object));
    return Note(ReadXmlObject(children_[index], typeName, object));
  }

  /// Whether a failure further down has been reported, with a path that includes this element's.
  bool InnerFailureReported() const { return innerFailureReported_; }

 private:
  // Remembers that a nested read failed, which Deserialize asks about after the object returns.
  HRESULT Note(HRESULT inner) {
    innerFailureReported_ |= FAILED(inner);
    return inner;
  }

  HRESULT Append(TextView name) {
    // Comes before any change, so a refused name leaves the element as it was. On success the new
    // child is the last in children_, where the callers pick it up.
    if (!IsXmlName(name)) return E_INVALIDARG;
    children_.push_back(element_.append_child(ToUtf8(name).c_str()));
    return S_OK;
  }

  template <class T>
  HRESULT Add(TextView name, T value) {
    RETURN_IF_FAILED(Append(name));
    WriteXmlValue(children_.back(), value);
    return S_OK;
  }

  int32_t IndexOf(const char* name, int32_t first) const {
    for (int32_t i = first; i < std::ssize(children_); ++i) {
      if (std::strcmp(children_[i].name(), name) == 0) return i;
    }
    return -1;
  }

  HRESULT Check(int32_t index) const {
    if (index >= 0 && index < std::ssize(children_)) return S_OK;
    // Names the parent in the report, as there is no child to name. An object can thus pass the
    // result of Find straight to a getter.
    return ReportAt(element_, E_INVALIDARG, u"lacks a child that its type needs");
  }

  template <class Out>
  HRESULT Prepare(int32_t index, Out* out) const {
    RETURN_IF_FAILED(ClearOut(out));
    return Check(index);
  }

  template <class T, class Out>
  HRESULT Get(int32_t index, Out* out) const {
    // T is the type that is parsed and Out the one handed out: GetBoolean reads a bool and answers
    // with a VARIANT_BOOL. After a failure the output stays cleared.
    T value{};
    RETURN_IF_FAILED(Prepare(index, out));
    RETURN_IF_FAILED(ReadXmlValue(children_[index], value));
    return Answer(out, value);
  }

  pugi::xml_node element_;
  std::vector<pugi::xml_node> children_;
  String typeName_;
  String typeNamespace_;
  bool innerFailureReported_ = false;
};

HRESULT Deserialize(pugi::xml_node element, TextView typeName, IUnknown** object) {
  // Has to live until the object's own Deserialize returns, because that call can come back here
  // for its children.
  const NestingGuard nesting;
  if (nesting.TooDeep()) return ReportAt(element, kErrorXmlParse, u"is nested too deeply");
  const std::optional<GUID> classId = ClassOfTypeName(typeName);
  // An unknown name and a class without IXMLSerialize both end as null and get the same report.
  const auto made = classId ? CreateObject<IXMLSerialize>(*classId) : nullptr;
  if (!made) {
    return ReportAt(element, kErrorXmlParse, Format(u"is of the unknown type '%s'", typeName));
  }
  const auto data = MakeObject<XmlElementData>(element);
  const HRESULT result = made->Deserialize(data);
  if (SUCCEEDED(result)) return Answer(object, made);
  // A nested failure goes up unchanged, so that its report, which points to the deeper element,
  // isn't replaced by a vaguer one.
  return data->InnerFailureReported() ? result : ReportAt(element, result, u"cannot be read");
}

}  // namespace

HRESULT WriteXmlObject(pugi::xml_node element, IUnknown* object) {
  const IXMLSerializePtr serializable(object);
  // A null object is written as a null variant. One without IXMLSerialize goes on inside a
  // variant, leaving it to WriteXmlVariant to accept or refuse it.
  if (!serializable) return WriteXmlVariant(element, object ? Variant(object) : Variant::Null());
  const NestingGuard nesting;
  if (nesting.TooDeep()) return ReportAt(element, E_FAIL, u"is nested too deeply");
  RETURN_IF_FAILED(serializable->Serialize(MakeObject<XmlElementData>(element)));
  // Without a type, ReadXmlContent could not tell which class to create, so a Serialize that sets
  // none counts as failed.
  return XmlTypeOf(element).empty() ? ReportAt(element, E_FAIL, u"was given no type") : S_OK;
}

HRESULT ReadXmlObject(pugi::xml_node element, TextView typeName, IUnknown** object) {
  RETURN_IF_FAILED(ClearOut(object));
  if (IsXmlNil(element)) return S_OK;
  // The caller's type name is only a fallback; an element that states its type is read as that
  // type, even if the two differ.
  if (XmlTypeOf(element).empty()) return Deserialize(element, typeName, object);
  Variant content;
  RETURN_IF_FAILED(ReadXmlContent(element, &content));
  if (content.vt != VT_UNKNOWN) return ReportAt(element, kErrorXmlParse, u"holds no object");
  return Answer(object, content.punkVal);
}

HRESULT ReadXmlContent(pugi::xml_node element, VARIANT* value) {
  Variant content;
  const HRESULT result = ReadXmlVariant(element, content);
  RETURN_IF_FAILED(result);
  // A success other than S_OK means that the type is none of the plain values, so it is looked up
  // as a class instead.
  if (result == S_OK) return Answer(value, std::move(content));
  IUnknownPtr object;
  RETURN_IF_FAILED(Deserialize(element, FromUtf8(XmlTypeOf(element)), &object));
  return Answer(value, Variant(object));
}

}  // namespace morvath
