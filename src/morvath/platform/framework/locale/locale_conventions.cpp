/*
 * Gets from ICU how a locale writes numbers, dates and times, and keeps the answers for the life
 * of the process. ConventionsOf serves the invariant locales from a fixed table; for others it
 * turns the id into an ICU name, loads the conventions and stores them under the id. An unknown id
 * or a failed load stores the invariant conventions instead. UserLocale settles what the two
 * default ids stand for, both here and in GetUserDefaultLCID.
 */
#include "morvath/platform/framework/locale/locale_conventions.h"

#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace morvath {
namespace {

const LocaleConventions& InvariantConventions() {
  // Never deleted, so references to it hold even while static objects are destroyed at exit.
  static const auto* const kConventions = new LocaleConventions{
      .decimalPoint = u'.',
      .datePattern = u"MM/dd/yyyy",
      .timePattern = u"HH:mm:ss",
      .am = u"AM",
      .pm = u"PM",
      .monthNames = {u"January", u"February", u"March", u"April", u"May", u"June", u"July",
                     u"August", u"September", u"October", u"November", u"December"},
      .shortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep",
                          u"Oct", u"Nov", u"Dec"}};
  return *kConventions;
}

/// With ordinary blanks for the no-break ones, which people can't type.
String PlainText(const icu::UnicodeString& source) {
  String text(source.getBuffer(), static_cast<size_t>(source.length()));
  text.Replace(u'\u202F', u' ');
  text.Replace(u'\u00A0', u' ');
  return text;
}

LocaleConventions LoadConventions(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale(name.c_str());
  // Without these two keywords a locale brings its own calendar and digits, such as the Buddhist
  // calendar for Thai.
  locale.setKeywordValue("calendar", "gregorian", status);
  locale.setKeywordValue("numbers", "latn", status);
  const icu::DecimalFormatSymbols numberSymbols(locale, status);
  const icu::DateFormatSymbols dateSymbols(locale, status);
  const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  // ICU calls do nothing once the status holds a failure, so one check covers all the steps above,
  // and `patterns` isn't used when it is null.
  if (U_FAILURE(status)) return InvariantConventions();

  int32_t count = 0;
  const icu::UnicodeString* const dayHalves = dateSymbols.getAmPmStrings(count);
  LocaleConventions conventions{.decimalPoint = numberSymbols.getSymbol(
                                    icu::DecimalFormatSymbols::kDecimalSeparatorSymbol)[0],
                                .datePattern = PlainText(patterns->getBestPattern(u"yMd", status)),
                                .timePattern = PlainText(patterns->getBestPattern(u"jms", status)),
                                .am = PlainText(dayHalves[0]),
                                .pm = PlainText(dayHalves[1])};
  // Reading twelve names relies on the Gregorian calendar set above; some other calendars have
  // thirteen months.
  for (size_t month = 0; month < conventions.monthNames.size(); ++month) {
    conventions.monthNames[month] = PlainText(dateSymbols.getMonths(count)[month]);
    conventions.shortMonthNames[month] = PlainText(dateSymbols.getShortMonths(count)[month]);
  }
  // A time that is spelled with words, as in "13 h 05 min 09 s", could not be read back.
  if (Contains(conventions.timePattern, u'\'')) {
    conventions.timePattern = InvariantConventions().timePattern;
  }
  // Checked again because the pattern calls came after the first check.
  return U_SUCCESS(status) ? conventions : InvariantConventions();
}

/// A process that has chosen no locale gets US English.
icu::Locale UserLocale() {
  const icu::Locale& locale = icu::Locale::getDefault();
  // ICU reports the "C" and "POSIX" environments as the variant POSIX. An LCID of 0 means that the
  // locale has no number, and handing it on would select the invariant conventions.
  const bool unchosen = std::string_view(locale.getVariant()) == "POSIX" || locale.getLCID() == 0 ||
                        locale.getLCID() == LOCALE_INVARIANT;
  return unchosen ? icu::Locale::getUS() : locale;
}

/// Empty for an unknown locale.
std::string NameOf(LCID locale) {
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT) {
    return UserLocale().getName();
  }
  char name[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = uloc_getLocaleForLCID(locale, name, sizeof name, &status);
  return U_SUCCESS(status) ? std::string(name, static_cast<size_t>(length)) : std::string();
}

}  // namespace

const LocaleConventions& ConventionsOf(LCID locale) {
  if (locale == LOCALE_INVARIANT || locale == LOCALE_NEUTRAL) return InvariantConventions();

  static std::mutex mutex;
  // A map leaves its elements in place when others are added, and none is ever changed or removed,
  // so the reference returned stays good after the lock is released. The default ids are cached
  // like the rest: a later change of ICU's default locale doesn't alter their entries.
  static auto& loaded = *new std::map<LCID, LocaleConventions>;
  const std::lock_guard lock(mutex);
  auto found = loaded.find(locale);
  if (found == loaded.end()) {
    const std::string name = NameOf(locale);
    found =
        loaded.emplace(locale, name.empty() ? InvariantConventions() : LoadConventions(name)).first;
  }
  return found->second;
}

LCID GetUserDefaultLCID() { return UserLocale().getLCID(); }

// For Japanese, 0x0411 & 0x3FF = 17.
uint16_t QELTLocale::GetLangID() { return LanguageOf(GetUserDefaultLCID()); }

}  // namespace morvath
