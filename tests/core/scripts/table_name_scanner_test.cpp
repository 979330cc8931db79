/*
 * Checks the scanner that rewrites the name argument of data access calls in a script, through a
 * callback that converts names. The result pairs a text with an outcome: the rewritten script on
 * success, or the offending name, if there is one to tell, when a strict scan stops. A lenient
 * scan leaves what it can't convert and goes on.
 */
#include "morvath/core/scripts/table_name_scanner.h"

#include <gtest/gtest.h>

namespace morvath::TamzoKivUtils {
namespace {

TEST(TableNameScanner, RewritesQuotedNamesAndStopsOnlyWhenStrict) {
  // An empty answer means that the name has no conversion. The answer for "A" is itself a call
  // with 'A' in it, so a scan that read its own output again would show up in the result.
  const NameConversion convert = [](const String& name) {
    return name == u"A" ? u"F($d,'A')" : u"";
  };
  const struct {
    const char16_t* script;
    ReplacedNames strict;
    // Null when the lenient scan must return the same text as the strict one. In the last case it
    // keeps the replacement of 'A' and leaves 'B'.
    const char16_t* lenient;
  } cases[] = {
      {u"f ( $D /* , */ , // x\n\"A\")",
       {u"f ( $D /* , */ , // x\n\"F($d,'A')\")", Replaced},
       nullptr},
      {u"F($d,'A')+F($d,'A", {u"F($d,'F($d,'A')')+F($d,'F($d,'A')", Replaced}, nullptr},
      {u"F + F($d) + F( /*", {u"F + F($d) + F( /*", NothingReplaced}, nullptr},
      {u"F($map,'A')", {u"", UnexpectedFirstArgument}, u"F($map,'A')"},
      {u"F($d,name)", {u"", NameNotLiteral}, u"F($d,name)"},
      {u"F($d,'A')F($d,'B')", {u"B", NameNotConverted}, u"F($d,'F($d,'A')')F($d,'B')"},
  };
  for (const auto& [script, strict, lenient] : cases) {
    EXPECT_EQ(ReplaceTableNames(script, u"F", u"$d", true, convert), strict) << String(script);
    EXPECT_EQ(ReplaceTableNames(script, u"F", u"$d", convert).first,
              lenient ? String(lenient) : strict.first);
  }
  // An empty first argument to look for accepts any expression in that place, here x + 1.
  EXPECT_EQ(ReplaceTableNames(u"F(x + 1, 'A')", u"F", {}, convert).second, Replaced);
}

TEST(TableNameScanner, ResolvesRuleParametersOfEveryDataAccessCall) {
  // A rule parameter stands in the script without quotes, so the converter has to supply them
  // along with the name.
  const NameConversion convert = [](const String& name) {
    return name == u"Parcels" ? u"'Lots'" : u"";
  };
  const struct {
    const char16_t* script;
    ReplacedNames resolved;
  } cases[] = {
      {u"FeatureSetByName($datastore, $ruleparameters.Parcels, ['*'], false)",
       {u"FeatureSetByName($datastore, 'Lots', ['*'], false)", Replaced}},
      {u"FeatureSetByID($datastore, $RuleParameters.Parcels ) + "
       u"FeatureSetByRelationshipClass($feature, $ruleparameters.Parcels)",
       {u"FeatureSetByID($datastore, 'Lots') + FeatureSetByRelationshipClass($feature, 'Lots')",
        Replaced}},
      {u"FeatureSetByName($datastore, 'Lots')", {u"", NotRuleParameter}},
      {u"FeatureSetByName($map, $ruleparameters.Parcels)", {u"", UnexpectedFirstArgument}},
      {u"FeatureSetByName($datastore, $ruleparameters.Roads)", {u"Roads", NameNotConverted}},
      {u"FeatureSetByRelationshipClass(x) + FeatureSetByName",
       {u"FeatureSetByRelationshipClass(x) + FeatureSetByName", NothingReplaced}},
  };
  for (const auto& [script, resolved] : cases) {
    EXPECT_EQ(ReplaceRuleParametersWithTableNames(script, convert), resolved) << String(script);
  }
}

}  // namespace
}  // namespace morvath::TamzoKivUtils
