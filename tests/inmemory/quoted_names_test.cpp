// Clauses on in-memory tables whose fields are named with characters that the workspace's SQL reads
// as a blank, though its list of invalid characters leaves them out. Each clause chooses
// the rows that it names, and no other.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/cursors/cursor_util.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "support/errors.h"
#include "support/in_memory_workspaces.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using Ids = std::vector<int64_t>;

/// A table of three rows in a new in-memory workspace, whose second field holds 10, 20 and 30, and
/// its third, where it has one, 2, 3 and 4: the ids of the others.
struct Roads {
  explicit Roads(const std::vector<IFieldPtr>& fields)
      : workspace(MakeInMemoryWorkspace(
            CreateObject<IWorkspaceFactory>(kInMemoryWorkspaceFactoryClass), u"scratch")) {
    Must(IFeatureWorkspacePtr(workspace)->CreateTable(u"Roads", MakeFields(fields), nullptr,
                                                      nullptr, u"", &table));
    for (int32_t key : {10, 20, 30}) {
      IRowPtr row;
      Must(table->CreateRow(&row));
      Must(row->put_Value(1, Variant(key)));
      if (fields.size() > 2) Must(row->put_Value(2, Variant(key / 10 + 1)));
      Must(row->Store());
    }
  }

  IWorkspacePtr workspace;  ///< which spells the table's names
  ITablePtr table;
};

TEST(QuotedMemoryNames, ClausesChooseTheRowsTheyName) {
  const struct {
    const char* label;
    const char16_t* id;
    const char16_t* column;
  } cases[] = {
      {"nobreak", u"Row\u00A0Id", u"Row\u00A0Key"},
      {"nextline", u"Row\u0085Id", u"Row\u0085Key"},
      {"lineseparator", u"Row\u2028Id", u"Row\u2028Key"},
      {"ideographic", u"Row\u3000Id", u"Row\u3000Key"},
  };
  for (const auto& [label, id, column] : cases) {
    SCOPED_TRACE(label);
    const Roads roads({MakeOIDField(id), MakeField(column, qeltFieldTypeInteger)});
    ITable* const table = roads.table;

    const int64_t ids[] = {2, 3};
    String clause;
    ASSERT_OK(CursorUtil::CreateIDWhereClause(table, 2, ids, VARIANT_FALSE, clause));
    EXPECT_EQ(IdsWhere(table, clause), (Ids{2, 3}));
    ASSERT_OK(CursorUtil::CreateIDWhereClause(table, 2, ids, VARIANT_TRUE, clause));
    EXPECT_EQ(IdsWhere(table, clause), Ids{1});
    EXPECT_EQ(IdsWhere(table, FdaCoreUtil::QueryFieldNameOf(table, column) + u" = 20"), Ids{2});
  }
}

// This SQL reads no double quote inside a name, delimited or not, so a clause can't name such a
// field: it must fail, and never read another field whose name is the same without the quotes.
TEST(QuotedMemoryNames, ANameHoldingADoubleQuoteFailsAndNamesNoOtherField) {
  const struct {
    const char* label;
    const char16_t* id;
    const char16_t* column;
    const char16_t* other;  ///< what SQL would read the others as, left bare
  } cases[] = {
      {"ownquotes", u"\"RowId\"", u"\"Key\"", u"RowId"},
      {"inside", u"Ro\"wId", u"K\"ey", u"Ro"},
      {"atend", u"RowId\"", u"Key\"", u"RowId"},
  };
  for (const auto& [label, id, column, other] : cases) {
    SCOPED_TRACE(label);
    const Roads roads({MakeOIDField(id), MakeField(column, qeltFieldTypeInteger),
                       MakeField(other, qeltFieldTypeInteger)});
    ITable* const table = roads.table;

    const int64_t ids[] = {2, 3};
    String idClause;
    ASSERT_OK(CursorUtil::CreateIDWhereClause(table, 2, ids, VARIANT_FALSE, idClause));
    const String clauses[] = {idClause, FdaCoreUtil::QueryFieldNameOf(table, column) + u" = 20",
                              FdaCoreUtil::QueryFieldNameOf(table, id) + u" = 2"};
    for (const String& clause : clauses) {
      SCOPED_TRACE(ToUtf8(clause));
      ICursorPtr rows;
      const HRESULT searched = table->Search(MakeQueryFilter(clause), VARIANT_TRUE, &rows);
      EXPECT_TRUE(FAILED(searched));
      IRowPtr row;
      if (rows) {
        EXPECT_TRUE(FAILED(rows->NextRow(&row)) || !row);
      }
    }
  }
}

}  // namespace
}  // namespace morvath
