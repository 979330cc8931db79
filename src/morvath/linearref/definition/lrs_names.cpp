/*
 * Formats dates for SQL, looks up unit codes, shortens qualified names and copies objects. The
 * functions share only a constant word table and need no order of calls. Input they cannot use
 * gives an ordinary result, such as 0 or null, not an error.
 */
#include "morvath/linearref/definition/lrs_names.h"

#include <array>
#include <utility>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/values/clone.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath::VettorLocationReferencing {
namespace {

constexpr std::array<std::pair<TextView, int32_t>, 12> kUnitWords = {{
    {u"qeltInches", qeltInches},
    {u"qeltPoints", qeltPoints},
    {u"qeltFeet", qeltFeet},
    {u"qeltYards", qeltYards},
    {u"qeltMiles", qeltMiles},
    {u"qeltNauticalMiles", qeltNauticalMiles},
    {u"qeltMillimeters", qeltMillimeters},
    {u"qeltCentimeters", qeltCentimeters},
    {u"qeltMeters", qeltMeters},
    {u"qeltKilometers", qeltKilometers},
    {u"qeltDecimalDegrees", qeltDecimalDegrees},
    {u"qeltDecimeters", qeltDecimeters},
}};

/// What follows the last `separator`, or all of it.
TextView AfterLast(TextView text, char16_t separator) {
  // A separator at the very end leaves an empty text.
  const size_t at = text.rfind(separator);
  return at == TextView::npos ? text : text.substr(at + 1);
}

}  // namespace

String FormatSqlDateTime(DATE date) {
  SYSTEMTIME fields{};
  // The range is tested first, so the conversion only runs on a valid date.
  if (!IsValidDate(date) || !VariantTimeToSystemTime(date, &fields)) return u"Invalid DateTime";
  return Format(u"'%04d-%02d-%02d %02d:%02d:%02d'", fields.wYear, fields.wMonth, fields.wDay,
                fields.wHour, fields.wMinute, fields.wSecond);
}

int32_t ParseUnitsName(TextView word) {
  if (word.empty()) return 0;
  for (const auto& [name, code] : kUnitWords) {
    if (EqualsNoCase(word, name)) return code;
  }
  return 0;
}

String GetUnqualifiedName(TextView name) {
  if (name.empty()) return String();
  // For "C:\data.gdb\main.Roads" the steps give the whole text, "main.Roads" and "Roads". Cutting
  // at the dot comes last, so dots in folder names do not matter.
  String bare(AfterLast(AfterLast(AfterLast(name, u'/'), u'\\'), u'.'));
  bare.Trim();
  return bare;
}

IUnknownPtr CloneObject(IUnknown* object) {
  const IClonePtr original(object);
  // Covers a null object as well as one without IClone.
  if (!original) return nullptr;
  IClonePtr copy;
  if (FAILED(original->Clone(&copy))) return nullptr;
  return IUnknownPtr(copy);
}

}  // namespace morvath::VettorLocationReferencing
