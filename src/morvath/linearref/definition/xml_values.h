#pragma once

// Reading the linear-referencing metadata: attribute texts turned into values, and the child
// elements of an element handed one by one to a handler. The parsers never fail; a failure of the
// document object model is thrown as its HRESULT.

#include <cstdint>
#include <functional>

#include "morvath/model/xml/xml_document.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorLocationReferencing::VettorXMLUtils {

/// A GUID with or without its braces; the null GUID for an empty text or one that is no GUID.
GUID ParseGuidValue(const String& text);

/// The decimal integer at the start of the text, after white space and an optional sign; the
/// fallback when there is none or it does not fit 32 bits.
int32_t ParseIntValue(const String& text, int32_t fallback);

/// The number at the start of the text, after white space; NaN for an empty text, "NaN", a text
/// without a number at its start, or one beyond the range of a double.
double ParseDoubleValue(const String& text);

/// The attribute's text; empty when the element has no such attribute.
String GetAttributeValue(IXMLDOMElement* element, const String& name);

/// True for exactly "true", false for exactly "false", and the fallback for anything else.
bool GetBoolAttributeValue(IXMLDOMElement* element, const String& name, bool fallback);

using ChildElementHandler = std::function<void(IXMLDOMElement* child, const String& tagName)>;

/// Calls the handler with each child element and its tag name, in document order; other nodes are
/// skipped. An empty handler throws std::bad_function_call once there is a child to hand it.
void ForEachChildElement(IXMLDOMElement* parent, const ChildElementHandler& handler);

}  // namespace morvath::VettorLocationReferencing::VettorXMLUtils
