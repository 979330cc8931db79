// The network data element of a source table, on networks of the network module.

#include <gtest/gtest.h>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/networks/source_classes.h"
#include "morvath/networks/util/definition_lookups.h"
#include "morvath/networks/util/network_data_element.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "support/domains.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

// The networks of a test share one feature dataset, whose extension is fetched once in the
// constructor. MemberTable reopens the workspace and does not fetch it again, so the tests make
// their networks before their member tables.
class NetworkDataElement : public testing::Test {
 protected:
  // Uses EXPECT throughout, since ASSERT returns from the function it stands in and a constructor
  // does not allow that.
  NetworkDataElement() {
    IFeatureDatasetPtr dataset;
    EXPECT_EQ(workspace_.Features()->CreateFeatureDataset(u"Electric", MakeSpatialReference(4326),
                                                          &dataset),
              S_OK);
    IFeatureDatasetExtensionPtr extension;
    EXPECT_EQ(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork,
                                                                           &extension),
              S_OK);
    networks_ = IExtensionDatasetContainerPtr(extension);
  }

  /// A network of the module with the sample's content under its own name.
  int32_t MakeNetwork(TextView name) {
    IClonePtr copy;
    EXPECT_EQ(IClonePtr(MakeSampleUtilityNetwork(5))->Clone(&copy), S_OK);
    // The name is set on the clone before creation, because the dataset is made from the element.
    // Networks made here thus differ in name and id but share the sample's sources, tiers and
    // terminals.
    IDataElementPtr(copy)->put_Name(name);
    IDatasetPtr made;
    EXPECT_EQ(networks_->CreateDataset(IDEDatasetPtr(copy), &made), S_OK);
    return ValueOf(IDatasetImplPtr(made), &IDatasetImpl::get_ID, -1);
  }

  /// A table that the catalog lists as a member of the network.
  ITablePtr MemberTable(TextView name, const GUID& membershipClass, TextView network) {
    workspace_.CreateTable(name, {MakeOIDField(u"OBJECTID")}, kObjectClass);
    ICatalogSearchPtr catalog;
    EXPECT_EQ(KivCatalogUtil::GetCatalog(workspace_.Get(), &catalog), S_OK);
    ICatalogItemPtr item;
    EXPECT_EQ(catalog->GetItemByName(kTableItemType, name, &item), S_OK);
    IUnknownPtr definition;
    EXPECT_EQ(item->get_Definition(&definition), S_OK);
    const auto membership = CreateObject<IGPControllerMembership>(membershipClass);
    membership->put_ControllerName(network);
    // The array replaces whatever memberships the definition held, so the table belongs to exactly
    // one controller.
    IDEKivTablePtr(definition)
        ->putref_ControllerMemberships(MakeArray(std::vector<IUnknownPtr>{membership}));
    // The changed definition is put back on the item before the update, since the item is what the
    // catalog is given to store.
    item->putref_Definition(definition);
    EXPECT_EQ(ICatalogEditPtr(catalog)->UpdateItem(item), S_OK);
    // The table is opened only after the reopening, so that it is built from the updated catalog
    // entry and not from what was loaded before.
    workspace_.Reopen();
    return workspace_.OpenTable(name);
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
  IExtensionDatasetContainerPtr networks_;
};

// Both networks have the same content, so only the controller name in the membership can lead to
// the right one. The id is checked as well as the name to show that the element is that of the
// dataset made second.
TEST_F(NetworkDataElement, IsThatOfTheNetworkTheMembershipNames) {
  MakeNetwork(u"ElectricNetwork");
  const int32_t gas = MakeNetwork(u"GasNetwork");
  const ITablePtr valves = MemberTable(u"Valves", kGPUtilityNetworkMembershipClass, u"GasNetwork");

  IDEBaseNetworkPtr element;
  ASSERT_EQ(GetBaseNetworkDataElement(valves, &element), S_OK);
  EXPECT_EQ(NameOf(IDataElementPtr(element)), u"GasNetwork");
  EXPECT_EQ(ValueOf(IDEDatasetPtr(element), &IDEDataset::get_DSID, -1), gas);

  // A topology membership also names a controller, but one that is not a network, so the lookup
  // must fail. The element still holds the gas network from the call above and has to be cleared.
  const ITablePtr plain = MemberTable(u"Plain", kGPTopologyMembershipClass, u"Parcels");
  EXPECT_EQ(GetBaseNetworkDataElement(plain, &element), kErrorDatasetNotFound);
  EXPECT_EQ(element, nullptr);
  EXPECT_FALSE(IsUtilityNetworkObjectSourceTable(plain));
  EXPECT_FALSE(IsUtilityNetworkObjectSourceTable(valves));  // not a source of the network
}

TEST_F(NetworkDataElement, LeavesTheSystemTablesOutOfACopy) {
  const int32_t id = MakeNetwork(u"ElectricNetwork");
  const auto mappings = CreateObject<IEnumNameMapping>(kNameMappingsClass);
  // With an id of 5 the names are owner.UN_5_Rules, Devices and un_5_associations. The first shows
  // that an owner prefix does not hide a system table, the last that case does not matter.
  const std::vector<String> names = {Format(u"owner.UN_%d_Rules", id), u"Devices",
                                     Format(u"un_%d_associations", id)};
  for (const String& name : names) {
    const auto element = CreateObject<IDataElement>(kDETableClass);
    element->put_Name(name);
    const auto mapping = CreateObject<INameMapping>(kNameMappingClass);
    mapping->putref_SourceObject(element);
    IEnumNameEditPtr(mappings)->Add(mapping);
  }
  // The definition is read from the open network because the removal needs the network whose id
  // the names above carry.
  IDataElementPtr network;
  IDatasetPtr open;
  ASSERT_EQ(networks_->get_DatasetByName(qeltDTUtilityNetwork, u"ElectricNetwork", &open), S_OK);
  ASSERT_EQ(IDatasetImplPtr(open)->get_CatalogDefinition(&network), S_OK);

  const IArrayPtr removed = MakeArray();
  ASSERT_EQ(RemoveSystemTablesFromNameMapping(mappings, removed, IDEBaseNetworkPtr(network)), S_OK);
  // The two system tables are moved into the array and taken out of the mappings, so the caller
  // learns what was left out. Both results are checked, since either could be right without the
  // other.
  EXPECT_EQ(CountOf(removed), 2);
  std::vector<String> left;
  ForEach(mappings, [&](INameMapping* mapping) {
    left.push_back(NameOf(IDataElementPtr(ObjectOf(mapping, &INameMapping::get_SourceObject))));
  });
  EXPECT_EQ(left, std::vector<String>{u"Devices"});
}

}  // namespace
}  // namespace morvath

namespace morvath {
namespace {

// The two kinds of miss differ. An unknown terminal or asset type gives S_FALSE, which counts as
// success in a SUCCEEDED test, so callers must compare with S_OK before they use the name. An
// unknown source id is an error.
TEST_F(NetworkDataElement, ModuleNetworksHandOutTheirDefinitions) {
  MakeNetwork(u"ElectricNetwork");
  IDatasetPtr open;
  ASSERT_EQ(networks_->get_DatasetByName(qeltDTUtilityNetwork, u"ElectricNetwork", &open), S_OK);
  const IUtilityNetworkCorePtr network(open);
  ASSERT_NE(INetworkTerminalLookupPtr(open), nullptr);
  BString name, group, type;
  EXPECT_EQ(UtilityNetworkUtil::GetTierNameFromTierID(network, 7, &name), S_OK);
  EXPECT_EQ(name, u"Medium");
  EXPECT_EQ(UtilityNetworkUtil::GetTerminalNameFromID(network, 2, &name), S_OK);
  EXPECT_EQ(name, u"Low");
  EXPECT_EQ(UtilityNetworkUtil::GetTerminalNameFromID(network, -1, &name), S_FALSE);
  // The numbers go from the outside in: source 3, asset group 20 in it, asset type 2 in that
  // group. With type 9 the source and group still exist and only the last step misses.
  EXPECT_EQ(UtilityNetworkUtil::GetAssetGroupAndTypeNameFromID(network, 3, 20, 2, &group, &type),
            S_OK);
  EXPECT_EQ(group, u"Switch");
  EXPECT_EQ(type, u"Breaker");
  EXPECT_EQ(UtilityNetworkUtil::GetAssetGroupAndTypeNameFromID(network, 3, 20, 9, &group, &type),
            S_FALSE);
  EXPECT_EQ(UtilityNetworkUtil::GetNetworkSourceNameFromID(IBaseNetworkPtr(open), 4, true, &name),
            S_OK);
  EXPECT_EQ(name, u"Lines");
  EXPECT_EQ(UtilityNetworkUtil::GetNetworkSourceNameFromID(IBaseNetworkPtr(open), 9, true, &name),
            kErrorNetworkSourceNotFound);
}

}  // namespace
}  // namespace morvath

namespace morvath {
namespace {

TEST_F(NetworkDataElement, AnAliasRenamesTheSourceInTheDomainOfSources) {
  const int32_t id = MakeNetwork(u"ElectricNetwork");
  const String domainName = Format(u"ElectricNetwork_%d_FeatureSourceID", id);
  int32_t domainId = 0;
  // The domain is planted by hand with two codes, so that the test can show that only the code of
  // the renamed source changes.
  ASSERT_EQ(
      workspace_.As<IWorkspaceDomains>()->AddDomain(
          MakeCodedDomain(domainName, {{3, u"Devices"}, {4, u"Lines"}}, qeltFieldTypeSmallInteger),
          &domainId),
      S_OK);
  // The function gets only a workspace and a class name. The membership is what links Devices to
  // its network, and the network's name and id lead to the domain.
  MemberTable(u"Devices", kGPUtilityNetworkMembershipClass, u"ElectricNetwork");

  ASSERT_EQ(UtilityNetworkUtil::AlterFeatureSourceIDDomain(workspace_, u"Main devices", u"Devices"),
            S_OK);
  workspace_.Reopen();
  // Looks the domain up anew on each call, so the second check does not read the object that the
  // first one fetched.
  const auto namesOf = [&] {
    IDomainPtr domain;
    EXPECT_EQ(workspace_.As<IWorkspaceDomains>()->get_DomainByName(domainName, &domain), S_OK);
    const ICodedValueDomainPtr codes(domain);
    std::map<int32_t, String> names;
    for (int32_t index = 0; index < ValueOf(codes, &ICodedValueDomain::get_CodeCount); ++index) {
      BString name;
      Variant value;
      codes->get_Name(index, &name);
      codes->get_Value(index, &value);
      names[value.AsInt32(-1)] = name;
    }
    return names;
  };
  EXPECT_EQ(namesOf(), (std::map<int32_t, String>{{3, u"Main devices"}, {4, u"Lines"}}));

  // An empty alias does not leave an empty label: code 3 goes back to the name of the source.
  ASSERT_EQ(UtilityNetworkUtil::AlterFeatureSourceIDDomain(workspace_, u"", u"Devices"), S_OK);
  EXPECT_EQ(namesOf(), (std::map<int32_t, String>{{3, u"Devices"}, {4, u"Lines"}}));

  // Without the domain the function reports an error and does not make a new one.
  ASSERT_EQ(workspace_.As<IWorkspaceDomains>()->DeleteDomain(domainName), S_OK);
  EXPECT_EQ(UtilityNetworkUtil::AlterFeatureSourceIDDomain(workspace_, u"Other", u"Devices"),
            kErrorDomainNotFound);
}

}  // namespace
}  // namespace morvath
