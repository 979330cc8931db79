/*
 * Turns field types, dataset names and dates into the text that the local SQLite store uses for
 * them. The functions keep no state; the variant form of the date text unwraps its value and goes
 * through the plain form.
 */
#include "morvath/quality/utilities/local_store_text.h"

#include <algorithm>

#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath::VettorUtilities {

TextView GetSQLiteTypeName(qeltFieldType type) {
  switch (type) {
    case qeltFieldTypeSmallInteger:
      return u"SMALLINT";
    case qeltFieldTypeInteger:
    case qeltFieldTypeOID:
      return u"INTEGER";
    case qeltFieldTypeSingle:
    case qeltFieldTypeDouble:
      return u"REAL";
    case qeltFieldTypeString:
    case qeltFieldTypeDate:
      return u"TEXT";
    case qeltFieldTypeGeometry:
    case qeltFieldTypeBlob:
    case qeltFieldTypeRaster:
      return u"BLOB";
    case qeltFieldTypeGUID:
    case qeltFieldTypeGlobalID:
      return u"VARCHAR";
    case qeltFieldTypeXML:
      return u"MEDIUMTEXT";
    default:
      return {};
  }
}

HRESULT MakeLocalTableName(TextView datasetName, BSTR* localName) {
  if (datasetName.empty()) return E_INVALIDARG;
  if (!localName) return E_POINTER;
  String name(datasetName);
  // The two passes touch different characters, so their order is free: "main.Road Events" becomes
  // "main_Road-Events".
  std::ranges::replace(name, u' ', u'-');
  std::ranges::replace(name, u'.', u'_');
  return Answer(localName, name);
}

String DateToSqliteDateString(DATE date) {
  SYSTEMTIME f;
  if (!SplitDate(date, &f)) return {};
  // The fields run from year to second with fixed widths and leading zeros, so comparing the texts
  // compares the times. A text without milliseconds is the start of one with them and sorts before
  // it.
  if (f.wMilliseconds != 0) {
    return Format(u"%04d-%02d-%02d %02d:%02d:%02d.%03d", f.wYear, f.wMonth, f.wDay, f.wHour,
                  f.wMinute, f.wSecond, f.wMilliseconds);
  }
  return Format(u"%04d-%02d-%02d %02d:%02d:%02d", f.wYear, f.wMonth, f.wDay, f.wHour, f.wMinute,
                f.wSecond);
}

String DateVariantToSqliteDateString(const VARIANT& value) {
  const auto date = ToDate(value);
  return date ? DateToSqliteDateString(*date) : String();
}

}  // namespace morvath::VettorUtilities
