/*
 * Checks XML from four sides: objects saved to their XML form and read back, the reader, the
 * writer together with the document object, and the property set edited by path. The object tests
 * share Sample, which the XmlForm fixture registers both by class id and by type name. The reader
 * tests load a string, call OpenElement and then step with NextElement before they read a value.
 * Where the place of a fault matters, a test checks the error text as well as the result, and
 * takes that text right after the failing call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "morvath/core/persistence/blobs.h"
#include "morvath/core/persistence/xml_form.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/xml/xml_document.h"
#include "morvath/model/xml/xml_property_set.h"
#include "morvath/model/xml/xml_streams.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "support/errors.h"

namespace morvath {
namespace {

// The inner object may itself be a Sample, which lets a test nest objects as deeply as it likes.
struct Sample final : Implements<IXMLSerialize> {
  HRESULT Serialize(IXMLSerializeData* data) override {
    XmlFormWriter out(data, u"Sample");
    return out.Write(u"Id", id).Write(u"Value", values).Write(u"Inner", inner).Result();
  }
  HRESULT Deserialize(IXMLSerializeData* data) override {
    XmlFormReader in(data);
    // Require turns a missing Id into an error that names it. The names have to match those in
    // Serialize, or a saved object would not read back.
    return in.Require(u"Id", id).Read(u"Value", values).Read(u"Inner", inner).Result();
  }

  int16_t id = 0;
  std::vector<Variant> values;
  IUnknownPtr inner;
};

class XmlForm : public testing::Test {
  // Members are initialised in the order they are declared, so the class id has to come before the
  // two registrations that use it.
  const GUID classId_ = NewGuid();
  const ClassRegistration registration_ = RegisterClass<Sample>(classId_);
  const bool named_ = RegisterTypeName(u"Sample", classId_);
};

TEST_F(XmlForm, KeepsEveryValueAndItsType) {
  const auto sample = MakeObject<Sample>();
  sample->id = -7;
  sample->inner = NewBlob(std::vector<uint8_t>{1, 2, 3});  // has only a stream form
  // The values are picked for what text tends to lose. The sum 0.1 + 0.2 needs 17 significant
  // digits to come back exactly, and the single space and the line break must survive white space
  // handling. The text with a null inside is given its length of 11, since the null would
  // otherwise end it. XML can hold neither that null nor the lone surrogate after it, so the form
  // must write them in some other way.
  sample->values = {Variant(),
                    Variant::Null(),
                    int16_t{3},
                    std::numeric_limits<int64_t>::max(),
                    0.1f,
                    0.1 + 0.2,
                    -HUGE_VAL,
                    true,
                    Variant::Date(45000.123456789),
                    u"",
                    u" ",
                    u"<a & b>\r\n\U0001F30D",
                    TextView(u"zero\0 and \xD800", 11),
                    Variant::Bytes(std::vector<uint8_t>{0, 255}),
                    Variant::Array(std::vector<double>{1.5, 2})};
  Variant stored;
  ASSERT_OK(ObjectToStoredXml(sample, &stored));
  // A zero byte after the '<' means UTF-16 with the low byte first, and no byte order mark stands
  // before it.
  EXPECT_EQ(BytesOf(stored)[0], '<');
  EXPECT_EQ(BytesOf(stored)[1], 0);

  IUnknownPtr object;
  ASSERT_OK(ObjectFromXml(stored, &object));
  const Sample* read = ImplementationOf<Sample>(object);
  EXPECT_EQ(read->id, -7);
  EXPECT_EQ(read->values, sample->values);
  EXPECT_TRUE(AreEqualObjects(read->inner, sample->inner));
}

TEST_F(XmlForm, SaysWhereTheDamageIs) {
  // The first text nests plain elements 100000 deep. The second nests 200 objects, each with a
  // valid Id, so that depth is the only thing wrong with it.
  String deep, deepObjects = u"<Sample>";
  for (int i = 0; i < 100000; ++i) deep += u"<a>";
  for (int i = 0; i < 100000; ++i) deep += u"</a>";
  for (int i = 0; i < 200; ++i) deepObjects += u"<Id>1</Id><Inner xsi:type='Sample'>";
  for (int i = 0; i < 200; ++i) deepObjects += u"</Inner>";
  const std::pair<String, TextView> cases[] = {
      {u"<Sample>\n <Id>1</Di></Sample>", u"line 2, position 9"},
      {u"<Sample/><Sample/>", u"More than one"},
      {u"<Sample/>x", u"Text outside"},
      {u"", u"No document element"},
      {u"<Sample/>", u"Id is missing"},
      {u"<Sample><Id>1x</Id></Sample>", u"/Sample/Id"},
      {u"<Sample><Id>70000</Id></Sample>", u"out of range"},
      {u"<Sample><Id>1</Id><Inner xsi:type='Odd'/></Sample>", u"/Sample/Inner"},
      {deep, u"too deeply"},
      {deepObjects + u"</Sample>", u"too deeply"},
  };
  for (const auto& [xml, where] : cases) {
    IUnknownPtr object;
    EXPECT_TRUE(FAILED(ObjectFromXml(Variant(xml), &object))) << xml.Left(60);
    // A failed read must leave no half-built object behind, even when the fault lies deep inside
    // it.
    EXPECT_FALSE(object);
    const String text = FromUtf8(TakeErrorText());
    EXPECT_TRUE(Contains(text, where)) << text;
  }
}

// The entity names a local file, and the expected value of c is the reference as written, which
// shows that the file was not opened for it. The prefix of b is not declared, yet its local name
// is still read.
TEST(XmlReader, WalksInDocumentOrderAndReadsNoEntity) {
  const auto reader = CreateObject<IXMLReader>(kXmlReaderClass);
  ASSERT_OK(IXMLReaderTextPtr(reader)->ReadFromString(
      u"<!DOCTYPE a [<!ENTITY x SYSTEM "
      u"'file:///etc/passwd'>]><a><p:b><c>&x;</c></p:b><d>1</d></a>"));
  ASSERT_OK(reader->OpenElement());
  String walked;
  // The first NextElement gives the root itself. Elements that hold only other elements have an
  // empty value, and d follows c although it lies one level higher.
  while (reader->NextElement() == S_OK) {
    Variant value;
    ASSERT_OK(reader->ReadValue(&value));
    walked += TextOf(reader, &IXMLReader::get_LocalName) + u"=" + TextOf(value) + u" ";
  }
  EXPECT_EQ(walked, u"a= b= c=&x; d=1 ");
}

TEST(XmlReader, RefusesAReferenceToACharacterThatXmlForbids) {
  const auto reader = CreateObject<IXMLReader>(kXmlReaderClass);
  // Gives "refused" only when loading fails, so a bad reference has to be found while the text is
  // loaded and not when the value is read.
  const auto read = [&](TextView xml) {
    Variant value;
    if (FAILED(IXMLReaderTextPtr(reader)->ReadFromString(xml))) return String(u"refused");
    reader->OpenElement();
    reader->NextElement();
    reader->ReadValue(&value);
    return String(TextOf(value));
  };
  // References count only in text and attribute values. In an instruction, a comment or a CDATA
  // section the same characters are plain text, and the result of expanding &amp; is not expanded
  // again.
  const std::pair<TextView, TextView> accepted[] = {
      {u"<a>x&#9;&#x1F600;&#65;</a>", u"x\t\U0001F600A"},
      {u"<?p &#0;?><a><!-- &#0; --><![CDATA[&#1;]]></a>", u"&#1;"},
      {u"<a>&amp;#0;</a>", u"&#0;"},
  };
  for (const auto& [xml, value] : accepted) {
    EXPECT_EQ(read(xml), value) << String(xml) << TakeErrorText();
  }
  // The position is that of the ampersand: in the first case it follows the three characters of
  // the start tag and the x, which gives 5. 0x110000 is one past the last code point, and the last
  // number does not fit in 32 bits.
  const std::pair<TextView, TextView> refused[] = {
      {u"<a>x&#0;y</a>", u"line 1, position 5"},
      {u"<a b='&#x1;'/>", u"line 1, position 7"},
      {u"<a>&#xD800;</a>", u"position 4"},
      {u"<a>&#xFFFF;</a>", u"position 4"},
      {u"<a>&#x110000;</a>", u"position 4"},
      {u"<a>\n&#99999999999;</a>", u"line 2, position 1"},
  };
  for (const auto& [xml, where] : refused) {
    EXPECT_EQ(read(xml), u"refused") << String(xml);
    const String text = FromUtf8(TakeErrorText());
    EXPECT_TRUE(Contains(text, u"does not allow") && Contains(text, where)) << text;
  }
}

TEST(XmlWriter, WritesWhatADocumentReadsBack) {
  const auto stream = CreateObject<IXMLStream>(kXmlStreamClass);
  const auto writer = CreateObject<IXMLWriter>(kXmlWriterClass);
  // A parser turns a raw line break in an attribute into a space, so the writer has to escape \r
  // and \n for this text to come back unchanged.
  const XmlAttribute message[] = {{u"Text", u"\"é\" <&>\r\n"}};
  ASSERT_OK(writer->WriteTo(IStreamPtr(stream)));
  ASSERT_OK(writer->WriteStartTag(u"Log", {}, VARIANT_FALSE));
  ASSERT_OK(writer->WriteStartTag(u"Line", message, VARIANT_TRUE));
  // A name with a space is refused before anything reaches the stream, otherwise Log would not
  // have exactly one child below.
  EXPECT_EQ(writer->WriteStartTag(u"a b", {}, VARIANT_TRUE), E_INVALIDARG);
  // Log was started without being closed, so the document loads only if this call closes it.
  ASSERT_OK(writer->EndDocument());

  const auto document = CreateObject<IXMLDOMDocument>(kXmlDocumentClass);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  ASSERT_EQ(document->loadXML(TextOf(stream, &IXMLStream::SaveToString), &loaded), S_OK);
  const auto root = ObjectOf(document, &IXMLDOMDocument::get_documentElement);
  // The second load fails and returns S_FALSE. The root taken before it must still give its
  // children afterwards.
  EXPECT_EQ(document->loadXML(u"<!DOCTYPE a><a/>", &loaded), S_FALSE);  // the old nodes live on
  const auto lines = ObjectOf(root, &IXMLDOMNode::get_childNodes);
  ASSERT_EQ(ValueOf(lines, &IXMLDOMNodeList::get_length), 1);
  IXMLDOMNodePtr line;
  Variant text;
  ASSERT_OK(lines->get_item(0, &line));
  ASSERT_OK(IXMLDOMElementPtr(line)->getAttribute(u"Text", &text));
  EXPECT_EQ(text, Variant(message[0].value));
}

TEST(XmlPropertySet, EditsByPathAndPersists) {
  const auto document = CreateObject<IXmlPropertySet2>(kXmlPropertySetClass);
  // Missing elements are created on the way: asking for attr[2] in an empty document makes an
  // empty first attr as well, as the expected XML shows.
  ASSERT_OK(document->SetPropertyX(u"info/attr[2]/name", Variant(u"a<b")));
  ASSERT_OK(document->SetPropertyX(u"gone/inner", Variant(5)));
  ASSERT_OK(document->SetAttribute(u"info/attr[name]", u"Sync", Variant(u"TRUE")));
  // The second path matches a node inside the first match, so it must do no harm that the parent
  // may already be gone.
  ASSERT_OK(document->DeleteProperty(u"gone | gone/inner"));
  // No element can be created from a condition on an attribute. The call must also leave no "new"
  // element behind, which the XML below confirms.
  EXPECT_EQ(document->SetPropertyX(u"new/x[@a='1']", Variant(1)), E_INVALIDARG);
  EXPECT_EQ(document->DeleteProperty(u"info["), E_INVALIDARG);
  BString xml;
  ASSERT_OK(document->GetXml({}, &xml));
  EXPECT_EQ(xml,
            u"<metadata><info><attr/><attr Sync=\"TRUE\"><name>a&lt;b</name></attr></info>"
            u"</metadata>");

  const auto stream = NewBlob();
  IPropertySetPtr fromStream;
  ASSERT_OK(SaveObject(stream, document));
  // Saving leaves the position behind the written bytes, so loading has to start from the
  // beginning again.
  stream->Seek(0, STREAM_SEEK_SET, nullptr);
  ASSERT_OK(LoadObject(stream, &fromStream));
  Variant sync;
  ASSERT_OK(fromStream->GetProperty(u"info/attr/@Sync", &sync));
  EXPECT_EQ(sync, Variant(u"TRUE"));

  IUnknownPtr fromXml;
  ASSERT_OK(ObjectToXml(document, &xml));
  ASSERT_OK(ObjectFromXml(Variant(xml), &fromXml));
  EXPECT_TRUE(AreEqualObjects(document, fromXml));
}

}  // namespace
}  // namespace morvath
