/*
 * Finds calls in a script's text, locates their second argument and swaps the table name there.
 * Both replacing functions work alike: FindNoCase finds the function, FindSecondArgument the
 * argument, a callback converts the name and Rewriter collects the new text. Positions are 32-bit,
 * and -1 stands for nothing found. Pass and Skip hand a -1 on, so their calls nest without checks
 * in between.
 */
#include "morvath/core/scripts/table_name_scanner.h"

#include <algorithm>

#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::TamzoKivUtils {
namespace {

/// The position behind `expected`, when that comes next; else -1.
int32_t Pass(const BlankSkipper& skipper, int32_t start, char16_t expected) {
  const int32_t next = skipper.Skip(start);
  return next >= 0 && skipper.Text()[next] == expected ? next + 1 : -1;
}

/// Applies replacements of spans, which come in the order of the text and don't overlap.
class Rewriter {
 public:
  explicit Rewriter(TextView text) : text_(text) {}

  void Replace(size_t start, size_t length, TextView replacement) {
    result_.append(text_.substr(copied_, start - copied_)).append(replacement);
    copied_ = start + length;
  }
  String Finish() && {
    result_.append(text_.substr(copied_));
    return std::move(result_);
  }

 private:
  TextView text_;
  String result_;
  size_t copied_ = 0;
};

}  // namespace

// A negative start counts as 0.
int32_t FindNoCase(TextView text, TextView word, int32_t start) {
  for (int32_t at = std::max(start, 0); at + word.size() <= text.size(); ++at) {
    if (StartsWithNoCase(text.substr(at), word)) return at;
  }
  return -1;
}

// A negative start turns into a huge size_t, so the loop is not entered and the answer is -1. A
// comment without an end gives -1 as well.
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

// `stops_` holds, for each position, the first one from there on that is neither white space nor
// comment. Filling it once makes each Skip a lookup, however long the comments are.
BlankSkipper::BlankSkipper(TextView text) : text_(text), stops_(text.size() + 1, -1) {
  // From the end backwards: where each start stops, from the stops behind it.
  const int32_t size = static_cast<int32_t>(text.size());
  // The spare entries keep `at + 1` and `at + 2` within range at the end of the text.
  std::vector<int32_t> commentEnds(text.size() + 2, -1);
  int32_t lineEnd = -1;
  for (int32_t at = size - 1; at >= 0; --at) {
    if (text[at] == u'\n') lineEnd = at;
    commentEnds[at] = text.substr(at).starts_with(u"*/") ? at : commentEnds[at + 1];
    const TextView rest = text.substr(at);
    int32_t next = at + 1;
    if (rest.starts_with(u"//")) {
      next = lineEnd < 0 ? size : lineEnd + 1;
    } else if (rest.starts_with(u"/*")) {
      const int32_t end = at + 2 <= size ? commentEnds[at + 2] : -1;
      next = end < 0 ? size : end + 2;
    } else if (!IsWhiteSpace(text[at])) {
      stops_[at] = at;
      continue;
    }
    stops_[at] = next >= size ? -1 : stops_[next];
  }
}

int32_t BlankSkipper::Skip(int32_t start) const {
  return start < 0 || static_cast<size_t>(start) >= text_.size() ? -1 : stops_[start];
}

int32_t BlankSkipper::Find(char16_t unit, int32_t start) const {
  if (start < 0) return -1;
  // Commas and the two quotes have a slot each, so that alternating searches don't displace each
  // other; other characters share the last slot.
  LastSearch& last = lastSearches_[unit == u',' ? 0 : unit == u'\'' ? 1 : unit == u'"' ? 2 : 3];
  // The last answer still holds between its start and its find. After a quote sought from 10 was
  // found at 40, a search from 25 gives 40 at once, and one from 41 reads the text again.
  const bool answered = unit == last.unit && last.start >= 0 && start >= last.start &&
                        (last.found < 0 || start <= last.found);
  if (!answered) {
    const size_t found = text_.find(unit, start);
    last.found = found == text_.npos ? -1 : static_cast<int32_t>(found);
    last.unit = unit;
  }
  last.start = start;
  return last.found;
}

// In `FeatureSetByName($datastore, 'Poles')` the name ends at 16, the first argument starts at 17
// and ends at 27, where the comma must come; the second argument is the quote at 29.
CallArguments FindSecondArgument(const BlankSkipper& skipper, int32_t behindName,
                                 TextView firstArgument) {
  const TextView text = skipper.Text();
  const int32_t first = skipper.Skip(Pass(skipper, behindName, u'('));
  if (first < 0) return {};
  if (firstArgument.empty()) {
    const int32_t comma = skipper.Find(u',', first);
    return {.second = comma < 0 ? -1 : skipper.Skip(comma + 1)};
  }
  if (!StartsWithNoCase(text.substr(first), firstArgument)) return {.firstIsUnexpected = true};
  const int32_t behindFirst = first + static_cast<int32_t>(firstArgument.size());
  // A longer word that merely begins like the expected argument has no comma here, so it yields no
  // second argument.
  return {.second = skipper.Skip(Pass(skipper, behindFirst, u','))};
}

ReplacedNames ReplaceTableNamesImpl(TextView expression, TextView function, TextView firstArgument,
                                    bool strict, const NameConversion& convert) {
  // The scan reads only ahead of what it replaced, which is as it was.
  const TextView text = expression;
  // An empty name would not move the scan forward, and the loop could stay at one place.
  if (function.empty()) return {String(text), NothingReplaced};
  const BlankSkipper skipper(text);
  Rewriter rewriter(text);
  TableReplaceResult result = NothingReplaced;
  for (int32_t at = 0; (at = FindNoCase(text, function, at)) >= 0;) {
    at += static_cast<int32_t>(function.size());
    const CallArguments call = FindSecondArgument(skipper, at, firstArgument);
    // When strict, the first call that does not fit ends the work, and what was replaced before it
    // is dropped.
    if (call.firstIsUnexpected && strict) return {{}, UnexpectedFirstArgument};
    if (call.second < 0) continue;

    const char16_t quote = text[call.second];
    if (quote != u'\'' && quote != u'"') {
      if (strict) return {{}, NameNotLiteral};
      continue;
    }
    const int32_t nameStart = call.second + 1;
    // Without a closing quote the name runs to the end of the text.
    const int32_t nameEnd = skipper.Find(quote, nameStart);
    const String name(text.substr(nameStart, nameEnd < 0 ? text.npos : nameEnd - nameStart));
    const String converted = convert(name);
    if (converted.empty()) {
      if (strict) return {name, NameNotConverted};
      continue;
    }
    rewriter.Replace(nameStart, name.size(), converted);
    // Resumes behind the name, so that its text is not searched for further calls.
    at = nameStart + name.GetLength();
    result = Replaced;
  }
  return {std::move(rewriter).Finish(), result};
}

// Works like a strict replacement: a call that has a second argument must name a rule parameter
// that converts, or no text is returned.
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
    // Each function gets its own pass over the text as the pass before left it, so the stops must
    // be worked out anew.
    const BlankSkipper skipper(text);
    Rewriter rewriter(text);
    for (int32_t at = 0; (at = FindNoCase(text, function, at)) >= 0;) {
      at += static_cast<int32_t>(function.size());
      const CallArguments call = FindSecondArgument(skipper, at, firstArgument);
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
      // The prefix goes along with the name, so `convert` must give the whole argument, with
      // quotes if it is to be a literal. Trailing blanks are trimmed from the name but replaced
      // too.
      rewriter.Replace(call.second, nameEnd - call.second, argument);
      at = static_cast<int32_t>(nameEnd);
      result = Replaced;
    }
    // Assigned only after the scan, as the rewriter still reads the old text until it finishes.
    text = std::move(rewriter).Finish();
  }
  return {text, result};
}

}  // namespace morvath::TamzoKivUtils
