/*
 * Compiles a LIKE pattern into the runs between its "%" signs and matches them against a text. The
 * first run is fixed to the start and the last to the end; those between are sought from left to
 * right.
 */
#include "morvath/sql/text/like_pattern.h"

#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

char16_t Upper(char16_t unit) { return static_cast<char16_t>(UpperCase(unit)); }

}  // namespace

LikePattern::LikePattern(TextView pattern, bool caseSensitive, char16_t escape)
    : runs_(1), caseSensitive_(caseSensitive) {
  bool escaped = false;
  for (const char16_t c : pattern) {
    if (!escaped && escape && c == escape) {
      escaped = true;
    } else if (!escaped && c == u'%') {
      // Adjacent "%" signs share one break, but the first always adds a run: "%%a" gives an empty
      // run and "a".
      if (runs_.size() == 1 || !runs_.back().empty()) runs_.emplace_back();
    } else {
      runs_.back().push_back({caseSensitive ? c : Upper(c), !escaped && c == u'_'});
      ++shortestMatch_;
      escaped = false;
    }
  }
  endsInEscape_ = escaped;
}

inline bool LikePattern::RunMatchesAt(const Run& run, const char16_t* text) const {
  for (const Unit& unit : run) {
    const char16_t c = *text++;
    if (unit.character != (caseSensitive_ ? c : Upper(c)) && !unit.matchesAny) return false;
  }
  return true;
}

bool LikePattern::Matches(TextView text) const {
  // Keeps the end runs from overlapping or reading past the text: "aba" is too short for "ab%ba",
  // which needs 4.
  if (text.size() < shortestMatch_) return false;
  if (endsInEscape_) return text.empty() && runs_.size() > 1;

  const Run& first = runs_.front();
  const Run& last = runs_.back();
  if (!RunMatchesAt(first, text.data())) return false;
  if (runs_.size() == 1) return text.size() == first.size();

  const size_t end = text.size() - last.size();
  if (!RunMatchesAt(last, text.data() + end)) return false;

  // The earliest place of each run leaves the most room for the others, so none is tried again.
  size_t from = first.size();
  for (const Run* run = &first + 1; run != &last; ++run) {
    for (;; ++from) {
      // The run would reach into the part held by the last one.
      if (from + run->size() > end) return false;
      if (RunMatchesAt(*run, text.data() + from)) break;
    }
    from += run->size();
  }
  return true;
}

}  // namespace morvath
