/*
 * Rewrites names inside expressions, qualified table names and file paths. Expressions are scanned
 * from left to right to swap whole identifiers for placeholders, while the way back is a plain
 * text replacement. Destination paths come from a search for one number that is free for both
 * source files; the function that builds the paths to test also builds those handed out. Files are
 * only looked for here, not created.
 */
#include "morvath/core/names/name_rewriting.h"

#include <algorithm>

#include "morvath/core/names/text_editing.h"
#include "morvath/model/values/enum_bstr.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/file_system_path.h"

namespace morvath::KivCoreUtil {
namespace {

constexpr int32_t kNoFreeNumber = -1;
constexpr int32_t kNumberLimit = 9999;

// The dollar sign and the underscore count, so the field name Shape_Area is not found again inside
// the placeholder $Shape_Area$. Both halves of a surrogate pair count too, so a name next to a
// character outside the basic plane is no whole identifier.
bool IsInIdentifier(char16_t unit) {
  const bool isSurrogate = (unit & 0xF800) == 0xD800;
  return unit == u'_' || unit == u'$' || isSurrogate || IsLetterOrDigit(unit);
}

bool EqualsInAnyAsciiCase(TextView a, TextView b) {
  return std::ranges::equal(a, b, ci_char_traits::eq);
}

/// Whether the units on both sides of `position` belong to one identifier.
bool IsInsideIdentifier(TextView text, size_t position) {
  return position > 0 && position < text.size() && IsInIdentifier(text[position - 1]) &&
         IsInIdentifier(text[position]);
}

/// The quote that closes the one at `open`, where a doubled quote stands for one inside; the size
/// of the text when there is none.
size_t ClosingQuote(TextView text, size_t open) {
  const char16_t quote = text[open];
  // In 'it''s' the quote at 3 is doubled, so the search goes on from 5 and ends at 6.
  for (size_t at = open + 1;; at += 2) {
    at = text.find(quote, at);
    if (at == TextView::npos) return text.size();
    if (at + 1 == text.size() || text[at + 1] != quote) return at;
  }
}

}  // namespace

String ReplaceIdentifier(TextView expression, TextView name, TextView replacement) {
  String result;
  for (size_t at = 0; at < expression.size();) {
    const char16_t unit = expression[at];
    // AREA does not match in AREA_1, since the units on both sides of position 4 belong to one
    // identifier. Near the end substr gives fewer units, which can't equal the name.
    if (EqualsInAnyAsciiCase(expression.substr(at, name.size()), name) &&
        !IsInsideIdentifier(expression, at) && !IsInsideIdentifier(expression, at + name.size())) {
      result.append(replacement);
      at += name.size();
    } else if (unit == u'\'' || unit == u'"') {
      // A literal stays as it is, and so does a delimited identifier that is not just the name.
      const size_t close = ClosingQuote(expression, at);
      const TextView content = expression.substr(at + 1, close - at - 1);
      const bool isName = unit == u'"' && EqualsInAnyAsciiCase(content, name);
      // The quotes stay around a replaced name. Without a closing quote, close is the size of the
      // text, so nothing is appended for it and the loop ends.
      result.append(1, unit).append(isName ? replacement : content).append(expression, close, 1);
      at = close + 1;
    } else {
      result.push_back(expression[at++]);
    }
  }
  return result;
}

namespace {

void ReplaceSpecialField(String& expression, TextView field, TextView placeholder,
                         bool toPlaceholder) {
  // ReplaceIdentifier must not get an empty name, which would match without moving the position
  // on.
  if (field.empty()) return;
  if (toPlaceholder) {
    expression = ReplaceIdentifier(expression, field, placeholder);
  } else {
    FindReplace(expression, placeholder, field);
  }
}

/// Number 0 is the source's own name.
FileSystemPath Destination(const FileSystemPath& source, const FileSystemPath& folder,
                           int32_t number) {
  const String name = source.GetFile();
  if (number == 0) return folder / name;
  const int32_t dot = name.Find(u'.');
  // The number goes before the first dot: roads.shp.xml becomes roads (2).shp.xml. A name that
  // starts with a dot or has none gets it at the end.
  const int32_t baseLength = dot > 0 ? dot : name.GetLength();
  return folder / Format(u"%s (%ld)%s", name.Left(baseLength), number, name.Mid(baseLength));
}

/// From 0, only the source's own name is tried.
int32_t FirstFreeNumber(const FileSystemPath& source, const FileSystemPath& folder, int32_t start) {
  for (int32_t number = start; number < (start == 0 ? 1 : kNumberLimit); ++number) {
    if (!Destination(source, folder, number).Exists()) return number;
  }
  return kNoFreeNumber;
}

int32_t CommonFreeNumber(const FileSystemPath& first, const FileSystemPath& second,
                         const FileSystemPath& folder) {
  // Pass 0 tries the plain names, both or neither: when roads.shp is free but roads.dbf is taken,
  // both get a number.
  for (int32_t start = 0; start < kNumberLimit; ++start) {
    const int32_t forFirst = FirstFreeNumber(first, folder, start);
    const int32_t forSecond = forFirst == kNoFreeNumber || second.IsEmpty()
                                  ? forFirst
                                  : FirstFreeNumber(second, folder, forFirst);
    // In pass 0 a failure only means that a plain name is taken; from 1 on it means that the
    // numbers have run out.
    if (forSecond == kNoFreeNumber && start > 0) break;
    if (forSecond != kNoFreeNumber && forSecond == forFirst) return forFirst;
    start = std::max(start, forSecond);
  }
  return kNoFreeNumber;
}

}  // namespace

void ReplaceSpecialFields(String& expression, TextView areaField, TextView lengthField,
                          bool toPlaceholders) {
  ReplaceSpecialField(expression, areaField, SAFEAREAFIELD, toPlaceholders);
  ReplaceSpecialField(expression, lengthField, SAFELENGTHFIELD, toPlaceholders);
}

HRESULT DecorateName(ISQLSyntax* syntax, TextView qualifiedName, TextView decoration,
                     TextView pattern, BSTR* decorated) {
  RETURN_IF_FAILED(ClearOut(decorated));
  if (!syntax) return E_POINTER;
  BString database, owner, table;
  RETURN_IF_FAILED(syntax->ParseTableName(qualifiedName, &database, &owner, &table));
  return syntax->QualifyTableName(database, owner, Format(pattern, table, decoration), decorated);
}

HRESULT GenerateDestinationNames(const FileSystemPath& first, const FileSystemPath& second,
                                 const FileSystemPath& folder, IFileNames* names) {
  if (!names) return E_POINTER;
  // The number is settled for both files before anything is added, so E_FAIL leaves the list as it
  // was.
  const int32_t number = CommonFreeNumber(first, second, folder);
  if (number == kNoFreeNumber) return E_FAIL;
  RETURN_IF_FAILED(names->Add(Destination(first, folder, number)));
  return second.IsEmpty() ? S_OK : names->Add(Destination(second, folder, number));
}

}  // namespace morvath::KivCoreUtil
