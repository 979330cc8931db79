/*
 * Checks the dataset names that MakeDatasetName builds for SQLite: that they find what they name,
 * which kinds and containers are refused, and which part of a connection string gives the path.
 */
#include "morvath/core/workspaces/name_objects.h"

#include <gtest/gtest.h>

#include "morvath/core/values/getters.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath::KivCoreUtil {
namespace {

TEST(NameObjects, OpenWhatTheyName) {
  const TempWorkspace workspace;
  workspace.CreateTable(u"Roads", {MakeOIDField(u"OBJECTID")});
  const String connection = u"DATABASE=" + workspace.Path();

  IDatasetNamePtr name;
  ASSERT_OK(MakeDatasetName(SqliteFactory(), connection, {}, qeltDTTable, u"Roads", &name));
  // No workspace is given, so the connection that the name carries must be enough to find the
  // table.
  EXPECT_TRUE(NameExists(nullptr, name));
  ASSERT_OK(name->put_Name(u"Rivers"));
  EXPECT_FALSE(NameExists(workspace, name));

  EXPECT_EQ(MakeDatasetName(SqliteFactory(), connection, {}, qeltDTText, u"a", &name), E_FAIL);
  EXPECT_EQ(MakeDatasetName(SqliteFactory(), connection, u"Water", qeltDTTable, u"a", &name),
            E_UNEXPECTED);
}

TEST(NameObjects, TakeTheEscapedPathFirst) {
  IDatasetNamePtr name;
  // DB_CONNECTION_PROPERTIES wins over DATABASE and is decoded: /b%3Ac is read back as /b:c, and
  // /a is not used. The feature dataset made for the topology carries the same workspace name.
  ASSERT_OK(MakeDatasetName(SqliteFactory(), u"DATABASE=/a;DB_CONNECTION_PROPERTIES=/b%3Ac",
                            u"Water", qeltDTTopology, u"Topo", &name));
  const IDatasetNamePtr container = ObjectOf(IFeatureDatasetMemberNamePtr(name),
                                             &IFeatureDatasetMemberName::get_FeatureDatasetName);
  EXPECT_EQ(NameOf(container), u"Water");
  EXPECT_EQ(
      TextOf(ObjectOf(container, &IDatasetName::get_WorkspaceName), &IWorkspaceName::get_PathName),
      u"/b:c");
}

}  // namespace
}  // namespace morvath::KivCoreUtil
