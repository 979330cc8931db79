/*
 * These tests write small CSV files and read them back as attribute rules for a polygon class that
 * is built anew for each test. Import writes the text to the temp folder, calls ImportRules and
 * leaves the result in rules_, which Names and the checks then read. The files come with nineteen
 * columns or with the first thirteen of them. One group of tests looks at what a row becomes,
 * another at rows and files that are refused. The last test adds the imported rules to the class
 * and follows them through row edits and runs of the validation service.
 */
#include "morvath/rules/rule_import.h"
#include "morvath/quality/utilities/check_logging.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/rules/quality/check_scripts.h"
#include "morvath/workspace/fdb_workspace.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_folder.h"
#include "support/temp_workspace.h"

namespace morvath::AttributeRuleUtil {
namespace {

// Nineteen columns, and the rows below are written to match by position: a value for CATEGORY, the
// eighteenth, stands after seventeen commas, and an empty CHECKPARAMETERS still needs its comma
// before the line end.
constexpr char kFullHeader[] =
    "NAME,DESCRIPTION,TYPE,SUBTYPE,FIELD,ISEDITABLE,TRIGGERINSERT,TRIGGERDELETE,TRIGGERUPDATE,"
    "SCRIPTEXPRESSION,ERRORNUMBER,ERRORMESSAGE,EXCLUDECLIENTEVALUATION,ISENABLED,BATCH,SEVERITY,"
    "TAGS,CATEGORY,CHECKPARAMETERS\r\n";
// The first thirteen columns of the full header, in the same order. Rows under it end at
// EXCLUDECLIENTEVALUATION.
constexpr char kShortHeader[] =
    "NAME,DESCRIPTION,TYPE,SUBTYPE,FIELD,ISEDITABLE,TRIGGERINSERT,TRIGGERDELETE,TRIGGERUPDATE,"
    "SCRIPTEXPRESSION,ERRORNUMBER,ERRORMESSAGE,EXCLUDECLIENTEVALUATION\r\n";

/// Parcels, polygons with the subtypes Residential (1) and Commercial (2).
class RuleImport : public testing::Test {
 protected:
  // The order matters: the class has to have the Editor and Kind fields before they are named as
  // editor field and subtype field, and Kind is the subtype field before the two subtypes are
  // added.
  void SetUp() override {
    IFeatureClassPtr features;
    ASSERT_OK(workspace_.Features()->CreateFeatureClass(
        u"Parcels",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                    MakeField(u"Kind", qeltFieldTypeInteger),
                    MakeField(u"Size", qeltFieldTypeDouble),
                    MakeField(u"Label", qeltFieldTypeString, {.length = 32}),
                    MakeField(u"Grade", qeltFieldTypeString, {.length = 8}),
                    MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                    MakeGeometryField(u"Shape", qeltGeometryPolygon, reference_)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &features));
    parcels_ = ITablePtr(features);
    ASSERT_OK(IClassSchemaEdit4Ptr(parcels_)->put_EditorFieldName(u"Editor"));
    const ISubtypesPtr subtypes(parcels_);
    ASSERT_OK(subtypes->put_SubtypeFieldName(u"Kind"));
    ASSERT_OK(subtypes->AddSubtype(1, u"Residential"));
    ASSERT_OK(subtypes->AddSubtype(2, u"Commercial"));
  }

  /// Writes the file and imports it for Parcels.
  HRESULT Import(const std::string& text, TextView name = u"rules.csv") {
    const String path = folder_ / name;
    // Binary mode keeps the \r\n of the text as it is on every platform. The stream is a
    // temporary, so it is closed and its data written out at the end of this statement, before
    // ImportRules opens the file.
    std::ofstream(ToUtf8(path), std::ios::binary) << text;
    // Emptied first, so that after a refused file rules_ holds only what this call gave and
    // nothing from the one before.
    rules_.clear();
    return ImportRules(path, parcels_, rules_);
  }

  // The names come in the order of rules_, so a comparison with a list also checks the order of
  // the import.
  std::vector<String> Names() const {
    std::vector<String> names;
    for (const auto& rule : rules_) names.push_back(TextOf(rule, &IGPAttributeRule::get_Name));
    return names;
  }

  // Stores a Residential parcel (Kind 1) with a box one unit wide that starts at x. The result of
  // Store is handed back, since it is there that rules triggered by the insert run.
  HRESULT AddParcel(double size, double x) {
    IRowPtr row;
    RETURN_IF_FAILED(parcels_->CreateRow(&row));
    RETURN_IF_FAILED(PutValueNamed(row, u"Kind", Variant(1)));
    RETURN_IF_FAILED(PutValueNamed(row, u"Size", Variant(size)));
    RETURN_IF_FAILED(IFeaturePtr(row)->putref_Shape(MakeBox({x, 0, x + 1, 1}, reference_)));
    return row->Store();
  }

  // The class and rule pointers are declared after the workspace and the folder, so they are
  // destroyed, and let go of their objects, before those two.
  TempWorkspace workspace_;
  TempFolder folder_;
  // Shared by the Shape field in SetUp and the boxes in AddParcel, so that shapes are stored in
  // the reference of their field.
  ISpatialReferencePtr reference_ = MakeSpatialReference(4326);
  ITablePtr parcels_;
  std::vector<IGPAttributeRulePtr> rules_;
};

// The two rows vary the spelling on purpose: types and flags in lower and upper case, blanks
// around CONSTRAINT and after TRUE, an error number with a sign and a letter, and a flag that is
// neither True nor False.
TEST_F(RuleImport, ReadsEveryColumnOfAFullFile) {
  ASSERT_OK(Import(std::string(kFullHeader) +
                   "Label,Names the parcel,calculation,Commercial,Label,False,True,false,TRUE ,"
                   "return 'P',,,True,False,true,,a;b,,\r\n"
                   "Positive,, CONSTRAINT ,,,False,True,False,True,return $feature.Size >= 0,"
                   "+12x,Too small,,maybe,,3,,10,\r\n"));
  // An ASSERT, because the lines below index rules_[0] and rules_[1].
  ASSERT_EQ(rules_.size(), 2u);

  const auto& label = rules_[0];
  EXPECT_EQ(TextOf(label, &IGPAttributeRule::get_Description), u"Names the parcel");
  EXPECT_EQ(ValueOf(label, &IGPAttributeRule::get_Type), qeltARTCalculation);
  // The file gives the subtype by name; Commercial becomes the code 2 that SetUp gave it.
  EXPECT_EQ(ValueOf(label, &IGPAttributeRule::get_SubtypeCode), 2);
  EXPECT_EQ(TextOf(label, &IGPAttributeRule::get_FieldName), u"Label");
  EXPECT_FALSE(FlagOf(label, &IGPAttributeRule::get_UserEditable));
  EXPECT_TRUE(FlagOf(label, &IGPAttributeRule::get_ExcludeFromClientEvaluation));
  EXPECT_FALSE(FlagOf(label, &IGPAttributeRule::get_IsEnabled));
  EXPECT_TRUE(FlagOf(label, &IGPAttributeRule::get_Batch));
  // SEVERITY is a column of this file but empty in this row, and that gives -1; the same holds for
  // CATEGORY below. A file without the columns is another case, tested next.
  EXPECT_EQ(ValueOf(label, &IGPAttributeRule::get_Severity), -1);
  EXPECT_EQ(TextOf(label, &IGPAttributeRule::get_Tags), u"a;b");
  EXPECT_EQ(ValueOf(label, &IGPAttributeRule::get_Category), -1);
  // One line for each event, with the value expected of the Label rule and then of the Positive
  // rule. Both rows ask for insert and update and decline delete.
  const struct {
    qeltAttributeRuleTriggeringEvent event;
    bool label, positive;
  } triggers[] = {{qeltARTEInsert, true, true},
                  {qeltARTEDelete, false, false},
                  {qeltARTEUpdate, true, true}};  // "TRUE " is trimmed first
  for (const auto& [event, forLabel, forPositive] : triggers) {
    VARIANT_BOOL triggersLabel = VARIANT_FALSE, triggersPositive = VARIANT_FALSE;
    ASSERT_OK(label->get_TriggeringEvent(event, &triggersLabel));
    ASSERT_OK(rules_[1]->get_TriggeringEvent(event, &triggersPositive));
    EXPECT_EQ(triggersLabel != 0, forLabel) << event;
    EXPECT_EQ(triggersPositive != 0, forPositive) << event;
  }

  const auto& positive = rules_[1];
  EXPECT_EQ(ValueOf(positive, &IGPAttributeRule::get_Type), qeltARTConstraint);
  EXPECT_TRUE(FlagOf(positive, &IGPAttributeRule::get_UserEditable));  // only calculations say
  // An empty SUBTYPE leaves the rule's own code.
  EXPECT_EQ(ValueOf(positive, &IGPAttributeRule::get_SubtypeCode),
            ValueOf(CreateObject<IGPAttributeRule>(kGPAttributeRuleClass),
                    &IGPAttributeRule::get_SubtypeCode));
  // The number is read from the front of "+12x": the plus sign is accepted and reading stops at
  // the x, which leaves 12.
  EXPECT_EQ(ValueOf(positive, &IGPAttributeRule::get_ErrorNumber), 12);
  EXPECT_EQ(TextOf(positive, &IGPAttributeRule::get_ErrorMessage), u"Too small");
  EXPECT_TRUE(FlagOf(positive, &IGPAttributeRule::get_IsEnabled));  // neither True nor False
  EXPECT_EQ(ValueOf(positive, &IGPAttributeRule::get_Severity), 3);
  EXPECT_EQ(ValueOf(positive, &IGPAttributeRule::get_Category), 10);
}

// The expected values are read from a newly created rule and not written out, so the test holds
// whatever defaults a new rule has: a column that the header lacks must not touch its property.
TEST_F(RuleImport, LeavesTheRulesOwnValuesForTheColumnsAShortFileLacks) {
  ASSERT_OK(Import(std::string(kShortHeader) +
                   "Positive,,Constraint,,,,True,,,return $feature.Size >= 0,5,Too small,\r\n"));
  ASSERT_EQ(rules_.size(), 1u);
  const auto fresh = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  const auto& rule = rules_[0];
  EXPECT_EQ(FlagOf(rule, &IGPAttributeRule::get_IsEnabled),
            FlagOf(fresh, &IGPAttributeRule::get_IsEnabled));
  EXPECT_EQ(FlagOf(rule, &IGPAttributeRule::get_Batch),
            FlagOf(fresh, &IGPAttributeRule::get_Batch));
  EXPECT_EQ(ValueOf(rule, &IGPAttributeRule::get_Severity),
            ValueOf(fresh, &IGPAttributeRule::get_Severity));
  EXPECT_EQ(ValueOf(rule, &IGPAttributeRule::get_Category),
            ValueOf(fresh, &IGPAttributeRule::get_Category));
  EXPECT_EQ(ValueOf(rule, &IGPAttributeRule::get_SubtypeCode),
            ValueOf(fresh, &IGPAttributeRule::get_SubtypeCode));
  // Without a CHECKPARAMETERS column the rule gets no property set at all, not an empty one.
  EXPECT_EQ(ObjectOf(rule, &IGPAttributeRule::get_CheckParameters), nullptr);
  EXPECT_EQ(ValueOf(rule, &IGPAttributeRule::get_ErrorNumber), 5);
}

// CHECKPARAMETERS is a JSON array inside a quoted CSV field, hence the doubled quotes. It lists
// names and values in turn: after VettorRuleType and 13 come polygonevaluationtype and
// evaluatearea, which can be read back as a property of the rule.
TEST_F(RuleImport, GivesADataQualityRuleTheScriptOfItsCheck) {
  ASSERT_OK(Import(std::string(kFullHeader) +
                   "Review,,Validation,,,,,,,,,,,,,,,12,\r\n"  // visual review: passed over
                   "Area,,Constraint,,,,True,,True,ignored,,,,,,,,6,"
                   "\"[\"\"VettorRuleType\"\",\"\"13\"\",\"\"polygonevaluationtype\"\","
                   "\"\"evaluatearea\"\"]\"\r\n"
                   "Area check,,Validation,,,,,,,ignored,,,,,True,,,7,"
                   "\"[\"\"VettorRuleType\"\",\"\"13\"\"]\"\r\n"));
  // The row that is passed over leaves no gap and no error: the two rows after it become rules_[0]
  // and rules_[1].
  EXPECT_EQ(Names(), (std::vector<String>{u"Area", u"Area check"}));
  BString script;
  ASSERT_OK(
      GetVettorTamzoScriptExpression(qeltVettorPolygonPerimeterArea, qeltARTConstraint, &script));
  // The word "ignored" in SCRIPTEXPRESSION is replaced. The Constraint of category 6 gets the
  // script made for its check and type, while the Validation of category 7 gets a script that just
  // returns true.
  EXPECT_EQ(TextOf(rules_[0], &IGPAttributeRule::get_ScriptExpression), String(script));
  EXPECT_EQ(TextOf(rules_[1], &IGPAttributeRule::get_ScriptExpression), u"return true;");
  const auto parameters = ObjectOf(rules_[0], &IGPAttributeRule::get_CheckParameters);
  EXPECT_EQ(PropertyOf(parameters, u"polygonevaluationtype").AsString(), u"evaluatearea");
  EXPECT_EQ(ValueOf(rules_[0], &IGPAttributeRule::get_Category), 6);
}

TEST_F(RuleImport, TellsTheLogOfEachVisualReviewRuleItPassesOver) {
  // A host that follows information, not debugging, is told; the text is the message as it
  // stands, and the time goes in the event's own field.
  std::vector<String> texts;
  // Starts true and is only ever and-ed, so one bad event turns it false for good. With no event
  // at all it would stay true; the comparison of texts is what proves that there were two.
  bool eachTimedAndFlushed = true;
  // Has to exist before the import, as it hears events while they are raised. The lambda writes to
  // the two locals by reference, and these are declared first so that they outlive it.
  const EventLog::Listener listener(EventLog::kInformation, [&](const EventLog::Event& event) {
    // Other parts may write to the log during the import; only events of this category are
    // counted.
    if (event.category != u"VettorUtilities::AddLogMessage") return;
    texts.emplace_back(event.message);
    eachTimedAndFlushed &=
        event.type == EventLog::kInformation && event.elapsedMilliseconds >= 0 && event.flush;
  });
  // Categories 12 and 11 are both passed over and each gets its own message, in the order of the
  // rows. The third row has no category and is imported as usual.
  ASSERT_OK(Import(std::string(kFullHeader) +
                   "Review,,Validation,,,,,,,,,,,,,,,12,\r\n"
                   "Missing,,Validation,,,,,,,,,,,,,,,11,\r\n"
                   "Positive,,Constraint,,,,True,,,return true,,,,,,,,,\r\n"));
  EXPECT_EQ(Names(), (std::vector<String>{u"Positive"}));
  EXPECT_EQ(texts, (std::vector<String>{u"The visual review rule Review cannot be imported.",
                                        u"The visual review rule Missing cannot be imported."}));
  EXPECT_TRUE(eachTimedAndFlushed);
}

TEST_F(RuleImport, ChecksTheParametersOfADataQualityRuleForTheClass) {
  // The check of the parameters puts the system fields into the list of fields to ignore, and
  // the rule is imported whatever it finds: here the input filter names no field of Parcels.
  ASSERT_OK(
      Import(std::string(kFullHeader) +
             "Boundaries,,Calculation,,Label,,True,,True,ignored,,,,,,,,6,"
             "\"[\"\"VettorRuleType\"\",\"\"18\"\",\"\"ignoreattributes\"\",\"\"Label\"\","
             "\"\"ignoresystemattributes\"\",\"\"yes\"\",\"\"InputFilters\"\",\"\"\"\"]\"\r\n"
             "Nodes,,Calculation,,Label,,True,,True,ignored,,,,,,,,6,"
             "\"[\"\"VettorRuleType\"\",\"\"19\"\",\"\"InputFilters\"\",\"\"Nope = 1\"\"]\"\r\n"));
  // Nodes is here although its filter asks for a field Nope that the class does not have: a
  // finding about the parameters does not stop the import.
  EXPECT_EQ(Names(), (std::vector<String>{u"Boundaries", u"Nodes"}));
  const auto parameters = ObjectOf(rules_[0], &IGPAttributeRule::get_CheckParameters);
  // The "yes" of the file has been replaced by a list of field names made for this class. Editor
  // is in it because SetUp named it as the editor field, and the rule's own parameters hold the
  // list afterwards.
  EXPECT_EQ(PropertyOf(parameters, u"ignoresystemattributes").AsString(),
            u"VALIDATIONSTATUS,Editor,GlobalID,OBJECTID,Shape,Shape_Length");
  EXPECT_EQ(ValueOf(IAttributeRulesPtr(parcels_), &IAttributeRules::get_AttributeRuleCount), 0);
}

TEST_F(RuleImport, RefusesWhatItCanNotRead) {
  // A good row of thirteen values, used before and after the bad ones, so that a refusal can be
  // put down to the bad row or the header alone.
  const std::string row = "Positive,,Constraint,,,,True,,,return true,,,\r\n";
  // The first four cases fail on a row: an unknown type, an unknown subtype, a category 6 rule
  // without parameters, and parameters that are not JSON. The last two fail on the header, so
  // nothing is imported: one has the right number of columns but swaps the first two names, the
  // other has three columns.
  const struct {
    std::string text;
    HRESULT result;
    // The rules that stay in the list after the failure. The first case has a good row on either
    // side of the bad one and yields a single Positive: rows before the bad one are kept and
    // reading stops there.
    std::vector<String> imported;
  } cases[] = {
      {std::string(kShortHeader) + row + "Odd,,Calc,,,,,,,return 1,,,\r\n" + row,
       kErrorRuleFileRowInvalid,
       {u"Positive"}},
      {std::string(kShortHeader) + "Odd,,Constraint,Industrial,,,,,,return 1,,,\r\n",
       kErrorRuleFileRowInvalid,
       {}},
      {std::string(kFullHeader) + "Area,,Constraint,,,,True,,,ignored,,,,,,,,6,\r\n",
       kErrorRuleFileRowInvalid,
       {}},
      {std::string(kFullHeader) + "Area,,Constraint,,,,True,,,ignored,,,,,,,,8,not json\r\n",
       kErrorRuleFileRowInvalid,
       {}},
      {"DESCRIPTION,NAME,TYPE,SUBTYPE,FIELD,ISEDITABLE,TRIGGERINSERT,TRIGGERDELETE,"
       "TRIGGERUPDATE,SCRIPTEXPRESSION,ERRORNUMBER,ERRORMESSAGE,EXCLUDECLIENTEVALUATION\r\n" +
           row,
       kErrorRuleFileColumnsInvalid,
       {}},
      {"NAME,DESCRIPTION,TYPE\r\nPositive,,Constraint\r\n", kErrorRuleFileColumnCount, {}},
  };
  for (const auto& [text, result, imported] : cases) {
    EXPECT_EQ(Import(text), result) << text;
    EXPECT_EQ(Names(), imported) << text;
  }
  // ImportRules is called directly here, because Import would first write the very file that has
  // to be absent.
  EXPECT_EQ(ImportRules(u"", parcels_, rules_), kErrorRuleFilePathEmpty);
  EXPECT_EQ(ImportRules(folder_ / u"missing.csv", parcels_, rules_), kErrorRuleFileOpenFailed);
  // Importing only reads: the class holds no rule, whatever the file gave.
  EXPECT_EQ(ValueOf(IAttributeRulesPtr(parcels_), &IAttributeRules::get_AttributeRuleCount, -1), 0);
}

// ImportRules answers kErrorRuleFileRowInvalid for any bad row in the cases above; the functions
// called here give the particular reason.
TEST_F(RuleImport, TellsWhyARowIsRefused) {
  std::vector<BString> texts = {BString(u"Odd"), BString(), BString(u"Calc")};
  // Fills the list up to eighteen with empty texts, so that the call is refused for the type Calc
  // and not for a list that is too short.
  texts.resize(18);
  const std::vector<VARIANT_BOOL> flags(7, VARIANT_FALSE);
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  EXPECT_EQ(PutAttributeRuleValues(texts, flags, 19, nullptr, rule), kErrorRuleTypeNotAllowed);
  try {
    // Three texts are fewer than thirteen columns need. Such a call throws and returns no HRESULT,
    // so a caller has to pass full lists.
    PutAttributeRuleValues(std::vector<BString>(3), flags, 13, nullptr, rule);
    ADD_FAILURE() << "a short row was read";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), "invalid vector subscript");
  }

  int32_t code = 0;
  // An empty name is no error but S_FALSE, which counts as success; a caller that needs a code has
  // to compare the result or look for -1.
  EXPECT_EQ(GetSubtypeCode(parcels_, u"", &code), S_FALSE);
  EXPECT_EQ(code, -1);
  // The subtype is called Commercial, so names are compared without regard to case.
  EXPECT_OK(GetSubtypeCode(parcels_, u"commercial", &code));
  EXPECT_EQ(code, 2);
  EXPECT_EQ(GetSubtypeCode(parcels_, u"Industrial", &code), kErrorRuleSubtypeNotFound);
  // The code was 2 after the call before, so this shows that a failed search resets it to -1 and
  // does not leave the old value.
  EXPECT_EQ(code, -1);
  EXPECT_EQ(GetSubtypeCode(nullptr, u"Commercial", &code), E_INVALIDARG);

  // Only a text made of digits counts: a sign, a blank or a letter is enough to fail it, and so is
  // an empty text. This is stricter than the reading of ERRORNUMBER, which takes "+12x" as 12.
  const struct {
    const char16_t* text;
    bool integer;
  } integers[] = {{u"123", true}, {u"", false}, {u"-1", false}, {u" 1", false}, {u"1a", false}};
  for (const auto& [text, integer] : integers) EXPECT_EQ(IsInteger(text), integer) << ToUtf8(text);
}

// Label and Positive name insert and update as triggers, so they run when a row is stored. Grade
// and Small have BATCH set and no triggers, so they wait for the validation service.
TEST_F(RuleImport, ImportedRulesRunOnEditsAndInTheValidationService) {
  ASSERT_OK(
      Import(std::string(kFullHeader) +
             "Label,,Calculation,,Label,False,True,,True,return 'P' + $feature.Size,,,,,"
             ",,,,\r\n"
             "Grade,,Calculation,,Grade,False,,,,"
             "\"return $feature.Size < 10 ? 'small' : 'large'\",,,,,True,,,,\r\n"
             "Positive,,Constraint,,,,True,,True,return $feature.Size >= 0,5,Negative,,,"
             ",,,,\r\n"
             "Small,,Validation,,,,,,,return $feature.Size < 10,9,Too large,,,True,2,,,\r\n"));
  ASSERT_EQ(rules_.size(), 4u);
  const IAttributeRulesPtr rules(parcels_);
  for (const auto& rule : rules_) {
    int32_t id = -1;
    // The rules are added before any row exists, so that Label and Positive see each insert. The
    // name is printed on failure to tell which of the four was refused.
    ASSERT_OK(rules->AddAttributeRule(rule, &id))
        << ToUtf8(TextOf(rule, &IGPAttributeRule::get_Name));
  }

  // The sizes alternate around the limit of 10 that Grade and Small test, so object ids 1 and 3
  // pass and 2 and 4 fail. The factor 10 keeps the boxes apart.
  for (const double size : {1.0, 20.0, 3.0, 40.0}) {
    ASSERT_OK(AddParcel(size, 10 * size));
  }
  // Label is filled as soon as the rows are stored: a size of 20.0 gives P20, without decimals.
  // Grade is not read yet, as it needs a run of the service.
  EXPECT_EQ(workspace_.PlainSql("SELECT Label FROM Parcels ORDER BY OBJECTID"), "P1\nP20\nP3\nP40");
  // Each subtype gives new rows the status that asks for both, in the field's domain.
  const ISubtypesPtr subtypes(parcels_);
  for (const int32_t code : {1, 2}) {
    Variant status;
    ASSERT_OK(subtypes->get_DefaultValue(code, u"VALIDATIONSTATUS", &status));
    EXPECT_EQ(status.AsInt32(), 6) << code;
    IDomainPtr domain;
    ASSERT_OK(subtypes->get_Domain(code, u"VALIDATIONSTATUS", &domain));
    EXPECT_EQ(NameOf(domain), u"Validation Status") << code;
  }
  // New rows need their batch calculation and their validation.
  const auto statuses = [&] {
    return workspace_.PlainSql("SELECT VALIDATIONSTATUS FROM Parcels ORDER BY OBJECTID");
  };
  EXPECT_EQ(statuses(), "6\n6\n6\n6");

  auto& base = *dynamic_cast<FdbWorkspace*>(workspace_.Get());
  // An ASSERT inside a lambda leaves only the lambda, so the test goes on if a run fails; the
  // checks after each call then show it.
  const auto evaluate = [&] {
    IPropertySetPtr result;
    ASSERT_OK(base.EvaluateAttributeRulesInValidationService(VARIANT_FALSE, MakeLongArray({0, 2}),
                                                             nullptr, nullptr, nullptr,
                                                             VARIANT_FALSE, nullptr, &result));
  };
  // Each error is one line, with its values set apart by bars: row, rule, number, severity, 1 if
  // it has a shape, and the message.
  const auto errors = [&] {
    return workspace_.PlainSql(
        "SELECT FeatureObjectID, RuleName, ErrorNumber, Severity, Shape IS NOT NULL, ErrorMessage "
        "FROM KIV_ValidationPolygonErrors ORDER BY FeatureObjectID");
  };
  for (int run = 0; run < 2; ++run) {  // a second run adds nothing
    evaluate();
    EXPECT_EQ(errors(), "2|Small|9|2|1|Too large\n4|Small|9|2|1|Too large") << run;
    // After a run the requests are gone: 0 for the small parcels, and 1, the error mark, for those
    // of size 20 and 40.
    EXPECT_EQ(statuses(), "0\n1\n0\n1") << run;
  }
  EXPECT_EQ(workspace_.PlainSql("SELECT Grade FROM Parcels ORDER BY OBJECTID"),
            "small\nlarge\nsmall\nlarge");
  // The parcels are polygons, so their errors belong in the polygon table alone and the other
  // three stay empty.
  for (const char* kind : {"Object", "Point", "Line"}) {
    EXPECT_EQ(
        workspace_.PlainSql(std::string("SELECT COUNT(*) FROM KIV_Validation") + kind + "Errors"),
        "0")
        << kind;
  }

  // An edit asks for both again and keeps the error mark until a run has looked.
  IRowPtr second;
  ASSERT_OK(parcels_->GetRow(2, &second));
  ASSERT_OK(PutValueNamed(second, u"Size", Variant(5.0)));
  ASSERT_OK(second->Store());
  // Row 2 goes from 1 to 7, which is the 6 of a new row with its error mark of 1 still set. The
  // other rows keep their status.
  EXPECT_EQ(statuses(), "0\n7\n0\n1");
  evaluate();
  // Size 5 passes the check, so the run removes the old error of row 2 and its mark. Row 4 was not
  // edited and keeps both.
  EXPECT_EQ(errors(), "4|Small|9|2|1|Too large");
  EXPECT_EQ(statuses(), "0\n0\n0\n1");
  EXPECT_EQ(workspace_.PlainSql("SELECT Label, Grade FROM Parcels WHERE OBJECTID = 2"), "P5|small");

  IRowPtr first;
  ASSERT_OK(parcels_->GetRow(1, &first));
  ASSERT_OK(PutValueNamed(first, u"Size", Variant(-1.0)));
  // Positive runs on update too and refuses -1, so Store fails and the stored row keeps its size
  // of 1.0.
  EXPECT_TRUE(FAILED(first->Store()));
  EXPECT_EQ(workspace_.PlainSql("SELECT Size FROM Parcels WHERE OBJECTID = 1"), "1.0");
}

}  // namespace
}  // namespace morvath::AttributeRuleUtil
