// Copying a utility network's data element into another workspace with its names rewritten.

#include <gtest/gtest.h>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/networks/util/dataset_mapper.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// Source ID to class ID, domain network by domain network.
std::vector<std::pair<int32_t, int32_t>> ClassIdsOf(IUnknown* element) {
  std::vector<std::pair<int32_t, int32_t>> ids;
  // The pairs come in the order of the domain networks and, within each, of its sources. The tests
  // compare whole lists, so this order is part of what they expect.
  ForEachElement<IDomainNetwork>(
      ObjectOf(IDEUtilityNetworkPtr(element), &IDEUtilityNetwork::get_DomainNetworks).Get(),
      [&](IDomainNetwork* domain) {
        // The result of the inner walk is returned to the outer one, so a failure among a domain
        // network's sources isn't lost there.
        return ForEachElement<INetworkSource>(
            ObjectOf(domain, &IDomainNetwork::get_Sources).Get(), [&](INetworkSource* source) {
              ids.emplace_back(ValueOf(source, &INetworkSource::get_ID),
                               ValueOf(source, &INetworkSource::get_ObjectClassID));
            });
      });
  return ids;
}

/// Source ID to class ID, in the network's own list of every source.
std::vector<std::pair<int32_t, int32_t>> BaseClassIdsOf(IUnknown* element) {
  std::vector<std::pair<int32_t, int32_t>> ids;
  // This list is separate from the ones inside the domain networks. A mapping that changed the
  // class IDs in one place only would show up as a difference between this helper's result and
  // that of ClassIdsOf.
  ForEachElement<INetworkSource>(
      ObjectOf(IDEBaseNetworkPtr(element), &IDEBaseNetwork::get_Sources).Get(),
      [&](INetworkSource* source) {
        ids.emplace_back(ValueOf(source, &INetworkSource::get_ID),
                         ValueOf(source, &INetworkSource::get_ObjectClassID));
      });
  return ids;
}

// Two catalog workspaces, both new for each test: the network is made in the source, and its
// definition is written to the target. A test that wants a class ID to be mapped first creates a
// table of the source's name in the target.
class MappedNetwork : public testing::Test {
 protected:
  // Turns the data element into a stored network inside a new feature dataset of the source
  // workspace. Changes to the element have to be made before this call if the stored definition is
  // to hold them. The checks are EXPECT and not ASSERT, since ASSERT can't be used in a function
  // that returns a value.
  IDatasetPtr MakeNetwork(IDEUtilityNetwork* element) {
    IFeatureDatasetPtr dataset;
    EXPECT_EQ(
        source_.Features()->CreateFeatureDataset(u"Electric", MakeSpatialReference(4326), &dataset),
        S_OK);
    IFeatureDatasetExtensionPtr extension;
    EXPECT_EQ(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork,
                                                                           &extension),
              S_OK);
    IDatasetPtr made;
    EXPECT_EQ(
        IExtensionDatasetContainerPtr(extension)->CreateDataset(IDEDatasetPtr(element), &made),
        S_OK);
    return made;
  }

  TempWorkspace source_{SchemaForm::kCatalog};
  TempWorkspace target_{SchemaForm::kCatalog};
};

TEST_F(MappedNetwork, TakesTheTargetsClassIdsAndLeavesTheSourceAlone) {
  const IDatasetPtr network = MakeNetwork(MakeSampleUtilityNetwork(5));
  // Of the network's classes, only "Devices" exists in the target. Source 3 is therefore the one
  // that can get a real class ID; the others get 2147483647, the largest int32_t.
  target_.CreateTable(u"Devices", {MakeOIDField(u"OBJECTID")}, kObjectClass);
  int32_t devicesId = -1;
  // The ID is read back from the target's catalog, as the target assigns it and the test can't
  // know it beforehand.
  ASSERT_EQ(KivCatalogUtil::GetDatasetID(target_, u"Devices", kTableItemType, nullptr, &devicesId),
            S_OK);

  // Starts at -1, so the check for 0 or more below also shows that the ID was written.
  int32_t id = -1;
  ASSERT_EQ(UNDataElementSqliteHelper().WriteMappedUNDataElement(
                source_.Get(), BString(u"ElectricNetwork"), target_.Get(), &id),
            S_OK);
  EXPECT_GE(id, 0);

  ICatalogSearchPtr catalog;
  ASSERT_EQ(KivCatalogUtil::GetCatalog(target_.Get(), &catalog), S_OK);
  ICatalogItemPtr item;
  // The copy keeps the name of the source network, so it is looked up in the target under that
  // name.
  ASSERT_EQ(catalog->GetItemByName(kUtilityNetworkItemType, u"ElectricNetwork", &item), S_OK);
  IUnknownPtr copied;
  ASSERT_EQ(item->get_Definition(&copied), S_OK);
  EXPECT_EQ(ClassIdsOf(copied),
            (std::vector<std::pair<int32_t, int32_t>>{
                {3, devicesId}, {4, 2147483647}, {5, 2147483647}, {6, 2147483647}}));
  // The definition reads its sources from the network's own list, which holds the association
  // source besides those of the domain networks.
  EXPECT_EQ(
      BaseClassIdsOf(copied),
      (std::vector<std::pair<int32_t, int32_t>>{
          {3, devicesId}, {4, 2147483647}, {5, 2147483647}, {6, 2147483647}, {1, 2147483647}}));

  // Read after the copy was written. If the mapping had worked on the definition that the source
  // network holds, the target's class IDs would show here instead of 103 to 106.
  IDataElementPtr original;
  ASSERT_EQ(IDatasetImplPtr(network)->get_CatalogDefinition(&original), S_OK);
  EXPECT_EQ(ClassIdsOf(original),
            (std::vector<std::pair<int32_t, int32_t>>{{3, 103}, {4, 104}, {5, 105}, {6, 106}}));
}

TEST_F(MappedNetwork, WithoutAPlaceForTheIdLeavesTheTargetAlone) {
  // The returned dataset isn't needed; the network only has to exist, so that the null pointer is
  // what makes the call fail.
  MakeNetwork(MakeSampleUtilityNetwork(5));
  EXPECT_EQ(UNDataElementSqliteHelper().WriteMappedUNDataElement(
                source_.Get(), BString(u"ElectricNetwork"), target_.Get(), nullptr),
            E_POINTER);
  ICatalogSearchPtr catalog;
  ASSERT_EQ(KivCatalogUtil::GetCatalog(target_.Get(), &catalog), S_OK);
  ICatalogItemPtr item;
  // The error alone isn't enough: a check made after the write would also return E_POINTER but
  // leave the network's item behind in the target.
  EXPECT_TRUE(FAILED(catalog->GetItemByName(kUtilityNetworkItemType, u"ElectricNetwork", &item)));
}

TEST_F(MappedNetwork, StopsAtASourceThatCantBeConverted) {
  const IDEUtilityNetworkPtr element = MakeSampleUtilityNetwork(5);
  IUnknownPtr domain, lines;
  // Element 1 is the second source of the first domain network, source 4 in the lists of the first
  // test. The source before it has an ordinary name, so the failure comes partway through the
  // sources.
  ASSERT_EQ(ObjectOf(element, &IDEUtilityNetwork::get_DomainNetworks)->get_Element(0, &domain),
            S_OK);
  ASSERT_EQ(
      ObjectOf(IDomainNetworkPtr(domain), &IDomainNetwork::get_Sources)->get_Element(1, &lines),
      S_OK);
  // A name of five parts, which the conversion refuses. It is set before MakeNetwork, so the
  // stored definition already holds it.
  ASSERT_EQ(INetworkSourcePtr(lines)->put_Name(u"a.b.c.d.e"), S_OK);
  MakeNetwork(element);

  int32_t id = -1;
  EXPECT_TRUE(FAILED(UNDataElementSqliteHelper().WriteMappedUNDataElement(
      source_.Get(), BString(u"ElectricNetwork"), target_.Get(), &id)));
  ICatalogSearchPtr catalog;
  ASSERT_EQ(KivCatalogUtil::GetCatalog(target_.Get(), &catalog), S_OK);
  ICatalogItemPtr item;
  // Conversion stops before anything is written: the target holds no network with some of its
  // sources mapped and others not.
  EXPECT_TRUE(FAILED(catalog->GetItemByName(kUtilityNetworkItemType, u"ElectricNetwork", &item)));
}

}  // namespace
}  // namespace morvath
