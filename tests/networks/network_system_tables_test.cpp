// The system tables that an open network of the network module hands out, for each export kind.

#include <gtest/gtest.h>

#include <algorithm>

#include "morvath/core/values/getters.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/networks/system_table_names.h"
#include "morvath/platform/framework/text/format.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

// Checks GetBaseNetworkSystemTables against the names that GetBaseNetworkSystemTableNames gives
// for the same export kind. A test creates a network in the fixture's workspace, reads its
// definition back through ElementOf, and compares the names of the opened tables, in order, with
// the list from NamedTables. That filtered list is the expected value, so the tests state a
// literal name only where the accessor and the names differ or where opening fails. The last test
// also pins what stays in the output vector after a failure.
class NetworkSystemTables : public testing::Test {
 protected:
  // Goes from feature dataset to extension to network, each step using the pointer the one before
  // it filled. The checks are EXPECT_EQ because gtest's ASSERT macros return without a value and
  // can't stand in a function that returns one.
  IBaseNetworkPtr MakeNetwork(qeltDatasetType type, IDEDataset* element) {
    IFeatureDatasetPtr dataset;
    // The counter is raised before use, giving Set1, then Set2, so a test that makes two networks
    // in one workspace doesn't ask for the same dataset name twice.
    EXPECT_EQ(workspace_.Features()->CreateFeatureDataset(Format(u"Set%d", ++datasets_),
                                                          MakeSpatialReference(4326), &dataset),
              S_OK);
    IFeatureDatasetExtensionPtr extension;
    EXPECT_EQ(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(type, &extension), S_OK);
    IDatasetPtr made;
    EXPECT_EQ(IExtensionDatasetContainerPtr(extension)->CreateDataset(element, &made), S_OK);
    return IBaseNetworkPtr(made);
  }

  static IDEBaseNetworkPtr ElementOf(IBaseNetwork* network) {
    IDataElementPtr element;
    EXPECT_EQ(IDatasetImplPtr(network)->get_CatalogDefinition(&element), S_OK);
    return IDEBaseNetworkPtr(element);
  }

  // Keeps the order of the tables, which makes the comparisons below sensitive to order as well as
  // to content.
  static std::vector<String> TableNames(const std::vector<ITablePtr>& tables) {
    std::vector<String> names;
    for (const ITablePtr& table : tables) names.push_back(NameOf(IDatasetPtr(table)));
    return names;
  }

  /// The names of the kind, less the overrides, which no accessor hands out, and the tables of
  /// diagrams being built, which are asked for apart.
  static std::vector<String> NamedTables(qeltExportType kind, IDEBaseNetwork* element) {
    std::vector<String> names = GetBaseNetworkSystemTableNames(kind, nullptr, element, false);
    // Drops a name that ends with Overrides or holds _Tmp anywhere.
    std::erase_if(names, [](const String& name) {
      return name.ends_with(u"Overrides") || name.find(u"_Tmp") != String::npos;
    });
    return names;
  }

  // gtest builds a new fixture object for each test, so a table dropped in one test is not missed
  // in another.
  TempWorkspace workspace_{SchemaForm::kCatalog};
  int32_t datasets_ = 0;
};

TEST_F(NetworkSystemTables, AreThoseThatTheNamesGiveForEachExportKind) {
  // TraceConfigurations belongs to generation 5 of a utility network but not to 4, so the two
  // rounds don't expect the same tables.
  for (const int32_t generation : {4, 5}) {
    const IBaseNetworkPtr network =
        MakeNetwork(qeltDTUtilityNetwork, IDEDatasetPtr(MakeSampleUtilityNetwork(generation)));
    const IDEBaseNetworkPtr element = ElementOf(network);
    for (const auto kind : {qeltExportAll, qeltExportConfiguration, qeltExportContent}) {
      SCOPED_TRACE(testing::Message() << generation << " " << kind);
      std::vector<ITablePtr> tables;
      ASSERT_EQ(GetBaseNetworkSystemTables(kind, network, tables, false), S_OK);
      EXPECT_EQ(TableNames(tables), NamedTables(kind, element));
    }
  }
}

TEST_F(NetworkSystemTables, AddTheTablesOfDiagramsBeingBuiltOnlyToTheContent) {
  const IBaseNetworkPtr network =
      MakeNetwork(qeltDTUtilityNetwork, IDEDatasetPtr(MakeSampleUtilityNetwork(5)));
  const int32_t id = ValueOf(IDatasetImplPtr(network), &IDatasetImpl::get_ID, -1);
  std::vector<ITablePtr> content;
  ASSERT_EQ(GetBaseNetworkSystemTables(qeltExportContent, network, content, true), S_OK);
  const std::vector<String> names = TableNames(content);
  // One table, six, six more for diagrams being built, and one last make 14. The second six
  // therefore take indexes 7 to 12, whose ends are checked below, and Subnetworks is at 13.
  ASSERT_EQ(names.size(), 1u + 6u + 6u + 1u);
  EXPECT_EQ(names[7], Format(u"UN_%d_TmpDiagrams", id));
  EXPECT_EQ(names[12], Format(u"UN_%d_TmpContainers", id));
  EXPECT_EQ(names.back(), Format(u"UN_%d_Subnetworks", id));
  std::vector<ITablePtr> configuration;
  ASSERT_EQ(GetBaseNetworkSystemTables(qeltExportConfiguration, network, configuration, true),
            S_OK);
  // NamedTables removes _Tmp names, so this equality fails if the flag adds such a table to the
  // configuration.
  EXPECT_EQ(TableNames(configuration), NamedTables(qeltExportConfiguration, ElementOf(network)));
}

TEST_F(NetworkSystemTables, OfATraceNetworkHoldItsTraceConfigurationsWithTheContent) {
  const IBaseNetworkPtr network =
      MakeNetwork(qeltDTTraceNetwork, IDEDatasetPtr(MakeSampleTraceNetwork()));
  const int32_t id = ValueOf(IDatasetImplPtr(network), &IDatasetImpl::get_ID, -1);
  std::vector<ITablePtr> tables;
  ASSERT_EQ(GetBaseNetworkSystemTables(qeltExportContent, network, tables, false), S_OK);
  std::vector<String> expected = NamedTables(qeltExportContent, ElementOf(network));
  // The names for the content lack this table although the accessor opens it second, so it is put
  // in by hand after the first name.
  expected.insert(expected.begin() + 1, Format(u"TN_%d_TraceConfigurations", id));
  EXPECT_EQ(TableNames(tables), expected);
  EXPECT_FALSE(IUtilityNetworkTablesPtr(network));
}

TEST_F(NetworkSystemTables, EndAtTheFirstTableThatCantBeOpened) {
  const IBaseNetworkPtr network =
      MakeNetwork(qeltDTUtilityNetwork, IDEDatasetPtr(MakeSampleUtilityNetwork(5)));
  const int32_t id = ValueOf(IDatasetImplPtr(network), &IDatasetImpl::get_ID, -1);
  // Templates comes third for this export kind, so two tables open before the missing one is
  // reached.
  ASSERT_EQ(workspace_->ExecuteSQL(Format(u"DROP TABLE UN_%d_Templates", id)), S_OK);
  std::vector<ITablePtr> tables;
  EXPECT_EQ(GetBaseNetworkSystemTables(qeltExportAll, network, tables, false), kErrorTableNotFound);
  // The tables opened before the failure stay in the vector; a caller can't take a filled vector
  // as a sign of success.
  EXPECT_EQ(TableNames(tables), (std::vector<String>{Format(u"UN_%d_Associations", id),
                                                     Format(u"UN_%d_TraceConfigurations", id)}));
  EXPECT_EQ(GetBaseNetworkSystemTables(qeltExportAll, nullptr, tables, false), E_INVALIDARG);
}

}  // namespace
}  // namespace morvath
