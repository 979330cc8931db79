// The date and time literals that each kind of database reads.

#include <gtest/gtest.h>

#include <optional>

#include "morvath/core/values/timestamps.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/sql/dialect/date_literals.h"
#include "support/mock_workspace.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using testing::_;
using testing::DoAll;
using testing::NiceMock;
using testing::Return;
using testing::SetArgPointee;

/// A workspace of the given type whose factory has the given class id.
IWorkspacePtr WorkspaceOf(int32_t type, const GUID& factoryClass) {
  // NiceMock keeps calls without an expectation from being reported, so the helper under test may
  // ask for other things too.
  auto factory = MakeObject<NiceMock<MockWorkspaceFactory>>();
  // The class id is captured by value because the callback runs after this function has returned.
  // Detach gives the new id's reference to the caller, as a COM out parameter requires.
  ON_CALL(*factory, GetClassID(_)).WillByDefault([factoryClass](IUID** id) {
    *id = MakeUID(factoryClass).Detach();
    return S_OK;
  });
  auto workspace = MakeObject<NiceMock<MockWorkspace>>();
  ON_CALL(*workspace, get_Type(_))
      .WillByDefault(DoAll(SetArgPointee<0>(static_cast<qeltWorkspaceType>(type)), Return(S_OK)));
  // The lambda holds a counted pointer, which keeps the factory alive as long as the workspace
  // mock. Each call detaches a fresh copy, so the caller can release its reference without taking
  // away the lambda's own.
  ON_CALL(*workspace, get_WorkspaceFactory(_))
      .WillByDefault([factory = IWorkspaceFactoryPtr(factory.Get())](IWorkspaceFactory** answer) {
        *answer = IWorkspaceFactoryPtr(factory).Detach();
        return S_OK;
      });
  // The returned pointer takes its own reference before the local one goes, so the mock outlives
  // this function.
  return IWorkspacePtr(workspace.Get());
}

// A single moment is written in five ways for every kind of storage. The helper is built either
// from a workspace, where the type and for type 1 also the factory decide the form, or straight
// from a number.
TEST(DateLiterals, AreWrittenAsEachDatabaseReadsThem) {
  // A real SQLite workspace takes the place of a mock here, and it stays in scope while the helper
  // made from it is used.
  TempWorkspace sqlite;
  // The 250 milliseconds show which literals carry a fraction: .250 appears in them or is dropped.
  const DATE at = DatetimeHelper::ToOADate(2021, 3, 4, 5, 6, 7, 250);
  // The offset is in minutes: -330 is five and a half hours behind, written -05:30. The clock time
  // stays 05:06:07 in the literals and is not shifted to UTC.
  const Variant timestamp(MakeTimestampOffset(at, -330).Get());
  // Every row expects literals for the same moment, so two rows differ just by their dialect.
  // Storage without a form for offsets repeats a plain timestamp in the last column, as the rows
  // for files and for month first do.
  const struct Case {
    const char* storage;
    std::optional<WorkspaceDateFormatHelper> helper;
    const char16_t* date;
    const char16_t* time;
    const char16_t* timestamp;  ///< without milliseconds unless the database always wants them
    const char16_t* precise;    ///< with milliseconds wanted
    const char16_t* offset;
  } cases[] = {
      {"files", WorkspaceDateFormatHelper(WorkspaceOf(0, {}).Get()), u"TIMESTAMP '2021-03-04'",
       u"TIME '05:06:07'", u"TIMESTAMP '2021-03-04 05:06:07'",
       u"TIMESTAMP '2021-03-04 05:06:07.250'", u"TIMESTAMP '2021-03-04 05:06:07'"},
      {"local, standard factory",
       WorkspaceDateFormatHelper(WorkspaceOf(1, kFileKIVWorkspaceFactoryClass).Get()),
       u"DATE '2021-03-04'", u"TIME '05:06:07'", u"TIMESTAMP '2021-03-04 05:06:07'",
       u"TIMESTAMP '2021-03-04 05:06:07.250'", u"TIMESTAMP '2021-03-04 05:06:07.250 -05:30'"},
      {"local, month first",
       WorkspaceDateFormatHelper(WorkspaceOf(1, kJetWorkspaceFactoryClass).Get()), u"#03-04-2021#",
       u"#05:06:07#", u"#03-04-2021 05:06:07#", u"#03-04-2021 05:06:07#", u"#03-04-2021 05:06:07#"},
      {"local, SQLite", WorkspaceDateFormatHelper(sqlite.Get()), u"JULIANDAY('2021-03-04')",
       u"'05:06:07'", u"JULIANDAY('2021-03-04 05:06:07')", u"JULIANDAY('2021-03-04 05:06:07.250')",
       u"'2021-03-04T05:06:07.250-05:30'"},
      {"local, other", WorkspaceDateFormatHelper(WorkspaceOf(1, {}).Get()), u"DATE '2021-03-04'",
       u"TIME '05:06:07'", u"TIMESTAMP '2021-03-04 05:06:07'",
       u"TIMESTAMP '2021-03-04 05:06:07.250'", u"TIMESTAMP '2021-03-04 05:06:07.250 -05:30'"},
      {"remote 2", WorkspaceDateFormatHelper(2), u"DATE '2021-03-04'",
       u"DATETIME(05:06:07) HOUR TO SECOND", u"'2021-03-04 05:06:07'", u"'2021-03-04 05:06:07.250'",
       u"TIMESTAMP '2021-03-04 05:06:07.250 -05:30'"},
      {"remote 3", WorkspaceDateFormatHelper(3), u"DATE '2021-03-04'", u"'05:06:07'",
       u"'2021-03-04 05:06:07'", u"'2021-03-04 05:06:07.250'",
       u"TIMESTAMP '2021-03-04 05:06:07.250 -05:30'"},
      {"remote 4", WorkspaceDateFormatHelper(4), u"TO_DATE('2021-03-04')", u"TIME '05:06:07'",
       u"TO_DATE('2021-03-04 05:06:07', 'YYYY-MM-DD HH24:MI:SS')",
       u"TO_DATE('2021-03-04 05:06:07.250', 'YYYY-MM-DD HH24:MI:SS.FF3')",
       u"TIMESTAMP '2021-03-04 05:06:07.250 -05:30'"},
      {"remote 5", WorkspaceDateFormatHelper(5), u"'2021-03-04'", u"'05:06:07'",
       u"'2021-03-04 05:06:07'", u"'2021-03-04 05:06:07.250'", u"'2021-03-04 05:06:07.250 -05:30'"},
      {"remote 11", WorkspaceDateFormatHelper(11), u"TIMESTAMP '2021-03-04'", u"TIME '05:06:07'",
       u"TIMESTAMP '2021-03-04 05:06:07'", u"TIMESTAMP '2021-03-04 05:06:07.250'",
       u"TIMESTAMP '2021-03-04 05:06:07.250 -05:30'"},
      {"remote 15", WorkspaceDateFormatHelper(15), u"JULIANDAY('2021-03-04')", u"'05:06:07'",
       u"JULIANDAY('2021-03-04 05:06:07.250')", u"JULIANDAY('2021-03-04 05:06:07.250')",
       u"'2021-03-04T05:06:07.250-05:30'"},
      {"remote 16", WorkspaceDateFormatHelper(16), u"TO_DATE('2021-03-04')", u"'05:06:07'",
       u"TO_TIMESTAMP('2021-03-04 05:06:07', 'YYYY-MM-DD HH24:MI:SS')",
       u"TO_TIMESTAMP('2021-03-04 05:06:07.250', 'YYYY-MM-DD HH24:MI:SS.FF3')",
       u"TIMESTAMP '2021-03-04 05:06:07.250 -05:30'"},
      {"remote 17", WorkspaceDateFormatHelper(17), u"DATE '2021-03-04'", u"'05:06:07'",
       u"TO_DATE('2021-03-04 05:06:07', 'YYYY-MM-DD HH24:MI:SS')",
       u"TO_DATE('2021-03-04 05:06:07.250', 'YYYY-MM-DD HH24:MI:SS.FF3')",
       u"TIMESTAMP '2021-03-04 05:06:07.250 -05:30'"},
      {"remote, unknown", WorkspaceDateFormatHelper(-1), u"DATE '2021-03-04'", u"TIME '05:06:07'",
       u"TIMESTAMP '2021-03-04 05:06:07'", u"TIMESTAMP '2021-03-04 05:06:07.250'",
       u"TIMESTAMP '2021-03-04 05:06:07.250 -05:30'"},
      {"another kind", WorkspaceDateFormatHelper(WorkspaceOf(7, {}).Get()), u"DATE '2021-03-04'",
       u"TIME '05:06:07'", u"TIMESTAMP '2021-03-04 05:06:07'",
       u"TIMESTAMP '2021-03-04 05:06:07.250'", u"TIMESTAMP '2021-03-04 05:06:07.250 -05:30'"},
  };
  for (const Case& c : cases) {
    // The storage name is added to a failure message, since all rows share the assertions below.
    SCOPED_TRACE(c.storage);
    const WorkspaceDateFormatHelper& helper = *c.helper;
    // One string serves all five calls, so each call has to replace the text and not append to it.
    String literal;
    // The time of day is dropped for a date literal, even in dialects that write it with a
    // TIMESTAMP keyword or a conversion function.
    ASSERT_TRUE(
        helper.FormatDatetime(Variant::Date(at), qeltSQLDatetimeDate, true, false, literal));
    EXPECT_EQ(ToUtf8(literal), ToUtf8(c.date));
    // A time literal has no fraction in any row, although the moment has one and the third
    // argument is the same true that yields .250 for a timestamp.
    ASSERT_TRUE(helper.FormatDatetime(Variant::Date(at), qeltSQLDatetimeTime, true, true, literal));
    EXPECT_EQ(ToUtf8(literal), ToUtf8(c.time));
    // FormatDate takes the raw DATE and leaves the milliseconds out, except for remote 15, whose
    // expected text has .250 here as well.
    ASSERT_TRUE(helper.FormatDate(at, literal));
    EXPECT_EQ(ToUtf8(literal), ToUtf8(c.timestamp));
    // The same moment passed as a variant with the timestamp kind brings the milliseconds in. The
    // month first dialect is the exception and still ends at the seconds.
    ASSERT_TRUE(
        helper.FormatDatetime(Variant::Date(at), qeltSQLDatetimeTimestamp, true, false, literal));
    EXPECT_EQ(ToUtf8(literal), ToUtf8(c.precise));
    // The variant holds a timestamp with an offset, so the value's own type, not another argument,
    // leads to the offset form. SQLite gets an ISO text with T and no blank before the offset,
    // while the others that write an offset put a blank there.
    ASSERT_TRUE(helper.FormatDatetime(timestamp, qeltSQLDatetimeTimestamp, true, false, literal));
    EXPECT_EQ(ToUtf8(literal), ToUtf8(c.offset));
  }
}

TEST(DateLiterals, WriteMillisecondsOnlyWhereTheyAreWanted) {
  // The number -1 stands for no known database and gives the general keyword forms, as in the
  // "remote, unknown" row above.
  const WorkspaceDateFormatHelper helper(-1);
  const DATE midnight = DatetimeHelper::ToOADate(2021, 3, 4, 0, 0, 0, 0);
  String literal;
  // This method writes the fraction even when it is zero, so midnight ends in .000.
  ASSERT_TRUE(helper.FormatDateWithMillisecond(midnight, literal));
  EXPECT_EQ(literal, u"TIMESTAMP '2021-03-04 00:00:00.000'");
  // FormatDatetime with the same flags that gave .250 above leaves a zero fraction out. A change
  // that unifies the two methods would break one of these expectations.
  ASSERT_TRUE(helper.FormatDatetime(Variant::Date(midnight), qeltSQLDatetimeTimestamp, true, false,
                                    literal));
  EXPECT_EQ(literal, u"TIMESTAMP '2021-03-04 00:00:00'");
  // Milliseconds are cut off, not rounded: 23:59:59.999 stays 23:59:59 and does not roll over to
  // the next day.
  ASSERT_TRUE(helper.FormatTime(DatetimeHelper::ToOADate(23, 59, 59, 999), literal));
  EXPECT_EQ(literal, u"TIME '23:59:59'");
  // An offset of zero is still written, and with a plus sign, so the value remains recognizable as
  // one with an offset.
  const Variant positive(MakeTimestampOffset(midnight, 0).Get());
  ASSERT_TRUE(helper.FormatDatetime(positive, qeltSQLDatetimeTimestamp, false, false, literal));
  EXPECT_EQ(literal, u"TIMESTAMP '2021-03-04 00:00:00 +00:00'");
  // Text is refused even for a timestamp request. The literal from the call before is cleared as
  // well, so a caller that ignores the result does not reuse an old date.
  EXPECT_FALSE(
      helper.FormatDatetime(Variant(u"x"), qeltSQLDatetimeTimestamp, true, false, literal));
  EXPECT_EQ(literal, u"");
}

}  // namespace
}  // namespace morvath
