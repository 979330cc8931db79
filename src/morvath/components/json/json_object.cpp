/*
 * Implements a JSON object as a list of members in the order they were added, with a hash index
 * beside it once there are many. Parsing decodes all names at once, while the values still refer
 * to the simdjson document, which the object therefore keeps. Names are stored as well-formed
 * UTF-16, and names that are looked up are brought to the same form first. Lookups try the exact
 * case and then, if the object is set so, any case; writing always goes by the exact case. Typed
 * getters and adders all pass through a few shared private methods.
 */
#include "morvath/model/json/json_object.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morvath/components/json/json_value.h"
#include "morvath/components/json/json_variants.h"
#include "morvath/components/values/accessors.h"
#include "morvath/core/persistence/type_names.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_serialize.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/text/string_hash.h"

namespace morvath {
namespace {

/// A member's name in UTF-16. A name as short as most are is held within the member, so that
/// adding, finding and writing a member neither allocates nor converts it.
class MemberName {
 public:
  explicit MemberName(TextView name) {
    char16_t* const units = Allocate(name.size());
    std::ranges::copy(name, units);
  }

  /// From the UTF-8 of a parsed text, which is well formed. It has no fewer bytes than units.
  explicit MemberName(std::string_view utf8) {
    // The byte count serves as the upper bound for the units, as the real size is known only after
    // decoding.
    char16_t* const units = Allocate(utf8.size());
    const size_t size = DecodeUtf8(utf8, units);
    if (IsInline()) {
      inline_.size = static_cast<uint16_t>(size);
    } else if (size <= kInline) {
      // The name fits within after all: 8 letters of two bytes each are 16 bytes, so 16 units were
      // allocated, yet only 8 came out. The pointer must be taken over before inline_ is written,
      // which overwrites it.
      const std::unique_ptr<char16_t[]> decoded(units);
      inline_.size = static_cast<uint16_t>(size);
      std::copy_n(decoded.get(), size, inline_.units);
    } else {
      heap_.size = size;
    }
  }

  // Both forms are plain bytes, so one copy moves either. Setting the size to 0 turns the other
  // into an empty inline name, and its destructor then leaves the units to this one.
  MemberName(MemberName&& other) noexcept {
    std::memcpy(static_cast<void*>(this), &other, sizeof *this);
    other.inline_.size = 0;
  }

  MemberName& operator=(MemberName&& other) noexcept {
    if (this != &other) {
      // Frees the units held so far, then builds anew in place. Without the check above, assigning
      // a name to itself would free the units it is about to take.
      this->~MemberName();
      new (this) MemberName(std::move(other));
    }
    return *this;
  }

  ~MemberName() {
    if (!IsInline()) delete[] heap_.units;
  }

  TextView View() const {
    return IsInline() ? TextView(inline_.units, inline_.size) : TextView(heap_.units, heap_.size);
  }

 private:
  // With the two bytes of the size, 15 units make 32 bytes.
  static constexpr size_t kInline = 15;
  // No inline size can equal this, since those end at 15.
  static constexpr uint16_t kOnHeap = 0xFFFF;

  // Both begin with the size, which tells them apart.
  struct Inline {
    uint16_t size;
    char16_t units[kInline];
  };
  struct OnHeap {
    uint16_t mark;
    char16_t* units;
    size_t size;
  };

  // Reads the first two bytes, which are the size in one form and the mark in the other. They must
  // be set before anything else asks for the form.
  bool IsInline() const { return inline_.size != kOnHeap; }

  /// Room for `size` units, within when they fit. The size is set to fit, until it is known.
  char16_t* Allocate(size_t size) {
    if (size <= kInline) {
      inline_.size = static_cast<uint16_t>(size);
      return inline_.units;
    }
    heap_.mark = kOnHeap;
    heap_.units = new char16_t[size];
    heap_.size = size;
    return heap_.units;
  }

  union {
    Inline inline_;
    OnHeap heap_;
  };
};

/// Whether the two hold the same units: compared as bytes, which for equality alone is quicker
/// than unit by unit in order.
bool IsSameText(TextView a, TextView b) {
  // The sizes must match before the bytes are compared. An empty view may have a null pointer,
  // which memcmp must not be given.
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

/// Members in their order. Of a name that a text repeats, the last value holds.
class Members {
 public:
  struct Member {
    MemberName name;
    JsonValue value;
  };

  // The span, like the pointers that Find gives, holds only until a member is added or removed.
  std::span<const Member> All() const { return {members_.data(), members_.size()}; }
  Member& At(size_t index) { return members_[index]; }
  void Reserve(size_t count) { members_.reserve(count); }

  // Goes by the exact units, through the index once there is one. The index keeps places rather
  // than pointers, because members move as the list grows.
  Member* Find(TextView name) {
    if (positions_) {
      const auto found = positions_->find(name);
      return found == positions_->end() ? nullptr : &members_[found->second];
    }
    for (Member& member : members_) {
      if (IsSameText(member.name.View(), name)) return &member;
    }
    return nullptr;
  }

  // Goes through the members one by one even when there is an index, which knows exact names only.
  // Of several that differ in case, the first in order is found.
  Member* FindNoCase(TextView name) {
    for (Member& member : members_) {
      if (EqualsNoCase(member.name.View(), name)) return &member;
    }
    return nullptr;
  }

  // A name already present keeps its place and takes the new value: {"a": 1, "b": 2, "a": 3} ends
  // as a = 3, then b = 2.
  void Set(TextView name, JsonValue value) {
    if (Member* existing = Find(name)) {
      existing->value = std::move(value);
      return;
    }
    Append(MemberName(name), std::move(value));
  }

  // For a name already decoded, which is moved in rather than copied again.
  void Set(MemberName name, JsonValue value) {
    if (Member* existing = Find(name.View())) {
      existing->value = std::move(value);
      return;
    }
    Append(std::move(name), std::move(value));
  }

  // The member must be one of this list, as its index is worked out from its address.
  void Remove(const Member* member) {
    members_.erase(members_.begin() + (member - members_.data()));
    // Every member after the removed one has moved down by one, so the index is built again from
    // the start. With 24 members before, 23 remain, and there is none until the list grows again.
    positions_.reset();
    ExtendIndex();
  }

 private:
  /// Fewer members are found faster one by one.
  static constexpr size_t kIndexedFrom = 24;
  /// Members held within the object, which saves an allocation for the many objects that hold a
  /// pair or a single one.
  static constexpr size_t kWithin = 2;
  /// Room made when they outgrow it.
  static constexpr size_t kFirstRoom = 8;

  // Doesn't look for the name, so both callers do that first. A repeated name would also break the
  // count that ExtendIndex relies on.
  void Append(MemberName name, JsonValue value) {
    // The third member is what outgrows the room within. A list that was reserved larger has
    // another capacity and skips this.
    if (members_.size() == kWithin && members_.capacity() == kWithin) members_.reserve(kFirstRoom);
    members_.push_back({std::move(name), std::move(value)});
    ExtendIndex();
  }

  void ExtendIndex() {
    if (members_.size() < kIndexedFrom) return;
    if (!positions_) positions_ = std::make_unique<StringHash<size_t>>();
    // As names are unique, the size of the index is the number of members it covers. The 24th
    // member thus enters places 0 to 23 at once, and each later one only itself.
    for (size_t i = positions_->size(); i < members_.size(); ++i) {
      positions_->emplace(members_[i].name.View(), i);
    }
  }

  boost::container::small_vector<Member, kWithin> members_;
  std::unique_ptr<StringHash<size_t>> positions_;  ///< Of all members, or null.
};

/// Whether the text holds a surrogate, paired or not.
bool HasSurrogates(TextView text) {
  // Surrogates run from 0xD800 to 0xDFFF and share their top five bits: 0xDC01 masked gives
  // 0xD800, while 0xE000 stays 0xE000.
  return std::ranges::any_of(text, [](char16_t unit) { return (unit & 0xF800) == 0xD800; });
}

class JsonObject final : public Implements<IJSONObjectEx> {
 public:
  JsonObject() = default;
  explicit JsonObject(const ParsedJson& parsed) { Take(parsed); }

  HRESULT ParseString(TextView json) override {
    ParsedJson parsed;
    RETURN_IF_FAILED(
        ParseJsonOfKind(json, simdjson::dom::element_type::OBJECT, IJSONObject::kId, parsed));
    // Members from before would otherwise mix with the parsed ones, since Take sets them by name.
    // A text that fails to parse has already returned, with the object unchanged.
    members_ = {};
    Take(parsed);
    return S_OK;
  }

  HRESULT ToJSONString(BSTR* json) override { return JsonTextOf(AsUnknown(), json); }

  HRESULT ToJSON(TextView name, IJSONWriter* writer) override {
    if (!writer) return E_POINTER;
    RETURN_IF_FAILED(writer->StartObject(name));
    for (const auto& [key, value] : members_.All()) {
      RETURN_IF_FAILED(value.WriteTo(*writer, key.View()));
    }
    return writer->EndObject();
  }

  HRESULT get_CaseSensitiveNames(VARIANT_BOOL* sensitive) override {
    return Answer(sensitive, caseSensitive_);
  }
  HRESULT put_CaseSensitiveNames(VARIANT_BOOL sensitive) override {
    return Keep(caseSensitive_, sensitive);
  }

  HRESULT get_MemberCount(int32_t* count) override {
    return Answer(count, static_cast<int32_t>(members_.All().size()));
  }

  HRESULT GetMemberAt(int32_t index, BSTR* name, VARIANT* value) override {
    ClearOut(name, value);
    // Either out pointer may be null when the caller wants only the other.
    if (index < 0 || index >= std::ssize(members_.All())) return E_INVALIDARG;
    Members::Member& member = members_.At(index);
    if (name) *name = SysAllocString(member.name.View());
    return value ? member.value.TryGet(document_, value) : S_OK;
  }

  HRESULT MemberExists(TextView name, VARIANT_BOOL* exists) override {
    return Answer(exists, Find(name) != nullptr);
  }
  HRESULT IsValueNull(TextView name, VARIANT_BOOL* isNull) override {
    const Members::Member* member = Find(name);
    // A missing member answers false here as well; MemberExists tells the two apart.
    return Answer(isNull, member && member->value.IsNull());
  }

  HRESULT TryGetValue(TextView name, VARIANT* value) override { return LookUp(name, value); }
  HRESULT TryGetString(TextView name, BSTR* value) override { return LookUp(name, value); }
  HRESULT TryGetBoolean(TextView name, VARIANT_BOOL* value) override { return LookUp(name, value); }
  HRESULT TryGetInteger(TextView name, int32_t* value) override { return LookUp(name, value); }
  HRESULT TryGetInt64(TextView name, int64_t* value) override { return LookUp(name, value); }
  HRESULT TryGetDouble(TextView name, double* value) override { return LookUp(name, value); }
  HRESULT TryGetObject(TextView name, IJSONObject** value) override { return LookUp(name, value); }
  HRESULT TryGetArray(TextView name, IJSONArray** value) override { return LookUp(name, value); }
  // DATE is the same type as double, so LookUp would read the member as a plain number. Hence the
  // separate call.
  HRESULT TryGetDate(TextView name, DATE* value) override {
    if (!value) return E_POINTER;
    Members::Member* member = Find(name);
    return member ? member->value.TryGetDate(document_, value) : S_FALSE;
  }

  HRESULT Add(TextView name, const VARIANT& value) override {
    if (value.vt == VT_BSTR && value.bstrVal) return Set(name, JsonValue(BstrView(value.bstrVal)));
    Variant reduced;
    RETURN_IF_FAILED(ToJsonVariant(value, reduced));
    return IsSameObject(ObjectOf(reduced), this) ? E_INVALIDARG : Set(name, std::move(reduced));
  }
  HRESULT AddString(TextView name, TextView value) override { return Set(name, JsonValue(value)); }
  // VARIANT_BOOL is a 16-bit integer with -1 for true, so the comparison hands on a real bool,
  // with any value but zero as true.
  HRESULT AddBoolean(TextView name, VARIANT_BOOL value) override { return Set(name, value != 0); }
  HRESULT AddInteger(TextView name, int32_t value) override { return Set(name, value); }
  HRESULT AddInt64(TextView name, int64_t value) override { return Set(name, JsonInteger(value)); }
  HRESULT AddSingle(TextView name, float value) override { return Set(name, value); }
  HRESULT AddDouble(TextView name, double value) override { return Set(name, value); }
  HRESULT AddDate(TextView name, DATE value) override { return Set(name, JsonDate(value)); }
  HRESULT AddNull(TextView name) override { return Set(name, Variant::Null()); }
  HRESULT AddJSONObject(TextView name, IJSONObject* value) override {
    return AddContainer(name, value);
  }
  HRESULT AddJSONArray(TextView name, IJSONArray* value) override {
    return AddContainer(name, value);
  }
  HRESULT CreateMemberObject(TextView name, IJSONObject** value) override {
    return AddNewContainer(kJSONObjectClass, value, [&](auto& made) { return Set(name, made); });
  }
  HRESULT CreateMemberArray(TextView name, IJSONArray** value) override {
    return AddNewContainer(kJSONArrayClass, value, [&](auto& made) { return Set(name, made); });
  }

  // Finds the member as lookups do, so without case-sensitive names "NAME" can remove "name".
  HRESULT RemoveMember(TextView name) override {
    const Members::Member* member = Find(name);
    if (!member) return S_FALSE;
    members_.Remove(member);
    return S_OK;
  }

  // The value writes itself into a new object, which becomes a member only when that succeeds. A
  // failure leaves this object as it was.
  HRESULT AddValueObject(TextView name, IPropertySet* options, IJSONValueObject* value) override {
    if (!value) return E_POINTER;
    const auto slot = MakeObject<JsonObject>();
    RETURN_IF_FAILED(value->SerializeJSONValue(options, slot));
    return Set(name, slot);
  }

  HRESULT TryGetObjectOfType(TextView name, TextView typeName, IPropertySet* options,
                             IUnknown** object) override {
    RETURN_IF_FAILED(ClearOut(object));
    IJSONObjectPtr member;
    // A missing member gives S_FALSE, which is no failure, so it passes here with a null pointer.
    // It then ends in S_FALSE below, like a type name without a class or a class that can't be
    // created.
    RETURN_IF_FAILED(TryGetObject(name, &member));
    const std::optional<GUID> classId = ClassOfTypeName(typeName);
    const auto made = member && classId ? CreateObject<IJSONObjectSerialize>(*classId) : nullptr;
    if (!made) return S_FALSE;
    RETURN_IF_FAILED(made->DeserializeJSONObject(options, IJSONObjectExPtr(member)));
    return Answer(object, made);
  }

 private:
  // The element must be an object, because the access is unchecked. Unlike an array, an object
  // reads its members right away, since they are looked up by name.
  void Take(const ParsedJson& parsed) {
    const simdjson::dom::object object = parsed.element.get_object().value_unsafe();
    document_ = parsed.document;
    // Makes room once for all members. Repeated names only leave some of it unused.
    members_.Reserve(object.size());
    for (const auto [key, value] : object) members_.Set(MemberName(key), JsonValue(value));
  }

  /// A name in the very same case comes first.
  Members::Member* Find(TextView name) {
    // Stored names hold no lone surrogate, so a name sought must be converted alike: "a" followed
    // by a lone 0xD800 finds "a" followed by U+FFFD. Paired surrogates come through unchanged.
    if (HasSurrogates(name)) return FindWellFormed(WellFormed(name));
    return FindWellFormed(name);
  }

  Members::Member* FindWellFormed(TextView name) {
    Members::Member* member = members_.Find(name);
    return member || caseSensitive_ ? member : members_.FindNoCase(name);
  }

  template <class T>
  HRESULT LookUp(TextView name, T* value) {
    if (!value) return E_POINTER;
    // Numbers, booleans and dates are left alone, so a caller's default survives a missing member:
    // an int32_t set to 5 is still 5 after S_FALSE. Strings, variants and interface pointers are
    // emptied first, without freeing what they held.
    if constexpr (!std::is_arithmetic_v<T>) *value = {};
    Members::Member* member = Find(name);
    return member ? member->value.TryGet(document_, value) : S_FALSE;
  }

  /// What `Add` does with an object or array, without asking the value what it is.
  HRESULT AddContainer(TextView name, IUnknown* value) {
    // A null pointer is stored as a JSON null, so the member exists. The object itself is refused
    // as its own member.
    if (!value) return Set(name, Variant::Null());
    return IsSameObject(value, this) ? E_INVALIDARG : Set(name, Variant(value));
  }

  HRESULT Set(TextView name, Variant value) { return Set(name, JsonValue(std::move(value))); }

  // Writing goes by the exact case whatever caseSensitive_ says, so "Name" and "name" can stand
  // side by side.
  HRESULT Set(TextView name, JsonValue value) {
    if (HasSurrogates(name)) {
      members_.Set(WellFormed(name), std::move(value));
    } else {
      members_.Set(name, std::move(value));
    }
    return S_OK;
  }

  /// A name as its UTF-8 gives it back: each lone surrogate becomes U+FFFD, as names always have.
  static String WellFormed(TextView name) { return FromUtf8(ToUtf8(name)); }

  // Owns what the parsed values refer to and is passed along whenever one is read.
  JsonDocument document_;
  Members members_;
  // Affects only how members are found, and stays as set when another text is parsed.
  bool caseSensitive_ = true;
};

// Its initialization registers the class, so that objects can be created by class id.
const auto kRegistered = RegisterClass<JsonObject>(kJSONObjectClass);

}  // namespace

IJSONObjectPtr MakeJsonObject(const ParsedJson& parsed) { return MakeObject<JsonObject>(parsed); }

}  // namespace morvath
