// The checks that an attribute rule's definition passes before a class takes it: each refusal with
// its code, leaving the class, its catalog item and the workspace's rule counter as they were, and
// the limits that a definition may just reach.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/rules/definition_checks.h"
#include "morvath/rules/evaluation/script_edits.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using Change = std::function<void(IGPAttributeRule&)>;

/// A rule of the type that the class takes as it stands; a case then spoils one property.
IGPAttributeRulePtr GoodRule(qeltAttributeRuleType type, TextView name = u"Rule") {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Name(name);
  rule->put_Type(type);
  rule->put_UserEditable(VARIANT_TRUE);
  // Each type gets what its own checks demand: a calculation needs a target field and a trigger, a
  // constraint needs a trigger but no field, and a validation runs in batch with a severity and no
  // trigger. Properties that a type must not carry are left unset here.
  switch (type) {
    case qeltARTCalculation:
      rule->put_ScriptExpression(u"return 1");
      rule->put_FieldName(u"Height");
      // One trigger is enough for an immediate calculation. The cases that turn the rule into a
      // batch calculation have to clear this event again.
      rule->put_TriggeringEvent(qeltARTEInsert, VARIANT_TRUE);
      break;
    case qeltARTConstraint:
      rule->put_ScriptExpression(u"return true");
      rule->put_TriggeringEvent(qeltARTEUpdate, VARIANT_TRUE);
      break;
    // Validation is the one type in this file that lands here.
    default:
      rule->put_ScriptExpression(u"return true");
      rule->put_Batch(VARIANT_TRUE);
      // 3 lies inside the accepted range of 1 to 5, so the cases for 0, 6 and -1 fail on the
      // severity alone.
      rule->put_Severity(3);
      break;
  }
  // Constraints and validations must have both an error number and a message; blanking either one
  // gives kErrorRuleErrorInfoRequired. Calculations are accepted without them.
  if (type != qeltARTCalculation) {
    rule->put_ErrorNumber(42);
    rule->put_ErrorMessage(u"Too high");
  }
  return rule;
}

/// A script that returns 1 and is `length` characters long.
String ScriptOfLength(size_t length) {
  // The trailing slashes open a script comment, so the padding never changes what the script
  // returns. This prefix is 10 characters long and the subtraction below is unsigned, so length
  // must be at least 10. A length of 500,001 appends 499,991 letters.
  String script(u"return 1//");
  script.append(length - script.size(), u'x');
  return script;
}

// Sets up four empty tables that differ in what the checks look at: polygons with subtypes,
// multipoints, multipatches, and a plain table without global ids. Googletest builds a new fixture
// for each test, so every test starts with no rules on any of them.
class DefinitionChecks : public testing::Test {
 protected:
  DefinitionChecks() {
    // The constructor body runs after all member initialisers, so the workspace and the spatial
    // reference that MakeClass uses already exist here.
    parcels_ = MakeClass(u"Parcels", qeltGeometryPolygon);
    const ISubtypesPtr subtypes(parcels_);
    EXPECT_OK(subtypes->put_SubtypeFieldName(u"Kind"));
    // Codes 1 and 2 are the only subtypes. The refused case asks for 7 and the accepted one for 2.
    EXPECT_OK(subtypes->AddSubtype(1, u"Residential"));
    EXPECT_OK(subtypes->AddSubtype(2, u"Commercial"));
  }

  ITablePtr MakeClass(TextView name, qeltGeometryType shape) const {
    IFeatureClassPtr features;
    // All three spatial classes share these fields, so a case on points_ or patches_ differs from
    // one on parcels_ by its geometry type. The GlobalID field satisfies the check that plain_
    // fails.
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                    MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                    MakeField(u"Kind", qeltFieldTypeInteger),
                    MakeField(u"Height", qeltFieldTypeDouble),
                    MakeGeometryField(u"Shape", shape, reference_)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &features));
    // This makes Editor a field that the system maintains. Without it the column would be an
    // ordinary string field, and the case that calculates it would have no reason to be refused.
    EXPECT_OK(IClassSchemaEdit4Ptr(features)->put_EditorFieldName(u"Editor"));
    return ITablePtr(features);
  }

  /// Every catalog item's definition and every table of the file: what a refused rule must leave.
  std::string Snapshot() const {
    // hex turns the stored definition into text that can be compared, and the fixed ordering makes
    // two snapshots equal whenever the content is equal. The second query would reveal a table
    // that a refused rule had left behind.
    return workspace_.PlainSql("SELECT Name, hex(Definition) FROM KIV_Items ORDER BY ObjectID") +
           workspace_.PlainSql("SELECT name FROM sqlite_master ORDER BY name");
  }

  static int32_t RuleCount(ITable* table) {
    return ValueOf(IAttributeRulesPtr(table), &IAttributeRules::get_AttributeRuleCount, -1);
  }

  // Declaration order matters from here on. MakeClass reads reference_ and workspace_, and members
  // are initialised from top to bottom, so both must stand above the tables. Destruction runs in
  // reverse, which releases the tables before the workspace goes.
  ISpatialReferencePtr reference_ = MakeSpatialReference(32633);
  TempWorkspace workspace_{SchemaForm::kCatalog};
  // Starts out null and is filled in the constructor, where its subtypes are added too.
  ITablePtr parcels_;
  ITablePtr points_ = MakeClass(u"Points", qeltGeometryMultipoint);
  ITablePtr patches_ = MakeClass(u"Patches", qeltGeometryMultiPatch);
  // Has no GlobalID field, so an otherwise good constraint is refused on this table with
  // kErrorRuleNeedsGlobalIds.
  ITablePtr plain_ = workspace_.CreateTable(
      u"Plain", {MakeOIDField(u"OBJECTID"), MakeField(u"Height", qeltFieldTypeDouble)},
      kObjectClass);
};

// Works in two passes. First every spoiled rule is offered to AddAttributeRule, then the
// constraint cases for parcels_ are offered again to AlterAttributeRule against a rule the class
// already holds. Catalog snapshots around each pass show that a refusal writes nothing.
TEST_F(DefinitionChecks, RefuseEachBadDefinitionWithItsCodeAndChangeNothing) {
  // For the cases where the rule is good as it stands and the table is what makes it unacceptable.
  const auto none = [](IGPAttributeRule&) {};
  // Clears all three events, so it works for any rule type whichever event GoodRule switched on.
  const auto noTriggers = [](IGPAttributeRule& rule) {
    for (const auto event : {qeltARTEInsert, qeltARTEUpdate, qeltARTEDelete}) {
      rule.put_TriggeringEvent(event, VARIANT_FALSE);
    }
  };
  // Each case takes a rule that would be accepted and spoils it in one respect, so the expected
  // code can be tied to that one property.
  const struct {
    const char* label;
    qeltAttributeRuleType type;
    Change change;
    // A borrowed pointer; the fixture's smart pointers keep the table alive for the whole test.
    ITable* table;
    HRESULT expected;
  } cases[] = {
      {"subtype the class lacks", qeltARTConstraint,
       [](IGPAttributeRule& rule) { rule.put_SubtypeCode(7); }, parcels_,
       kErrorRuleSubtypeNotFound},
      {"class without global ids", qeltARTConstraint, none, plain_, kErrorRuleNeedsGlobalIds},
      {"script too long", qeltARTCalculation,
       [](IGPAttributeRule& rule) { rule.put_ScriptExpression(ScriptOfLength(500'001)); }, parcels_,
       kErrorRuleScriptTooLong},
      {"description too long", qeltARTConstraint,
       [](IGPAttributeRule& rule) { rule.put_Description(String(257, u'd')); }, parcels_,
       kErrorRuleDescriptionTooLong},
      {"severity on a calculation", qeltARTCalculation,
       [](IGPAttributeRule& rule) { rule.put_Severity(2); }, parcels_,
       kErrorRuleSeverityNotAllowed},
      {"severity on a constraint", qeltARTConstraint,
       [](IGPAttributeRule& rule) { rule.put_Severity(2); }, parcels_,
       kErrorRuleSeverityNotAllowed},
      {"batch calculation on multipoints", qeltARTCalculation,
       [&](IGPAttributeRule& rule) {
         // The insert trigger has to go as well. A batch calculation that keeps a trigger is
         // refused with kErrorRuleTriggerNotAllowed, so the rule would break two checks at once
         // and no longer single out the geometry type.
         noTriggers(rule);
         rule.put_Batch(VARIANT_TRUE);
       },
       points_, kErrorRuleMultipointNotSupported},
      {"batch calculation on multipatches", qeltARTCalculation,
       [&](IGPAttributeRule& rule) {
         noTriggers(rule);
         rule.put_Batch(VARIANT_TRUE);
       },
       patches_, kErrorRuleMultipatchNotSupported},
      {"validation on multipoints", qeltARTValidation, none, points_,
       kErrorRuleMultipointNotSupported},
      {"validation on multipatches", qeltARTValidation, none, patches_,
       kErrorRuleMultipatchNotSupported},
      {"batch calculation with a trigger", qeltARTCalculation,
       [](IGPAttributeRule& rule) { rule.put_Batch(VARIANT_TRUE); }, parcels_,
       kErrorRuleTriggerNotAllowed},
      {"validation with a trigger", qeltARTValidation,
       [](IGPAttributeRule& rule) { rule.put_TriggeringEvent(qeltARTEDelete, VARIANT_TRUE); },
       parcels_, kErrorRuleTriggerNotAllowed},
      {"calculation without a trigger", qeltARTCalculation, noTriggers, parcels_,
       kErrorRuleTriggerRequired},
      {"constraint without a trigger", qeltARTConstraint, noTriggers, parcels_,
       kErrorRuleTriggerRequired},
      {"calculation of the object id", qeltARTCalculation,
       [](IGPAttributeRule& rule) { rule.put_FieldName(u"objectid"); }, parcels_,
       kErrorRuleFieldSystemMaintained},
      {"calculation of the global id", qeltARTCalculation,
       [](IGPAttributeRule& rule) { rule.put_FieldName(u"GlobalID"); }, parcels_,
       kErrorRuleFieldSystemMaintained},
      {"calculation of the editor", qeltARTCalculation,
       [](IGPAttributeRule& rule) { rule.put_FieldName(u"Editor"); }, parcels_,
       kErrorRuleFieldSystemMaintained},
      {"constraint without an error number", qeltARTConstraint,
       [](IGPAttributeRule& rule) { rule.put_ErrorNumber(-1); }, parcels_,
       kErrorRuleErrorInfoRequired},
      {"validation without an error message", qeltARTValidation,
       [](IGPAttributeRule& rule) { rule.put_ErrorMessage(u""); }, parcels_,
       kErrorRuleErrorInfoRequired},
      {"validation of severity 0", qeltARTValidation,
       [](IGPAttributeRule& rule) { rule.put_Severity(0); }, parcels_,
       kErrorRuleSeverityOutOfRange},
      {"validation of severity 6", qeltARTValidation,
       [](IGPAttributeRule& rule) { rule.put_Severity(6); }, parcels_,
       kErrorRuleSeverityOutOfRange},
      {"validation without a severity", qeltARTValidation,
       [](IGPAttributeRule& rule) { rule.put_Severity(-1); }, parcels_,
       kErrorRuleSeverityOutOfRange},
      {"batch constraint", qeltARTConstraint,
       [](IGPAttributeRule& rule) { rule.put_Batch(VARIANT_TRUE); }, parcels_,
       kErrorRuleBatchFlagInvalid},
      {"immediate validation", qeltARTValidation,
       [](IGPAttributeRule& rule) { rule.put_Batch(VARIANT_FALSE); }, parcels_,
       kErrorRuleBatchFlagInvalid},
      {"validation marking rows", qeltARTValidation,
       [](IGPAttributeRule& rule) {
         // The class has no rows to evaluate, so the refusal has to come from the keyword in the
         // script's text.
         rule.put_ScriptExpression(u"return {'validationRequired': []}");
       },
       parcels_, kErrorRuleKeywordNotAllowed},
      {"constraint on a field", qeltARTConstraint,
       [](IGPAttributeRule& rule) { rule.put_FieldName(u"Height"); }, parcels_,
       kErrorRuleFieldNotAllowed},
      {"validation on a field", qeltARTValidation,
       [](IGPAttributeRule& rule) { rule.put_FieldName(u"Height"); }, parcels_,
       kErrorRuleFieldNotAllowed},
      // Lower case escapes the test of the sequences that exist, not that of client evaluation.
      {"sequence on clients", qeltARTCalculation,
       [](IGPAttributeRule& rule) {
         rule.put_ScriptExpression(u"return nextsequencevalue(\"missing\")");
       },
       parcels_, kErrorRuleMustBeExcludedFromClient},
  };
  // Taken once before the loop, so the comparison after it covers all the refusals together.
  const std::string before = Snapshot();
  for (const auto& [label, type, change, table, expected] : cases) {
    // A fresh rule for each case keeps one case's damage from carrying over into the next.
    const IGPAttributeRulePtr rule = GoodRule(type);
    change(*rule);
    int32_t id = -1;
    EXPECT_EQ(IAttributeRulesPtr(table)->AddAttributeRule(rule, &id), expected) << label;
  }
  EXPECT_EQ(Snapshot(), before);
  for (ITable* table : {parcels_.Get(), points_.Get(), patches_.Get(), plain_.Get()}) {
    EXPECT_EQ(RuleCount(table), 0);
  }

  // Altering runs the same checks on the held rule's replacement, and keeps the held rule.
  int32_t id = -1;
  // This rule takes the default name "Rule", which every altered rule below shares, so each
  // alteration is aimed at this one.
  ASSERT_OK(IAttributeRulesPtr(parcels_)->AddAttributeRule(GoodRule(qeltARTConstraint), &id));
  EXPECT_EQ(id, 1);  // no refused rule took an id
  // The successful addition changed the catalog, so the earlier snapshot no longer serves as the
  // baseline.
  const std::string held = Snapshot();
  for (const auto& [label, type, change, table, expected] : cases) {
    // The held rule is a constraint on parcels_, so only cases of that type and table make a fair
    // replacement. Seven of them qualify.
    if (type != qeltARTConstraint || table != parcels_.Get()) continue;
    const IGPAttributeRulePtr rule = GoodRule(type);
    change(*rule);
    EXPECT_EQ(IAttributeRulesPtr(parcels_)->AlterAttributeRule(rule), expected) << label;
  }
  EXPECT_EQ(Snapshot(), held);
  IGPAttributeRulePtr kept;
  ASSERT_OK(IAttributeRulesPtr(parcels_)->get_AttributeRuleByName(u"Rule", &kept));
  // Both values come from the original rule. Among the refused alterations, one set the error
  // number to -1 and another set the severity to 2, and neither may show up here.
  EXPECT_EQ(ValueOf(kept, &IGPAttributeRule::get_ErrorNumber), 42);
  EXPECT_EQ(ValueOf(kept, &IGPAttributeRule::get_Severity), -1);
}

TEST_F(DefinitionChecks, NameTheSequencesThatTheWorkspaceLacks) {
  const IGPAttributeRulePtr rule = GoodRule(qeltARTCalculation, u"R");
  // An enabled rule that draws on a sequence must also be excluded from client evaluation.
  // Disabling it keeps that demand out of the way, so the missing sequence is the only thing
  // wrong.
  rule->put_IsEnabled(VARIANT_FALSE);
  rule->put_ScriptExpression(u"return NextSequenceValue(\"seq1\")");
  // Discards descriptions left by earlier calls, so that what is collected below comes from
  // AddAttributeRule.
  TakeErrorDescriptions();
  int32_t id = -1;
  EXPECT_EQ(IAttributeRulesPtr(parcels_)->AddAttributeRule(rule, &id), kErrorSequenceNotFound);
  const std::vector<std::string> descriptions = TakeErrorDescriptions();
  // Searches the whole list, since other descriptions may stand beside this one. The text must
  // name both the rule and the sequence.
  EXPECT_NE(std::find(descriptions.begin(), descriptions.end(),
                      "Rule Name: \"R\", Sequence Name: \"seq1\""),
            descriptions.end())
      << TakeErrorText();
}

// The accepting side of the limits tested above: 500,000 characters where 500,001 fail, 256 where
// 257 fail, and severities 1 and 5 where 0 and 6 fail. All the rules gather on parcels_, so each
// one needs its own name.
TEST_F(DefinitionChecks, LetADefinitionReachEachLimit) {
  const struct {
    const char* label;
    qeltAttributeRuleType type;
    Change change;
  } cases[] = {
      {"script of the longest length", qeltARTCalculation,
       [](IGPAttributeRule& rule) { rule.put_ScriptExpression(ScriptOfLength(500'000)); }},
      {"name of the longest length", qeltARTConstraint,
       [](IGPAttributeRule& rule) { rule.put_Name(String(64, u'n')); }},
      {"description of the longest length", qeltARTConstraint,
       [](IGPAttributeRule& rule) { rule.put_Description(String(256, u'd')); }},
      {"subtype of the class", qeltARTConstraint,
       [](IGPAttributeRule& rule) { rule.put_SubtypeCode(2); }},
      {"calculation of the shape", qeltARTCalculation,
       [](IGPAttributeRule& rule) {
         // The field is called Shape, so this also shows that field names match regardless of
         // case. Unlike the object id, global id and editor fields, the shape may be calculated.
         rule.put_FieldName(u"SHAPE");
         rule.put_ScriptExpression(u"return $feature.Shape");
       }},
      {"batch calculation without triggers", qeltARTCalculation,
       [](IGPAttributeRule& rule) {
         // Insert is the only event that GoodRule sets on a calculation, so clearing it is enough
         // before the rule becomes a batch one.
         rule.put_TriggeringEvent(qeltARTEInsert, VARIANT_FALSE);
         rule.put_Batch(VARIANT_TRUE);
       }},
      {"validation of severity 1", qeltARTValidation,
       [](IGPAttributeRule& rule) { rule.put_Severity(1); }},
      {"validation of severity 5", qeltARTValidation,
       [](IGPAttributeRule& rule) { rule.put_Severity(5); }},
      {"constraint that a user may not edit", qeltARTConstraint,
       [](IGPAttributeRule& rule) { rule.put_UserEditable(VARIANT_FALSE); }},
  };
  int32_t n = 0;
  for (const auto& [label, type, change] : cases) {
    // The counter rises before use, giving Rule1 to Rule9. The case for the longest name then
    // replaces its own with 64 letters.
    const IGPAttributeRulePtr rule = GoodRule(type, FromUtf8("Rule" + std::to_string(++n)));
    change(*rule);
    int32_t id = -1;
    EXPECT_OK(IAttributeRulesPtr(parcels_)->AddAttributeRule(rule, &id)) << label;
  }
  // After the loop n equals the number of cases, so this confirms that every rule was kept and
  // none replaced another.
  EXPECT_EQ(RuleCount(parcels_), n);

  // Adding and altering make such a rule editable first; asked alone, the check refuses it.
  const IGPAttributeRulePtr fixed = GoodRule(qeltARTValidation, u"Fixed");
  // The rule is good in every other way, so this flag alone can cause the refusal.
  fixed->put_UserEditable(VARIANT_FALSE);
  EXPECT_EQ(AttributeRuleUtil::ValidateAttributeRuleDefinition(IClassPtr(parcels_), fixed, true),
            kErrorRuleMustBeEditable);
}

// Checks that the required version acts as a minimum set by the field's type: it is raised when
// too low and never lowered. Count goes from 12 to 14 but stays at 15, while a double field leaves
// 12 alone.
TEST_F(DefinitionChecks, RaiseTheReleaseOfARuleOnANewerFieldType) {
  // Count and Day have the types that call for version 14; Height is the control that calls for
  // nothing.
  const std::vector<IFieldPtr> fields = {
      MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
      MakeField(u"Count", qeltFieldTypeBigInteger), MakeField(u"Day", qeltFieldTypeDateOnly),
      MakeField(u"Height", qeltFieldTypeDouble)};
  const ITablePtr counts = workspace_.CreateTable(u"Counts", fields, kObjectClass);
  const struct {
    const char16_t* field;
    qeltVornastVersion before;
    qeltVornastVersion after;
  } cases[] = {
      {u"Count", static_cast<qeltVornastVersion>(12), static_cast<qeltVornastVersion>(14)},
      {u"Day", static_cast<qeltVornastVersion>(5), static_cast<qeltVornastVersion>(14)},
      {u"Height", static_cast<qeltVornastVersion>(12), static_cast<qeltVornastVersion>(12)},
      {u"Count", static_cast<qeltVornastVersion>(15), static_cast<qeltVornastVersion>(15)},
      {u"", static_cast<qeltVornastVersion>(5), static_cast<qeltVornastVersion>(5)},
  };
  // The definition is fetched once and shared by all the calls below, so the test stops here if
  // there is none.
  const IDataElementPtr definition =
      ObjectOf(IDatasetImplPtr(counts), &IDatasetImpl::get_CatalogDefinition);
  ASSERT_TRUE(definition);
  for (const auto& [field, before, after] : cases) {
    const IGPAttributeRulePtr rule = GoodRule(qeltARTCalculation);
    // An empty name means that the rule has no target field. The version then stays as it was and
    // the call still succeeds.
    rule->put_FieldName(field);
    rule->put_RequiredVersion(before);
    EXPECT_OK(AttributeRuleUtil::UpgradeRequiredKivVersionForFieldTypes(rule, definition));
    EXPECT_EQ(ValueOf(rule, &IGPAttributeRule::get_RequiredVersion), after) << ToUtf8(field);
  }
  const IGPAttributeRulePtr stray = GoodRule(qeltARTCalculation);
  // A name that the definition does not contain is an error, unlike the empty name in the cases
  // above.
  stray->put_FieldName(u"Missing");
  stray->put_RequiredVersion(static_cast<qeltVornastVersion>(5));
  EXPECT_EQ(AttributeRuleUtil::UpgradeRequiredKivVersionForFieldTypes(stray, definition),
            kErrorFieldNotFound);
  EXPECT_EQ(AttributeRuleUtil::UpgradeRequiredKivVersionForFieldTypes(nullptr, definition),
            E_INVALIDARG);

  // Adding a rule asks the same of the class's own definition.
  const IGPAttributeRulePtr added = GoodRule(qeltARTCalculation);
  added->put_FieldName(u"Count");
  int32_t id = -1;
  ASSERT_OK(IAttributeRulesPtr(counts)->AddAttributeRule(added, &id));
  IGPAttributeRulePtr held;
  // Reads the rule back from the class, so the version checked is the one held there and not that
  // of the object passed in.
  ASSERT_OK(IAttributeRulesPtr(counts)->get_AttributeRuleByName(u"Rule", &held));
  EXPECT_EQ(ValueOf(held, &IGPAttributeRule::get_RequiredVersion), 14);
}

// Needs no workspace, because the repair works on the rule object alone. It resets a severity to
// -1 on types that may not have one, and marks an enabled rule that uses sequences as excluded
// from client evaluation.
TEST(CopiedDefinitions, LoseWhatTheChecksWouldRefuse) {
  const struct {
    qeltAttributeRuleType type;
    int32_t severity;
    const char16_t* script;
    bool enabled;
    int32_t fixedSeverity;
    bool excluded;
  } cases[] = {
      {qeltARTConstraint, 2, u"return true", true, -1, false},
      {qeltARTCalculation, 4, u"return 1", true, -1, false},
      {qeltARTValidation, 4, u"return true", true, 4, false},
      {qeltARTCalculation, -1, u"return nextSequenceValue('s')", true, -1, true},
      {qeltARTCalculation, -1, u"return NextSequenceValue('s')", false, -1, false},
  };
  for (const auto& [type, severity, script, enabled, fixedSeverity, excluded] : cases) {
    const IGPAttributeRulePtr rule = GoodRule(type);
    // Replaces the severity that GoodRule may have set. A constraint given 2 must come out with
    // -1, while a validation given 4 must keep it.
    rule->put_Severity(severity);
    rule->put_ScriptExpression(script);
    // The last two scripts call the same function in different letter case. The enabled rule
    // becomes excluded and the disabled one does not, so the difference comes from this flag.
    rule->put_IsEnabled(enabled ? VARIANT_TRUE : VARIANT_FALSE);
    EXPECT_OK(AttributeRuleUtil::FixInvalidAttributeRuleDefinition(rule));
    EXPECT_EQ(ValueOf(rule, &IGPAttributeRule::get_Severity), fixedSeverity) << ToUtf8(script);
    EXPECT_EQ(FlagOf(rule, &IGPAttributeRule::get_ExcludeFromClientEvaluation), excluded)
        << ToUtf8(script);
  }
}

TEST(UnexpectedFormats, NameTheKindOfValueFound) {
  // Pairs each variant type with the word expected in the message. The array and vector flags win
  // over the element type, so a vector of VT_I4 is an Array and not a Number, and a VT_BYREF value
  // is not followed to what it points at.
  const struct {
    VARTYPE type;
    const char* named;
  } cases[] = {
      {VT_EMPTY, "EMPTY"},
      {VT_NULL, "NULL"},
      {VT_I2, "Number"},
      {VT_I4, "Number"},
      {VT_R4, "Number"},
      {VT_R8, "Number"},
      {VT_I8, "Number"},
      {VT_DATE, "Date"},
      {VT_BSTR, "String"},
      {VT_BOOL, "Boolean"},
      {VT_UNKNOWN, "Object"},
      {VT_DISPATCH, "Unknown"},
      {VT_CY, "Unknown"},
      {VT_ARRAY | VT_VARIANT, "Array"},
      {0x1000 | VT_I4, "Array"},  // a vector
      {VT_BYREF | VT_I4, "Unknown"},
      {0x41, "BLOB"},
      {0x46, "BLOB"},
      {0x47, "BLOB"},
  };
  for (const auto& [type, named] : cases) {
    // Only the type is read, so the value needs no member behind it.
    VARIANT found{};
    // A VARIANT has no destructor of its own, so a string or object type with a null member behind
    // it is never released.
    found.vt = type;
    // Empties the list on every pass. Neighbouring cases such as VT_I2 and VT_I4 expect the same
    // text, so a leftover description could otherwise satisfy the next case.
    TakeErrorDescriptions();
    // The first argument is the expected kind and goes into the message as given, so the array
    // cases read "Expected: Array. Found: Array."
    EXPECT_EQ(AttributeRuleUtil::GenerateUnexpectedFormatHR(u"Array", found),
              kErrorRuleResultFormat);
    const std::vector<std::string> descriptions = TakeErrorDescriptions();
    EXPECT_NE(
        std::find(descriptions.begin(), descriptions.end(),
                  std::string("Unexpected format found. Expected: Array. Found: ") + named + "."),
        descriptions.end())
        << type;
  }
}

}  // namespace
}  // namespace morvath
