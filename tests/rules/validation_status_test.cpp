/*
 * Exercises the validation status that rows carry, the rules and scripts that change it, and the
 * error tables and domains that validation rules need. The fixture prepares a class of three rows
 * with the status field. Its tests set codes through plain SQL, call the code under test, and read
 * the codes back as text, one row to a line. A status is a sum of bits: 2 asks for validation and
 * 4 for calculation, so 6 asks for both, and a change adds its bit to what a row already has. The
 * later tests add validation rules to tracked classes, or clean up as a failed addition would, and
 * then count the tables, fields and domains left. Object ids are assumed to run from 1 in order of
 * insertion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/rules/validation_error_tables.h"
#include "morvath/rules/validation_status.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace AttributeRuleUtil;

// The order matters to a later test, which inserts a field at index 2 so that it comes before
// Height.
std::vector<IFieldPtr> MarkedFields() {
  return {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
          MakeField(u"Height", qeltFieldTypeDouble)};
}

/// Classes whose editor is tracked, as a validation rule needs.
ITablePtr TrackedClass(const TempWorkspace& workspace, TextView name) {
  std::vector<IFieldPtr> fields = MarkedFields();
  fields.push_back(MakeField(u"Editor", qeltFieldTypeString, {.length = 255}));
  const ITablePtr tracked = workspace.CreateTable(name, fields, kObjectClass);
  // Naming the editor field is what makes the class tracked; without it AddAttributeRule refuses a
  // validation rule with kErrorEditorTrackingRequired. EXPECT_OK is used because the ASSERT macros
  // can't return from a function that has a value to give back.
  EXPECT_OK(IClassSchemaEdit4Ptr(tracked)->put_EditorFieldName(u"Editor"));
  return tracked;
}

/// How many of the validation error tables the workspace has.
std::string ErrorTableCount(const TempWorkspace& workspace) {
  // The answer is text, so callers compare it with "4" or "0". The pattern takes in the Point,
  // Line, Polygon and Object tables.
  return workspace.PlainSql(
      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE "
      "'KIV_Validation%Errors'");
}

/// A calculation rule on inserts whose script answers which rows need validation or calculation.
IGPAttributeRulePtr MarkingRule(TextView script) {
  // The rule is of the calculation type, so it can go on a class without editor tracking, such as
  // the Plots class below. What it asks for comes from the dictionary that the script returns,
  // which may name rows of other classes.
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Name(u"Ask");
  rule->put_Type(qeltARTCalculation);
  rule->put_FieldName(u"Height");
  rule->put_ExcludeFromClientEvaluation(VARIANT_TRUE);
  rule->put_TriggeringEvent(qeltARTEInsert, VARIANT_TRUE);
  rule->put_ScriptExpression(script);
  return rule;
}

// Holds a catalog workspace and the class Marked, whose three rows are older than its status
// field. Marked has no editor field, so a test that needs tracking adds one itself.
class ValidationStatus : public testing::Test {
 protected:
  ValidationStatus() {
    // The rows go in before the field, so that adding the field has existing rows to mark; rows
    // stored afterwards start with a different code.
    for (int32_t i = 0; i < 3; ++i) InsertRow(marked_, {{u"Height", Variant(1.0)}});
    EXPECT_EQ(AddValidationStatusDomain(workspace_.As<IWorkspaceDomains>()), S_OK);
    EXPECT_EQ(AddValidationStatusDomain(workspace_.As<IWorkspaceDomains>()), S_OK);  // once
    // Adding the field for the validation type gives the three rows the code 2.
    EXPECT_EQ(AddValidationStatusField(IClassPtr(marked_), qeltARTValidation), S_OK);
  }

  // Rows come in id order, joined by line breaks: codes 2, 2 and 6 read as "2\n2\n6".
  std::string Statuses() const {
    return workspace_.PlainSql("SELECT VALIDATIONSTATUS FROM Marked ORDER BY OBJECTID");
  }
  // Writes codes[i] to the row with object id i + 1, so Set({6, 1, 0}) gives row 1 the code 6 and
  // row 3 the code 0. Rows past the end of the list keep their codes. The update goes straight
  // through SQL, so it runs no rule and records no editor.
  void Set(const std::vector<int32_t>& codes) const {
    for (size_t i = 0; i < codes.size(); ++i) {
      workspace_.PlainSql("UPDATE Marked SET VALIDATIONSTATUS = " + std::to_string(codes[i]) +
                          " WHERE OBJECTID = " + std::to_string(i + 1));
    }
  }

  /// Gives a new class "Plots" the marking rule of the script, and inserts a plot, which runs it.
  IGPAttributeRulePtr InsertPlotMarking(TextView script) {
    // The class name is fixed, so a test can call this once for its workspace. The plot that is
    // inserted triggers the rule, and by the time this returns the rows that the script names are
    // marked.
    const ITablePtr plots = workspace_.CreateTable(u"Plots", MarkedFields(), kObjectClass);
    const IGPAttributeRulePtr rule = MarkingRule(script);
    int32_t id = -1;
    EXPECT_OK(IAttributeRulesPtr(plots)->AddAttributeRule(rule, &id));
    InsertRow(plots, {{u"Height", Variant(1.0)}});
    // Handed back so that a test can alter the rule and add it to another class.
    return rule;
  }

  // Members are built in the order of declaration and destroyed in reverse, so the workspace must
  // stay above the table that is created in it.
  TempWorkspace workspace_{SchemaForm::kCatalog};
  ITablePtr marked_ = workspace_.CreateTable(u"Marked", MarkedFields(), kObjectClass);
};

TEST_F(ValidationStatus, AFieldAddedToRowsMarksThemAndNewRowsNeedBoth) {
  // The rows that were there when the field was added ask for validation alone.
  EXPECT_EQ(Statuses(), "2\n2\n2");
  IFieldsPtr fields;
  ASSERT_OK(marked_->get_Fields(&fields));
  int32_t index = -1;
  ASSERT_OK(fields->FindField(u"VALIDATIONSTATUS", &index));
  IFieldPtr field;
  ASSERT_OK(fields->get_Field(index, &field));
  // Clients can neither edit the field nor treat it as optional.
  EXPECT_FALSE(FlagOf(field, &IField::get_Editable));
  EXPECT_TRUE(FlagOf(field, &IField::get_Required));
  // A row stored now gets 2 + 4 = 6, although the field was added for the validation type.
  InsertRow(marked_, {{u"Height", Variant(2.0)}});
  EXPECT_EQ(Statuses(), "2\n2\n2\n6");
}

TEST_F(ValidationStatus, ClassWideChangesFollowTheRuleType) {
  // The calculation bit is added to what is there: 2 becomes 6, 3 becomes 7, and 7 has the bit
  // already and stays. Bit 1 of the second row survives the change.
  Set({2, 3, 7});
  EXPECT_EQ(UpdateValidationStatusOfClassInService(IClassPtr(marked_), qeltARTCalculation, 1),
            S_OK);
  EXPECT_EQ(Statuses(), "6\n7\n7");
  // With 0 as the last argument the calculation type is refused, while the same call with 1
  // succeeded above. A constraint rule has no bit of its own in the status and is refused too.
  EXPECT_EQ(UpdateValidationStatusOfClassInService(IClassPtr(marked_), qeltARTCalculation, 0),
            kErrorRuleTypeNotAllowed);
  EXPECT_EQ(UpdateValidationStatusOfClassInService(IClassPtr(marked_), qeltARTConstraint, 0),
            kErrorRuleTypeNotAllowed);

  // The validation bit is added in the same way: 0 becomes 2, 1 becomes 3 and 5 becomes 7.
  Set({0, 1, 5});
  EXPECT_EQ(UpdateValidationStatusOfClassInService(IClassPtr(marked_), qeltARTValidation, 0), S_OK);
  EXPECT_EQ(Statuses(), "2\n3\n7");
  // The second argument picks the rows by their present code and the third replaces that code
  // outright. The row at 7 goes to 0, and those at 2 and 3 stay.
  EXPECT_EQ(SetValidationStatusOfClass(IClassPtr(marked_), 7, 0), S_OK);
  EXPECT_EQ(Statuses(), "2\n3\n0");
  // The value -1 matches rows whatever their code, so the three different codes all become 4.
  EXPECT_EQ(SetValidationStatusOfClass(IClassPtr(marked_), -1, 4), S_OK);
  EXPECT_EQ(Statuses(), "4\n4\n4");

  // Rows 2 and 3 go from 4 to 4 + 2 = 6, and row 1, which isn't listed, stays at 4.
  const int64_t some[] = {2, 3};
  EXPECT_EQ(InPlaceUpdateValidationStatus(qeltARTValidation, marked_, some), S_OK);
  EXPECT_EQ(Statuses(), "4\n6\n6");
  // An empty list of ids is a success and not an error.
  EXPECT_EQ(InPlaceUpdateValidationStatus(qeltARTValidation, marked_, {}), S_OK);

  // This class never got the status field, so there is nothing to update and the call says so.
  const ITablePtr plain = workspace_.CreateTable(u"Plain", MarkedFields(), kObjectClass);
  EXPECT_EQ(UpdateValidationStatusOfClassInService(IClassPtr(plain), qeltARTValidation, 0),
            kErrorFieldNotFound);
}

TEST_F(ValidationStatus, ScriptsMarkOnlyTheRowsThatLackTheMark) {
  // Row 1 already has the validation bit, row 2 has only bit 1, and row 3 has none, so the script
  // below meets both a row to pass over and rows to change.
  Set({6, 1, 0});
  // The field is added after the rows and after Set, so Editor is null in the three rows until an
  // edit fills it. That is what lets the test tell which rows were written.
  ASSERT_OK(marked_->AddField(MakeField(u"Editor", qeltFieldTypeString, {.length = 255})));
  ASSERT_OK(IClassSchemaEdit4Ptr(marked_)->put_EditorFieldName(u"Editor"));
  const IGPAttributeRulePtr rule = InsertPlotMarking(
      u"return {'validationRequired': [{'className': 'Marked', 'objectIDs': [1, 2, 2]}],"
      u" 'calculationRequired': [{'className': 'Marked', 'objectIDs': [3]}]}");
  // Row 1 had the bit and stays at 6. Row 2 becomes 1 + 2 = 3, and naming it twice adds the bit
  // once. Row 3 becomes 0 + 4 = 4.
  EXPECT_EQ(Statuses(), "6\n3\n4");
  // A marked row is written as an edit, which editor tracking records; row 1 was not touched.
  EXPECT_EQ(workspace_.PlainSql("SELECT Editor IS NOT NULL FROM Marked ORDER BY OBJECTID"),
            "0\n1\n1");

  // The same rule object is reused with a new name and a script that points at Plots, which has
  // rows but no status field.
  rule->put_Name(u"Elsewhere");
  rule->put_ScriptExpression(
      u"return {'validationRequired': [{'className': 'Plots', 'objectIDs': [1]}]}");
  int32_t id = -1;
  ASSERT_OK(IAttributeRulesPtr(marked_)->AddAttributeRule(rule, &id));
  IRowPtr row;
  // Creating the row succeeds, because an insert rule runs when the row is stored. The failure to
  // mark the other class then comes back from Store itself.
  ASSERT_OK(marked_->CreateRow(&row));
  EXPECT_EQ(row->Store(), kErrorFieldNotFound);
}

TEST_F(ValidationStatus, ARequestThatNamesNoRowsAsksNothing) {
  // None of these names a row, so none opens its class, which has no status or does not exist.
  const char16_t* requests[] = {
      u"'validationRequired': [{'className': 'Plain', 'objectIDs': []}]",
      u"'calculationRequired': [{'className': 'Nowhere', 'globalIDs': []}]",
      u"'validationRequired': [{'className': 'Plain', 'objectIDs': [null]}]",
      u"'calculationRequired': [{'className': 'Plain', 'globalIDs': ['', null]}]",
  };
  // Plain exists but has no status field, and Nowhere is never created. Opening either to mark
  // rows would make Store fail, so a successful Store shows that the class was not needed.
  workspace_.CreateTable(u"Plain", MarkedFields(), kObjectClass);
  int32_t number = 0;
  for (const char16_t* request : requests) {
    // A new class for each request keeps the rules apart, so a Store runs one script only.
    const ITablePtr plots =
        workspace_.CreateTable(Format(u"Plots%d", ++number), MarkedFields(), kObjectClass);
    int32_t id = -1;
    // For the first request the script becomes "return {'result': 1, 'validationRequired':
    // [{'className': 'Plain', 'objectIDs': []}]}".
    ASSERT_OK(IAttributeRulesPtr(plots)->AddAttributeRule(
        MarkingRule(String(u"return {'result': 1, ") + request + u"}"), &id));
    IRowPtr row;
    ASSERT_OK(plots->CreateRow(&row));
    EXPECT_OK(row->Store()) << ToUtf8(request);
  }
  EXPECT_EQ(Statuses(), "2\n2\n2");
}

TEST_F(ValidationStatus, ScriptsMayNameAnyNumberOfRows) {
  // Of the 30000 ids, listed from the highest down, three name a row, and the others are passed
  // over without an error. Code 0 becomes 2, 5 becomes 7, and 2 has the bit already.
  Set({0, 5, 2});
  InsertPlotMarking(
      u"var ids = []; for (var i = 30000; i > 0; --i) ids.push(i);"
      u" return {'validationRequired': [{'className': 'Marked', 'objectIDs': ids}]}");
  EXPECT_EQ(Statuses(), "2\n7\n2");
}

// A batch validation rule on Height. Only the name varies, so that one class can hold several of
// them.
IGPAttributeRulePtr ValidationRule(TextView name) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Name(name);
  rule->put_Type(qeltARTValidation);
  rule->put_Batch(VARIANT_TRUE);
  rule->put_Severity(3);
  rule->put_ErrorNumber(5);
  rule->put_ErrorMessage(u"Too high");
  rule->put_ScriptExpression(u"return $feature.Height < 10");
  return rule;
}

TEST(ValidationRules, CheckTheWorkspaceAndMakeTheErrorTables) {
  const TempWorkspace workspace(SchemaForm::kCatalog);
  // The class has a GlobalID but no editor field, which is enough for the rule to be refused.
  const ITablePtr untracked = workspace.CreateTable(u"Untracked", MarkedFields(), kObjectClass);
  int32_t id = -1;
  EXPECT_EQ(IAttributeRulesPtr(untracked)->AddAttributeRule(ValidationRule(u"High"), &id),
            kErrorEditorTrackingRequired);

  const ITablePtr tracked = TrackedClass(workspace, u"Tracked");
  // Adding the first validation rule makes the four error tables as part of the same call; nothing
  // here creates them beforehand.
  EXPECT_EQ(IAttributeRulesPtr(tracked)->AddAttributeRule(ValidationRule(u"High"), &id), S_OK);
  EXPECT_EQ(ErrorTableCount(workspace), "4");
}

TEST(ValidationRules, AFailedLaterRuleLeavesWhatTheClassesOtherRulesUse) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  ITablePtr tracked = TrackedClass(workspace, u"Tracked");
  int32_t id = -1;
  ASSERT_OK(IAttributeRulesPtr(tracked)->AddAttributeRule(ValidationRule(u"High"), &id));
  // The second rule uses the same status field, domains and error tables as the first, which is
  // why undoing it must leave them in place.
  ASSERT_OK(IAttributeRulesPtr(tracked)->AddAttributeRule(ValidationRule(u"Higher"), &id));
  // Opened afresh, the class holds none of the error tables open, so nothing keeps them.
  tracked = nullptr;
  workspace.Reopen();
  tracked = workspace.OpenTable(u"Tracked");
  const IAttributeRulesPtr rules(tracked);

  // What the add path does when the second rule fails before and after it is stored. The error
  // tables are still empty, and no other class uses them: the first rule still needs them.
  for (const TextView failed : {TextView(), TextView(u"Higher")}) {
    // The first pass has an empty name, for a rule that was never stored, and the second names the
    // stored rule "Higher". The order matters, because the second pass removes that rule. After
    // both, the four tables, the field and the domain must still be there for "High".
    CleanupValidationSchemas(workspace, IClassPtr(tracked), failed);
    EXPECT_EQ(ErrorTableCount(workspace), "4");
    EXPECT_TRUE(FieldNamed(ObjectOf(tracked, &ITable::get_Fields), u"VALIDATIONSTATUS"));
    IDomainPtr domain;
    EXPECT_OK(workspace.As<IWorkspaceDomains>()->get_DomainByName(u"Validation Status", &domain));
    EXPECT_TRUE(domain);
  }
  IGPAttributeRulePtr found;
  EXPECT_OK(rules->get_AttributeRuleByName(u"High", &found));
  // The second pass took away the rule it named, and that one only.
  EXPECT_EQ(rules->get_AttributeRuleByName(u"Higher", &found), kErrorAttributeRuleNotFound);
}

TEST(ValidationErrorTables, AreMadeOnceWithTheirDomains) {
  const TempWorkspace workspace(SchemaForm::kCatalog);
  ASSERT_OK(AttributeRuleUtil::CreateValidationErrorTables(workspace.Features(), false));
  // The second call finds the tables in place and succeeds with the other flag value too, leaving
  // the count at four.
  ASSERT_OK(AttributeRuleUtil::CreateValidationErrorTables(workspace.Features(), true));
  EXPECT_EQ(ErrorTableCount(workspace), "4");
  // One table without shapes and one with them stand for the four.
  for (const TextView name : {u"KIV_ValidationObjectErrors", u"KIV_ValidationPolygonErrors"}) {
    ITablePtr errors;
    ASSERT_OK(workspace.Features()->OpenTable(name, &errors));
    const IFieldsPtr fields = ObjectOf(errors, &ITable::get_Fields);
    for (const TextView field :
         {u"RuleType", u"IsException", u"ErrorStatus", u"ErrorPhase", u"Category"}) {
      // ObjectOf gives a null pointer for a field without a domain, so this checks that the
      // domains are attached to the fields and not merely added to the workspace.
      EXPECT_TRUE(ObjectOf(FieldNamed(fields, field), &IField::get_Domain)) << ToUtf8(field);
    }
    EXPECT_TRUE(FieldNamed(fields, u"GlobalID"));
    EXPECT_TRUE(FieldNamed(fields, u"VerificationDate"));
    EXPECT_EQ(ToUtf8(TextOf(IObjectClassPtr(errors), &IObjectClass::get_AliasName)),
              name == TextView(u"KIV_ValidationObjectErrors") ? "Validation Object Errors"
                                                              : "Validation Polygon Errors");
  }
  // A run finds the errors of a row by the row's global id.
  EXPECT_EQ(workspace.PlainSql("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                               "tbl_name = 'KIV_ValidationLineErrors' AND sql LIKE "
                               "'%FeatureGlobalID%'"),
            "1");
  // The name is matched without regard to case, and so is the field name in the alias lookup
  // below.
  EXPECT_TRUE(AttributeRuleUtil::IsValidationErrorTable(workspace, u"kiv_validationlineerrors"));
  EXPECT_FALSE(AttributeRuleUtil::IsValidationErrorTable(workspace, u"Lines"));
  EXPECT_EQ(ToUtf8(AttributeRuleUtil::GetValidationErrorFieldAlias(u"featureglobalid")),
            "Feature global ID");

  // Both start as null and must still be null after a failed call, so there is no string to free
  // here.
  BSTR name = nullptr;
  BSTR alias = nullptr;
  EXPECT_EQ(GetValidationErrorTableName(workspace, static_cast<qeltValidationErrorType>(4), &name,
                                        &alias),
            E_UNEXPECTED);
  EXPECT_FALSE(name || alias);
  // A null workspace has an error of its own, apart from that of an unknown error type.
  EXPECT_EQ(GetValidationErrorTableName(nullptr, qeltVETPoint, &name, &alias),
            kErrorWorkspaceNotCompatible);
  EXPECT_FALSE(name || alias);
  // Without a workspace the answer is false, even for a name that would otherwise match.
  EXPECT_FALSE(AttributeRuleUtil::IsValidationErrorTable(nullptr, u"KIV_ValidationLineErrors"));
}

// An older error table whose status and phase are 16-bit integers gets the domains that the newer
// tables' 32-bit fields already use, as they are.
TEST(ValidationErrorTables, AnOlderTableTakesTheDomainsOfTheNewerOnesAsTheyAre) {
  const TempWorkspace workspace(SchemaForm::kCatalog);
  // The older table must exist before the others are made, so that the call finds it and completes
  // it. It has only the fields this test looks at.
  workspace.CreateTable(
      u"KIV_ValidationLineErrors",
      {MakeOIDField(u"OBJECTID"), MakeField(u"ErrorStatus", qeltFieldTypeSmallInteger),
       MakeField(u"ErrorPhase", qeltFieldTypeSmallInteger)},
      kObjectClass);
  ASSERT_OK(AttributeRuleUtil::CreateValidationErrorTables(workspace.Features(), false));
  ITablePtr older;
  ASSERT_OK(workspace.Features()->OpenTable(u"KIV_ValidationLineErrors", &older));
  const IFieldsPtr fields = ObjectOf(older, &ITable::get_Fields);
  for (const auto& [field, domain] : {std::pair{u"ErrorStatus", u"Validation Error Status"},
                                      std::pair{u"ErrorPhase", u"Validation Error Phase"}}) {
    const IDomainPtr held = ObjectOf(FieldNamed(fields, field), &IField::get_Domain);
    EXPECT_EQ(NameOf(held), domain);
    // The domain keeps its 32-bit type although the field that holds it has 16 bits; no second,
    // narrower domain is made for the older table.
    EXPECT_EQ(ValueOf(held, &IDomain::get_FieldType), qeltFieldTypeInteger);
  }
}

TEST_F(ValidationStatus, AFailedAdditionTakesAwayOnlyTheSchemaThatNoOtherClassUses) {
  // A domain counts as present only if the call succeeds and also hands one out.
  const auto hasDomain = [&](TextView name) {
    IDomainPtr domain;
    return SUCCEEDED(workspace_.As<IWorkspaceDomains>()->get_DomainByName(name, &domain)) && domain;
  };
  ASSERT_OK(CreateValidationErrorTables(workspace_.Features(), false));
  ITablePtr errors;
  ASSERT_OK(workspace_.Features()->OpenTable(u"KIV_ValidationObjectErrors", &errors));
  // The stored error gives the tables something to lose if the cleanup below goes too far.
  const int64_t errorId = InsertRow(errors, {{u"RuleName", Variant(u"High")}});

  // A later class whose first validation rule fails late: the tables, the domains and the error
  // of the class that has them stay, and the other class can still read and write its errors.
  const ITablePtr other = workspace_.CreateTable(u"Other", MarkedFields(), kObjectClass);
  // Puts the class in the state that a half-finished addition leaves: the status field is there,
  // but no rule is stored, hence the empty name in the cleanup.
  ASSERT_OK(AddValidationStatusField(IClassPtr(other), qeltARTValidation));
  CleanupValidationSchemas(workspace_, IClassPtr(other), {});
  EXPECT_EQ(ErrorTableCount(workspace_), "4");
  EXPECT_EQ(CountRows(errors), 1);
  EXPECT_EQ(ReadRows(errors, u"RuleName"), (ValueRows{{Variant(u"High")}}));
  // Writing through the table opened before the cleanup shows that it still works, and the higher
  // id shows that the table was not emptied and started again.
  EXPECT_GT(InsertRow(errors, {{u"RuleName", Variant(u"Low")}}), errorId);
  EXPECT_TRUE(hasDomain(u"Validation Status"));
  EXPECT_TRUE(hasDomain(u"Validation Error Status"));
  // The field belongs to one class, so the failed class loses its own while Marked keeps the one
  // it has.
  EXPECT_FALSE(FieldNamed(ObjectOf(other, &ITable::get_Fields), u"VALIDATIONSTATUS"));
  EXPECT_TRUE(FieldNamed(ObjectOf(marked_, &ITable::get_Fields), u"VALIDATIONSTATUS"));

  // The first class's own failure: what no one else uses goes, and so does the rule it names.
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Name(u"Kept");
  // A constraint rule needs no editor tracking, which Marked lacks, so it can be stored here and
  // then named in the cleanup.
  rule->put_Type(qeltARTConstraint);
  rule->put_ErrorNumber(1);
  rule->put_ErrorMessage(u"no");
  rule->put_ScriptExpression(u"return true");
  rule->put_TriggeringEvent(qeltARTEInsert, VARIANT_TRUE);
  int32_t id = -1;
  ASSERT_OK(IAttributeRulesPtr(marked_)->AddAttributeRule(rule, &id));
  // The stored errors and the open table are both let go before the cleanup, so that neither is a
  // reason to keep the error tables.
  ASSERT_OK(errors->DeleteSearchedRows(nullptr));
  errors = nullptr;
  CleanupValidationSchemas(workspace_, IClassPtr(marked_), u"Kept");
  EXPECT_EQ(ErrorTableCount(workspace_), "0");
  EXPECT_FALSE(FieldNamed(ObjectOf(marked_, &ITable::get_Fields), u"VALIDATIONSTATUS"));
  EXPECT_FALSE(hasDomain(u"Validation Status"));
  EXPECT_FALSE(hasDomain(u"Validation Error Status"));
  IGPAttributeRulePtr found;
  EXPECT_EQ(IAttributeRulesPtr(marked_)->get_AttributeRuleByName(u"Kept", &found),
            kErrorAttributeRuleNotFound);
}

// A row fetched before a field was deleted holds the status at its own place: an update cursor
// that writes it marks it as the class's rules ask, as it does a row fetched after.
TEST(ValidationStatusMarks, FindTheStatusOfARowFetchedBeforeAFieldWasDeleted) {
  // Both runs do the same work and differ only in which row object goes to UpdateRow.
  for (const bool early : {false, true}) {
    TempWorkspace workspace(SchemaForm::kCatalog);
    std::vector<IFieldPtr> fields = MarkedFields();
    // Extra sits before Height, so deleting it moves the fields behind it one place forward:
    // Height goes from index 3 to 2. The row fetched earlier still has the old places.
    fields.insert(fields.begin() + 2, MakeField(u"Extra", qeltFieldTypeInteger));
    fields.push_back(MakeField(u"Editor", qeltFieldTypeString, {.length = 255}));
    const ITablePtr table = workspace.CreateTable(u"Plots", fields, kObjectClass);
    ASSERT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
    int32_t id = -1;
    ASSERT_OK(IAttributeRulesPtr(table)->AddAttributeRule(ValidationRule(u"Low"), &id));
    InsertRow(table, {{u"Height", Variant(1.0)}});
    // Clears the mark that the insert left, so a 2 at the end can only come from the update.
    workspace.PlainSql("UPDATE Plots SET VALIDATIONSTATUS = 0");

    IRowPtr fetched;
    // This must come before DeleteField, or the row would already have the new places.
    ASSERT_OK(table->GetRow(1, &fetched));
    ASSERT_OK(table->DeleteField(FieldNamed(ObjectOf(table, &ITable::get_Fields), u"Extra")));
    ICursorPtr cursor;
    ASSERT_OK(table->Update(nullptr, VARIANT_FALSE, &cursor));
    IRowPtr own;
    // The cursor moves to row 1 in both runs, even when the row fetched earlier is the one
    // written.
    ASSERT_EQ(cursor->NextRow(&own), S_OK);
    const IRowPtr row = early ? fetched : own;
    ASSERT_OK(PutValueNamed(row, u"Height", Variant(2.0)));
    ASSERT_OK(cursor->UpdateRow(row));
    // The class has a validation rule and no calculation rule, so the update adds 2 and not 4. A
    // status looked up at the wrong place would leave 0 here or alter another field.
    EXPECT_EQ(workspace.PlainSql("SELECT Height, VALIDATIONSTATUS FROM Plots"), "2.0|2")
        << (early ? "fetched before" : "fetched after");
  }
}

}  // namespace
}  // namespace morvath
