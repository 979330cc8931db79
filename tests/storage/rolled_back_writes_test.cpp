// Writes that storage takes back, a statement, a batch or a whole transaction: what the workspace
// keeps in memory about the file must follow, so that the session or the mode goes on as it was,
// and the next save or flush writes exactly what was stored.

#include <gtest/gtest.h>

#include <string>

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// The wells as another connection reads them, what has been committed: each one's name, and after
/// an "@" where the spatial index has it.
std::string Stored(const TempWorkspace& workspace) {
  return workspace.PlainSql(
      "SELECT group_concat(well, ' ') FROM (SELECT w.OBJECTID || ':' || w.Name || '@' || s.minx "
      "AS well FROM Wells AS w LEFT JOIN \"Wells$shapes\" AS s ON s.id = w.OBJECTID ORDER BY "
      "w.OBJECTID)");
}

/// Names a well, and moves it to where the length of its name says.
HRESULT Rename(ITable* wells, int64_t id, TextView name) {
  IRowPtr row;
  RETURN_IF_FAILED(id > 0 ? wells->GetRow(id, &row) : wells->CreateRow(&row));
  RETURN_IF_FAILED(PutValueNamed(row, u"Name", Variant(name)));
  const double x = static_cast<double>(name.size());
  RETURN_IF_FAILED(IFeaturePtr(row)->putref_Shape(MakePoint(x, x, MakeSpatialReference(4326))));
  return row->Store();
}

/// A class of three wells: West, Middle and Far.
ITablePtr MakeWells(const TempWorkspace& workspace) {
  const ITablePtr wells(workspace.CreatePointClass(
      u"Wells", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)},
      MakeSpatialReference(4326)));
  for (const char16_t* name : {u"West", u"Middle", u"Far"}) Must(Rename(wells, 0, name));
  return wells;
}

class RolledBackWrites : public testing::TestWithParam<SchemaForm> {};

// The first batch of a session that writes a class is taken back whole when storage refuses one of
// its rows, and with it what the session's journal made there to keep copies of the class's rows.
// The session goes on as it was: once the row is mended, it saves exactly what was stored. Storage
// refuses by a unique index that the caller's own statement made within the session, or by a
// constraint of the file's own.
TEST_P(RolledBackWrites, ASessionSavesWhatWasStoredAfterItsFirstBatchOfAClassWasTakenBack) {
  enum class Mode { kSession, kSessionWithUndo, kOperation };
  struct Case {
    const char* name;
    const char* refused;     // the name that storage refuses
    const char16_t* refuse;  // the caller's statement in the session that makes it refuse
  };
  const Case cases[] = {
      {"unique index", "Far", u"CREATE UNIQUE INDEX UniqueNames ON Wells (Name)"},
      {"constraint", "Refused", nullptr},
  };
  for (const Case& each : cases) {
    for (const Mode mode : {Mode::kSession, Mode::kSessionWithUndo, Mode::kOperation}) {
      SCOPED_TRACE(std::string(each.name) + ", mode " + std::to_string(static_cast<int>(mode)));
      TempWorkspace workspace(GetParam());
      ITablePtr wells = MakeWells(workspace);
      if (!each.refuse) {
        wells = nullptr;
        workspace.Close();
        workspace.PlainSql(std::string("CREATE TRIGGER Refusing BEFORE UPDATE ON Wells WHEN "
                                       "NEW.Name = '") +
                           each.refused + "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
        workspace.Reopen();
        wells = workspace.OpenTable(u"Wells");
      }
      const IWorkspaceEditPtr edit = workspace.As<IWorkspaceEdit>();
      ASSERT_OK(edit->StartEditing(ToVariantBool(mode != Mode::kSession)));
      if (mode == Mode::kOperation) {
        ASSERT_OK(edit->StartEditOperation());
      }
      if (each.refuse) {
        ASSERT_OK(workspace->ExecuteSQL(each.refuse));
      }

      ASSERT_OK(Rename(wells, 2, u"Middling"));
      ASSERT_OK(Rename(wells, 1, FromUtf8(each.refused)));
      EXPECT_FALSE(Succeeded(edit->StopEditing(VARIANT_TRUE)));
      TakeErrorText();
      EXPECT_TRUE(FlagOf(edit, &IWorkspaceEdit::IsBeingEdited));
      ASSERT_OK(Rename(wells, 1, u"Westerly"));
      ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      EXPECT_EQ(Stored(workspace), "1:Westerly@8.0 2:Middling@8.0 3:Far@3.0");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, RolledBackWrites, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
