/*
 * Holds one JSON value as a variant, a place in a parsed text or a short inline text, and converts
 * it to the type asked for. `Get` turns a parsed object or array into an object of its own and
 * stores that in place of the parsed form, so later calls meet the same object; parsed scalars are
 * converted anew at each call. The `TryGet` functions build on `Get` and answer S_FALSE when the
 * value does not fit. The document passed in must be the one that the place was parsed from.
 */
#include "morvath/components/json/json_value.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "morvath/components/json/json_variants.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/errors/nesting_guard.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

/// Null for an object or array.
Variant ScalarOf(element parsed) {
  switch (parsed.type()) {
    case element_type::STRING:
      return BString::FromUtf8(parsed.get_string().value_unsafe());
    case element_type::INT64:
      return JsonInteger(parsed.get_int64().value_unsafe());
    // simdjson uses this type for whole numbers above the signed 64-bit range, so they lose
    // precision here: 18446744073709551615 becomes about 1.8446744073709552e19.
    case element_type::UINT64:
    case element_type::DOUBLE:
      return parsed.get_double().value_unsafe();
    case element_type::BOOL:
      return parsed.get_bool().value_unsafe();
    default:
      return Variant::Null();
  }
}

HRESULT WriteParsed(IJSONWriter& writer, TextView name, element parsed) {
  // `get` gives an error code that is zero on success, hence the negation.
  if (simdjson::dom::object members; !parsed.get(members)) {
    RETURN_IF_FAILED(writer.StartObject(name));
    for (const auto [key, value] : members)
      RETURN_IF_FAILED(WriteParsed(writer, FromUtf8(key), value));
    return writer.EndObject();
  }
  if (simdjson::dom::array elements; !parsed.get(elements)) {
    RETURN_IF_FAILED(writer.StartArray(name));
    for (const element value : elements) RETURN_IF_FAILED(WriteParsed(writer, {}, value));
    return writer.EndArray();
  }
  return writer.WriteVariant(name, ScalarOf(parsed));
}

template <class Interface>
HRESULT AnswerIfHeld(Interface** out, const Variant& value) {
  *out = ObjectOf<Interface>(value).Detach();
  return *out ? S_OK : S_FALSE;
}

}  // namespace

JsonValue::JsonValue(TextView text) {
  // The inline form cannot tell a null text from an empty one, so null goes into a variant, as
  // does a text of 12 units or more.
  if (text.IsNull() || text.size() > kShortTextUnits) {
    new (&held_) Held{Kind::kHeld, Variant(text)};
    return;
  }
  shortText_.kind = Kind::kShortText;
  shortText_.size = static_cast<uint8_t>(text.size());
  std::ranges::copy(text, shortText_.units);
}

JsonValue::JsonValue(const JsonValue& other) {
  switch (other.kind()) {
    case Kind::kHeld:
      new (&held_) Held(other.held_);
      break;
    case Kind::kParsed:
      parsed_ = other.parsed_;
      break;
    case Kind::kShortText:
      shortText_ = other.shortText_;
      break;
  }
}

JsonValue::JsonValue(JsonValue&& other) noexcept {
  switch (other.kind()) {
    case Kind::kHeld:
      // The source keeps its kind, so its destructor still destroys the moved-from variant.
      new (&held_) Held{Kind::kHeld, std::move(other.held_.value)};
      break;
    case Kind::kParsed:
      parsed_ = other.parsed_;
      break;
    case Kind::kShortText:
      shortText_ = other.shortText_;
      break;
  }
}

JsonValue& JsonValue::operator=(JsonValue other) noexcept {
  // `other` is a separate value by now, so clearing this one does no harm even when a value is
  // assigned to itself.
  Clear();
  new (this) JsonValue(std::move(other));
  return *this;
}

Variant JsonValue::Get(const JsonDocument& document) {
  if (const element* parsed = Parsed()) {
    // The container is built before the assignment overwrites the place that `parsed` points to.
    // Control then falls through to the held variant below.
    if (parsed->is_object()) {
      *this = JsonValue(Variant(MakeJsonObject({document, *parsed})));
    } else if (parsed->is_array()) {
      *this = JsonValue(Variant(MakeJsonArray({document, *parsed})));
    } else {
      return ScalarOf(*parsed);
    }
  }
  if (kind() == Kind::kShortText) return Variant(Text());
  const Variant& held = held_.value;
  // Callers get a double, while the stored value stays a float so that `WriteTo` keeps its short
  // digits: 0.1f is written as 0.1, but widened it would be 0.10000000149011612.
  return held.vt == VT_R4 ? Variant(double{held.fltVal}) : held;
}

HRESULT JsonValue::TryGet(const JsonDocument& document, VARIANT* value) {
  return Answer(value, Get(document));
}

HRESULT JsonValue::TryGet(const JsonDocument& document, BSTR* value) {
  Variant held = Get(document);
  if (held.vt != VT_BSTR) return S_FALSE;
  *value = held.Detach().bstrVal;
  return S_OK;
}

HRESULT JsonValue::TryGet(const JsonDocument& document, VARIANT_BOOL* value) {
  const Variant held = Get(document);
  return held.vt == VT_BOOL ? Answer(value, held.boolVal != 0) : S_FALSE;
}

HRESULT JsonValue::TryGet(const JsonDocument& document, int32_t* value) {
  int64_t wide = 0;
  // 3000000000 fits 64 bits but not 32, and so gives S_FALSE rather than a wrapped number.
  if (TryGet(document, &wide) != S_OK || !std::in_range<int32_t>(wide)) return S_FALSE;
  return Answer(value, static_cast<int32_t>(wide));
}

HRESULT JsonValue::TryGet(const JsonDocument& document, int64_t* value) {
  const Variant held = Get(document);
  // A double counts when it has no fraction: 2.0 is taken as 2, while 2.5 and NaN are not whole.
  const bool whole =
      IsInteger(held) || (held.vt == VT_R8 && std::trunc(held.dblVal) == held.dblVal);
  const std::optional<int64_t> number = whole ? ToInt64(held) : std::nullopt;
  return number ? Answer(value, *number) : S_FALSE;
}

HRESULT JsonValue::TryGet(const JsonDocument& document, double* value) {
  const Variant held = Get(document);
  return held.IsNumeric() ? Answer(value, held.AsDouble()) : S_FALSE;
}

HRESULT JsonValue::TryGet(const JsonDocument& document, IJSONObject** value) {
  return AnswerIfHeld(value, Get(document));
}

HRESULT JsonValue::TryGet(const JsonDocument& document, IJSONArray** value) {
  return AnswerIfHeld(value, Get(document));
}

HRESULT JsonValue::TryGetDate(const JsonDocument& document, DATE* value) {
  constexpr double kBeyondTheCalendar = 1e15;  // in milliseconds
  const Variant held = Get(document);
  std::optional<DATE> date;
  // The bound keeps the conversion to 64 bits in range. NaN fails the comparison as well.
  if (held.IsNumeric() && std::abs(held.AsDouble()) < kBeyondTheCalendar) {
    date = ConvertFromJStime(held.AsInt64());
  } else if (const auto text = DatetimeFormat::DateStringToVariantDate(TextOf(held))) {
    // The offset is subtracted to get from local time to UTC: 12:00 at +120 minutes becomes 10:00.
    date = text->offsetMinutes == 0
               ? text->date
               : DateFromMilliseconds(DateToMilliseconds(text->date) -
                                      text->offsetMinutes * kMillisecondsPerMinute);
  }
  return date && IsValidDate(*date) ? Answer(value, *date) : S_FALSE;
}

HRESULT JsonValue::WriteTo(IJSONWriter& writer, TextView name) const {
  // Named so that it lives until the value is written: a held container is written through its own
  // `ToJSON`, which may lead back here.
  const NestingGuard nesting;
  if (nesting.TooDeep()) {
    return ReportError(kErrorInvalidJson, IJSONWriter::kId, u"The JSON is nested too deeply.");
  }
  switch (kind()) {
    case Kind::kParsed:
      return WriteParsed(writer, name, parsed_.value);
    case Kind::kShortText:
      return writer.WriteString(name, Text());
    default:
      return writer.WriteVariant(name, held_.value);
  }
}

HRESULT ParseJsonOfKind(TextView json, element_type kind, const GUID& iid, ParsedJson& parsed) {
  std::string utf8;
  RETURN_IF_FAILED(JsonUtf8(json, iid, utf8));
  RETURN_IF_FAILED(ParseJson(utf8, iid, parsed, ReadableAfter(utf8)));
  // `parsed` is already filled when the kind is wrong, so callers must go by the result. The
  // message below knows two kinds, so `kind` has to be `OBJECT` or `ARRAY`.
  if (parsed.element.type() == kind) return S_OK;
  return ReportError(
      kErrorInvalidJson, iid,
      kind == element_type::OBJECT ? u"The JSON is not an object." : u"The JSON is not an array.");
}

HRESULT JsonTextOf(IUnknown* container, BSTR* json) {
  IJSONWriterPtr writer;
  RETURN_IF_FAILED(ClearOut(json));
  RETURN_IF_FAILED(CreateObject(kJSONWriterClass, &writer));
  // No stream is set, so the text stays in the writer's buffer, where `get_Text` finds it.
  RETURN_IF_FAILED(writer->WriteVariant({}, Variant(container)));
  const IJSONWriterOutputPtr output(writer);
  return output ? output->get_Text(json) : E_NOINTERFACE;
}

}  // namespace morvath
