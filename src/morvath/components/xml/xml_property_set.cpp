/*
 * Keeps properties as elements of an XML tree and addresses them by XPath, relative to the root
 * element. Each lookup goes through Evaluate; when a write finds no element, SelectOrMake turns to
 * MakePath, which creates elements but understands only plain steps such as 'a/b[2]'.
 * CollectLeaves lists properties with paths of that same form. Streams, XML serialization and
 * cloning carry the document as a whole. Changes set a dirty flag, which InitNew, Load and, on
 * request, Save clear.
 */
#include "morvath/model/xml/xml_property_set.h"

#include <map>
#include <vector>

#include "morvath/components/xml/xml_tree.h"
#include "morvath/core/persistence/xml_form.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/streams/persist_stream_init.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"

namespace morvath {
namespace {

// Written by Serialize and registered for the class below; the two must agree for a serialized
// object to be created again.
constexpr char16_t kTypeName[] = u"XmlPropertySet";
constexpr int16_t kStreamVersion = 1;
/// Keeps a stray position in a path from making elements without end.
constexpr int32_t kHighestPosition = 100'000;

HRESULT RefusePath(TextView path) {
  return ReportError(E_INVALIDARG, IXmlPropertySet::kId, Format(u"'%s' is no valid path.", path));
}

/// A step of a path along which elements can be made: "attr" or "attr[3]".
struct Step {
  std::string name;
  int32_t position;
};

// Splits 'b[3]' into the name 'b' and position 3, while a plain 'b' means position 1. 'b[0]',
// 'b[x]' and 'b[3' give nothing.
std::optional<Step> ParseStep(TextView step) {
  const size_t bracket = step.find(u'[');
  std::optional<int32_t> position = 1;
  if (bracket != step.npos) {
    // Also keeps the length below from wrapping round: with both brackets present, the step is at
    // least two characters longer than the index of the first.
    if (!step.ends_with(u']')) return std::nullopt;
    position = ParseInt32(step.substr(bracket + 1, step.size() - bracket - 2));
  }
  const TextView name = step.substr(0, bracket);
  // An empty optional compares as less than any number, so position < 1 also catches text that
  // isn't a number, and the dereference below is reached only with a value.
  if (!IsXmlName(name) || position < 1 || position > kHighestPosition) return std::nullopt;
  return Step{ToUtf8(name), *position};
}

// Steps through the siblings of one name and appends those that are missing: 'b[3]' under a parent
// with a single b adds two and returns the second of them. The result is a real node as long as
// position is at least 1, which ParseStep ensures.
pugi::xml_node FindOrMakeChild(pugi::xml_node parent, const Step& step) {
  const char* name = step.name.c_str();
  pugi::xml_node child;
  for (int32_t i = 0; i < step.position; ++i) {
    child = child ? child.next_sibling(name) : parent.child(name);
    if (!child) child = parent.append_child(name);
  }
  return child;
}

/// Null, with nothing made, for a path with any other kind of step.
pugi::xml_node MakePath(pugi::xml_node root, TextView path) {
  // Parses every step before making any, so a bad step at the end of a path leaves no half-made
  // branch behind.
  std::vector<Step> steps;
  for (const String& text : Split(path, u'/')) {
    const std::optional<Step> step = ParseStep(text);
    // The added 1 stands for the root element. If the limit were 10, nine steps would pass and a
    // tenth would be refused.
    if (!step || std::ssize(steps) + 1 >= kXmlDepthLimit) return {};
    steps.push_back(*step);
  }
  for (const Step& step : steps) root = FindOrMakeChild(root, step);
  return root;
}

// A null variant becomes empty text. A value without a text form, or with characters that XML
// cannot hold, is refused.
HRESULT TextOfValue(const VARIANT& value, std::string& utf8) {
  const std::optional<String> text = value.vt == VT_NULL ? String() : ToText(value);
  if (!text || !IsXmlText(*text)) return E_INVALIDARG;
  utf8 = ToUtf8(*text);
  return S_OK;
}

// The two lists run in parallel: values[i] belongs to paths[i].
struct Properties {
  std::vector<String> paths;
  std::vector<Variant> values;
};

/// Collects the elements below `parent` that hold no further elements.
void CollectLeaves(pugi::xml_node parent, const std::string& prefix, Properties& leaves) {
  const auto isElement = [](pugi::xml_node node) { return node.type() == pugi::node_element; };
  std::map<std::string_view, int> seen;
  for (const pugi::xml_node child : parent.children()) {
    if (!isElement(child)) continue;
    std::string path = prefix + child.name();
    // Only repeats get a position, so children a, b, a become 'a', 'b' and 'a[2]'. Elements that
    // aren't leaves are counted too, because positions in XPath count them.
    if (const int position = ++seen[child.name()]; position > 1) {
      path.append("[").append(std::to_string(position)).append("]");
    }
    // An element with child elements is just a step in longer paths; text of its own isn't listed,
    // though GetProperty can read it. An empty element is a leaf with an empty value.
    if (child.find_child(isElement)) {
      CollectLeaves(child, path + "/", leaves);
    } else {
      leaves.paths.push_back(FromUtf8(path));
      leaves.values.emplace_back(FromUtf8(OwnTextOf(child)));
    }
  }
}

class XmlPropertySet final
    : public Implements<IXmlPropertySet2, IPropertySet, IPersistStreamInit, IClone, IXMLSerialize> {
 public:
  // Creates the root element that the path methods start from.
  XmlPropertySet() { InitNew(); }

  // IXmlPropertySet2

  HRESULT get_IsNew(VARIANT_BOOL* isNew) override { return Answer(isNew, !Root().first_child()); }

  HRESULT SetPropertyX(TextView path, const VARIANT& value) override {
    std::string text;
    std::vector<pugi::xml_node> elements;
    // Converted before SelectOrMake, so that a refused value neither creates elements nor marks
    // the object dirty.
    RETURN_IF_FAILED(TextOfValue(value, text));
    RETURN_IF_FAILED(SelectOrMake(path, elements));
    pugi::xml_node element = elements.front();
    while (const pugi::xml_node old = element.find_child(IsTextNode)) element.remove_child(old);
    // The loop above takes out text only, so child elements stay. Empty text is skipped because
    // setting it would add a text node with nothing in it.
    if (!text.empty()) element.text().set(text.c_str());
    return S_OK;
  }

  HRESULT DeleteProperty(TextView path) override {
    const HRESULT result = RemoveProperty(path);
    // Turns the S_FALSE that RemoveProperty gives for no match into S_OK.
    return FAILED(result) ? result : S_OK;
  }

  HRESULT get_CountX(TextView path, int32_t* count) override {
    std::vector<pugi::xml_node> elements;
    RETURN_IF_FAILED(ClearOut(count));
    RETURN_IF_FAILED(Select(path, elements));
    return Answer(count, static_cast<int32_t>(elements.size()));
  }

  HRESULT SetAttribute(TextView path, TextView attribute, const VARIANT& value) override {
    if (!IsXmlName(attribute)) return E_INVALIDARG;
    std::string text;
    std::vector<pugi::xml_node> elements;
    RETURN_IF_FAILED(TextOfValue(value, text));
    RETURN_IF_FAILED(SelectOrMake(path, elements));
    const std::string name = ToUtf8(attribute);
    // Changes every match, unlike SetPropertyX, which changes the first. The attribute is appended
    // where missing because set_value does nothing on a null handle.
    for (pugi::xml_node element : elements) {
      if (!element.attribute(name.c_str())) element.append_attribute(name.c_str());
      element.attribute(name.c_str()).set_value(text.c_str());
    }
    return S_OK;
  }

  HRESULT GetXml(TextView path, BSTR* xml) override {
    RETURN_IF_FAILED(ClearOut(xml));
    // An empty path gives the whole document, including anything outside the root element, whereas
    // '.' gives the root element alone.
    if (path.empty()) return Answer(xml, Xml());
    std::vector<pugi::xml_node> elements;
    RETURN_IF_FAILED(Select(path, elements));
    return elements.empty() ? S_FALSE : Answer(xml, FromUtf8(XmlOf(elements.front())));
  }

  HRESULT SetXml(TextView xml) override {
    // Parses into a separate tree, so text that fails to load leaves the current content in place.
    pugi::xml_document tree;
    RETURN_IF_FAILED(LoadXml(xml, tree, IXmlPropertySet2::kId));
    tree_ = std::move(tree);
    dirty_ = true;
    return S_OK;
  }

  // IPropertySet

  HRESULT get_Count(int32_t* count) override {
    return Answer(count, static_cast<int32_t>(Leaves().paths.size()));
  }

  HRESULT GetProperty(TextView name, VARIANT* value) override {
    pugi::xpath_node_set nodes;
    RETURN_IF_FAILED(ClearOut(value));
    RETURN_IF_FAILED(Evaluate(name, nodes));
    if (nodes.empty()) return E_FAIL;
    // A path can also pick an attribute, as in 'b/@id'. If several nodes match, the first in
    // document order is read, so the 'a' listed by CollectLeaves means the first a.
    const pugi::xml_attribute attribute = nodes[0].attribute();
    return Answer(value, FromUtf8(attribute ? attribute.value() : OwnTextOf(nodes[0].node())));
  }

  HRESULT GetAllProperties(IStringArray** names, IVariantArray** values) override {
    RETURN_IF_FAILED(ClearOut(names, values));
    const Properties leaves = Leaves();
    const IStringArrayPtr paths = MakeStringArray(leaves.paths);
    const IVariantArrayPtr texts = MakeVariantArray(leaves.values);
    // Checked before either array is handed out, so the caller gets both or neither.
    if (!paths || !texts) return E_OUTOFMEMORY;
    Answer(names, paths);
    return Answer(values, texts);
  }

  HRESULT SetProperty(TextView name, const VARIANT& value) override {
    return SetPropertyX(name, value);
  }

  HRESULT RemoveProperty(TextView name) override {
    std::vector<pugi::xml_node> elements;
    RETURN_IF_FAILED(Select(name, elements));
    if (elements.empty()) return S_FALSE;
    // From the end, so that an element goes before the one that holds it.
    for (auto element = elements.rbegin(); element != elements.rend(); ++element) {
      // The root is emptied but kept, attributes included, because later paths need it as their
      // starting point.
      if (*element == Root()) {
        element->remove_children();
      } else {
        element->parent().remove_child(*element);
      }
    }
    dirty_ = true;
    return S_OK;
  }

  // IPersistStreamInit

  HRESULT InitNew() override {
    tree_.reset();
    tree_.append_child("metadata");
    dirty_ = false;
    return S_OK;
  }

  HRESULT GetClassID(GUID* classId) override { return Answer(classId, kXmlPropertySetClass); }
  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }

  HRESULT Load(IStream* stream) override {
    StreamReader in(stream);
    String xml;
    in.ReadVersion(kStreamVersion);
    RETURN_IF_FAILED(in.Read(xml).Result());
    RETURN_IF_FAILED(SetXml(xml));
    // Has to follow SetXml, which marks the object dirty.
    dirty_ = false;
    return S_OK;
  }

  HRESULT Save(IStream* stream, bool clearDirty) override {
    RETURN_IF_FAILED(StreamWriter(stream).Write(kStreamVersion, Xml()).Result());
    if (clearDirty) dirty_ = false;
    return S_OK;
  }

  HRESULT GetSizeMax(uint64_t* size) override {
    // Must match what Save writes. With 100 UTF-16 units of text this is 2 + 4 + 200 = 206 bytes.
    return Answer(size, sizeof kStreamVersion + sizeof(uint32_t) + Xml().size() * sizeof(char16_t));
  }

  // IClone

  HRESULT Clone(IClone** clone) override {
    const auto copy = MakeObject<XmlPropertySet>();
    // Copies the nodes, so the two objects share none. The clone isn't dirty, as its constructor
    // left the flag false.
    copy->tree_.reset(tree_);
    return Answer(clone, copy);
  }

  HRESULT Assign(IClone* source) override {
    const auto* other = ImplementationOf<XmlPropertySet>(source);
    if (!other) return source ? E_INVALIDARG : E_POINTER;
    // reset clears the target before it copies, so assigning an object to itself would lose its
    // content.
    if (other != this) tree_.reset(other->tree_);
    dirty_ = true;
    return S_OK;
  }

  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override {
    const auto* document = ImplementationOf<XmlPropertySet>(other);
    // Compares the written text, so the same attributes in another order make two documents
    // unequal.
    return Answer(equal, document && XmlOf(document->tree_) == XmlOf(tree_));
  }

  HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override {
    return Answer(identical, IsSameObject(other, AsUnknown()));
  }

  // IXMLSerialize

  HRESULT Serialize(IXMLSerializeData* data) override {
    return XmlFormWriter(data, kTypeName).Write(u"XmlDoc", Xml()).Result();
  }

  HRESULT Deserialize(IXMLSerializeData* data) override {
    String xml;
    RETURN_IF_FAILED(XmlFormReader(data).Require(u"XmlDoc", xml).Result());
    return SetXml(xml);
  }

 private:
  pugi::xml_node Root() const { return tree_.document_element(); }
  String Xml() const { return FromUtf8(XmlOf(tree_)); }

  Properties Leaves() const {
    Properties leaves;
    CollectLeaves(Root(), "", leaves);
    return leaves;
  }

  /// The nodes come in document order.
  HRESULT Evaluate(TextView path, pugi::xpath_node_set& nodes) const {
    try {
      nodes = Root().select_nodes(path.empty() ? "." : ToUtf8(path).c_str());
    } catch (const pugi::xpath_exception&) {
      // Turns pugixml's exception for a malformed path into an HRESULT, as exceptions must not
      // leave a COM method.
      return RefusePath(path);
    }
    // A query result isn't sorted by itself, and both taking the first match and the backward walk
    // in RemoveProperty depend on the order.
    nodes.sort();
    return S_OK;
  }

  HRESULT Select(TextView path, std::vector<pugi::xml_node>& elements) const {
    pugi::xpath_node_set nodes;
    RETURN_IF_FAILED(Evaluate(path, nodes));
    for (const pugi::xpath_node& found : nodes) {
      // For an attribute match node() is null, so attributes drop out here: get_CountX gives 0 for
      // 'b/@id'.
      if (found.node().type() == pugi::node_element) elements.push_back(found.node());
    }
    return S_OK;
  }

  /// Gives at least one element, which the caller is about to change.
  HRESULT SelectOrMake(TextView path, std::vector<pugi::xml_node>& elements) {
    RETURN_IF_FAILED(Select(path, elements));
    // Existing matches come first, so any XPath that finds an element can be written to. Only
    // without a match must the path consist of plain steps, and MakePath's null then becomes a
    // refusal.
    if (elements.empty()) elements.push_back(MakePath(Root(), path));
    if (!elements.front()) return RefusePath(path);
    dirty_ = true;
    return S_OK;
  }

  pugi::xml_document tree_;
  bool dirty_ = false;
};

const auto kRegistered = RegisterClass<XmlPropertySet>(kXmlPropertySetClass);
const bool kNamed = RegisterTypeName(kTypeName, kXmlPropertySetClass);

}  // namespace
}  // namespace morvath
