/*
 * Writes one value as the text and attributes of one element, and reads it back. Variants are
 * driven by `kVariantForms`, which pairs each variant type with an XML type name and two
 * functions; types outside the table go through the binary stream form as Base64. The typed
 * overloads of `WriteXmlValue` and `ReadXmlValue` serve callers that already know the type, and
 * the table reuses some of them. Read errors are raised through `ReportAt`, which adds the
 * element's path.
 */
#include "morvath/components/xml/xml_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "morvath/components/xml/xml_tree.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/xml/xml_serialize.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/bytes/base64.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

constexpr char kOwnNamespace[] = "xmlns:typens";
constexpr char kType[] = "xsi:type";
constexpr char kNil[] = "xsi:nil";
/// Marks a text that XML cannot hold, and that is written as the Base64 of its UTF-16.
constexpr char kEncoded[] = "typens:encoded";
constexpr char kPersistedValue[] = "typens:PersistedValue";

// Replaces an attribute that exists instead of appending a second one, since a repeated attribute
// name would make the XML malformed.
void SetAttribute(pugi::xml_node element, const char* name, const std::string& value) {
  pugi::xml_attribute attribute = element.attribute(name);
  if (!attribute) attribute = element.append_attribute(name);
  attribute.set_value(value.c_str());
}

void WriteText(pugi::xml_node element, const std::string& text) {
  if (!text.empty()) element.text().set(text.c_str());
}

std::string TrimmedTextOf(pugi::xml_node element) {
  std::string text = OwnTextOf(element);
  // For blank text `find_last_not_of` gives npos, which wraps to 0, so the whole string is erased.
  text.erase(text.find_last_not_of(" \t\r\n") + 1);
  return text.erase(0, text.find_first_not_of(" \t\r\n"));
}

template <class Number>
void WriteNumber(pugi::xml_node element, Number value) {
  // `to_chars` would write `nan` and `inf`, whereas XML Schema spells them as here. `ReadNumber`
  // needs no counterpart, because `from_chars` ignores case in these words.
  if constexpr (std::is_floating_point_v<Number>) {
    if (std::isnan(value)) return WriteText(element, "NaN");
    if (std::isinf(value)) return WriteText(element, value < 0 ? "-INF" : "INF");
  }
  char digits[32];
  // `to_chars` ignores the locale and gives the shortest text that reads back as the same number,
  // for which 32 characters are enough.
  WriteText(element, {digits, std::to_chars(digits, std::end(digits), value).ptr});
}

template <class Number>
HRESULT ReadNumber(pugi::xml_node element, Number& value) {
  const std::string text = TrimmedTextOf(element);
  const char* end = text.data() + text.size();
  // `from_chars` does not take a leading plus sign, which XML Schema permits, so it is skipped.
  const auto [stop, error] = std::from_chars(text.data() + text.starts_with('+'), end, value);
  // The whole text must be used and the value must fit: `12abc` fails on `stop`, and 300 read as
  // `xs:unsignedByte` fails on `error`.
  if (error == std::errc() && stop == end) return S_OK;
  return ReportAt(element, kErrorXmlParse, u"holds no number of its type");
}

HRESULT ReadBase64(pugi::xml_node element, std::vector<uint8_t>& bytes) {
  auto decoded = DecodeBase64(OwnTextOf(element));
  if (!decoded) return ReportAt(element, kErrorXmlParse, u"holds no Base64 text");
  bytes = std::move(*decoded);
  return S_OK;
}

/// How the content of one type of variant is written and read.
struct VariantForm {
  VARTYPE type;
  const char* name;
  void (*write)(pugi::xml_node element, const VARIANT& value);
  HRESULT (*read)(pugi::xml_node element, Variant& value);
};

template <VARTYPE kVarType, auto kMember>
constexpr VariantForm NumberForm(const char* name) {
  return {
      kVarType, name,
      [](pugi::xml_node element, const VARIANT& value) { WriteNumber(element, value.*kMember); },
      [](pugi::xml_node element, Variant& value) {
        // Overwrites the type without releasing old content. That relies on `ReadXmlVariant`
        // having just reset the value to empty.
        value.vt = kVarType;
        return ReadNumber(element, value.*kMember);
      }};
}

template <class Content>
HRESULT ReadAs(pugi::xml_node element, Variant& value) {
  Content content{};
  RETURN_IF_FAILED(ReadXmlValue(element, content));
  value = std::move(content);
  return S_OK;
}

// Serves both directions: writing looks up the type, reading looks up the name. Names are compared
// without their prefix, so a new entry needs a local part that differs from all the others and
// from that of `kPersistedValue`.
constexpr VariantForm kVariantForms[] = {
    NumberForm<VT_I4, &VARIANT::lVal>("xs:int"),
    NumberForm<VT_I2, &VARIANT::iVal>("xs:short"),
    NumberForm<VT_I8, &VARIANT::llVal>("xs:long"),
    NumberForm<VT_R8, &VARIANT::dblVal>("xs:double"),
    NumberForm<VT_R4, &VARIANT::fltVal>("xs:float"),
    NumberForm<VT_UI1, &VARIANT::bVal>("xs:unsignedByte"),
    NumberForm<VT_UI2, &VARIANT::uiVal>("xs:unsignedShort"),
    NumberForm<VT_UI4, &VARIANT::ulVal>("xs:unsignedInt"),
    NumberForm<VT_UI8, &VARIANT::ullVal>("xs:unsignedLong"),
    NumberForm<VT_DATE, &VARIANT::date>("typens:DayNumber"),
    {VT_BSTR, "xs:string",
     [](pugi::xml_node element, const VARIANT& value) { WriteXmlValue(element, TextOf(value)); },
     ReadAs<BString>},
    {VT_BOOL, "xs:boolean",
     [](pugi::xml_node element, const VARIANT& value) {
       // `VARIANT_BOOL` is a short that holds -1 for true; the comparison selects the `bool`
       // overload.
       WriteXmlValue(element, value.boolVal != 0);
     },
     ReadAs<bool>},
    {VT_ARRAY | VT_UI1, "xs:base64Binary",
     [](pugi::xml_node element, const VARIANT& value) {
       WriteText(element, EncodeBase64(BytesOf(value)));
     },
     [](pugi::xml_node element, Variant& value) {
       std::vector<uint8_t> bytes;
       RETURN_IF_FAILED(ReadBase64(element, bytes));
       value = Variant::Bytes(bytes);
       return S_OK;
     }},
    {VT_EMPTY, "typens:EmptyValue", [](pugi::xml_node, const VARIANT&) {},
     [](pugi::xml_node, Variant&) { return S_OK; }},
};

HRESULT WritePersisted(pugi::xml_node element, const VARIANT& value) {
  const IMemoryBlobStreamPtr stream = NewBlob();
  RETURN_IF_FAILED(StreamWriter(stream, false).Write(value).Result());
  // Set only once the value has been written to the stream, so a failure leaves the element as it
  // was.
  SetAttribute(element, kType, kPersistedValue);
  WriteText(element, EncodeBase64(BlobBytes(stream)));
  return S_OK;
}

HRESULT ReadPersisted(pugi::xml_node element, Variant& value) {
  std::vector<uint8_t> bytes;
  RETURN_IF_FAILED(ReadBase64(element, bytes));
  const HRESULT result = StreamReader(NewBlob(bytes)).Read(value).Result();
  return FAILED(result) ? ReportAt(element, result, u"holds a damaged value") : S_OK;
}

}  // namespace

void DeclareXmlNamespaces(pugi::xml_node root) {
  SetAttribute(root, "xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
  SetAttribute(root, "xmlns:xs", "http://www.w3.org/2001/XMLSchema");
  SetAttribute(root, kOwnNamespace, ToUtf8(c_bstr_xml_ns_qelt));
}

// Climbs to the outermost element, so only a declaration there counts. Gives an empty string, not
// null, when there is none.
const char* DocumentNamespaceOf(pugi::xml_node element) {
  while (element.parent().type() == pugi::node_element) element = element.parent();
  return element.attribute(kOwnNamespace).value();
}

void SetXmlType(pugi::xml_node element, TextView namespaceUri, TextView typeName) {
  const bool own = namespaceUri.empty() || namespaceUri == c_bstr_xml_ns_qelt;
  // The prefix is declared on the element itself, so two elements can bind `other` to different
  // namespaces.
  if (!own) SetAttribute(element, "xmlns:other", ToUtf8(namespaceUri));
  SetAttribute(element, kType, (own ? "typens:" : "other:") + ToUtf8(typeName));
}

// The view points into the tree, so it must not be kept beyond a change to the attribute or the
// end of the tree.
std::string_view XmlTypeOf(pugi::xml_node element) {
  return LocalPart(element.attribute(kType).value());
}

// A missing attribute counts as false.
bool IsXmlNil(pugi::xml_node element) { return element.attribute(kNil).as_bool(); }

void WriteXmlValue(pugi::xml_node element, TextView value) {
  if (IsXmlText(value)) return WriteText(element, ToUtf8(value));
  // The mark tells `ReadXmlValue` to decode the Base64 again. A text of the single character
  // U+0001 is stored as the bytes 01 00, which gives `AQA=`.
  SetAttribute(element, kEncoded, "true");
  const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
  WriteText(element, EncodeBase64({bytes, value.size() * sizeof(char16_t)}));
}

void WriteXmlValue(pugi::xml_node element, bool value) { element.text().set(value); }
void WriteXmlValue(pugi::xml_node element, int64_t value) { WriteNumber(element, value); }
void WriteXmlValue(pugi::xml_node element, double value) { WriteNumber(element, value); }

HRESULT ReadXmlValue(pugi::xml_node element, BString& value) {
  if (!element.attribute(kEncoded).as_bool()) {
    value = BString::FromUtf8(OwnTextOf(element));
    return S_OK;
  }
  std::vector<uint8_t> bytes;
  RETURN_IF_FAILED(ReadBase64(element, bytes));
  // Must come before the allocation, which rounds down to whole characters: three bytes would get
  // room for one character, and the copy would run into the terminator.
  if (bytes.size() % 2 != 0) return ReportAt(element, kErrorXmlParse, u"holds half a character");
  value = BString::Adopt(SysAllocStringLen(nullptr, bytes.size() / sizeof(char16_t)));
  std::ranges::copy(bytes, reinterpret_cast<uint8_t*>(value.Get()));
  return S_OK;
}

HRESULT ReadXmlValue(pugi::xml_node element, bool& value) {
  const std::string text = TrimmedTextOf(element);
  value = text == "true" || text == "1";
  if (value || text == "false" || text == "0") return S_OK;
  return ReportAt(element, kErrorXmlParse, u"is neither true nor false");
}

HRESULT ReadXmlValue(pugi::xml_node element, int32_t& value) { return ReadNumber(element, value); }
HRESULT ReadXmlValue(pugi::xml_node element, int64_t& value) { return ReadNumber(element, value); }
HRESULT ReadXmlValue(pugi::xml_node element, double& value) { return ReadNumber(element, value); }

HRESULT WriteXmlVariant(pugi::xml_node element, const VARIANT& value) {
  // Null is marked by `xsi:nil` and has no type, while an empty variant goes through the table and
  // is named `typens:EmptyValue`, so the two stay distinct.
  if (value.vt == VT_NULL) {
    SetAttribute(element, kNil, "true");
    return S_OK;
  }
  const auto* form = std::ranges::find(kVariantForms, value.vt, &VariantForm::type);
  if (form == std::end(kVariantForms)) return WritePersisted(element, value);
  SetAttribute(element, kType, form->name);
  form->write(element, value);
  return S_OK;
}

HRESULT ReadXmlVariant(pugi::xml_node element, Variant& value) {
  // Nil is decided first, so a type named on a nil element is ignored. In the other cases the
  // value starts out empty, and it stays empty when S_FALSE is returned for an unknown type.
  value = IsXmlNil(element) ? Variant::Null() : Variant();
  if (value.IsNull()) return S_OK;
  const std::string_view type = XmlTypeOf(element);
  if (type.empty()) return ReadAs<BString>(element, value);
  if (type == LocalPart(kPersistedValue)) return ReadPersisted(element, value);
  for (const VariantForm& form : kVariantForms) {
    if (type == LocalPart(form.name)) return form.read(element, value);
  }
  return S_FALSE;
}

HRESULT ReportAt(pugi::xml_node element, HRESULT code, TextView problem) {
  return ReportError(code, IXMLSerializer::kId,
                     Format(u"The element %s %s.", element.path(), problem));
}

}  // namespace morvath
