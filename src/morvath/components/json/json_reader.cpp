/*
 * Walks a parsed JSON text token by token, with a cursor that can be saved under a name and
 * restored. `Load` parses the whole text at once; `Read` then moves a `Place` over the simdjson
 * tree, whose stack holds an iterator pair for each open container. The shared `document_` must
 * outlive the cursor and the bookmarks, since their iterators and names point into it. The reader
 * stands at the first token as soon as a text is loaded, and before that at `kEnd`.
 */
#include "morvath/model/json/json_reader.h"

#include <map>
#include <string>
#include <vector>

#include "morvath/components/json/json_value.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/errors/general.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/bytes/persistence.h"

namespace morvath {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

JSONToken FirstTokenOf(element value) {
  switch (value.type()) {
    case element_type::OBJECT:
      return JSONToken::kStartObject;
    case element_type::ARRAY:
      return JSONToken::kStartArray;
    case element_type::STRING:
      return JSONToken::kString;
    case element_type::BOOL:
      return JSONToken::kBoolean;
    case element_type::NULL_VALUE:
      return JSONToken::kNull;
    default:
      return JSONToken::kNumber;
  }
}

/// Where a reader stands.
struct Place {
  /// What is left of an object or array that the reader is in; the other pair is unused.
  struct Rest {
    bool isObject;
    simdjson::dom::object::iterator member, membersEnd;
    simdjson::dom::array::iterator item, itemsEnd;
  };

  void StandAt(element at, std::string_view memberName = {}) {
    token = FirstTokenOf(at);
    value = at;
    name = memberName;
  }

  /// Enters the object or array at whose start the reader stands, if any.
  void Enter() {
    // The token was derived from the element's type, so the unchecked access below meets the right
    // kind.
    if (token == JSONToken::kStartObject) {
      const simdjson::dom::object members = value.get_object().value_unsafe();
      open.push_back({true, members.begin(), members.end(), {}, {}});
    } else if (token == JSONToken::kStartArray) {
      const simdjson::dom::array items = value.get_array().value_unsafe();
      open.push_back({false, {}, {}, items.begin(), items.end()});
    }
  }

  /// Goes to the token behind the whole value at which the reader stands.
  void Advance() {
    // Assumed until a value is found, so that an end token carries no name.
    name = {};
    token = JSONToken::kEnd;
    if (open.empty()) return;
    Rest& rest = open.back();
    if (rest.isObject && rest.member != rest.membersEnd) {
      StandAt(rest.member.value(), rest.member.key());
      // Stepping on before the child is entered lets the parent resume at the next sibling once
      // the child is popped. In [1,[2],3] the outer iterator already stands at 3 while 2 is read.
      ++rest.member;
    } else if (!rest.isObject && rest.item != rest.itemsEnd) {
      StandAt(*rest.item);
      ++rest.item;
    } else {
      token = rest.isObject ? JSONToken::kEndObject : JSONToken::kEndArray;
      // Popped as its end token is reached, so at an end token the top of the stack is already the
      // parent.
      open.pop_back();
    }
  }

  JSONToken token = JSONToken::kEnd;
  element value;  ///< Has a meaning only at the first token of a value.
  std::string_view name;
  std::vector<Rest> open;
};

class JsonReader final : public Implements<IJSONReader, IJSONReaderBookmarks> {
 public:
  HRESULT ReadFrom(IStream* stream) override {
    std::string utf8;
    RETURN_IF_FAILED(ReadToEnd(stream, &utf8));
    return Load(utf8);
  }

  HRESULT ReadFromString(TextView json) override {
    std::string utf8;
    RETURN_IF_FAILED(JsonUtf8(json, IJSONReader::kId, utf8));
    return Load(utf8);
  }

  HRESULT get_CurrentToken(JSONToken* token) override { return Answer(token, place_.token); }

  HRESULT Read() override {
    place_.Enter();
    place_.Advance();
    return place_.token == JSONToken::kEnd ? S_FALSE : S_OK;
  }

  HRESULT get_Name(BSTR* name) override { return Answer(name, FromUtf8(place_.name)); }

  HRESULT get_ValueAsString(BSTR* value) override {
    RETURN_IF_FAILED(ClearOut(value));
    if (place_.token != JSONToken::kString) return Refuse(u"The JSON value is not a text.");
    return JsonValue(place_.value).TryGet(document_, value);
  }

  HRESULT FinishObject() override {
    // Short of its end token, the innermost open object is dropped with whatever is open inside
    // it. At the 1 in {"a":[1,2],"b":3} the stack is object, array; the depth falls from 2 to 1,
    // the stack is emptied, and `Advance` gives `kEnd`.
    if (place_.token != JSONToken::kEndObject) {
      size_t depth = place_.open.size();
      while (depth > 0 && !place_.open[depth - 1].isObject) --depth;
      if (depth == 0) return E_UNEXPECTED;
      place_.open.resize(depth - 1);
    }
    place_.Advance();
    return S_OK;
  }

  HRESULT ReadObject(IJSONObject** object) override {
    RETURN_IF_FAILED(ClearOut(object));
    if (place_.token != JSONToken::kStartObject) return Refuse(u"The JSON value is not an object.");
    *object = MakeJsonObject({document_, place_.value}).Detach();
    // Without `Enter` first, this steps over the whole object rather than into it.
    place_.Advance();
    return S_OK;
  }

  HRESULT SetBookmark(TextView name) override {
    // The copy includes the stack of iterators, so reading on does not move the bookmark. A name
    // set twice keeps the later place.
    bookmarks_.insert_or_assign(name, place_);
    return S_OK;
  }

  HRESULT GoToBookmark(TextView name) override {
    const auto found = bookmarks_.find(name);
    if (found == bookmarks_.end()) return E_INVALIDARG;
    place_ = found->second;
    return S_OK;
  }

 private:
  static HRESULT Refuse(TextView problem) {
    return ReportError(kErrorInvalidJson, IJSONReader::kId, problem);
  }

  HRESULT Load(const std::string& utf8) {
    // Reset before parsing, since the old places point into the document about to be replaced;
    // after a failed parse the reader stands at `kEnd`.
    place_ = {};
    bookmarks_.clear();
    ParsedJson parsed;
    RETURN_IF_FAILED(ParseJson(utf8, IJSONReader::kId, parsed, ReadableAfter(utf8)));
    document_ = parsed.document;
    place_.StandAt(parsed.element);
    return S_OK;
  }

  JsonDocument document_;
  Place place_;
  std::map<String, Place> bookmarks_;
};

const auto kRegistered = RegisterClass<JsonReader>(kJSONReaderClass);

}  // namespace
}  // namespace morvath
