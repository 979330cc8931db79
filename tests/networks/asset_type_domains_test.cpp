// The asset types of an asset group follow the coded values of its asset-type domain.

#include <gtest/gtest.h>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/values/clone.h"
#include "morvath/networks/util/asset_type_domains.h"
#include "morvath/networks/util/definition_lookups.h"
#include "morvath/platform/com/implements.h"
#include "support/domains.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

/// A network that keeps the sample utility network's data element and takes changed copies back.
class ElementHolder final : public Implements<IBaseNetwork, INetworkTopologyState,
                                              IDatasetDefinitionElement, INetworkSourceLookup> {
 public:
  // The network's current definition; UpdateDataElement replaces the pointer, so tests must read
  // this field again after a change.
  IDataElementPtr element = IDataElementPtr(MakeSampleUtilityNetwork(5));
  bool topologyEnabled = false;
  int32_t updates = 0;

  // The tables and source objects answer E_NOTIMPL throughout this class, and the successful
  // updates below get by on the data element alone.
  HRESULT get_AssociationsTable(ITable**) override { return E_NOTIMPL; }
  HRESULT get_IsTopologyEnabled(VARIANT_BOOL* value) override {
    return Answer(value, topologyEnabled);
  }
  // Hands out a clone, so edits made to it stay invisible to the network until they come back
  // through UpdateDataElement. This is what lets a refused change leave the definition as it was.
  HRESULT get_DataElement(IDataElement** copy) override {
    IClonePtr clone;
    RETURN_IF_FAILED(IClonePtr(element)->Clone(&clone));
    return Answer(copy, IDataElementPtr(clone).Get());
  }
  HRESULT GetSourceByName(TextView, INetworkSource**) override { return E_NOTIMPL; }
  HRESULT GetSourceTable(int32_t, ITable**) override { return E_NOTIMPL; }
  // Counting the calls lets a test tell a change that was written back from one that was refused
  // earlier.
  HRESULT UpdateDataElement(IDataElement* changed) override {
    element = changed;
    ++updates;
    return S_OK;
  }
};

/// The names and codes of the asset types of the group of the Devices source.
std::vector<std::pair<int32_t, String>> TypesOf(IDataElement* element, int32_t groupCode) {
  IAssetGroupPtr group;
  BString name;
  // The Devices source has the id 3 in the sample element; the group is looked up by its code
  // alone, and the name it returns is not used.
  EXPECT_EQ(GetAssetGroupToString(IDEUtilityNetworkPtr(element), 3, groupCode, &name, &group),
            S_OK);
  std::vector<std::pair<int32_t, String>> types;
  ForEachElement<IAssetType>(
      ObjectOf(group, &IAssetGroup::get_AssetTypes).Get(), [&](IAssetType* type) {
        types.emplace_back(ValueOf(type, &IAssetType::get_Code), NameOf(type));
      });
  return types;
}

TEST(AssetTypeDomains, AddNewCodesAsAssetTypesAndKeepTheOthers) {
  TempWorkspace workspace;
  const auto network = MakeObject<ElementHolder>();
  const ICodedValueDomainPtr domain(MakeCodedDomain(
      u"SwitchTypes", {{1, u"Fuse"}, {2, u"Breaker"}, {3, u"Recloser"}, {7, u"Sectionalizer"}},
      qeltFieldTypeSmallInteger));
  // The source name comes with an owner here and without one in the next test; both find the
  // Devices source.
  ASSERT_EQ(ApplyAssetTypeDomain(workspace, network, u"owner.Devices", domain, 20, u"Switch"),
            S_OK);
  // The whole domain is written back in one update, not one for each new type.
  EXPECT_EQ(network->updates, 1);
  EXPECT_EQ(TypesOf(network->element, 20),
            (std::vector<std::pair<int32_t, String>>{
                {1, u"Fuse"}, {2, u"Breaker"}, {3, u"Recloser"}, {7, u"Sectionalizer"}}));

  IAssetTypePtr added;
  int32_t groupCode = 0, typeCode = 0;
  ASSERT_EQ(
      GetAssetGroupAndTypeFromString(IDEUtilityNetworkPtr(network->element), 3, u"Switch",
                                     u"Sectionalizer", &groupCode, &typeCode, nullptr, &added),
      S_OK);
  // The source is of type 4: new types support neither terminals nor the linear policy.
  EXPECT_FALSE(FlagOf(added, &IAssetType::get_IsTerminalConfigurationSupported));
  EXPECT_FALSE(FlagOf(added, &IAssetType::get_IsLinearConnectivityPolicySupported));
  IAssetTypePtr kept;
  ASSERT_EQ(GetAssetGroupAndTypeFromString(IDEUtilityNetworkPtr(network->element), 3, u"Switch",
                                           u"Breaker", &groupCode, &typeCode, nullptr, &kept),
            S_OK);
  // Breaker still has its container role, which the domain knows nothing about, so a type already
  // present is kept and not built anew from its code and name.
  EXPECT_EQ(ValueOf(kept, &IAssetType::get_AssociationRoleType), qeltARTContainer);
}

TEST(AssetTypeDomains, RefuseToDropAnAssetTypeOrTakeATooLargeCode) {
  TempWorkspace workspace;
  const auto network = MakeObject<ElementHolder>();
  const ICodedValueDomainPtr renamed(
      MakeCodedDomain(u"SwitchTypes", {{1, u"Fuse"}, {2, u"Circuit breaker"}, {3, u"Recloser"}},
                      qeltFieldTypeSmallInteger));
  // Code 2 is still in the domain, but under another name. That counts as missing, so a type must
  // be matched by both its code and its name.
  EXPECT_EQ(ApplyAssetTypeDomain(workspace, network, u"Devices", renamed, 20, u"Switch"),
            kErrorAssetTypeMissingFromDomain);

  // Codes up to 1023 are taken and 1024 is the first one refused; the next domain tries the limit
  // itself.
  const ICodedValueDomainPtr large(MakeCodedDomain(
      u"SwitchTypes", {{1, u"Fuse"}, {2, u"Breaker"}, {3, u"Recloser"}, {1024, u"Huge"}},
      qeltFieldTypeSmallInteger));
  EXPECT_EQ(ApplyAssetTypeDomain(workspace, network, u"Devices", large, 20, u"Switch"),
            kErrorAssetTypeCodeTooLarge);
  const ICodedValueDomainPtr largest(MakeCodedDomain(
      u"SwitchTypes", {{1, u"Fuse"}, {2, u"Breaker"}, {3, u"Recloser"}, {1023, u"Largest"}},
      qeltFieldTypeSmallInteger));
  EXPECT_EQ(ApplyAssetTypeDomain(workspace, network, u"Devices", largest, 20, u"Switch"), S_OK);

  network->topologyEnabled = true;
  EXPECT_EQ(ApplyAssetTypeDomain(workspace, network, u"Devices", largest, 20, u"Switch"),
            kErrorNetworkTopologyEnabled);
  // Pumps is no source of this network, yet the answer is still the topology error, so the
  // topology state is checked before the source is looked up. With topology off again, the same
  // call reports the missing source.
  EXPECT_EQ(ApplyAssetTypeDomain(workspace, network, u"Pumps", largest, 20, u"Switch"),
            kErrorNetworkTopologyEnabled);
  network->topologyEnabled = false;
  EXPECT_EQ(ApplyAssetTypeDomain(workspace, network, u"Pumps", largest, 20, u"Switch"),
            kErrorNetworkSourceNotFound);
  // Of the calls above, just the one with code 1023 succeeded; the refused ones must not have
  // written anything.
  EXPECT_EQ(network->updates, 1);
}

TEST(AssetTypeDomains, PassOverWorkspacesAndDomainsThatTakeNoPart) {
  TempWorkspace perKind(SchemaForm::kPerKind);
  // Starts as false so that the expectation below proves that the call set it.
  VARIANT_BOOL can = VARIANT_FALSE;
  EXPECT_EQ(CanDeleteDomainCode(perKind, u"SwitchTypes", &can), S_OK);
  EXPECT_TRUE(can);

  TempWorkspace catalog(SchemaForm::kCatalog);
  BString network;
  // A range domain has no codes to follow. It is passed over with S_OK and a null network name,
  // which is how a caller learns that no network was concerned.
  EXPECT_EQ(AlterAssetTypeDomain(catalog, u"Heights", MakeRangeDomain(u"Heights", 0, 9), &network),
            S_OK);
  EXPECT_EQ(network.Get(), nullptr);
  EXPECT_EQ(
      AlterAssetTypeDomain(catalog, u"Kinds", MakeCodedDomain(u"Kinds", {{1, u"One"}}), &network),
      S_OK);
  EXPECT_EQ(network.Get(), nullptr);
  EXPECT_EQ(CanDeleteDomainCode(catalog, u"Kinds", &can), S_OK);
  EXPECT_TRUE(can);
  EXPECT_EQ(AlterAssetTypeDomain(nullptr, u"Kinds", nullptr, &network), E_INVALIDARG);
  // Without an asset group there is nothing that could be missing, so a null group answers false
  // and not an error.
  EXPECT_FALSE(IsAssetTypeMissingFromDomain(
      nullptr, ICodedValueDomainPtr(MakeCodedDomain(u"Kinds", {{1, u"One"}}))));
}

}  // namespace
}  // namespace morvath
