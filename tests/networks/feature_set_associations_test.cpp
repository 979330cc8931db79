// The features associated with one feature in a named way, through a network of the module.

#include "morvath/networks/associations/feature_set_associations.h"

#include <gtest/gtest.h>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "support/association_tables.h"
#include "support/forwarding_table.h"
#include "support/geometries.h"
#include "support/mock_workspace.h"
#include "support/network_elements.h"
#include "support/stub_dataset.h"

namespace morvath {
namespace {

using namespace UtilityNetworkAssociationsUtil;

// Checks two lookups: GetFeatureSetAssociations, which lists the features at the other end of one
// feature's association rows, and GetFeatureSetUtilityNetwork, which finds the network that a
// table belongs to. The fixture builds a network in a temporary workspace and keeps its definition
// element and association table, so a test can insert rows and ask about them through Ask. The
// second lookup is tried on a stored table, whose definition is written and the workspace reopened
// before the question, and on a ServiceTable, whose FeatureService workspace lists its networks
// through ServiceNetworks.
class FeatureSetAssociations : public testing::Test {
 protected:
  FeatureSetAssociations() {
    IFeatureDatasetPtr dataset;
    EXPECT_EQ(workspace.Features()->CreateFeatureDataset(u"Electric", MakeSpatialReference(4326),
                                                         &dataset),
              S_OK);
    IFeatureDatasetExtensionPtr extension;
    EXPECT_EQ(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork,
                                                                           &extension),
              S_OK);
    IDatasetPtr made;
    EXPECT_EQ(IExtensionDatasetContainerPtr(extension)->CreateDataset(
                  IDEDatasetPtr(MakeSampleUtilityNetwork(5)), &made),
              S_OK);
    network = IUtilityNetworkCorePtr(made);
    IDataElementPtr definition;
    IDatasetDefinitionElementPtr(made)->get_DataElement(&definition);
    element = IDEUtilityNetworkPtr(definition);
    IBaseNetworkPtr(made)->get_AssociationsTable(&associations);
  }

  // Leaves both filters off by default: -1 takes rows of any terminal and any source. The terminal
  // is compared with the asked feature's own end of a row, the source with the other end. A failed
  // call is recorded without stopping the test, so check the size with ASSERT_EQ before indexing
  // the answer.
  std::vector<FeatureSetAssociation> Ask(uint32_t feature, TextView kind, int32_t terminal = -1,
                                         int32_t source = -1) {
    std::vector<FeatureSetAssociation> found;
    EXPECT_EQ(GetFeatureSetAssociations(network, element, TestGuid(feature), kind, terminal, source,
                                        found),
              S_OK);
    return found;
  }

  // Members are destroyed in reverse order, so the network, its element and the association table
  // are released before the workspace they came from. Keep the workspace declared first.
  TempWorkspace workspace{SchemaForm::kCatalog};
  IUtilityNetworkCorePtr network;
  IDEUtilityNetworkPtr element;
  ITablePtr associations;
};

TEST_F(FeatureSetAssociations, NameTheOtherEndOfEachKindOfRow) {
  ASSERT_TRUE(associations);
  // Feature 1 is at the from end here and at the to end in the next row, so connectivity has to be
  // read in both directions. Its own terminal is 1 in this row and 2 in the next.
  InsertAssociation(associations, {.type = qeltUNATJunctionJunctionConnectivity,
                                   .from = 1,
                                   .to = 2,
                                   .fromSource = 3,
                                   .toSource = 4,
                                   .fromTerminal = 1,
                                   .toTerminal = 2});
  InsertAssociation(associations, {.type = qeltUNATJunctionJunctionConnectivity,
                                   .from = 3,
                                   .to = 1,
                                   .fromSource = 6,
                                   .toSource = 3,
                                   .toTerminal = 2});
  InsertAssociation(
      associations,
      {.type = qeltUNATContainment, .from = 5, .to = 1, .fromSource = 5, .toSource = 3});
  InsertAssociation(
      associations,
      {.type = qeltUNATContainment, .from = 1, .to = 6, .fromSource = 3, .toSource = 4});
  InsertAssociation(
      associations,
      {.type = qeltUNATContainment, .from = 1, .to = 7, .fromSource = 3, .toSource = 6});
  // This row goes in before the one for the from end, yet the answer to "junctionedge" is expected
  // with "from" first, so insertion order alone cannot satisfy the check.
  InsertAssociation(associations, {.type = qeltUNATJunctionEdgeToConnectivity,
                                   .from = 1,
                                   .to = 8,
                                   .fromSource = 3,
                                   .toSource = 4});
  InsertAssociation(associations, {.type = qeltUNATJunctionEdgeFromConnectivity,
                                   .from = 1,
                                   .to = 9,
                                   .fromSource = 3,
                                   .toSource = 4});
  InsertAssociation(associations, {.type = qeltUNATJunctionEdgeMidspanConnectivity,
                                   .from = 1,
                                   .to = 10,
                                   .fromSource = 3,
                                   .toSource = 4,
                                   .percentAlong = 0.25});
  InsertAssociation(associations, {.type = qeltUNATContainment,
                                   .from = 1,
                                   .to = 11,
                                   .fromSource = 3,
                                   .toSource = 4,
                                   .status = 1});

  const auto connected = Ask(1, u"connected");
  ASSERT_EQ(connected.size(), 2u);
  // The answer describes the other end. For the first row that is the to side: feature 2, its
  // terminal 2 and the name of source 4, Lines. For the second row it is the from side, so feature
  // 3 and source 6, Junctions, are taken from there.
  EXPECT_EQ(std::get<1>(connected[0]), TestGuid(2));
  EXPECT_EQ(std::get<2>(connected[0]), 2);
  EXPECT_EQ(std::get<5>(connected[0]), u"Lines");
  EXPECT_EQ(std::get<1>(connected[1]), TestGuid(3));
  EXPECT_EQ(std::get<5>(connected[1]), u"Junctions");
  // The first row drops out because feature 1 has terminal 1 there, even though the other end has
  // terminal 2. The second row stays, as its toTerminal of 2 belongs to feature 1.
  EXPECT_EQ(Ask(1, u"connected", 2).size(), 1u) << "the feature's own terminal is 2 in one row";
  // Zero filters no more than -1 does: both connectivity rows come back.
  EXPECT_EQ(Ask(1, u"connected", 0).size(), 2u);

  // The kind is matched without regard to case. Feature 1 is at the to end of one containment row,
  // so the from end of that row, feature 5, is its container; the rows with feature 1 at the from
  // end answer for "content" instead.
  const auto container = Ask(1, u"CONTAINER");
  ASSERT_EQ(container.size(), 1u);
  EXPECT_EQ(std::get<1>(container[0]), TestGuid(5));
  EXPECT_TRUE(std::get<3>(container[0]));
  EXPECT_EQ(std::get<2>(container[0]), -1);
  EXPECT_EQ(std::get<5>(container[0]), u"OtherDevices");
  EXPECT_EQ(Ask(1, u"content").size(), 2u) << "the row of STATUS 1 is left out";
  // The source filter looks at the content, not at feature 1, whose own source is 3. Of the
  // contents 6 and 7, only 7 was inserted with toSource 6.
  const auto someContent = Ask(1, u"content", -1, 6);
  ASSERT_EQ(someContent.size(), 1u);
  EXPECT_EQ(std::get<1>(someContent[0]), TestGuid(7));

  // The two rows of an edge's ends share one kind and are told apart by position 4 of the tuple.
  // The midspan row to feature 10 is not among them; it has a kind of its own.
  const auto edges = Ask(1, u"junctionedge");
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(std::get<4>(edges[0]), u"from");
  EXPECT_EQ(std::get<1>(edges[0]), TestGuid(9));
  EXPECT_EQ(std::get<4>(edges[1]), u"to");
  const auto midspan = Ask(1, u"midspan");
  ASSERT_EQ(midspan.size(), 1u);
  // 0.25 has an exact binary form, so an exact comparison holds here; a value such as 0.3 might
  // need a tolerance.
  EXPECT_EQ(std::get<6>(midspan[0]), 0.25);
  EXPECT_EQ(std::get<4>(midspan[0]), u"");

  std::vector<FeatureSetAssociation> found;
  // A kind that is not known is an error, not an empty answer, and a near miss such as this plural
  // is not accepted.
  EXPECT_EQ(GetFeatureSetAssociations(network, element, TestGuid(1), u"containers", -1, -1, found),
            E_FAIL);
  // A feature ID with no value set is no error: the call succeeds and simply finds nothing.
  EXPECT_EQ(GetFeatureSetAssociations(network, element, GUID{}, u"content", -1, -1, found), S_OK);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(GetFeatureSetAssociations(nullptr, element, TestGuid(1), u"content", -1, -1, found),
            E_INVALIDARG);
  // A network that has no association table to give.
  class WithoutAssociations final : public Implements<IUtilityNetworkCore> {};
  // The class offers IUtilityNetworkCore alone, whereas the fixture gets its table through
  // IBaseNetwork. A network that is given but yields no table ends in E_FAIL, which keeps it apart
  // from the E_INVALIDARG of a null network.
  EXPECT_EQ(GetFeatureSetAssociations(MakeObject<WithoutAssociations>(), element, TestGuid(1),
                                      u"content", -1, -1, found),
            E_FAIL);
}

TEST_F(FeatureSetAssociations, FindTheNetworkOfASourceByItsMembership) {
  const ITablePtr lines = workspace.CreateTable(
      u"Lines", {MakeOIDField(u"OBJECTID"), MakeField(u"GLOBALID", qeltFieldTypeGlobalID)},
      kObjectClass);
  const ITablePtr loose =
      workspace.CreateTable(u"Loose", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  ICatalogItemPtr item;
  IDataElementPtr definition;
  // The membership is added in the catalog: the definition is read by the dataset's ID, gets a
  // membership that names the network, and is written back with the same item. That name is the
  // one link made here; no catalog relationship is added, so the lookup has to work from the
  // definition.
  ASSERT_EQ(KivCatalogUtil::ReadDefinitionOfDataset(
                workspace, ValueOf(IDatasetImplPtr(lines), &IDatasetImpl::get_ID, -1), &item,
                &definition),
            S_OK);
  ASSERT_TRUE(IDEKivTablePtr(definition));
  const auto membership = CreateObject<IGPControllerMembership>(kGPUtilityNetworkMembershipClass);
  ASSERT_EQ(membership->put_ControllerName(u"ElectricNetwork"), S_OK);
  ASSERT_EQ(IDEKivTablePtr(definition)
                ->putref_ControllerMemberships(MakeArray(std::vector<IUnknownPtr>{membership})),
            S_OK);
  ASSERT_EQ(KivCatalogUtil::WriteDefinition(workspace, item, definition), S_OK);
  // The fixture's network objects are let go before the reopening, so the network found below is
  // one opened from the stored catalog and not the object the fixture made.
  network = nullptr;
  element = nullptr;
  associations = nullptr;
  workspace.Reopen();

  IUtilityNetworkCorePtr found;
  IDEUtilityNetworkPtr foundElement;
  ASSERT_EQ(GetFeatureSetUtilityNetwork(workspace.OpenTable(u"Lines"), &found, &foundElement),
            S_OK);
  ASSERT_TRUE(found);
  EXPECT_EQ(NameOf(IDatasetPtr(found)), u"ElectricNetwork");
  EXPECT_EQ(NameOf(IDataElementPtr(foundElement)), u"ElectricNetwork");

  // Both variables still hold the network of Lines at this point, so the null checks show that a
  // table without a membership clears the outputs. Belonging to no network is a success, not an
  // error.
  EXPECT_EQ(GetFeatureSetUtilityNetwork(workspace.OpenTable(u"Loose"), &found, &foundElement),
            S_OK);
  EXPECT_FALSE(found);
  EXPECT_FALSE(foundElement);
  EXPECT_EQ(GetFeatureSetUtilityNetwork(nullptr, &found, &foundElement), E_INVALIDARG);
}

/// A feature service's utility networks; a null one stands for a step of the listing that fails.
class ServiceNetworks final : public Implements<IEnumDataset> {
 public:
  explicit ServiceNetworks(std::vector<IDatasetPtr> networks) : networks_(std::move(networks)) {}

  // Moves on only when it hands out a network. On a null entry next_ stays where it is, so further
  // calls fail the same way and the entries behind it are not reached: {other, nullptr, electric}
  // gives other once and then kListingFailure. The end of the list is S_FALSE with a cleared
  // output.
  HRESULT Next(IDataset** network) override {
    RETURN_IF_FAILED(ClearOut(network));
    if (next_ >= networks_.size()) return S_FALSE;
    if (!networks_[next_]) return kListingFailure;
    return Answer(network, networks_[next_++]);
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

  // Differs from the error for a name that is not found, so a test can tell a listing error that
  // was passed on from a search that ran to its end.
  static constexpr HRESULT kListingFailure = E_UNEXPECTED;

 private:
  std::vector<IDatasetPtr> networks_;
  size_t next_ = 0;
};

/// A workspace of a feature service, which has no storage here and lists the networks it is given.
class FeatureService : public testing::NiceMock<MockWorkspace> {
 public:
  explicit FeatureService(std::vector<IDatasetPtr> networks) {
    // The mock presents itself as a feature service through the class ID its factory reports. The
    // lambda below captures the factory by value, which keeps it alive as long as this workspace.
    const auto factory = MakeObject<testing::NiceMock<MockWorkspaceFactory>>();
    ON_CALL(*factory, GetClassID).WillByDefault([](IUID** classId) {
      return Answer(classId, MakeUID(kFeatureServiceWorkspaceFactoryClass));
    });
    ON_CALL(*this, get_WorkspaceFactory).WillByDefault([factory](IWorkspaceFactory** answer) {
      return Answer(answer, factory);
    });
    // Each call makes a new enumerator over the captured list, so a listing starts at the first
    // network whatever was read before. Asking for another dataset type fails.
    ON_CALL(*this, get_Datasets)
        .WillByDefault([networks](qeltDatasetType type, IEnumDataset** listed) {
          if (type != qeltDTUtilityNetwork) return E_INVALIDARG;
          return Answer(listed, MakeObject<ServiceNetworks>(networks));
        });
  }
};

/// A table of a feature service: a member of the network named in its definition.
class ServiceTable final
    : public RefusesDatasetImpl<
          RefusesDataset<ForwardsTable<Implements<ITable, IDataset, IDatasetImpl>>>> {
 public:
  ServiceTable(ITable* inner, IWorkspace* service, IDataElement* definition)
      : inner_(inner), service_(service), definition_(definition) {}

  HRESULT get_Workspace(IWorkspace** workspace) override { return Answer(workspace, service_); }
  HRESULT get_CatalogDefinition(IDataElement** definition) override {
    return Answer(definition, definition_);
  }

 protected:
  ITable* Inner() override { return inner_; }

 private:
  // These hold references of their own. The test passes the service as a temporary, which would be
  // gone after the constructor call if only the raw pointer were kept.
  ITablePtr inner_;
  IWorkspacePtr service_;
  IDataElementPtr definition_;
};

TEST_F(FeatureSetAssociations, FindTheNetworkOfAServiceTableAmongTheServicesNetworks) {
  const ITablePtr lines = workspace.CreateTable(
      u"Lines", {MakeOIDField(u"OBJECTID"), MakeField(u"GLOBALID", qeltFieldTypeGlobalID)},
      kObjectClass);
  const auto definition = CreateObject<IDEKivTable>(kDETableClass);
  ASSERT_TRUE(definition);
  const auto membership = CreateObject<IGPControllerMembership>(kGPUtilityNetworkMembershipClass);
  // Spelled in capitals while the network is named ElectricNetwork, so the first case passes only
  // if the names are compared without regard to case.
  ASSERT_EQ(membership->put_ControllerName(u"ELECTRICNETWORK"), S_OK);
  ASSERT_EQ(
      definition->putref_ControllerMemberships(MakeArray(std::vector<IUnknownPtr>{membership})),
      S_OK);
  // The fixture's open network is the one to be found. Lines, a dataset of another name, stands in
  // the listing as an entry that has to be passed over.
  const IDatasetPtr electric(network);
  const IDatasetPtr other(lines);
  ASSERT_EQ(NameOf(electric), u"ElectricNetwork");

  const struct {
    const char* listing;
    std::vector<IDatasetPtr> networks;
    HRESULT result;
  } cases[] = {
      {"found after another", {other, electric}, S_OK},
      {"none of the name", {other}, kErrorDatasetNotFound},
      {"none at all", {}, kErrorDatasetNotFound},
      {"a listing that fails before it",
       {other, nullptr, electric},
       ServiceNetworks::kListingFailure},
  };
  for (const auto& [listing, networks, result] : cases) {
    SCOPED_TRACE(listing);
    const auto table = MakeObject<ServiceTable>(lines, MakeObject<FeatureService>(networks),
                                                IDataElementPtr(definition));
    IUtilityNetworkCorePtr found;
    IDEUtilityNetworkPtr foundElement;
    EXPECT_EQ(GetFeatureSetUtilityNetwork(table, &found, &foundElement), result);
    // Compares identity, not names: the lookup has to hand back the very object that the service
    // listed. When the result is an error, both outputs stay null, so neither a network without
    // its element nor the reverse is left behind.
    EXPECT_EQ(IsSameObject(found, network), result == S_OK);
    EXPECT_EQ(NameOf(IDataElementPtr(foundElement)), result == S_OK ? u"ElectricNetwork" : u"");
    EXPECT_EQ(!found && !foundElement, result != S_OK);
  }
}

}  // namespace
}  // namespace morvath
