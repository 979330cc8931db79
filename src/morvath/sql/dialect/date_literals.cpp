/*
 * Turns dates, times and timestamps into SQL literals in two steps: the value is split into
 * calendar fields and written as plain text, then that text is put into a pattern of the target's
 * dialect. The constructors record the workspace type, factory class and database id, and
 * ChooseDialect derives the dialect from these three on each call. The formatting methods change
 * no state of the helper. The two functions at the end choose between the neutral SqlParse form
 * and a helper's dialect.
 */
#include "morvath/sql/dialect/date_literals.h"

#include <cstdlib>
#include <map>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/ole_date.h"
#include "morvath/sql/parser/sql_parse.h"

namespace morvath {
namespace {

/// The enterprise database id for each code of a database product.
constexpr int32_t kDatabaseIds[] = {-1, 1, 2, 5, 4, 11, -1, 14, 15, 16, 17, 18, 19, 20, 21};

// How a timestamp with an offset is written: offset after a space, ISO 8601 with a T, or no offset
// at all.
enum class OffsetForm { kStandard, kIso, kDropped };
// Governs timestamps without an offset. Only kAsAsked heeds the caller's two flags.
enum class Milliseconds { kAsAsked, kNever, kUnlessZero };

// Forcing alone shows nothing: `forced` only adds zero milliseconds to a text for which they were
// wanted.
bool ShowsMilliseconds(const SYSTEMTIME& at, bool wanted, bool forced) {
  return wanted && (forced || at.wMilliseconds != 0);
}

String DateText(const SYSTEMTIME& at, bool monthFirst) {
  return monthFirst ? Format(u"%02d-%02d-%04d", at.wMonth, at.wDay, at.wYear)
                    : Format(u"%04d-%02d-%02d", at.wYear, at.wMonth, at.wDay);
}

String TimeText(const SYSTEMTIME& at, bool milliseconds) {
  String text = Format(u"%02d:%02d:%02d", at.wHour, at.wMinute, at.wSecond);
  if (milliseconds) AppendFormat(text, u".%03d", at.wMilliseconds);
  return text;
}

String TimestampText(const SYSTEMTIME& at, bool monthFirst, bool milliseconds) {
  return Format(u"%s %s", DateText(at, monthFirst), TimeText(at, milliseconds));
}

// The sign comes from the whole number of minutes, because the hours can lose it: -30 / 60 is 0,
// yet the text must be -00:30. An offset of 330 gives +05:30.
String OffsetText(int16_t minutes) {
  return Format(minutes < 0 ? u"-%02d:%02d" : u"+%02d:%02d", std::abs(minutes) / 60,
                std::abs(minutes) % 60);
}

}  // namespace

/// What a database wants around the text of each kind of value. The defaults are standard SQL.
struct WorkspaceDateFormatHelper::Dialect {
  static constexpr const char16_t* kTimestamp = u"TIMESTAMP '%s'";
  static constexpr const char16_t* kQuoted = u"'%s'";
  static constexpr const char16_t* kToDate = u"TO_DATE('%s')";

  // Each pattern holds one %s, which takes the finished text. A new dialect needs to name only the
  // fields that differ.
  const char16_t* date = u"DATE '%s'";
  const char16_t* time = u"TIME '%s'";
  const char16_t* timestamp = kTimestamp;
  const char16_t* preciseTimestamp = nullptr;  ///< With milliseconds, where that differs.
  // Independent of `timestamp`: a dialect that changes only that one still writes values with an
  // offset as TIMESTAMP '...'.
  const char16_t* withOffset = kTimestamp;
  OffsetForm offsetForm = OffsetForm::kStandard;
  Milliseconds milliseconds = Milliseconds::kAsAsked;
  bool monthFirst = false;

  // The parameter is the one difference between the local and the remote SQLite dialect: the local
  // one follows the caller's flags, the remote one shows milliseconds whenever they aren't zero.
  static constexpr Dialect Sqlite(Milliseconds milliseconds) {
    return {.date = u"JULIANDAY('%s')",
            .time = kQuoted,
            .timestamp = u"JULIANDAY('%s')",
            .withOffset = kQuoted,
            .offsetForm = OffsetForm::kIso,
            .milliseconds = milliseconds};
  }

  // The format mask inside the call has to match the text, so a text with milliseconds needs a
  // second pattern whose mask ends in .FF3.
  static constexpr Dialect Converting(const char16_t* date, const char16_t* time) {
    return {.date = date,
            .time = time,
            .timestamp = u"TO_DATE('%s', 'YYYY-MM-DD HH24:MI:SS')",
            .preciseTimestamp = u"TO_DATE('%s', 'YYYY-MM-DD HH24:MI:SS.FF3')"};
  }
};

// The dialects are statics, so the returned reference stays valid after the call and outlives the
// helper.
const WorkspaceDateFormatHelper::Dialect& WorkspaceDateFormatHelper::ChooseDialect() const {
  static constexpr Dialect kStandard;
  // A date without a time is also written as TIMESTAMP here, as in TIMESTAMP '2024-03-05'.
  static constexpr Dialect kFiles{.date = Dialect::kTimestamp, .offsetForm = OffsetForm::kDropped};
  static constexpr Dialect kLocalSqlite = Dialect::Sqlite(Milliseconds::kAsAsked);
  // 5 March 2024 becomes #03-05-2024#. Milliseconds and offsets are left out whatever the caller
  // asks.
  static constexpr Dialect kJet{.date = u"#%s#",
                                .time = u"#%s#",
                                .timestamp = u"#%s#",
                                .withOffset = u"#%s#",
                                .offsetForm = OffsetForm::kDropped,
                                .milliseconds = Milliseconds::kNever,
                                .monthFirst = true};
  constexpr auto kQuoted = Dialect::kQuoted;
  // Keyed by enterprise database id. Ids 3, 8 and 12 don't occur in kDatabaseIds, but they can
  // arrive through the databaseId constructor or a table's property set.
  static const std::map<int32_t, Dialect> kRemote = {
      {2, {.time = u"DATETIME(%s) HOUR TO SECOND", .timestamp = kQuoted}},
      {3, {.time = kQuoted, .timestamp = kQuoted}},
      {4, Dialect::Converting(Dialect::kToDate, kStandard.time)},
      {5, {.date = kQuoted, .time = kQuoted, .timestamp = kQuoted, .withOffset = kQuoted}},
      {8, Dialect::Converting(Dialect::kToDate, kStandard.time)},
      {11, {.date = Dialect::kTimestamp}},
      {12, Dialect::Converting(Dialect::kToDate, kStandard.time)},
      {14, {.date = Dialect::kTimestamp}},
      {kSqliteDatabase, Dialect::Sqlite(Milliseconds::kUnlessZero)},
      {16,
       {.date = Dialect::kToDate,
        .time = kQuoted,
        .timestamp = u"TO_TIMESTAMP('%s', 'YYYY-MM-DD HH24:MI:SS')",
        .preciseTimestamp = u"TO_TIMESTAMP('%s', 'YYYY-MM-DD HH24:MI:SS.FF3')"}},
      {17, Dialect::Converting(kStandard.date, kQuoted)},
      {18, {.date = Dialect::kTimestamp}},
  };

  switch (workspaceType_) {
    case qeltFileSystemWorkspace:
      return kFiles;
    case qeltLocalDatabaseWorkspace:
      // The factory class decides first; the database id counts only for a local workspace of
      // another factory.
      if (factoryClassId_ == kFileKIVWorkspaceFactoryClass) return kStandard;
      if (factoryClassId_ == kJetWorkspaceFactoryClass) return kJet;
      return databaseId_ == kSqliteDatabase ? kLocalSqlite : kStandard;
    case qeltRemoteDatabaseWorkspace:
      if (const auto found = kRemote.find(databaseId_); found != kRemote.end())
        return found->second;
  }
  // Reached by workspace types without a case and by remote databases whose id isn't in the map.
  return kStandard;
}

WorkspaceDateFormatHelper::WorkspaceDateFormatHelper(ITable* table) {
  const IDatasetPtr dataset(table);
  // The workspace has precedence; the property set is asked only when the dataset yields none.
  if (const auto workspace = ObjectOf(dataset, &IDataset::get_Workspace)) {
    Describe(workspace.Get());
  } else {
    Describe(ObjectOf(dataset, &IDataset::get_PropertySet).Get());
  }
}

WorkspaceDateFormatHelper::WorkspaceDateFormatHelper(IWorkspace* workspace) { Describe(workspace); }

// factoryClassId_ stays zero, which does no harm because ChooseDialect doesn't look at it for a
// remote database.
WorkspaceDateFormatHelper::WorkspaceDateFormatHelper(int32_t databaseId)
    : workspaceType_(qeltRemoteDatabaseWorkspace), databaseId_(databaseId) {}

void WorkspaceDateFormatHelper::Describe(IWorkspace* workspace) {
  const auto factory = ObjectOf(workspace, &IWorkspace::get_WorkspaceFactory);
  factoryClassId_ = GuidOf(ObjectOf(factory, &IWorkspaceFactory::GetClassID));
  workspaceType_ = ValueOf(workspace, &IWorkspace::get_Type, qeltFileSystemWorkspace);
  // Done for every workspace type, since a local SQLite workspace is also told apart by its
  // database id.
  GetWYXDatabaseID(workspace, databaseId_);
}

// A table that is served from elsewhere has no workspace, but says what its server has.
void WorkspaceDateFormatHelper::Describe(IPropertySet* properties) {
  const Variant type = PropertyOf(properties, u"ServerTypeTable_WorkspaceType");
  if (type.vt == VT_I4) workspaceType_ = static_cast<qeltWorkspaceType>(type.lVal);
  factoryClassId_ =
      GuidOf(ObjectOf<IUID>(PropertyOf(properties, u"ServerTypeTable_WorkspaceFactoryUID")));
  const Variant id = PropertyOf(properties, u"ServerTypeTable_WYXDbmsID");
  // Relies on workspaceType_ being settled above. For any other type the id stays
  // kUnknownDatabase.
  if (workspaceType_ == qeltRemoteDatabaseWorkspace && id.vt == VT_I4) databaseId_ = id.lVal;
}

bool WorkspaceDateFormatHelper::GetWYXDatabaseID(IWorkspace* workspace, int32_t& id) {
  const ComPtr<IDatabaseConnectionInfo> connection(workspace);
  const int32_t code = ValueOf(connection, &IDatabaseConnectionInfo::get_ConnectionDBMS);
  // The connection's code is an index, not an id: code 3 gives 5 and code 8 gives 15, which is
  // kSqliteDatabase. The bounds check keeps codes below 0 or above 14 from reading outside the
  // table. `id` is written even when the method returns false.
  id = code >= 0 && code < std::ssize(kDatabaseIds) ? kDatabaseIds[code] : kUnknownDatabase;
  return connection != nullptr;
}

bool WorkspaceDateFormatHelper::FormatDatetime(const VARIANT& value, qeltSQLDatetimeType type,
                                               bool withMilliseconds, bool forceMilliseconds,
                                               String& literal) const {
  // The methods below leave `literal` alone when they fail, so clearing it here ensures that a
  // false result comes with an empty text.
  literal.clear();
  // Anything but a VT_DATE is tried as an ITimestampOffset, and only for a timestamp; asking for
  // its date or time alone gives false.
  if (value.vt != VT_DATE) {
    return type == qeltSQLDatetimeTimestamp &&
           FormatTimestampOffset(ObjectOf<ITimestampOffset>(value), withMilliseconds,
                                 forceMilliseconds, literal);
  }
  switch (type) {
    case qeltSQLDatetimeDate:
      return FormatDateonly(value.date, literal);
    case qeltSQLDatetimeTime:
      return FormatTime(value.date, literal);
    case qeltSQLDatetimeTimestamp:
      return FormatDateTimeValue(value.date, withMilliseconds, forceMilliseconds, literal);
  }
  return false;
}

bool WorkspaceDateFormatHelper::FormatDate(const VARIANT& value, Variant& literal) const {
  String text;
  const bool written = value.vt == VT_DATE && FormatDate(value.date, text);
  // Assigned on failure too, so the caller's old value never survives; `text` is then still empty.
  literal = text;
  return written;
}

bool WorkspaceDateFormatHelper::FormatDate(double date, String& literal) const {
  return FormatDateTimeValue(date, false, false, literal);
}

// Forces the milliseconds, so a kAsAsked dialect writes .000 for a whole second. The dialect can
// still overrule this: Jet shows none.
bool WorkspaceDateFormatHelper::FormatDateWithMillisecond(double date, String& literal) const {
  return FormatDateTimeValue(date, true, true, literal);
}

bool WorkspaceDateFormatHelper::FormatTime(double date, String& literal) const {
  SYSTEMTIME at;
  if (!SplitDate(date, &at)) return false;
  // Times are written to the second in every dialect.
  literal = Format(ChooseDialect().time, TimeText(at, false));
  return true;
}

bool WorkspaceDateFormatHelper::FormatDateonly(double date, String& literal) const {
  SYSTEMTIME at;
  if (!SplitDate(date, &at)) return false;
  const Dialect& dialect = ChooseDialect();
  literal = Format(dialect.date, DateText(at, dialect.monthFirst));
  return true;
}

bool WorkspaceDateFormatHelper::FormatDateTimeValue(double date, bool withMilliseconds,
                                                    bool forceMilliseconds, String& literal) const {
  SYSTEMTIME at;
  if (!SplitDate(date, &at)) return false;
  const Dialect& dialect = ChooseDialect();
  // With kUnlessZero both flags are ignored: 250 milliseconds give 14:07:09.250 even if none were
  // wanted. With kNever the result is false.
  const bool precise = dialect.milliseconds == Milliseconds::kAsAsked
                           ? ShowsMilliseconds(at, withMilliseconds, forceMilliseconds)
                           : dialect.milliseconds == Milliseconds::kUnlessZero && at.wMilliseconds;
  // `precise` must steer both the pattern and the text, or the digits would no longer fit the
  // mask. Dialects without a preciseTimestamp use the same pattern for both.
  literal =
      Format(precise && dialect.preciseTimestamp ? dialect.preciseTimestamp : dialect.timestamp,
             TimestampText(at, dialect.monthFirst, precise));
  return true;
}

// The offset is only appended; the date and time are written as get_DateTime gives them, without a
// shift to UTC.
bool WorkspaceDateFormatHelper::FormatTimestampOffset(ITimestampOffset* timestamp,
                                                      bool withMilliseconds, bool forceMilliseconds,
                                                      String& literal) const {
  DATE date = 0;
  int16_t offset = 0;
  SYSTEMTIME at;
  if (!timestamp || FAILED(timestamp->get_DateTime(&date)) ||
      FAILED(timestamp->get_Offset(&offset)) || !SplitDate(date, &at)) {
    return false;
  }
  const Dialect& dialect = ChooseDialect();
  String text;
  if (dialect.offsetForm == OffsetForm::kDropped) {
    text = TimestampText(at, dialect.monthFirst, false);
  } else if (dialect.offsetForm == OffsetForm::kIso) {
    // Milliseconds are written here regardless of the flags, so an offset of 330 gives
    // 2024-03-05T14:07:09.000+05:30.
    text = Format(u"%sT%s%s", DateText(at, false), TimeText(at, true), OffsetText(offset));
  } else {
    const bool precise = ShowsMilliseconds(at, withMilliseconds, forceMilliseconds);
    text = Format(u"%s %s", TimestampText(at, false, precise), OffsetText(offset));
  }
  literal = Format(dialect.withOffset, text);
  return true;
}

bool WorkspaceDateFormatHelper::TmFromOleDate(double date, std::tm& fields) {
  constexpr double kFirstDate = -657434.0;
  SYSTEMTIME at;
  if (date < kFirstDate || !VariantTimeToSystemTime(date, &at)) return false;
  // Clears the members not set below, such as tm_isdst. After a failure `fields` is unchanged.
  fields = {};
  // These bases differ from what mktime and strftime expect: 2024 is stored as 2024 rather than
  // 124, and March as 3 rather than 2.
  fields.tm_year = at.wYear;
  fields.tm_mon = at.wMonth;
  fields.tm_mday = at.wDay;
  fields.tm_wday = at.wDayOfWeek + 1;
  // The difference is 0 on 1 January, hence the + 1; 1 March 2024 is day 31 + 29 + 1 = 61.
  fields.tm_yday =
      static_cast<int>(DayNumberOf(at.wYear, at.wMonth, at.wDay) - DayNumberOf(at.wYear, 1, 1) + 1);
  fields.tm_hour = at.wHour;
  fields.tm_min = at.wMinute;
  fields.tm_sec = at.wSecond;
  return true;
}

// A negative year marks a missing date. Midnight can't be told from a missing time, so 00:00:00
// gives hasTime false.
void WorkspaceDateFormatHelper::GetDateTimeValid(const std::tm& fields, bool& hasDate,
                                                 bool& hasTime) {
  hasDate = fields.tm_year >= 0;
  hasTime = fields.tm_hour != 0 || fields.tm_min != 0 || fields.tm_sec != 0;
}

bool KivCoreUtil::DatetimeToSQLString(const VARIANT& value, qeltSQLDatetimeType type,
                                      std::u16string& literal) {
  String text;
  const bool written = SqlParse::FormatDatetime(value, type, text, true, false);
  // Drops whatever text a failed call may have left.
  literal = written ? text : String();
  return written;
}

bool KivCoreUtil::DatetimeToSQLString(const WorkspaceDateFormatHelper& helper, const VARIANT& value,
                                      qeltSQLDatetimeType type, std::u16string& literal) {
  String text;
  // Milliseconds are forced for an object value but not for a VT_DATE. At a whole second, a
  // standard-form timestamp with an offset therefore ends its time in .000, while a plain date
  // shows no fraction.
  const bool written = helper.FormatDatetime(value, type, true, value.vt == VT_UNKNOWN, text);
  literal = text;
  return written;
}

}  // namespace morvath
