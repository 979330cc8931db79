/*
 * Checks how stored or supplied XML is made fit for use: a document type is removed, text and
 * bytes are prepared, one element's value is read, and an older namespace is replaced. Inputs are
 * given as text or as raw bytes in a chosen encoding, and results are compared whole. The failing
 * inputs also check that the caller's value stays as it was.
 */
#include "morvath/catalog/elements/definition_xml.h"

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/persistence/xml_form.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/general.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/stub_class.h"

namespace morvath::KivCoreUtil {
namespace {

template <class Unit>
Variant BytesOfText(std::basic_string_view<Unit> text) {
  // The size is in bytes and leaves out the terminator: u"<a>" gives 6 bytes, "<a>" gives 3.
  return Variant::Bytes(
      {reinterpret_cast<const uint8_t*>(text.data()), text.size() * sizeof(Unit)});
}

TEST(DefinitionXml, RemovesOnlyADocumentType) {
  String result = u"untouched";
  EXPECT_FALSE(RemoveDTD(u"<?xml version=\"1.0\"?><a/>", result));
  EXPECT_FALSE(RemoveDTD(u"<!DOCTYPE a><a>", result));
  EXPECT_EQ(result, u"untouched");
  EXPECT_TRUE(
      RemoveDTD(u"<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM 'a.dtd'><a><b/> <c/></a>", result));
  EXPECT_EQ(result, u"<?xml version=\"1.0\"?><a><b/> <c/></a>");
}

TEST(DefinitionXml, PreparesTextAndBytes) {
  const Variant plainUtf16 = BytesOfText<char16_t>(u"<a  b='é'/>");
  // In the cases with a declaration, text loses its prolog but keeps the comment, and bytes come
  // out as UTF-8. Without one, even UTF-16 bytes and double spaces stay as they are.
  const std::pair<Variant, Variant> cases[] = {
      {u"<?xml version='1.0'?><?pi x?><!DOCTYPE a><!--c--><a/>", u"<!--c--><a/>"},
      {u"<a  />", u"<a  />"},
      {plainUtf16, plainUtf16},
      {BytesOfText<char16_t>(u"<?xml version='1.0'?><a>é</a>"), BytesOfText<char>("<a>é</a>")},
      {BytesOfText<char>("<?xml version='1.0' encoding='iso-8859-1'?><a>\xE9</a>"),
       BytesOfText<char>("<a>é</a>")},
      {5, 5},
  };
  for (auto [value, prepared] : cases) {
    EXPECT_EQ(PrepareXml(value), S_OK);
    EXPECT_EQ(value, prepared);
  }

  Variant damaged(u"<a>\n<b></a>");
  EXPECT_EQ(PrepareXml(damaged), kErrorXmlParse);
  // Line and position count from 1: the name in the mismatched end tag is the sixth character of
  // the second line.
  EXPECT_TRUE(TakeErrorText().find("(line: 2, position: 6, text:<b></a>)") != std::string::npos);
  EXPECT_EQ(damaged, Variant(u"<a>\n<b></a>"));
}

TEST(DefinitionXml, FindsTheRequiredClientVersionOnlyWhenThereIsOne) {
  const auto table = CreateObject<IDEDatasetStorage>(kDETableClass);
  for (const TextView version : {u"", u"13.1"}) {
    BString xml;
    Variant value;
    table->put_RequiredClientVersion(version);
    ASSERT_OK(ObjectToXml(table, &xml));
    EXPECT_EQ(GetElementValue(xml, u"requiredVornastClientVersion", &value), S_OK);
    EXPECT_EQ(value, version.empty() ? Variant() : Variant(version));
  }
}

TEST(DefinitionXml, UpgradesTheFirstOlderNamespaceOnly) {
  const auto table = MakeObject<StubClass>(
      MakeFields({MakeOIDField(u"OID"), MakeField(u"Definition", qeltFieldTypeXML)}));
  const IRowPtr row = table->Fetch(1);
  const std::string older = ToUtf8(kXmlNamespace94), newer = ToUtf8(c_bstr_xml_ns_qelt);
  // These bytes are not well-formed XML, so the replacement can't depend on parsing them. The
  // second namespace must stay old.
  ASSERT_OK(row->put_Value(1, BytesOfText<char>("<" + older + " " + older)));
  ASSERT_OK(UpgradeDefinitionNamespace(row, 1));
  EXPECT_EQ(ValueAt(row, 1), BytesOfText<char>("<" + newer + " " + older));
}

}  // namespace
}  // namespace morvath::KivCoreUtil
