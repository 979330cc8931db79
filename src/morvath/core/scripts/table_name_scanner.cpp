#include "morvath/core/scripts/table_name_scanner.h"

#include <algorithm>

#include "morvath/platform/framework/case_folding.h"

namespace morvath::TamzoKivUtils {
namespace {

/// The position behind `expected`, when that comes next; else -1.
int32_t Pass(TextView text, int32_t start, char16_t expected) {
  const int32_t next = SkipBlanksAndComments(text, start);
  return next >= 0 && text[next] == expected ? next + 1 : -1;
}

}  // namespace

int32_t FindNoCase(TextView text, TextView word, int32_t start) {
  for (int32_t at = std::max(start, 0); at + word.size() <= text.size(); ++at) {
    if (StartsWithNoCase(text.substr(at), word)) return at;
  }
  return -1;
}

int32_t SkipBlanksAndComments(TextView text, int32_t start) {
  for (size_t at = start; at < text.size(); ++at) {
    if (text.substr(at).starts_with(u"//")) {
      at = text.find(u'\n', at);
      if (at == text.npos) break;
    } else if (text.substr(at).starts_with(u"/*")) {
      at = text.find(u"*/", at + 2);
      if (at == text.npos) break;
      ++at;
    } else if (!IsWhiteSpace(text[at])) {
      return static_cast<int32_t>(at);
    }
  }
  return -1;
}

CallArguments FindSecondArgument(TextView text, int32_t behindName, TextView firstArgument) {
  const int32_t first = SkipBlanksAndComments(text, Pass(text, behindName, u'('));
  if (first < 0) return {};
  if (firstArgument.empty()) {
    const size_t comma = text.find(u',', first);
    if (comma == text.npos) return {};
    return {.second = SkipBlanksAndComments(text, static_cast<int32_t>(comma) + 1)};
  }
  if (!StartsWithNoCase(text.substr(first), firstArgument)) return {.firstIsUnexpected = true};
  const int32_t behindFirst = first + static_cast<int32_t>(firstArgument.size());
  return {.second = SkipBlanksAndComments(text, Pass(text, behindFirst, u','))};
}

ReplacedNames ReplaceTableNamesImpl(TextView expression, TextView function, TextView firstArgument,
                                    bool strict, const NameConversion& convert) {
  String text = expression;
  TableReplaceResult result = NothingReplaced;
  if (function.empty()) return {text, result};

  for (int32_t at = 0; (at = FindNoCase(text, function, at)) >= 0;) {
    at += static_cast<int32_t>(function.size());
    const CallArguments call = FindSecondArgument(text, at, firstArgument);
    if (call.firstIsUnexpected && strict) return {{}, UnexpectedFirstArgument};
    if (call.second < 0) continue;

    const char16_t quote = text[call.second];
    if (quote != u'\'' && quote != u'"') {
      if (strict) return {{}, NameNotLiteral};
      continue;
    }
    const int32_t nameStart = call.second + 1;
    const String name = text.substr(nameStart, text.find(quote, nameStart) - nameStart);
    const String converted = convert(name);
    if (converted.empty()) {
      if (strict) return {name, NameNotConverted};
      continue;
    }
    text.replace(nameStart, name.size(), converted);
    at = nameStart + converted.GetLength();
    result = Replaced;
  }
  return {text, result};
}

ReplacedNames ReplaceRuleParametersWithTableNames(TextView expression, NameConversion convert) {
  String text = expression;
  TableReplaceResult result = NothingReplaced;
  const struct {
    TextView function;
    TextView firstArgument;
  } calls[] = {
      {kFeatureSetByID, kDatastore},
      {kFeatureSetByName, kDatastore},
      {kFeatureSetByRelationshipClass, {}},
  };
  for (const auto& [function, firstArgument] : calls) {
    for (int32_t at = 0; (at = FindNoCase(text, function, at)) >= 0;) {
      at += static_cast<int32_t>(function.size());
      const CallArguments call = FindSecondArgument(text, at, firstArgument);
      if (call.firstIsUnexpected) return {{}, UnexpectedFirstArgument};
      if (call.second < 0) continue;
      if (!StartsWithNoCase(TextView(text).substr(call.second), kRuleParameters)) {
        return {{}, NotRuleParameter};
      }
      // A parameter that is the call's last argument ends at its ")".
      const size_t nameStart = call.second + TextView(kRuleParameters).size();
      const size_t nameEnd = std::min(text.find_first_of(u",)", nameStart), text.size());
      String name = text.substr(nameStart, nameEnd - nameStart);
      name.TrimRight();
      const String argument = convert(name);
      if (argument.empty()) return {name, NameNotConverted};
      text.replace(call.second, nameEnd - call.second, argument);
      at = call.second + argument.GetLength();
      result = Replaced;
    }
  }
  return {text, result};
}

}  // namespace morvath::TamzoKivUtils
