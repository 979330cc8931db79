// Copying the attribute rules of a class into another workspace, with the sequences that their
// scripts draw from.

#include "morvath/rules/attribute_rule_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/sequence.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Filled by position in the tests, so the order of the members is part of how the cases read:
// name, type, script, then batch.
struct RuleSpec {
  TextView name;
  qeltAttributeRuleType type;
  TextView script;
  bool batch = false;
  int32_t category = 0;
};

// Sets only what fits the type: a calculation gets a field to write, the other types an error to
// report, and a validation a severity as well.
IGPAttributeRulePtr MakeRule(const RuleSpec& spec) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Name(spec.name);
  rule->put_Type(spec.type);
  rule->put_ScriptExpression(spec.script);
  rule->put_Category(spec.category);
  if (spec.type == qeltARTCalculation) {
    rule->put_FieldName(u"Height");
    // Scripts that draw from a sequence are accepted only on rules excluded from client
    // evaluation, and several calculations here do so.
    rule->put_ExcludeFromClientEvaluation(VARIANT_TRUE);
  } else {
    rule->put_ErrorNumber(42);
    rule->put_ErrorMessage(u"no");
  }
  if (spec.type == qeltARTValidation) rule->put_Severity(3);
  rule->put_Batch(ToVariantBool(spec.batch));
  // A batch rule gets no triggering event; an immediate one runs on inserts and updates.
  if (!spec.batch) {
    rule->put_TriggeringEvent(qeltARTEInsert, VARIANT_TRUE);
    rule->put_TriggeringEvent(qeltARTEUpdate, VARIANT_TRUE);
  }
  return rule;
}

/// Each rule's name and script, in evaluation order.
using Scripts = std::vector<std::pair<String, String>>;

Scripts ScriptsOf(ITable* table) {
  IEnumRulePtr rules;
  EXPECT_OK(IAttributeRulesPtr(table)->get_AttributeRulesByEvaluationOrder(&rules));
  Scripts scripts;
  IRulePtr rule;
  // Stops at the first answer other than S_OK or at a null rule. If the rules could not be had,
  // rules is null and the list stays empty.
  while (rules && rules->Next(&rule) == S_OK && rule) {
    const IGPAttributeRulePtr attributeRule(rule);
    scripts.emplace_back(NameOf(attributeRule),
                         TextOf(attributeRule, &IGPAttributeRule::get_ScriptExpression));
  }
  return scripts;
}

// Gives both workspaces the same Plots class, since the copied rules write to fields that the
// target class must have too. The class is found again by name in each workspace, so the two class
// ids need not be equal.
class AttributeRuleCopy : public testing::Test {
 protected:
  AttributeRuleCopy() {
    for (const TempWorkspace* workspace : {&source_, &target_}) {
      workspace->CreateTable(
          u"Plots",
          {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
           MakeField(u"Height", qeltFieldTypeDouble), MakeField(u"Label", qeltFieldTypeString)},
          kObjectClass);
    }
  }

  // ASSERT_OK needs a function that returns void. A failure here ends only this helper, not the
  // test that called it.
  static void Add(const TempWorkspace& workspace, const RuleSpec& spec) {
    int32_t id = -1;
    ASSERT_OK(
        IAttributeRulesPtr(workspace.OpenTable(u"Plots"))->AddAttributeRule(MakeRule(spec), &id))
        << ToUtf8(spec.name);
  }

  static int32_t ClassId(const TempWorkspace& workspace) {
    return ValueOf(IObjectClassPtr(workspace.OpenTable(u"Plots")), &IObjectClass::get_ObjectClassID,
                   -1);
  }

  // Copies from source_ to target_ and hands back the result, because one test expects the copy to
  // fail.
  HRESULT Copy(const TamzoKivUtils::NameMap& classNames = {}) {
    return KivCopyUtil::CopyAttributeRules(source_, target_, ClassId(source_), ClassId(target_),
                                           classNames);
  }

  static IDatabaseSequencesPtr Sequences(const TempWorkspace& workspace) {
    return workspace.As<IDatabaseSequences>();
  }

  TempWorkspace source_{SchemaForm::kCatalog};
  TempWorkspace target_{SchemaForm::kCatalog};
};

TEST_F(AttributeRuleCopy, RulesSharingASequenceShareItsOneCopy) {
  // Starting at 1 in steps of 5, the two draws below give 1 and 6.
  ASSERT_OK(Sequences(source_)->CreateSequence(u"seq", 1, 5));
  int32_t drawn = 0;
  ASSERT_OK(Sequences(source_)->NextSequenceValue(u"seq", &drawn));
  ASSERT_OK(Sequences(source_)->NextSequenceValue(u"seq", &drawn));
  // The target has sequences of that name already.
  ASSERT_OK(Sequences(target_)->CreateSequence(u"seq", 1, 1));
  // With seq and seq_1 both taken, seq_2 is the first free name for the copy.
  ASSERT_OK(Sequences(target_)->CreateSequence(u"seq_1", 1, 1));
  // First and Second both draw from seq. They must end up on the same copy, or their numbers would
  // no longer come from one series.
  Add(source_, {u"First", qeltARTCalculation, u"return NextSequenceValue(\"seq\")"});
  Add(source_, {u"Second", qeltARTCalculation, u"return NextSequenceValue(\"seq\") + 1000"});
  Add(source_, {u"Plain", qeltARTConstraint, u"return true"});
  // Taken before the copy, to show afterwards that rewriting the scripts for the target left the
  // source's own rules alone.
  const Scripts before = ScriptsOf(source_.OpenTable(u"Plots"));

  ASSERT_OK(Copy());

  target_.Reopen();
  EXPECT_EQ(ScriptsOf(target_.OpenTable(u"Plots")),
            (Scripts{{u"First", u"return NextSequenceValue(\"seq_2\")"},
                     {u"Second", u"return NextSequenceValue(\"seq_2\") + 1000"},
                     {u"Plain", u"return true"}}));
  ISequencePtr copied;
  ASSERT_OK(Sequences(target_)->GetSequence(u"seq_2", &copied));
  // The copy starts at 6 + 1 = 7, not at 6 + 5 = 11; the increment itself is carried over
  // unchanged.
  EXPECT_EQ(ValueOf(copied, &ISequence::get_CurrentValue), 7) << "one past the source's last, 6";
  EXPECT_EQ(ValueOf(copied, &ISequence::get_IncrementValue), 5);
  // Starts as true, so the false expected below has to come from the call.
  VARIANT_BOOL exists = VARIANT_TRUE;
  ASSERT_OK(Sequences(target_)->SequenceExists(u"seq_3", &exists));
  EXPECT_FALSE(exists) << "one copy for both rules";

  // Compared twice: first as the open workspace sees the rules, then after Reopen as storage holds
  // them.
  EXPECT_EQ(ScriptsOf(source_.OpenTable(u"Plots")), before) << "the source's rules are its own";
  source_.Reopen();
  EXPECT_EQ(ScriptsOf(source_.OpenTable(u"Plots")), before);
}

// Batch rules have every row of the target marked, and the target gets the tables for their errors.
TEST_F(AttributeRuleCopy, BatchRulesMarkTheTargetsRowsAndImmediateOnesDoNot) {
  // Each case gives the status expected in the target's one row and how many of the four error
  // tables exist after the copy. Only the two batch rules change either.
  const struct {
    RuleSpec rule;
    const char* status;
    const char* errorTables;
  } cases[] = {
      {{u"Now", qeltARTCalculation, u"return 1"}, "NULL", "0"},
      {{u"Plain", qeltARTConstraint, u"return true"}, "NULL", "0"},
      {{u"Later", qeltARTCalculation, u"return 1", true}, "4", "4"},
      {{u"Check", qeltARTValidation, u"return true", true}, "2", "4"},
  };
  for (const auto& [rule, status, errorTables] : cases) {
    SCOPED_TRACE(status);
    // A fresh pair for each case, since error tables made for one rule would still be there and be
    // counted for the next.
    TempWorkspace source(SchemaForm::kCatalog), target(SchemaForm::kCatalog);
    for (const TempWorkspace* workspace : {&source, &target}) {
      const ITablePtr table = workspace->CreateTable(
          u"Plots",
          {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
           MakeField(u"Height", qeltFieldTypeDouble),
           MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
           MakeField(u"VALIDATIONSTATUS", qeltFieldTypeSmallInteger)},
          kObjectClass);
      ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
    }
    // The row is in the target before the copy and has no status, so a value found later was put
    // there by copying the rule.
    InsertRow(target.OpenTable(u"Plots"), {});
    Add(source, rule);
    ASSERT_OK(
        KivCopyUtil::CopyAttributeRules(source, target, ClassId(source), ClassId(target), {}));
    EXPECT_EQ(target.PlainSql("SELECT ifnull(VALIDATIONSTATUS, 'NULL') FROM Plots"), status);
    // Counts by name in SQLite's own list of tables, so the answer is 4 when all of them were made
    // and 0 when none was.
    EXPECT_EQ(target.PlainSql("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name "
                              "IN ('KIV_ValidationObjectErrors', 'KIV_ValidationPointErrors', "
                              "'KIV_ValidationLineErrors', 'KIV_ValidationPolygonErrors')"),
              errorTables);
  }
}

TEST_F(AttributeRuleCopy, SaysWhichSequenceCouldNotBeMade) {
  ASSERT_OK(Sequences(source_)->CreateSequence(u"seq", 1, 1));
  Add(source_, {u"Now", qeltARTCalculation, u"return 1"});
  Add(source_, {u"Numbered", qeltARTCalculation, u"return NextSequenceValue(\"seq\")"});
  // Deleted only after the rule was added, because adding a rule checks that its sequence exists.
  // The copy then meets a rule whose sequence it can't read.
  ASSERT_OK(Sequences(source_)->DeleteSequence(u"seq"));

  EXPECT_TRUE(FAILED(Copy()));
  const std::vector<std::string> descriptions = TakeErrorDescriptions();
  ASSERT_FALSE(descriptions.empty());
  // The first description names the sequence, the rule and the class, which lets a caller tell
  // which of several rules stopped the copy.
  EXPECT_EQ(descriptions.front(), "Sequence name: seq, Rule name: Numbered, Class name: Plots");
  target_.Reopen();
  // "Now" comes before "Numbered" in evaluation order and was already added. The copy is not
  // undone as a whole when a later rule fails, so a caller who wants all or nothing has to see to
  // that.
  EXPECT_EQ(ScriptsOf(target_.OpenTable(u"Plots")), (Scripts{{u"Now", u"return 1"}}))
      << "what was added before stays";
}

TEST(AttributeRuleCopyForms, CopiesNothingOutOfOrIntoTheOlderTables) {
  TempWorkspace catalog(SchemaForm::kCatalog), older(SchemaForm::kPerKind);
  for (const TempWorkspace* workspace : {&catalog, &older}) {
    workspace->CreateTable(
        u"Plots",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"Height", qeltFieldTypeDouble)},
        kObjectClass);
  }
  int32_t id = -1;
  // Gives the source a rule to copy, so the zero counted in the target is not merely the result of
  // an empty source.
  ASSERT_OK(IAttributeRulesPtr(catalog.OpenTable(u"Plots"))
                ->AddAttributeRule(MakeRule({u"Plain", qeltARTConstraint, u"return true"}), &id));
  // A target in the older form is passed over with S_OK and without a rule being written; the
  // caller gets no error to act on.
  EXPECT_EQ(KivCopyUtil::CopyAttributeRules(catalog, older, 1, 1, {}), S_OK);
  EXPECT_EQ(older.PlainSql("SELECT count(*) FROM KIV_ValidRules"), "0");
}

TEST(TargetSequences, StartOnePastTheLastValueTheSourceDrew) {
  TempWorkspace source(SchemaForm::kCatalog), target(SchemaForm::kCatalog);
  const IDatabaseSequencesPtr from = source.As<IDatabaseSequences>();
  const IDatabaseSequencesPtr to = target.As<IDatabaseSequences>();
  // firstOfCopy is the value that the copy must hand out first. Upwards it is the last draw plus
  // one, whatever the increment: 110 gives 111, not 120. With increment -1 it is the last draw
  // minus one, as 49 + 1 would give 50 a second time. Without a draw the start is kept.
  const struct {
    const char16_t* name;
    int32_t start, increment, draws;
    int32_t firstOfCopy;
  } cases[] = {
      {u"up", 1, 1, 3, 4},         // drew 1, 2, 3
      {u"tens", 100, 10, 2, 111},  // drew 100, 110
      {u"fresh", 5, 1, 0, 5},      // drew nothing
      {u"freshTens", 100, 10, 0, 100},
      {u"down", 50, -1, 2, 48},      // drew 50, 49: 50 would come again, so downwards
      {u"downOnce", 50, -1, 1, 49},  // drew 50
      {u"downs", 50, -5, 2, 46},     // drew 50, 45; 46, 41... give neither again
  };
  TamzoKivUtils::NameSet names;
  for (const auto& each : cases) {
    ASSERT_OK(from->CreateSequence(each.name, each.start, each.increment));
    // With draws at 0 the loop is skipped, and the source sequence has no last value to count
    // from.
    for (int32_t draw = 0; draw < each.draws; ++draw) {
      int32_t value = 0;
      ASSERT_OK(from->NextSequenceValue(each.name, &value));
    }
    names.insert(each.name);
  }
  // A name that the map has already keeps its entry, and its copy is made all the same.
  TamzoKivUtils::NameMap made = {{u"up", u"kept"}};
  ASSERT_OK(KivCopyUtil::CreateTargetSequence(source, target, names, made));
  // "up" keeps the entry it came with, and the others map to their own names, which were free in
  // the target.
  EXPECT_EQ(made, (TamzoKivUtils::NameMap{{u"down", u"down"},
                                          {u"downOnce", u"downOnce"},
                                          {u"downs", u"downs"},
                                          {u"fresh", u"fresh"},
                                          {u"freshTens", u"freshTens"},
                                          {u"tens", u"tens"},
                                          {u"up", u"kept"}}));
  for (const auto& each : cases) {
    // Two draws, because the first shows only the start. Their difference shows that the increment
    // was copied with its sign: for "downs" 46, then 41, which is -5.
    int32_t first = 0, second = 0;
    ASSERT_OK(to->NextSequenceValue(each.name, &first)) << ToUtf8(each.name);
    ASSERT_OK(to->NextSequenceValue(each.name, &second));
    EXPECT_EQ(first, each.firstOfCopy) << ToUtf8(each.name);
    EXPECT_EQ(second - first, each.increment) << ToUtf8(each.name);
  }
}

TEST(TargetSequences, FailWhereAWorkspaceKeepsNone) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  TamzoKivUtils::NameMap made;
  // A null target is refused as a bad argument before anything is made.
  EXPECT_EQ(KivCopyUtil::CreateTargetSequence(workspace, nullptr, {u"seq"}, made), E_INVALIDARG);
  EXPECT_TRUE(FAILED(KivCopyUtil::CreateTargetSequence(workspace, workspace, {u"missing"}, made)))
      << "a sequence that the source lacks";
  // Neither failure may leave an entry, since an entry in the map tells the caller that the target
  // has such a sequence.
  EXPECT_TRUE(made.empty());
}

}  // namespace
}  // namespace morvath
