#pragma once

#include "morvath/model/enums/domain_types.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/enums/query_types.h"
#include "morvath/model/enums/relationship_types.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/model/enums/server_types.h"
#include "morvath/model/enums/version_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFIDSet;
struct IGeometry;
struct IJSONConverterGeometry;
struct IJSONObject;
struct IQueryFilter;
struct ISpatialReference;
struct ISpatialReferenceFactory;
struct IStringArray;

/// Turns the parameters of a query request into a query filter and its parts. A bad parameter is
/// reported as "'name' parameter is invalid." in the thread's error information.
class JSONHandlerHelpersKIV {
 public:
  /// Reads every parameter first; the filter is changed only when all of them are good. A null
  /// converter or factory is replaced by a new one.
  static HRESULT ParseQueryFilter(IJSONConverterGeometry* converter, IJSONObject* request,
                                  ISpatialReferenceFactory* factory, TextView shapeField,
                                  IQueryFilter* filter);
  /// From an object or a well-known id; none, with S_OK, when the parameter is absent.
  static HRESULT ParseSpatialReference(IJSONConverterGeometry* converter, IJSONObject* request,
                                       TextView parameter, ISpatialReferenceFactory* factory,
                                       ISpatialReference** reference);
  /// "geometry" as an object, or for envelopes and points as a text of numbers. S_FALSE for null;
  /// E_INVALIDARG for a text with too few numbers, and for an object without a converter.
  static HRESULT ParseGeometry(IJSONConverterGeometry* converter, IJSONObject* request,
                               qeltGeometryType type, IGeometry** geometry);

  /// The ids of a comma-separated text; pieces that are no id of a row are passed over.
  static HRESULT ConstructFIDSet(TextView ids, IFIDSet** set);
  static HRESULT ConstructStringArrayFromCSString(TextView text, IStringArray** array);
  /// The path of a new temporary file, "rs" and 32 hexadecimal digits in the user's private
  /// temporary folder. Nothing is created.
  static HRESULT GenerateTempFileName(BSTR* path);
  /// Sets `message` as the thread's error information, and returns `result`.
  static HRESULT HandleError(HRESULT result, TextView message);

  // The text tables of the JSON forms. Texts are read whatever their case; E_INVALIDARG, and the
  // out value unchanged, for one of no value. A value of no text gives E_INVALIDARG, and no text.

  /// The field type's text; the empty text for a value without one.
  static const char16_t* FieldsTypeToString(qeltFieldType type);
  /// 0x80004005 in place of the type for a text that names none.
  static qeltFieldType StringToFieldsType(const char16_t* text);
  /// Point, multipoint, polyline, polygon and envelope only.
  static HRESULT GeometryTypeToString(qeltGeometryType type, BSTR* text);
  static HRESULT ParseGeometryType(TextView text, qeltGeometryType* type);
  static HRESULT SpatialRelationToString(qeltSpatialRelEnum relation, BSTR* text);
  /// The undefined relation is refused.
  static HRESULT ParseSpatialRel(TextView text, qeltSpatialRelEnum* relation);
  static HRESULT SearchOrderToString(qeltSearchOrder order, BSTR* text);
  static HRESULT ParseSearchOrder(TextView text, qeltSearchOrder* order);
  static HRESULT ParseCardinalityType(TextView text, qeltRelCardinality* cardinality);
  static HRESULT ParseRelationshipRole(TextView text, qeltRelRole* role);
  static HRESULT StringToDomainSplitPolicy(TextView text, qeltSplitPolicyType* policy);
  static HRESULT StringToDomainMergePolicy(TextView text, qeltMergePolicyType* policy);
  static HRESULT StringToCapability(TextView text, qeltServerCapability* capability);

  // E_POINTER for a null out value and E_INVALIDARG for a null or empty text; a text of no value
  // sets -1 and gives 0x80043066.
  static HRESULT GetRuleTypeFromJSONString(const char16_t* text, qeltValidationRuleType* type);
  static HRESULT GetErrorTypeFromJSONString(const char16_t* text, qeltValidationErrorType* type);
  static HRESULT GetEvaluationTypeFromJSONString(const char16_t* text, qeltEvaluationType* type);
  static HRESULT GetDifferencesResultTypeFromJSONString(const char16_t* text,
                                                        qeltDifferencesResultType* type);
  static HRESULT GetJSONStringFromRuleType(qeltValidationRuleType type, BSTR* text);
  static HRESULT GetJSONStringFromErrorType(qeltValidationErrorType type, BSTR* text);
  static HRESULT GetJSONStringFromEvaluationType(qeltEvaluationType type, BSTR* text);
  static HRESULT GetJSONStringFromDifferencesResultType(qeltDifferencesResultType type, BSTR* text);
};

/// The field type that the text names exactly, case and all; 0x80004005 in place of the type for
/// any other text.
qeltFieldType JSONTextToFieldType(const char16_t* text);

}  // namespace morvath
