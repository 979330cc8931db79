/*
 * Finds which database a workspace stands on and gives the prefixes, suffixes and patterns for
 * writing date literals in its SQL. GetDbInformation collects the factory class, the workspace
 * type and the id from GetWyxDatabaseId, and GetDateFormatInformation uses these to choose changes
 * to a set of defaults. A literal is the prefix, the value formatted by the pattern, and the
 * suffix. The defaults must be set first and the milliseconds prefix and suffix last, because the
 * steps between change only some of the entries.
 */
#include "morvath/sql/statistics/database_information.h"

#include <array>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/values/uid.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/services/enterprise_connection.h"

namespace morvath {
namespace {

constexpr int32_t kSqliteDatabaseId = 15;

/// The database id of each DBMS code that a workspace's connection reports.
constexpr std::pair<int32_t, int32_t> kDatabaseIds[] = {
    {1, 1},  {2, 2},   {3, 5},   {4, 4},   {5, 11},  {7, 14},  {8, 15},
    {9, 16}, {10, 17}, {11, 18}, {12, 19}, {13, 20}, {14, 21},
};

// Codes and ids differ (3 gives 5, 8 gives 15), and a code without a row, such as 6, gives -1.
int32_t DatabaseIdOf(int32_t dbmsCode) {
  for (const auto& [code, id] : kDatabaseIds) {
    if (code == dbmsCode) return id;
  }
  return -1;
}

/// The outputs, in the order of the parameters.
enum Output : size_t {
  // The values index both Texts and the `outputs` array of GetDateFormatInformation, so a new
  // entry must go at the same place in both, before kOutputCount.
  kTimestampPrefix,
  kMillisecondsPrefix,
  kDatePrefix,
  kTimePrefix,
  kOffsetPrefix,
  kTimestampSuffix,
  kMillisecondsSuffix,
  kDateSuffix,
  kTimeSuffix,
  kOffsetSuffix,
  kTimestampPattern,
  kMillisecondsPattern,
  kDatePattern,
  kTimePattern,
  kPositiveOffsetPattern,
  kNegativeOffsetPattern,
  kOutputCount,
};

using Texts = std::array<String, kOutputCount>;

/// A letter pattern and its strftime and printf twin.
struct Pattern {
  const char16_t* letters;
  const char16_t* printf;
};

void SetPattern(Texts& texts, Output output, bool letterPatterns, Pattern pattern) {
  texts[output] = letterPatterns ? pattern.letters : pattern.printf;
}

// Leaves the milliseconds prefix and suffix empty, for the caller to fill once the timestamp's are
// final. With letter patterns a date takes the form date 'yyyy-MM-dd'.
Texts Defaults(bool letters) {
  Texts texts;
  texts[kTimestampPrefix] = u"timestamp '";
  texts[kDatePrefix] = u"date '";
  texts[kTimePrefix] = u"time '";
  texts[kOffsetPrefix] = u"timestamp '";
  for (const Output suffix : {kTimestampSuffix, kDateSuffix, kTimeSuffix, kOffsetSuffix}) {
    texts[suffix] = u"'";
  }
  SetPattern(texts, kTimestampPattern, letters, {u"yyyy-MM-dd HH:mm:ss", u"%Y-%m-%d %H:%M:%S"});
  // The second form mixes two notations: %d is the day for strftime, while %03d is a number for
  // printf, so one call to either can't fill the whole pattern.
  SetPattern(texts, kMillisecondsPattern, letters,
             {u"yyyy-MM-dd HH:mm:ss.fff", u"%Y-%m-%d %H:%M:%S.%03d"});
  SetPattern(texts, kDatePattern, letters, {u"yyyy-MM-dd", u"%Y-%m-%d"});
  SetPattern(texts, kTimePattern, letters, {u"HH:mm:ss", u"%H:%M:%S"});
  SetPattern(texts, kPositiveOffsetPattern, letters,
             {u"yyyy-MM-dd HH:mm:ss.fff K", u"%Y-%m-%d %H:%M:%S.%03d +%02d:%02d"});
  // In the second form the sign is fixed text, so hours and minutes must come without one: 5 and
  // 30 give -05:30. The letter form is the same for both signs.
  SetPattern(texts, kNegativeOffsetPattern, letters,
             {u"yyyy-MM-dd HH:mm:ss.fff K", u"%Y-%m-%d %H:%M:%S.%03d -%02d:%02d"});
  return texts;
}

/// Dates as Julian days, as SQLite keeps them.
void SetJulianDays(Texts& texts, bool letters) {
  texts[kTimestampPrefix] = texts[kDatePrefix] = u"JULIANDAY('";
  // Times and values with an offset are plain quoted text, closed by the quote that Defaults has
  // put in their suffixes.
  texts[kTimePrefix] = texts[kOffsetPrefix] = u"'";
  texts[kTimestampSuffix] = texts[kDateSuffix] = u"')";
  SetPattern(texts, kTimePattern, letters, {u"HH:mm:ss.fff", u"%02d:%02d:%02d.%03d"});
  if (letters) {
    texts[kPositiveOffsetPattern] = texts[kNegativeOffsetPattern] = u"yyyy-MM-ddTHH:mm:ss.fff K";
  }
}

/// Literals between "#" signs, month first.
void SetHashLiterals(Texts& texts, bool letters) {
  // The milliseconds prefix and suffix aren't in this list but end as "#" too, since they are
  // copied from the timestamp's later.
  for (const Output output : {kTimestampPrefix, kDatePrefix, kTimePrefix, kOffsetPrefix,
                              kTimestampSuffix, kDateSuffix, kTimeSuffix, kOffsetSuffix}) {
    texts[output] = u"#";
  }
  SetPattern(texts, kDatePattern, letters, {u"MM-dd-yy", u"%m-%d-%Y"});
  SetPattern(texts, kTimestampPattern, letters, {u"MM-dd-yy HH:mm:ss", u"%m-%d-%Y %H:%M:%S"});
  SetPattern(texts, kMillisecondsPattern, letters,
             {u"MM-dd-yy HH:mm:ss.fff", u"%m-%d-%Y %H:%M:%S.%03d"});
  SetPattern(texts, kPositiveOffsetPattern, letters,
             {u"MM-dd-yy HH:mm:ss.fff K", u"%m-%d-%Y %H:%M:%S.%03d +%d:%d"});
  SetPattern(texts, kNegativeOffsetPattern, letters,
             {u"MM-dd-yy HH:mm:ss.fff K", u"%m-%d-%Y %H:%M:%S.%03d -%d:%d"});
}

/// The literals of a remote database; ids without literals of their own keep the defaults.
void SetRemoteLiterals(Texts& texts, int32_t databaseId, bool letters, String& millisecondsPrefix,
                       String& millisecondsSuffix) {
  switch (databaseId) {
    case 1:
    case 4:
    case 8:
    case 12:
    case 17:
      texts[kTimestampPrefix] = texts[kDatePrefix] = u"TO_DATE('";
      // The format in the timestamp suffix reads whole seconds, so a value with milliseconds needs
      // a prefix and suffix of its own, with a format that ends in .FF.
      millisecondsPrefix = u"TO_TIMESTAMP('";
      texts[kTimestampSuffix] = u"', 'YYYY-MM-DD HH24:MI:SS')";
      millisecondsSuffix = u"', 'YYYY-MM-DD HH24:MI:SS.FF')";
      texts[kDateSuffix] = u"')";
      break;
    case 2:
    case 3:
      texts[kTimestampPrefix] = texts[kOffsetPrefix] = u"'";
      // The time stands without quotes between the parentheses, as in DATETIME (HH:mm:ss) HOUR TO
      // SECOND.
      texts[kTimePrefix] = u"DATETIME (";
      texts[kTimeSuffix] = u") HOUR TO SECOND";
      break;
    case 5:
      for (const Output output : {kTimestampPrefix, kDatePrefix, kTimePrefix, kOffsetPrefix}) {
        texts[output] = u"'";
      }
      break;
    case kSqliteDatabaseId:
      SetJulianDays(texts, letters);
      break;
    case 16:
      texts[kTimestampPrefix] = u"TO_TIMESTAMP('";
      texts[kDatePrefix] = u"TO_DATE('";
      texts[kTimePrefix] = u"'";
      texts[kOffsetPrefix] = u"TIMESTAMP('";
      // The .FF3 reads milliseconds as well, so no separate pair is set and such values take this
      // one.
      texts[kTimestampSuffix] = u"', 'YYYY-MM-DD HH24:MI:SS.FF3')";
      texts[kDateSuffix] = texts[kOffsetSuffix] = u"')";
      break;
    default:
      break;
  }
}

}  // namespace

bool GetWyxDatabaseId(IWorkspace* workspace, int32_t& databaseId) {
  databaseId = -1;
  if (!workspace) return false;
  if (const IDatabaseConnectionInfoPtr connection(workspace); connection) {
    int32_t code = 0;
    connection->get_ConnectionDBMS(&code);
    databaseId = DatabaseIdOf(code);
    // True tells that the workspace had connection information, not that the id is known: an
    // unlisted code still leaves -1.
    return true;
  }
  IPropertySetPtr properties;
  workspace->get_ConnectionProperties(&properties);
  if (!properties) return false;
  Variant server, instance;
  properties->GetProperty(u"SERVER", &server);
  // The instance is required, while a server that isn't a string counts as empty text below.
  if (FAILED(properties->GetProperty(u"INSTANCE", &instance)) || instance.vt != VT_BSTR) {
    return false;
  }
  QW_InstanceConfiguration configuration;
  const String serverText = server.vt == VT_BSTR ? ToText(server).value_or(u"") : String();
  // Zero is the success value; on any other the id stays -1.
  if (QW_instance_configuration(ToUtf8(serverText), ToUtf8(ToText(instance).value_or(u"")),
                                configuration) != 0) {
    return false;
  }
  databaseId = configuration.databaseId;
  return true;
}

void GetDbInformation(IWorkspace* workspace, GUID& factoryClassId, qeltWorkspaceType& type,
                      int32_t& databaseId) {
  // Set before the first return, so a null workspace reads as a file system workspace with an
  // empty class id and database id -1.
  factoryClassId = GUID{};
  type = qeltFileSystemWorkspace;
  databaseId = -1;
  if (!workspace) return;
  IWorkspaceFactoryPtr factory;
  workspace->get_WorkspaceFactory(&factory);
  IUIDPtr classId;
  if (factory) factory->GetClassID(&classId);
  if (const IUIDValuePtr value(classId); value) value->get_GUID(&factoryClassId);
  workspace->get_Type(&type);
  GetWyxDatabaseId(workspace, databaseId);
}

void GetDateFormatInformation(IWorkspace* workspace, bool letterPatterns, BSTR* timestampPrefix,
                              BSTR* millisecondsPrefix, BSTR* datePrefix, BSTR* timePrefix,
                              BSTR* offsetPrefix, BSTR* timestampSuffix, BSTR* millisecondsSuffix,
                              BSTR* dateSuffix, BSTR* timeSuffix, BSTR* offsetSuffix,
                              BSTR* timestampPattern, BSTR* millisecondsPattern, BSTR* datePattern,
                              BSTR* timePattern, BSTR* positiveOffsetPattern,
                              BSTR* negativeOffsetPattern) {
  BSTR* const outputs[kOutputCount] = {
      timestampPrefix,      millisecondsPrefix,  datePrefix,  timePrefix,  offsetPrefix,
      timestampSuffix,      millisecondsSuffix,  dateSuffix,  timeSuffix,  offsetSuffix,
      timestampPattern,     millisecondsPattern, datePattern, timePattern, positiveOffsetPattern,
      negativeOffsetPattern};
  // The bound leaves out the last output: `negativeOffsetPattern` may be null, but if another one
  // is, nothing is written.
  for (size_t i = 0; i + 1 < kOutputCount; ++i) {
    if (!outputs[i]) return;
  }
  GUID factory{};
  qeltWorkspaceType type = qeltFileSystemWorkspace;
  int32_t databaseId = -1;
  GetDbInformation(workspace, factory, type, databaseId);

  Texts texts = Defaults(letterPatterns);
  String ownMillisecondsPrefix, ownMillisecondsSuffix;
  if (type == qeltFileSystemWorkspace) {
    if (factory != kTextFileWorkspaceFactoryClass) texts[kTimePattern].clear();
  } else if (type == qeltLocalDatabaseWorkspace) {
    if (factory == kJetWorkspaceFactoryClass) {
      SetHashLiterals(texts, letterPatterns);
    } else if (factory != kFileKIVWorkspaceFactoryClass && databaseId == kSqliteDatabaseId) {
      SetJulianDays(texts, letterPatterns);
    }
  } else if (type == qeltRemoteDatabaseWorkspace) {
    SetRemoteLiterals(texts, databaseId, letterPatterns, ownMillisecondsPrefix,
                      ownMillisecondsSuffix);
  }
  // Must follow the choices above, as it copies the final timestamp prefix. Julian days give
  // JULIANDAY(' for both, while ids 1, 4, 8, 12 and 17 of a remote database bring a TO_TIMESTAMP('
  // of their own.
  texts[kMillisecondsPrefix] =
      ownMillisecondsPrefix.empty() ? texts[kTimestampPrefix] : ownMillisecondsPrefix;
  texts[kMillisecondsSuffix] =
      ownMillisecondsSuffix.empty() ? texts[kTimestampSuffix] : ownMillisecondsSuffix;
  for (size_t i = 0; i < kOutputCount; ++i) {
    if (outputs[i]) Answer(outputs[i], texts[i]);
  }
}

}  // namespace morvath
