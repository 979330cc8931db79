/*
 * Checks what attribute rules do as rows are inserted, updated and deleted, and how the rules
 * themselves are added, altered, ordered, disabled and removed. Most tests add rules to the
 * fixture's Plots table, write rows through Store or a cursor, and then compare storage with
 * worked values. A calculation's result goes into its field and may carry edits of other tables,
 * while a constraint refuses the row with an error. Tests that reopen the workspace must first let
 * go of plots_ and open it again afterwards. Case tables whose refused rows could disturb one
 * another make a workspace for each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "morvath/core/errors/chained_description.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/scripts/class_monikers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sequence.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/rules/definition_checks.h"
#include "support/errors.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Filled by position: name, type, script, field, excluded. A constraint leaves the field out,
// because a constraint that names one is refused.
struct RuleSpec {
  TextView name;
  qeltAttributeRuleType type = qeltARTCalculation;
  TextView script;
  TextView field;
  bool excluded = false;
};

// Turns on the insert and update events but not the delete event; tests about deletes set the
// events themselves before adding the rule.
IGPAttributeRulePtr MakeRule(const RuleSpec& spec) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Name(spec.name);
  rule->put_Type(spec.type);
  rule->put_ScriptExpression(spec.script);
  rule->put_FieldName(spec.field);
  rule->put_ExcludeFromClientEvaluation(spec.excluded ? VARIANT_TRUE : VARIANT_FALSE);
  rule->put_TriggeringEvent(qeltARTEInsert, VARIANT_TRUE);
  rule->put_TriggeringEvent(qeltARTEUpdate, VARIANT_TRUE);
  if (spec.type != qeltARTCalculation) {
    // The tests look for this number and message in the error descriptions to tell that the
    // refusal came from the rule.
    rule->put_ErrorNumber(42);
    rule->put_ErrorMessage(u"Height must stay below 10");
  }
  return rule;
}

std::vector<IFieldPtr> PlotFields() {
  return {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
          MakeField(u"Height", qeltFieldTypeDouble), MakeField(u"Label", qeltFieldTypeString)};
}

/// A table that the scripts' edits write to.
std::vector<IFieldPtr> LogFields() {
  return {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
          MakeField(u"Note", qeltFieldTypeString)};
}

// Holds one catalog workspace with an empty Plots table for each test.
class AttributeRulesOnEdits : public testing::Test {
 protected:
  IAttributeRulesPtr Rules(ITable* table) const { return IAttributeRulesPtr(table); }

  // Expects instead of asserting, since it returns a value. If the rule is not accepted, the test
  // goes on and the caller gets -1 or whatever the call wrote.
  int32_t Add(ITable* table, const RuleSpec& spec) {
    int32_t id = -1;
    EXPECT_EQ(Rules(table)->AddAttributeRule(MakeRule(spec), &id), S_OK) << ToUtf8(spec.name);
    return id;
  }

  /// The names of the rules and their evaluation orders, in rule order.
  std::vector<std::pair<std::string, int32_t>> Listed(ITable* table) {
    IEnumRulePtr rules;
    EXPECT_EQ(Rules(table)->get_AttributeRulesByEvaluationOrder(&rules), S_OK);
    std::vector<std::pair<std::string, int32_t>> listed;
    IRulePtr rule;
    // Ends at the first answer other than S_OK or at a null rule. If the rules could not be had,
    // the result is an empty list beside the failed expectation.
    while (rules && rules->Next(&rule) == S_OK && rule) {
      const IGPAttributeRulePtr attributeRule(rule);
      listed.emplace_back(ToUtf8(NameOf(attributeRule)),
                          ValueOf(attributeRule, &IGPAttributeRule::get_EvaluationOrder));
    }
    return listed;
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
  // Declared after workspace_, because its initializer uses the workspace; being destroyed in
  // reverse order, the table is also let go before the workspace.
  ITablePtr plots_ = workspace_.CreateTable(u"Plots", PlotFields(), kObjectClass);
};

TEST_F(AttributeRulesOnEdits, KeepsOrderAndIdsAndSurvivesReopening) {
  EXPECT_EQ(Add(plots_, {u"Double", qeltARTCalculation, u"return $feature.Height * 2", u"Height"}),
            1);
  EXPECT_EQ(Add(plots_, {u"Tall", qeltARTConstraint, u"return $feature.Height < 10"}), 2);
  EXPECT_EQ(Add(plots_, {u"Label", qeltARTCalculation, u"return 'plot'", u"Label"}), 3);
  // Ids count through all rules in the order they were added, 1 to 3, but evaluation orders count
  // within a type. Label, added third, is therefore the second calculation, and Tall is number 1
  // among the constraints.
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"Double", 1}, {"Label", 2}, {"Tall", 1}};
  EXPECT_EQ(Listed(plots_), expected);

  IGPAttributeRulePtr found;
  // Rules are found by name whatever its case.
  EXPECT_EQ(Rules(plots_)->get_AttributeRuleByName(u"tALL", &found), S_OK);
  EXPECT_EQ(Rules(plots_)->get_AttributeRuleByName(u"None", &found), kErrorAttributeRuleNotFound);
  int32_t count = 0;
  EXPECT_EQ(Rules(plots_)->get_AttributeRuleCountByType(qeltARTCalculation, VARIANT_FALSE, &count),
            S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Rules(plots_)->DisableAttributeRule(u"Label"), S_OK);

  // The table belongs to the workspace that is about to close, so it is released first and opened
  // again from the new one.
  plots_ = nullptr;
  workspace_.Reopen();
  plots_ = workspace_.OpenTable(u"Plots");
  EXPECT_EQ(Listed(plots_), expected);
  EXPECT_EQ(Rules(plots_)->get_AttributeRuleByName(u"Label", &found), S_OK);
  // Disabling was stored too, not only noted in the open class.
  EXPECT_FALSE(FlagOf(found, &IGPAttributeRule::get_IsEnabled));
  // The count of ids goes on after reopening, so no id given earlier is used twice.
  EXPECT_EQ(Add(plots_, {u"Next", qeltARTConstraint, u"return true"}), 4);
}

TEST_F(AttributeRulesOnEdits, CalculationFillsTheFieldThroughStoreAndCursors) {
  Add(plots_, {u"Double", qeltARTCalculation, u"return $feature.Height * 2", u"Height"});

  InsertRow(plots_, {{u"Height", Variant(1.5)}});
  IRowPtr row;
  ASSERT_OK(plots_->CreateRow(&row));
  ASSERT_OK(PutValueNamed(row, u"Height", Variant(4.0)));
  ASSERT_OK(row->Store());
  // 1.5 and 4.0 are doubled on the way in, whether the row comes through the insert helper or
  // through Store.
  EXPECT_EQ(ReadRows(plots_, u"Height"), (ValueRows{{Variant(3.0)}, {Variant(8.0)}}));

  // An update runs the rule again.
  ASSERT_OK(PutValueNamed(row, u"Height", Variant(5.0)));
  ASSERT_OK(row->Store());
  EXPECT_EQ(ReadRows(plots_, u"Height", u"OBJECTID = 2"), (ValueRows{{Variant(10.0)}}));

  // One buffer carries several inserts, and each is evaluated.
  IRowBufferPtr buffer;
  ICursorPtr cursor;
  ASSERT_OK(plots_->CreateRowBuffer(&buffer));
  ASSERT_OK(plots_->Insert(VARIANT_TRUE, &cursor));
  for (const double height : {10.0, 20.0}) {
    ASSERT_OK(PutValueNamed(buffer, u"Height", Variant(height)));
    Variant id;
    ASSERT_OK(cursor->InsertRow(buffer, &id));
  }
  ASSERT_OK(cursor->Flush());
  // 10 and 20 are stored as 20 and 40, so the second insert of the same buffer did not skip the
  // rule.
  EXPECT_EQ(ReadRows(plots_, u"Height", u"OBJECTID > 2"),
            (ValueRows{{Variant(20.0)}, {Variant(40.0)}}));
}

// A rule added while an insert and an update cursor are open runs on each row that they write
// after it, and on each row stored after it, alone or with an edit session's, though the class had
// no rule before.
TEST_F(AttributeRulesOnEdits, ARuleAddedBetweenTwoWritesRunsOnTheSecond) {
  InsertRow(plots_, {{u"Height", Variant(1.0)}});
  InsertRow(plots_, {{u"Height", Variant(2.0)}});
  IRowBufferPtr buffer;
  ICursorPtr inserting;
  ASSERT_OK(plots_->CreateRowBuffer(&buffer));
  ASSERT_OK(plots_->Insert(VARIANT_TRUE, &inserting));
  ICursorPtr updating;
  ASSERT_OK(plots_->Update(nullptr, VARIANT_TRUE, &updating));
  const auto insert = [&](double height) {
    ASSERT_OK(PutValueNamed(buffer, u"Height", Variant(height)));
    Variant id;
    ASSERT_OK(inserting->InsertRow(buffer, &id));
  };
  const auto update = [&](double height) {
    IRowPtr row;
    ASSERT_OK(updating->NextRow(&row));
    ASSERT_OK(PutValueNamed(row, u"Height", Variant(height)));
    ASSERT_OK(updating->UpdateRow(row));
  };
  // Fetches its own row object for each store, independent of the two cursors that stay open.
  const auto store = [&](int64_t oid, double height) {
    IRowPtr row;
    ASSERT_OK(plots_->GetRow(oid, &row));
    ASSERT_OK(PutValueNamed(row, u"Height", Variant(height)));
    ASSERT_OK(row->Store());
  };
  // An edit session writes its rows together, as it stops.
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  const auto storeInSession = [&](int64_t oid, double height) {
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    store(oid, height);
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  };
  // The first round runs without any rule and leaves rows 1 to 3 at 1.25, 2.5 and 3.0, after row 1
  // was written by the cursor and then again by the session.
  insert(3.0);
  update(1.5);
  store(2, 2.5);
  storeInSession(1, 1.25);
  // Both cursors were opened while the class had no rule, so a cursor that decided at its opening
  // whether rules run would miss this one.
  Add(plots_, {u"Double", qeltARTCalculation, u"return $feature.Height * 2", u"Height"});
  insert(4.0);
  update(6.0);
  // Rows 3 and 4 went through a buffering cursor and have to be written before store can fetch
  // them.
  ASSERT_OK(inserting->Flush());
  inserting = nullptr;
  updating = nullptr;
  store(3, 7.0);
  storeInSession(4, 4.5);
  // Row 1 keeps 1.25, as nothing wrote it after the rule was added. The update cursor moved on to
  // row 2 and gave 6 * 2 = 12, Store gave row 3 7 * 2 = 14, and the session gave row 4 4.5 * 2 =
  // 9.
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(Height, ' ') FROM "
                                "(SELECT Height FROM Plots ORDER BY OBJECTID)"),
            "1.25 12.0 14.0 9.0");
}

TEST_F(AttributeRulesOnEdits, InsertRulesSeeTheRowsOwnIds) {
  // Writes both ids into Label as the rule sees them, which works only if the row has its ids
  // before its rules run. The checks at the end compare this text with the ids that were stored.
  Add(plots_, {u"Ids", qeltARTCalculation,
               u"return 'T' + $feature.OBJECTID + ' ' + $feature.GlobalID", u"Label"});
  Add(plots_, {u"HasGlobalId", qeltARTConstraint, u"return $feature.GlobalID != null"});

  IRowPtr row;
  ASSERT_OK(plots_->CreateRow(&row));
  ASSERT_OK(row->Store());
  // The same buffer goes in several times, through a plain and a buffered cursor, and a row
  // stored between two inserts of the buffered one takes no id that the cursor hands out.
  for (const VARIANT_BOOL buffering : {VARIANT_FALSE, VARIANT_TRUE}) {
    IRowBufferPtr buffer;
    ICursorPtr cursor;
    ASSERT_OK(plots_->CreateRowBuffer(&buffer));
    ASSERT_OK(plots_->Insert(buffering, &cursor));
    // With the row stored above, the two inserts for each cursor and the one row stored between
    // the buffered inserts make six rows in all.
    for (int i = 0; i < 2; ++i) {
      Variant id;
      ASSERT_OK(cursor->InsertRow(buffer, &id));
      if (buffering && i == 0) {
        ASSERT_OK(plots_->CreateRow(&row));
        ASSERT_OK(row->Store());
      }
    }
    ASSERT_OK(cursor->Flush());
  }
  // The id of a row deleted from the end is not given out again.
  IRowPtr last;
  // Row 6 is the highest id. A new id reckoned from the rows still present would be 6 again; the
  // next one has to be 7.
  ASSERT_OK(plots_->GetRow(6, &last));
  ASSERT_OK(last->Delete());
  int64_t lastId = -1;
  ASSERT_OK(InsertBuffered(plots_, &lastId)->Flush());
  EXPECT_EQ(lastId, 7);

  const ValueRows rows = ReadRows(plots_, u"OBJECTID,GlobalID,Label");
  // Six again: one row was deleted and one inserted.
  ASSERT_EQ(rows.size(), 6U);
  std::set<std::string> globalIds;
  for (const auto& values : rows) {
    const std::string globalId = ToUtf8(TextOf(values[1]));
    globalIds.insert(globalId);
    EXPECT_EQ(ToUtf8(TextOf(values[2])),
              "T" + std::to_string(values[0].AsInt64(-1)) + " " + globalId);
  }
  // The set drops duplicates, so six entries mean that no two rows share a global id, although one
  // buffer went in more than once.
  EXPECT_EQ(globalIds.size(), 6U);
}

TEST_F(AttributeRulesOnEdits, ConstraintRefusesTheRowEachTimeItIsStored) {
  Add(plots_, {u"Tall", qeltARTConstraint, u"return $feature.Height < 10"});
  IRowPtr row;
  ASSERT_OK(plots_->CreateRow(&row));
  ASSERT_OK(PutValueNamed(row, u"Height", Variant(20.0)));
  // The second attempt shows that a refusal does not leave the row counted as unchanged or already
  // written, which would let Store pass without running the rule.
  EXPECT_EQ(row->Store(), kErrorConstraintViolated);
  EXPECT_EQ(row->Store(), kErrorConstraintViolated);
  std::string described;
  for (const auto& text : TakeErrorDescriptions()) described += text;
  EXPECT_NE(described.find("Error number: 42"), std::string::npos) << described;
  EXPECT_EQ(CountRows(plots_, u"Height = 20"), 0);

  // The same row object can be mended and stored after it was refused.
  ASSERT_OK(PutValueNamed(row, u"Height", Variant(2.0)));
  EXPECT_EQ(row->Store(), S_OK);
  EXPECT_EQ(CountRows(plots_, u"Height = 2"), 1);
}

// A script is given only those variables of the row that it can reach, which it can't tell from
// being given them all: it writes the same values, and its constraint refuses the same rows with
// the same error. A row for which a variable could not be made is refused either way.
TEST_F(AttributeRulesOnEdits, AScriptRunsAlikeWhetherOrNotItNamesEveryVariableOfTheRow) {
  const TextView namesAll =
      u"var given = [$featureSet, $originalFeature, $datastore, $editContext];\n";
  // The empty prefix leaves scripts that name only $feature. The other one makes them name all the
  // variables without using them, so both rounds must give the same rows and the same errors.
  for (const TextView prefix : {TextView(), namesAll}) {
    SCOPED_TRACE(prefix.empty() ? "names only $feature" : "names every variable");
    const ITablePtr plots =
        workspace_.CreateTable(prefix.empty() ? u"Few" : u"All", PlotFields(), kObjectClass);
    Add(plots,
        {u"Double", qeltARTCalculation, String(prefix) + u"return $feature.Height * 2", u"Height"});
    Add(plots, {u"Tall", qeltARTConstraint, String(prefix) + u"return $feature.Height < 10"});

    IRowPtr row;
    ASSERT_OK(plots->CreateRow(&row));
    ASSERT_OK(PutValueNamed(row, u"Height", Variant(1.5)));
    ASSERT_OK(row->Store());
    IRowBufferPtr buffer;
    ICursorPtr cursor;
    ASSERT_OK(plots->CreateRowBuffer(&buffer));
    ASSERT_OK(plots->Insert(VARIANT_TRUE, &cursor));
    // The constraint judges the calculated value: 2 becomes 4 and passes, 6 becomes 12 and is
    // refused, although 6 itself is below 10.
    for (const double height : {2.0, 6.0}) {
      ASSERT_OK(PutValueNamed(buffer, u"Height", Variant(height)));
      Variant id;
      const HRESULT inserted = cursor->InsertRow(buffer, &id);
      if (height < 5) {
        EXPECT_EQ(inserted, S_OK);
        continue;
      }
      EXPECT_EQ(inserted, kErrorConstraintViolated);
      std::string described;
      for (const auto& text : TakeErrorDescriptions()) described += text;
      EXPECT_NE(described.find("Error number: 42"), std::string::npos) << described;
    }
    ASSERT_OK(cursor->Flush());
    // 1.5 and 2 are stored doubled. The refused row is not among them even after the flush, so it
    // did not wait in the cursor's buffer.
    EXPECT_EQ(ReadRows(plots, u"Height"), (ValueRows{{Variant(3.0)}, {Variant(4.0)}}));

    // The data store of a row whose class has no workspace can't be made.
    const auto elsewhere = MakeObject<StubClass>(MakeFields(PlotFields()));
    elsewhere->workspace = nullptr;
    // The data store fails to be made in both rounds, also in the one whose scripts never name it.
    // A row must not get through merely because its script leaves a variable out.
    EXPECT_EQ(Rules(plots)->EvaluateAttributeRules(elsewhere->Fetch(1), qeltARTEInsert), E_POINTER);
  }
}

// The engine that ran the rules lets go of the row when the edit is done, whichever of the row's
// variables their scripts were given.
TEST_F(AttributeRulesOnEdits, TheEngineKeepsNoHoldOnTheRowThatTheRulesRanOn) {
  // Between them the two scripts name all the variables of the row, so each of them has been
  // handed to the engine once when Store returns.
  Add(plots_, {u"Double", qeltARTCalculation,
               u"var given = [$featureSet, $datastore, $editContext];\n"
               u"return $feature.Height * 2",
               u"Height"});
  Add(plots_, {u"Tall", qeltARTConstraint, u"return $originalFeature.Height < 100"});
  // Release returns the count that is left, so adding a reference and giving it back reads the
  // count without changing it.
  const auto holds = [](IUnknown* object) {
    object->AddRef();
    return object->Release();
  };
  IRowPtr row;
  ASSERT_OK(plots_->CreateRow(&row));
  ASSERT_OK(PutValueNamed(row, u"Height", Variant(1.5)));
  // Measured after the value is set, so that only what Store itself leaves behind can make a
  // difference.
  const uint32_t before = holds(row);
  ASSERT_OK(row->Store());
  EXPECT_EQ(ReadRows(plots_, u"Height"), (ValueRows{{Variant(3.0)}}));
  EXPECT_EQ(holds(row), before);
}

// A host function reaches the workspace of the run, which the data store gives, also when the
// script does not name it.
TEST_F(AttributeRulesOnEdits, AHostFunctionReachesTheWorkspaceOfAScriptThatNamesNoDataStore) {
  // Starts at 5 in steps of 1, so the two rows get L5 and L6.
  ASSERT_OK(workspace_.As<IDatabaseSequences>()->CreateSequence(u"Labels", 5, 1));
  // The last argument excludes the rule from client evaluation, which a script that calls
  // NextSequenceValue requires.
  Add(plots_,
      {u"Number", qeltARTCalculation, u"return 'L' + NextSequenceValue('Labels')", u"Label", true});
  InsertRow(plots_, {});
  InsertRow(plots_, {});
  EXPECT_EQ(ReadRows(plots_, u"Label"), (ValueRows{{Variant(u"L5")}, {Variant(u"L6")}}));
}

// A rule's edit fires the rules of another class, which lease an engine of the same pool, between
// two rules of the first; each rule still sees its own row, edit and parameters, whatever spelling
// it gives their names.
TEST_F(AttributeRulesOnEdits, RulesSeeTheirOwnRowWhenAnotherClassesRulesRunBetweenThem) {
  const ITablePtr log = workspace_.CreateTable(u"Log", LogFields(), kObjectClass);
  // Rewrites each note as the Log row comes in, so a note reads "INSERT from 1" only if this rule
  // saw the edit of its own row and not that of the plot.
  Add(log, {u"Noted", qeltARTCalculation, u"return $EDITCONTEXT.editType + ' ' + $Feature.Note",
            u"Note", true});
  // Runs first among the calculations of Plots. Its edit adds a row to Log, so Log's rule runs
  // before the next rule of Plots does.
  Add(plots_, {u"Journal", qeltARTCalculation,
               u"return {'result': 'first ' + $editContext.editType, 'edit': [{'className': "
               u"'Log', 'adds': [{'attributes': {'Note': 'from ' + $feature.OBJECTID}}]}]}",
               u"Label", true});
  const IGPAttributeRulePtr added = MakeRule(
      {u"Added", qeltARTCalculation, u"return $RuleParameters.step + $feature.Height", u"Height"});
  // MakeRule has no place for parameters, so this rule is completed by hand and added without the
  // helper.
  ASSERT_OK(added->putref_CheckParameters(MakePropertySet({{u"step", Variant(5.0)}})));
  int32_t id = -1;
  ASSERT_OK(Rules(plots_)->AddAttributeRule(added, &id));
  Add(plots_, {u"Tall", qeltARTConstraint,
               u"return $feature.Height < 100 && $DataStore != null && $featureset != null"});

  // Stores 5 + 1 = 6 and the label "first INSERT", and adds the first note.
  InsertRow(plots_, {{u"Height", Variant(1.0)}});
  IRowPtr row;
  ASSERT_OK(plots_->GetRow(1, &row));
  ASSERT_OK(PutValueNamed(row, u"Height", Variant(2.0)));
  ASSERT_OK(row->Store());
  // Becomes 205, which Tall refuses. By then Journal has already run and added its third note.
  ASSERT_OK(PutValueNamed(row, u"Height", Variant(200.0)));
  EXPECT_EQ(row->Store(), kErrorConstraintViolated);
  TakeErrorDescriptions();
  // What is left is the second write: 5 + 2 = 7 and the label made while updating.
  EXPECT_EQ(workspace_.PlainSql("SELECT Height || ' ' || Label FROM Plots"), "7.0 first UPDATE");
  // Outside an edit operation the refused row's own edit stays, as edits that ran before a refusal
  // do.
  EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(Note, ', ') FROM "
                                "(SELECT Note FROM Log ORDER BY OBJECTID)"),
            "INSERT from 1, INSERT from 1, INSERT from 1");
}

// Between two rows that one buffered cursor inserts, a rule's script is changed to one of the same
// length that names another variable, and the rule is disabled, enabled again and deleted.
TEST_F(AttributeRulesOnEdits, ARuleChangedBetweenTwoInsertsOfOneCursorRunsAsItIsNow) {
  // All five inserts below go through one cursor opened after this, so each of them has to find
  // the rule as it is at that moment.
  Add(plots_, {u"Scale", qeltARTCalculation, u"return 'a' + $feature.Height", u"Label"});
  IRowBufferPtr buffer;
  ICursorPtr cursor;
  ASSERT_OK(plots_->CreateRowBuffer(&buffer));
  ASSERT_OK(plots_->Insert(VARIANT_TRUE, &cursor));
  // The rule writes its value into the buffer, which each insert empties again.
  const auto insert = [&](double height) {
    ASSERT_OK(PutValueNamed(buffer, u"Height", Variant(height)));
    ASSERT_OK(PutValueNamed(buffer, u"Label", Variant::Null()));
    Variant id;
    ASSERT_OK(cursor->InsertRow(buffer, &id));
  };
  insert(1);
  const auto changed =
      MakeRule({u"Scale", qeltARTCalculation, u"return 'b' + $EditContext.editType", u"Label"});
  // Altering may not move a rule, so the new object has to state the order that the rule already
  // has, which is 1.
  changed->put_EvaluationOrder(1);
  ASSERT_OK(Rules(plots_)->AlterAttributeRule(changed));
  insert(2);
  ASSERT_OK(Rules(plots_)->DisableAttributeRule(u"Scale"));
  insert(3);
  ASSERT_OK(Rules(plots_)->EnableAttributeRule(u"Scale"));
  insert(4);
  ASSERT_OK(Rules(plots_)->DeleteAttributeRule(u"Scale"));
  insert(5);
  ASSERT_OK(cursor->Flush());
  // Row 1 ran the first script and rows 2 and 4 the altered one. Rows 3 and 5 have no label,
  // because the rule was disabled for one and deleted for the other.
  EXPECT_EQ(
      workspace_.PlainSql("SELECT group_concat(Height || '=' || ifnull(Label, '-'), ' ') FROM "
                          "(SELECT Height, Label FROM Plots ORDER BY OBJECTID)"),
      "1.0=a1 2.0=bINSERT 3.0=- 4.0=bINSERT 5.0=-");
}

// What a program prints of a row refused because its script failed as it ran: the rule and the
// row, then the engine's own words after "Tamzo error: " and the script's line after
// "Script line: ".
TEST_F(AttributeRulesOnEdits, AScriptThatFailsAsItRunsIsToldByTheEngineAndItsLine) {
  // The misspelt name stands after the line break, hence "Script line: 2" below. Adding the rule
  // succeeds, so the name is looked up only when the script runs.
  Add(plots_,
      {u"Tag", qeltARTCalculation, u"var tall = $feature.Height > 10;\nreturn Heigth", u"Label"});
  IRowPtr row;
  ASSERT_OK(plots_->CreateRow(&row));
  ASSERT_OK(PutValueNamed(row, u"Height", Variant(20.0)));
  // A script that breaks off has a code of its own, apart from the one for a constraint that is
  // not met.
  EXPECT_EQ(row->Store(), kErrorRuleEvaluationFailed);
  BString said;
  ASSERT_OK(KivCoreUtil::GetChainedErrorDescription(&said, VARIANT_FALSE, VARIANT_FALSE));
  // The GlobalID is read from the row after the failure: the row has it already, and a user can
  // find the refused row by it.
  EXPECT_EQ(ToUtf8(TextView(said)),
            "\nRule name: Tag,\nTriggering event: Insert,\nClass name: Plots,\nGlobalID: " +
                ToUtf8(TextOf(ValueNamed(row, u"GlobalID"))) +
                ",\nTamzo error: ReferenceError: identifier 'Heigth' undefined,\nScript line: 2");
  EXPECT_EQ(CountRows(plots_, u"Height = 20"), 0);
}

// The rules run at each write of a row, also when the cursor is handed its own row again.
TEST_F(AttributeRulesOnEdits, RunOnEachUpdateOfOneRowThroughACursor) {
  // Stored before the rule is added, so the value starts as 1 and not doubled.
  InsertRow(plots_, {{u"Height", Variant(1.0)}});
  Add(plots_, {u"Double", qeltARTCalculation, u"return $feature.Height * 2", u"Height"});
  for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
    ICursorPtr cursor;
    ASSERT_OK(plots_->Update(nullptr, recycling, &cursor));
    IRowPtr row;
    ASSERT_EQ(cursor->NextRow(&row), S_OK);
    // Both rounds use the one row that the cursor gave out. If the second UpdateRow skipped the
    // rule, storage would show 5.0, and if it skipped the write, 6.0.
    for (const auto& [height, stored] : {std::pair{3.0, "6.0"}, std::pair{5.0, "10.0"}}) {
      ASSERT_OK(PutValueNamed(row, u"Height", Variant(height)));
      ASSERT_OK(cursor->UpdateRow(row));
      EXPECT_EQ(workspace_.PlainSql("SELECT Height FROM Plots"), stored)
          << "recycling: " << recycling;
    }
  }
}

TEST_F(AttributeRulesOnEdits, ConstraintRefusesRowsOfTheInsertAndTheUpdateCursor) {
  InsertRow(plots_, {{u"Height", Variant(1.0)}});
  Add(plots_, {u"Tall", qeltARTConstraint, u"return $feature.Height < 10"});
  // Each refusal must carry its own descriptions. They are taken away here, so the repeated call
  // can't pass on what the first one left.
  const auto expectRefusal = [](HRESULT result) {
    EXPECT_EQ(result, kErrorConstraintViolated);
    std::string described;
    for (const auto& text : TakeErrorDescriptions()) described += text;
    EXPECT_NE(described.find("Error number: 42"), std::string::npos) << described;
    EXPECT_NE(described.find("Height must stay below 10"), std::string::npos) << described;
  };

  IRowBufferPtr buffer;
  ICursorPtr cursor;
  ASSERT_OK(plots_->CreateRowBuffer(&buffer));
  ASSERT_OK(plots_->Insert(VARIANT_FALSE, &cursor));
  ASSERT_OK(PutValueNamed(buffer, u"Height", Variant(20.0)));
  Variant id;
  expectRefusal(cursor->InsertRow(buffer, &id));
  // The buffer still holds 20 after the first refusal, as the same call is refused again without
  // setting it anew.
  expectRefusal(cursor->InsertRow(buffer, &id));
  // Lets go of the insert cursor before the variable takes the update cursor.
  cursor = nullptr;

  ASSERT_OK(plots_->Update(nullptr, VARIANT_FALSE, &cursor));
  IRowPtr row;
  ASSERT_EQ(cursor->NextRow(&row), S_OK);
  ASSERT_OK(PutValueNamed(row, u"Height", Variant(30.0)));
  expectRefusal(cursor->UpdateRow(row));
  expectRefusal(cursor->UpdateRow(row));
  cursor = nullptr;
  // Neither the refused inserts nor the refused updates have changed storage.
  EXPECT_EQ(ReadRows(plots_, u"Height"), (ValueRows{{Variant(1.0)}}));
}

TEST_F(AttributeRulesOnEdits, EditDictionaryAddsChangesAndDeletesRowsElsewhere) {
  const ITablePtr log = workspace_.CreateTable(u"Log", LogFields(), kObjectClass);
  InsertRow(log, {{u"Note", Variant(u"old")}});
  InsertRow(log, {{u"Note", Variant(u"gone")}});
  // One entry for a class may hold deletes, updates and adds together. The value under 'result'
  // goes to the rule's own field, so the plot's Height becomes 7 whatever was put in.
  Add(plots_, {u"Journal", qeltARTCalculation,
               u"return {'result': 7, 'edit': [{'className': 'Log',"
               u" 'deletes': [{'objectID': 2}],"
               u" 'updates': [{'objectID': 1, 'attributes': {'Note': 'changed'}}],"
               u" 'adds': [{'attributes': {'Note': 'added'}}]}]}",
               u"Height", true});
  InsertRow(plots_, {{u"Height", Variant(1.0)}});
  EXPECT_EQ(ReadRows(plots_, u"Height"), (ValueRows{{Variant(7.0)}}));
  // Row 2, "gone", is deleted, row 1 is changed and the added row comes last.
  EXPECT_EQ(ReadRows(log, u"Note"), (ValueRows{{Variant(u"changed")}, {Variant(u"added")}}));
}

// A rule on deletes runs once for each row deleted, whichever way it is deleted and in whatever
// mode: here its edit notes the row in a log, once.
TEST_F(AttributeRulesOnEdits, ARuleOnDeletesRunsOnceForEachWayOfDeletingInEveryMode) {
  const ITablePtr log = workspace_.CreateTable(u"Log", LogFields(), kObjectClass);
  const IGPAttributeRulePtr journal =
      MakeRule({u"Journal", qeltARTCalculation,
                u"return {'result': 'x', 'edit': [{'className': 'Log', 'adds': [{'attributes': "
                u"{'Note': 'gone ' + $feature.OBJECTID}}]}]}",
                u"Label", true});
  // MakeRule turned these two events on. They are turned off so that making the rows, and any
  // update, leaves no note in the log.
  journal->put_TriggeringEvent(qeltARTEInsert, VARIANT_FALSE);
  journal->put_TriggeringEvent(qeltARTEUpdate, VARIANT_FALSE);
  journal->put_TriggeringEvent(qeltARTEDelete, VARIANT_TRUE);
  int32_t id = -1;
  ASSERT_OK(Rules(plots_)->AddAttributeRule(journal, &id));

  // Each call fetches the row anew, so the ways that need two objects for one row, such as
  // DeleteSet below, get separate ones.
  const auto fetched = [&](int64_t oid) {
    IRowPtr row;
    EXPECT_OK(plots_->GetRow(oid, &row));
    return row;
  };
  const auto throughCursor = [&](int64_t oid, VARIANT_BOOL recycling) {
    ICursorPtr cursor;
    // The filter leaves a single row, so the first NextRow gives the one to delete and no other
    // row is touched.
    ASSERT_OK(plots_->Update(MakeQueryFilter(Format(u"OBJECTID = %lld", oid)), recycling, &cursor));
    IRowPtr row;
    ASSERT_OK(cursor->NextRow(&row));
    ASSERT_OK(cursor->DeleteRow());
  };
  // The seven ways by which a row can go here, each taking the row's object id. They share no
  // state, so the loop may run them in whatever mode it has set up.
  const std::pair<const char*, std::function<void(int64_t)>> ways[] = {
      {"Delete", [&](int64_t oid) { ASSERT_OK(fetched(oid)->Delete()); }},
      {"DeleteSet",
       [&](int64_t oid) {
         // The row on which the call is made is also the only member of the set, and still the
         // rule may run only once.
         ASSERT_OK(IRowSetDeletePtr(fetched(oid))->DeleteSet(MakeSet(std::vector{fetched(oid)})));
       }},
      {"RemoveRow",
       [&](int64_t oid) { ASSERT_OK(ITableWritePtr(plots_)->RemoveRow(fetched(oid))); }},
      {"RemoveRows",
       [&](int64_t oid) {
         ASSERT_OK(ITableWritePtr(plots_)->RemoveRows(MakeSet(std::vector{fetched(oid)})));
       }},
      {"DeleteSearchedRows",
       [&](int64_t oid) {
         // Deletes by condition and hands over no row object, so the class has to fetch the rows
         // itself for the rule to see them.
         ASSERT_OK(plots_->DeleteSearchedRows(MakeQueryFilter(Format(u"OBJECTID = %lld", oid))));
       }},
      {"update cursor", [&](int64_t oid) { throughCursor(oid, VARIANT_FALSE); }},
      {"recycling update cursor", [&](int64_t oid) { throughCursor(oid, VARIANT_TRUE); }},
  };
  // Both interfaces are held through the whole loop; each round must leave the session, the
  // operation and the update mode it entered, or the next round would start in the wrong one.
  const IWorkspaceEdit2Ptr edit(workspace_.Get());
  const ITableUpdatePtr updating(plots_);
  const char* modes[] = {"outside a session", "in a session", "in an edit operation",
                         "in update mode"};
  for (size_t mode = 0; mode < std::size(modes); ++mode) {
    for (const auto& [way, remove] : ways) {
      SCOPED_TRACE(std::string(way) + " " + modes[mode]);
      // Made before the mode is entered, with an object id that was not used before. The note
      // carries that id, so each combination of way and mode is counted separately.
      const int64_t oid = InsertRow(plots_, {{u"Height", Variant(1.0)}});
      const bool session = mode == 1 || mode == 2;
      if (session) Must(edit->StartEditing(VARIANT_TRUE));
      // An edit operation lies within a session: it starts after the session and is stopped before
      // it.
      if (mode == 2) Must(edit->StartEditOperation());
      if (mode == 3) Must(updating->StartUpdating());
      remove(oid);
      if (mode == 2) Must(edit->StopEditOperation());
      if (session) Must(edit->StopEditing(VARIANT_TRUE));
      if (mode == 3) Must(updating->StopUpdating());
      EXPECT_EQ(CountRows(plots_, Format(u"OBJECTID = %lld", oid)), 0);
      // Read only when the mode has been left. A count of 0 would mean that the rule was passed
      // by, and 2 that two layers of the deletion both ran it.
      EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Log WHERE Note = 'gone " +
                                    std::to_string(oid) + "'"),
                "1");
    }
  }
}

TEST_F(AttributeRulesOnEdits, EditDictionaryDeletesRowsNamedByEitherId) {
  const ITablePtr log = workspace_.CreateTable(u"Log", LogFields(), kObjectClass);
  for (const char16_t* note : {u"one", u"two", u"three", u"four", u"five"}) {
    InsertRow(log, {{u"Note", Variant(note)}});
  }
  const ValueRows globalIds = ReadRows(log, u"GlobalID");
  // Counts rows from 0, so globalIdOf(1) is the global id of the row with object id 2.
  const auto globalIdOf = [&](size_t row) { return String(TextOf(globalIds[row][0])); };
  String lowerCase = globalIdOf(4);
  // Global ids in an edit have to be matched without regard to case.
  lowerCase.MakeLower();
  // Row 3 is named by both ids, and the object id wins; row 4 is named by its global id only.
  const String script = Format(
      u"return {'result': 1, 'edit': [{'className': 'Log', 'deletes': [{'objectID': 1}, "
      u"{'globalID': '%s'}, {'objectID': 3, 'globalID': '%s'}, {'globalID': '%s'}, "
      u"{'objectID': 99}]}]}",
      globalIdOf(1), globalIdOf(3), lowerCase);
  Add(plots_, {u"Prune", qeltARTCalculation, script, u"Height", true});
  InsertRow(plots_, {{u"Height", Variant(5.0)}});
  // Object id 1 takes "one", the second global id takes "two", object id 3 takes "three" and the
  // lower-case id takes "five". "four" stays, as its global id came beside object id 3. The entry
  // for 99 finds no row and is no error.
  EXPECT_EQ(ReadRows(log, u"Note"), (ValueRows{{Variant(u"four")}}));
}

TEST_F(AttributeRulesOnEdits, EditDictionaryNamesWhatItCannotDo) {
  // Each block is wrapped into an otherwise valid result. The rule is accepted in every case, and
  // the error comes only when the row is stored and the edit is read.
  const struct {
    const char16_t* block;
    HRESULT expected;
    const char* described;
  } cases[] = {
      {u"{'className': 'Log', 'adds': [{'geometry': 1}]}", kErrorRuleEvaluationFailed,
       "The 'geometry' keyword cannot be used for a table."},
      {u"{'className': 'Log', 'updates': [{'globalID': 'x'}]}", kErrorRuleKeywordMissing,
       "Missing keyword 'objectID or globalID' in the 'updates' array or dictionary."},
      {u"{'className': 'Log', 'deletes': [7]}", kErrorRuleEvaluationFailed,
       "The dictionary return script that represents edits may have a grammar issue such as "
       "missing brackets in the 'deletes' array or dictionary."},
      {u"{'className': 'Log'}", kErrorRuleKeywordMissing,
       "Missing keyword 'adds, updates, or deletes' in the 'edit' array or dictionary."},
      {u"{'className': 'Log', 'adds': {}}", kErrorRuleResultFormat,
       "Unexpected format found. Expected: Array. Found: Object."},
      {u"{'className': 'Nowhere', 'deletes': [{'objectID': 1}]}", kErrorTableNotFound, "Nowhere"},
      // No utility network controls the class, so no association can be asked of its rows.
      {u"{'className': 'Log', 'adds': [{'associationType': 'connectivity'}]}",
       kErrorRuleEvaluationFailed,
       "The 'associationType' keyword cannot be used for a class that does not participate in a "
       "utility network."},
      {u"{'className': 'Log', 'adds': [{'associationType': 3}]}", kErrorRuleEvaluationFailed,
       "Keyword 'associationType' must be a text."},
  };
  for (const auto& [block, expected, described] : cases) {
    // A workspace of its own for each case, so the class holds just this one rule and no rows of
    // the case before.
    const TempWorkspace workspace(SchemaForm::kCatalog);
    const ITablePtr table = workspace.CreateTable(u"Plots", PlotFields(), kObjectClass);
    workspace.CreateTable(u"Log", LogFields(), kObjectClass);
    Add(table, {u"Rule", qeltARTCalculation,
                String(u"return {'result': 1, 'edit': [") + block + u"]}", u"Height", true});
    // Drops whatever making the tables and the rule may have left, so that only the descriptions
    // from Store are searched.
    TakeErrorDescriptions();
    IRowPtr row;
    ASSERT_OK(table->CreateRow(&row));
    EXPECT_EQ(row->Store(), expected) << ToUtf8(block);
    const std::vector<std::string> descriptions = TakeErrorDescriptions();
    // Looks for an entry equal to the whole text. Others may stand beside it, since errors gather
    // descriptions on their way up.
    EXPECT_NE(std::find(descriptions.begin(), descriptions.end(), described), descriptions.end())
        << ToUtf8(block) << ": " << testing::PrintToString(descriptions);
  }
}

TEST_F(AttributeRulesOnEdits, EditDictionaryRefusesMalformedPayloads) {
  // These scripts break the expected form at different depths: unknown or absent keywords, wrong
  // kinds of value, and keywords that don't go together. An 'errorMessage' alone is well formed,
  // and is how a script refuses the row by itself; beside 'result', or as a number, it is an error
  // of form.
  const struct {
    const char16_t* script;
    HRESULT expected;
  } cases[] = {
      {u"return {'edit': [{'className': 'Plots', 'attributes': {}}]}", kErrorRuleKeywordUnknown},
      {u"return {'edit': [{'adds': []}]}", kErrorRuleKeywordMissing},
      {u"return {'edit': [{'className': 'Plots'}]}", kErrorRuleKeywordMissing},
      {u"return {'edit': [{'className': 'Plots', 'updates': [{'objectID': -1}]}]}",
       kErrorRuleKeywordMissing},
      {u"return {'edit': 5}", kErrorRuleResultFormat},
      {u"return {'edit': [3]}", kErrorRuleEvaluationFailed},
      {u"return {'results': 1}", kErrorRuleKeywordUnknown},
      {u"return {'result': 1, 'errorMessage': 'no'}", kErrorRuleErrorMessageNotAlone},
      {u"return {'errorMessage': 'no'}", kErrorRuleReturnedError},
      {u"return {'errorMessage': 3}", kErrorRuleErrorMessageNotText},
      {u"return {'calculationRequired': [{'className': 'Plots', 'objectIDs': ['x']}]}",
       kErrorRuleEvaluationFailed},
  };
  for (const auto& [script, expected] : cases) {
    const TempWorkspace workspace(SchemaForm::kCatalog);
    const ITablePtr table = workspace.CreateTable(u"Plots", PlotFields(), kObjectClass);
    Add(table, {u"Rule", qeltARTCalculation, script, u"Height", true});
    IRowPtr row;
    ASSERT_OK(table->CreateRow(&row));
    EXPECT_EQ(row->Store(), expected) << ToUtf8(script);
    EXPECT_EQ(CountRows(table), 1) << ToUtf8(script);  // the refused row's own
  }
}

TEST_F(AttributeRulesOnEdits, RefusesBadDefinitionsAndLeavesTheClassAsItWas) {
  // "Sequence" names a sequence that doesn't exist, yet the error is about the exclusion, so that
  // is checked before the sequence is looked up. "Unknown" is excluded and gets as far as the
  // lookup. In "Unclosed" the call stands in a comment of the script, so it is not taken for a use
  // of a sequence.
  const struct {
    RuleSpec spec;
    HRESULT expected;
  } cases[] = {
      {{u"Field", qeltARTCalculation, u"return 1", u"Missing"}, kErrorRuleReferenceNotFound},
      {{u"Empty", qeltARTCalculation, u"", u"Height"}, kErrorRuleScriptEmpty},
      {{u"Sequence", qeltARTCalculation, u"return NextSequenceValue(\"seq\")", u"Height"},
       kErrorRuleMustBeExcludedFromClient},
      {{u"Unknown", qeltARTCalculation, u"return NextSequenceValue(\"nope\")", u"Height", true},
       kErrorSequenceNotFound},
      {{u"Unclosed", qeltARTCalculation, u"return 1 // NextSequenceValue(\"nope", u"Height", true},
       S_OK},
      {{u"Field", qeltARTConstraint, u"return true", u"Height"}, kErrorRuleFieldNotAllowed},
      {{u"Keywords", qeltARTConstraint, u"return {'calculationRequired': []}"},
       kErrorRuleKeywordNotAllowed},
      {{u"Plain", qeltARTCalculation, u"return {'validationRequired': []}", u"Height"},
       kErrorRuleKeywordNeedsExclusion},
      {{u"A name longer than sixty-four characters, which no rule may carry at all",
        qeltARTConstraint, u"return true"},
       kErrorRuleNameTooLong},
      {{u"  ", qeltARTConstraint, u"return true"}, kErrorInvalidName},
      {{u"Kind", static_cast<qeltAttributeRuleType>(7), u"return true"}, kErrorRuleTypeUnknown},
  };
  for (const auto& [spec, expected] : cases) {
    int32_t id = -1;
    EXPECT_EQ(Rules(plots_)->AddAttributeRule(MakeRule(spec), &id), expected) << ToUtf8(spec.name);
    // The one accepted rule is removed again, so that the list can be expected empty after the
    // loop.
    if (expected == S_OK) {
      ASSERT_OK(Rules(plots_)->DeleteAttributeRule(spec.name));
    }
  }
  EXPECT_TRUE(Listed(plots_).empty());

  Add(plots_, {u"Once", qeltARTConstraint, u"return true"});
  int32_t id = -1;
  // Names that differ only in case are the same name to a class.
  EXPECT_EQ(
      Rules(plots_)->AddAttributeRule(MakeRule({u"ONCE", qeltARTConstraint, u"return 1"}), &id),
      kErrorAttributeRuleAlreadyExists);
}

TEST_F(AttributeRulesOnEdits, DeletesReordersAndKeepsGroupsDense) {
  for (const auto* name : {u"A", u"B", u"C", u"D"}) {
    Add(plots_, {name, qeltARTCalculation, u"return 1", u"Height"});
  }
  // Moving A from 1 to 3 shifts B and C up by one place and leaves D alone.
  EXPECT_EQ(Rules(plots_)->ReorderAttributeRule(u"A", 3), S_OK);
  EXPECT_EQ(Listed(plots_),
            (std::vector<std::pair<std::string, int32_t>>{{"B", 1}, {"C", 2}, {"A", 3}, {"D", 4}}));
  // An order past the end means the last place, which D has already. Orders start at 1, so 0 is
  // refused and not taken for the first place.
  EXPECT_EQ(Rules(plots_)->ReorderAttributeRule(u"D", 99), S_OK);
  EXPECT_EQ(Rules(plots_)->ReorderAttributeRule(u"D", 0), kErrorRuleOrderInvalid);
  // Removing C from the middle closes the gap: A goes from 3 to 2 and D from 4 to 3.
  EXPECT_EQ(Rules(plots_)->DeleteAttributeRule(u"c"), S_OK);
  EXPECT_EQ(Rules(plots_)->DeleteAttributeRule(u"c"), kErrorAttributeRuleNotFound);
  const std::vector<std::pair<std::string, int32_t>> expected = {{"B", 1}, {"A", 2}, {"D", 3}};
  EXPECT_EQ(Listed(plots_), expected);

  plots_ = nullptr;
  workspace_.Reopen();
  plots_ = workspace_.OpenTable(u"Plots");
  EXPECT_EQ(Listed(plots_), expected);
}

TEST_F(AttributeRulesOnEdits, AltersOnlyWhatMayChange) {
  Add(plots_, {u"Tall", qeltARTConstraint, u"return $feature.Label != 'x'"});
  IGPAttributeRulePtr held;
  ASSERT_OK(Rules(plots_)->get_AttributeRuleByName(u"Tall", &held));
  // The object that the class itself holds is not accepted as the new definition; a caller has to
  // pass another one.
  EXPECT_EQ(Rules(plots_)->AlterAttributeRule(held), E_INVALIDARG);

  const auto changed = MakeRule({u"Tall", qeltARTConstraint, u"return $feature.Label != 'X'"});
  // The order the rule has already, since a different one is refused, as shown at the end.
  changed->put_EvaluationOrder(1);
  EXPECT_EQ(Rules(plots_)->AlterAttributeRule(changed), S_OK);
  // The new object had no id of its own. The call gives it that of the rule it replaces.
  EXPECT_EQ(ValueOf(changed, &IGPAttributeRule::get_ID), ValueOf(held, &IGPAttributeRule::get_ID));
  // Only the case of a text literal changed, and that is a change of meaning.
  IRowPtr row;
  ASSERT_OK(plots_->CreateRow(&row));
  ASSERT_OK(PutValueNamed(row, u"Label", Variant(u"X")));
  EXPECT_EQ(row->Store(), kErrorConstraintViolated);

  const auto moved = MakeRule({u"Tall", qeltARTConstraint, u"return true"});
  // The order is one of the things that altering may not change, even with a valid script;
  // ReorderAttributeRule is there for that.
  moved->put_EvaluationOrder(5);
  EXPECT_EQ(Rules(plots_)->AlterAttributeRule(moved), kErrorRulePropertyNotAlterable);
}

TEST_F(AttributeRulesOnEdits, AlteringWithAFreshObjectKeepsWhatTheHeldRuleKnew) {
  workspace_.CreateTable(
      u"Log", {MakeOIDField(u"OBJECTID"), MakeField(u"Note", qeltFieldTypeString)}, kObjectClass);
  const RuleSpec spec{u"Counted", qeltARTCalculation,
                      u"return Count(FeatureSetByName($datastore, 'Log'))", u"Height"};
  // Takes the first place among the calculations, so the rule under test has order 2 and a copied
  // order of 1 would not do.
  Add(plots_, {u"First", qeltARTCalculation, u"return 'a'", u"Label"});
  const int32_t id = Add(plots_, spec);
  IGPAttributeRulePtr held;
  ASSERT_OK(Rules(plots_)->get_AttributeRuleByName(u"Counted", &held));
  // This form of the script refers to the table in another way than by name. A fresh object lacks
  // it, and so it must be carried over or made again.
  const String withIds = TextOf(held, &IGPAttributeRule::get_ScriptExpressionWithIds);
  ASSERT_FALSE(withIds.empty());
  Variant created;
  ASSERT_OK(held->get_CreationTime(&created));
  const auto release = ValueOf(held, &IGPAttributeRule::get_RequiredVersion);

  // Built from the same spec, but without the id, the creation time, the required version or the
  // script with ids. All of these have to survive the change.
  const auto fresh = MakeRule(spec);
  fresh->put_EvaluationOrder(ValueOf(held, &IGPAttributeRule::get_EvaluationOrder));
  fresh->put_Description(u"counts the log");
  // Only the description differs, so everything else read back below should equal what the held
  // rule had.
  ASSERT_OK(Rules(plots_)->AlterAttributeRule(fresh));

  plots_ = nullptr;
  workspace_.Reopen();
  plots_ = workspace_.OpenTable(u"Plots");
  IGPAttributeRulePtr altered;
  ASSERT_OK(Rules(plots_)->get_AttributeRuleByName(u"Counted", &altered));
  EXPECT_EQ(ValueOf(altered, &IGPAttributeRule::get_ID), id);
  EXPECT_EQ(TextOf(altered, &IGPAttributeRule::get_Description), u"counts the log");
  EXPECT_EQ(TextOf(altered, &IGPAttributeRule::get_ScriptExpressionWithIds), withIds);
  EXPECT_EQ(ValueOf(altered, &IGPAttributeRule::get_RequiredVersion), release);
  Variant kept;
  ASSERT_OK(altered->get_CreationTime(&kept));
  EXPECT_EQ(kept, created);
}

TEST_F(AttributeRulesOnEdits, RefusedEnablingLeavesTheRuleDisabled) {
  ASSERT_OK(IDatabaseSequencesPtr(workspace_.Get())->CreateSequence(u"seq", 1, 1));
  Add(plots_,
      {u"Numbered", qeltARTCalculation, u"return NextSequenceValue(\"seq\")", u"Height", true});
  ASSERT_OK(Rules(plots_)->DisableAttributeRule(u"Numbered"));
  IGPAttributeRulePtr held;
  ASSERT_OK(Rules(plots_)->get_AttributeRuleByName(u"Numbered", &held));
  // Changes the object that the class holds, without an alteration, so the definition is no longer
  // valid when the rule is to be enabled.
  held->put_ExcludeFromClientEvaluation(VARIANT_FALSE);
  // Enabling checks the definition again, and the check has to come before the flag is set.
  EXPECT_EQ(Rules(plots_)->EnableAttributeRule(u"Numbered"), kErrorRuleMustBeExcludedFromClient);
  EXPECT_FALSE(FlagOf(held, &IGPAttributeRule::get_IsEnabled));
  InsertRow(plots_, {{u"Height", Variant(50.0)}});
  // 50 is stored as given, so the rule really did not run.
  EXPECT_EQ(ReadRows(plots_, u"Height"), (ValueRows{{Variant(50.0)}}));

  held->put_ExcludeFromClientEvaluation(VARIANT_TRUE);
  EXPECT_EQ(Rules(plots_)->EnableAttributeRule(u"Numbered"), S_OK);
  InsertRow(plots_, {{u"Height", Variant(50.0)}});
  // The second row gets 1, the first value of the sequence, so nothing was drawn while the rule
  // was off or refused.
  EXPECT_EQ(ReadRows(plots_, u"Height", u"OBJECTID = 2"), (ValueRows{{Variant(1.0)}}));
}

TEST_F(AttributeRulesOnEdits, AChainDeeperThanThePoolIsRefused) {
  // Each class's rule adds a row to the next class, whose rule does the same.
  std::vector<ITablePtr> tables;
  // Seven tables, Level0 to Level6. The limit on depth has to be met within them for the refusal
  // to appear.
  for (int32_t level = 0; level < 7; ++level) {
    const String name = u"Level" + String(std::u16string(1, u'0' + level));
    tables.push_back(workspace_.CreateTable(name, PlotFields(), kObjectClass));
  }
  // Only the first six get a rule. The chain would end by itself at Level6, so the error comes
  // from the depth and not from an endless loop.
  for (int32_t level = 0; level + 1 < 7; ++level) {
    // Starting from '1' makes this the name of the following table: for level 0 it gives Level1. A
    // single digit is enough for seven levels.
    const String next = u"Level" + String(std::u16string(1, u'1' + level));
    Add(tables[level],
        {u"Chain", qeltARTCalculation,
         u"return {'edit': [{'className': '" + next + u"', 'adds': [{}]}]}", u"Height", true});
  }
  IRowPtr row;
  ASSERT_OK(tables[0]->CreateRow(&row));
  // The refusal happens deep in the chain, but the code reaches the first Store unchanged.
  EXPECT_EQ(row->Store(), kErrorRuleRecursionTooDeep);
}

TEST_F(AttributeRulesOnEdits, FillsAFieldFromAnotherTableThroughEveryWayOfWriting) {
  const ITablePtr log = workspace_.CreateTable(
      u"Log", {MakeOIDField(u"OBJECTID"), MakeField(u"Note", qeltFieldTypeString)}, kObjectClass);
  InsertRow(log, {{u"Note", Variant(u"a")}});
  InsertRow(log, {{u"Note", Variant(u"b")}});
  Add(plots_, {u"Counted", qeltARTCalculation, u"return Count(FeatureSetByName($datastore, 'Log'))",
               u"Height"});

  InsertRow(plots_, {{u"Height", Variant(0.0)}});
  InsertRow(plots_, {{u"Height", Variant(0.0)}});
  // The plots were stored while Log had two rows. The count they hold is now out of date, which is
  // no reason for the rule to run by itself.
  InsertRow(log, {{u"Note", Variant(u"c")}});
  // A recycling cursor hands out one row object for every row, and each update is evaluated.
  ICursorPtr cursor;
  ASSERT_OK(plots_->Update(nullptr, VARIANT_TRUE, &cursor));
  IRowPtr row;
  while (cursor->NextRow(&row) == S_OK && row) {
    // Writes a field other than the rule's own; the rule runs on the update all the same and fills
    // Height.
    ASSERT_OK(PutValueNamed(row, u"Label", Variant(u"seen")));
    ASSERT_OK(cursor->UpdateRow(row));
  }
  cursor = nullptr;
  // Both rows show 3, the count at the time of the update, and the label that was set beside it.
  EXPECT_EQ(ReadRows(plots_, u"Height, Label"),
            (ValueRows{{Variant(3.0), Variant(u"seen")}, {Variant(3.0), Variant(u"seen")}}));
}

TEST_F(AttributeRulesOnEdits, AFailedAddGivesTheFieldBackAndStoresNothing) {
  const auto rule = MakeRule({u"Elsewhere", qeltARTCalculation,
                              u"return Count(FeatureSetByName($datastore, 'Nowhere'))", u"Height"});
  // Asks that users may not edit the field, so adding the rule also makes Height read-only. When
  // the add fails, that has to be taken back.
  rule->put_UserEditable(VARIANT_FALSE);
  int32_t id = -1;
  // The field and the syntax are in order, and only the table named in the script can't be found.
  EXPECT_EQ(Rules(plots_)->AddAttributeRule(rule, &id), kErrorTableNotFound);
  IFieldsPtr fields;
  ASSERT_OK(plots_->get_Fields(&fields));
  int32_t index = -1;
  ASSERT_OK(fields->FindField(u"Height", &index));
  IFieldPtr height;
  ASSERT_OK(fields->get_Field(index, &height));
  EXPECT_TRUE(FlagOf(height, &IField::get_Editable));
  EXPECT_TRUE(Listed(plots_).empty());

  // A field that was read-only before the failed add stays read-only.
  const auto first = MakeRule({u"Fixed", qeltARTCalculation, u"return 'a'", u"Label"});
  first->put_UserEditable(VARIANT_FALSE);
  ASSERT_OK(Rules(plots_)->AddAttributeRule(first, &id));
  const auto second =
      MakeRule({u"Again", qeltARTCalculation,
                u"return Count(FeatureSetByName($datastore, 'Nowhere'))", u"Label"});
  second->put_UserEditable(VARIANT_FALSE);
  EXPECT_EQ(Rules(plots_)->AddAttributeRule(second, &id), kErrorTableNotFound);
  // Read again, so that the field's state is taken after the failed add and not from the earlier
  // list.
  ASSERT_OK(plots_->get_Fields(&fields));
  ASSERT_OK(fields->FindField(u"Label", &index));
  IFieldPtr label;
  ASSERT_OK(fields->get_Field(index, &label));
  EXPECT_FALSE(FlagOf(label, &IField::get_Editable));

  plots_ = nullptr;
  workspace_.Reopen();
  plots_ = workspace_.OpenTable(u"Plots");
  // Only the rule that was accepted is in storage; neither refused rule left a record.
  const std::vector<std::pair<std::string, int32_t>> kept = {{"Fixed", 1}};
  EXPECT_EQ(Listed(plots_), kept);
}

TEST_F(AttributeRulesOnEdits, FieldsThatRulesUseCannotGoAndRenamedClassesKeepTheirRules) {
  const ITablePtr log = workspace_.CreateTable(
      u"Log", {MakeOIDField(u"OBJECTID"), MakeField(u"Note", qeltFieldTypeString)}, kObjectClass);
  Add(plots_, {u"Counted", qeltARTCalculation, u"return Count(FeatureSetByName($datastore, 'Log'))",
               u"Height"});
  IFieldsPtr fields;
  ASSERT_OK(plots_->get_Fields(&fields));
  int32_t index = -1;
  ASSERT_OK(fields->FindField(u"Height", &index));
  IFieldPtr height;
  ASSERT_OK(fields->get_Field(index, &height));
  // Height is the field that Counted writes, and the rule would have nowhere to put its result.
  EXPECT_EQ(plots_->DeleteField(height), kErrorFieldInAttributeRule);
  // A field that a rule only reads is held alike, and renaming is refused as deleting is.
  Add(plots_, {u"Labelled", qeltARTConstraint, u"return $feature['Label'] != 'x'"});
  ASSERT_OK(fields->FindField(u"Label", &index));
  IFieldPtr label;
  ASSERT_OK(fields->get_Field(index, &label));
  EXPECT_EQ(plots_->DeleteField(label), kErrorFieldInAttributeRule);
  const IClassSchemaEdit4Ptr schema(plots_);
  EXPECT_EQ(schema->AlterFieldName(u"Height", u"Tall"), kErrorFieldInAttributeRule);
  // The field is given in another case and is still recognized as the one that the rule reads.
  EXPECT_EQ(schema->AlterFieldName(u"label", u"Caption"), kErrorFieldInAttributeRule);
  ASSERT_OK(plots_->get_Fields(&fields));
  for (const TextView kept : {u"Height", u"Label"}) {
    EXPECT_OK(fields->FindField(kept, &index));
    // FindField gives a negative index for a name it doesn't know, so this shows that no refused
    // change went through in part.
    EXPECT_GE(index, 0) << ToUtf8(kept);
  }

  IGPAttributeRulePtr rule;
  ASSERT_OK(Rules(plots_)->get_AttributeRuleByName(u"Counted", &rule));
  const String withIds = TextOf(rule, &IGPAttributeRule::get_ScriptExpressionWithIds);
  // The script with ids no longer holds the table's name, and that is why the rename below can't
  // break it.
  EXPECT_EQ(withIds.Find(u"'Log'"), -1) << ToUtf8(withIds);
  ASSERT_OK(IDatasetPtr(log)->Rename(u"Journal"));
  // Turning the same stored text back into names now gives the new name, with the rule itself left
  // untouched.
  const String renamed =
      TamzoKivUtils::ConvertMonikersToFeatureSetNames(withIds.c_str(), workspace_);
  EXPECT_NE(renamed.Find(u"'Journal'"), -1) << ToUtf8(renamed);
}

TEST_F(AttributeRulesOnEdits, UpdateEntriesNameTheirRowsByWholeNumbersOrGlobalIds) {
  // 1.5 and the text '1' are not whole numbers, and neither -1 nor 'none' names a row. Such an
  // entry is treated as if it had no id, not as one whose row can't be found.
  const struct {
    const char16_t* id;
    HRESULT expected;
  } cases[] = {
      {u"'objectID': 1", S_OK},
      {u"'objectID': 1.5", kErrorRuleKeywordMissing},
      {u"'objectID': '1'", kErrorRuleKeywordMissing},
      {u"'objectID': -1, 'globalID': 'none'", kErrorRuleKeywordMissing},
  };
  for (const auto& [id, expected] : cases) {
    const TempWorkspace workspace(SchemaForm::kCatalog);
    const ITablePtr table = workspace.CreateTable(u"Plots", PlotFields(), kObjectClass);
    const ITablePtr log = workspace.CreateTable(
        u"Log", {MakeOIDField(u"OBJECTID"), MakeField(u"Note", qeltFieldTypeString)}, kObjectClass);
    InsertRow(log, {{u"Note", Variant(u"first")}});
    Add(table, {u"Touch", qeltARTCalculation,
                String(u"return {'edit': [{'className': 'Log', 'updates': [{") + id +
                    u", 'attributes': {'Note': 'touched'}}]}]}",
                u"Height", true});
    IRowPtr row;
    ASSERT_OK(table->CreateRow(&row));
    EXPECT_EQ(row->Store(), expected) << ToUtf8(id);
    // After a refusal the note must still be "first", so a value such as 1.5 was not rounded to a
    // row either.
    const Variant note(expected == S_OK ? u"touched" : u"first");
    EXPECT_EQ(ReadRows(log, u"Note"), (ValueRows{{note}})) << ToUtf8(id);
  }
}

TEST_F(AttributeRulesOnEdits, AbortingTheOperationRemovesTheRefusedRow) {
  Add(plots_, {u"Tall", qeltARTConstraint, u"return $feature.Height < 10"});
  const IWorkspaceEditPtr edits(workspace_.Get());
  ASSERT_OK(edits->StartEditing(VARIANT_FALSE));
  // The refused row is made within this operation, so that aborting it has something to take back.
  // Outside an operation the refused row's own record would stay.
  ASSERT_OK(edits->StartEditOperation());
  IRowPtr row;
  ASSERT_OK(plots_->CreateRow(&row));
  ASSERT_OK(PutValueNamed(row, u"Height", Variant(20.0)));
  EXPECT_EQ(row->Store(), kErrorConstraintViolated);
  ASSERT_OK(edits->AbortEditOperation());
  // Saves the session, and still nothing of the row appears, since the abort had removed it
  // before.
  ASSERT_OK(edits->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(CountRows(plots_), 0);
}

TEST_F(AttributeRulesOnEdits, TellTheDiagnosticLogWhatRan) {
  const ITablePtr log = workspace_.CreateTable(
      u"Log", {MakeOIDField(u"OBJECTID"), MakeField(u"Note", qeltFieldTypeString)}, kObjectClass);
  Add(plots_,
      {u"Journal", qeltARTCalculation,
       u"return {'result': 7, 'edit': [{'className': 'Log', 'adds': [{}]}]}", u"Height", true});
  Add(plots_, {u"Tall", qeltARTConstraint, u"return $feature.Height < 5"});
  std::vector<std::string> messages;
  {
    // Listens only within this block, so messages from adding the rules are not counted. Other
    // categories are left out as well.
    const EventLog::Listener listener(EventLog::kDebug, [&](const EventLog::Event& event) {
      if (event.category == u"Vornast.AttributeRule") messages.push_back(ToUtf8(event.message));
    });
    IRowPtr row;
    ASSERT_OK(plots_->CreateRow(&row));
    // Journal sets Height to 7, which Tall, asking for less than 5, then refuses. One store thus
    // gives a rule that completes, with its edit, and one that fails.
    EXPECT_EQ(row->Store(), kErrorConstraintViolated);
  }
  // Compares only the beginnings, since what follows in a message may vary from run to run.
  const auto count = [&](const std::string& prefix) {
    return std::ranges::count_if(messages,
                                 [&](const std::string& m) { return m.starts_with(prefix); });
  };
  // Two, because a rule is reported as executed whether it then completes or fails; the last two
  // counts divide them one and one.
  EXPECT_EQ(count("Attribute rule executed: {\"Class name\":\"Plots\""), 2);
  EXPECT_EQ(count("Attribute rule DML action:{\"Class name\":\"Log\",\"Action\":\"adds\""), 1);
  EXPECT_EQ(count("Attribute rule execution complete: "), 1);
  EXPECT_EQ(count("Attribute rule execution failed:"), 1);
}

TEST_F(AttributeRulesOnEdits, NameTheFieldsThatEnabledRulesNeed) {
  // The script spells the field in lower case. The answer below uses the spelling of the class,
  // and also lists Label, the field that the rule writes.
  Add(plots_, {u"Double", qeltARTCalculation, u"return $feature.height * 2", u"Label"});
  Add(plots_, {u"Off", qeltARTConstraint, u"return $feature.OBJECTID > 0"});
  ASSERT_OK(Rules(plots_)->DisableAttributeRule(u"Off"));
  IStringArrayPtr fields;
  ASSERT_OK(AttributeRuleUtil::GetRequiredFieldsForAttributeRules(plots_, &fields));
  std::vector<String> names;
  ASSERT_OK(ReadAll(fields, names));
  // OBJECTID is not in the list, as the only rule that reads it is disabled.
  EXPECT_EQ(names, (std::vector<String>{u"Height", u"Label"}));
}

TEST_F(AttributeRulesOnEdits, CountsTheRowsThatARelationshipClassRelates) {
  const ITablePtr owners = workspace_.CreateTable(
      u"Owners",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"OKEY", qeltFieldTypeInteger), MakeField(u"Holdings", qeltFieldTypeInteger)},
      kObjectClass);
  const ITablePtr parcels = workspace_.CreateTable(
      u"Parcels",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"OWNER_KEY", qeltFieldTypeInteger)},
      kObjectClass);
  IRelationshipClassPtr created;
  // Joins Owners to Parcels by OKEY and OWNER_KEY. "owns" is the label seen from an owner, "owned
  // by" the one seen from a parcel. Holdings is the name of the relationship class and also of the
  // field that takes the count.
  ASSERT_OK(workspace_.Features()->CreateRelationshipClass(
      u"Holdings", IObjectClassPtr(owners), IObjectClassPtr(parcels), u"owns", u"owned by",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, VARIANT_FALSE, VARIANT_FALSE, nullptr,
      u"OKEY", {}, u"OWNER_KEY", {}, &created));
  // Two parcels for owner 7 and one for owner 8, which gives the counts 2 and 1 below; owner 9 has
  // none and counts 0, not null.
  for (const int32_t key : {7, 7, 8}) InsertRow(parcels, {{u"OWNER_KEY", Variant(key)}});
  Add(owners, {u"Count", qeltARTCalculation,
               u"return Count(FeatureSetByRelationshipClass($feature, 'Holdings'))", u"Holdings"});
  InsertRow(owners, {{u"OKEY", Variant(7)}});
  InsertRow(owners, {{u"OKEY", Variant(9)}});
  EXPECT_EQ(ReadRows(owners, u"Holdings"), (ValueRows{{Variant(2)}, {Variant(0)}}));

  // Each side knows the relationship by its own label, and either by the class's name.
  ASSERT_OK(Rules(owners)->DeleteAttributeRule(u"Count"));
  // Here the label is used, in upper case, and is still found.
  Add(owners, {u"Count", qeltARTCalculation,
               u"return Count(FeatureSetByRelationshipName($feature, 'OWNS'))", u"Holdings"});
  InsertRow(owners, {{u"OKEY", Variant(8)}});
  EXPECT_EQ(ReadRows(owners, u"Holdings", u"OKEY = 8"), (ValueRows{{Variant(1)}}));

  // Stored from the parcel's side: owner 7 exists once, so the count is 1 and the constraint
  // holds. Owner 99 doesn't exist, the count is 0 and the parcel is refused. A label of the other
  // side makes the script fail instead of counting 0.
  const struct {
    const char16_t* name;
    int32_t ownerKey;
    HRESULT expected;
  } cases[] = {
      {u"owned by", 7, S_OK},
      {u"Holdings", 7, S_OK},
      {u"owned by", 99, kErrorConstraintViolated},
      {u"owns", 7, kErrorRuleEvaluationFailed},  // the other side's label
  };
  for (const auto& [name, ownerKey, expected] : cases) {
    Add(parcels,
        {u"Owned", qeltARTConstraint,
         String(u"return Count(FeatureSetByRelationshipName($feature, '") + name + u"')) == 1"});
    IRowPtr parcel;
    ASSERT_OK(parcels->CreateRow(&parcel));
    ASSERT_OK(PutValueNamed(parcel, u"OWNER_KEY", Variant(ownerKey)));
    EXPECT_EQ(parcel->Store(), expected) << ToUtf8(name) << " " << ownerKey;
    // The next case adds a rule of the same name, which would be refused if this one were still
    // there.
    ASSERT_OK(Rules(parcels)->DeleteAttributeRule(u"Owned"));
  }
}

TEST_F(AttributeRulesOnEdits, AShapeRuleWritesOnlyAGeometryInTheClassesReference) {
  IFeatureClassPtr wells;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Wells",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(32633))}),
      MakeUID(kFeatureClass), nullptr, qeltFTSimple, u"Shape", {}, &wells));
  // Only the first script gives a point in the reference of the class. A point in another one is
  // refused and not converted, and a text that spells out a point is not read as one.
  const struct {
    const char16_t* script;
    HRESULT expected;
  } cases[] = {
      {u"return Geometry({x: 3, y: 4, spatialReference: {wkid: 32633}})", S_OK},
      {u"return Geometry({x: 3, y: 4, spatialReference: {wkid: 4326}})",
       kErrorSpatialReferenceMismatch},
      {u"return Date(2020, 1, 1)", kErrorRuleResultTypeMismatch},
      {u"return $datastore", kErrorRuleResultTypeMismatch},
      {u"return {'result': $feature}", kErrorRuleResultTypeMismatch},
      {u"return 5", kErrorRuleResultTypeMismatch},
      {u"return 'POINT (1 2)'", kErrorRuleResultTypeMismatch},
  };
  for (const auto& [script, expected] : cases) {
    const ITablePtr table(wells);
    Add(table, {u"Place", qeltARTCalculation, script, u"Shape"});
    IRowPtr row;
    ASSERT_OK(table->CreateRow(&row));
    // Emptied here so that the description searched below comes from this Store.
    TakeErrorDescriptions();
    EXPECT_EQ(row->Store(), expected) << ToUtf8(script);
    if (FAILED(expected)) {
      std::string described;
      for (const auto& text : TakeErrorDescriptions()) described += text;
      // A refusal has to say which rule gave the wrong value, whatever kind of value it was.
      EXPECT_NE(described.find("Rule name: Place"), std::string::npos) << ToUtf8(script);
    }
    ASSERT_OK(Rules(table)->DeleteAttributeRule(u"Place"));
  }
  // Exactly one row has a shape, that of the first script.
  EXPECT_EQ(CountRows(ITablePtr(wells), u"Shape IS NOT NULL"), 1);
}

// A rule added, altered, disabled or deleted inside the caller's transaction goes back with its
// rollback, as the stored definition does: the class runs on the next write the rules that storage
// holds, through a row's store and through an insert cursor.
TEST_F(AttributeRulesOnEdits, ARuleChangeThatTheCallersTransactionTakesBackRunsAsStorageHasIt) {
  Add(plots_, {u"Double", qeltARTCalculation, u"return $feature.Height * 2", u"Height"});
  const auto transactions = workspace_.As<ITransactions>();
  // Writes the same height once through Store and once through the insert helper, so each call
  // adds two rows that should come out alike.
  const auto writeBothWays = [&](double height) {
    IRowPtr row;
    ASSERT_OK(plots_->CreateRow(&row));
    ASSERT_OK(PutValueNamed(row, u"Height", Variant(height)));
    ASSERT_OK(row->Store());
    InsertRow(plots_, {{u"Height", Variant(height)}});
  };
  // The change succeeds inside the transaction, so the class has taken it up in memory before the
  // abort takes it out of storage. The rows are written after that, outside the transaction.
  const auto rolledBack = [&](const std::function<void()>& change) {
    ASSERT_OK(transactions->StartTransaction());
    change();
    ASSERT_OK(transactions->AbortTransaction());
  };
  rolledBack([&] { ASSERT_OK(Rules(plots_)->DeleteAttributeRule(u"Double")); });
  writeBothWays(1);
  rolledBack([&] { ASSERT_OK(Rules(plots_)->DisableAttributeRule(u"Double")); });
  writeBothWays(2);
  // Had the altered script stayed in use, a height of 3 would give 9 and not 6.
  rolledBack([&] {
    const auto changed =
        MakeRule({u"Double", qeltARTCalculation, u"return $feature.Height * 3", u"Height"});
    changed->put_EvaluationOrder(1);
    ASSERT_OK(Rules(plots_)->AlterAttributeRule(changed));
  });
  writeBothWays(3);
  rolledBack([&] { Add(plots_, {u"Label", qeltARTCalculation, u"return 'x'", u"Label"}); });
  writeBothWays(4);
  // Pairs of 1, 2, 3 and 4 doubled. A dash for the label in the last pair shows that the rule
  // added in the rolled back transaction didn't run.
  EXPECT_EQ(
      workspace_.PlainSql("SELECT group_concat(Height || '=' || ifnull(Label, '-'), ' ') FROM "
                          "(SELECT Height, Label FROM Plots ORDER BY OBJECTID)"),
      "2.0=- 2.0=- 4.0=- 4.0=- 6.0=- 6.0=- 8.0=- 8.0=-");

  // Without its rules the class deletes searched rows in storage at once; with them back it must
  // again delete each row by itself, which the rule on deletes refuses.
  const IGPAttributeRulePtr keep =
      MakeRule({u"Keep", qeltARTConstraint, u"return $feature.Height < 5"});
  // Leaves the delete event alone, so this constraint has no say in how rows are written.
  keep->put_TriggeringEvent(qeltARTEInsert, VARIANT_FALSE);
  keep->put_TriggeringEvent(qeltARTEUpdate, VARIANT_FALSE);
  keep->put_TriggeringEvent(qeltARTEDelete, VARIANT_TRUE);
  int32_t id = -1;
  ASSERT_OK(Rules(plots_)->AddAttributeRule(keep, &id));
  // Takes away both rules, so that for a moment the class has none and may choose the short way of
  // deleting.
  rolledBack([&] {
    ASSERT_OK(Rules(plots_)->DeleteAttributeRule(u"Double"));
    ASSERT_OK(Rules(plots_)->DeleteAttributeRule(u"Keep"));
  });
  // Both have order 1, since calculations and constraints are numbered separately.
  EXPECT_EQ(Listed(plots_),
            (std::vector<std::pair<std::string, int32_t>>{{"Double", 1}, {"Keep", 1}}));
  // The filter meets the two rows with 8, and Keep allows a deletion only below 5. All eight rows
  // must remain; deleting straight in storage would leave six.
  EXPECT_EQ(plots_->DeleteSearchedRows(MakeQueryFilter(u"Height > 7")),
            kErrorOnDeleteMessageFailed);
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Plots"), "8");
}

TEST(DataQualityReleases, FollowTheTypeAndTheNumberOfParameters) {
  // The release depends on the category as well as on type and number: type 0 with two more
  // parameters gives 7 in category 9 but 5 in category 6. An unfit number or type is an error,
  // while a category without releases is S_FALSE.
  const struct {
    const char16_t* type;
    int32_t category;
    int32_t extraParameters;
    HRESULT result;
    int32_t release;
  } cases[] = {
      {u"0", 9, 2, S_OK, 7},  // three parameters: the type and two more
      {u"0", 6, 2, S_OK, 5},     {u"3", 9, 10, S_OK, 9},
      {u"0", 9, 3, E_FAIL, -2},   // no release takes four
      {u"4", 9, 2, E_FAIL, -2},   // a type without releases
      {u"0", 7, 2, S_FALSE, -2},  // not of a category that has releases
  };
  for (const auto& [type, category, extra, result, release] : cases) {
    const auto parameters = MakePropertySet({{u"VettorRuleType", Variant(type)}});
    for (int32_t i = 0; i < extra; ++i) {
      // Names the extra parameters pa, pb and so on; only their number matters, up to ten here.
      parameters->SetProperty(u"p" + String(std::u16string(1, u'a' + i)), Variant(i));
    }
    // The keys of composition count only for a composite rule.
    parameters->SetProperty(u"iscompositerule", Variant(false));
    const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
    rule->put_Category(category);
    rule->putref_CheckParameters(parameters);
    // Starts at a value that is none of the expected releases, so finding -2 afterwards shows that
    // the call wrote nothing when it had no answer.
    auto found = static_cast<qeltVornastVersion>(-2);
    EXPECT_EQ(AttributeRuleUtil::GetRequiredKivVersionForDataVettorRule(rule, &found), result)
        << ToUtf8(type) << " " << extra;
    EXPECT_EQ(found, release) << ToUtf8(type) << " " << extra;
  }
}

}  // namespace
}  // namespace morvath
