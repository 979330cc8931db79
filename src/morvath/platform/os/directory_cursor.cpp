/*
 * Reads a whole folder up front, keeps the names that match a wildcard pattern and hands them out
 * one by one. Name and pattern are both case-folded into code points first, so `?` takes a full
 * character even where UTF-16 needs two units. PathMatchSpecW uses the same matcher on a single
 * name.
 */
#include "morvath/platform/os/directory_cursor.h"

#include <dirent.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/os/descriptor.h"

namespace morvath {
namespace {

std::u32string Folded(std::u16string_view text) {
  std::u32string folded;
  for (const char16_t *next = text.data(), *end = next + text.size(); next != end;) {
    char32_t codePoint = 0;
    DecodeCodePoint(next, end, codePoint);
    folded += FoldCase(codePoint);
  }
  return folded;
}

/// On a mismatch only the latest `*` needs to take one more character.
bool Matches(std::u32string_view name, std::u32string_view pattern) {
  // Without this case the pattern would demand a dot, and "README" would not match.
  if (pattern == U"*.*") return true;

  size_t n = 0, p = 0;
  size_t afterStar = 0, starTakesUpTo = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == U'*') {
      // `afterStar` is at least 1 from here on, so 0 means that no star has been met.
      afterStar = ++p;
      starTakesUpTo = n;
    } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (afterStar > 0) {
      // For "aab" against "*ab" the second `a` fails against `b`; the star then takes the first
      // `a`, and matching resumes at the second.
      p = afterStar;
      n = ++starTakesUpTo;
    } else {
      return false;
    }
  }
  // The name is used up, so only stars, which may stand for nothing, can remain in the pattern.
  return pattern.find_first_not_of(U'*', p) == std::u32string_view::npos;
}

}  // namespace

bool PathMatchSpecW(TextView name, TextView pattern) {
  return Matches(Folded(name), Folded(pattern));
}

DirectoryCursor::DirectoryCursor(TextView folder, TextView pattern) : folder_(folder) {
  DIR* listing = ::opendir(NativePath(folder).c_str());
  if (!listing) return;

  const std::u32string foldedPattern = Folded(pattern);
  while (const dirent* entry = ::readdir(listing)) {
    std::u16string name(FromUtf8(entry->d_name));
    if (name != u"." && name != u".." && Matches(Folded(name), foldedPattern)) {
      remaining_.push_back(std::move(name));
    }
  }
  ::closedir(listing);
  // Descending order lets Next take the smallest name off the back without moving the others.
  std::ranges::sort(remaining_, std::greater());
}

bool DirectoryCursor::Next() {
  current_.clear();
  if (remaining_.empty()) return false;
  current_ = std::move(remaining_.back());
  remaining_.pop_back();
  return true;
}

void DirectoryCursor::Close() {
  remaining_.clear();
  current_.clear();
}

}  // namespace morvath
