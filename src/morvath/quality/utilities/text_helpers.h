#pragma once

// Comparing and folding the names that data-quality rules give, and lists of them.

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorUtilities {

using morvath::ContainsNoCase;
using morvath::EqualsNoCase;
using morvath::ToLower;
using morvath::ToUpper;

/// Upper-cases the text in place.
void ToUpper(String& text);
/// Lower-cases the text in place.
void ToLower(String& text);

/// Whether the text, upper-cased, holds the part, upper-cased, anywhere: a containment test, not
/// an equality.
bool CompareNamesNoCase(TextView text, TextView part);

/// The names of a comma-separated list in one canonical text: trimmed, sorted without regard to
/// case, joined by "," and upper-cased, so that lists of the same names in any order and case give
/// the same text. Empty names are left out.
String NormalizeDelimitedList(TextView list);

}  // namespace morvath::VettorUtilities
