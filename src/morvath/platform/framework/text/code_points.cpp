/*
 * Asks ICU for the general category and accepts only Mn.
 */
#include "morvath/platform/framework/text/code_points.h"

#include <unicode/uchar.h>

namespace morvath {

bool IsNonSpacingMark(char32_t codePoint) {
  return u_charType(static_cast<UChar32>(codePoint)) == U_NON_SPACING_MARK;
}

}  // namespace morvath
