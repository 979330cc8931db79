#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "morvath/components/json/json_parser.h"
#include "morvath/model/json/json_object.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

/// The text that the values of one object or array were parsed from; null when they were not.
using JsonDocument = std::shared_ptr<const simdjson::dom::document>;

/// A member of an object or an element of an array: either a place in a parsed text, or a variant
/// as `ToJsonVariant` gives it. A parsed object or array becomes an object of its own only when it
/// is first asked for, so reading a large text costs little beyond what is looked at.
///
/// The `TryGet` functions answer as the lookups of `IJSONObject` do, with pointers already cleared.
class JsonValue {
 public:
  explicit JsonValue(Variant value) { new (&held_) Held{Kind::kHeld, std::move(value)}; }
  explicit JsonValue(simdjson::dom::element parsed) { parsed_ = {Kind::kParsed, parsed}; }
  /// A text, which a short one is held within, as a text is most often read only to be written.
  explicit JsonValue(TextView text);

  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(JsonValue other) noexcept;
  ~JsonValue() { Clear(); }

  bool IsNull() const {
    const simdjson::dom::element* parsed = Parsed();
    return parsed ? parsed->is_null() : kind() == Kind::kHeld && held_.value.IsNull();
  }
  /// The place in the parsed text while the value is still only that, and otherwise null.
  const simdjson::dom::element* Parsed() const {
    return kind() == Kind::kParsed ? &parsed_.value : nullptr;
  }

  Variant Get(const JsonDocument& document);

  HRESULT TryGet(const JsonDocument& document, VARIANT* value);
  HRESULT TryGet(const JsonDocument& document, BSTR* value);
  HRESULT TryGet(const JsonDocument& document, VARIANT_BOOL* value);
  HRESULT TryGet(const JsonDocument& document, int32_t* value);
  HRESULT TryGet(const JsonDocument& document, int64_t* value);
  HRESULT TryGet(const JsonDocument& document, double* value);
  HRESULT TryGet(const JsonDocument& document, IJSONObject** value);
  HRESULT TryGet(const JsonDocument& document, IJSONArray** value);
  HRESULT TryGetDate(const JsonDocument& document, DATE* value);

  HRESULT WriteTo(IJSONWriter& writer, TextView name) const;

 private:
  enum class Kind : uint8_t { kHeld, kParsed, kShortText };
  static constexpr size_t kShortTextUnits = 11;

  // Each begins with its kind, so that the kind can be read through any of them, and a short text
  // uses the room that the others leave before their value.
  struct Held {
    Kind kind;
    Variant value;
  };
  struct ParsedPlace {
    Kind kind;
    simdjson::dom::element value;
  };
  struct ShortText {
    Kind kind;
    uint8_t size;
    char16_t units[kShortTextUnits];
  };

  Kind kind() const { return shortText_.kind; }
  TextView Text() const { return {shortText_.units, shortText_.size}; }
  void Clear() {
    if (kind() == Kind::kHeld) held_.~Held();
  }

  union {
    Held held_;
    ParsedPlace parsed_;
    ShortText shortText_;
  };
};

// Defined with their classes. `parsed` must be of that kind.
IJSONObjectPtr MakeJsonObject(const ParsedJson& parsed);
IJSONArrayPtr MakeJsonArray(const ParsedJson& parsed);

/// Parses a text whose outermost value must be of one kind.
HRESULT ParseJsonOfKind(TextView json, simdjson::dom::element_type kind, const GUID& iid,
                        ParsedJson& parsed);

/// The compact text of an object or array.
HRESULT JsonTextOf(IUnknown* container, BSTR* json);

/// Makes an empty object or array, hands it to `add`, and on success hands it out.
template <class Interface, class Add>
HRESULT AddNewContainer(const GUID& classId, Interface** out, Add add) {
  ComPtr<Interface> made;
  RETURN_IF_FAILED(ClearOut(out));
  RETURN_IF_FAILED(CreateObject(classId, &made));
  RETURN_IF_FAILED(add(made));
  return Answer(out, made);
}

}  // namespace morvath
