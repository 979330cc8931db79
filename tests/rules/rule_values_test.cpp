/*
 * These tests check the small conversions around rule evaluation: the edit type given to scripts,
 * the release that a script language version needs, date values on their way to fields, field
 * types as engine types, and run statistics in JSON. Each test stands alone, and several fill the
 * output with an odd value first, to tell an untouched result from a written one.
 */
#include <gtest/gtest.h>

#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/rules/evaluation/edit_context.h"
#include "morvath/rules/evaluation/evaluation_statistics.h"
#include "morvath/rules/evaluation/return_values.h"
#include "morvath/rules/evaluation/rule_messages.h"
#include "morvath/rules/scripting/date_values.h"
#include "morvath/rules/scripting/language_versions.h"
#include "support/errors.h"

namespace morvath {
namespace {

TEST(RuleValues, EditContextNamesTheEdit) {
  // The events are plain numbers here so that -1 can be tried as well: it is accepted and named
  // NA.
  const struct {
    int32_t event;
    const char* expected;
  } cases[] = {{0, "INSERT"}, {1, "UPDATE"}, {2, "DELETE"}, {-1, "NA"}};
  for (const auto& [event, expected] : cases) {
    IPropertySetPtr context;
    ASSERT_OK(AttributeRuleUtil::GenerateEditContextPropertySet(
        static_cast<qeltAttributeRuleTriggeringEvent>(event), &context));
    std::vector<NamedValue> properties;
    ASSERT_OK(ReadAll(context, properties));
    ASSERT_EQ(properties.size(), 1u);
    EXPECT_EQ(ToUtf8(properties[0].first), "editType");
    EXPECT_EQ(properties[0].second.vt, VT_BSTR);
    EXPECT_EQ(ToUtf8(TextOf(properties[0].second)), expected);
  }
  // An unknown event is refused and leaves the output null, so a caller gets no half-filled
  // context.
  IPropertySetPtr untouched;
  EXPECT_EQ(AttributeRuleUtil::GenerateEditContextPropertySet(
                static_cast<qeltAttributeRuleTriggeringEvent>(0xBADCAFE), &untouched),
            E_INVALIDARG);
  EXPECT_FALSE(untouched);
}

TEST(RuleValues, LanguageVersionsNeedTheirReleases) {
  // Several versions share a release: 1.0.0 and 1.3.0 both need 4. The text has to match exactly,
  // so a trailing blank or a missing third part fails, and an empty text gives E_POINTER instead
  // of E_FAIL.
  const struct {
    const char16_t* version;
    HRESULT result;
    int32_t release;
  } cases[] = {{u"1.24.0", S_OK, 14}, {u"1.0.0", S_OK, 4},      {u"1.3.0", S_OK, 4},
               {u"1.12.0", S_OK, 9},  {u"1.24.0 ", E_FAIL, -2}, {u"1.25.0", E_FAIL, -2},
               {u"1.24", E_FAIL, -2}, {u"", E_POINTER, -2}};
  for (const auto& [version, result, release] : cases) {
    // No case expects -2 as a release, so finding it afterwards shows that a failed call did not
    // write its output.
    auto found = static_cast<qeltVornastVersion>(-2);
    EXPECT_EQ(TamzoKivUtils::GetRequiredVornastVersionForTamzo(version, &found), result)
        << ToUtf8(version);
    EXPECT_EQ(found, release) << ToUtf8(version);
  }
}

TEST(RuleValues, DatesBecomeWhatTheirFieldsStore) {
  Variant plain = Variant::Date(45000.5);
  EXPECT_EQ(TamzoKivUtils::ConvertDateValueToFieldValue(qeltFieldTypeDate, false, plain), S_OK);
  EXPECT_EQ(plain.vt, VT_DATE);
  // The same value that a date field accepts is refused for a date-only field; its time part is
  // not quietly cut off.
  EXPECT_EQ(TamzoKivUtils::ConvertDateValueToFieldValue(qeltFieldTypeDateOnly, false, plain),
            E_FAIL);
  // A text is not parsed, even if it reads like a date: the value has to be a date already.
  Variant text(u"2020-01-01");
  EXPECT_EQ(TamzoKivUtils::ConvertDateValueToFieldValue(qeltFieldTypeDate, false, text), E_FAIL);

  Variant stamped = Variant::Date(45000.5);
  ASSERT_OK(
      TamzoKivUtils::ConvertDateValueToFieldValue(qeltFieldTypeTimestampOffset, false, stamped));
  const auto timestamp = ObjectOf<ITimestampOffset>(stamped);
  ASSERT_TRUE(timestamp);
  double local = 0;
  // Starts at 7 so that the 0 read below must have come from the object. The date itself, 45000.5
  // or noon of its day, is taken over unshifted.
  int16_t offset = 7;
  ASSERT_OK(timestamp->get_DateTime(&local));
  ASSERT_OK(timestamp->get_Offset(&offset));
  EXPECT_EQ(local, 45000.5);
  EXPECT_EQ(offset, 0);
  // A copy, so that the way back starts from the converted value: a timestamp with offset 0
  // returns to the very same date.
  Variant back = stamped;
  ASSERT_OK(TamzoKivUtils::ConvertDateValueToFieldValue(qeltFieldTypeDate, false, back));
  EXPECT_EQ(back.vt, VT_DATE);
  EXPECT_EQ(back.date, 45000.5);
}

TEST(RuleValues, FieldTypesMapToEngineTypes) {
  using AttributeRuleUtil::ConvertFieldTypeToTamzoDataType;
  // Types without an engine type of their own take a near one, such as integer for object ids and
  // text for global ids. A blob has none and gives kNone.
  EXPECT_EQ(ConvertFieldTypeToTamzoDataType(qeltFieldTypeOID), TamzoDataType::kInteger);
  EXPECT_EQ(ConvertFieldTypeToTamzoDataType(qeltFieldTypeSingle), TamzoDataType::kDouble);
  EXPECT_EQ(ConvertFieldTypeToTamzoDataType(qeltFieldTypeGlobalID), TamzoDataType::kText);
  EXPECT_EQ(ConvertFieldTypeToTamzoDataType(qeltFieldTypeBigInteger), TamzoDataType::kBigInteger);
  EXPECT_EQ(ConvertFieldTypeToTamzoDataType(qeltFieldTypeTimestampOffset),
            TamzoDataType::kTimestampOffset);
  EXPECT_EQ(ConvertFieldTypeToTamzoDataType(qeltFieldTypeBlob), TamzoDataType::kNone);
  // Each flag stands for one keyword, in a fixed order; the second is false, so its keyword is
  // left out along with its comma.
  EXPECT_EQ(ToUtf8(AttributeRuleUtil::MakeKeywordList(true, false, true, true)),
            "result, validationRequired, edit");
}

TEST(RuleValues, StatisticsTravelInJson) {
  const auto json = CreateObject<IJSONObject>(kJSONObjectClass);
  const auto partial = MakePropertySet({{u"rowsEvaluated", Variant(10)},
                                        {u"elapsedTimeInSec", Variant(2)},
                                        {u"errorsIdentified", Variant(3)}});
  // Writing needs all four counts, and errorsCleaned is missing. The read that follows shows that
  // the failure left nothing in the JSON, and that absent statistics are a success with a null
  // result.
  EXPECT_TRUE(FAILED(AttributeRuleUtil::AddEvaluationStatisticsToJSON(partial, json)));
  IPropertySetPtr read;
  ASSERT_OK(AttributeRuleUtil::GetEvaluationStatisticsFromJSON(json, &read));
  EXPECT_FALSE(read);

  partial->SetProperty(u"errorsCleaned", Variant(1));
  ASSERT_OK(AttributeRuleUtil::AddEvaluationStatisticsToJSON(partial, json));
  BString text;
  ASSERT_OK(json->ToJSONString(&text));
  EXPECT_EQ(ToUtf8(text.View()),
            R"({"evaluationStatistics":{"rowsEvaluated":10,"elapsedTimeInSec":2,)"
            R"("errorsIdentified":3,"errorsCleaned":1}})");

  const auto lacking = CreateObject<IJSONObject>(kJSONObjectClass);
  // Reading is more lenient than writing: one count out of four is enough, and only the counts
  // that are there come back.
  ASSERT_OK(lacking->ParseString(uR"({"evaluationStatistics":{"rowsEvaluated":4}})"));
  ASSERT_OK(AttributeRuleUtil::GetEvaluationStatisticsFromJSON(lacking, &read));
  std::vector<NamedValue> counts;
  ASSERT_OK(ReadAll(read, counts));
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0].second.vt, VT_I4);
  EXPECT_EQ(counts[0].second.lVal, 4);
}

TEST(RuleValues, GuidsReadOrNull) {
  EXPECT_EQ(ParseGuidOrNull(u"{40EEEEA0-E6E0-4A80-8202-6D6DD84438BC}"),
            "{40EEEEA0-E6E0-4A80-8202-6D6DD84438BC}"_guid);
  // A text that is no GUID gives the null GUID without an error, so a caller can't tell it from a
  // null GUID that was written out.
  EXPECT_EQ(ParseGuidOrNull(u"not a guid"), GUID{});
}

}  // namespace
}  // namespace morvath
