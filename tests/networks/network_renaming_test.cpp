// A class that is a network source follows its renaming into the network's data element.

#include <gtest/gtest.h>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/networks/source_classes.h"
#include "morvath/networks/util/source_id_domain.h"
#include "morvath/networks/util/source_renaming.h"
#include "morvath/platform/com/class_registry.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

/// The names of the sources of the domain networks, in order.
std::vector<String> SourceNames(IDEUtilityNetwork* network) {
  // Names come out domain network by domain network, and within one in the order of its source
  // list, so the expected lists below depend on both orders.
  std::vector<String> names;
  ForEachElement<IDomainNetwork>(
      ObjectOf(network, &IDEUtilityNetwork::get_DomainNetworks).Get(), [&](IDomainNetwork* domain) {
        return ForEachElement<INetworkSource>(
            ObjectOf(domain, &IDomainNetwork::get_Sources).Get(),
            [&](INetworkSource* source) { names.push_back(NameOf(source)); });
      });
  return names;
}

/// The names of the network's own list of every source, which its definition reads.
std::vector<String> BaseSourceNames(IUnknown* network) {
  // This list is held apart from the domain networks' lists, so a renaming must reach both. It
  // also contains sources that belong to no domain network, such as Associations in the sample.
  std::vector<String> names;
  ForEachElement<INetworkSource>(
      ObjectOf(IDEBaseNetworkPtr(network), &IDEBaseNetwork::get_Sources).Get(),
      [&](INetworkSource* source) { names.push_back(NameOf(source)); });
  return names;
}

// One name per assignment, attribute by attribute, with repeats kept: a source assigned to two
// attributes appears twice, which shows whether a renaming reached both.
std::vector<String> AssignedSources(IDENetworkCoreImpl* network) {
  std::vector<String> names;
  ForEachElement<IUtilityNetworkAttributeWeights>(
      ObjectOf(network, &IDENetworkCoreImpl::get_Attributes).Get(),
      [&](IUtilityNetworkAttributeWeights* attribute) {
        return ForEachElement<IUtilityNetworkAssignment>(
            ObjectOf(attribute, &IUtilityNetworkAttributeWeights::get_Assignments).Get(),
            [&](IUtilityNetworkAssignment* assignment) {
              names.push_back(
                  TextOf(assignment, &IUtilityNetworkAssignment::get_NetworkSourceName));
            });
      });
  return names;
}

// Sources and attribute assignments are renamed by separate calls, and the first leaves the
// second's data alone: after Lines became Conductors among the sources, the assignments still
// answer to "lines". A caller that makes just one of the calls leaves the network naming two
// different sources.
TEST(SourceRenaming, RenamesTheFirstSourceAndEveryAssignmentWithoutCase) {
  const IDEUtilityNetworkPtr network = MakeSampleUtilityNetwork(5);
  EXPECT_EQ(RenameNetworkSourceInUtilityNetwork(network, u"LINES", u"Conductors"), S_OK);
  EXPECT_EQ(SourceNames(network),
            (std::vector<String>{u"Devices", u"Conductors", u"OtherDevices", u"Junctions"}));
  // The first call already changed the one source of that name, so a second search for Lines finds
  // nothing and reports it as an error.
  EXPECT_EQ(RenameNetworkSourceInUtilityNetwork(network, u"Lines", u"Wires"),
            kErrorNetworkSourceNameNotFound);
  EXPECT_EQ(RenameNetworkSourceInAttributeAssignments(IDENetworkCoreImplPtr(network), u"lines",
                                                      u"Conductors"),
            S_OK);
  EXPECT_EQ(AssignedSources(IDENetworkCoreImplPtr(network)),
            (std::vector<String>{u"Devices", u"Conductors", u"Conductors"}));
  // No match among the assignments is a success, since a source may have none: OtherDevices and
  // Junctions don't appear in the list above.
  EXPECT_EQ(
      RenameNetworkSourceInAttributeAssignments(IDENetworkCoreImplPtr(network), u"None", u"Other"),
      S_OK);
  EXPECT_EQ(RenameNetworkSourceInUtilityNetwork(nullptr, u"a", u"b"), E_INVALIDARG);

  // A trace network keeps its sources directly in one array, without domain networks in between,
  // so it has its own renaming function. The case rules and the not-found error are the same.
  const IDETraceNetworkPtr trace = MakeSampleTraceNetwork();
  EXPECT_EQ(RenameNetworkSourceInTraceNetwork(trace, u"points", u"Gauges"), S_OK);
  INetworkSourcePtr first;
  ASSERT_EQ(IArrayPtr(ObjectOf(trace, &IDETraceNetwork::get_Sources))
                ->get_Element(0, reinterpret_cast<IUnknown**>(&first)),
            S_OK);
  EXPECT_EQ(NameOf(first), u"Gauges");
  EXPECT_EQ(RenameNetworkSourceInTraceNetwork(trace, u"Points", u"x"),
            kErrorNetworkSourceNameNotFound);
}

// Sets up what ties a table to a network in the catalog: a network item, a membership in the
// table's definition that names the network, and a relationship between the two items. The network
// exists just as a data element in the catalog, with no tables of its own besides Devices.
class NetworkSourceClassRenaming : public testing::Test {
 protected:
  template <class Interface>
  ComPtr<Interface> Catalog() const {
    // EXPECT is used because ASSERT returns without a value and so can't stand in a function that
    // returns one. After a failure the caller gets whatever pointer the call left.
    ComPtr<Interface> catalog;
    EXPECT_EQ(KivCatalogUtil::GetCatalog(workspace_.Get(), &catalog), S_OK);
    return catalog;
  }

  ICatalogItemPtr NetworkItem() const {
    ICatalogItemPtr item;
    // Asks the catalog anew on each call, so after Reopen the caller sees what was stored and not
    // an item read earlier.
    EXPECT_EQ(Catalog<ICatalogSearch>()->GetItemByName(kUtilityNetworkItemType, u"ElectricNetwork",
                                                       &item),
              S_OK);
    return item;
  }

  /// The table Devices, a source of the sample network as the catalog tells.
  void SetUp() override {
    workspace_.CreateTable(u"Devices", {MakeOIDField(u"OBJECTID")}, kObjectClass);
    ICatalogItemPtr network;
    ASSERT_EQ(KivCatalogUtil::AddDataElementToCatalog(
                  workspace_, IDataElementPtr(MakeSampleUtilityNetwork(5)), u"ElectricNetwork", -1,
                  VARIANT_TRUE, GUID{}, &network),
              S_OK);

    ICatalogItemPtr table;
    ASSERT_EQ(Catalog<ICatalogSearch>()->GetItemByName(kTableItemType, u"Devices", &table), S_OK);
    IUnknownPtr definition;
    ASSERT_EQ(table->get_Definition(&definition), S_OK);
    // The membership refers to the network by name, so ControllerName must equal the name under
    // which the network item was added above.
    const auto membership = CreateObject<IGPControllerMembership>(kGPUtilityNetworkMembershipClass);
    membership->put_ControllerName(u"ElectricNetwork");
    ASSERT_EQ(IDEKivTablePtr(definition)
                  ->putref_ControllerMemberships(MakeArray(std::vector<IUnknownPtr>{membership})),
              S_OK);
    // The changed definition is first set on the item in hand, and UpdateItem then writes the item
    // to the catalog. In the other order the membership would miss the stored item.
    ASSERT_EQ(table->putref_Definition(definition), S_OK);
    ASSERT_EQ(Catalog<ICatalogEdit>()->UpdateItem(table), S_OK);

    // The network is the origin and the table the destination. Both items must already be in the
    // catalog, because the link is made from their UUIDs.
    const auto link = CreateObject<ICatalogItemRelationship>(kCatalogItemRelationshipClass);
    link->put_Type(kTableInUtilityNetworkRelationship);
    link->put_OriginID(ValueOf(network, &ICatalogItem::get_UUID));
    link->put_DestinationID(ValueOf(table, &ICatalogItem::get_UUID));
    ICatalogItemRelationshipPtr stored;
    ASSERT_EQ(Catalog<ICatalogEdit>()->AddRelationship(link, &stored), S_OK);
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
};

// Nothing here calls a renaming function of the network: an ordinary Rename of the table has to
// find the network through the catalog and change its stored definition.
TEST_F(NetworkSourceClassRenaming, RenamesTheSourceInTheNetworkThatTheCatalogNames) {
  ASSERT_EQ(IDatasetPtr(workspace_.OpenTable(u"Devices"))->Rename(u"Switchgear"), S_OK);
  // Reopening makes the checks below read stored data, so a change held just in memory would not
  // pass.
  workspace_.Reopen();

  IUnknownPtr definition;
  ASSERT_EQ(NetworkItem()->get_Definition(&definition), S_OK);
  EXPECT_EQ(SourceNames(IDEUtilityNetworkPtr(definition)),
            (std::vector<String>{u"Switchgear", u"Lines", u"OtherDevices", u"Junctions"}));
  // The definition's own list must follow too. Its last entry, Associations, comes from outside
  // the domain networks and keeps its name.
  EXPECT_EQ(BaseSourceNames(definition),
            (std::vector<String>{u"Switchgear", u"Lines", u"OtherDevices", u"Junctions",
                                 u"Associations"}));
  EXPECT_EQ(AssignedSources(IDENetworkCoreImplPtr(definition)),
            (std::vector<String>{u"Switchgear", u"Lines", u"Lines"}));
}

}  // namespace
}  // namespace morvath

namespace morvath {
namespace {

// A class without a network membership is an ordinary case, not an error: there is no domain to
// alter and the answer is S_OK. The same holds when the network handed over is a trace network,
// even with a null second argument. A null workspace is refused.
TEST(FeatureSourceIdDomain, LeavesClassesOutsideUtilityNetworksAlone) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  workspace.CreateTable(u"Plain", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  EXPECT_EQ(UtilityNetworkUtil::AlterFeatureSourceIDDomain(nullptr, u"Alias", u"Plain"),
            E_INVALIDARG);
  EXPECT_EQ(UtilityNetworkUtil::AlterFeatureSourceIDDomain(workspace, u"Alias", u"Plain"), S_OK);
  EXPECT_EQ(UtilityNetworkUtil::UpdateFeatureSourceIDDomain(
                workspace, nullptr, IDEBaseNetworkPtr(MakeSampleTraceNetwork())),
            S_OK);
}

}  // namespace
}  // namespace morvath
