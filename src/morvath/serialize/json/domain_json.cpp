#include "morvath/serialize/json/json_deserializer.h"

#include "morvath/core/persistence/enum_texts.h"
#include "morvath/core/values/date_texts.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/schema/domain.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/serialize/json/json_names.h"

namespace morvath {

namespace {

using Names = JSONVornastNames;

constexpr const char16_t* kSplitPolicyTexts[] = {u"qeltSPTGeometryRatio", u"qeltSPTDuplicate",
                                                 u"qeltSPTDefaultValue"};
constexpr const char16_t* kMergePolicyTexts[] = {u"qeltMPTSumValues", u"qeltMPTAreaWeighted",
                                                 u"qeltMPTDefaultValue"};

bool IsDateLike(qeltFieldType type) {
  return type == qeltFieldTypeDateOnly || type == qeltFieldTypeTimeOnly ||
         type == qeltFieldTypeTimestampOffset;
}

/// Date-like values travel as ISO 8601 text; a value that has no such text goes as it is.
Variant JSONValue(const VARIANT& value, qeltFieldType type) {
  if (!IsDateLike(type)) return Variant(value);
  return KivCoreUtil::VariantDateOrTimestampOffsetToISO(value, type).first;
}

HRESULT AddRange(IDomain* domain, qeltFieldType type, IJSONObject* target) {
  const IRangeDomainPtr range(domain);
  Variant minimum, maximum;
  RETURN_IF_FAILED(range->get_MinValue(&minimum));
  RETURN_IF_FAILED(range->get_MaxValue(&maximum));
  IJSONArrayPtr values;
  RETURN_IF_FAILED(target->CreateMemberArray(Names::gDomainRange, &values));
  RETURN_IF_FAILED(values->Add(JSONValue(minimum, type)));
  return values->Add(JSONValue(maximum, type));
}

HRESULT AddCodes(IDomain* domain, qeltFieldType type, IJSONObject* target) {
  const ICodedValueDomainPtr codes(domain);
  int32_t count = 0;
  RETURN_IF_FAILED(codes->get_CodeCount(&count));
  IJSONArrayPtr values;
  RETURN_IF_FAILED(target->CreateMemberArray(Names::gDomainCVs, &values));
  for (int32_t i = 0; i < count; ++i) {
    BString name;
    Variant code;
    RETURN_IF_FAILED(codes->get_Name(i, &name));
    RETURN_IF_FAILED(codes->get_Value(i, &code));
    IJSONObjectPtr entry;
    RETURN_IF_FAILED(values->CreateMemberObject(&entry));
    RETURN_IF_FAILED(entry->AddString(Names::gDomainName, name));
    RETURN_IF_FAILED(entry->Add(Names::gDomainCode, JSONValue(code, type)));
  }
  return S_OK;
}

}  // namespace

HRESULT JSONDeserializerKivImpl::DomainMergePolicyToString(qeltMergePolicyType policy,
                                                           String& text) {
  if (policy < 1 || policy > 3) return E_NOTIMPL;
  text = kMergePolicyTexts[policy - 1];
  return S_OK;
}

HRESULT JSONDeserializerKivImpl::DomainSplitPolicyToString(qeltSplitPolicyType policy,
                                                           String& text) {
  if (policy < 1 || policy > 3) return E_NOTIMPL;
  text = kSplitPolicyTexts[policy - 1];
  return S_OK;
}

HRESULT JSONDeserializerKivImpl::QueryJSONDomain(IDomain* domain, IJSONObject* target,
                                                 TextView prefix) {
  return QueryJSONDomain2(domain, VARIANT_FALSE, target, prefix);
}

HRESULT JSONDeserializerKivImpl::QueryJSONDomain2(IDomain* domain, VARIANT_BOOL writeFieldType,
                                                  IJSONObject* target, TextView prefix) {
  if (!domain) return S_FALSE;
  if (!target) return E_POINTER;
  const qeltFieldType type = ValueOf(domain, &IDomain::get_FieldType, qeltFieldTypeInteger);
  const qeltDomainType kind = ValueOf(domain, &IDomain::get_Type, qeltDTCodedValue);
  const bool range = kind == qeltDTRange;
  RETURN_IF_FAILED(
      target->AddString(Names::gDomainType, range ? Names::gDomainRange : Names::gDomainCV));
  RETURN_IF_FAILED(target->AddString(Names::gDomainName, String(prefix) + NameOf(domain)));
  RETURN_IF_FAILED(
      target->AddString(Names::gDomainDescription, TextOf(domain, &IDomain::get_Description)));
  if (range && IRangeDomainPtr(domain)) RETURN_IF_FAILED(AddRange(domain, type, target));
  if (!range && ICodedValueDomainPtr(domain)) RETURN_IF_FAILED(AddCodes(domain, type, target));
  if (writeFieldType) {
    RETURN_IF_FAILED(target->AddString(u"fieldType", KivCoreUtil::FieldTypeToString(type)));
  }
  String merge, split;
  if (SUCCEEDED(DomainMergePolicyToString(
          ValueOf(domain, &IDomain::get_MergePolicy, qeltMergePolicyType{}), merge))) {
    RETURN_IF_FAILED(target->AddString(Names::gMergePolicy, merge));
  }
  if (SUCCEEDED(DomainSplitPolicyToString(
          ValueOf(domain, &IDomain::get_SplitPolicy, qeltSplitPolicyType{}), split))) {
    RETURN_IF_FAILED(target->AddString(Names::gSplitPolicy, split));
  }
  return S_OK;
}

}  // namespace morvath
