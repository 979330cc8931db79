/*
 * Translates between JSON texts and enumerated values by linear search in small constant tables.
 * The public helpers mostly just choose a table and pass it to one of three templates: text to
 * value, value to text, or the stricter reader that also marks its output on failure. Field types
 * take another path, since their texts come from FieldTypeToJSONString and are tried in a fixed
 * order. The tables are immutable and there is no other state, so the calls need no particular
 * order. Unknown input is reported differently by the different readers, by an error code, by -1
 * or by the no-field-type value.
 */
#include <iterator>

#include "morvath/model/errors/fields.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/serialize/json/enum_text_constants.h"
#include "morvath/serialize/json/field_type_texts.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/json_names.h"
#include "morvath/serialize/json/query_parameters.h"

namespace morvath {

namespace {

// One row of a table. The enum parameter ties a table to its type, so passing a merge policy table
// where a split policy is expected doesn't compile. The text pointer refers to a constant array
// and is never freed.
template <class Enum>
struct Named {
  const char16_t* text;
  Enum value;
};

// The full geometry vocabulary, used only by ToGeometryType. Rows are found by search, so their
// order is free, but the numbers must stay as they are: 8, 10 and 12 have no row, and the list
// isn't sorted by value.
constexpr Named<qeltGeometryType> kWideGeometryTypes[] = {
    {c_qeltGeometryPoint, static_cast<qeltGeometryType>(1)},
    {c_qeltGeometryPolyline, static_cast<qeltGeometryType>(3)},
    {c_qeltGeometryPolygon, static_cast<qeltGeometryType>(4)},
    {c_qeltGeometryMultipoint, static_cast<qeltGeometryType>(2)},
    {c_qeltGeometryNull, static_cast<qeltGeometryType>(0)},
    {c_qeltGeometryLine, static_cast<qeltGeometryType>(13)},
    {c_qeltGeometryCircularArc, static_cast<qeltGeometryType>(14)},
    {c_qeltGeometryEllipticArc, static_cast<qeltGeometryType>(16)},
    {c_qeltGeometryBezier3Curve, static_cast<qeltGeometryType>(15)},
    {c_qeltGeometryPath, static_cast<qeltGeometryType>(6)},
    {c_qeltGeometryRing, static_cast<qeltGeometryType>(11)},
    {c_qeltGeometryEnvelope, static_cast<qeltGeometryType>(5)},
    {c_qeltGeometryAny, static_cast<qeltGeometryType>(7)},
    {c_qeltGeometryBag, static_cast<qeltGeometryType>(17)},
    {c_qeltGeometryMultiPatch, static_cast<qeltGeometryType>(9)},
    {c_qeltGeometryTriangleStrip, static_cast<qeltGeometryType>(18)},
    {c_qeltGeometryTriangleFan, static_cast<qeltGeometryType>(19)},
    {c_qeltGeometryRay, static_cast<qeltGeometryType>(20)},
    {c_qeltGeometrySphere, static_cast<qeltGeometryType>(21)},
    {c_qeltGeometryTriangles, static_cast<qeltGeometryType>(22)},
};

// The five geometry types that GeometryTypeToString and ParseGeometryType deal in. A text such as
// "qeltGeometryRing" is 11 to the wide table but E_INVALIDARG here. Adding a row widens both the
// reader and the writer.
constexpr Named<qeltGeometryType> kNamedGeometryTypes[] = {
    {c_qeltGeometryPoint, static_cast<qeltGeometryType>(1)},
    {c_qeltGeometryMultipoint, static_cast<qeltGeometryType>(2)},
    {c_qeltGeometryPolyline, static_cast<qeltGeometryType>(3)},
    {c_qeltGeometryPolygon, static_cast<qeltGeometryType>(4)},
    {c_qeltGeometryEnvelope, static_cast<qeltGeometryType>(5)},
};

// Serves both directions, although ParseSpatialRel filters out the first row. That row must stay
// for SpatialRelationToString to be able to write the value 0.
constexpr Named<qeltSpatialRelEnum> kSpatialRelationTexts[] = {
    {c_qeltSpatialRelUndefined, static_cast<qeltSpatialRelEnum>(0)},
    {c_qeltSpatialRelIntersects, static_cast<qeltSpatialRelEnum>(1)},
    {c_qeltSpatialRelEnvelopeIntersects, static_cast<qeltSpatialRelEnum>(2)},
    {c_qeltSpatialRelIndexIntersects, static_cast<qeltSpatialRelEnum>(3)},
    {c_qeltSpatialRelTouches, static_cast<qeltSpatialRelEnum>(4)},
    {c_qeltSpatialRelOverlaps, static_cast<qeltSpatialRelEnum>(5)},
    {c_qeltSpatialRelCrosses, static_cast<qeltSpatialRelEnum>(6)},
    {c_qeltSpatialRelWithin, static_cast<qeltSpatialRelEnum>(7)},
    {c_qeltSpatialRelContains, static_cast<qeltSpatialRelEnum>(8)},
    {c_qeltSpatialRelRelation, static_cast<qeltSpatialRelEnum>(9)},
};

// Only ParseCardinalityType uses these rows, so "qeltRelCardinalityOneToMany" is read as 2.
constexpr Named<qeltRelCardinality> kCardinalities[] = {
    {c_qeltRelCardinalityOneToOne, static_cast<qeltRelCardinality>(1)},
    {c_qeltRelCardinalityOneToMany, static_cast<qeltRelCardinality>(2)},
    {c_qeltRelCardinalityManyToMany, static_cast<qeltRelCardinality>(3)},
};

constexpr Named<qeltRelRole> kRoles[] = {
    {c_qeltRelRoleAny, static_cast<qeltRelRole>(1)},
    {c_qeltRelRoleOrigin, static_cast<qeltRelRole>(2)},
    {c_qeltRelRoleDestination, static_cast<qeltRelRole>(3)},
};

// The split and merge tables both run from 1 to 3 but give the numbers different meanings: 2 is
// duplicate for a split and area weighted for a merge. A number can't be carried from one policy
// type to the other.
constexpr Named<qeltSplitPolicyType> kSplitPolicies[] = {
    {c_qeltSPTGeometryRatio, static_cast<qeltSplitPolicyType>(1)},
    {c_qeltSPTDuplicate, static_cast<qeltSplitPolicyType>(2)},
    {c_qeltSPTDefaultValue, static_cast<qeltSplitPolicyType>(3)},
};

constexpr Named<qeltMergePolicyType> kMergePolicies[] = {
    {c_qeltMPTSumValues, static_cast<qeltMergePolicyType>(1)},
    {c_qeltMPTAreaWeighted, static_cast<qeltMergePolicyType>(2)},
    {c_qeltMPTDefaultValue, static_cast<qeltMergePolicyType>(3)},
};

// Rule types count from 0, so a zero value is a real entry here and can't serve as a sign that
// nothing was read.
constexpr Named<qeltValidationRuleType> kRuleTypes[] = {
    {c_validationRules, static_cast<qeltValidationRuleType>(0)},
    {c_topologyRules, static_cast<qeltValidationRuleType>(1)},
};

constexpr Named<qeltValidationErrorType> kErrorTypes[] = {
    {c_object, static_cast<qeltValidationErrorType>(0)},
    {c_point, static_cast<qeltValidationErrorType>(1)},
    {c_line, static_cast<qeltValidationErrorType>(2)},
    {c_polygon, static_cast<qeltValidationErrorType>(3)},
};

// Shares two texts with the rule types but not their numbering: "topologyRules" is 6 here and 1
// there. Callers must pick the reader by the JSON member they are reading, not by the text.
constexpr Named<qeltEvaluationType> kEvaluationTypes[] = {
    {c_validationRules, static_cast<qeltEvaluationType>(0)},
    {c_contingentAttributeValues, static_cast<qeltEvaluationType>(1)},
    {c_calculationRules, static_cast<qeltEvaluationType>(2)},
    {c_domains, static_cast<qeltEvaluationType>(3)},
    {c_subtypes, static_cast<qeltEvaluationType>(4)},
    {c_relationshipClasses, static_cast<qeltEvaluationType>(5)},
    {c_topologyRules, static_cast<qeltEvaluationType>(6)},
};

constexpr Named<qeltDifferencesResultType> kDifferencesTypes[] = {
    {c_objectIds, static_cast<qeltDifferencesResultType>(0)},
    {c_features, static_cast<qeltDifferencesResultType>(1)},
};

// Read only through StringToCapability. The values run from 1 to 44 without a gap, and 0 belongs
// to no capability. Each row states its number, so a new row leaves the others unchanged wherever
// it is put.
constexpr Named<qeltServerCapability> kCapabilities[] = {
    {c_supportsAggregatedGeometryAsTraceResult, static_cast<qeltServerCapability>(1)},
    {c_supportsExportSubnetworkAssociations, static_cast<qeltServerCapability>(2)},
    {c_supportsFilterBarriers, static_cast<qeltServerCapability>(3)},
    {c_supportsQueryAssociations, static_cast<qeltServerCapability>(4)},
    {c_supportsIncludeUpToFirstSpatialContainer, static_cast<qeltServerCapability>(5)},
    {c_supportsJunctionEdgeAssociations, static_cast<qeltServerCapability>(6)},
    {c_supportsMidspanAssociations, static_cast<qeltServerCapability>(7)},
    {c_supportsTraverseAssociations, static_cast<qeltServerCapability>(8)},
    {c_supportsTopologyValidation, static_cast<qeltServerCapability>(9)},
    {c_supportsTopologyErrorModification, static_cast<qeltServerCapability>(10)},
    {c_supportsConflictDetectionByAttribute, static_cast<qeltServerCapability>(11)},
    {c_supportsPartialPost, static_cast<qeltServerCapability>(12)},
    {c_supportsTraceConfigurations, static_cast<qeltServerCapability>(13)},
    {c_supportsValidationTypeRebuild, static_cast<qeltServerCapability>(14)},
    {c_supportsValidationTypeForceRebuild, static_cast<qeltServerCapability>(15)},
    {c_supportsDiagnostics, static_cast<qeltServerCapability>(16)},
    {c_supportsValidationSets, static_cast<qeltServerCapability>(17)},
    {c_supportsValidationTypes, static_cast<qeltServerCapability>(18)},
    {c_supportsLocations, static_cast<qeltServerCapability>(19)},
    {c_supportsAssociations, static_cast<qeltServerCapability>(20)},
    {c_supportsOverrides, static_cast<qeltServerCapability>(21)},
    {c_supportsTraceValidateLocatability, static_cast<qeltServerCapability>(22)},
    {c_supportsTraceAllowIndeterminateFlow, static_cast<qeltServerCapability>(23)},
    {c_supportsDisableTopology, static_cast<qeltServerCapability>(24)},
    {c_supportsEnableTopology, static_cast<qeltServerCapability>(25)},
    {c_supportsFlowDirections, static_cast<qeltServerCapability>(26)},
    {c_supportsValidateAsync, static_cast<qeltServerCapability>(27)},
    {c_supportsTraceConnectivityResults, static_cast<qeltServerCapability>(28)},
    {c_supportsHistoricalMarkers, static_cast<qeltServerCapability>(29)},
    {c_supportsDifferencesFromMoment, static_cast<qeltServerCapability>(30)},
    {c_supportsDifferencesWithLayers, static_cast<qeltServerCapability>(31)},
    {c_supportsAsyncReconcile, static_cast<qeltServerCapability>(32)},
    {c_supportsAsyncPost, static_cast<qeltServerCapability>(33)},
    {c_supportsAsyncDifferences, static_cast<qeltServerCapability>(34)},
    {c_supportsAsyncExportSubnetwork, static_cast<qeltServerCapability>(35)},
    {c_supportsAsyncUpdateIsConnected, static_cast<qeltServerCapability>(36)},
    {c_supportsAsyncTrace, static_cast<qeltServerCapability>(37)},
    {c_supportsAsyncEnableTopology, static_cast<qeltServerCapability>(38)},
    {c_supportsAsyncDisableTopology, static_cast<qeltServerCapability>(39)},
    {c_supportsExportSubnetworkIncludeDomainDescriptions, static_cast<qeltServerCapability>(40)},
    {c_supportsTraceSystemNetworkAttributes, static_cast<qeltServerCapability>(41)},
    {c_supportsTraceFeatureElementResults, static_cast<qeltServerCapability>(42)},
    {c_supportsTraceAssociationResults, static_cast<qeltServerCapability>(43)},
    {c_supportsPBFResponse, static_cast<qeltServerCapability>(44)},
};
// The rows use the enumerators themselves, so this table follows the enum if its numbers change.
constexpr Named<qeltSearchOrder> kSearchOrderTexts[] = {
    {c_spatialFilterSearchOrderSpatial, qeltSearchOrderSpatial},
    {c_spatialFilterSearchOrderAttribute, qeltSearchOrderAttribute},
};

/// The field types in the order in which their texts are tried.
constexpr qeltFieldType kFieldTypeSearchOrder[] = {
    qeltFieldTypeSmallInteger, qeltFieldTypeInteger,
    qeltFieldTypeBigInteger,   qeltFieldTypeSingle,
    qeltFieldTypeDouble,       qeltFieldTypeString,
    qeltFieldTypeDate,         qeltFieldTypeDateOnly,
    qeltFieldTypeTimeOnly,     qeltFieldTypeTimestampOffset,
    qeltFieldTypeOID,          qeltFieldTypeGeometry,
    qeltFieldTypeBlob,         qeltFieldTypeRaster,
    qeltFieldTypeGUID,         qeltFieldTypeGlobalID,
    qeltFieldTypeXML,
};

/// The field type value that stands for a text that names none.
constexpr auto kNoFieldType = static_cast<qeltFieldType>(E_FAIL);

/// Case doesn't matter. E_INVALIDARG, and `value` unchanged, for a text of no entry.
template <class Enum, size_t N>
HRESULT ValueNamed(const Named<Enum> (&table)[N], TextView text, Enum* value) {
  // The output pointer is checked before the search, so a null one gives E_POINTER even when the
  // text is unknown too.
  if (!value) return E_POINTER;
  for (const auto& entry : table) {
    // The first match wins. Two rows whose texts differ only in case would make the later one
    // unreachable for reading.
    if (EqualsNoCase(text, entry.text)) {
      *value = entry.value;
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

/// E_INVALIDARG, and `text` untouched, for a value of no entry.
template <class Enum, size_t N>
HRESULT TextOfValue(const Named<Enum> (&table)[N], Enum value, BSTR* text) {
  if (!text) return E_POINTER;
  // Values are compared exactly and the first row wins, so a second row with the same value would
  // be readable as an alias but never written.
  for (const auto& entry : table) {
    // SysAllocString makes a fresh copy for the caller, who must release it with SysFreeString.
    // The table's own text is never handed out.
    if (entry.value == value) {
      *text = SysAllocString(entry.text);
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

/// The form of the rule, error, evaluation and differences readers: -1 and 0x80043066 for a text
/// of no entry.
template <class Enum, size_t N>
HRESULT ValueOfJSONText(const Named<Enum> (&table)[N], const char16_t* text, Enum* value) {
  if (!value) return E_POINTER;
  // A null or empty text counts as a bad argument and leaves the output as it was, unlike an
  // unknown text, which overwrites it with -1. This check also keeps a null pointer from being
  // turned into a TextView below.
  if (!text || !*text) return E_INVALIDARG;
  // The output is known to be non-null here, so a failure can only mean that no row matched.
  if (ValueNamed(table, text, value) == S_OK) return S_OK;
  *value = static_cast<Enum>(-1);
  // Callers can tell a text that was not given, E_INVALIDARG, from one that was given but not
  // recognised, which has this code.
  return kErrorFieldTypeUnknown;
}

}  // namespace

// Nothing is allocated here, so the caller must not free the result. A type for which the lookup
// has no text yields the pointer held by gEmpty instead of the lookup's null.
const char16_t* JSONHandlerHelpersKIV::FieldsTypeToString(qeltFieldType type) {
  const char16_t* text = FieldTypeToJSONString(type);
  return text ? text : JSONVornastNames::gEmpty.Get();
}

// The lenient reader: case is ignored, and a type left out of kFieldTypeSearchOrder can't be read
// even if it has a text. Failure shows only in the returned value, which must be compared with
// E_FAIL cast to the enum.
qeltFieldType JSONHandlerHelpersKIV::StringToFieldsType(const char16_t* text) {
  for (const qeltFieldType type : kFieldTypeSearchOrder) {
    if (EqualsNoCase(TextView(text), FieldTypeToJSONString(type))) return type;
  }
  return kNoFieldType;
}

// The strict counterpart of StringToFieldsType: it compares with == and not with EqualsNoCase.
// ToField relies on this one, so a field whose type text is spelled in another case is refused
// there. A null text must not be assumed to have a special result.
qeltFieldType JSONTextToFieldType(const char16_t* text) {
  for (const qeltFieldType type : kFieldTypeSearchOrder) {
    if (TextView(text) == TextView(FieldTypeToJSONString(type))) return type;
  }
  return kNoFieldType;
}

// Limited to the five common types: 3 gives "qeltGeometryPolyline", while 11, a ring, gives
// E_INVALIDARG although the wide table has a text for it.
HRESULT JSONHandlerHelpersKIV::GeometryTypeToString(qeltGeometryType type, BSTR* text) {
  return TextOfValue(kNamedGeometryTypes, type, text);
}

HRESULT JSONHandlerHelpersKIV::ParseGeometryType(TextView text, qeltGeometryType* type) {
  return ValueNamed(kNamedGeometryTypes, text, type);
}

// Answers by value, so the outcomes are told apart by number: a null or empty text is
// qeltGeometryNull, "qeltGeometryBag" is 17, and an unknown text is -1. Callers must test for -1
// before using the result as a type.
qeltGeometryType JSONDeserializerKivImpl::ToGeometryType(const char16_t* text) {
  if (!text || !*text) return qeltGeometryNull;
  qeltGeometryType type = qeltGeometryNull;
  return ValueNamed(kWideGeometryTypes, text, &type) == S_OK ? type
                                                             : static_cast<qeltGeometryType>(-1);
}

HRESULT JSONHandlerHelpersKIV::SpatialRelationToString(qeltSpatialRelEnum relation, BSTR* text) {
  return TextOfValue(kSpatialRelationTexts, relation, text);
}

// The refusal comes before the shared lookup, which would otherwise find the row and answer 0. It
// also precedes the pointer check, so the undefined text gives E_INVALIDARG even with a null
// output.
HRESULT JSONHandlerHelpersKIV::ParseSpatialRel(TextView text, qeltSpatialRelEnum* relation) {
  // The undefined relation has a text, but is never asked for.
  if (EqualsNoCase(text, c_qeltSpatialRelUndefined)) return E_INVALIDARG;
  return ValueNamed(kSpatialRelationTexts, text, relation);
}

HRESULT JSONHandlerHelpersKIV::SearchOrderToString(qeltSearchOrder order, BSTR* text) {
  return TextOfValue(kSearchOrderTexts, order, text);
}

// Accepts what SearchOrderToString writes, since both use one table.
HRESULT JSONHandlerHelpersKIV::ParseSearchOrder(TextView text, qeltSearchOrder* order) {
  return ValueNamed(kSearchOrderTexts, text, order);
}

HRESULT JSONHandlerHelpersKIV::ParseCardinalityType(TextView text,
                                                    qeltRelCardinality* cardinality) {
  return ValueNamed(kCardinalities, text, cardinality);
}

// An unknown role leaves the output unchanged, so a caller may set a default beforehand and keep
// it on E_INVALIDARG.
HRESULT JSONHandlerHelpersKIV::ParseRelationshipRole(TextView text, qeltRelRole* role) {
  return ValueNamed(kRoles, text, role);
}

HRESULT JSONHandlerHelpersKIV::StringToDomainSplitPolicy(TextView text,
                                                         qeltSplitPolicyType* policy) {
  return ValueNamed(kSplitPolicies, text, policy);
}

// Reads merge texts only; "qeltSPTDuplicate" is E_INVALIDARG here, as the split texts live in
// their own table.
HRESULT JSONHandlerHelpersKIV::StringToDomainMergePolicy(TextView text,
                                                         qeltMergePolicyType* policy) {
  return ValueNamed(kMergePolicies, text, policy);
}

// This reader and the three after it set the output to -1 for an unknown text, so a default stored
// there beforehand is lost.
HRESULT JSONHandlerHelpersKIV::GetRuleTypeFromJSONString(const char16_t* text,
                                                         qeltValidationRuleType* type) {
  return ValueOfJSONText(kRuleTypes, text, type);
}

HRESULT JSONHandlerHelpersKIV::GetErrorTypeFromJSONString(const char16_t* text,
                                                          qeltValidationErrorType* type) {
  return ValueOfJSONText(kErrorTypes, text, type);
}

// "domains" gives 3. The text must name one evaluation type; a list of several matches no row and
// ends as -1.
HRESULT JSONHandlerHelpersKIV::GetEvaluationTypeFromJSONString(const char16_t* text,
                                                               qeltEvaluationType* type) {
  return ValueOfJSONText(kEvaluationTypes, text, type);
}

HRESULT JSONHandlerHelpersKIV::GetDifferencesResultTypeFromJSONString(
    const char16_t* text, qeltDifferencesResultType* type) {
  return ValueOfJSONText(kDifferencesTypes, text, type);
}

// The four writers from here on don't accept the -1 that their readers leave after a failure: it
// has no row, so they answer E_INVALIDARG and write no text.
HRESULT JSONHandlerHelpersKIV::GetJSONStringFromRuleType(qeltValidationRuleType type, BSTR* text) {
  return TextOfValue(kRuleTypes, type, text);
}

HRESULT JSONHandlerHelpersKIV::GetJSONStringFromErrorType(qeltValidationErrorType type,
                                                          BSTR* text) {
  return TextOfValue(kErrorTypes, type, text);
}

HRESULT JSONHandlerHelpersKIV::GetJSONStringFromEvaluationType(qeltEvaluationType type,
                                                               BSTR* text) {
  return TextOfValue(kEvaluationTypes, type, text);
}

HRESULT JSONHandlerHelpersKIV::GetJSONStringFromDifferencesResultType(
    qeltDifferencesResultType type, BSTR* text) {
  return TextOfValue(kDifferencesTypes, type, text);
}

// An unknown capability is an ordinary E_INVALIDARG without a -1 marker, which lets a caller skip
// names it doesn't know.
HRESULT JSONHandlerHelpersKIV::StringToCapability(TextView text, qeltServerCapability* capability) {
  return ValueNamed(kCapabilities, text, capability);
}

}  // namespace morvath
