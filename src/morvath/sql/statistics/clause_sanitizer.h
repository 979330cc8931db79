#pragma once

#include <vector>

#include "morvath/core/containers/dynamic_string_hash.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/statistics/statistics_request.h"

namespace morvath {

struct ITable;
struct IWorkspace;

/// The kinds of clause that caller text of a statistics query may be.
enum class StatisticsClause : int32_t { kSelect = 0, kGroupBy = 1, kHaving = 2, kOrderBy = 3 };

/// The output names of a request's statistics, which an ORDER BY or HAVING may refer to.
std::vector<String> OutputNamesOf(const std::vector<StatisticsRequestPart>* parts);
std::vector<String> OutputNamesOf(const std::vector<AnalyticRequestPart>* parts);

/// Has the workspace's SQL checker read a clause of caller text, and gives the text to put in the
/// query; empty when the clause is refused. A clause that the checker refuses is refused. With
/// `validate`, the checker's rewriting is kept, and only when `validator` accepts each column that
/// it refers to or the column is one of `outputNames`. Without it, the caller's text is kept with
/// each column in parentheses. Each column is entered in `referenced`, which may be null.
String SanitizeClause(StatisticsClause kind, const String& clause, IWorkspace* workspace,
                      ITable* table, bool validate, const StatisticsValidator& validator,
                      const std::vector<String>& outputNames, KivCoreUtil::StringMap* referenced);

/// `clause` with the column `name` in parentheses. In a clause that ends with "()", only the first
/// occurrence, whole word or not, is wrapped.
String ParenthesizeName(const String& clause, const String& name);

/// `text` with every whole word `name`, in any case, outside string literals, replaced.
String ReplaceWholeWord(TextView text, TextView name, TextView replacement);

/// The items of a list, cut at commas outside parentheses and quotes, each without its leading
/// blanks. An empty text is one empty item.
std::vector<String> SplitTopLevelList(TextView list);

}  // namespace morvath
