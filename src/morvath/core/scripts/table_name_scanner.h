#pragma once

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "morvath/platform/framework/text/string.h"

// Finds the calls in a script whose second argument names a table, as in
// `FeatureSetByName($datastore, 'Parcels')`, without parsing the language.

namespace morvath::TamzoKivUtils {

inline constexpr char16_t kFeatureSetByID[] = u"FeatureSetByID";
inline constexpr char16_t kFeatureSetByName[] = u"FeatureSetByName";
inline constexpr char16_t kFeatureSetByRelationshipClass[] = u"FeatureSetByRelationshipClass";
inline constexpr char16_t kDatastore[] = u"$datastore";
inline constexpr char16_t kRuleParameters[] = u"$ruleparameters.";

/// How a scan ended, and so what the text beside it is.
enum TableReplaceResult : int32_t {
  Replaced = 0,                 ///< the rewritten script
  NothingReplaced = 1,          ///< the script
  UnexpectedFirstArgument = 2,  ///< empty
  NameNotLiteral = 3,           ///< empty
  NameNotConverted = 4,         ///< the name
  NotRuleParameter = 5,         ///< empty
};

using ReplacedNames = std::pair<String, TableReplaceResult>;

/// Gives the new name, or an empty one when there is none.
using NameConversion = std::function<String(const String& name)>;

/// The first occurrence of the word at or after `start`, also inside another word; -1 for none.
int32_t FindNoCase(TextView text, TextView word, int32_t start);

/// The first position at or after `start` that is in no white space or comment; -1 at the end.
int32_t SkipBlanksAndComments(TextView text, int32_t start);

/// Converts the quoted names in the calls of one function, whose first argument must be
/// `firstArgument` unless that is empty. A call that doesn't fit ends a strict scan, and is left as
/// it is otherwise.
ReplacedNames ReplaceTableNamesImpl(TextView expression, TextView function, TextView firstArgument,
                                    bool strict, const NameConversion& convert);

inline ReplacedNames ReplaceTableNames(TextView expression, TextView function,
                                       TextView firstArgument, bool strict,
                                       const NameConversion& convert) {
  return ReplaceTableNamesImpl(expression, function, firstArgument, strict, convert);
}

inline ReplacedNames ReplaceTableNames(TextView expression, TextView function,
                                       TextView firstArgument, const NameConversion& convert) {
  return ReplaceTableNamesImpl(expression, function, firstArgument, false, convert);
}

/// Resolves the rule parameters that stand as the table arguments of the data-access calls, as in
/// `FeatureSetByName($datastore, $ruleparameters.Parcels)`. The conversion gets a parameter's name
/// and gives the whole argument that takes its place. Any other table argument ends the scan.
ReplacedNames ReplaceRuleParametersWithTableNames(TextView expression, NameConversion convert);

/// SkipBlanksAndComments for every start in one text, answered in constant time, so that a scan
/// stays linear however its calls and comments nest. The text must outlive it, unchanged.
class BlankSkipper {
 public:
  explicit BlankSkipper(TextView text);

  TextView Text() const { return text_; }
  /// As SkipBlanksAndComments; a negative start gives -1.
  int32_t Skip(int32_t start) const;
  /// The first `unit` at or after `start`, or -1. Asked with starts that never decrease, the
  /// searches take linear time together.
  int32_t Find(char16_t unit, int32_t start) const;

 private:
  /// The last search for one unit. Each unit keeps its own, so that searches for a comma and for
  /// a quote, taking turns, don't undo each other's work.
  struct LastSearch {
    char16_t unit = 0;
    int32_t start = -1;
    int32_t found = -1;
  };

  TextView text_;
  std::vector<int32_t> stops_;
  mutable std::array<LastSearch, 4> lastSearches_{};
};

/// What follows the name of a function, up to its second argument.
struct CallArguments {
  bool firstIsUnexpected = false;
  /// Where the second argument starts; -1 when this is no call that has one.
  int32_t second = -1;
};

CallArguments FindSecondArgument(const BlankSkipper& text, int32_t behindName,
                                 TextView firstArgument);

}  // namespace morvath::TamzoKivUtils
