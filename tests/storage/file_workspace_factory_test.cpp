// The factory of file workspaces, which the feature caches keep their copies in.

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/sql/dialect/date_literals.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

// Creates a file workspace in a temporary folder through its factory, opens it by the name it gets
// back, and makes a table with a date field there. Rows are inserted under ids that the test
// chooses, and a repeated id must be refused. Date literals formatted for this workspace then go
// into where clauses, whose row counts show that it reads them as meant.
constexpr int32_t kSeen = 1;

TEST(FileWorkspaceFactory, KeepsGivenIdsRefusesATakenOneAndReadsTheStandardDateLiterals) {
  const TempFolder folder;
  const IWorkspaceFactoryPtr factory =
      CreateObject<IWorkspaceFactory>(kFileKIVWorkspaceFactoryClass);
  ASSERT_TRUE(factory);
  IWorkspaceNamePtr name;
  ASSERT_EQ(factory->Create(folder.Path(), u"copies.kiv", nullptr, &name), S_OK);
  IUnknownPtr opened;
  ASSERT_EQ(INamePtr(name)->Open(&opened), S_OK);
  const IFeatureWorkspacePtr workspace(opened);
  ASSERT_TRUE(workspace);
  ITablePtr table;
  ASSERT_EQ(
      workspace->CreateTable(
          u"Visits", MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"SEEN", qeltFieldTypeDate)}),
          nullptr, nullptr, u"", &table),
      S_OK);

  const double seen = 45000.5;  // 2023-03-15 12:00
  ICursorPtr cursor;
  ASSERT_EQ(ITableImplPtr(table)->InsertBasicWithOID(VARIANT_FALSE, &cursor), S_OK);
  // Each row's date is its id in days after the base: id 7 gives 2023-03-22 12:00 and id 42 gives
  // 2023-04-26 12:00. The insert's result is returned, not checked here, since one of the calls is
  // meant to fail.
  const auto insert = [&](int64_t oid) {
    IRowBufferPtr buffer;
    EXPECT_EQ(table->CreateRowBuffer(&buffer), S_OK);
    EXPECT_EQ(IRowBufferImplPtr(buffer)->put_InternalObjectID(oid), S_OK);
    Variant date;
    date.vt = VT_DATE;
    date.date = seen + static_cast<double>(oid);
    // The index counts from 0, so 1 is SEEN, the field after OBJECTID.
    EXPECT_EQ(buffer->put_Value(kSeen, date), S_OK);
    return ICursorInternalPtr(cursor)->InsertRowWithOID(buffer);
  };
  EXPECT_EQ(insert(42), S_OK);
  EXPECT_EQ(insert(7), S_OK);
  // The taken id is refused by the insert itself, before the flush.
  EXPECT_EQ(insert(42), kErrorRowAlreadyExists);
  ASSERT_EQ(cursor->Flush(), S_OK);
  cursor = nullptr;
  IRowPtr row;
  ASSERT_EQ(table->GetRow(42, &row), S_OK);
  EXPECT_EQ(ValueOf(row, &IRow::get_OID, int64_t{-1}), 42);

  // The literals written for this kind of workspace are the standard ones, and it reads them.
  const WorkspaceDateFormatHelper dates{IWorkspacePtr(workspace).Get()};
  Variant at;
  at.vt = VT_DATE;
  at.date = seen + 7;
  // The timestamp equals the date of row 7 alone, so one row matches. The date literal drops the
  // time and stands for midnight, so row 7 at noon is later than it, as is row 42, which makes
  // two.
  const struct {
    qeltSQLDatetimeType type;
    const char16_t* literal;
    const char16_t* where;
    int64_t count;
  } cases[] = {
      {qeltSQLDatetimeTimestamp, u"TIMESTAMP '2023-03-22 12:00:00'", u"SEEN = ", 1},
      {qeltSQLDatetimeDate, u"DATE '2023-03-22'", u"SEEN > ", 2},
  };
  for (const auto& [type, literal, where, count] : cases) {
    String written;
    ASSERT_TRUE(dates.FormatDatetime(at, type, false, false, written));
    EXPECT_EQ(written, literal);
    // No count can be -1, so a call that leaves the variable alone cannot pass for a right answer.
    int64_t rows = -1;
    EXPECT_EQ(table->RowCount(MakeQueryFilter(where + written), &rows), S_OK) << ToUtf8(written);
    EXPECT_EQ(rows, count) << ToUtf8(written);
  }
}

}  // namespace
}  // namespace morvath
