// The network module: networks made in a feature dataset of a SQLite workspace, kept in its item
// catalog and its tables, and found, listed and opened again after the workspace is reopened.

#include <gtest/gtest.h>

#include <tuple>

#include "morvath/core/values/getters.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/networks/associations/association_traversal.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/out_params.h"
#include "support/association_tables.h"
#include "support/geometries.h"
#include "support/network_definition_checks.h"
#include "support/network_elements.h"

namespace morvath {
namespace {

// Creates networks from sample data elements inside the feature dataset "Electric", then checks
// that a reopened workspace gives them back by name with their definitions, tables and sources.
// NetworksOf opens that feature dataset anew on each call and returns the extension for one kind
// of network, so after a reopen it has to be called again. The fixture makes the feature dataset
// that NetworksOf relies on. The remaining tests check that elements of the wrong kind or that
// can't be copied are refused, and that a workspace without an item catalog offers no networks.
IExtensionDatasetContainerPtr NetworksOf(const TempWorkspace& workspace, qeltDatasetType type) {
  IFeatureDatasetPtr dataset;
  EXPECT_EQ(workspace.Features()->OpenFeatureDataset(u"Electric", &dataset), S_OK);
  IFeatureDatasetExtensionPtr extension;
  EXPECT_EQ(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(type, &extension), S_OK);
  return IExtensionDatasetContainerPtr(extension);
}

std::vector<String> NamesOf(IExtensionDatasetContainer* networks, qeltDatasetType type) {
  IEnumDatasetPtr all;
  EXPECT_EQ(networks->get_Datasets(type, &all), S_OK);
  std::vector<String> names;
  // The test for all matters because a failed EXPECT doesn't stop the function, and the enumerator
  // could then be null. The loop ends at the first result other than S_OK.
  for (IDatasetPtr each; all && all->Next(&each) == S_OK && each;) names.push_back(NameOf(each));
  return names;
}

// Googletest makes a new fixture for each test, so every test starts with its own workspace and an
// empty "Electric" dataset.
class NetworkModule : public testing::Test {
 protected:
  // Members are initialized before this body runs, so the workspace is ready although it is
  // declared below. EXPECT is used because googletest's ASSERT macros can't be used in a
  // constructor; a failure here doesn't keep the test body from running.
  NetworkModule() {
    IFeatureDatasetPtr dataset;
    EXPECT_EQ(workspace.Features()->CreateFeatureDataset(u"Electric", MakeSpatialReference(4326),
                                                         &dataset),
              S_OK);
  }

  TempWorkspace workspace{SchemaForm::kCatalog};
};

TEST_F(NetworkModule, KeepsAUtilityNetworkThroughAReopen) {
  IDatasetPtr made;
  ASSERT_EQ(NetworksOf(workspace, qeltDTUtilityNetwork)
                ->CreateDataset(IDEDatasetPtr(MakeSampleUtilityNetwork(5)), &made),
            S_OK);
  ASSERT_TRUE(made);
  // The id is read now because it is the only thing carried over the reopen. It later identifies
  // the stored element and names the system tables.
  const int32_t id = ValueOf(IDatasetImplPtr(made), &IDatasetImpl::get_ID, -1);
  EXPECT_GE(id, 0);
  made = nullptr;
  workspace.Reopen();

  const IExtensionDatasetContainerPtr networks = NetworksOf(workspace, qeltDTUtilityNetwork);
  // The stored name keeps its case, while the lookup below finds it in lower case.
  EXPECT_EQ(NamesOf(networks, qeltDTUtilityNetwork), std::vector<String>{u"ElectricNetwork"});
  EXPECT_TRUE(NamesOf(networks, qeltDTTraceNetwork).empty());
  IDatasetPtr network;
  ASSERT_EQ(networks->get_DatasetByName(qeltDTUtilityNetwork, u"electricnetwork", &network), S_OK);
  // Each pointer conversion asks the object for an interface and leaves null if it has none, so
  // the two checks together tell the kind of network.
  EXPECT_TRUE(IUtilityNetworkCorePtr(network));
  EXPECT_FALSE(ITraceNetworkCorePtr(network));
  EXPECT_EQ(ValueOf(network, &IDataset::get_Type), qeltDTUtilityNetwork);

  IDataElementPtr element;
  ASSERT_EQ(IDatasetDefinitionElementPtr(network)->get_DataElement(&element), S_OK);
  // The sample element is made before the network has an id, so the stored definition must carry
  // the one the workspace gave it.
  EXPECT_EQ(ValueOf(IDEDatasetPtr(element), &IDEDataset::get_DSID, -1), id);
  ExpectSampleUtilityNetwork(UtilityNetworkDefinition(IDEDatasetPtr(element)), 5);

  // Its system tables are there, and its associations can be walked.
  const std::string prefix = "UN_" + std::to_string(id) + "_";
  // The question goes to SQLite itself and not through the network. The table names contain the
  // dataset id, so an id of 1 would give "UN_1_Associations", and the ORDER BY fixes the order of
  // the expected text.
  EXPECT_EQ(workspace.PlainSql("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN "
                               "('" +
                               prefix + "Associations', '" + prefix + "DirtyAreas', '" + prefix +
                               "Subnetworks') ORDER BY name"),
            prefix + "Associations\n" + prefix + "DirtyAreas\n" + prefix + "Subnetworks");
  ITablePtr associations;
  ASSERT_EQ(IBaseNetworkPtr(network)->get_AssociationsTable(&associations), S_OK);
  // One containment row is enough to prove that the table can be written and read: the walk down
  // from TestGuid(1), the row's from end, must find exactly one association.
  InsertAssociation(associations, {.type = qeltUNATContainment, .from = 1, .to = 2});
  AssociationTraversal walker(associations);
  ASSERT_EQ(walker.Initialize(), S_OK);
  NetworkAssociationRecordSet found;
  ASSERT_EQ(walker.TraverseDescending({{3, TestGuid(1)}}, qeltADSFNone, qeltAESFNone, false, false,
                                      found),
            S_OK);
  EXPECT_EQ(found.size(), 1u);

  INetworkSourcePtr source;
  ASSERT_EQ(INetworkSourceLookupPtr(network)->GetSourceByName(u"LINES", &source), S_OK);
  EXPECT_EQ(ValueOf(source, &INetworkSource::get_ID, -1), 4);
  // Failure codes are negative HRESULTs, so any failure passes here but S_FALSE, which is 1, would
  // not.
  EXPECT_LT(INetworkSourceLookupPtr(network)->GetSourceByName(u"Nothing", &source), 0);
  EXPECT_LT(networks->get_DatasetByName(qeltDTUtilityNetwork, u"Nothing", &network), 0);
}

TEST_F(NetworkModule, KeepsATraceNetworkThroughAReopen) {
  IDatasetPtr made;
  ASSERT_EQ(NetworksOf(workspace, qeltDTTraceNetwork)
                ->CreateDataset(IDEDatasetPtr(MakeSampleTraceNetwork()), &made),
            S_OK);
  workspace.Reopen();
  IDatasetPtr network;
  ASSERT_EQ(NetworksOf(workspace, qeltDTTraceNetwork)
                ->get_DatasetByName(qeltDTTraceNetwork, u"Rivers", &network),
            S_OK);
  // The interface shows that the network came back as a trace network, not just as a dataset with
  // the right name.
  EXPECT_TRUE(ITraceNetworkCorePtr(network));
  IDataElementPtr element;
  ASSERT_EQ(IDatasetDefinitionElementPtr(network)->get_DataElement(&element), S_OK);
  ExpectSampleTraceNetwork(TraceNetworkDefinition(IDEDatasetPtr(element)));
  ITablePtr associations;
  EXPECT_EQ(IBaseNetworkPtr(network)->get_AssociationsTable(&associations), S_OK);
}

TEST_F(NetworkModule, NamesItsNetworksInTheirFeatureDataset) {
  IDatasetPtr made;
  ASSERT_EQ(NetworksOf(workspace, qeltDTUtilityNetwork)
                ->CreateDataset(IDEDatasetPtr(MakeSampleUtilityNetwork(5)), &made),
            S_OK);
  workspace.Reopen();

  IEnumDatasetNamePtr names;
  // qeltDTAny asks for every type, but the container answers only for its own kind. That is why
  // the trace container below lists nothing, though the utility network sits in the same feature
  // dataset.
  ASSERT_EQ(NetworksOf(workspace, qeltDTUtilityNetwork)->get_DatasetNames(qeltDTAny, &names), S_OK);
  IDatasetNamePtr name;
  ASSERT_EQ(names->Next(&name), S_OK);
  EXPECT_EQ(TextOf(name, &IDatasetName::get_Name), u"ElectricNetwork");
  EXPECT_EQ(ValueOf(name, &IDatasetName::get_Type), qeltDTUtilityNetwork);
  IDatasetNamePtr container;
  ASSERT_EQ(IFeatureDatasetMemberNamePtr(name)->get_FeatureDatasetName(&container), S_OK);
  EXPECT_EQ(TextOf(container, &IDatasetName::get_Name), u"Electric");
  // S_FALSE at the second call ends the list, which proves that the network is named exactly once.
  EXPECT_EQ(names->Next(&name), S_FALSE);
  ASSERT_EQ(NetworksOf(workspace, qeltDTTraceNetwork)->get_DatasetNames(qeltDTAny, &names), S_OK);
  EXPECT_EQ(names->Next(&name), S_FALSE);

  IFeatureDatasetPtr dataset;
  ASSERT_EQ(workspace.Features()->OpenFeatureDataset(u"Electric", &dataset), S_OK);
  // Both the name and the type must match: "ElectricNetwork" is held as a utility network and not
  // as a trace network. The name is compared without case.
  const std::tuple<const char16_t*, qeltDatasetType, bool> asked[] = {
      {u"ElectricNetwork", qeltDTUtilityNetwork, true},
      {u"electricnetwork", qeltDTUtilityNetwork, true},
      {u"Nothing", qeltDTUtilityNetwork, false},
      {u"ElectricNetwork", qeltDTTraceNetwork, false}};
  for (const auto& [networkName, type, held] : asked) {
    // Starts as true, so the two cases that expect false fail if the method leaves its answer
    // unwritten.
    VARIANT_BOOL contains = VARIANT_TRUE;
    EXPECT_EQ(IFeatureDatasetImplPtr(dataset)->ContainsDataset(networkName, type, &contains), S_OK);
    EXPECT_EQ(contains == VARIANT_TRUE, held);
  }
}

TEST_F(NetworkModule, RefusesAnElementOfTheOtherKind) {
  IDatasetPtr made;
  // A trace element offered to the utility container is refused by its kind, and no dataset is
  // returned.
  EXPECT_EQ(NetworksOf(workspace, qeltDTUtilityNetwork)
                ->CreateDataset(IDEDatasetPtr(MakeSampleTraceNetwork()), &made),
            E_INVALIDARG);
  EXPECT_FALSE(made);
}

/// A data element of a caller's own, which tells its kind and can't be copied.
class UncopiableNetworkElement final : public Implements<IDEDataset> {
 public:
  // Giving the kind that the container expects gets this element past the check of kinds, so that
  // creation fails at the copying instead.
  HRESULT get_DatasetType(qeltDatasetType* type) override {
    return Answer(type, qeltDTTraceNetwork);
  }
  // The id stays -1, and each put method of this class refuses with E_ACCESSDENIED. The test
  // expects another code, so a refused write from here can't pass for the failure it looks for.
  HRESULT get_DSID(int32_t* id) override { return Answer(id, -1); }
  HRESULT put_DSID(int32_t) override { return E_ACCESSDENIED; }
  HRESULT get_Versioned(VARIANT_BOOL* versioned) override {
    return Answer(versioned, VARIANT_FALSE);
  }
  HRESULT put_Versioned(VARIANT_BOOL) override { return E_ACCESSDENIED; }
  HRESULT get_CanVersion(VARIANT_BOOL* can) override { return Answer(can, VARIANT_FALSE); }
  HRESULT put_CanVersion(VARIANT_BOOL) override { return E_ACCESSDENIED; }
};

TEST_F(NetworkModule, RefusesAnElementThatCantBeCopied) {
  IDatasetPtr made;
  // The class implements only IDEDataset, so asking it for an interface to copy it through fails,
  // and E_NOINTERFACE reaches the caller unchanged.
  EXPECT_EQ(NetworksOf(workspace, qeltDTTraceNetwork)
                ->CreateDataset(MakeObject<UncopiableNetworkElement>(), &made),
            E_NOINTERFACE);
  EXPECT_FALSE(made);
  // The container is opened again to show that the refused element left no network behind in the
  // list.
  EXPECT_TRUE(NamesOf(NetworksOf(workspace, qeltDTTraceNetwork), qeltDTTraceNetwork).empty());
}

TEST(NetworkModuleInPerKindTables, HasNoNetworks) {
  // Networks keep their data elements in the item catalog, which this form of workspace lacks.
  TempWorkspace workspace(SchemaForm::kPerKind);
  IFeatureDatasetPtr dataset;
  ASSERT_EQ(
      workspace.Features()->CreateFeatureDataset(u"Electric", MakeSpatialReference(4326), &dataset),
      S_OK);
  IFeatureDatasetExtensionPtr extension;
  // The feature dataset itself can be made in this form of workspace; it is the extension for
  // networks that can't be found. Creation is thus ruled out before any data element is looked at.
  EXPECT_LT(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork,
                                                                         &extension),
            0);
  EXPECT_FALSE(extension);
}

}  // namespace
}  // namespace morvath
