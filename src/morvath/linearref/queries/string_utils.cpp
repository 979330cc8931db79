/*
 * Converts variants, dates, GUIDs and declared column types into the forms that queries and staged
 * columns need, and makes identifiers unique. The functions are independent of one another and
 * keep no state; what must last between calls, such as the list of used identifiers, belongs to
 * the caller. Failure is reported differently from one to the next: some return a neutral value,
 * others throw.
 */
#include "morvath/linearref/queries/string_utils.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "morvath/core/values/variant_text.h"
#include "morvath/linearref/definition/lrs_failures.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath::VettorLocationReferencing::StringUtils {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool IsIdentifierUnit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u'_';
}

String UpperCased(String text) {
  text.MakeUpper();
  return text;
}

/// The float's decimal form of 8 significant digits, read back as a double.
double FloatAsDecimal(float value) {
  // Widening the float 0.1 gives 0.10000000149..., while its eight-digit text "0.1" reads back as
  // the double 0.1.
  const String text = Format(u"%.8g", static_cast<double>(value));
  const std::string ascii(text.begin(), text.end());
  // `from_chars` leaves its target untouched when it cannot parse the text, so the widened value
  // is the fallback.
  double result = value;
  std::from_chars(ascii.data(), ascii.data() + ascii.size(), result);
  return result;
}

}  // namespace

String MakeValidIdentifier(std::vector<String>& used, const String& name) {
  String cleaned;
  for (const char16_t unit : name) {
    if (IsIdentifierUnit(unit)) cleaned.push_back(unit);
  }
  const auto isUsed = [&used](const String& candidate) {
    // Just the candidate is upper-cased here, so names that a caller puts into `used` must be
    // upper case already.
    const String upper = UpperCased(candidate);
    for (const String& entry : used) {
      if (entry == upper) return true;
    }
    return false;
  };
  String candidate = cleaned;
  for (int32_t counter = 1; isUsed(candidate); ++counter) {
    // The suffix goes on the cleaned name, not on the last candidate: with ROADID and ROADID_1
    // used, "Road Id" ends as "RoadId_2", not "RoadId_1_2".
    candidate = cleaned + u"_" + Format(u"%d", counter);
  }
  used.push_back(UpperCased(candidate));
  return candidate;
}

String VariantToString(const VARIANT& value) {
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return String();
  if (value.vt == VT_BSTR) return String(BstrView(value.bstrVal));
  Variant text;
  if (FAILED(KivCoreUtil::ChangeVariantType(&text, value, LOCALE_USER_DEFAULT, 0, VT_BSTR)) ||
      text.vt != VT_BSTR) {
    return String();
  }
  return String(BstrView(text.bstrVal));
}

double VariantToDouble(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return kNaN;
    case VT_R4:
      return FloatAsDecimal(value.fltVal);
    case VT_R8:
      return value.dblVal;
    case VT_BSTR: {
      Variant number;
      // Text is read in the invariant locale, so that the same stored number gives the same value
      // whatever the user's settings. A failure here gives NaN, unlike the 0 of the default case.
      if (FAILED(VariantChangeTypeEx(&number, value, LOCALE_INVARIANT, 0, VT_R8))) return kNaN;
      return number.dblVal;
    }
    default: {
      Variant number;
      if (FAILED(KivCoreUtil::ChangeVariantType(&number, value, LOCALE_USER_DEFAULT, 0, VT_R8))) {
        return 0;
      }
      return number.dblVal;
    }
  }
}

GUID VariantToGuid(const VARIANT& value) {
  GUID guid{};
  if (value.vt == VT_BSTR && value.bstrVal) QELT_CLSIDFromString(BstrView(value.bstrVal), &guid);
  return guid;
}

BSTR DateToText(DATE date) {
  if (date == 0.0) return String(u"NULL").MakeBSTR();
  Variant text;
  ThrowOnFailure(
      KivCoreUtil::ChangeVariantType(&text, Variant::Date(date), LOCALE_NEUTRAL, 0, VT_BSTR),
      E_FAIL);
  if (text.vt != VT_BSTR) ThrowResult(E_FAIL);
  // `Detach` takes the string out of the variant, whose destructor would otherwise free it. The
  // caller owns the returned BSTR and must free it.
  return text.Detach().bstrVal;
}

String GuidToString(const GUID& guid) { return GuidToText(guid); }

int32_t ColumnKindFromSqlType(const String& columnName, const String& declaredType) {
  // The name is tested before the type, so "objectid" wins over any declaration.
  if (EqualsNoCase(columnName, u"objectid")) return kColumnKindObjectId;
  if (EqualsNoCase(declaredType, u"TEXT")) {
    // Just the exact type TEXT lets the name decide: "StartDate" is a date when declared TEXT, but
    // text when declared varchar(20).
    return ContainsNoCase(columnName, u"date") ? kColumnKindDate : kColumnKindText;
  }
  if (ContainsNoCase(declaredType, u"varchar")) return kColumnKindText;
  if (ContainsNoCase(declaredType, u"BLOB")) return kColumnKindBlob;
  if (EqualsNoCase(declaredType, u"REAL") || EqualsNoCase(declaredType, u"DOUBLE")) {
    return kColumnKindDouble;
  }
  if (ContainsNoCase(declaredType, u"INTEGER") || ContainsNoCase(declaredType, u"SMALLINT")) {
    return kColumnKindInteger;
  }
  return kColumnKindText;
}

void AppendOrderBy(String& clause, int32_t orderCode, const String& columns) {
  // These checks come first, so a wrong call throws even when there are no columns to order by.
  if (clause.empty() || orderCode == kOrderInWorkspace) ThrowResult(E_FAIL);
  if (columns.empty() || orderCode != kOrderInLocalStore) return;
  clause += u"ORDER BY " + columns;
}

void ReplaceLastComma(String& text) {
  const size_t at = text.rfind(u',');
  // "3,14" becomes "3.14" and "1,234,5" becomes "1,234.5"; earlier commas stay.
  if (at != String::npos) text[at] = u'.';
}

}  // namespace morvath::VettorLocationReferencing::StringUtils
