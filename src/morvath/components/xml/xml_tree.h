#pragma once

#include <optional>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

// What the XML classes share. Trees hold UTF-8. Only the predefined entities are ever expanded.

namespace morvath {

inline constexpr int kXmlDepthLimit = 256;

struct XmlParseError {
  String reason;
  String sourceLine;
  int32_t line = 1;
  int32_t position = 1;
};

enum class DocumentTypes { kAccepted, kRefused };

/// Replaces the tree by that of the text, white space included. A failure leaves it empty.
std::optional<XmlParseError> ParseXml(TextView xml, pugi::xml_document& tree,
                                      DocumentTypes documentTypes = DocumentTypes::kAccepted);

/// As `ParseXml`, with the failure chained as `kErrorXmlParse` of the interface.
HRESULT LoadXml(TextView xml, pugi::xml_document& tree, const GUID& iid);

/// The XML of a node and all below it, with no white space added.
std::string XmlOf(pugi::xml_node node);

/// The text of XML bytes, which are UTF-16, UTF-8, or ISO 8859-1 when they declare that.
String DecodeXml(std::span<const uint8_t> bytes);

/// The text directly inside an element.
std::string OwnTextOf(pugi::xml_node element);

/// The node after `node` in document order, staying below `top`; null after the last.
pugi::xml_node NextNode(pugi::xml_node node, pugi::xml_node top);

/// A name without its namespace prefix.
std::string_view LocalPart(std::string_view name);

bool IsTextNode(pugi::xml_node node);
bool IsBlankText(pugi::xml_node node);
bool IsXmlName(TextView name);

/// Whether XML allows every character of the text.
bool IsXmlText(TextView text);

}  // namespace morvath
