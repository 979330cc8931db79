/*
 * Converts attribute domains and geometry definitions between COM objects and their JSON members.
 * The reading functions build a new object, fill it from the members found and hand its reference
 * to the caller; the writing functions add members to an object that the caller supplies. The
 * field-level pair only finds or creates the nested member and leaves its content to the
 * definition-level pair. Null arguments give E_POINTER and everything else ends in S_OK, so a
 * caller must test the returned pointer, not the result, to learn whether something was read.
 */
#include "morvath/core/persistence/enum_xml_text.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/json_names.h"
#include "morvath/serialize/json/query_parameters.h"

namespace morvath {

namespace {

using Names = JSONVornastNames;

/// The geometry types that a geometry definition is written with; others are written as null.
constexpr struct {
  qeltGeometryType type;
  const char16_t* text;
} kDefinitionTypes[] = {{qeltGeometryPoint, u"qeltGeometryPoint"},
                        {qeltGeometryMultipoint, u"qeltGeometryMultipoint"},
                        {qeltGeometryPolyline, u"qeltGeometryPolyline"},
                        {qeltGeometryPolygon, u"qeltGeometryPolygon"},
                        {qeltGeometryMultiPatch, u"qeltGeometryMultiPatch"}};

/// The parser of request parameters knows five types; a definition may also hold multipatches,
/// which it is written with, so that text is read back here too.
void ReadGeometryType(IJSONObject* source, IGeometryDefEdit* definition) {
  BString text;
  // Only S_OK counts as found; another success code, such as S_FALSE, also leaves the type
  // untouched.
  if (source->TryGetString(Names::gGeometryTypeName, &text) != S_OK) return;
  qeltGeometryType type = qeltGeometryNull;
  // The shared parser goes first and the multipatch text is tried only when it fails. A text that
  // neither knows sets nothing, so the definition keeps the type it was created with.
  if (SUCCEEDED(JSONHandlerHelpersKIV::ParseGeometryType(text, &type))) {
    definition->put_GeometryType(type);
  } else if (EqualsNoCase(text, u"qeltGeometryMultiPatch")) {
    definition->put_GeometryType(qeltGeometryMultiPatch);
  }
}

}  // namespace

HRESULT JSONDeserializerKivImpl::toDomain(IJSONObject* source, IDomain** domain) {
  if (!source || !domain) return E_POINTER;
  *domain = nullptr;
  BString kind, name;
  source->TryGetString(Names::gDomainType, &kind);
  source->TryGetString(Names::gDomainName, &name);
  IDomainPtr created;
  // The same constant is the value of the type here and the key of the array of bounds below. A
  // kind that is missing or matches neither branch leaves the result null.
  if (EqualsNoCase(kind, Names::gDomainRange)) {
    const auto range = CreateObject<IRangeDomain>(kRangeDomainClass);
    IJSONArrayPtr values;
    if (range && source->TryGetArray(Names::gDomainRange, &values) == S_OK && values) {
      Variant minimum, maximum;
      // Position 0 is the minimum and position 1 the maximum, so [0, 100] gives 0 and 100. Each
      // bound is set only if its own read succeeds, and one failure does not stop the other.
      if (SUCCEEDED(values->get_Value(0, &minimum))) range->put_MinValue(minimum);
      if (SUCCEEDED(values->get_Value(1, &maximum))) range->put_MaxValue(maximum);
    }
    created = IDomainPtr(range);
  } else if (EqualsNoCase(kind, Names::gDomainCV)) {
    const auto codes = CreateObject<ICodedValueDomain>(kCodedValueDomainClass);
    IJSONArrayPtr values;
    int32_t count = 0;
    if (codes && source->TryGetArray(Names::gDomainCVs, &values) == S_OK && values &&
        SUCCEEDED(values->get_Count(&count))) {
      for (int32_t i = 0; i < count; ++i) {
        IJSONObjectPtr entry;
        // Elements that are not objects are passed over, but an object that lacks a code or a name
        // is still added, with the untouched local in its place.
        if (values->TryGetObject(i, &entry) != S_OK || !entry) continue;
        Variant code;
        BString codeName;
        entry->TryGetValue(Names::gDomainCode, &code);
        entry->TryGetString(Names::gDomainName, &codeName);
        codes->AddCode(code, codeName);
      }
    }
    created = IDomainPtr(codes);
  }
  if (created) created->put_Name(name);
  *domain = created.Detach();
  return S_OK;
}

HRESULT JSONDeserializerKivImpl::toGeometryDef(IJSONObject* source, IGeometryDef** definition) {
  if (!source || !definition) return E_POINTER;
  *definition = nullptr;
  const auto created = CreateObject<IGeometryDefEdit>(kGeometryDefClass);
  if (!created) return S_OK;
  // The -1 is put when the member is missing, and QueryJSONGeometryDef uses the same number as its
  // fallback, so an unknown count survives a round trip.
  int32_t points = -1;
  source->TryGetInteger(Names::gAvgNumPoints, &points);
  created->put_AvgNumPoints(points);
  ReadGeometryType(source, created);
  // Both flags are put even when their members are absent, so the definition is then explicitly
  // without M and Z.
  VARIANT_BOOL hasM = VARIANT_FALSE, hasZ = VARIANT_FALSE;
  source->TryGetBoolean(Names::gHasM, &hasM);
  source->TryGetBoolean(Names::gHasZ, &hasZ);
  created->put_HasM(hasM);
  created->put_HasZ(hasZ);
  IJSONObjectPtr reference;
  if (source->TryGetObject(Names::gSpatialRefName, &reference) == S_OK && reference) {
    const auto converter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
    ISpatialReferencePtr built;
    if (converter && SUCCEEDED(converter->ToSpatialReference(reference, &built)))
      created->putref_SpatialReference(built);
  }
  *definition = IGeometryDefPtr(created).Detach();
  return S_OK;
}

HRESULT JSONDeserializerKivImpl::toGeometryField(IJSONObject* source, IField* field) {
  if (!source || !field) return E_POINTER;
  IJSONObjectPtr member;
  if (source->TryGetObject(Names::gGeometryDef, &member) != S_OK || !member) return S_OK;
  IGeometryDefPtr definition;
  toGeometryDef(member, &definition);
  // A field that does not offer the editing interface stays as it is, and the caller still gets
  // S_OK.
  if (const IFieldEditPtr edit(field); edit && definition) edit->putref_GeometryDef(definition);
  return S_OK;
}

HRESULT JSONDeserializerKivImpl::QueryJSONGeometryDef(IGeometryDef* definition,
                                                      IJSONObject* target) {
  if (!definition || !target) return E_POINTER;
  target->AddInteger(Names::gAvgNumPoints,
                     ValueOf(definition, &IGeometryDef::get_AvgNumPoints, -1));
  const auto type = ValueOf(definition, &IGeometryDef::get_GeometryType, qeltGeometryNull);
  const char16_t* text = nullptr;
  // Each type occurs once in the table, so at most one entry matches and no early exit is needed.
  // A type outside it leaves the text null, and the member is then written as JSON null rather
  // than left out.
  for (const auto& known : kDefinitionTypes) {
    if (known.type == type) text = known.text;
  }
  if (text) {
    target->AddString(Names::gGeometryTypeName, text);
  } else {
    target->AddNull(Names::gGeometryTypeName);
  }
  target->AddBoolean(Names::gHasM, FlagOf(definition, &IGeometryDef::get_HasM));
  target->AddBoolean(Names::gHasZ, FlagOf(definition, &IGeometryDef::get_HasZ));
  IJSONObjectPtr reference;
  // The member is created before the converter, which fills an existing object; if the converter
  // can't be created, the member stays behind as an empty object.
  if (SUCCEEDED(target->CreateMemberObject(Names::gSpatialRefName, &reference))) {
    const auto converter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
    if (converter) {
      converter->QueryJSONSpatialReference(
          ObjectOf(definition, &IGeometryDef::get_SpatialReference), reference);
    }
  }
  return S_OK;
}

HRESULT JSONDeserializerKivImpl::QueryJSONGeometryField(IField* field, IJSONObject* target) {
  if (!field || !target) return E_POINTER;
  const IGeometryDefPtr definition = ObjectOf(field, &IField::get_GeometryDef);
  if (!definition) return S_OK;
  IJSONObjectPtr member;
  if (SUCCEEDED(target->CreateMemberObject(Names::gGeometryDef, &member)))
    QueryJSONGeometryDef(definition, member);
  return S_OK;
}

// For "a":"b" the name runs from 1 to the quote at 2, the colon is at 3, and the value starts at
// 5, past its opening quote; the closing quote is then cut off. The character after the colon is
// skipped without being looked at, so the value must be quoted and follow the colon directly.
// Escapes are not decoded, and both outputs are appended to, not cleared.
void JSONDeserializerKivImpl::ExtractMemberValue(TextView member, String& name, String& value) {
  if (member.empty()) return;
  const size_t nameStart = member.front() == u'"' ? 1 : 0;
  size_t nameEnd = member.find_first_of(u"\":", nameStart);
  if (nameEnd == TextView::npos) nameEnd = member.size();
  name.append(member.substr(nameStart, nameEnd - nameStart));
  const size_t colon = member.find(u':', nameEnd);
  // Without a colon the name has already been appended and the value is left alone.
  if (colon == TextView::npos) return;
  size_t valueStart = colon + 1;
  if (valueStart < member.size()) ++valueStart;  // the opening quote
  if (valueStart > member.size()) return;
  TextView rest = member.substr(valueStart);
  if (!rest.empty() && rest.back() == u'"') rest.remove_suffix(1);
  value.append(rest);
}

}  // namespace morvath
