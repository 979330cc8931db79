/*
 * Checks the functions that find, rename and qualify class and sequence names inside scripts, by
 * running short texts through them and comparing the names or the rewritten script. The collecting
 * functions add to sets that the caller passes in, while the renaming and qualifying ones edit the
 * caller's string in place and leave it as it was when they fail. A temporary workspace serves the
 * ordinary cases, and a mock whose names carry an owner shows how the kind of workspace changes a
 * qualified name.
 */
#include "morvath/core/scripts/object_names.h"

#include <gtest/gtest.h>

#include "morvath/core/scripts/table_name_scanner.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/format.h"
#include "support/mock_workspace.h"
#include "support/temp_workspace.h"

namespace morvath::TamzoKivUtils {
namespace {

class ObjectNames : public testing::Test {
 protected:
  TempWorkspace workspace_;
};

// The unclosed attributes block in the fourth script hides its 'ClassName' keys up to the end of
// the text. A sequence given as a variable or by an unclosed literal is skipped, and so is a class
// looked up in $map. '^UN_SubNetwork' and '^un_subnetwork' differ just in case and count as one
// class.
TEST_F(ObjectNames, CollectsTablesSequencesAndEditedClasses) {
  const struct {
    const char16_t* script;
    NameSet classes;
    NameSet sequences;
  } cases[] = {
      {u"return {'edit': [{'className': 'Parcels', 'adds': [{'attributes': {'ClassName': 'x'}}]}]}",
       {u"Parcels"},
       {}},
      // What fills an attribute is collected; only its "ClassName" key is a field.
      {u"{'attributes': {'Id': NextSequenceValue('Ids'), 'ClassName': 'x', "
       u"'n': Count(FeatureSetByName($datastore, 'Lots'))}}",
       {u"Lots"},
       {u"Ids"}},
      // A later block is one only as a dictionary key.
      {u"{'attributes': {}}, {'className': 'A', \"attributes\" : /* c */ {'ClassName': 'x'}}, "
       u"{'attributes': 1, 'ClassName': 'B'}",
       {u"A", u"B"},
       {}},
      {u"'attributes': { 'ClassName': 'x', 'ClassName': 'y'", {}, {}},
      {u"NextSequenceValue('ParcelIDs') + NextSequenceValue(seqName) + NextSequenceValue('open",
       {},
       {u"ParcelIDs"}},
      {u"FeatureSetByName($datastore, '^UN_SubNetwork'); {'className': '^un_subnetwork'}; "
       u"FeatureSetByID($map, 'No'); FeatureSetByRelationshipClass($feature, 'Owns')",
       {u"^UN_SubNetwork", u"Owns"},
       {}},
  };
  for (const auto& [script, classes, sequences] : cases) {
    // The sets are declared inside the loop because the scans add to what a set already holds;
    // names from one script would otherwise show up in the next comparison.
    NameSet foundClasses;
    NameSet foundSequences;
    ASSERT_EQ(GetObjectInfoFromExpression(workspace_, script, foundClasses, foundSequences), S_OK);
    EXPECT_EQ(foundClasses, classes) << String(script);
    EXPECT_EQ(foundSequences, sequences) << String(script);
    // The scan for sequences alone must agree with the combined scan on the same script.
    NameSet onlySequences;
    EXPECT_EQ(GetSequenceInfoFromExpression(script, onlySequences), S_OK);
    EXPECT_EQ(onlySequences, sequences);
  }
}

// Class names match without their owner and whatever their case, so 'gis.PARCELS' becomes 'Lots',
// but sequence names must match exactly: 'IDS' isn't found under 'Ids'. One missing name holds
// back the whole edit, so the script with 'Owners' and 'Roads' keeps 'Owners' too, although the
// map has it.
TEST_F(ObjectNames, RenamesEveryNameOrNothing) {
  const NameMap classes{{u"Parcels", u"Lots"}, {u"Owners", u"People"}};
  const NameMap sequences{{u"Ids", u"LotIds"}};
  const struct {
    const char16_t* script;
    HRESULT result;
    // Null when the script must come out unchanged, either after an error or because it holds no
    // names.
    const char16_t* renamed;
  } cases[] = {
      {u"FeatureSetByName($datastore, 'gis.PARCELS')", S_OK,
       u"FeatureSetByName($datastore, 'Lots')"},
      {u"{'className': 'parcels', 'attributes': {'Id': NextSequenceValue(\"Ids\"), "
       u"'ClassName': 'Owners'}}",
       S_OK,
       u"{'className': 'Lots', 'attributes': {'Id': NextSequenceValue(\"LotIds\"), "
       u"'ClassName': 'Owners'}}"},
      {u"FeatureSetByName($datastore, 'Parcels') + NextSequenceValue('IDS')",
       kErrorSequenceNotFound, nullptr},
      {u"FeatureSetByRelationshipClass($feature, 'Owners') + FeatureSetByID($datastore, 'Roads')",
       kErrorRuleReferenceNotFound, nullptr},
      {u"{'className': 'Roads'}", kErrorRuleReferenceNotFound, nullptr},
      {u"return 1", S_OK, nullptr},
  };
  for (const auto& [script, result, renamed] : cases) {
    String text = script;
    EXPECT_EQ(ReplaceFeatureSetSequenceTableNames(workspace_, text, classes, sequences), result)
        << String(script);
    EXPECT_EQ(text, renamed ? String(renamed) : String(script));
  }
}

TEST_F(ObjectNames, QualifiesEditedClassesForTheWorkspace) {
  BString qualified;
  BString table;
  ASSERT_EQ(QualifyClassName(u"main.Parcels", workspace_, &qualified, &table), S_OK);
  EXPECT_EQ(table, u"Parcels");
  BString unused;
  EXPECT_EQ(QualifyClassName(u"Parcels", nullptr, &unused, &unused), E_INVALIDARG);
  EXPECT_EQ(QualifyClassName(u"Parcels", workspace_, nullptr, &unused), E_POINTER);

  String script = u"{'className': 'Parcels'}, {'className': '^UN_Association'}";
  bool changed = false;
  ASSERT_EQ(ReplaceClassNameAsQualified(workspace_, script, changed), S_OK);
  // The expected text is built from the name returned above, so the test doesn't depend on how the
  // temporary workspace writes a qualified name. The system class with the caret is passed over.
  EXPECT_EQ(script,
            Format(u"{'className': '%s'}, {'className': '^UN_Association'}", qualified.View()));
  // When the qualified form equals the plain name there is nothing to rewrite, and the flag has to
  // stay false.
  EXPECT_EQ(changed, qualified != u"Parcels");

  // The caret is what marks such a value; its case doesn't matter.
  EXPECT_TRUE(IsTableNameSentinalValue(u"^un_association"));
  EXPECT_FALSE(IsTableNameSentinalValue(u"UN_Association"));
}

/// A workspace of another storage module, whose names have an owner part before a dot.
class OwnedNamesWorkspace : public testing::NiceMock<MockWorkspace> {
 public:
  explicit OwnedNamesWorkspace(const GUID& factoryClass) {
    const auto factory = MakeObject<testing::NiceMock<MockWorkspaceFactory>>();
    ON_CALL(*factory, GetClassID).WillByDefault([factoryClass](IUID** classId) {
      return Answer(classId, MakeUID(factoryClass));
    });
    // The lambda captures the factory by value because the local variable is gone once the
    // constructor returns.
    ON_CALL(*this, get_WorkspaceFactory).WillByDefault([factory](IWorkspaceFactory** answer) {
      return Answer(answer, factory);
    });
    ON_CALL(*this, ParseTableName)
        .WillByDefault([](TextView name, BSTR* database, BSTR* owner, BSTR* table) {
          // Splits at the first dot: "gis.Parcels" gives the owner "gis" and the table "Parcels",
          // while "Roads" gives a null owner and the table "Roads". Detach hands the owner's
          // string over to the caller.
          const size_t dot = name.find(u'.');
          if (database) *database = nullptr;
          if (owner) *owner = dot == name.npos ? nullptr : BString(name.substr(0, dot)).Detach();
          return Answer(table, dot == name.npos ? name : name.substr(dot + 1));
        });
  }
};

TEST(ObjectNamesElsewhere, QualifyByTheKindOfWorkspace) {
  const auto file = MakeObject<OwnedNamesWorkspace>(kFileKIVWorkspaceFactoryClass);
  BString qualified;
  BString table;
  ASSERT_EQ(QualifyClassName(u"owner.Parcels", file, &qualified, &table), S_OK);
  EXPECT_EQ(qualified, u"Parcels");
  EXPECT_EQ(table, u"Parcels");
  // A file workspace drops the owner. 'Roads' has none and stays, but the edit of the first name
  // is enough to set the flag.
  String script = u"{'className': 'owner.Parcels'}, {'className': 'Roads'}";
  bool changed = false;
  ASSERT_EQ(ReplaceClassNameAsQualified(file, script, changed), S_OK);
  EXPECT_EQ(script, u"{'className': 'Parcels'}, {'className': 'Roads'}");
  EXPECT_TRUE(changed);

  const auto enterprise = MakeObject<OwnedNamesWorkspace>(kEnterpriseWorkspaceFactoryClass);
  ASSERT_EQ(QualifyClassName(u"gis.Parcels", enterprise, &qualified, &table), S_OK);
  EXPECT_EQ(qualified, u"gis.Parcels");
  EXPECT_EQ(table, u"Parcels");
  script = u"{'className': 'gis.Parcels'}";
  // The flag is still true from the file workspace, so it is reset to show that an unchanged
  // script doesn't set it.
  changed = false;
  ASSERT_EQ(ReplaceClassNameAsQualified(enterprise, script, changed), S_OK);
  EXPECT_EQ(script, u"{'className': 'gis.Parcels'}");
  EXPECT_FALSE(changed);
  // This workspace can't qualify a name, so the script stays as it was.
  script = u"{'className': 'gis.Parcels'}, {'className': 'Roads'}";
  // 'gis.Parcels' succeeded on its own just above, so it is 'Roads', which has no owner, that
  // makes the call fail.
  EXPECT_EQ(ReplaceClassNameAsQualified(enterprise, script, changed), E_NOINTERFACE);
  EXPECT_EQ(script, u"{'className': 'gis.Parcels'}, {'className': 'Roads'}");
}

/// Scripts of the longest length allowed, built so that a scan that looks past each occurrence
/// again would take quadratic time.
TEST_F(ObjectNames, ScansTheLongestScriptsInLinearTime) {
  // Adds pieces while one more still fits together with the ending. The first script below has
  // pieces of 19 characters and an ending of 9, so it gets 26315 pieces and 499994 characters.
  const auto repeated = [](TextView piece, TextView last) {
    String script;
    while (script.size() + piece.size() + last.size() <= 500000) script += piece;
    return script + last;
  };
  NameSet sequences;
  // The first piece opens a comment that closes just before the ending, so the later occurrences
  // lie inside it and 'Ids' is the argument of the first.
  GetSequenceInfoFromExpression(repeated(u"NextSequenceValue/*", u"*/('Ids')"), sequences);
  EXPECT_EQ(sequences, NameSet{u"Ids"});
  // The line comment runs to the line break, after which another name follows instead of a
  // parenthesis, so just the last call counts. 'Ids' is still in the set from the scan before.
  GetSequenceInfoFromExpression(repeated(u"NextSequenceValue //", u"\nNextSequenceValue('Seq')"),
                                sequences);
  EXPECT_EQ(sequences, (NameSet{u"Ids", u"Seq"}));

  NameSet classes;
  // The calls are nested, each being the first argument of the one around it, and only the
  // innermost has a name.
  ASSERT_EQ(GetObjectInfoFromExpression(workspace_,
                                        repeated(u"FeatureSetByRelationshipClass(", u"x, 'Owns')"),
                                        classes, sequences),
            S_OK);
  EXPECT_EQ(classes, NameSet{u"Owns"});
  ASSERT_EQ(
      GetObjectInfoFromExpression(
          workspace_, repeated(u"'attributes': {'ClassName': 'x'}, \"", u"'ClassName': 'Lots'"),
          classes, sequences),
      S_OK);
  EXPECT_EQ(classes, (NameSet{u"Lots", u"Owns"}));
  // The comment is never closed, so no call has a second argument. Even the strict scan reports
  // that as nothing replaced, not as an error.
  EXPECT_EQ(ReplaceTableNames(repeated(u"FeatureSetByName($datastore/*", u""), kFeatureSetByName,
                              kDatastore, true, [](const String&) { return String(); })
                .second,
            NothingReplaced);
  // A lenient scan that converts nothing looks for commas and quotes in turn.
  const String relationships = repeated(u"FeatureSetByRelationshipClass(", u", 'x");
  EXPECT_EQ(ReplaceTableNames(relationships, kFeatureSetByRelationshipClass, {},
                              [](const String&) { return String(); }),
            ReplacedNames(relationships, NothingReplaced));
}

}  // namespace
}  // namespace morvath::TamzoKivUtils
