/*
 * Loads a whole document into a tree, then walks its elements in document order, so the stream is
 * not needed during the walk. Both load methods pass through `ReadFromString`, which drops the old
 * position; `OpenElement` then sets it to the document node, and `NextElement` must run once
 * before there is a name or a value to read.
 */
#include "morvath/components/xml/xml_reader.h"

#include "morvath/components/xml/xml_element_data.h"
#include "morvath/components/xml/xml_tree.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/bytes/persistence.h"

namespace morvath {
namespace {

const auto kRegistered = RegisterClass<XmlReader>(kXmlReaderClass);

}  // namespace

HRESULT XmlReader::ReadFrom(IStream* stream) {
  std::string bytes;
  RETURN_IF_FAILED(ReadToEnd(stream, &bytes));
  return ReadFromString(DecodeXml({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
}

HRESULT XmlReader::ReadFromString(TextView xml) {
  reached_ = {};
  return LoadXml(xml, tree_, IXMLReader::kId);
}

HRESULT XmlReader::OpenElement() {
  if (!DocumentElement()) return E_UNEXPECTED;
  reached_ = tree_.root();
  return S_OK;
}

// The walk goes down into children before siblings: `<a>x<b/></a>` gives a, then b, then S_FALSE.
// The position is null after the end, so further calls keep giving S_FALSE until `OpenElement`.
HRESULT XmlReader::NextElement() {
  do {
    reached_ = NextNode(reached_, tree_);
  } while (reached_ && reached_.type() != pugi::node_element);
  return reached_ ? S_OK : S_FALSE;
}

HRESULT XmlReader::CloseElement() {
  reached_ = {};
  return S_OK;
}

HRESULT XmlReader::get_LocalName(BSTR* name) {
  RETURN_IF_FAILED(ClearOut(name));
  if (reached_.type() != pugi::node_element) return E_UNEXPECTED;
  return Answer(name, FromUtf8(LocalPart(reached_.name())));
}

HRESULT XmlReader::ReadValue(VARIANT* value) {
  RETURN_IF_FAILED(ClearOut(value));
  return reached_.type() == pugi::node_element ? ReadXmlContent(reached_, value) : E_UNEXPECTED;
}

}  // namespace morvath
