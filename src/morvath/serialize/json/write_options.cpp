/*
 * Fills the write options from two sources: a property set for recordset_params and a query's
 * result options for geometry_options. A property that is missing or of an unusable type leaves
 * the field as the caller set it, so defaults survive. The last method derives a coordinate
 * precision from a generalization offset.
 */
#include <cmath>

#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/variant_text.h"
#include "morvath/model/geometry/geometry_result_options.h"
#include "morvath/platform/framework/locale/locale_id.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/serialize/json/json_serializer.h"

namespace morvath {

namespace {

// The value goes through a conversion to VT_BOOL, so it needn't be stored as a boolean. `flag` is
// written only once that has succeeded.
void ReadFlag(IPropertySet* properties, TextView key, bool& flag) {
  const Variant value = PropertyOf(properties, key);
  if (value.IsEmpty()) return;
  Variant converted;
  if (FAILED(KivCoreUtil::ChangeVariantType(&converted, value, LOCALE_USER_DEFAULT, 0, VT_BOOL)))
    return;
  flag = converted.boolVal != VARIANT_FALSE;
}

bool IsInteger(const Variant& value) {
  switch (value.vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_UINT:
      return true;
    default:
      return false;
  }
}

// Nothing is converted here: text or a double is ignored even when it holds a whole number. Unless
// negativeToo is set, a negative number is ignored too, so an IndentLevel of -3 leaves the default
// of 2.
void ReadInteger(IPropertySet* properties, TextView key, int32_t& number, bool negativeToo) {
  const Variant value = PropertyOf(properties, key);
  if (!IsInteger(value)) return;
  const int32_t given = value.AsInt32(number);
  if (negativeToo || given >= 0) number = given;
}

// Can only switch GeoJSON on: another format name doesn't reset a true that the caller has set.
void ReadFormat(IPropertySet* properties, bool& geoJson) {
  const Variant value = PropertyOf(properties, u"format");
  if (value.IsEmpty()) return;
  Variant text;
  if (FAILED(KivCoreUtil::ChangeVariantType(&text, value, LOCALE_USER_DEFAULT, 0, VT_BSTR))) return;
  if (EqualsNoCase(BstrView(text.bstrVal), u"geoJSON")) geoJson = true;
}

}  // namespace

geometry_options::geometry_options(IGeometryResultOptions* options) {
  if (!options) return;
  options->get_DensifyGeometries(&densify);
  options->get_MaximumSegmentLength(&densifyParameter1);
  options->get_MaximumDeviation(&densifyParameter2);
  options->get_GeneralizeGeometries(&generalize);
  options->get_MaximumAllowableOffset(&generalizationOffset);
}

void JSONSerializerKivImpl::InitWriteRecordSetParams(IPropertySet* properties,
                                                     recordset_params& params) {
  if (!properties) return;
  ReadFlag(properties, u"WriteFormatted", params.formatted);
  ReadFlag(properties, u"WriteGeometry", params.writeGeometry);
  ReadFlag(properties, u"SkipSpatialRef", params.skipSpatialReference);
  ReadFlag(properties, u"SkipOID", params.skipObjectId);
  ReadFlag(properties, u"SkipDisplayName", params.skipDisplayName);
  // Negative values pass here, so a property set can also ask for the default of -1.
  ReadInteger(properties, u"FeatureLimit", params.featureLimit, true);
  ReadFlag(properties, u"NumericDateTime", params.numericDates);
  ReadInteger(properties, u"IndentLevel", params.indentLevel, false);
  ReadFlag(properties, u"UseFieldAliasAsFieldName", params.fieldAliasAsName);
  ReadFlag(properties, u"SkipFieldAliases", params.skipFieldAliases);
  ReadFlag(properties, u"ShowFieldsInQueryResponse", params.showFields);
  ReadFlag(properties, u"returnGeometryZ", params.returnZ);
  ReadFlag(properties, u"returnGeometryM", params.returnM);
  ReadFormat(properties, params.geoJson);
  ReadInteger(properties, u"layerId", params.layerId, false);
  ReadFlag(properties, u"ShowCodedValueDomain", params.showCodedValueDomains);
  ReadFlag(properties, u"WriteBlob", params.writeBlobs);
  ReadFlag(properties, u"writeCentroid", params.writeCentroid);
  ReadFlag(properties, u"returnFeaturesIfExceededFlagSet", params.featuresWhenExceeded);
}

int32_t JSONSerializerKivImpl::GetPrecisionFromMaxAllowableOffset(double offset) {
  // Written as a negation so that NaN, which fails every comparison, gives -1 as well.
  if (!(offset > 0) || offset < 0.00001) return -1;
  if (offset >= 2.0) return 0;
  if (offset >= 1.0) return 2;
  // An offset of 0.5 gives -floor(-0.801) = 1, 0.1 gives -floor(-1.5) = 2, and 0.00001, the
  // smallest that gets here, gives 6.
  return static_cast<int32_t>(-std::floor(std::log10(offset) - 0.5));
}

}  // namespace morvath
