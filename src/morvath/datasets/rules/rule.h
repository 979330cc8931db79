#pragma once

#include <cstdint>

#include "morvath/model/json/json_serialize.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/xml/xml_serialize.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

// The members of a rule in JSON.
inline constexpr char16_t c_helpString[] = u"helpString";
inline constexpr char16_t c_ruleId[] = u"ruleId";
inline constexpr char16_t c_category[] = u"category";

/// What every rule holds, with the forms in which it is stored.
struct RuleProperties {
  String helpString;
  int32_t category = -1;
  int32_t id = -1;

  HRESULT Save(IStream* stream) const;
  HRESULT Load(IStream* stream);
  HRESULT Serialize(IXMLSerializeData* data) const;
  /// Goes through the setters of `rule`, so that a class that overrides one sees the values.
  static HRESULT Deserialize(IXMLSerializeData* data, IRule& rule);
  HRESULT SerializeJSON(IJSONObjectEx* target) const;
  /// An absent member leaves its property as it is.
  HRESULT DeserializeJSON(IJSONObjectEx* source);

  HRESULT Assign(IClone* source);
  /// The help strings are compared without regard to case, and the rule types not at all.
  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) const;
};

/// The base of every rule object. `Interface` is IRule or extends it. The derived class supplies
/// GetClassID, Clone and IsIdentical, and extends the stored forms by its own properties.
template <class Interface = IRule>
class Rule
    : public Implements<Interface, IXMLSerialize, IClone, IPersistStream, IJSONObjectSerialize> {
 public:
  explicit Rule(qeltRuleType type) : type_(type) {}

  HRESULT get_Type(qeltRuleType* type) override { return Answer(type, type_); }
  HRESULT get_ID(int32_t* id) override { return Answer(id, properties_.id); }
  HRESULT get_Category(int32_t* category) override {
    return Answer(category, properties_.category);
  }
  HRESULT get_Helpstring(BSTR* text) override { return Answer(text, properties_.helpString); }

  HRESULT put_ID(int32_t id) override {
    properties_.id = id;
    return S_OK;
  }

  HRESULT put_Category(int32_t category) override {
    properties_.category = category;
    return S_OK;
  }

  HRESULT put_Helpstring(TextView text) override {
    properties_.helpString = text;
    return S_OK;
  }

  HRESULT Assign(IClone* source) override { return properties_.Assign(source); }

  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override {
    return properties_.IsEqual(other, equal);
  }

  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  /// No estimate is given: the size is 0 and the answer E_NOTIMPL.
  HRESULT GetSizeMax(uint64_t* size) override { return NotImplemented(size); }

  HRESULT Save(IStream* stream, bool clearDirty) override {
    RETURN_IF_FAILED(properties_.Save(stream));
    if (clearDirty) dirty_ = false;
    return S_OK;
  }

  HRESULT Load(IStream* stream) override {
    RETURN_IF_FAILED(properties_.Load(stream));
    dirty_ = false;
    return S_OK;
  }

  HRESULT Serialize(IXMLSerializeData* data) override { return properties_.Serialize(data); }

  HRESULT Deserialize(IXMLSerializeData* data) override {
    return RuleProperties::Deserialize(data, *this);
  }

  HRESULT SerializeJSONObject(IPropertySet*, IJSONObjectEx* target) override {
    return properties_.SerializeJSON(target);
  }

  HRESULT DeserializeJSONObject(IPropertySet*, IJSONObjectEx* source) override {
    return properties_.DeserializeJSON(source);
  }

 protected:
  /// For the derived class's setters; those of the base leave the flag alone.
  void MarkDirty() { dirty_ = true; }

 private:
  const qeltRuleType type_;
  RuleProperties properties_;
  bool dirty_ = false;
};

}  // namespace morvath
