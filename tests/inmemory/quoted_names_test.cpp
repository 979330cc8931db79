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
    const IWorkspacePtr workspace = MakeInMemoryWorkspace(
        CreateObject<IWorkspaceFactory>(kInMemoryWorkspaceFactoryClass), u"scratch");
    ASSERT_TRUE(workspace);
    ITablePtr table;
    ASSERT_OK(IFeatureWorkspacePtr(workspace)->CreateTable(
        u"Roads", MakeFields({MakeOIDField(id), MakeField(column, qeltFieldTypeInteger)}), nullptr,
        nullptr, u"", &table));
    for (int32_t key : {10, 20, 30}) {
      IRowPtr row;
      ASSERT_OK(table->CreateRow(&row));
      ASSERT_OK(row->put_Value(1, Variant(key)));
      ASSERT_OK(row->Store());
    }

    const int64_t ids[] = {2, 3};
    String clause;
    ASSERT_OK(CursorUtil::CreateIDWhereClause(table, 2, ids, VARIANT_FALSE, clause));
    EXPECT_EQ(IdsWhere(table, clause), (Ids{2, 3}));
    ASSERT_OK(CursorUtil::CreateIDWhereClause(table, 2, ids, VARIANT_TRUE, clause));
    EXPECT_EQ(IdsWhere(table, clause), Ids{1});
    EXPECT_EQ(IdsWhere(table, FdaCoreUtil::QueryFieldNameOf(table, column) + u" = 20"), Ids{2});
  }
}

}  // namespace
}  // namespace morvath
