// Finding and naming networks, their sources and their tables in a workspace.

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/names/item_types.h"
#include "morvath/networks/util/network_lookups.h"
#include "morvath/networks/util/network_names.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

// The first free suffix wins, counting up from _1: with Devices and Devices_1 taken, the answer is
// Devices_2. A free name comes back unchanged. A suffixed name must still fit in thirty
// characters, so the base is cut to make room.
TEST(NetworkNames, MakeASourceNameThatIsFreeWithinThirtyCharacters) {
  TempWorkspace workspace;
  const String thirty(30, u'a');
  EXPECT_EQ(MakeUniqueNetworkSourceName(workspace, u"Devices", qeltDTTable), u"Devices");
  workspace.CreateTable(u"Devices", {MakeOIDField(u"OBJECTID")});
  workspace.CreateTable(u"Devices_1", {MakeOIDField(u"OBJECTID")});
  EXPECT_EQ(MakeUniqueNetworkSourceName(workspace, u"Devices", qeltDTTable), u"Devices_2");

  workspace.CreateTable(thirty, {MakeOIDField(u"OBJECTID")});
  // 28 letters plus the two characters of "_1" make exactly 30.
  EXPECT_EQ(MakeUniqueNetworkSourceName(workspace, thirty, qeltDTTable), String(28, u'a') + u"_1");
  // With _1 to _9 taken, the suffix grows to three characters and the base gives up one more
  // letter: 27 + 3 = 30.
  for (int32_t i = 1; i <= 9; ++i)
    workspace.CreateTable(String(28, u'a') + u"_" + String(1, u'0' + i),
                          {MakeOIDField(u"OBJECTID")});
  EXPECT_EQ(MakeUniqueNetworkSourceName(workspace, thirty, qeltDTTable), String(27, u'a') + u"_10");
}

TEST(NetworkNames, DeleteATableByNameAndPassOverOneThatIsNotThere) {
  TempWorkspace workspace;
  workspace.CreateTable(u"Scratch", {MakeOIDField(u"OBJECTID")});
  EXPECT_EQ(DeleteTable(workspace, "Scratch"), S_OK);
  // Starts as true, so the check below also fails if the call leaves it unwritten.
  VARIANT_BOOL exists = VARIANT_TRUE;
  ASSERT_TRUE(
      SUCCEEDED(IWorkspace2Ptr(workspace.Get())->get_NameExists(qeltDTTable, u"Scratch", &exists)));
  EXPECT_FALSE(exists);
  // S_FALSE is a success code, so SUCCEEDED alone can't tell a deleted table from a missing one.
  EXPECT_EQ(DeleteTable(workspace, "Scratch"), S_FALSE);
}

TEST(NetworkNames, QualifyNamesAsTheWorkspaceDoes) {
  TempWorkspace workspace;
  BString name;
  EXPECT_EQ(QualifyUtilityNetworkName(workspace, u"Electric", &name), S_OK);
  EXPECT_EQ(name, u"Electric");
  EXPECT_EQ(GetQualifiedTableName(workspace, u"Electric", u"UN_3_Rules", &name), S_OK);
  EXPECT_EQ(name, u"UN_3_Rules");
  EXPECT_EQ(GetQualifiedTableName(workspace, u"Electric", u"UN_3_Rules", nullptr), E_POINTER);
}

TEST(NetworkLookups, AnswerForANetworkThatIsNotThere) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  // 7 is a marker: reading -1 afterwards proves that both outputs are written even when nothing is
  // found.
  int32_t id = 7, featureDatasetId = 7;
  EXPECT_EQ(GetNetworkID(workspace, u"Electric", &id, &featureDatasetId, kUtilityNetworkItemType),
            S_FALSE);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(featureDatasetId, -1);
  EXPECT_EQ(
      GetNetworkID(workspace, u"Electric", nullptr, &featureDatasetId, kUtilityNetworkItemType),
      E_POINTER);
  IBaseNetworkPtr network;
  // Here a missing network is a failure, unlike the S_FALSE of GetNetworkID above.
  EXPECT_TRUE(FAILED(GetBaseNetwork(workspace, qeltDTUtilityNetwork, u"Electric", &network)));
  EXPECT_EQ(network, nullptr);
  EXPECT_EQ(GetUtilityNetworkForClass(nullptr), nullptr);
}

}  // namespace
}  // namespace morvath
