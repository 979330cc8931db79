#include "morvath/core/server/time_transformers.h"

#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_serialize.h"
#include "morvath/model/names/properties.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/dataset.h"

namespace morvath::KivCoreUtil {

namespace {

HRESULT Compare(ITimeReference* a, ITimeReference* b, VARIANT_BOOL* equal) {
  const IClonePtr first(a);
  return first ? first->IsEqual(IClonePtr(b), equal) : E_NOINTERFACE;
}

HRESULT MakeTransformer(IStringArray* fieldNames, ITimeReference* from, ITimeReference* to,
                        ITimeValueTransformer** transformer) {
  ITimeValueTransformerPtr made;
  RETURN_IF_FAILED(CreateObject(kTimeValueTransformerClass, &made));
  RETURN_IF_FAILED(made->Init(fieldNames, from, to));
  return Answer(transformer, made);
}

HRESULT WriteReference(IJSONObject& json, TextView name, ITimeReference* reference) {
  const IJSONObjectSerializePtr source(reference);
  if (!source) return E_NOINTERFACE;
  IJSONObjectPtr member;
  RETURN_IF_FAILED(json.CreateMemberObject(name, &member));
  return source->SerializeJSONObject(nullptr, IJSONObjectExPtr(member));
}

HRESULT ReadReference(IJSONObject& json, TextView name, ITimeReference** reference) {
  IJSONObjectPtr member;
  RETURN_IF_FAILED(json.TryGetObject(name, &member));
  if (!member) return E_FAIL;
  IJSONObjectSerializePtr target;
  RETURN_IF_FAILED(CreateObject(kTimeReferenceClass, &target));
  RETURN_IF_FAILED(target->DeserializeJSONObject(nullptr, IJSONObjectExPtr(member)));
  return Answer(reference, target);
}

HRESULT WriteFieldNames(IJSONObject& json, IStringArray* fieldNames) {
  std::vector<String> names;
  RETURN_IF_FAILED(ReadAll(fieldNames, names));
  IJSONArrayPtr member;
  RETURN_IF_FAILED(json.CreateMemberArray(c_dateFields, &member));
  for (const String& name : names) RETURN_IF_FAILED(member->AddString(name));
  return S_OK;
}

HRESULT ReadFieldNames(IJSONObject& json, std::vector<String>& names) {
  IJSONArrayPtr member;
  RETURN_IF_FAILED(json.TryGetArray(c_dateFields, &member));
  if (!member) return E_FAIL;
  return ForEachIndex(CountOf(member), [&](int32_t index) -> HRESULT {
    Variant name;
    RETURN_IF_FAILED(member->get_Value(index, &name));
    names.emplace_back(TextOf(name));
    return name.vt == VT_BSTR ? S_OK : E_FAIL;
  });
}

}  // namespace

HRESULT GetDateFields(IClass* table, DateFieldSet& names) {
  if (!table) return E_INVALIDARG;
  names.clear();

  IFieldsPtr fields;
  RETURN_IF_FAILED(table->get_Fields(&fields));
  RETURN_IF_FAILED(ForEachField(fields, [&](int32_t, IField* field) {
    if (TypeOf(field) == qeltFieldTypeDate) names.emplace(NameOf(field));
  }));

  const IDEEditorTrackingPtr tracking(
      ObjectOf(IDatasetImplPtr(table), &IDatasetImpl::get_CatalogDefinition));
  const bool inUtc = FlagOf(tracking, &IDEEditorTracking::get_IsTimeInUTC);
  for (const auto getName :
       {&IDEEditorTracking::get_CreatedAtFieldName, &IDEEditorTracking::get_EditedAtFieldName}) {
    const BString name = TextOf(tracking, getName);
    names.erase(name);
    if (!inUtc && !name.empty()) names.insert(name);
  }
  return S_OK;
}

HRESULT CreateUtcTimeReference(ITimeReference** reference) {
  RETURN_IF_FAILED(ClearOut(reference));
  return CreateObject(kTimeReferenceClass, reference);
}

HRESULT CreateTimeValueTransformer(ITimeReference* from, ITimeReference* to,
                                   IStringArray* fieldNames, ITimeValueTransformer** transformer) {
  if (!from || !to || !fieldNames) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(transformer));

  VARIANT_BOOL equal = VARIANT_FALSE;
  RETURN_IF_FAILED(Compare(from, to, &equal));
  return equal ? S_FALSE : MakeTransformer(fieldNames, from, to, transformer);
}

HRESULT GetTimeValueTransformers(IClass* table, IStringArray* listedFields,
                                 ITimeReference* listedReference, ITimeReference* otherReference,
                                 ITimeValueTransformer** forListed,
                                 ITimeValueTransformer** forOthers) {
  if (!table) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(forListed, forOthers));
  if (!listedReference && !otherReference) return S_FALSE;

  DateFieldSet others;
  RETURN_IF_FAILED(GetDateFields(table, others));
  if (others.empty()) return S_FALSE;
  VARIANT_BOOL sameReference = VARIANT_FALSE;
  if (listedReference && otherReference)
    RETURN_IF_FAILED(Compare(listedReference, otherReference, &sameReference));
  ITimeReferencePtr utc;
  RETURN_IF_FAILED(CreateUtcTimeReference(&utc));

  std::vector<String> listed;
  if (listedReference && !sameReference) RETURN_IF_FAILED(ReadAll(listedFields, listed));
  for (const String& name : listed) others.erase(name);
  if (!listed.empty())
    RETURN_IF_FAILED(CreateTimeValueTransformer(listedReference, utc, listedFields, forListed));
  if (otherReference && !others.empty())
    RETURN_IF_FAILED(
        CreateTimeValueTransformer(otherReference, utc, MakeStringArray(others), forOthers));
  return S_OK;
}

HRESULT SerializeTimeValueTransformer(ITimeValueTransformer* transformer, IJSONObject** json) {
  if (!transformer) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(json));

  const auto from = ObjectOf(transformer, &ITimeValueTransformer::get_FromTimeReference);
  const auto fieldNames = ObjectOf(transformer, &ITimeValueTransformer::get_FieldNames);
  const auto to = ObjectOf(transformer, &ITimeValueTransformer::get_ToTimeReference);
  if (!from || !fieldNames || !to) return E_UNEXPECTED;

  IJSONObjectPtr written;
  RETURN_IF_FAILED(CreateObject(kJSONObjectClass, &written));
  RETURN_IF_FAILED(WriteReference(*written, c_fromTimeReference, from));
  RETURN_IF_FAILED(WriteFieldNames(*written, fieldNames));
  RETURN_IF_FAILED(WriteReference(*written, c_toTimeReference, to));
  return Answer(json, written);
}

HRESULT DeserializeTimeValueTransformer(IJSONObject* json, ITimeValueTransformer** transformer) {
  if (!json) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(transformer));

  ITimeReferencePtr from, to;
  std::vector<String> fieldNames;
  RETURN_IF_FAILED(ReadReference(*json, c_fromTimeReference, &from));
  RETURN_IF_FAILED(ReadFieldNames(*json, fieldNames));
  RETURN_IF_FAILED(ReadReference(*json, c_toTimeReference, &to));
  return MakeTransformer(MakeStringArray(fieldNames), from, to, transformer);
}

}  // namespace morvath::KivCoreUtil
