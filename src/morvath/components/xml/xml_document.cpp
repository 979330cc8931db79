/*
 * Offers a part of the MSXML document interfaces on top of pugixml. Document parses text into a
 * tree, and the nodes and lists reached from it are small objects made on demand, each pairing a
 * pugixml handle with a shared pointer to the tree, since a handle alone keeps nothing alive.
 * Objects from one load share that tree, so a change made through one shows through the others.
 * Document also keeps the error of its last load for get_parseError.
 */
#include "morvath/model/xml/xml_document.h"

#include <memory>
#include <vector>

#include "morvath/components/values/accessors.h"
#include "morvath/components/xml/xml_tree.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

/// A node, and the tree that it keeps alive.
struct TreeNode {
  // Must be declared before node, whose initializer reads it. A default-made TreeNode is the root
  // of a fresh, empty document.
  std::shared_ptr<pugi::xml_document> tree = std::make_shared<pugi::xml_document>();
  pugi::xml_node node = tree->root();
};

IXMLDOMNodePtr MakeNode(TreeNode place);

struct NodeKind {
  DOMNodeType type;
  const char* name;  ///< Null when the node has a name of its own.
};

// An XML declaration counts as a processing instruction. The default takes in the document root
// and also a null handle.
NodeKind KindOf(pugi::xml_node node) {
  switch (node.type()) {
    case pugi::node_element:
      return {NODE_ELEMENT, nullptr};
    case pugi::node_pcdata:
      return {NODE_TEXT, "#text"};
    case pugi::node_cdata:
      return {NODE_CDATA_SECTION, "#cdata-section"};
    case pugi::node_comment:
      return {NODE_COMMENT, "#comment"};
    case pugi::node_pi:
    case pugi::node_declaration:
      return {NODE_PROCESSING_INSTRUCTION, nullptr};
    case pugi::node_doctype:
      return {NODE_DOCUMENT_TYPE, "#document-type"};
    default:
      return {NODE_DOCUMENT, "#document"};
  }
}

/// The children that a node had when it was asked, without the white space between them.
class NodeList final : public Implements<IXMLDOMNodeList> {
 public:
  explicit NodeList(const TreeNode& parent) : tree_(parent.tree) {
    for (const pugi::xml_node child : parent.node.children()) {
      // Dropping blank text here keeps length and index in step: an element, a line break and
      // another element give a length of 2, with the second element at index 1.
      if (!IsBlankText(child)) nodes_.push_back(child);
    }
  }

  HRESULT get_length(int32_t* length) override { return AnswerCount(length, nodes_); }

  HRESULT get_item(int32_t index, IXMLDOMNode** node) override {
    RETURN_IF_FAILED(ClearOut(node));
    if (index < 0 || index >= std::ssize(nodes_)) return S_FALSE;
    return Answer(node, MakeNode({tree_, nodes_[index]}));
  }

 private:
  std::shared_ptr<pugi::xml_document> tree_;
  std::vector<pugi::xml_node> nodes_;
};

/// What nodes of every kind have in common, whichever interface they implement.
class NodeBase : public qelt::Unknown {
 public:
  explicit NodeBase(TreeNode where = {}) : place(std::move(where)) {}

  // Public because appendChild reads it from another object, whose interface may differ from its
  // own.
  TreeNode place;
};

template <class Interface>
class Node : public Implements<NodeBase, Interface> {
 public:
  using Implements<NodeBase, Interface>::Implements;
  using NodeBase::place;

  HRESULT get_nodeType(DOMNodeType* type) override { return Answer(type, KindOf(place.node).type); }

  HRESULT get_nodeName(BSTR* name) override {
    // pugixml has no names for text, comments and the like, so a fixed one stands in. Elements and
    // processing instructions answer with their own.
    const char* fixed = KindOf(place.node).name;
    return Answer(name, FromUtf8(fixed ? fixed : place.node.name()));
  }

  // Joins the node's own value, which is empty for an element, with the text found below it, and
  // trims only the joined result: ' a ' followed by a child with 'b ' gives 'a b'.
  HRESULT get_text(BSTR* text) override {
    std::string all = place.node.value();
    for (pugi::xml_node below = place.node; (below = NextNode(below, place.node));) {
      if (IsTextNode(below)) all += below.value();
    }
    return Answer(text, Trim(FromUtf8(all)));
  }

  HRESULT get_xml(BSTR* xml) override { return Answer(xml, FromUtf8(XmlOf(place.node))); }

  HRESULT get_childNodes(IXMLDOMNodeList** children) override {
    return Answer(children, MakeObject<NodeList>(place));
  }

  // Copies the child with all that is below it instead of moving it, so the caller's object still
  // refers to the original and later changes to that don't reach the copy. The child may belong to
  // another tree. A node of a kind that this one cannot hold is refused.
  HRESULT appendChild(IXMLDOMNode* child) override {
    const auto* source = ImplementationOf<NodeBase>(child);
    return source && place.node.append_copy(source->place.node) ? S_OK : E_INVALIDARG;
  }
};

class Element final : public Node<IXMLDOMElement> {
 public:
  using Node::Node;

  HRESULT getAttribute(TextView name, VARIANT* value) override {
    const pugi::xml_attribute attribute = place.node.attribute(ToUtf8(name).c_str());
    // A missing attribute gives a null variant and S_FALSE, an empty one an empty string and S_OK,
    // so callers can tell them apart.
    RETURN_IF_FAILED(Answer(value, attribute ? FromUtf8(attribute.value()) : Variant::Null()));
    return attribute ? S_OK : S_FALSE;
  }
};

// Picks the class by node type, so that elements come out with IXMLDOMElement, which
// get_documentElement relies on.
IXMLDOMNodePtr MakeNode(TreeNode place) {
  if (place.node.type() == pugi::node_element) return MakeObject<Element>(std::move(place));
  return MakeObject<Node<IXMLDOMNode>>(std::move(place));
}

class ParseError final : public Implements<IXMLDOMParseError> {
 public:
  explicit ParseError(XmlParseError error) : error_(std::move(error)) {}

  HRESULT get_reason(BSTR* reason) override { return Answer(reason, error_.reason); }
  HRESULT get_srcText(BSTR* text) override { return Answer(text, error_.sourceLine); }
  HRESULT get_line(int32_t* line) override { return Answer(line, error_.line); }
  HRESULT get_linepos(int32_t* position) override { return Answer(position, error_.position); }

 private:
  XmlParseError error_;
};

class Document final : public Node<IXMLDOMDocument2> {
 public:
  HRESULT loadXML(TextView xml, VARIANT_BOOL* loaded) override {
    RETURN_IF_FAILED(ClearOut(loaded));
    // Starts a new tree instead of clearing the shared one, so nodes handed out earlier keep
    // theirs. The document lets go of its old content even when the new text fails to parse.
    place = {};
    error_ = ParseXml(xml, *place.tree, documentTypes_);
    *loaded = ToVariantBool(!error_);
    // Malformed text is no COM failure: the caller gets S_FALSE and a false flag, and finds the
    // details through get_parseError.
    return error_ ? S_FALSE : S_OK;
  }

  HRESULT get_parseError(IXMLDOMParseError** error) override {
    RETURN_IF_FAILED(ClearOut(error));
    return error_ ? Answer(error, MakeObject<ParseError>(*error_)) : S_FALSE;
  }

  HRESULT get_documentElement(IXMLDOMElement** element) override {
    RETURN_IF_FAILED(ClearOut(element));
    const pugi::xml_node root = place.tree->document_element();
    return root ? Answer(element, MakeNode({place.tree, root})) : S_FALSE;
  }

  HRESULT setProperty(TextView name, const VARIANT& value) override {
    const std::optional<bool> prohibit = ToBool(value);
    if (name != u"ProhibitDTD" || !prohibit) return E_INVALIDARG;
    // Takes effect at the next loadXML and stays in force for later ones; a tree that is already
    // loaded is not checked again.
    documentTypes_ = *prohibit ? DocumentTypes::kRefused : DocumentTypes::kAccepted;
    return S_OK;
  }

 private:
  DocumentTypes documentTypes_ = DocumentTypes::kRefused;
  std::optional<XmlParseError> error_;
};

const auto kRegistered = RegisterClass<Document>(kXmlDocumentClass);

}  // namespace
}  // namespace morvath
