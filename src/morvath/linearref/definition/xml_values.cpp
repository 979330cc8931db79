/*
 * Turns attribute texts into GUIDs, numbers and flags, and walks the child elements of an element.
 * The number parsers strip white space and sign themselves, read as far as the digits go and
 * ignore the rest. A text they can't use ends in a fallback, not an exception. The element
 * functions work the other way: a null element or a failed call throws, so a broken document is
 * not mistaken for a missing value.
 */
#include "morvath/linearref/definition/xml_values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "morvath/linearref/definition/lrs_failures.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"

namespace morvath::VettorLocationReferencing::VettorXMLUtils {
namespace {

constexpr size_t kBracelessGuidLength = 36;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// The white space of the C library's conversions.
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

size_t SkipSpace(const String& text) {
  size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at;
}

/// The ASCII text from `from` on, up to the first unit that is not ASCII.
std::string AsciiFrom(const String& text, size_t from) {
  std::string ascii;
  // Stopping at the first unit from 0x80 up keeps the narrowing exact: U+0135 cut to a byte would
  // be 0x35, the digit 5.
  for (size_t at = from; at < text.size() && text[at] < 0x80; ++at) {
    ascii.push_back(static_cast<char>(text[at]));
  }
  return ascii;
}

}  // namespace

GUID ParseGuidValue(const String& text) {
  GUID guid{};
  if (text.empty()) return guid;
  if (text.size() == kBracelessGuidLength &&
      SUCCEEDED(QELT_CLSIDFromString(u"{" + text + u"}", &guid))) {
    return guid;
  }
  // Clears whatever a failed first attempt may have written before the text is tried as it stands,
  // which is also the path for a braced text.
  guid = GUID{};
  if (FAILED(QELT_CLSIDFromString(text, &guid))) guid = GUID{};
  return guid;
}

int32_t ParseIntValue(const String& text, int32_t fallback) {
  if (text.empty()) return fallback;
  size_t at = SkipSpace(text);
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  int64_t value = 0;
  const size_t firstDigit = at;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    value = value * 10 + (text[at] - u'0');
    // Checked after each digit, so the product can't overflow 64 bits. One past the maximum is let
    // through because the sign is applied later: "-2147483648" is valid, while "2147483648" is
    // turned down by the range check below.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return fallback;
  }
  if (at == firstDigit) return fallback;
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return fallback;
  }
  return static_cast<int32_t>(value);
}

double ParseDoubleValue(const String& text) {
  if (text.empty() || text == u"NaN") return kNaN;
  // std::from_chars takes no leading white space, plus sign or 0x prefix, so all three are removed
  // first: "+0x1A" becomes "1A" in hexadecimal and gives 26.
  std::string number = AsciiFrom(text, SkipSpace(text));
  bool negative = false;
  if (!number.empty() && (number[0] == '+' || number[0] == '-')) {
    negative = number[0] == '-';
    number.erase(0, 1);
  }
  auto format = std::chars_format::general;
  if (number.size() > 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X')) {
    number.erase(0, 2);
    format = std::chars_format::hex;
  }
  double value = 0;
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), value, format);
  if (error != std::errc() || end == number.data()) return kNaN;
  return negative ? -value : value;
}

String GetAttributeValue(IXMLDOMElement* element, const String& name) {
  if (!element) ThrowResult(E_POINTER);
  Variant value;
  ThrowOnFailure(element->getAttribute(name, &value));
  // A missing attribute comes back as a variant that is no string, so it reads the same as one
  // with an empty text.
  return value.vt == VT_BSTR && value.bstrVal ? String(BstrView(value.bstrVal)) : String();
}

bool GetBoolAttributeValue(IXMLDOMElement* element, const String& name, bool fallback) {
  const String text = GetAttributeValue(element, name);
  if (text == u"true") return true;
  if (text == u"false") return false;
  return fallback;
}

void ForEachChildElement(IXMLDOMElement* parent, const ChildElementHandler& handler) {
  if (!parent) ThrowResult(E_POINTER);
  IXMLDOMNodeListPtr children;
  ThrowOnFailure(parent->get_childNodes(&children));
  if (!children) return;
  int32_t length = 0;
  ThrowOnFailure(children->get_length(&length));
  // The count is taken once while the list is live, so a handler that adds or removes children of
  // the parent shifts the indexes still to come.
  for (int32_t index = 0; index < length; ++index) {
    IXMLDOMNodePtr node;
    ThrowOnFailure(children->get_item(index, &node));
    if (!node) continue;
    DOMNodeType type = NODE_ELEMENT;
    ThrowOnFailure(node->get_nodeType(&type));
    if (type != NODE_ELEMENT) continue;
    const IXMLDOMElementPtr element(node);
    if (!element) continue;
    BString tagName;
    ThrowOnFailure(element->get_nodeName(&tagName));
    handler(element.Get(), String(tagName.View()));
  }
}

}  // namespace morvath::VettorLocationReferencing::VettorXMLUtils
