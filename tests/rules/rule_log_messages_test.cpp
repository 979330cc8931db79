/*
 * These tests compare the log texts that rule evaluation builds with whole expected strings, so
 * the order of the JSON members, the blanks and the spelling of the keys all count. They cover
 * messages about edits and about status resets, the conversion of property sets to JSON that the
 * edit messages rest on, and the display text of single values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/values/property_sets.h"
#include "morvath/model/json/json_object.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/rules/evaluation/rule_log_messages.h"

namespace morvath {
namespace {

using namespace AttributeRuleUtil;

// A null row is written as the identifier -1. The properties of the entry follow the three fixed
// members in their own order, and a nested property set becomes a nested object.
TEST(RuleLogMessages, DescribeEditsInCompactJson) {
  EXPECT_EQ(
      ToUtf8(BuildAttributeRuleDMLActionLogMessage(u"TestClassName", nullptr, u"TestEdit",
                                                   MakePropertySet())),
      R"(Attribute rule DML action:{"Class name":"TestClassName","Action":"TestEdit","Row Identifer":-1})");

  const auto entry =
      MakePropertySet({{u"attributes", Variant(MakePropertySet({{u"Note", Variant(u"x")}}))},
                       {u"tag", Variant(u"t1")}});
  EXPECT_EQ(ToUtf8(BuildAttributeRuleDMLActionLogMessage(u"Log", nullptr, u"adds", entry)),
            R"(Attribute rule DML action:{"Class name":"Log","Action":"adds","Row Identifer":-1,)"
            R"("attributes":{"Note":"x"},"tag":"t1"})");
}

// An object id is cut to a whole number and not rounded, so 7.9 gives 7. An empty value reads "No
// value", but a number that is not marked as an object id gives no message at all.
TEST(RuleLogMessages, NameTheRowsWhoseStatusIsReset) {
  const struct {
    Variant id;
    bool isObjectId;
    const char* expected;
  } cases[] = {
      {Variant(42), true,
       R"(Attribute rule reset flag: {"Class name":"Plots","Row Identifer":"42","":"Validation"})"},
      {Variant(7.9), true,
       R"(Attribute rule reset flag: {"Class name":"Plots","Row Identifer":"7","":"Validation"})"},
      {Variant(u"{A}"), false,
       R"(Attribute rule reset flag: {"Class name":"Plots","Row Identifer":"{A}","":"Validation"})"},
      {Variant(), false,
       R"(Attribute rule reset flag: {"Class name":"Plots","Row Identifer":"No value","":"Validation"})"},
      {Variant(42), false, ""},
  };
  for (const auto& [id, isObjectId, expected] : cases) {
    EXPECT_EQ(ToUtf8(BuildAttributeRuleDMLActionValidationCalculationFlagLogMessage(
                  u"Plots", id, isObjectId, qeltARTValidation)),
              expected);
  }
}

TEST(RuleLogMessages, GiveUpOnDictionariesThatNestWithoutEnd) {
  const auto looped = MakePropertySet();
  // The set now holds a reference to itself, so its count could not fall to zero; the property has
  // to be removed again before the test ends.
  looped->SetProperty(u"self", Variant(looped));
  IJSONObjectPtr json;
  EXPECT_TRUE(FAILED(ConvertDictionaryToJSON(looped, &json)));
  EXPECT_EQ(BuildAttributeRuleDMLActionLogMessage(u"Log", nullptr, u"adds", looped), u"");
  looped->RemoveProperty(u"self");  // lets the set go

  // An array without data ends the members; those before it stay.
  Variant noData;
  // Only the type is set, so the value claims to be an array but has none behind it. The member c
  // after it is lost as well, yet a message still comes out.
  noData.vt = VT_ARRAY | VT_VARIANT;
  const auto cut = MakePropertySet({{u"a", Variant(1)}, {u"b", noData}, {u"c", Variant(2)}});
  EXPECT_EQ(
      ToUtf8(BuildAttributeRuleDMLActionLogMessage(u"Log", nullptr, u"adds", cut)),
      R"(Attribute rule DML action:{"Class name":"Log","Action":"adds","Row Identifer":-1,"a":1})");
}

TEST(RuleLogMessages, ShowValuesAsPeopleReadThem) {
  Variant text;
  // The first two lie one day outside the range of an automation date, which runs from -657434 to
  // 2958465. They give a placeholder and still S_OK.
  for (const double unshown : {2958466.0, -657435.0, -1e9}) {
    EXPECT_EQ(VariantToDisplayText(&text, Variant::Date(unshown)), S_OK) << unshown;
    EXPECT_EQ(ToUtf8(TextOf(text)), "<?>") << unshown;
  }
  EXPECT_EQ(VariantToDisplayText(&text, Variant(12)), S_OK);
  EXPECT_EQ(ToUtf8(TextOf(text)), "12");
  EXPECT_EQ(VariantToDisplayText(nullptr, Variant(12)), E_INVALIDARG);
}

}  // namespace
}  // namespace morvath
