/*
 * Turns an object into an XML document and back. Both ways of reading meet in `ReadDocument`: one
 * parses text into a tree of its own, the other borrows the tree that an `XmlReader` has already
 * loaded.
 */
#include "morvath/components/xml/xml_element_data.h"
#include "morvath/components/xml/xml_reader.h"
#include "morvath/components/xml/xml_tree.h"
#include "morvath/components/xml/xml_values.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/xml/xml_serialize.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"

namespace morvath {
namespace {

class XmlSerializer final : public Implements<IXMLSerializer> {
 public:
  HRESULT SaveToString(IUnknown* object, BSTR* xml) override {
    RETURN_IF_FAILED(ClearOut(xml));
    if (!object) return E_POINTER;
    pugi::xml_document tree;
    // A provisional name. The final one is the local part of the root's `xsi:type`, which is
    // looked up after `WriteXmlObject` has run.
    pugi::xml_node root = tree.append_child("Object");
    DeclareXmlNamespaces(root);
    RETURN_IF_FAILED(WriteXmlObject(root, object));
    root.set_name(std::string(XmlTypeOf(root)).c_str());
    *xml = BString::FromUtf8(XmlOf(root)).Detach();
    return S_OK;
  }

  HRESULT LoadFromString(TextView xml, IUnknown** object) override {
    RETURN_IF_FAILED(ClearOut(object));
    pugi::xml_document tree;
    RETURN_IF_FAILED(LoadXml(xml, tree, IXMLSerializer::kId));
    return ReadDocument(tree.document_element(), object);
  }

  HRESULT ReadObject(IXMLReader* reader, IUnknown** object) override {
    RETURN_IF_FAILED(ClearOut(object));
    // The tree is not reachable through `IXMLReader`, so the class itself is needed. Reading
    // starts at the document element, wherever the reader's walk stands.
    const auto* source = ImplementationOf<XmlReader>(reader);
    if (!source || !source->DocumentElement()) return E_INVALIDARG;
    return ReadDocument(source->DocumentElement(), object);
  }

 private:
  static HRESULT ReadDocument(pugi::xml_node root, IUnknown** object) {
    RETURN_IF_FAILED(ReadXmlObject(root, FromUtf8(LocalPart(root.name())), object));
    // A read that succeeds without giving an object becomes an error here, so S_OK implies a
    // non-null result.
    return *object ? S_OK : ReportAt(root, kErrorXmlParse, u"holds no object");
  }
};

const auto kRegistered = RegisterClass<XmlSerializer>(kXmlSerializerClass);

}  // namespace
}  // namespace morvath
