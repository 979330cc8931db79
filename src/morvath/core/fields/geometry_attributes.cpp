#include "morvath/core/fields/geometry_attributes.h"

#include <algorithm>
#include <array>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/names/shape_attributes.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {

namespace {

/// The spellings of one attribute: as a member and as a function, each also with its dots, and
/// then its parentheses too, turned into underscores.
std::array<String, 6> SpellingsOf(TextView shapeFieldName, TextView suffix) {
  std::array<String, 6> spellings;
  auto next = spellings.begin();
  for (String name :
       {Format(u"%s%s", shapeFieldName, suffix), Format(u"%s(%s)", suffix, shapeFieldName)}) {
    *next++ = name;
    name.Replace(u'.', u'_');
    *next++ = name;
    name.Replace(u'(', u'_');
    name.Replace(u')', u'_');
    *next++ = name;
  }
  return spellings;
}

HRESULT Require(IField* field) {
  const IFieldEditPtr edit(field);
  return edit ? edit->put_Required(VARIANT_TRUE) : E_NOINTERFACE;
}

HRESULT AddField(IFields* fields, IField* field) {
  const IFieldsEditPtr edit(fields);
  return edit ? edit->AddField(field) : E_NOINTERFACE;
}

HRESULT AddAttribute(IFields* fields, TextView name, BSTR* addedName) {
  RETURN_IF_FAILED(AddField(
      fields, MakeField(name, qeltFieldTypeDouble, {.editable = false, .required = true})));
  return addedName ? Answer(addedName, name) : S_OK;
}

}  // namespace

HRESULT ValidateGeometryFields(IFields* fields) {
  if (!fields) return E_FAIL;

  bool found = false;
  RETURN_IF_FAILED(ForEachField(fields, [&](int32_t, IField* field) -> HRESULT {
    if (TypeOf(field) != qeltFieldTypeGeometry) return S_OK;
    if (std::exchange(found, true)) return kErrorMultipleGeometryFields;
    const IGeometryDefPtr definition = ObjectOf(field, &IField::get_GeometryDef);
    return ObjectOf(definition, &IGeometryDef::get_SpatialReference) ? S_OK
                                                                     : kErrorNoSpatialReference;
  }));
  return found ? S_OK : S_FALSE;
}

HRESULT ForceOIDAndShapeFieldsAsRequired(IFields* fields, bool forceShape) {
  if (!fields) return E_POINTER;

  const IFieldPtr shape = FieldAt(fields, IndexOfFirstField(fields, qeltFieldTypeGeometry));
  if (shape && forceShape) RETURN_IF_FAILED(Require(shape));
  if (const IFieldPtr oid = FieldAt(fields, IndexOfFirstField(fields, qeltFieldTypeOID)))
    return Require(oid);
  return AddField(fields, MakeField(u"OBJECTID", qeltFieldTypeOID, {.nullable = false}));
}

bool IsGeometryAttribute(TextView shapeFieldName, TextView fieldName) {
  const auto isField = [&](TextView spelling) { return EqualsNoCase(spelling, fieldName); };
  return std::ranges::any_of(c_shapeAttributeExtensions, [&](TextView suffix) {
    return std::ranges::any_of(SpellingsOf(shapeFieldName, suffix), isField);
  });
}

HRESULT DropGeometryAttributes(IFields* fields, TextView shapeFieldName) {
  const IFieldsEditPtr edit(fields);
  if (!edit) return S_OK;

  for (const TextView suffix : c_shapeAttributeExtensions) {
    for (const String& spelling : SpellingsOf(shapeFieldName, suffix)) {
      if (const IFieldPtr field = FieldNamed(fields, spelling)) {
        edit->DeleteField(field);
        break;
      }
    }
  }
  return S_OK;
}

HRESULT AugmentFieldsWithGeometryAttributes(IFields* fields, TextView shapeFieldName,
                                            qeltGeometryType type, BSTR* areaFieldName,
                                            BSTR* lengthFieldName) {
  const IFieldPtr shape = FieldNamed(fields, shapeFieldName);
  if (!shape) return E_FAIL;
  RETURN_IF_FAILED(Require(shape));
  if (type == qeltGeometryNull || type == qeltGeometryAny) {
    return FdaCoreUtil::ChainError(kErrorGeometryTypeNotSupported, IFeatureClass::kId);
  }

  if (HasLengthAttribute(type))
    RETURN_IF_FAILED(AddAttribute(fields, Format(u"%s_Length", shapeFieldName), lengthFieldName));
  return HasAreaAttribute(type)
             ? AddAttribute(fields, Format(u"%s_Area", shapeFieldName), areaFieldName)
             : S_OK;
}

void GetSpecialFields(ITable* table, BString& areaFieldName, BString& lengthFieldName) {
  const IFeatureClassPtr features(table);
  if (const IFieldPtr area = ObjectOf(features, &IFeatureClass::get_AreaField))
    areaFieldName = NameOf(area);
  if (const IFieldPtr length = ObjectOf(features, &IFeatureClass::get_LengthField))
    lengthFieldName = NameOf(length);
}

bool HasAreaAttribute(qeltGeometryType type) {
  return type == qeltGeometryPolygon || type == qeltGeometryEnvelope;
}

bool HasLengthAttribute(qeltGeometryType type) {
  constexpr qeltGeometryType kCurves[] = {
      qeltGeometryPolyline,    qeltGeometryPath,         qeltGeometryRing,       qeltGeometryLine,
      qeltGeometryCircularArc, qeltGeometryBezier3Curve, qeltGeometryEllipticArc};
  return HasAreaAttribute(type) || std::ranges::count(kCurves, type) > 0;
}

}  // namespace morvath::KivCoreUtil
