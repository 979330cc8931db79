#pragma once

#include <cstdint>
#include <ctime>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/sql_syntax.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IPropertySet;
struct ITable;
struct ITimestampOffset;
struct IWorkspace;

/// Writes dates and times as the literals that the database behind a table or workspace accepts.
/// Every form answers false for a date outside the valid range.
class WorkspaceDateFormatHelper {
 public:
  static constexpr int32_t kUnknownDatabase = -1;
  static constexpr int32_t kSqliteDatabase = 15;

  // What can't be found out is taken to be a workspace of plain files.
  explicit WorkspaceDateFormatHelper(ITable* table);
  explicit WorkspaceDateFormatHelper(IWorkspace* workspace);
  /// For a remote database.
  explicit WorkspaceDateFormatHelper(int32_t databaseId);

  /// The enterprise id of the workspace's database. False without connection information.
  static bool GetWYXDatabaseID(IWorkspace* workspace, int32_t& id);

  /// Takes a VT_DATE, or for a timestamp also an ITimestampOffset. Timestamps show milliseconds
  /// only when asked to, and zero milliseconds only when forced.
  bool FormatDatetime(const VARIANT& value, qeltSQLDatetimeType type, bool withMilliseconds,
                      bool forceMilliseconds, String& literal) const;

  // Timestamps to the second.
  bool FormatDate(const VARIANT& value, Variant& literal) const;
  bool FormatDate(double date, String& literal) const;

  bool FormatDateWithMillisecond(double date, String& literal) const;
  bool FormatTime(double date, String& literal) const;

  /// Splits a date, rounded to the second. Unlike in C the year is the full one, and months, days
  /// of the week and days of the year count from 1.
  static bool TmFromOleDate(double date, std::tm& fields);
  static void GetDateTimeValid(const std::tm& fields, bool& hasDate, bool& hasTime);

 private:
  struct Dialect;

  void Describe(IWorkspace* workspace);
  void Describe(IPropertySet* properties);
  const Dialect& ChooseDialect() const;

  bool FormatDateonly(double date, String& literal) const;
  bool FormatDateTimeValue(double date, bool withMilliseconds, bool forceMilliseconds,
                           String& literal) const;
  bool FormatTimestampOffset(ITimestampOffset* timestamp, bool withMilliseconds,
                             bool forceMilliseconds, String& literal) const;

  qeltWorkspaceType workspaceType_ = qeltFileSystemWorkspace;
  GUID factoryClassId_ = {};
  int32_t databaseId_ = kUnknownDatabase;
};

namespace KivCoreUtil {

// The literal in standard SQL, or in a database's own; with the milliseconds unless they are zero.
bool DatetimeToSQLString(const VARIANT& value, qeltSQLDatetimeType type, std::u16string& literal);
bool DatetimeToSQLString(const WorkspaceDateFormatHelper& helper, const VARIANT& value,
                         qeltSQLDatetimeType type, std::u16string& literal);

}  // namespace KivCoreUtil
}  // namespace morvath
