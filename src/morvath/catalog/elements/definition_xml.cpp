/*
 * Cleans, searches and upgrades the XML of stored definitions. RemoveDTD and PrepareXml load the
 * text into a DOM document and let XmlWithout build a second one that lacks the unwanted top-level
 * nodes; S_FALSE from it means that nothing had to go, and the caller's original is then kept.
 * GetElementValue uses a forward reader instead, and UpgradeDefinitionNamespace works on the raw
 * bytes without parsing them.
 */
#include "morvath/catalog/elements/definition_xml.h"

#include <algorithm>
#include <initializer_list>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/sources.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/xml/xml_document.h"
#include "morvath/model/xml/xml_serialize.h"
#include "morvath/model/xml/xml_streams.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/message.h"

namespace morvath::KivCoreUtil {
namespace {

constexpr Message kParseFailure{3404, u"%1 (line: %2!d!, position: %3!d!, text:%4)"};
constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;

HRESULT CreateDocument(IXMLDOMDocument2Ptr& document) {
  RETURN_IF_FAILED(CreateObject(kXmlDocumentClass, &document));
  // MSXML 6 refuses a document type declaration by default. Without this setting a document that
  // has one would fail to load, and the declaration could not be taken out.
  return document->setProperty(u"ProhibitDTD", Variant(false));
}

/// The XML of a document without its top-level nodes of some types; S_FALSE when it has none.
HRESULT XmlWithout(IXMLDOMDocument& document, std::initializer_list<DOMNodeType> types, BSTR* xml) {
  IXMLDOMDocument2Ptr rest;
  RETURN_IF_FAILED(CreateDocument(rest));
  IXMLDOMNodeListPtr nodes;
  RETURN_IF_FAILED(document.get_childNodes(&nodes));
  bool leftOut = false;
  RETURN_IF_FAILED(ForEachIndex(ValueOf(nodes, &IXMLDOMNodeList::get_length), [&](int32_t index) {
    IXMLDOMNodePtr node;
    RETURN_IF_FAILED(nodes->get_item(index, &node));
    const bool unwanted = std::ranges::count(types, ValueOf(node, &IXMLDOMNode::get_nodeType)) > 0;
    leftOut |= unwanted;
    return unwanted ? S_OK : rest->appendChild(node);
  }));
  // S_FALSE leaves `xml` unset, so callers have to test for S_OK and not just for success.
  return leftOut ? rest->get_xml(xml) : S_FALSE;
}

String DescribeParseError(IXMLDOMDocument* document) {
  using Error = IXMLDOMParseError;
  const IXMLDOMParseErrorPtr error = ObjectOf(document, &IXMLDOMDocument::get_parseError);
  if (!error) return {};
  return FormatNumbered(kParseFailure, TextOf(error, &Error::get_reason),
                        ValueOf(error, &Error::get_line), ValueOf(error, &Error::get_linepos),
                        TextOf(error, &Error::get_srcText));
}

}  // namespace

bool RemoveDTD(TextView xml, String& result) {
  IXMLDOMDocument2Ptr document;
  VARIANT_BOOL loaded = VARIANT_FALSE;
  if (FAILED(CreateDocument(document)) || FAILED(document->loadXML(xml, &loaded))) return false;
  BString rest;
  // A document without a declaration gives S_FALSE here and so ends in false, like a text that
  // can't be parsed.
  if (!loaded || XmlWithout(*document, {NODE_DOCUMENT_TYPE}, &rest) != S_OK) return false;
  result = rest;
  return true;
}

HRESULT PrepareXml(VARIANT& xml) {
  // Null, empty and other types pass through as a success, so a caller may hand over any stored
  // value.
  if (xml.vt != VT_BSTR && xml.vt != kByteArray) return S_OK;
  IXMLStreamPtr stream;
  BString text;
  RETURN_IF_FAILED(CreateObject(kXmlStreamClass, &stream));
  // Takes the text form as well as the bytes; from here on both are handled as one string.
  RETURN_IF_FAILED(stream->LoadFromBytes(xml));
  RETURN_IF_FAILED(stream->SaveToString(&text));

  IXMLDOMDocument2Ptr document;
  RETURN_IF_FAILED(CreateDocument(document));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  if (const HRESULT result = document->loadXML(text, &loaded); FAILED(result)) {
    return FdaCoreUtil::ChainError(result, kXmlLoadErrorSource);
  }
  // Malformed XML is no failed HRESULT for loadXML, which answers S_FALSE and clears `loaded`. The
  // parser's description is added to the error here.
  if (!loaded) {
    return FdaCoreUtil::ChainError(kErrorXmlParse, kXmlLoadErrorSource,
                                   DescribeParseError(document));
  }

  // In the DOM the XML declaration counts as a processing instruction, so the first type covers it
  // too.
  const HRESULT stripped =
      XmlWithout(*document, {NODE_PROCESSING_INSTRUCTION, NODE_DOCUMENT_TYPE}, &text);
  if (stripped != S_OK) return FAILED(stripped) ? stripped : S_OK;
  Variant prepared(text);
  // The value keeps its type: a text stays a text, and a byte array is encoded again from the
  // shortened text.
  if (xml.vt == kByteArray) {
    RETURN_IF_FAILED(stream->LoadFromString(text));
    RETURN_IF_FAILED(stream->SaveToBytes(&prepared));
  }
  // The first write to the caller's value; the returns above leave it untouched. VariantCopy frees
  // the old content.
  return VariantCopy(&xml, prepared);
}

HRESULT GetElementValue(TextView xml, TextView elementName, VARIANT* value) {
  if (xml.empty() || elementName.empty()) return E_INVALIDARG;
  if (!value) return E_POINTER;
  IXMLReaderTextPtr input;
  RETURN_IF_FAILED(CreateObject(kXmlReaderClass, &input));
  RETURN_IF_FAILED(input->ReadFromString(xml));
  const IXMLReaderPtr reader(input);
  RETURN_IF_FAILED(reader->OpenElement());
  while (reader->NextElement() == S_OK) {
    BString name;
    RETURN_IF_FAILED(reader->get_LocalName(&name));
    // The namespace prefix plays no part, as local names are compared. The first match ends the
    // search.
    if (name.CompareNoCase(elementName) == 0) return reader->ReadValue(value);
  }
  return reader->CloseElement();
}

HRESULT UpgradeDefinitionNamespace(IRow* row, int32_t fieldIndex) {
  if (!row) return E_POINTER;
  Variant stored;
  RETURN_IF_FAILED(row->get_Value(fieldIndex, &stored));
  std::string xml(BytesOf(stored).begin(), BytesOf(stored).end());
  const std::string older = ToUtf8(kXmlNamespace94);
  // Searching through c_str() ends at the first null byte, so a namespace behind one isn't found.
  // The bytes behind it are still written back, since the replacement works on the whole string.
  const size_t match = std::string_view(xml.c_str()).find(older);
  if (match == xml.npos) return S_OK;

  // The two namespaces may differ in length; replace moves the rest of the text accordingly.
  // Further occurrences stay as they are.
  xml.replace(match, older.size(), ToUtf8(c_bstr_xml_ns_qelt));
  return row->put_Value(fieldIndex,
                        Variant::Bytes({reinterpret_cast<const uint8_t*>(xml.data()), xml.size()}));
}

}  // namespace morvath::KivCoreUtil
