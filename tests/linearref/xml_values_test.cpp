/*
 * Checks how attribute texts and child elements of an XML document become typed values. The
 * parsers take plain text and answer what they cannot read with a zero GUID, the caller's default
 * or NaN, so a reader gets a value in each case tried here. The attribute and child-element tests
 * first load a small document through RootOf and work on its root.
 */
#include "morvath/linearref/definition/xml_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "morvath/model/class_ids/serialization.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"

namespace morvath::VettorLocationReferencing::VettorXMLUtils {
namespace {

IXMLDOMElementPtr RootOf(TextView xml) {
  const auto document = CreateObject<IXMLDOMDocument>(kXmlDocumentClass);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  EXPECT_EQ(document->loadXML(xml, &loaded), S_OK);
  IXMLDOMElementPtr root;
  EXPECT_EQ(document->get_documentElement(&root), S_OK);
  return root;
}

TEST(XmlValues, ParsesGuidsWithOrWithoutBraces) {
  const GUID id = NewGuid();
  const String braced = GuidToText(id);
  EXPECT_EQ(ParseGuidValue(braced), id);
  // The braced text has 38 characters; Mid(1, 36) cuts off both braces.
  EXPECT_EQ(ParseGuidValue(braced.Mid(1, 36)), id);
  EXPECT_EQ(ParseGuidValue(u""), GUID{});
  EXPECT_EQ(ParseGuidValue(u"not a guid"), GUID{});
  // This text has the length of a GUID without braces, so the length alone must not be enough.
  EXPECT_EQ(ParseGuidValue(String(36, u'x')), GUID{});
}

// Leading spaces are skipped and reading stops at the first character that is no digit, so " 12a"
// gives 12. Without digits, or outside 32 bits, the default 7 comes back: -2147483648 still fits,
// 2147483648 does not.
TEST(XmlValues, ParsesIntegersLikeTheCLibrary) {
  const struct {
    const char16_t* text;
    int32_t value;
  } cases[] = {{u"", 7},           {u" 42", 42},        {u"42x", 42},
               {u"x42", 7},        {u"12345678901", 7}, {u"-2147483648", -2147483648},
               {u"2147483648", 7}, {u"+5", 5},          {u"-", 7},
               {u" 12a", 12}};
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseIntValue(text, 7), value) << ToUtf8(text);
}

TEST(XmlValues, ParsesNumbersOrGivesNaN) {
  // "1e999" overflows a double and gives NaN here, not infinity.
  for (const char16_t* text : {u"", u"NaN", u"abc", u"1e999", u"-"}) {
    EXPECT_TRUE(std::isnan(ParseDoubleValue(text))) << ToUtf8(text);
  }
  EXPECT_EQ(ParseDoubleValue(u"1.5x"), 1.5);
  EXPECT_EQ(ParseDoubleValue(u"  -2.25"), -2.25);
  EXPECT_EQ(ParseDoubleValue(u"+1e3"), 1000);
  EXPECT_EQ(ParseDoubleValue(u"0x10"), 16);
}

TEST(XmlValues, ReadsAttributesAndFlags) {
  const auto root = RootOf(u"<a T='true' F='false' C='True' D='1' E='' S=' x '/>");
  EXPECT_EQ(GetAttributeValue(root, u"S"), u" x ");
  EXPECT_EQ(GetAttributeValue(root, u"Missing"), u"");
  EXPECT_EQ(GetAttributeValue(root, u"s"), u"");  // names keep their case
  // Running with both defaults separates a value that was read from one that fell back: exactly
  // "true" and "false" ignore the default, and the other texts return it.
  for (const bool fallback : {false, true}) {
    EXPECT_TRUE(GetBoolAttributeValue(root, u"T", fallback));
    EXPECT_FALSE(GetBoolAttributeValue(root, u"F", fallback));
    for (const char16_t* other : {u"C", u"D", u"E", u"Missing"}) {
      EXPECT_EQ(GetBoolAttributeValue(root, other, fallback), fallback) << ToUtf8(other);
    }
  }
}

TEST(XmlValues, HandsOverOnlyChildElements) {
  const auto root = RootOf(u"<a>text<!-- note --><b/><?pi x?><c><d/></c></a>");
  std::vector<String> tags;
  ForEachChildElement(root, [&](IXMLDOMElement* child, const String& tag) {
    EXPECT_TRUE(child);
    tags.push_back(tag);
  });
  EXPECT_EQ(tags, (std::vector<String>{u"b", u"c"}));

  // An empty std::function throws when it is called, so this shows the handler runs for a child
  // element. The root with text alone has none, and the same empty handler goes unnoticed.
  EXPECT_THROW(ForEachChildElement(root, ChildElementHandler()), std::bad_function_call);
  ForEachChildElement(RootOf(u"<a>only text</a>"), ChildElementHandler());  // nothing to hand over
}

}  // namespace
}  // namespace morvath::VettorLocationReferencing::VettorXMLUtils
