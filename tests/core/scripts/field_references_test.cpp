/*
 * Checks a parser that finds field references in scripts, tells whether a script is just one
 * field, and rewrites references for new names. GetFieldNames maps each reference as written to
 * its bare field name, and that written text is the key AddFieldReplacement expects.
 * GetUpdatedExpression then produces the changed script.
 */
#include "morvath/core/scripts/field_references.h"

#include <gtest/gtest.h>

namespace morvath::TamzoKivUtils {
namespace {

using FieldNames = TamzoFieldParser::FieldNames;

TEST(FieldReferences, FindsEveryWrittenFormOfAField) {
  // One field written in two ways gives two entries, as Owner Name does. A dotted name ends at the
  // first character that can't belong to it, so $feature.Shape.Area yields Shape. Spaces may stand
  // before and inside the brackets, but neither a space before the dot nor a line break before the
  // bracket is accepted.
  const struct {
    const char16_t* script;
    FieldNames names;
  } cases[] = {
      {u"$FEATURE.Name", {{u"$FEATURE.Name", u"Name"}}},
      {u"$feature.Shape.Area + $feature.A+1 + $feature .B",
       {{u"$feature.Shape", u"Shape"}, {u"$feature.A", u"A"}}},
      {u"$feature.Name\u00A0+ $feature.Size\u3000* 2 + $feature.Größe",
       {{u"$feature.Name", u"Name"}, {u"$feature.Size", u"Size"}, {u"$feature.Größe", u"Größe"}}},
      {u"$feature['Owner Name'] + $feature [ \"Owner Name\" ] + $feature\n['X']",
       {{u"$feature['Owner Name']", u"Owner Name"},
        {u"$feature [ \"Owner Name\" ]", u"Owner Name"}}},
      {u"$feature['A'] + $feature[''] + $feature['A' + 'B'] + $feature['O\\'Brien']",
       {{u"$feature['A']", u"A"}, {u"$feature['O\\'Brien']", u"O\\'Brien"}}},
      {u"$feature['multi\nline'] + $feature['open", {{u"$feature['multi\nline']", u"multi\nline"}}},
      {u"DomainName($feature, 'Status') + domaincode( $feature , \"Type\" , 3) + "
       u"Domain($feature,'Code')",
       {{u"DomainName($feature, 'Status')", u"Status"},
        {u"domaincode( $feature , \"Type\" ,", u"Type"},
        {u"Domain($feature,'Code')", u"Code"}}},
      {u"$feature['SubDomain'] + $feature.DomainName",
       {{u"$feature['SubDomain']", u"SubDomain"}, {u"$feature.DomainName", u"DomainName"}}},
      {u"", {}},
  };
  // In a domain call the key runs to the closing parenthesis, or to the comma when another
  // argument follows. Empty, joined and unclosed names give no entry, and an escaped quote keeps
  // its backslash in the name.
  for (const auto& [script, names] : cases) {
    EXPECT_EQ(TamzoFieldParser(script).GetFieldNames(), names) << String(script);
  }
}

TEST(FieldReferences, TellsWhetherAScriptIsOneFieldOrUsesDomains) {
  String name;
  EXPECT_TRUE(TamzoFieldParser(u" $feature.Speed ").GetFieldName(name));
  EXPECT_EQ(name, u"Speed");
  EXPECT_TRUE(TamzoFieldParser(u"$FEATURE[ 'Speed' ]").GetFieldName(name));
  EXPECT_EQ(name, u"Speed");
  // One reference must fill the script apart from outer spaces; a calculation, a second field or
  // an empty script is refused.
  for (const char16_t* script : {u"$feature.Speed * 2", u"$feature.A + $feature.B", u""}) {
    EXPECT_FALSE(TamzoFieldParser(script).GetFieldName(name)) << String(script);
  }

  EXPECT_TRUE(TamzoFieldParser(u"return subtypes ($feature)").UsesSubtypesAndDomains());
  // The end of a longer function name is enough, and a line break may precede the parenthesis.
  // Without a parenthesis, as in $feature.Subtypes, the word is only a field name.
  EXPECT_TRUE(TamzoFieldParser(u"MyDomainName\n(x)").UsesSubtypesAndDomains());
  EXPECT_TRUE(TamzoFieldParser(u"return SubtypeSubtypes($feature)").UsesSubtypesAndDomains());
  EXPECT_FALSE(TamzoFieldParser(u"return $feature.Subtypes").UsesSubtypesAndDomains());
}

TEST(FieldReferences, RewritesReferencesForNewNames) {
  // The new name picks the form: New Name and 2nd need brackets, while NewName turns a bracketed
  // reference into a dotted one. References match in either case, but OldAndLonger is not touched
  // by a change to Old. Rewritten domain calls start with a small letter and keep their remaining
  // arguments.
  const struct {
    const char16_t* script;
    const char16_t* reference;
    const char16_t* newName;
    const char16_t* updated;
  } cases[] = {
      {u"$feature.Old + $FEATURE.old + $feature.OldAndLonger", u"$feature.Old", u"New Name",
       u"$feature['New Name'] + $feature['New Name'] + $feature.OldAndLonger"},
      {u"$feature.Old\u00A0+ 1", u"$feature.Old", u"New", u"$feature.New\u00A0+ 1"},
      {u"$feature['Old'] * 2", u"$feature['Old']", u"NewName", u"$feature.NewName * 2"},
      {u"$feature.Old", u"$feature.Old", u"2nd", u"$feature['2nd']"},
      {u"DomainName($feature, 'A', 2)", u"DomainName($feature, 'A',", u"B",
       u"domainName($feature, 'B', 2)"},
      {u"DomainCode($feature, 'A')", u"DomainCode($feature, 'A')", u"B",
       u"domainCode($feature, 'B')"},
      {u"Domain($feature, 'A')", u"Domain($feature, 'A')", u"B", u"domain($feature, 'B')"},
  };
  for (const auto& [script, reference, newName, updated] : cases) {
    TamzoFieldParser parser(script);
    ASSERT_TRUE(parser.GetFieldNames().contains(reference)) << String(script);
    // A later replacement for the same reference takes the place of the earlier one, so ignored
    // must not appear.
    parser.AddFieldReplacement(reference, u"ignored");
    parser.AddFieldReplacement(reference, newName);
    EXPECT_EQ(parser.GetUpdatedExpression(), updated);
    // Asking again gives the same text, so producing the script doesn't use up the replacements.
    EXPECT_EQ(parser.GetUpdatedExpression(), updated);
  }
  TamzoFieldParser unchanged(u"$feature.A");
  EXPECT_EQ(unchanged.GetUpdatedExpression(), u"$feature.A");
}

TEST(FieldReferences, DeclaresAFieldInTheFormItsNameAllows) {
  // The dotted form is for plain names only. A dot, plus sign or space anywhere, or a digit in
  // front, calls for brackets, and an empty or null name declares nothing.
  const struct {
    const char16_t* name;
    const char16_t* declaration;
  } cases[] = {
      {u"MyField", u"$feature.MyField"},
      {u"States.StateName", u"$feature['States.StateName']"},
      {u".StatesStateName", u"$feature['.StatesStateName']"},
      {u"States+StateName", u"$feature['States+StateName']"},
      {u"2ndField", u"$feature['2ndField']"},
      {u"My Field", u"$feature['My Field']"},
      {u"", u""},
      {nullptr, u""},
  };
  for (const auto& [name, declaration] : cases) {
    EXPECT_EQ(ConvertFieldNameToTamzoFieldDeclaration(name), declaration);
  }
}

TEST(FieldReferences, ScansLongScriptsInLinearTime) {
  String script;
  // Each round adds 38 characters with a bracket that doesn't close after its text and a domain
  // call whose quote runs into the next round. Searching the remaining 760,000 or so characters
  // from each of 20,000 starts would take billions of steps. The last quote never closes, yet the
  // field after it must still be found.
  for (int32_t i = 0; i < 20000; ++i) script += u"$feature['a' + DomainName($feature, 'x";
  script += u"$feature.Last";
  const TamzoFieldParser parser(script);
  EXPECT_EQ(parser.GetFieldNames(), (FieldNames{{u"$feature.Last", u"Last"}}));
}

}  // namespace
}  // namespace morvath::TamzoKivUtils
