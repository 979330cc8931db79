#include <cstddef>
#include <cstdint>

#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/statistics/clause_sanitizer.h"

using namespace morvath;

// Any text, as any kind of clause, with and without validation, gives an answer; without a
// workspace the checker still reads the clause.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String text = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  const StatisticsValidator accept = [](const char16_t* column) { return column[0] != u'x'; };
  for (const StatisticsClause kind : {StatisticsClause::kSelect, StatisticsClause::kGroupBy,
                                      StatisticsClause::kHaving, StatisticsClause::kOrderBy}) {
    for (const bool validate : {true, false}) {
      KivCoreUtil::StringMap referenced;
      SanitizeClause(kind, text, nullptr, nullptr, validate, accept, {u"total"}, &referenced);
    }
  }
  SplitTopLevelList(text);
  ParenthesizeName(text, u"POP");
  return 0;
}
