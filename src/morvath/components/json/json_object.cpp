#include "morvath/model/json/json_object.h"

#include <string>
#include <unordered_map>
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

namespace morvath {
namespace {

/// Members in their order, under their UTF-8 names. Of a name that a text repeats, the last value
/// holds.
class Members {
 public:
  struct Member {
    std::string name;
    JsonValue value;
  };

  const std::vector<Member>& All() const { return members_; }
  Member& At(size_t index) { return members_[index]; }
  void Reserve(size_t count) { members_.reserve(count); }

  Member* Find(const std::string& name) {
    if (!positions_.empty()) {
      const auto found = positions_.find(name);
      return found == positions_.end() ? nullptr : &members_[found->second];
    }
    for (Member& member : members_) {
      if (member.name == name) return &member;
    }
    return nullptr;
  }

  Member* FindNoCase(TextView name) {
    String other;
    for (Member& member : members_) {
      other.clear();
      AppendFromUtf8(other, member.name);
      if (EqualsNoCase(other, name)) return &member;
    }
    return nullptr;
  }

  void Set(std::string name, JsonValue value) {
    if (Member* existing = Find(name)) {
      existing->value = std::move(value);
      return;
    }
    members_.push_back({std::move(name), std::move(value)});
    ExtendIndex();
  }

  void Remove(const Member* member) {
    members_.erase(members_.begin() + (member - members_.data()));
    positions_.clear();
    ExtendIndex();
  }

 private:
  /// Fewer members are found faster one by one.
  static constexpr size_t kIndexedFrom = 24;

  void ExtendIndex() {
    if (members_.size() < kIndexedFrom) return;
    for (size_t i = positions_.size(); i < members_.size(); ++i) positions_[members_[i].name] = i;
  }

  std::vector<Member> members_;
  std::unordered_map<std::string, size_t> positions_;  ///< Of all members, or empty.
};

class JsonObject final : public Implements<IJSONObjectEx> {
 public:
  JsonObject() = default;
  explicit JsonObject(const ParsedJson& parsed) { Take(parsed); }

  HRESULT ParseString(TextView json) override {
    ParsedJson parsed;
    RETURN_IF_FAILED(
        ParseJsonOfKind(json, simdjson::dom::element_type::OBJECT, IJSONObject::kId, parsed));
    members_ = {};
    Take(parsed);
    return S_OK;
  }

  HRESULT ToJSONString(BSTR* json) override { return JsonTextOf(AsUnknown(), json); }

  HRESULT ToJSON(TextView name, IJSONWriter* writer) override {
    if (!writer) return E_POINTER;
    RETURN_IF_FAILED(writer->StartObject(name));
    for (const auto& [key, value] : members_.All()) {
      RETURN_IF_FAILED(value.WriteTo(*writer, FromUtf8(key)));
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
    if (index < 0 || index >= std::ssize(members_.All())) return E_INVALIDARG;
    Members::Member& member = members_.At(index);
    if (name) *name = BString::FromUtf8(member.name).Detach();
    return value ? member.value.TryGet(document_, value) : S_OK;
  }

  HRESULT MemberExists(TextView name, VARIANT_BOOL* exists) override {
    return Answer(exists, Find(name) != nullptr);
  }
  HRESULT IsValueNull(TextView name, VARIANT_BOOL* isNull) override {
    const Members::Member* member = Find(name);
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
  HRESULT TryGetDate(TextView name, DATE* value) override {
    if (!value) return E_POINTER;
    Members::Member* member = Find(name);
    return member ? member->value.TryGetDate(document_, value) : S_FALSE;
  }

  HRESULT Add(TextView name, const VARIANT& value) override {
    Variant reduced;
    RETURN_IF_FAILED(ToJsonVariant(value, reduced));
    return IsSameObject(ObjectOf(reduced), this) ? E_INVALIDARG : Set(name, std::move(reduced));
  }
  HRESULT AddString(TextView name, TextView value) override { return Set(name, value); }
  HRESULT AddBoolean(TextView name, VARIANT_BOOL value) override { return Set(name, value != 0); }
  HRESULT AddInteger(TextView name, int32_t value) override { return Set(name, value); }
  HRESULT AddInt64(TextView name, int64_t value) override { return Set(name, JsonInteger(value)); }
  HRESULT AddSingle(TextView name, float value) override { return Set(name, value); }
  HRESULT AddDouble(TextView name, double value) override { return Set(name, value); }
  HRESULT AddDate(TextView name, DATE value) override { return Set(name, JsonDate(value)); }
  HRESULT AddNull(TextView name) override { return Set(name, Variant::Null()); }
  HRESULT AddJSONObject(TextView name, IJSONObject* value) override {
    return Add(name, Variant(value));
  }
  HRESULT AddJSONArray(TextView name, IJSONArray* value) override {
    return Add(name, Variant(value));
  }
  HRESULT CreateMemberObject(TextView name, IJSONObject** value) override {
    return AddNewContainer(kJSONObjectClass, value, [&](auto& made) { return Set(name, made); });
  }
  HRESULT CreateMemberArray(TextView name, IJSONArray** value) override {
    return AddNewContainer(kJSONArrayClass, value, [&](auto& made) { return Set(name, made); });
  }

  HRESULT RemoveMember(TextView name) override {
    const Members::Member* member = Find(name);
    if (!member) return S_FALSE;
    members_.Remove(member);
    return S_OK;
  }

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
    RETURN_IF_FAILED(TryGetObject(name, &member));
    const std::optional<GUID> classId = ClassOfTypeName(typeName);
    const auto made = member && classId ? CreateObject<IJSONObjectSerialize>(*classId) : nullptr;
    if (!made) return S_FALSE;
    RETURN_IF_FAILED(made->DeserializeJSONObject(options, IJSONObjectExPtr(member)));
    return Answer(object, made);
  }

 private:
  void Take(const ParsedJson& parsed) {
    const simdjson::dom::object object = parsed.element.get_object().value_unsafe();
    document_ = parsed.document;
    members_.Reserve(object.size());
    for (const auto [key, value] : object) members_.Set(std::string(key), JsonValue(value));
  }

  /// A name in the very same case comes first.
  Members::Member* Find(TextView name) {
    Members::Member* member = members_.Find(ToUtf8(name));
    return member || caseSensitive_ ? member : members_.FindNoCase(name);
  }

  template <class T>
  HRESULT LookUp(TextView name, T* value) {
    if (!value) return E_POINTER;
    if constexpr (!std::is_arithmetic_v<T>) *value = {};
    Members::Member* member = Find(name);
    return member ? member->value.TryGet(document_, value) : S_FALSE;
  }

  HRESULT Set(TextView name, Variant value) {
    members_.Set(ToUtf8(name), JsonValue(std::move(value)));
    return S_OK;
  }

  JsonDocument document_;
  Members members_;
  bool caseSensitive_ = true;
};

const auto kRegistered = RegisterClass<JsonObject>(kJSONObjectClass);

}  // namespace

IJSONObjectPtr MakeJsonObject(const ParsedJson& parsed) { return MakeObject<JsonObject>(parsed); }

}  // namespace morvath
