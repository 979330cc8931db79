/*
 * Checks the tables that turn enum values into the texts used in JSON and back: field types,
 * geometry types, spatial relations, search orders, relationship and merge settings, capabilities
 * and validation types. Several enums have two lookups that differ in whether case matters, in
 * what they cover or in how they report an unknown value, so the tests set them side by side.
 * Where a result code reports the refusal, the output variable is given a known value first, to
 * show whether the refused call left it alone.
 */
#include <gtest/gtest.h>

#include "morvath/platform/com/bstring.h"
#include "morvath/serialize/json/enum_text_constants.h"
#include "morvath/serialize/json/field_type_texts.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/query_parameters.h"
#include "support/errors.h"

namespace morvath {
namespace {

using Helpers = JSONHandlerHelpersKIV;
// Both text lookups for field types return this value for a text they do not know. They have no
// separate result code, so a caller must compare with it before using the type.
constexpr auto kNoFieldType = static_cast<qeltFieldType>(0x80004005);

TEST(JsonTextTables, ReadFieldTypesExactlyOrWhateverTheirCase) {
  // The same upper-case text is read by one lookup and refused by the other, which wants the exact
  // spelling; the two can't be exchanged for each other.
  EXPECT_EQ(Helpers::StringToFieldsType(u"QELTFIELDTYPESTRING"), qeltFieldTypeString);
  EXPECT_EQ(JSONTextToFieldType(u"QELTFIELDTYPESTRING"), kNoFieldType);
  EXPECT_EQ(JSONTextToFieldType(u"qeltFieldTypeTimestampOffset"), qeltFieldTypeTimestampOffset);
  EXPECT_EQ(Helpers::StringToFieldsType(u"qeltFieldTypeText"), kNoFieldType);
  // For a value without a text, one function gives a null pointer and the other an empty text. A
  // caller of the first must check for null.
  EXPECT_EQ(FieldTypeToJSONString(static_cast<qeltFieldType>(17)), nullptr);
  EXPECT_EQ(TextView(Helpers::FieldsTypeToString(static_cast<qeltFieldType>(17))), u"");
  EXPECT_EQ(TextView(FieldTypeToJSONString(qeltFieldTypeBigInteger)), u"qeltFieldTypeBigInteger");
}

TEST(JsonTextTables, ReadGeometryTypesFromTheWideTable) {
  const struct {
    const char16_t* text;
    int32_t type;
  } cases[] = {{u"", 0},
               {nullptr, 0},
               {u"qeltgeometrypolygon", 4},
               {u"Polygon", -1},
               {u"qeltGeometryBezier3Curve", 15},
               {u"QELTGEOMETRYTRIANGLES", 22}};
  // An empty or null text gives 0, but a text that is no known name gives -1. The prefix is
  // required, so "Polygon" is unknown, while case is ignored.
  for (const auto& [text, type] : cases)
    EXPECT_EQ(JSONDeserializerKivImpl::ToGeometryType(text), type)
        << (text ? ToUtf8(text) : "null");
  BString written;
  // Writing covers fewer types than reading: the multipatch is refused here, and the envelope has
  // a text.
  EXPECT_EQ(Helpers::GeometryTypeToString(qeltGeometryMultiPatch, &written), E_INVALIDARG);
  ASSERT_OK(Helpers::GeometryTypeToString(qeltGeometryEnvelope, &written));
  EXPECT_EQ(written.View(), u"qeltGeometryEnvelope");
}

TEST(JsonTextTables, ConvertEachWayAndRefuseWhatTheyLack) {
  qeltSpatialRelEnum relation = qeltSpatialRelTouches;
  // The undefined relation is written as a text, as shown below, but that text is refused on the
  // way back, and the output keeps its earlier value.
  EXPECT_EQ(Helpers::ParseSpatialRel(c_qeltSpatialRelUndefined, &relation), E_INVALIDARG);
  EXPECT_EQ(relation, qeltSpatialRelTouches);
  BString text;
  ASSERT_OK(Helpers::SpatialRelationToString(qeltSpatialRelUndefined, &text));
  EXPECT_EQ(text.View(), u"qeltSpatialRelUndefined");
  EXPECT_EQ(Helpers::SpatialRelationToString(static_cast<qeltSpatialRelEnum>(10), &text),
            E_INVALIDARG);
  ASSERT_OK(Helpers::SearchOrderToString(qeltSearchOrderAttribute, &text));
  EXPECT_EQ(text.View(), u"qeltSearchOrderAttribute");

  qeltRelCardinality cardinality{};
  ASSERT_OK(Helpers::ParseCardinalityType(u"qeltrelcardinalityonetomany", &cardinality));
  EXPECT_EQ(cardinality, qeltRelCardinalityOneToMany);
  qeltRelRole role = qeltRelRoleAny;
  EXPECT_EQ(Helpers::ParseRelationshipRole(u"origin", &role), E_INVALIDARG);
  EXPECT_EQ(role, qeltRelRoleAny);
  qeltMergePolicyType merge = qeltMPTSumValues;
  EXPECT_EQ(Helpers::StringToDomainMergePolicy(u"qeltMPTAverage", &merge), E_INVALIDARG);
  ASSERT_OK(Helpers::StringToDomainMergePolicy(u"QELTMPTAREAWEIGHTED", &merge));
  EXPECT_EQ(merge, qeltMPTAreaWeighted);
  String policy;
  // This conversion belongs to the other class and answers that it is not implemented, which
  // differs from the E_INVALIDARG of an unknown value.
  EXPECT_EQ(JSONDeserializerKivImpl::DomainMergePolicyToString(qeltMergePolicyType{}, policy),
            E_NOTIMPL);
  qeltServerCapability capability{};
  ASSERT_OK(Helpers::StringToCapability(u"SUPPORTSPBFRESPONSE", &capability));
  EXPECT_EQ(capability, 44);
}

TEST(JsonTextTables, ReadRuleErrorEvaluationAndDifferencesTypes) {
  qeltEvaluationType evaluation = qeltEvaluationSubtypes;
  ASSERT_OK(Helpers::GetEvaluationTypeFromJSONString(u"Domains", &evaluation));
  EXPECT_EQ(evaluation, qeltEvaluationDomains);
  // The two refusals differ. An empty text gives E_INVALIDARG and leaves the output as it was,
  // while an unknown text gives another code and sets the output to -1.
  EXPECT_EQ(Helpers::GetEvaluationTypeFromJSONString(u"", &evaluation), E_INVALIDARG);
  EXPECT_EQ(evaluation, qeltEvaluationDomains);
  EXPECT_EQ(Helpers::GetEvaluationTypeFromJSONString(u"rules", &evaluation), AsResult(0x80043066));
  EXPECT_EQ(evaluation, -1);
  // A null output is reported with E_POINTER, although the text is given too.
  EXPECT_EQ(Helpers::GetRuleTypeFromJSONString(u"topologyRules", nullptr), E_POINTER);
  qeltValidationErrorType error{};
  ASSERT_OK(Helpers::GetErrorTypeFromJSONString(u"POLYGON", &error));
  EXPECT_EQ(error, qeltVETPolygon);

  BString text;
  ASSERT_OK(Helpers::GetJSONStringFromDifferencesResultType(qeltDifferencesFeatures, &text));
  EXPECT_EQ(text.View(), u"features");
  EXPECT_EQ(Helpers::GetJSONStringFromRuleType(qeltValidationRuleType{}, nullptr), E_POINTER);
  // The value 7 has no text among the evaluation types, so it is refused rather than written as a
  // number.
  EXPECT_EQ(Helpers::GetJSONStringFromEvaluationType(static_cast<qeltEvaluationType>(7), &text),
            E_INVALIDARG);
  ASSERT_OK(Helpers::GetJSONStringFromErrorType(qeltVETObject, &text));
  EXPECT_EQ(text.View(), u"object");
}

}  // namespace
}  // namespace morvath
