/*
 * Checks the JSON writer, reader, object and array classes by driving them through their COM
 * interfaces and comparing texts, values and result codes. Writer tests build a text call by call
 * and fetch it with `Written`. Object and array tests parse or build a value, look members up, and
 * write it out again. Several tests make the full round trip, so an error on either the writing or
 * the reading side shows up as a difference. Result codes matter throughout: S_FALSE stands for
 * "not there or not of that kind", while failures have their own codes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>

#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_reader.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/number_text.h"
#include "support/errors.h"
#include "support/json_objects.h"

namespace morvath {
namespace {

// Asks the writer for its output interface and returns the text so far. It can be called while
// objects and arrays are still open, which the mark and stream tests rely on.
String Written(IJSONWriter* writer) {
  return TextOf(IJSONWriterOutputPtr(writer), &IJSONWriterOutput::get_Text);
}

// The calls build one object and the whole text is compared at the end, so a refused call that
// left something behind would show as well.
TEST(JsonWriter, WritesEachKindOfValue) {
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  const IJSONDecimalWriterPtr decimals(writer);
  // With two decimals this comes out as [1.25,0,100,null]: -0.004 rounds to zero and loses its
  // minus sign, whole numbers get no decimal point, and NaN becomes null.
  const double vertex[] = {1.25, -0.004, 100, NAN};
  // The root has no parent to hold its name, so the name given here doesn't appear in the text.
  writer->StartObject(u"unused");
  // The name needs escaping as well as the text. The last unit is a high surrogate without a
  // partner and is written as U+FFFD.
  writer->WriteString(u"a\"", u"\\\n\x01é\U0001F30D\xD800");
  writer->StartArray(u"b");
  writer->WriteInt64({}, std::numeric_limits<int64_t>::min());
  // JSON has no infinity, so it is written as null.
  writer->WriteDouble({}, HUGE_VAL);
  // A float is written with the digits that identify it as a float, 0.1, and not with the longer
  // digits of its value widened to double.
  writer->WriteVariant({}, Variant(0.1f));
  writer->WriteVariant({}, Variant(NewBlob(std::vector<uint8_t>{'f', 'o'})));
  writer->WriteVariant({}, Variant());
  // 25569 is 1970-01-01 counted in days from 1899-12-30, and .5 is noon. With VARIANT_FALSE the
  // date becomes milliseconds since 1970, 0.5 * 86400000 = 43200000; with VARIANT_TRUE it becomes
  // ISO text.
  writer->WriteDate({}, 25569.5, VARIANT_FALSE);
  writer->WriteDate({}, 25569.5, VARIANT_TRUE);
  writer->WriteNumbers({}, vertex, 2);
  decimals->WriteDecimal({}, 120.4, 0);
  // A variant that holds an object can't be written as a value. Both this call and the EndObject
  // below, which doesn't match the open array, must fail without changing the text or the nesting.
  EXPECT_EQ(writer->WriteVariant({}, Variant(writer)), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(writer->EndObject(), E_UNEXPECTED);
  writer->EndArray();
  // Raw text is copied as it stands, so the spaces inside the brackets survive into the result.
  IJSONRawWriterPtr(writer)->WriteRaw(u"c", "[ 1 ]");
  ASSERT_OK(writer->EndObject());
  EXPECT_EQ(Written(writer),
            u"{\"a\\\"\":\"\\\\\\n\\u0001é\U0001F30D\uFFFD\",\"b\":[-9223372036854775808,null,0.1,"
            u"\"Zm8=\",null,43200000,\"1970-01-01T12:00:00\",[1.25,0,100,null],120],\"c\":[ 1 ]}");
}

/// A text as a JSON string holds it, worked out unit by unit.
std::u16string EscapedUnitByUnit(std::u16string_view text) {
  constexpr char16_t kHex[] = u"0123456789abcdef";
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // True only for a high surrogate directly followed by a low one. The length check comes before
    // the look at the next unit, so a high surrogate at the very end counts as alone.
    const bool pairs = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                       text[i + 1] < 0xE000;
    if (c == u'"' || c == u'\\') {
      out += {u'\\', c};
    } else if (c == u'\n') {
      out += u"\\n";
    } else if (c == u'\t') {
      out += u"\\t";
    } else if (c < u' ') {
      out += {u'\\', u'u', u'0', u'0', kHex[c >> 4], kHex[c & 15]};
    } else if (pairs) {
      // Copies both halves and steps past the low one, which would otherwise be taken for a lone
      // surrogate on the next round.
      out += {c, text[++i]};
    } else {
      // A surrogate that reaches this branch has no partner and is replaced; other units are
      // written as themselves, 0x7F and 0xFFFF included.
      out += c >= 0xD800 && c < 0xE000 ? u'\uFFFD' : c;
    }
  }
  return out;
}

// Names and texts are written eight plain units at a time where they can be: each kind of unit
// that is not written as itself, at every place of texts of every length around that, comes out as
// the text written unit by unit.
TEST(JsonWriter, WritesEveryTextAsItsUnitsOneByOne) {
  // The NUL entry needs its length spelled out, since a view made from the literal alone would end
  // before it and be empty.
  const std::u16string_view odd[] = {u"\"",           u"\\",         u"\n",     u"\t",
                                     u"\x01",         u"\x1F",       u"\x7F",   u"\u00e9",
                                     u"\u4E2D\u00e9", u"\U0001F30D", u"\xD800", u"\xDC00",
                                     u"\u8000",       {u"\0", 1},    u"\uFFFF"};
  for (size_t length = 0; length <= 40; ++length) {
    // `at` runs up to and including `length`, so the odd unit also stands first, last, and alone
    // when the length is 0.
    for (size_t at = 0; at <= length; ++at) {
      for (const std::u16string_view unit : odd) {
        std::u16string text;
        // Varied printable ASCII, where i = 14 gives 98 % 95 = 3, a '#'. Below 40 units the
        // pattern never reaches a quote or a backslash (the first quote would come at i = 41), so
        // the inserted unit is the only one that may need special treatment.
        for (size_t i = 0; i < length; ++i) text += static_cast<char16_t>(u' ' + (i * 7) % 95);
        text.insert(at, unit);
        // In a block of its own size, so that a read past its end is caught.
        const auto units = std::make_unique<char16_t[]>(text.size());
        std::ranges::copy(text, units.get());
        const TextView view(units.get(), text.size());
        const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
        writer->StartObject({});
        // The same view serves as name and as text, so both ways of writing must give the same
        // escaping.
        ASSERT_OK(writer->WriteString(view, view));
        ASSERT_OK(writer->EndObject());
        const std::u16string expected = EscapedUnitByUnit(text);
        EXPECT_EQ(Written(writer), u"{\"" + expected + u"\":\"" + expected + u"\"}")
            << length << " " << at << " " << ToUtf8(unit);
      }
    }
  }
}

TEST(JsonWriter, FormatsOneMemberOnALine) {
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  writer->put_Formatted(VARIANT_TRUE);
  // One space for each level of nesting. The empty object in the array stays {} on its line and
  // isn't opened over two.
  writer->put_Indent(1);
  ASSERT_OK(ParseJsonObject(uR"({"a":[1,{}],"b":true})")->ToJSON({}, writer));
  EXPECT_EQ(Written(writer), u"{\n \"a\": [\n  1,\n  {}\n ],\n \"b\": true\n}");
}

TEST(JsonWriter, TakesBackWhatWasWrittenSinceAMark) {
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  const IJSONWriterMarksPtr marks(writer);
  ASSERT_TRUE(marks);
  writer->StartObject({});
  // Three marks at different depths: just after the opening brace, after the first member, and
  // inside the array `b`.
  JsonWriterMark empty, afterA, inside;
  ASSERT_OK(marks->Mark(&empty));
  writer->WriteInteger(u"a", 1);
  ASSERT_OK(marks->Mark(&afterA));
  writer->StartArray(u"b");
  writer->WriteString({}, u"x");
  ASSERT_OK(marks->Mark(&inside));
  writer->StartObject({});
  // Drops the object opened since the mark and makes the array the innermost level again. The null
  // that follows gets its comma, so the mark also brings back whether a value came before.
  EXPECT_EQ(marks->RollBack(inside), S_OK);
  writer->WriteNull({});
  writer->EndArray();
  EXPECT_EQ(Written(writer), uR"({"a":1,"b":["x",null])");
  EXPECT_EQ(marks->RollBack(inside), E_INVALIDARG);  // deeper than the text is now

  // Goes back across the whole array `b`, closed or not, so `c` follows `a` directly.
  ASSERT_OK(marks->RollBack(afterA));
  writer->WriteBoolean(u"c", VARIANT_TRUE);
  EXPECT_EQ(Written(writer), uR"({"a":1,"c":true)");
  // Nothing stood in the object at this mark, so `d` must come out without a comma before it.
  ASSERT_OK(marks->RollBack(empty));
  writer->WriteInteger(u"d", 2);
  writer->EndObject();
  EXPECT_EQ(Written(writer), uR"({"d":2})");
  EXPECT_EQ(marks->RollBack(afterA), E_INVALIDARG);  // behind the text

  // What reached a stream, or was laid out on lines, is not taken back.
  const auto formatted = CreateObject<IJSONWriter>(kJSONWriterClass);
  formatted->put_Formatted(VARIANT_TRUE);
  const auto streamed = CreateObject<IJSONWriter>(kJSONWriterClass);
  streamed->WriteTo(NewBlob());
  for (const auto& other : {formatted, streamed}) {
    other->StartObject({});
    // Starts at 1 so that the check below proves Mark resets it even when it answers S_FALSE.
    JsonWriterMark mark{.length = 1};
    EXPECT_EQ(IJSONWriterMarksPtr(other)->Mark(&mark), S_FALSE);
    EXPECT_EQ(mark.length, 0u);
    // Such a writer refuses to roll back even to the mark it has just filled in itself.
    EXPECT_EQ(IJSONWriterMarksPtr(other)->RollBack(mark), E_UNEXPECTED);
  }
}

TEST(JsonWriter, HandsOutWhatReachedItsStream) {
  const std::string before = "x";
  const auto stream = NewBlob({reinterpret_cast<const uint8_t*>(before.data()), before.size()});
  // Puts the position behind the "x" already there, so the writer's output is appended. That byte
  // belongs to the stream and must not turn up in the writer's own text.
  stream->Seek(0, STREAM_SEEK_END, nullptr);
  const auto features = CreateObject<IJSONWriter>(kJSONWriterClass);
  ASSERT_OK(features->WriteTo(stream));
  features->StartArray({});
  features->StartObject({});
  features->WriteString(u"a", u"é");
  features->EndObject();
  // The array is still open here: the text can be read back from the stream halfway, and writing
  // goes on afterwards.
  EXPECT_EQ(Written(features), String(uR"([{"a":"é"})"));
  features->EndArray();
  EXPECT_EQ(Written(features), String(uR"([{"a":"é"}])"));

  // This is a view and not a copy, so nothing more is written to `features` while it is in use.
  std::string_view utf8;
  ASSERT_OK(IJSONWriterOutputPtr(features)->get_Utf8(&utf8));
  const auto main = CreateObject<IJSONWriter>(kJSONWriterClass);
  main->StartObject({});
  ASSERT_OK(IJSONRawWriterPtr(main)->WriteRaw(u"features", utf8));
  main->EndObject();
  EXPECT_EQ(Written(main), String(uR"({"features":[{"a":"é"}]})"));
  const std::span<const uint8_t> bytes = BlobBytes(stream);
  // The stream holds the earlier byte followed by exactly the UTF-8 bytes that the writer handed
  // out.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), before + std::string(utf8));
}

TEST(Json, EveryDoubleReadsBackExactlyThroughAStream) {
  // Edge cases first: negative zero, 2^63, which is one more than an int64 can hold, a value well
  // beyond that, the smallest subnormal, and 2^53 + 2.
  std::vector<double> numbers{-0.0, 0x1p63, 1.2345678901234567e20, 5e-324, 9007199254740994.0};
  // The fixed seed gives the same numbers on every run. Random bit patterns cover all exponents;
  // infinities and NaN are left out because JSON has no number for them.
  for (std::mt19937_64 random(1); numbers.size() < 20000;) {
    if (const auto any = std::bit_cast<double>(random()); std::isfinite(any))
      numbers.push_back(any);
  }
  const auto stream = NewBlob();
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  writer->WriteTo(stream);
  writer->StartObject({});
  for (int i = 0; const double number : numbers) writer->WriteDouble(NumberToText(i++), number);
  ASSERT_OK(writer->EndObject());

  const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
  IJSONObjectPtr object;
  stream->Seek(0, STREAM_SEEK_SET, nullptr);
  ASSERT_OK(reader->ReadFrom(stream));
  ASSERT_OK(reader->ReadObject(&object));
  // Member 7 goes back in at the end, so from here on the position of a member no longer matches
  // its name, and the lookups below must still find each one.
  ASSERT_EQ(object->RemoveMember(u"7"), S_OK);  // moves all the members behind it
  object->AddDouble(u"7", numbers[7]);
  for (int i = 0; const double number : numbers) {
    double read = 1;
    ASSERT_EQ(object->TryGetDouble(NumberToText(i++), &read), S_OK);
    // Compares the bits, since == would accept 0.0 in place of -0.0.
    ASSERT_EQ(std::bit_cast<uint64_t>(read), std::bit_cast<uint64_t>(number)) << number;
  }
}

TEST(JsonObject, LooksUpByKind) {
  const auto object = ParseJsonObject(
      uR"({"big":9007199254740993,"whole":2.0,"half":0.5,"nil":null,
      "text":"\ud83c\udf0d","ms":86400000,"iso":"1970-01-02T02:00:00+02:00"})");
  // 9007199254740993 is 2^53 + 1, which a double can't hold. Getting it back exactly shows that
  // the integer doesn't pass through a double.
  int64_t big = 0;
  EXPECT_EQ(object->TryGetInt64(u"big", &big), S_OK);
  EXPECT_EQ(big, 9007199254740993);
  int32_t small = 7;
  // Each fails for a reason of its own: too large for 32 bits, not whole, null, a text, missing,
  // and a name in another case. All give S_FALSE and leave the output at 7.
  for (const TextView other : {u"big", u"half", u"nil", u"text", u"absent", u"WHOLE"}) {
    EXPECT_EQ(object->TryGetInteger(other, &small), S_FALSE) << String(other);
  }
  EXPECT_EQ(small, 7);
  // Takes effect on members that are already there. The value found is written 2.0, which counts
  // as an integer because it is whole.
  object->put_CaseSensitiveNames(VARIANT_FALSE);
  EXPECT_EQ(object->TryGetInteger(u"WHOLE", &small), S_OK);
  EXPECT_EQ(small, 2);

  Variant value;
  EXPECT_EQ(object->TryGetValue(u"text", &value), S_OK);
  EXPECT_EQ(value, Variant(u"\U0001F30D"));
  // 86400000 ms is one day after 1970-01-01, so 25569 + 1 = 25570. The ISO text is 02:00 at an
  // offset of +02:00, which is midnight UTC of the same day.
  for (const TextView name : {u"ms", u"iso"}) {
    DATE date = 0;
    EXPECT_EQ(object->TryGetDate(name, &date), S_OK);
    EXPECT_EQ(date, 25570);
  }
}

TEST(JsonObject, KeepsWideIntegersAndTextBeyondTheBasicPlane) {
  const auto written = CreateObject<IJSONObject>(kJSONObjectClass);
  const String text = u"\U0001F600 \U00020000 é";
  written->AddInt64(u"max", std::numeric_limits<int64_t>::max());
  written->AddInt64(u"min", std::numeric_limits<int64_t>::min());
  written->AddString(u"\U0001F30D", text);
  const IJSONObjectPtr read = ParseJsonObject(TextOf(written, &IJSONObject::ToJSONString));
  int64_t number = 0;
  ASSERT_EQ(read->TryGetInt64(u"max", &number), S_OK);
  EXPECT_EQ(number, std::numeric_limits<int64_t>::max());
  ASSERT_EQ(read->TryGetInt64(u"min", &number), S_OK);
  EXPECT_EQ(number, std::numeric_limits<int64_t>::min());
  BString readText;
  ASSERT_EQ(read->TryGetString(u"\U0001F30D", &readText), S_OK);
  EXPECT_EQ(readText, text);
}

TEST(JsonObject, KeepsOrderAndSharesItsChildren) {
  // `z` stands here twice: the later value 1 wins but keeps the first one's place, as the text
  // below shows.
  auto object = ParseJsonObject(uR"({"z":0,"list":[{"a":1}],"gone":1,"z":1})");
  IJSONArrayPtr list;
  IJSONObjectPtr inner;
  ASSERT_EQ(object->TryGetArray(u"list", &list), S_OK);
  ASSERT_EQ(list->TryGetObject(0, &inner), S_OK);
  // Changes the child through its own pointer. The list and the outer object must both show the
  // new value, since they share the child and hold no copy of it.
  inner->AddSingle(u"a", 0.1f);
  IJSONObjectPtr peeked;
  ASSERT_EQ(list->PeekObject(0, &peeked), S_OK);
  EXPECT_EQ(TextOf(peeked, &IJSONObject::ToJSONString), uR"({"a":0.1})");
  list->AddString(u"s");
  object->RemoveMember(u"gone");
  // A null pointer is accepted and adds a member whose value is null.
  object->AddJSONObject(u"none", nullptr);
  // Putting a container directly into itself is refused at once. A longer way round, as with the
  // list further down, is accepted and only fails when the text is written.
  EXPECT_EQ(object->AddJSONObject(u"self", object), E_INVALIDARG);
  EXPECT_EQ(list->AddJSONArray(list), E_INVALIDARG);
  EXPECT_EQ(TextOf(object, &IJSONObject::ToJSONString),
            uR"({"z":1,"list":[{"a":0.1},"s"],"none":null})");

  ASSERT_OK(list->AddJSONObject(object));  // a circle
  BString text;
  EXPECT_EQ(object->ToJSONString(&text), kErrorInvalidJson);
  // Breaks the circle; reference counting alone would never free two objects that hold each other.
  object->RemoveMember(u"list");
}

TEST(JsonObject, FindsNamesOfAnyLengthBuiltOrParsed) {
  const String longest(40, u'n');
  const String wide(30, u'\u00e9');
  // Lengths from 0 to 40 units, among them two neighbours of 15 and 16 units that differ only in
  // the last one, and names whose UTF-8 form is longer than their count of units.
  const TextView names[] = {u"",
                            u"a",
                            u"networkSourceId",
                            u"networkSourceIds",
                            longest,
                            u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
                            wide,
                            u"\U0001F30D"};
  const auto built = CreateObject<IJSONObject>(kJSONObjectClass);
  for (int32_t i = 0; i < std::ssize(names); ++i) built->AddInteger(names[i], i);
  const IJSONObjectPtr parsed = ParseJsonObject(TextOf(built, &IJSONObject::ToJSONString));
  for (const IJSONObjectPtr& object : {built, parsed}) {
    for (int32_t i = 0; i < std::ssize(names); ++i) {
      int32_t found = -1;
      EXPECT_EQ(object->TryGetInteger(names[i], &found), S_OK) << names[i].size();
      EXPECT_EQ(found, i);
      BString name;
      // The value isn't wanted here, and null may be passed for it.
      ASSERT_OK(object->GetMemberAt(i, &name, nullptr));
      EXPECT_EQ(name.View(), names[i]);
    }
    int32_t found = -1;
    // A name that is only the beginning of two existing ones must not match either.
    EXPECT_EQ(object->TryGetInteger(u"networkSourceI", &found), S_FALSE);
  }
}

TEST(JsonObject, KeepsTextsOfAnyLengthAddedEitherWay) {
  const String longest(40, u'x');
  const struct {
    TextView text;
    // The expected JSON form, with its quotes and escapes.
    const char16_t* written;
  } cases[] = {
      {u"", uR"("")"},
      {u"\"", uR"("\"")"},
      {u"main \"east", uR"("main \"east")"},
      {u"main \"east\"", uR"("main \"east\"")"},
      {u"\U0001F30D\U0001F30D\U0001F30D\U0001F30D\U0001F30D\u00e9",
       u"\"\U0001F30D\U0001F30D\U0001F30D\U0001F30D\U0001F30D\u00e9\""},
      {longest, u"\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\""},
  };
  for (const auto& [text, written] : cases) {
    const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
    const auto array = CreateObject<IJSONArray>(kJSONArrayClass);
    // The text goes in once through the typed call and once as a variant, and both must read and
    // write alike.
    object->AddString(u"s", text);
    object->Add(u"v", Variant(text));
    array->AddString(text);
    array->Add(Variant(text));
    const String both = String(written) + u"," + written;
    EXPECT_EQ(TextOf(object, &IJSONObject::ToJSONString),
              u"{\"s\":" + String(written) + u",\"v\":" + written + u"}");
    EXPECT_EQ(TextOf(array, &IJSONArray::ToJSONString), u"[" + both + u"]");
    for (const TextView name : {u"s", u"v"}) {
      BString read;
      ASSERT_EQ(object->TryGetString(name, &read), S_OK);
      EXPECT_EQ(read.View(), text);
      Variant value;
      ASSERT_EQ(object->TryGetValue(name, &value), S_OK);
      EXPECT_EQ(value, Variant(text));
      double number = 0;
      // A text is never turned into a number, so asking for one gives S_FALSE.
      EXPECT_EQ(object->TryGetDouble(name, &number), S_FALSE);
    }
    Variant element;
    // Element 1 is the one that was added as a variant.
    ASSERT_OK(array->get_Value(1, &element));
    EXPECT_EQ(element, Variant(text));
  }
}

TEST(JsonObject, GivesALoneSurrogateInANameBackAsAReplacement) {
  const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
  // The name is stored with U+FFFD in place of the surrogate, and names to look up are changed the
  // same way. Names that differ only in which lone surrogate they hold are therefore one member.
  object->AddInteger(u"a\xD800", 1);
  VARIANT_BOOL exists = VARIANT_FALSE;
  ASSERT_OK(object->MemberExists(u"a\uFFFD", &exists));
  EXPECT_TRUE(exists);
  ASSERT_OK(object->MemberExists(u"a\xDC00", &exists));
  EXPECT_TRUE(exists);
  // Replaces the value of the member above instead of adding a second one.
  object->AddInteger(u"a\xDFFF", 2);
  BString name;
  ASSERT_OK(object->GetMemberAt(0, &name, nullptr));
  EXPECT_EQ(name.View(), u"a\uFFFD");
  EXPECT_EQ(TextOf(object, &IJSONObject::ToJSONString), u"{\"a\uFFFD\":2}");
}

// Names are the same only unit for unit: one composed and one decomposed, two cases, or one that
// another begins before a NUL, are all different names; of a name that a text repeats, the last
// value holds, in the first one's place. With few members or many.
TEST(JsonObject, TellsNamesApartUnitForUnit) {
  // Filler members come first, so the same names are looked up in an object of 7 members and in
  // one of 37.
  for (const int32_t before : {0, 30}) {
    std::u16string text = u"{";
    for (int32_t i = 0; i < before; ++i) text += u"\"f" + NumberToText(i) + u"\":0,";
    // A raw literal, so the backslashes reach the parser, which has to decode the escapes within
    // names before comparing them.
    text += uR"("é":1,"e\u0301":2,"a":3,"A":4,"a\u0000b":5,"":6,"q\"\\\n":7,"a":8})";
    const IJSONObjectPtr object = ParseJsonObject(text);
    ASSERT_TRUE(object);
    const std::u16string_view names[] = {u"\u00e9",    u"e\u0301", u"a",      u"A",
                                         {u"a\0b", 3}, u"",        u"q\"\\\n"};
    // `a` holds 8 and not 3, because the text repeats it at the end.
    const int32_t values[] = {1, 2, 8, 4, 5, 6, 7};
    int32_t count = 0;
    ASSERT_OK(object->get_MemberCount(&count));
    // The text has eight members besides the filler, but the repeated `a` counts once.
    EXPECT_EQ(count, before + 7);
    for (size_t i = 0; i < std::size(names); ++i) {
      int32_t found = -1;
      EXPECT_EQ(object->TryGetInteger(names[i], &found), S_OK) << before << " " << i;
      EXPECT_EQ(found, values[i]) << before << " " << i;
      BString name;
      ASSERT_OK(object->GetMemberAt(before + static_cast<int32_t>(i), &name, nullptr));
      EXPECT_EQ(name.View(), names[i]);
    }
    int32_t found = -1;
    EXPECT_EQ(object->TryGetInteger(u"e", &found), S_FALSE);
    // The two units before the `b` of a longer name. The length is given so that the NUL is part
    // of the name.
    EXPECT_EQ(object->TryGetInteger(std::u16string_view(u"a\0", 2), &found), S_FALSE);
    EXPECT_EQ(object->TryGetInteger(u"\u00c9", &found), S_FALSE);
    // Written back, each name is escaped as it must be.
    const IJSONObjectPtr again = ParseJsonObject(TextOf(object, &IJSONObject::ToJSONString));
    for (size_t i = 0; i < std::size(names); ++i) {
      EXPECT_EQ(again->TryGetInteger(names[i], &found), S_OK);
      EXPECT_EQ(found, values[i]);
    }
  }
}

TEST(JsonObject, KeepsManyMembersInOrderThroughRemovalAndReplacement) {
  const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
  std::vector<String> names;
  for (int32_t i = 0; i < 40; ++i) {
    names.push_back(FromUtf8("member number " + std::to_string(i)));
    object->AddInteger(names.back(), i);
  }
  ASSERT_OK(object->RemoveMember(names[3]));
  EXPECT_EQ(object->RemoveMember(names[3]), S_FALSE);
  // Replacing a value leaves the member where it is, which the positions checked below depend on.
  object->AddInteger(names[30], -30);
  object->put_CaseSensitiveNames(VARIANT_FALSE);
  int32_t count = 0;
  ASSERT_OK(object->get_MemberCount(&count));
  ASSERT_EQ(count, 39);
  int32_t value = 0;
  EXPECT_EQ(object->TryGetInteger(names[3], &value), S_FALSE);
  for (int32_t i = 0; i < 40; ++i) {
    if (i == 3) continue;
    ASSERT_EQ(object->TryGetInteger(ToUpper(names[i]), &value), S_OK) << i;
    EXPECT_EQ(value, i == 30 ? -30 : i);
    BString name;
    // Members behind the removed number 3 have moved up by one, so number 30 is now at 29. The
    // name comes back in its original case although it was looked up in capitals.
    ASSERT_OK(object->GetMemberAt(i < 3 ? i : i - 1, &name, nullptr));
    EXPECT_EQ(name.View(), names[i]);
  }
}

TEST(JsonArray, GivesVerticesWhetherParsedOrBuilt) {
  const auto ring = CreateObject<IJSONArray>(kJSONArrayClass);
  ASSERT_OK(ring->ParseString(u"[[1,2],[3.5,4,null,9]]"));
  // On the second round an inner array is first fetched as an object of its own, which must not
  // change the vertices.
  for (const bool touched : {false, true}) {
    IJSONArrayPtr vertex;
    if (touched) ring->TryGetArray(1, &vertex);
    std::vector<double> numbers;
    int32_t widest = 0;
    // Asks for three numbers per vertex. [1,2] is filled up with NaN; in [3.5,4,null,9] the null
    // becomes NaN and the 9 is cut off. `widest` still reports the real length, 4.
    ASSERT_EQ(ring->TryGetVertices(3, &numbers, &widest), S_OK);
    // NaN isn't equal to itself, so it is swapped for -1 to make the vectors comparable.
    std::ranges::replace_if(
        numbers, [](double number) { return std::isnan(number); }, -1);
    EXPECT_EQ(numbers, (std::vector<double>{1, 2, -1, 3.5, 4, -1}));
    EXPECT_EQ(widest, 4);
  }
  // Not an array of arrays, a vertex with fewer than two numbers, and a text where a number
  // belongs.
  for (const TextView other : {u"[1,2]", u"[[1]]", u"[[1,\"2\"]]"}) {
    std::vector<double> numbers;
    ASSERT_OK(ring->ParseString(other));
    EXPECT_EQ(ring->TryGetVertices(2, &numbers, nullptr), S_FALSE);
  }
}

TEST(JsonReader, StepsFinishesAndReturnsToABookmark) {
  using enum JSONToken;
  const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
  const IJSONReaderBookmarksPtr bookmarks(reader);
  ASSERT_OK(reader->ReadFromString(uR"([{"url":"x","rest":[1]},true])"));
  // Loading the text already leaves the reader on the opening bracket, so a single step reaches
  // the object.
  reader->Read();
  bookmarks->SetBookmark(u"object");
  reader->Read();
  EXPECT_EQ(NameOf(reader), u"url");
  EXPECT_EQ(TextOf(reader, &IJSONReader::get_ValueAsString), u"x");
  // Skips the rest of the object, the inner array included, and moves on to the token after it.
  ASSERT_OK(reader->FinishObject());
  EXPECT_EQ(ValueOf(reader, &IJSONReader::get_CurrentToken), kBoolean);

  // Back on the start of the object, so the next Read gives its first member again. Names are no
  // tokens of their own; they come with their values.
  ASSERT_OK(bookmarks->GoToBookmark(u"object"));
  std::vector<JSONToken> tokens;
  while (reader->Read() == S_OK) tokens.push_back(ValueOf(reader, &IJSONReader::get_CurrentToken));
  EXPECT_EQ(tokens, (std::vector{kString, kStartArray, kNumber, kEndArray, kEndObject, kBoolean,
                                 kEndArray}));
}

TEST(Json, SaysWhereATextGoesWrong) {
  // An object that holds arrays to `depth` levels in all, the innermost holding `inner`.
  const auto nested = [](size_t depth, const char16_t* inner = u"1") {
    // The object is the first level, so `depth - 1` brackets follow: nested(2) is {"a":[1]}.
    return u"{\"a\":" + String(depth - 1, u'[') + inner + String(depth - 1, u']') + u"}";
  };
  // Positions count characters from 1 within the line and point at the start of the offending
  // value: an unclosed text is reported at its opening quote. For depth, {"a": takes five
  // characters, so bracket number 100, which opens level 101, stands at position 105.
  const std::pair<String, const char*> cases[] = {
      {u"", "is not valid at line 1, position 1"},
      {u"{\"a\":1,\n \"é\":tru}", "line 2, position 6"},
      {u"{\"a\":1,}", "position 8"},
      {u"{\"a\":\"open", "position 6"},
      {u"{} x", "position 4"},
      {u"[]", "not an object"},
      {u"{\"a\":1e999}", "holds a number out of range at line 1, position 6"},
      {u"{\"a\":[2, -123456789012345678901]}",
       "holds a number out of range at line 1, position 10"},
      {u"{\"a\":1.e5}", "is not valid at line 1, position 6"},
      {u"{\"a\":-}", "is not valid at line 1, position 6"},
      {nested(101), "too deeply at line 1, position 105"},
      {nested(101, u""), "too deeply at line 1, position 105"},
      {nested(100, u"{}"), "too deeply at line 1, position 105"},
      {nested(100000), "too deeply"},
  };
  const auto object = ParseJsonObject(nested(100));
  for (const auto& [json, where] : cases) {
    // Only the first 40 characters go into the message, as one of the texts is some 200000 long.
    EXPECT_EQ(object->ParseString(json), kErrorInvalidJson) << json.Left(40);
    EXPECT_NE(TakeErrorText().find(where), std::string::npos) << json.Left(40);
  }
  // After all those failures the object still holds what it held before: a text that can't be
  // parsed leaves the content alone.
  EXPECT_EQ(TextOf(object, &IJSONObject::ToJSONString), nested(100));
  // The hundredth level may be empty, and brackets inside texts are no levels.
  const std::vector<String> accepted = {nested(100, u""), nested(99, u"{}"),
                                        nested(100, u"\"[[[{{{\\\"]]]\"")};
  for (const String& json : accepted) {
    EXPECT_OK(object->ParseString(json)) << json.Left(40);
  }
  // The largest int64 and the largest finite double are still in range.
  EXPECT_OK(object->ParseString(u"{\"a\":[9223372036854775807, 1.7976931348623157e308]}"));
}

TEST(Json, RefusesALoneSurrogateAsItDoesBytesThatAreNotUtf8) {
  // A high surrogate with no low one after it, a low one alone, and one at the very end: each is
  // no character, and the text is refused where it stands, whether an object, an array or a
  // reader takes it.
  const std::pair<String, const char*> cases[] = {
      {u"{\"a\": \"x" + String(1, char16_t{0xD800}) + u"y\"}", "line 1, position 9"},
      {u"{\"a\":\n \"" + String(1, char16_t{0xDC00}) + u"\"}", "line 2, position 3"},
      {u"[\"" + String(1, char16_t{0xDBFF}), "line 1, position 3"},
      {u"{\"abcdefghijklmnopqrstuvwxyz\": \"" + String(1, char16_t{0xDC00}) + u"\"}",
       "line 1, position 33"},
  };
  const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
  const auto array = CreateObject<IJSONArray>(kJSONArrayClass);
  const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
  // Each text goes to all three, so the object is also given an array and the array objects. The
  // surrogate must be reported rather than the wrong kind of value.
  for (const auto& [json, where] : cases) {
    const std::string said =
        std::string("The JSON holds a lone surrogate, which is no character, at ") + where + ".";
    EXPECT_EQ(object->ParseString(json), kErrorInvalidJson) << where;
    EXPECT_NE(TakeErrorText().find(said), std::string::npos) << where;
    EXPECT_EQ(array->ParseString(json), kErrorInvalidJson) << where;
    EXPECT_NE(TakeErrorText().find(said), std::string::npos) << where;
    // The reader refuses the text when it is loaded, before any Read.
    EXPECT_EQ(reader->ReadFromString(json), kErrorInvalidJson) << where;
    EXPECT_NE(TakeErrorText().find(said), std::string::npos) << where;
  }
  // A pair is one character.
  const String face = String(1, char16_t{0xD83D}) + String(1, char16_t{0xDE00});
  ASSERT_OK(object->ParseString(u"{\"a\": \"" + face + u"\"}"));
  BString read;
  ASSERT_OK(object->TryGetString(u"a", &read));
  EXPECT_EQ(String(read), face);
}

}  // namespace
}  // namespace morvath
