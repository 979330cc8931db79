#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IXMLDOMNodeList;

/// The node types of the document object model, by their standard numbers.
enum DOMNodeType : int32_t {
  NODE_ELEMENT = 1,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_PROCESSING_INSTRUCTION = 7,  ///< The XML declaration is one.
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
};

/// A node keeps the tree that it belongs to alive, also after its document has loaded another.
struct IXMLDOMNode : IUnknown {
  static constexpr GUID kId = "{CCBE3A88-0FBD-483F-9668-16683C050D6F}"_guid;

  virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  virtual HRESULT get_nodeName(BSTR* name) = 0;
  /// The text of the node and all below it, without the white space around it.
  virtual HRESULT get_text(BSTR* text) = 0;
  virtual HRESULT get_xml(BSTR* xml) = 0;
  virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
  /// Appends a copy of the node, which may belong to another document.
  virtual HRESULT appendChild(IXMLDOMNode* child) = 0;
};
using IXMLDOMNodePtr = ComPtr<IXMLDOMNode>;

struct IXMLDOMNodeList : IUnknown {
  static constexpr GUID kId = "{636EAC90-389B-4D88-8AFC-935114DE25F2}"_guid;

  virtual HRESULT get_length(int32_t* length) = 0;
  /// S_FALSE and null for an index outside the list.
  virtual HRESULT get_item(int32_t index, IXMLDOMNode** node) = 0;
};
using IXMLDOMNodeListPtr = ComPtr<IXMLDOMNodeList>;

struct IXMLDOMElement : Extends<IXMLDOMNode> {
  static constexpr GUID kId = "{46D06A2A-4246-4FC9-9EB5-A11592E8146F}"_guid;

  /// The attribute's text; S_FALSE and VT_NULL when the element has none of that name.
  virtual HRESULT getAttribute(TextView name, VARIANT* value) = 0;
};
using IXMLDOMElementPtr = ComPtr<IXMLDOMElement>;

/// Why a text is not XML, and where. Lines and positions count from 1.
struct IXMLDOMParseError : IUnknown {
  static constexpr GUID kId = "{A270CBBA-6DD2-4724-AF40-77BABB6219A0}"_guid;

  virtual HRESULT get_reason(BSTR* reason) = 0;
  /// The text of the line at fault.
  virtual HRESULT get_srcText(BSTR* text) = 0;
  virtual HRESULT get_line(int32_t* line) = 0;
  virtual HRESULT get_linepos(int32_t* position) = 0;
};
using IXMLDOMParseErrorPtr = ComPtr<IXMLDOMParseError>;

/// A document is loaded at once, is never validated, and never reads an external entity.
struct IXMLDOMDocument : Extends<IXMLDOMNode> {
  static constexpr GUID kId = "{2933BF81-7B36-11D2-B20E-00C04F983E60}"_guid;

  /// A text that does not parse gives S_FALSE, an empty document and a parse error.
  virtual HRESULT loadXML(TextView xml, VARIANT_BOOL* loaded) = 0;
  /// S_FALSE and null when the last text parsed.
  virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
  /// S_FALSE and null for an empty document.
  virtual HRESULT get_documentElement(IXMLDOMElement** element) = 0;
};
using IXMLDOMDocumentPtr = ComPtr<IXMLDOMDocument>;

struct IXMLDOMDocument2 : Extends<IXMLDOMDocument> {
  static constexpr GUID kId = "{82D12668-4AC0-4CE0-98F7-26EFECCB0259}"_guid;

  /// The one property is "ProhibitDTD", true at first: refuse a document type declaration.
  virtual HRESULT setProperty(TextView name, const VARIANT& value) = 0;
};
using IXMLDOMDocument2Ptr = ComPtr<IXMLDOMDocument2>;

}  // namespace morvath
