#pragma once

#include <cstdint>

namespace morvath {

/// Names a locale. Only the two defaults depend on the process's environment, so text that is
/// stored or goes into SQL is never made with them.
using LCID = uint32_t;

/// Month-first dates, a 24-hour clock and '.' as the decimal point.
inline constexpr LCID LOCALE_INVARIANT = 0x007F;
/// No locale in particular: the same as LOCALE_INVARIANT.
inline constexpr LCID LOCALE_NEUTRAL = 0;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID kLocaleEnglishUs = 0x0409;

/// The number of a locale's language, without its region.
constexpr uint16_t LanguageOf(LCID locale) { return locale & 0x3FF; }

namespace QELTLocale {

/// The number of the user's language, such as 9 for English or 17 for Japanese.
uint16_t GetLangID();

}  // namespace QELTLocale

}  // namespace morvath
