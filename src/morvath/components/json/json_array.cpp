/*
 * Holds a JSON array whose parsed elements stay in the simdjson document until one is asked for by
 * index, added to or written out. Until then, counts and vertices are normally read straight from
 * the parsed array. The first other use lists the elements, once, as values in a vector, and the
 * array works from that list from then on. The document is kept beside them because parsed
 * elements point into it. Vertices, which are arrays within the array, can also be read in one
 * call as flat rows of doubles.
 */
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "morvath/components/json/json_value.h"
#include "morvath/components/json/json_variants.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/platform/com/implements.h"

namespace morvath {
namespace {

/// Collects vertices as rows of a fixed width.
class VertexRows {
 public:
  // The vector is held by reference and must outlive this object. Rows are appended to whatever it
  // holds.
  VertexRows(int32_t width, std::vector<double>& numbers) : width_(width), numbers_(numbers) {}

  // The longest vertex met, counted past the width too: [1, 2, 3] at width 2 stores 1 and 2 but
  // gives 3 here, so a caller can tell that numbers were left out.
  int32_t Widest() const { return widest_; }

  bool AddAll(simdjson::dom::array vertices) {
    for (const simdjson::dom::element vertex : vertices) {
      if (!Add(vertex)) return false;
    }
    return true;
  }

  bool Add(simdjson::dom::element vertex) {
    simdjson::dom::array values;
    if (vertex.get(values)) return false;
    for (const simdjson::dom::element value : values) {
      double number = kMissing;
      // A null fails to read as a double and leaves the NaN in place, so it counts as a missing
      // number. Anything else that is no number refuses the vertex.
      if (value.get(number) && !value.is_null()) return false;
      AddNumber(number);
    }
    return EndVertex();
  }

  // The same for a vertex that is held as an array object, with null standing for a value that is
  // no array.
  bool Add(IJSONArray* vertex) {
    int32_t count = 0;
    if (!vertex || FAILED(vertex->get_Count(&count))) return false;
    for (int32_t i = 0; i < count; ++i) {
      Variant value;
      if (FAILED(vertex->get_Value(i, &value)) || !(value.IsNumeric() || value.IsNull()))
        return false;
      AddNumber(value.AsDouble(kMissing));
    }
    return EndVertex();
  }

 private:
  static constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

  void AddNumber(double number) {
    if (length_++ < width_) numbers_.push_back(number);
  }

  // Fills the row up to the width, so that vertex i starts at i * width: [1, 2] at width 4 becomes
  // 1, 2, NaN, NaN. A vertex of fewer than two numbers is refused.
  bool EndVertex() {
    const int32_t length = std::exchange(length_, 0);
    for (int32_t i = length; i < width_; ++i) numbers_.push_back(kMissing);
    widest_ = std::max(widest_, length);
    return length >= 2;
  }

  const int32_t width_;
  std::vector<double>& numbers_;
  int32_t length_ = 0;
  int32_t widest_ = 0;
};

class JsonArray final : public Implements<IJSONArray> {
 public:
  JsonArray() = default;
  explicit JsonArray(const ParsedJson& parsed) { Take(parsed); }

  HRESULT ParseString(TextView json) override {
    ParsedJson parsed;
    RETURN_IF_FAILED(
        ParseJsonOfKind(json, simdjson::dom::element_type::ARRAY, IJSONArray::kId, parsed));
    // Listing appends to this vector, so elements left from before would come ahead of the new
    // ones. A text that fails to parse returns earlier and leaves the array as it was.
    elements_.clear();
    Take(parsed);
    return S_OK;
  }

  HRESULT ToJSONString(BSTR* json) override { return JsonTextOf(AsUnknown(), json); }

  HRESULT ToJSON(TextView name, IJSONWriter* writer) override {
    if (!writer) return E_POINTER;
    RETURN_IF_FAILED(writer->StartArray(name));
    for (const JsonValue& value : Elements()) RETURN_IF_FAILED(value.WriteTo(*writer, {}));
    return writer->EndArray();
  }

  HRESULT get_Count(int32_t* count) override {
    // A parsed array knows its size only up to a limit.
    constexpr size_t kLargestKnownSize = 0xFFFFFE;
    // simdjson stops counting at 0xFFFFFF, which then means that many or more. Only a smaller size
    // is taken as exact; otherwise the elements are listed and counted.
    const bool known = unlisted_ && unlisted_->size() <= kLargestKnownSize;
    return Answer(count, static_cast<int32_t>(known ? unlisted_->size() : Elements().size()));
  }

  HRESULT get_Value(int32_t index, VARIANT* value) override { return LookUp(index, value); }
  HRESULT TryGetObject(int32_t index, IJSONObject** value) override { return LookUp(index, value); }
  HRESULT TryGetArray(int32_t index, IJSONArray** value) override { return LookUp(index, value); }

  HRESULT PeekObject(int32_t index, IJSONObject** value) override {
    RETURN_IF_FAILED(ClearOut(value));
    if (!Has(index)) return E_INVALIDARG;
    // Reads from a copy, so whatever the reading changes in a value is not kept in the array, as
    // it is with LookUp.
    return JsonValue(elements_[index]).TryGet(document_, value);
  }

  HRESULT TryGetVertices(int32_t width, std::vector<double>* numbers, int32_t* widest) override {
    if (!numbers) return E_POINTER;
    if (width < 2) return E_INVALIDARG;
    numbers->clear();
    VertexRows rows(width, *numbers);
    const auto add = [&](JsonValue& vertex) {
      return vertex.Parsed() ? rows.Add(*vertex.Parsed())
                             : rows.Add(ObjectOf<IJSONArray>(vertex.Get(document_)));
    };
    // An array not yet listed is read without making a value for each vertex. An empty one
    // succeeds with no numbers and a widest of 0.
    const bool found = unlisted_ ? rows.AddAll(*unlisted_) : std::ranges::all_of(elements_, add);
    if (!found) numbers->clear();
    if (widest) *widest = found ? rows.Widest() : 0;
    return found ? S_OK : S_FALSE;
  }

  HRESULT Add(const VARIANT& value) override {
    if (value.vt == VT_BSTR && value.bstrVal) return Append(JsonValue(BstrView(value.bstrVal)));
    Variant reduced;
    RETURN_IF_FAILED(ToJsonVariant(value, reduced));
    // The array itself is refused as its own element.
    return IsSameObject(ObjectOf(reduced), this) ? E_INVALIDARG : Append(std::move(reduced));
  }
  HRESULT AddString(TextView value) override { return Append(JsonValue(value)); }
  HRESULT AddInt64(int64_t value) override { return Append(JsonInteger(value)); }
  HRESULT AddDouble(double value) override { return Append(value); }
  HRESULT AddJSONObject(IJSONObject* value) override { return AddContainer(value); }
  HRESULT AddJSONArray(IJSONArray* value) override { return AddContainer(value); }
  HRESULT CreateMemberObject(IJSONObject** value) override {
    return AddNewContainer(kJSONObjectClass, value, [&](auto& made) { return Append(made); });
  }
  HRESULT CreateMemberArray(IJSONArray** value) override {
    return AddNewContainer(kJSONArrayClass, value, [&](auto& made) { return Append(made); });
  }

 private:
  void Take(const ParsedJson& parsed) {
    document_ = parsed.document;
    // The unchecked access needs an element that is an array. ParseString asks the parser for that
    // kind; whoever calls MakeJsonArray must see to it.
    unlisted_ = parsed.element.get_array().value_unsafe();
  }

  // Whatever touches elements_ by index or adds to it must come through here first. Resetting
  // unlisted_ at the end marks the list as the one that holds.
  std::vector<JsonValue>& Elements() {
    if (unlisted_) {
      elements_.reserve(unlisted_->size());
      for (const simdjson::dom::element value : *unlisted_) elements_.emplace_back(value);
      unlisted_.reset();
    }
    return elements_;
  }

  // Also lists the elements, which is why callers may index elements_ right after it.
  bool Has(int32_t index) { return index >= 0 && index < std::ssize(Elements()); }

  template <class T>
  HRESULT LookUp(int32_t index, T* value) {
    RETURN_IF_FAILED(ClearOut(value));
    if (!Has(index)) return E_INVALIDARG;
    return elements_[index].TryGet(document_, value);
  }

  /// What `Add` does with an object or array, without asking the value what it is.
  HRESULT AddContainer(IUnknown* value) {
    if (!value) return Append(Variant::Null());
    return IsSameObject(value, this) ? E_INVALIDARG : Append(Variant(value));
  }

  HRESULT Append(Variant value) { return Append(JsonValue(std::move(value))); }

  HRESULT Append(JsonValue value) {
    // Room for a few at the first, since arrays that are built are seldom of one element. Most
    // that a shape's GeoJSON form builds are positions of two to four numbers: more room would
    // leave a large shape's arrays mostly empty, and their memory would outgrow the caches.
    constexpr size_t kFirstRoom = 4;
    // Lists the parsed elements before adding, so that the new one comes after them.
    std::vector<JsonValue>& elements = Elements();
    if (elements.capacity() == 0) elements.reserve(kFirstRoom);
    elements.emplace_back(std::move(value));
    return S_OK;
  }

  // Owns the memory that parsed elements point into, so it stays even after they are listed.
  JsonDocument document_;
  /// The parsed elements until one is asked for by index; `elements_` is empty meanwhile.
  std::optional<simdjson::dom::array> unlisted_;
  std::vector<JsonValue> elements_;
};

const auto kRegistered = RegisterClass<JsonArray>(kJSONArrayClass);

}  // namespace

IJSONArrayPtr MakeJsonArray(const ParsedJson& parsed) { return MakeObject<JsonArray>(parsed); }

}  // namespace morvath
