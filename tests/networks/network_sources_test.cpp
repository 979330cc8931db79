// What a class that is a source of a network of the network module asks of the network when its
// schema changes: a field that feeds an attribute can't go, and an alias renames it in the domain
// of sources.

#include <gtest/gtest.h>

#include <functional>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/controller_membership.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/networks/definitions/utility_network_definition.h"
#include "morvath/networks/source_classes.h"
#include "morvath/networks/util/definition_lookups.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/rules/definition_checks.h"
#include "support/dataset_extension_double.h"
#include "support/domains.h"
#include "support/errors.h"
#include "support/forwarding_table.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/stub_dataset.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Makes networks and ties tables to them by hand in the catalog, then changes a table's schema and
// checks what the network refuses or takes over. The helpers run in a fixed order: MakeNetwork
// stores the network, MakeSource adds a table and links it to the network's catalog item, and the
// test calls Reopen before it opens the table, so that the table learns of its network from the
// catalog. Results are read from the reopened network's element or definition, from the domains,
// or from the class itself.
class NetworkSources : public testing::Test {
 protected:
  template <class Interface>
  ComPtr<Interface> Catalog() const {
    // Asks for the catalog on each call, in the interface the caller names (ICatalogSearch to find
    // items, ICatalogEdit to store them), so no catalog pointer outlives a Reopen.
    ComPtr<Interface> catalog;
    EXPECT_EQ(KivCatalogUtil::GetCatalog(workspace_.Get(), &catalog), S_OK);
    return catalog;
  }

  /// A network of the module in a feature dataset of its own; its dataset ID.
  int32_t MakeNetwork(TextView featureDataset, qeltDatasetType type, IDEDataset* element) {
    IFeatureDatasetPtr dataset;
    EXPECT_EQ(workspace_.Features()->CreateFeatureDataset(featureDataset,
                                                          MakeSpatialReference(4326), &dataset),
              S_OK);
    IFeatureDatasetExtensionPtr extension;
    // The type picks the extension that creates the dataset, so it has to agree with the kind of
    // element passed in: qeltDTUtilityNetwork with a utility network element, qeltDTTraceNetwork
    // with a trace network element.
    EXPECT_EQ(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(type, &extension), S_OK);
    IDatasetPtr made;
    EXPECT_EQ(IExtensionDatasetContainerPtr(extension)->CreateDataset(element, &made), S_OK);
    return ValueOf(IDatasetImplPtr(made), &IDatasetImpl::get_ID, -1);
  }

  /// A table that the catalog lists as a source of the network.
  void MakeSource(TextView name, const std::vector<IFieldPtr>& fields, const GUID& membershipClass,
                  const GUID& networkItemType, TextView network, const GUID& relationship,
                  const std::function<void(ITable*)>& beforeJoining = {}) {
    // The table starts as a plain object class and becomes a source through two catalog records: a
    // membership in its own definition and a relationship from the network's item. The network
    // must exist by now, since its item is looked up by name. An ASSERT that fails in here leaves
    // this helper only; the calling test goes on.
    const ITablePtr made = workspace_.CreateTable(name, fields, kObjectClass);
    // Runs while the table belongs to no network, so schema changes made here aren't put to one.
    // The table's definition is read afterwards and so can show them.
    if (beforeJoining) beforeJoining(made);
    ICatalogItemPtr table, networkItem;
    ASSERT_EQ(Catalog<ICatalogSearch>()->GetItemByName(kTableItemType, name, &table), S_OK);
    ASSERT_EQ(Catalog<ICatalogSearch>()->GetItemByName(networkItemType, network, &networkItem),
              S_OK);
    IUnknownPtr definition;
    ASSERT_EQ(table->get_Definition(&definition), S_OK);
    const auto membership = CreateObject<IGPControllerMembership>(membershipClass);
    membership->put_ControllerName(network);
    // Sets the whole list of memberships, so the table ends up with this network as its one
    // controller.
    IDEKivTablePtr(definition)
        ->putref_ControllerMemberships(MakeArray(std::vector<IUnknownPtr>{membership}));
    // The changed definition is put back on the item, and UpdateItem then writes the item to the
    // catalog.
    table->putref_Definition(definition);
    ASSERT_EQ(Catalog<ICatalogEdit>()->UpdateItem(table), S_OK);
    const auto link = CreateObject<ICatalogItemRelationship>(kCatalogItemRelationshipClass);
    link->put_Type(relationship);
    // The direction matters: the network is the origin and the table the destination.
    link->put_OriginID(ValueOf(networkItem, &ICatalogItem::get_UUID));
    link->put_DestinationID(ValueOf(table, &ICatalogItem::get_UUID));
    ICatalogItemRelationshipPtr stored;
    ASSERT_EQ(Catalog<ICatalogEdit>()->AddRelationship(link, &stored), S_OK);
  }

  int32_t MakeElectric() {
    const int32_t id =
        MakeNetwork(u"Electric", qeltDTUtilityNetwork, IDEDatasetPtr(MakeSampleUtilityNetwork(5)));
    // PHASE feeds an attribute of the sample network and NOTES feeds none, which gives the tests
    // one field that must stay and one that may go.
    MakeSource(u"Devices",
               {MakeOIDField(u"OBJECTID"), MakeField(u"PHASE", qeltFieldTypeInteger),
                MakeField(u"NOTES", qeltFieldTypeString)},
               kGPUtilityNetworkMembershipClass, kUtilityNetworkItemType, u"ElectricNetwork",
               kTableInUtilityNetworkRelationship);
    return id;
  }

  /// The Electric network with Devices, whose asset group 20 takes its asset types from a
  /// domain, and the domain SwitchTypes that may give them; the network's dataset ID.
  int32_t MakeElectricWithAssetGroups() {
    const int32_t id =
        MakeNetwork(u"Electric", qeltDTUtilityNetwork, IDEDatasetPtr(MakeSampleUtilityNetwork(5)));
    MakeSource(u"Devices",
               {MakeOIDField(u"OBJECTID"), MakeField(u"ASSETGROUP", qeltFieldTypeInteger),
                MakeField(u"ASSETTYPE", qeltFieldTypeSmallInteger)},
               kGPUtilityNetworkMembershipClass, kUtilityNetworkItemType, u"ElectricNetwork",
               kTableInUtilityNetworkRelationship, [](ITable* devices) {
                 // The subtype field is named first, since the code 20 is a value of that field.
                 // Both steps come before the table joins the network, unlike the AddSubtype calls
                 // in the tests, which the network gets to judge.
                 const ISubtypesPtr subtypes(devices);
                 ASSERT_EQ(subtypes->put_SubtypeFieldName(u"ASSETGROUP"), S_OK);
                 ASSERT_EQ(subtypes->AddSubtype(20, u"Switch"), S_OK);
               });
    int32_t domainId = 0;
    // The domain is only added to the workspace here. No field uses it until a test assigns it to
    // ASSETTYPE for subtype 20. Its field type matches that of ASSETTYPE.
    EXPECT_EQ(workspace_.As<IWorkspaceDomains>()->AddDomain(
                  MakeCodedDomain(
                      u"SwitchTypes",
                      {{1, u"Fuse"}, {2, u"Breaker"}, {3, u"Recloser"}, {7, u"Sectionalizer"}},
                      qeltFieldTypeSmallInteger),
                  &domainId),
              S_OK);
    return id;
  }

  // Goes through the feature dataset and its extension each time, so a call after Reopen gives a
  // network read from storage. Callers must hold the result for as long as they use a definition
  // taken from it.
  IDatasetPtr OpenElectricNetwork() const {
    IFeatureDatasetPtr dataset;
    EXPECT_EQ(workspace_.Features()->OpenFeatureDataset(u"Electric", &dataset), S_OK);
    IFeatureDatasetExtensionPtr extension;
    EXPECT_EQ(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork,
                                                                           &extension),
              S_OK);
    IDatasetPtr network;
    EXPECT_EQ(IExtensionDatasetContainerPtr(extension)->get_DatasetByName(
                  qeltDTUtilityNetwork, u"ElectricNetwork", &network),
              S_OK);
    return network;
  }

  // Takes the field from the table's own field list, as DeleteField is given a field object and
  // not a name. For an unknown name the index stays -1 and the checks fail.
  IFieldPtr FieldOf(ITable* table, TextView name) {
    IFieldsPtr fields;
    EXPECT_EQ(table->get_Fields(&fields), S_OK);
    int32_t index = -1;
    EXPECT_EQ(fields->FindField(name, &index), S_OK);
    IFieldPtr field;
    EXPECT_EQ(fields->get_Field(index, &field), S_OK);
    return field;
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
};

TEST_F(NetworkSources, KeepAFieldThatFeedsANetworkAttribute) {
  MakeElectric();
  workspace_.Reopen();
  const ITablePtr devices = workspace_.OpenTable(u"Devices");
  // Makes sure that the reopened table knows its controller; only then does the refusal below say
  // something about the network.
  EXPECT_EQ(ValueOf(ITableImplPtr(devices), &ITableImpl::get_ControllerDatasetType),
            qeltDTUtilityNetwork);
  EXPECT_EQ(devices->DeleteField(FieldOf(devices, u"PHASE")), kErrorFieldIsNetworkAttribute);
  // The counterpart: a field that no attribute reads can be deleted, so the refusal above is due
  // to the field and not to the class being a source.
  EXPECT_EQ(devices->DeleteField(FieldOf(devices, u"NOTES")), S_OK);
}

TEST_F(NetworkSources, RefuseACalculationRuleThatWritesAFieldTheNetworkKeeps) {
  MakeNetwork(u"Electric", qeltDTUtilityNetwork, IDEDatasetPtr(MakeSampleUtilityNetwork(5)));
  MakeSource(u"Devices",
             {MakeOIDField(u"OBJECTID"), MakeField(u"GLOBALID", qeltFieldTypeGlobalID),
              MakeField(u"ISCONNECTED", qeltFieldTypeSmallInteger),
              MakeField(u"NOTES", qeltFieldTypeString)},
             kGPUtilityNetworkMembershipClass, kUtilityNetworkItemType, u"ElectricNetwork",
             kTableInUtilityNetworkRelationship);
  workspace_.Reopen();
  const ITablePtr devices = workspace_.OpenTable(u"Devices");
  // Makes calculation rules that are alike in everything but the field they write, so the two
  // different answers below can come only from that field.
  const auto writing = [](TextView field) {
    const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
    rule->put_Name(u"Rule");
    rule->put_Type(qeltARTCalculation);
    rule->put_ScriptExpression(u"return 1");
    rule->put_FieldName(field);
    rule->put_TriggeringEvent(qeltARTEInsert, VARIANT_TRUE);
    rule->put_UserEditable(VARIANT_TRUE);
    return rule;
  };
  // A Device source's connectivity is the network's to keep; its notes are the user's.
  EXPECT_EQ(AttributeRuleUtil::ValidateAttributeRuleDefinition(IClassPtr(devices),
                                                               writing(u"ISCONNECTED"), true),
            kErrorRuleFieldSystemMaintained);
  EXPECT_EQ(AttributeRuleUtil::ValidateAttributeRuleDefinition(IClassPtr(devices),
                                                               writing(u"NOTES"), true),
            S_OK)
      << TakeErrorText();
}

TEST_F(NetworkSources, KeepAFieldThatFeedsATraceNetworkAttribute) {
  // Builds the chain by which a field feeds an attribute: the evaluator names the field FLOW, the
  // assignment ties the evaluator to the source Points, and the attribute holds the assignment.
  // All of it must be on the element before MakeNetwork stores it.
  const IDETraceNetworkPtr rivers = MakeSampleTraceNetwork();
  const auto evaluator = CreateObject<INetworkFieldEvaluator>(kNetworkFieldEvaluatorClass);
  evaluator->put_FieldName(u"FLOW");
  const auto assignment = CreateObject<IUtilityNetworkAssignment>(kUtilityNetworkAssignmentClass);
  // The tie to the table is by name, so this has to equal the name given to MakeSource below.
  assignment->put_NetworkSourceName(u"Points");
  assignment->putref_FieldEvaluator(evaluator);
  const auto attribute = CreateObject<IUtilityNetworkAttribute>(kUtilityNetworkAttributeClass);
  attribute->put_ID(1);
  attribute->put_Name(u"Flow");
  // The assignments are reached through a second interface of the same attribute object.
  IUtilityNetworkAttributeWeightsPtr(attribute)->putref_Assignments(
      MakeArray(std::vector<IUnknownPtr>{assignment}));
  IDEBaseNetworkPtr(rivers)->putref_NetworkAttributes(
      MakeArray(std::vector<IUnknownPtr>{attribute}));
  MakeNetwork(u"Hydro", qeltDTTraceNetwork, IDEDatasetPtr(rivers));
  MakeSource(u"Points",
             {MakeOIDField(u"OBJECTID"), MakeField(u"FLOW", qeltFieldTypeInteger),
              MakeField(u"NOTES", qeltFieldTypeString)},
             kGPTraceNetworkMembershipClass, kTraceNetworkItemType, u"Rivers",
             kTableInTraceNetworkRelationship);
  workspace_.Reopen();

  const ITablePtr points = workspace_.OpenTable(u"Points");
  // The same pair of checks as for a utility network, with the same error code, though the field
  // is found through a trace network.
  EXPECT_EQ(points->DeleteField(FieldOf(points, u"FLOW")), kErrorFieldIsNetworkAttribute);
  EXPECT_EQ(points->DeleteField(FieldOf(points, u"NOTES")), S_OK);
}

TEST_F(NetworkSources, NameTheSourceByItsAliasInTheDomainOfSources) {
  const int32_t id = MakeElectric();
  // The dataset ID is part of the domain's name, so the name can be built only once the network
  // exists.
  const String domainName = Format(u"ElectricNetwork_%d_FeatureSourceID", id);
  int32_t domainId = 0;
  // Code 3 is the ID of the Devices source in the sample network. The entry starts with the class
  // name, so the alias read later must have been written by AlterAliasName.
  ASSERT_EQ(
      workspace_.As<IWorkspaceDomains>()->AddDomain(
          MakeCodedDomain(domainName, {{3, u"Devices"}}, qeltFieldTypeSmallInteger), &domainId),
      S_OK);
  workspace_.Reopen();

  ASSERT_EQ(IClassSchemaEditPtr(workspace_.OpenTable(u"Devices"))->AlterAliasName(u"Switchgear"),
            S_OK);
  // Makes the check below read the domain as stored, not as the altered class may still hold it.
  workspace_.Reopen();
  IDomainPtr domain;
  ASSERT_EQ(workspace_.As<IWorkspaceDomains>()->get_DomainByName(domainName, &domain), S_OK);
  BString name;
  // The argument is a position and not a code: the domain's one entry has code 3 and sits at
  // position 0.
  ASSERT_EQ(ICodedValueDomainPtr(domain)->get_Name(0, &name), S_OK);
  EXPECT_EQ(name, u"Switchgear");
}

}  // namespace
}  // namespace morvath

namespace morvath {
namespace {

/// The codes and names of the asset types of an asset group of the Devices source.
std::vector<std::pair<int32_t, String>> AssetTypesOf(IDataElement* element, int32_t groupCode) {
  IAssetGroupPtr group;
  BString name;
  // The 3 is the ID of the Devices source. The group's name is returned as well, but only the
  // group is used here.
  EXPECT_EQ(UtilityNetworkUtil::GetAssetGroupToString(IDEUtilityNetworkPtr(element), 3, groupCode,
                                                      &name, &group),
            S_OK);
  std::vector<std::pair<int32_t, String>> types;
  // Keeps the order in which the group lists its types, so a comparison with a vector checks order
  // and number as well as codes and names.
  ForEachElement<IAssetType>(
      ObjectOf(group, &IAssetGroup::get_AssetTypes).Get(), [&](IAssetType* type) {
        types.emplace_back(ValueOf(type, &IAssetType::get_Code), NameOf(type));
      });
  return types;
}

TEST_F(NetworkSources, TakeTheCodesOfAnAssetTypeDomainAsTheAssetTypesOfTheGroup) {
  MakeElectricWithAssetGroups();
  workspace_.Reopen();
  IDomainPtr domain;
  ASSERT_EQ(workspace_.As<IWorkspaceDomains>()->get_DomainByName(u"SwitchTypes", &domain), S_OK);
  // Assigns the domain for subtype 20 alone. This one call on the class is expected to change the
  // stored network too; nothing in the test edits the network itself.
  ASSERT_EQ(ISubtypesPtr(workspace_.OpenTable(u"Devices"))->putref_Domain(20, u"ASSETTYPE", domain),
            S_OK);
  workspace_.Reopen();

  const IDatasetPtr network = OpenElectricNetwork();
  IDataElementPtr element;
  ASSERT_EQ(IDatasetDefinitionElementPtr(network)->get_DataElement(&element), S_OK);
  // The list must be exactly the domain's four entries, so an asset type left over from before the
  // assignment would fail the test.
  EXPECT_EQ(AssetTypesOf(element, 20),
            (std::vector<std::pair<int32_t, String>>{
                {1, u"Fuse"}, {2, u"Breaker"}, {3, u"Recloser"}, {7, u"Sectionalizer"}}));
  // The network's definition, read afresh from the stored element, knows the new asset type too.
  const UtilityNetworkDefinition* definition = nullptr;
  // The definition belongs to the network object and is lent as a plain pointer, so the variable
  // network has to stay alive while it is read.
  ASSERT_EQ(INetworkTerminalLookupPtr(network)->get_UtilityNetworkDefinition(&definition), S_OK);
  ASSERT_NE(definition, nullptr);
  // The lookups go by code and not by position: source 3, group 20, type 7. Type 7 is the fourth
  // entry of the domain, so a lookup by position would not find it.
  EXPECT_EQ(definition->get_NetworkSource(3).get_AssetGroup(20).get_AssetType(7).get_Name(),
            u"Sectionalizer");
}

TEST_F(NetworkSources, KeepARenameAnAliasAndANewAssetTypeOfTheirClassThroughAReopen) {
  // Makes three edits to one class in turn, each building on the stored result of the rename, and
  // checks at the end that none has undone another.
  const int32_t id = MakeElectricWithAssetGroups();
  const String sourcesDomain = Format(u"ElectricNetwork_%d_FeatureSourceID", id);
  int32_t domainId = 0;
  ASSERT_EQ(
      workspace_.As<IWorkspaceDomains>()->AddDomain(
          MakeCodedDomain(sourcesDomain, {{3, u"Devices"}}, qeltFieldTypeSmallInteger), &domainId),
      S_OK);
  workspace_.Reopen();

  ASSERT_EQ(IDatasetPtr(workspace_.OpenTable(u"Devices"))->Rename(u"Switchgear"), S_OK)
      << TakeErrorText();
  // The later edits start from a class opened under its new name, so the network has to recognise
  // its source by that name.
  workspace_.Reopen();
  const ITablePtr switchgear = workspace_.OpenTable(u"Switchgear");
  ASSERT_EQ(IClassSchemaEditPtr(switchgear)->AlterAliasName(u"Main switchgear"), S_OK)
      << TakeErrorText();
  IDomainPtr types;
  ASSERT_EQ(workspace_.As<IWorkspaceDomains>()->get_DomainByName(u"SwitchTypes", &types), S_OK);
  ASSERT_EQ(ISubtypesPtr(switchgear)->putref_Domain(20, u"ASSETTYPE", types), S_OK)
      << TakeErrorText();
  workspace_.Reopen();

  // The definition of the reopened network.
  const IDatasetPtr network = OpenElectricNetwork();
  const UtilityNetworkDefinition* definition = nullptr;
  ASSERT_EQ(INetworkTerminalLookupPtr(network)->get_UtilityNetworkDefinition(&definition), S_OK);
  ASSERT_NE(definition, nullptr);
  const auto& source = definition->get_NetworkSource(3);
  // The source takes the class's new name and not its alias; the alias shows up only in the domain
  // of sources, checked at the end.
  EXPECT_EQ(source.get_Name(), u"Switchgear");
  // A lookup by a name that no source has still gives a source object, marked by the ID -1, so
  // there is no null to test for.
  EXPECT_EQ(definition->get_NetworkSource(u"Devices").get_ID(), -1);
  EXPECT_EQ(source.get_AssetGroup(20).get_AssetType(7).get_Name(), u"Sectionalizer");

  // The tables and the catalog.
  ITablePtr old;
  // Any failure will do here; which error the workspace gives for the old name is left open.
  EXPECT_TRUE(FAILED(workspace_.Features()->OpenTable(u"Devices", &old)));
  ICatalogItemPtr item;
  EXPECT_EQ(Catalog<ICatalogSearch>()->GetItemByName(kTableItemType, u"Switchgear", &item), S_OK);
  IDomainPtr sources;
  ASSERT_EQ(workspace_.As<IWorkspaceDomains>()->get_DomainByName(sourcesDomain, &sources), S_OK);
  BString name;
  ASSERT_EQ(ICodedValueDomainPtr(sources)->get_Name(0, &name), S_OK);
  // The entry that began as Devices now holds the alias. The plain name Switchgear here would mean
  // that the alias was lost after the rename.
  EXPECT_EQ(name, u"Main switchgear");
}

}  // namespace
}  // namespace morvath

namespace morvath {
namespace {

/// A table whose storage keeps the network that owns it, which the SQLite module does not; it
/// records each owner that it is given.
class OwnedTable final : public ForwardsTable<Implements<ITable, IUtilityNetworkOwnedTable>> {
 public:
  OwnedTable(ITable* inner, IUnknown* owner) : inner_(inner), owner_(owner) {}

  HRESULT get_NetworkOwner(IUnknown** network) override {
    // The out parameter is cleared first, so a table without an owner answers S_OK with null,
    // which callers must tell apart from a failure.
    RETURN_IF_FAILED(ClearOut(network));
    return owner_ ? Answer(network, owner_) : S_OK;
  }
  HRESULT putref_NetworkOwner(IUnknown* network) override {
    // Null is recorded too, so the list shows a release of the old owner as well as the new one,
    // in the order of the calls.
    owners.emplace_back(network);
    owner_ = network;
    return S_OK;
  }
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    // The wrapper's own interfaces win, so questions about the owner come here; what it doesn't
    // implement is answered by the real table.
    const HRESULT own = Implements::InternalQueryInterface(iid, object);
    return SUCCEEDED(own) ? own : inner_->QueryInterface(iid, object);
  }

  // Public so that a test can read it: an empty list means that nobody tried to change the owner.
  std::vector<IUnknownPtr> owners;

 private:
  ITable* Inner() override { return inner_; }

  const ITablePtr inner_;
  IUnknownPtr owner_;
};

TEST_F(NetworkSources, HandAnObjectSourceThatHasAnOwnerToItsNetwork) {
  const IDEUtilityNetworkPtr element = MakeSampleUtilityNetwork(5);
  const auto vaults = MakeNetworkSourceElement({7, u"Vaults", 4, qeltUNFCUTJunctionObject});
  const IArrayPtr sources = ObjectOf(IDEBaseNetworkPtr(element), &IDEBaseNetwork::get_Sources);
  // The network element keeps a list of sources of its own, and each domain network keeps another.
  // The new source goes into both, before the element is handed to MakeNetwork.
  sources->Add(vaults);
  ForEachElement<IDomainNetwork>(
      ObjectOf(element, &IDEUtilityNetwork::get_DomainNetworks).Get(),
      [&](IDomainNetwork* domainNetwork) {
        ObjectOf(domainNetwork, &IDomainNetwork::get_Sources)->Add(vaults);
      });
  MakeNetwork(u"Electric", qeltDTUtilityNetwork, IDEDatasetPtr(element));
  for (const char16_t* name : {u"Vaults", u"Devices"}) {
    MakeSource(name, {MakeOIDField(u"OBJECTID")}, kGPUtilityNetworkMembershipClass,
               kUtilityNetworkItemType, u"ElectricNetwork", kTableInUtilityNetworkRelationship);
  }
  workspace_.Reopen();

  // The old owner can be any object that isn't null and isn't the network. A data element serves,
  // as the test calls nothing on it.
  const IUnknownPtr before = CreateObject<IDataElement>(kDETableClass);
  const auto owned = MakeObject<OwnedTable>(workspace_.OpenTable(u"Vaults"), before);
  EXPECT_EQ(UtilityNetworkUtil::AdoptTableIntoUtilityNetwork(owned), S_OK);
  // Two calls are expected, in this order: null to release the old owner, then the network.
  ASSERT_EQ(owned->owners.size(), 2u);
  EXPECT_EQ(owned->owners[0], nullptr);
  EXPECT_EQ(NameOf(IDatasetPtr(owned->owners[1])), u"ElectricNetwork");
  // The new owner has to be the network object itself, one that answers for the network's core
  // interface, and not merely something with the right name.
  EXPECT_TRUE(IUtilityNetworkCorePtr(owned->owners[1]));

  // A table without an owner, and a source of another usage, are left alone.
  const auto unowned = MakeObject<OwnedTable>(workspace_.OpenTable(u"Vaults"), nullptr);
  // This table does have an owner, so it is the usage of the Devices source that keeps it from
  // being handed over. The unowned table tests the other condition with a source of the right
  // usage.
  const auto device = MakeObject<OwnedTable>(workspace_.OpenTable(u"Devices"), before);
  for (const auto& table : {unowned, device}) {
    EXPECT_EQ(UtilityNetworkUtil::AdoptTableIntoUtilityNetwork(table), S_OK);
    EXPECT_TRUE(table->owners.empty());
  }
}

}  // namespace
}  // namespace morvath

namespace morvath {
namespace {

TEST_F(NetworkSources, TakeANewSubtypeOfTheirClassAsAnAssetGroupOfTheSourceInBothLists) {
  MakeElectricWithAssetGroups();
  workspace_.Reopen();
  const ISubtypesPtr devices(workspace_.OpenTable(u"Devices"));
  // The two codes stand on either side of the limit: 1023 is accepted and 1024 is refused.
  ASSERT_EQ(devices->AddSubtype(1023, u"Regulator"), S_OK);
  EXPECT_EQ(devices->AddSubtype(1024, u"Too high"), kErrorAssetGroupCodeTooLarge);
  workspace_.Reopen();

  // The domain network's list of sources, as the element gives it.
  const IDatasetPtr network = OpenElectricNetwork();
  IDataElementPtr element;
  ASSERT_EQ(IDatasetDefinitionElementPtr(network)->get_DataElement(&element), S_OK);
  // The group that was there before is looked up along with the new one, so that adding 1023 can't
  // have replaced the list or renamed group 20.
  for (const auto& [code, expected] : {std::pair{1023, u"Regulator"}, std::pair{20, u"Switch"}}) {
    IAssetGroupPtr group;
    BString name;
    EXPECT_EQ(UtilityNetworkUtil::GetAssetGroupToString(IDEUtilityNetworkPtr(element), 3, code,
                                                        &name, &group),
              S_OK)
        << code;
    EXPECT_EQ(NameOf(group), expected);
  }
  // The network's own list, which its definition reads.
  const UtilityNetworkDefinition* definition = nullptr;
  ASSERT_EQ(INetworkTerminalLookupPtr(network)->get_UtilityNetworkDefinition(&definition), S_OK);
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->get_NetworkSource(3).get_AssetGroup(1023).get_Name(), u"Regulator");
  // A lookup by a code that no group has gives a result and not an error. Comparing it with the
  // result for -12345, a code that is surely absent, shows that 1024 is absent as well.
  EXPECT_EQ(definition->get_NetworkSource(3).get_AssetGroup(1024),
            definition->get_NetworkSource(3).get_AssetGroup(-12345))
      << "the refused code is no asset group";

  // Nor is the refused code a subtype of the class.
  std::vector<int32_t> codes;
  IEnumSubtypePtr subtypes;
  ASSERT_EQ(ISubtypesPtr(workspace_.OpenTable(u"Devices"))->get_Subtypes(&subtypes), S_OK);
  int32_t code = 0;
  BString name;
  while (subtypes->Next(&code, &name) == S_OK) codes.push_back(code);
  // The whole list is compared, so the class must hold the old subtype and the accepted one, and
  // nothing else.
  EXPECT_EQ(codes, (std::vector<int32_t>{20, 1023}));
}

/// A network whose topology is enabled, or can't say whether it is; otherwise the network given.
class NetworkWithTopology final
    : public RefusesDataset<Implements<IDataset, IUtilityNetworkCore, INetworkTopologyState>> {
 public:
  NetworkWithTopology(IDataset* inner, HRESULT answer) : inner_(inner), answer_(answer) {}

  HRESULT get_IsTopologyEnabled(VARIANT_BOOL* enabled) override {
    // One value drives both cases: a failure code is returned as it is, and a success such as S_OK
    // means that the topology is enabled.
    return FAILED(answer_) ? answer_ : Answer(enabled, true);
  }
  // Name and type come from the real network, so the wrapper is taken for that network wherever it
  // is identified by them.
  HRESULT get_Name(BSTR* name) override { return inner_->get_Name(name); }
  HRESULT get_Type(qeltDatasetType* type) override { return inner_->get_Type(type); }

  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    // The question about the topology has to be answered here, so this class's interfaces are
    // tried before those of the real network.
    const HRESULT own = RefusesDataset::InternalQueryInterface(iid, object);
    return SUCCEEDED(own) ? own : inner_->QueryInterface(iid, object);
  }

 private:
  IDatasetPtr inner_;
  HRESULT answer_;
};

/// The utility network extension of a feature dataset that serves that one network.
class ServesOneNetwork final
    : public Implements<IFeatureDatasetExtension, IExtensionDatasetContainer> {
 public:
  explicit ServesOneNetwork(IDataset* network) : network_(network) {}

  HRESULT Init(IFeatureDataset*) override { return S_OK; }
  // Ignores the type and the name asked for: whatever network is looked up, the caller gets the
  // one given to the constructor.
  HRESULT get_DatasetByName(qeltDatasetType, TextView, IDataset** dataset) override {
    return Answer(dataset, network_);
  }
  // This and the two listings below are not needed for finding a source's network by name, so they
  // answer E_NOTIMPL.
  HRESULT CreateDataset(IDEDataset*, IDataset**) override { return E_NOTIMPL; }
  HRESULT get_Datasets(qeltDatasetType, IEnumDataset**) override { return E_NOTIMPL; }
  HRESULT get_DatasetNames(qeltDatasetType, IEnumDatasetName**) override { return E_NOTIMPL; }
  // Names the utility network as the one type of dataset held here.
  HRESULT get_DatasetTypes(IEnumDatasetType** types) override {
    return Answer(types, OneDatasetType(qeltDTUtilityNetwork));
  }

 private:
  IDatasetPtr network_;
};

TEST_F(NetworkSources, TakeNoNewSubtypeAsAnAssetGroupWhileTheNetworkTopologyIsEnabled) {
  MakeElectricWithAssetGroups();
  workspace_.Reopen();
  // Opened before any extension is registered below, so this is the real network. It is held
  // across the reopens of the loop, because each wrapper passes its calls on to it.
  const IDatasetPtr electric = OpenElectricNetwork();
  const struct {
    HRESULT answer;  // of the question whether the topology is enabled
    int32_t code;
    HRESULT result;
  } cases[] = {
      {S_OK, 22, kErrorNetworkTopologyEnabled},
      {E_ACCESSDENIED, 22, E_ACCESSDENIED},
      // The code is asked about before the network.
      {S_OK, 1024, kErrorAssetGroupCodeTooLarge},
  };
  for (const auto& [answer, code, result] : cases) {
    const IDatasetPtr network(MakeObject<NetworkWithTopology>(electric, answer));
    // Held in a local variable, so that it covers the reopen and the AddSubtype below and ends
    // with each pass. The lambda captures the network by value and so keeps the wrapper alive for
    // as long as the script is.
    const ClassRegistration extension = RegisterDatasetExtension(
        kUtilityNetworkExtensionClass,
        std::make_shared<DatasetExtensionScript>(DatasetExtensionScript{
            .type = qeltDTUtilityNetwork,
            .featureDatasetExtension = [network](IFeatureDatasetExtension** made) {
              return Answer(made, MakeObject<ServesOneNetwork>(network));
            }}));
    // Follows the registration, so that the feature dataset opened next gets its extension from
    // the script and the class finds the wrapped network.
    workspace_.Reopen();
    EXPECT_EQ(ISubtypesPtr(workspace_.OpenTable(u"Devices"))->AddSubtype(code, u"Meter"), result)
        << code;
  }

  // Neither the network nor the class took the subtype.
  workspace_.Reopen();
  // Opened after the loop, when the last registration has gone out of scope, so the definition
  // read here comes from the stored network and not from a wrapper.
  const IDatasetPtr reopened = OpenElectricNetwork();
  const UtilityNetworkDefinition* definition = nullptr;  // the network's own, while it is open
  ASSERT_EQ(INetworkTerminalLookupPtr(reopened)->get_UtilityNetworkDefinition(&definition), S_OK);
  // The refused code 22 gives the same result as a code that is surely absent, so no asset group
  // was added for it.
  EXPECT_EQ(definition->get_NetworkSource(3).get_AssetGroup(22),
            definition->get_NetworkSource(3).get_AssetGroup(-12345));
  IEnumSubtypePtr subtypes;
  ASSERT_EQ(ISubtypesPtr(workspace_.OpenTable(u"Devices"))->get_Subtypes(&subtypes), S_OK);
  std::vector<int32_t> codes;
  int32_t code = 0;
  BString name;
  while (subtypes->Next(&code, &name) == S_OK) codes.push_back(code);
  // Subtype 20 dates from before the table joined the network. If it is still the only one, each
  // refusal came before the class had stored anything.
  EXPECT_EQ(codes, std::vector<int32_t>{20});
}

}  // namespace
}  // namespace morvath
