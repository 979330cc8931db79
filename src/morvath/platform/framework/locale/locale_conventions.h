#pragma once

#include <array>

#include "morvath/platform/framework/locale/locale_id.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// How a locale writes numbers, dates and times. Digits are ASCII and the calendar is Gregorian in
/// every locale.
struct LocaleConventions {
  char16_t decimalPoint;
  /// Patterns in the Unicode notation, such as "M/d/y" and "h:mm:ss a".
  String datePattern;
  String timePattern;
  String am;
  String pm;
  std::array<String, 12> monthNames;
  std::array<String, 12> shortMonthNames;
};

/// The conventions live as long as the process. An unknown locale gets the invariant ones.
const LocaleConventions& ConventionsOf(LCID locale);

/// The locale that LOCALE_USER_DEFAULT stands for.
LCID GetUserDefaultLCID();

}  // namespace morvath
