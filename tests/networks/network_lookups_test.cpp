// Finding the parts of a network's definition in its data element, the descriptions of coded
// values, and the system tables and fields of networks.

#include <gtest/gtest.h>

#include "morvath/catalog/items/item_placement.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/networks/source_classes.h"
#include "morvath/networks/util/definition_lookups.h"
#include "morvath/networks/util/domain_descriptions.h"
#include "morvath/networks/util/source_fields.h"
#include "morvath/networks/util/source_ids.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "support/domains.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

// Exercises lookups in a network's definition and checks the exact HRESULT and out value of hits
// and misses alike. The definition lookups work on sample elements in memory, while the tests of
// domains and field assignments first store a domain, table or catalog item in a TempWorkspace and
// then look it up by name. Out parameters are often reused from call to call, so the order of
// statements inside a test matters. Misses aren't uniform: some lookups give a not-found code of
// their own, others E_INVALIDARG or S_FALSE, and callers have to tell them apart.
TEST(DefinitionLookups, FindPartsByIdAndByNameWithoutCase) {
  const IDEUtilityNetworkPtr network = MakeSampleUtilityNetwork(5);
  const IDEBaseNetworkPtr base(network);

  IUtilityNetworkAttributePtr attribute;
  EXPECT_EQ(GetNetworkAttributeFromString(base, u"phase", &attribute), S_OK);
  EXPECT_EQ(ValueOf(attribute, &IUtilityNetworkAttribute::get_ID), 10);  // the first of the name
  EXPECT_EQ(GetNetworkAttributeFromString(base, u"", &attribute), E_INVALIDARG);
  // An unknown attribute id gives plain E_INVALIDARG, whereas domain networks, tiers and sources
  // have not-found codes of their own. The separate pointer keeps this miss away from the
  // attribute used below.
  IUtilityNetworkAttributePtr missing;
  EXPECT_EQ(GetNetworkAttributeFromID(base, 99, &missing), E_INVALIDARG);
  EXPECT_EQ(GetNetworkAttributeFromID(base, 11, &attribute), S_OK);
  EXPECT_EQ(NameOf(attribute), u"Status");
  // At this point attribute holds Status, set by the id lookup just above, so both assignment
  // lookups ask about Status. It has an assignment for the lines source, found through a qualified
  // name in capitals, and none for Devices.
  IUtilityNetworkAssignmentPtr assignment;
  EXPECT_EQ(GetNetworkAssignment(attribute, u"owner.LINES", &assignment), S_OK);
  EXPECT_EQ(GetNetworkAssignment(attribute, u"Devices", &assignment), E_INVALIDARG);

  IDomainNetworkPtr domainNetwork;
  EXPECT_EQ(GetDomainNetworkFromString(network, u"ELECTRIC", &domainNetwork), S_OK);
  EXPECT_EQ(GetDomainNetworkFromID(network, 3, &domainNetwork), kErrorDomainNetworkNotFound);
  // The successful lookup has to come after the miss with id 3, because the tier lookups below
  // need domainNetwork to hold network 2.
  EXPECT_EQ(GetDomainNetworkFromID(network, 2, &domainNetwork), S_OK);
  ITierPtr tier;
  EXPECT_EQ(GetTierFromString(domainNetwork, u"medium", &tier), S_OK);
  EXPECT_EQ(GetTierFromID(domainNetwork, 8, &tier), kErrorTierNotFound);
  EXPECT_EQ(GetTierFromID(nullptr, 7, &tier), E_INVALIDARG);

  // The start value -5 is neither a tier id nor the value of a miss, so both results below prove
  // that the method wrote to it. This lookup takes the whole network and needs no domain network.
  // A missing tier gives S_FALSE with id 0, so a caller that tests only for failure codes would go
  // on with tier 0.
  int32_t tierId = -5;
  EXPECT_EQ(GetTierIDFromTierName(network, u"MEDIUM", &tierId), S_OK);
  EXPECT_EQ(tierId, 7);
  EXPECT_EQ(GetTierIDFromTierName(network, u"High", &tierId), S_FALSE);
  EXPECT_EQ(tierId, 0);

  ITerminalConfigurationPtr configuration;
  EXPECT_EQ(GetTerminalConfigurationFromString(network, u"dual", &configuration), S_OK);
  // The sample has a configuration with id 1, which the terminal test below uses, but none with id
  // 2. The miss is E_INVALIDARG, as with attributes.
  EXPECT_EQ(GetTerminalConfigurationFromID(network, 2, &configuration), E_INVALIDARG);
}

TEST(DefinitionLookups, FindSourcesByNameQualifiedEitherWayByUsageAndByLayer) {
  const IDEUtilityNetworkPtr network = MakeSampleUtilityNetwork(5);
  INetworkSourcePtr source;
  // The stored name is matched although the caller puts two qualifiers before it and writes it in
  // capitals. The trace network below is asked with one qualifier.
  EXPECT_EQ(GetNetworkSourceFromString(network, u"gis.owner.LINES", &source), S_OK);
  EXPECT_EQ(ValueOf(source, &INetworkSource::get_ID), 4);
  EXPECT_EQ(GetNetworkSourceFromID(network, 6, &source), S_OK);
  EXPECT_EQ(NameOf(source), u"Junctions");
  EXPECT_EQ(GetNetworkSourceFromID(network, 1, &source), kErrorNetworkSourceNotFound);
  // A layer id is a different number from a source id: layer 50 belongs to source 5.
  EXPECT_EQ(GetNetworkSourceFromLayerID(network, 50, &source), S_OK);
  EXPECT_EQ(ValueOf(source, &INetworkSource::get_ID), 5);
  // Several sources can share a usage, and the first in the definition wins. The domain network's
  // name is matched without case. For Gas the answer is the not-found code of sources, not the one
  // of domain networks.
  EXPECT_EQ(GetNetworkSourceFromUsageType(network, u"electric", qeltUNFCUTDevice, &source), S_OK);
  EXPECT_EQ(ValueOf(source, &INetworkSource::get_ID), 3);  // the first device source
  EXPECT_EQ(GetNetworkSourceFromUsageType(network, u"Gas", qeltUNFCUTDevice, &source),
            kErrorNetworkSourceNotFound);
  // The same function name takes utility and trace networks, so a bare nullptr wouldn't say which
  // is meant; the cast does.
  EXPECT_EQ(GetNetworkSourceFromString(static_cast<IDEUtilityNetwork*>(nullptr), u"Lines", &source),
            E_INVALIDARG);

  const IDETraceNetworkPtr trace = MakeSampleTraceNetwork();
  EXPECT_EQ(GetNetworkSourceFromString(trace, u"db.POINTS", &source), S_OK);
  EXPECT_EQ(ValueOf(source, &INetworkSource::get_ID), 2);
  EXPECT_EQ(GetNetworkSourceFromString(trace, u"Devices", &source), kErrorNetworkSourceNotFound);
}

TEST(DefinitionLookups, FindTerminalsOfAConfiguration) {
  ITerminalConfigurationPtr configuration;
  ASSERT_EQ(GetTerminalConfigurationFromID(MakeSampleUtilityNetwork(5), 1, &configuration), S_OK);
  BString name;
  EXPECT_EQ(GetTerminalName(configuration, 2, &name), S_OK);
  EXPECT_EQ(name, u"Low");
  // A miss also clears the name, so the earlier result "Low" can't be mistaken for the name of
  // terminal 3. The pointer itself is checked because a comparison with empty text might not tell
  // null from empty.
  EXPECT_EQ(GetTerminalName(configuration, 3, &name), kErrorTerminalNotFound);
  EXPECT_EQ(name.Get(), nullptr);
  int32_t id = 0;
  EXPECT_EQ(GetTerminalID(configuration, u"HIGH", &id), S_OK);
  EXPECT_EQ(id, 1);
  // A miss sets the id to -1, replacing the 1 found just before. This differs from the tier
  // lookup, which leaves 0.
  EXPECT_EQ(GetTerminalID(configuration, u"Middle", &id), kErrorTerminalNotFound);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(GetTerminalID(nullptr, u"High", &id), E_INVALIDARG);
}

TEST(DefinitionLookups, FindAssetGroupsAndTypesOfASource) {
  const IDEUtilityNetworkPtr network = MakeSampleUtilityNetwork(5);
  // Both codes start at -1, which the sample doesn't use for the groups and types asked for here,
  // so a code that was never written stays visible.
  int32_t groupCode = -1, typeCode = -1;
  IAssetGroupPtr group;
  IAssetTypePtr type;
  EXPECT_EQ(GetAssetGroupAndTypeFromString(network, 3, u"switch", u"BREAKER", &groupCode, &typeCode,
                                           &group, &type),
            S_OK);
  EXPECT_EQ(groupCode, 20);
  EXPECT_EQ(typeCode, 2);
  EXPECT_EQ(NameOf(type), u"Breaker");

  // The codes must be reset, since the first call left 20 and 2 in them and the check of typeCode
  // against -1 would otherwise fail. "Step down" does exist, as type 3 of group 21, but the search
  // for a type stays within the group that was named. The null pointers show that the group and
  // type objects are optional.
  groupCode = typeCode = -1;
  EXPECT_EQ(GetAssetGroupAndTypeFromString(network, 3, u"Switch", u"Step down", &groupCode,
                                           &typeCode, nullptr, nullptr),
            kErrorAssetTypeNotFound);
  EXPECT_EQ(groupCode, 20);  // the group was found before the type was not
  EXPECT_EQ(typeCode, -1);
  EXPECT_EQ(GetAssetGroupFromString(network, 3, u"Pump", &groupCode, nullptr),
            kErrorAssetGroupNotFound);
  // An unknown source is reported as such, even though the group name would be valid in source 3.
  EXPECT_EQ(GetAssetGroupFromString(network, 9, u"Switch", &groupCode, nullptr),
            kErrorNetworkSourceNotFound);

  BString groupName, typeName;
  EXPECT_EQ(
      GetAssetGroupAndTypeToString(network, 3, 21, 3, &groupName, &typeName, nullptr, nullptr),
      S_OK);
  EXPECT_EQ(groupName, u"Transformer");
  EXPECT_EQ(typeName, u"Step down");
  // A null network gives E_POINTER here, unlike the tier and terminal lookups, which give
  // E_INVALIDARG for a null object.
  EXPECT_EQ(GetAssetGroupToString(nullptr, 3, 21, &groupName, nullptr), E_POINTER);
}

TEST(DefinitionLookups, SourcesOfTheKindsWithoutAssetGroupsHaveNone) {
  const IDEUtilityNetworkPtr network = MakeSampleUtilityNetwork(5);
  // The path goes from the first domain network to its first source, which has to be the device
  // source with id 3 for the lookup at the end to meet the change.
  const IArrayPtr domainNetworks = ObjectOf(network, &IDEUtilityNetwork::get_DomainNetworks);
  IUnknownPtr first;
  ASSERT_EQ(domainNetworks->get_Element(0, &first), S_OK);
  const IArrayPtr sources = ObjectOf(IDomainNetworkPtr(first), &IDomainNetwork::get_Sources);
  IUnknownPtr devices;
  ASSERT_EQ(sources->get_Element(0, &devices), S_OK);
  // The array hands out the source object itself, so this changes the network's own definition.
  // With its usual type the source has a "Switch" group; with type 7 the lookup gives
  // kErrorNoAssetGroups, which differs from the code for a group that wasn't found.
  ASSERT_EQ(INetworkSourceDefinitionPtr(devices)->put_SourceType(7), S_OK);
  int32_t code = -1;
  EXPECT_EQ(GetAssetGroupFromString(network, 3, u"Switch", &code, nullptr), kErrorNoAssetGroups);
}

TEST(DefinitionLookups, NetworksOfNoKnownKindNameNoSource) {
  BString name;
  EXPECT_EQ(GetNetworkSourceNameFromID(nullptr, 3, false, &name), E_INVALIDARG);
  // Both the network and the out pointer are null here, and E_POINTER wins, so the out pointer is
  // checked before the network.
  EXPECT_EQ(GetNetworkSourceNameFromID(nullptr, 3, false, nullptr), E_POINTER);
  EXPECT_EQ(GetTierNameFromTierID(nullptr, 7, &name), E_INVALIDARG);
  // Without a network the result is an empty array and not null, so callers can loop over it
  // without a check.
  const IStringArrayPtr fields = GetUtilityNetworkSystemFieldNames(nullptr);
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(CountOf(fields), 0);
}

TEST(SourceFields, ListEachKindsFieldsAndWhatTheNetworkKeeps) {
  // The count pins the size of the table, so adding or removing a field definition has to be
  // matched here.
  ASSERT_EQ(c_UNSourceFields.size(), 61u);
  // Gathers the fields of one usage that the system maintains, which are those whose
  // notSystemMaintained is 0. The names keep the order of c_UNSourceFields, so reordering the
  // table breaks the comparisons below even if its contents stay the same.
  const auto maintained = [](TextView usage) {
    std::vector<String> names;
    for (const UNSourceFieldDef& field : c_UNSourceFields) {
      if (field.usageTypeName == usage && field.notSystemMaintained == 0)
        names.emplace_back(field.fieldName);
    }
    return names;
  };
  EXPECT_EQ(
      maintained(u"SubnetLine"),
      (std::vector<String>{u"SUBNETWORKNAME", u"ISDIRTY", u"TIERNAME", u"SUBNETWORKCONTROLLERNAMES",
                           u"LASTUPDATESUBNETWORK", u"LASTACKEXPORTSUBNETWORK"}));
  EXPECT_EQ(maintained(u"Device"),
            (std::vector<String>{u"ASSOCIATIONSTATUS", u"ISSUBNETWORKCONTROLLER", u"ISCONNECTED",
                                 u"SUBNETWORKCONTROLLERNAME", u"TIERNAME", u"TIERRANK"}));
  EXPECT_EQ(maintained(u"Line"), (std::vector<String>{u"ASSOCIATIONSTATUS", u"ISCONNECTED"}));
  EXPECT_EQ(maintained(u"StructureLine"),
            (std::vector<String>{u"ASSOCIATIONSTATUS", u"SUBNETWORKNAME"}));
}

TEST(SourceFields, TellSystemTablesByTheirWordsAnywhereInTheName) {
  // Case, spaces around the name and text before or after the match don't count, so
  // "MyUN_Subnetworks_Copy" is a system table even without an id in it. The words must fit the
  // kind of network: "TN_5_Associations" is none for a utility network, and "TN_5_Rules" is none
  // for a trace network.
  const struct {
    qeltDatasetType type;
    const char16_t* name;
    bool isSystem;
  } cases[] = {
      {qeltDTUtilityNetwork, u"UN_5_Associations", true},
      {qeltDTUtilityNetwork, u" un_5_associations ", true},
      {qeltDTUtilityNetwork, u"UN_5_Customers", false},
      {qeltDTUtilityNetwork, u"MyUN_Subnetworks_Copy", true},
      {qeltDTUtilityNetwork, u"TN_5_Associations", false},
      {qeltDTTraceNetwork, u"TN_5_Rules", false},
      {qeltDTTraceNetwork, u"TN_5_SystemJunctions", true},
  };
  for (const auto& [type, name, isSystem] : cases)
    EXPECT_EQ(IsSystemTable(type, name), isSystem) << ToUtf8(name);
}

TEST(DomainDescriptions, DescribeACodeInTheTypeOfTheValue) {
  TempWorkspace workspace;
  // The codes are small integers, while the values asked for below are a 32-bit integer and a
  // text. Both must be converted to the domain's type before they can match a code.
  const IDomainPtr domain =
      MakeCodedDomain(u"Kinds", {{5, u"Five"}, {7, u"Seven"}}, qeltFieldTypeSmallInteger);
  int32_t id = 0;
  ASSERT_EQ(IWorkspaceDomainsPtr(workspace.Get())->AddDomain(domain, &id), S_OK);
  BString description;
  EXPECT_EQ(GetCodedValueDomainDescription(workspace, u"Kinds", Variant(int32_t{7}), &description),
            S_OK);
  EXPECT_EQ(description, u"Seven");
  // This form takes the domain itself, so no workspace is needed. The text "5" is converted to the
  // code 5 and gives "Five".
  EXPECT_EQ(GetCodedValueDomainDescription(domain, Variant(u"5"), &description), S_OK);
  EXPECT_EQ(description, u"Five");
  // Null and a code that isn't in the list are ordinary answers, S_FALSE, and not errors. A domain
  // name the workspace doesn't know is an error.
  EXPECT_EQ(GetCodedValueDomainDescription(domain, Variant::Null(), &description), S_FALSE);
  EXPECT_EQ(GetCodedValueDomainDescription(domain, Variant(int32_t{6}), &description), S_FALSE);
  EXPECT_EQ(
      GetCodedValueDomainDescription(workspace, u"Missing", Variant(int32_t{7}), &description),
      E_INVALIDARG);
  // The value 5 lies within the range 0 to 10, but a range domain has no coded values and so
  // nothing to describe it with.
  const IDomainPtr range = MakeRangeDomain(u"Heights", 0, 10);
  EXPECT_EQ(GetCodedValueDomainDescription(range, Variant(int32_t{5}), &description), S_FALSE);
}

TEST(DomainDescriptions, FindAFieldsDomainOnceForEachKey) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  const IDomainPtr domain = MakeCodedDomain(u"Kinds", {{1, u"One"}});
  int32_t id = 0;
  ASSERT_EQ(IWorkspaceDomainsPtr(workspace.Get())->AddDomain(domain, &id), S_OK);
  workspace.CreateTable(u"Devices",
                        {MakeOIDField(u"OBJECTID"), MakeField(u"KIND", qeltFieldTypeInteger)},
                        kObjectClass);
  // The field is given the domain as read back from the workspace, not the object made above, so
  // the domain must be added before this step.
  IDomainPtr stored;
  ASSERT_EQ(IWorkspaceDomainsPtr(workspace.Get())->get_DomainByName(u"Kinds", &stored), S_OK);
  ASSERT_EQ(IClassSchemaEditPtr(workspace.OpenTable(u"Devices"))->AlterDomain(u"KIND", stored),
            S_OK);

  // The key is the table name, the subtype code and the field name run together without
  // separators: "Device", -1 and "ASSETTYPE" become "Device-1ASSETTYPE".
  EXPECT_EQ(GetDomainInfoKey(u"Device", -1, u"ASSETTYPE"), u"Device-1ASSETTYPE");
  BString name;
  EXPECT_EQ(GetDomainName(workspace, u"Devices", 99, u"KIND", &name), S_OK);  // no subtypes
  EXPECT_EQ(name, u"Kinds");
  IDomainPtr none;
  // A field without a domain and a field that doesn't exist both give S_FALSE, so the result can't
  // be used to check that a field exists.
  EXPECT_EQ(GetDomain(workspace, u"Devices", 0, u"OBJECTID", &none), S_FALSE);
  EXPECT_EQ(GetDomain(workspace, u"Devices", 0, u"Missing", &none), S_FALSE);

  // The caller owns the cache and passes it to each call. The first lookup of KIND adds one entry,
  // which the steps below rely on.
  DomainCache cache;
  BString description;
  EXPECT_EQ(GetDomainDescription(Variant(int32_t{1}), workspace, u"Devices", 0, u"KIND", cache,
                                 &description),
            S_OK);
  EXPECT_EQ(description, u"One");
  EXPECT_EQ(cache.size(), 1u);
  cache.begin()->second = nullptr;  // the cached entry answers without opening the class again
  // With the same key, the null put into the cache is what gets described, hence E_INVALIDARG. Had
  // the class been opened again, the domain would have been found and the result would be S_OK as
  // before.
  EXPECT_EQ(GetDomainDescription(Variant(int32_t{1}), workspace, u"Devices", 0, u"KIND", cache,
                                 &description),
            E_INVALIDARG);
  // OBJECTID has no domain, and the size stays 1: a miss isn't stored, so asking again for such a
  // field means another search.
  EXPECT_EQ(GetDomainDescription(Variant(int32_t{1}), workspace, u"Devices", 0, u"OBJECTID", cache,
                                 &description),
            S_FALSE);
  EXPECT_EQ(cache.size(), 1u);
}

}  // namespace
}  // namespace morvath

namespace morvath {
namespace {

/// The data element of a table that belongs to the network named, as a membership of the kind.
IDataElementPtr MemberTable(TextView tableName, const GUID& membershipClass, TextView network) {
  // The element exists only in memory and is never added to the workspace. It refers to its
  // network by name alone, so the network must be in the catalog under that same name to be found.
  const auto table = CreateObject<IDataElement>(kDETableClass);
  table->put_Name(tableName);
  // The class of the membership carries the kind of controller, while the interface is the same
  // for utility networks, trace networks and topologies.
  const auto membership = CreateObject<IGPControllerMembership>(membershipClass);
  membership->put_ControllerName(network);
  IDEKivTablePtr(table)->putref_ControllerMemberships(
      MakeArray(std::vector<IUnknownPtr>{membership}));
  return table;
}

TEST(SourceFields, TellFieldsAssignedToNetworkAttributesOfEitherKindOfNetwork) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  ICatalogItemPtr item;
  // Stored as "ElectricNetwork", the name that the memberships below use to reach the definition.
  ASSERT_EQ(KivCatalogUtil::AddDataElementToCatalog(
                workspace, IDataElementPtr(MakeSampleUtilityNetwork(5)), u"ElectricNetwork", -1,
                VARIANT_TRUE, GUID{}, &item),
            S_OK);
  const IDataElementPtr devices =
      MemberTable(u"Devices", kGPUtilityNetworkMembershipClass, u"ElectricNetwork");
  // The field name is matched without case. STATUS is refused because the Status attribute has no
  // assignment for Devices, as the first lookup test also shows.
  EXPECT_TRUE(IsFieldAssignedToNetworkAttribute(workspace, devices, u"phase"));
  EXPECT_FALSE(IsFieldAssignedToNetworkAttribute(workspace, devices, u"STATUS"));
  // A topology membership doesn't lead to a network, even one with the right name. PHASE is
  // assigned for Devices, so only the kind of membership makes this false.
  EXPECT_FALSE(IsFieldAssignedToNetworkAttribute(
      workspace, MemberTable(u"Devices", kGPTopologyMembershipClass, u"ElectricNetwork"),
      u"PHASE"));
  // A network that can't be read keeps every field.
  EXPECT_TRUE(IsFieldAssignedToNetworkAttribute(
      workspace, MemberTable(u"Devices", kGPUtilityNetworkMembershipClass, u"Gas"), u"ANY"));

  // rivers and trace are two interfaces of one object, so the attributes set through trace are
  // stored when rivers is added to the catalog. They must be set before that call.
  const auto rivers = MakeSampleTraceNetwork();
  const IDEBaseNetworkPtr trace(rivers);
  // A field counts as assigned through a chain: the attribute Flow holds an assignment for the
  // source Points, whose evaluator reads the field FLOW. The links are built from the inside out,
  // and a trace network uses the same attribute classes as a utility network.
  const auto assignment = CreateObject<IUtilityNetworkAssignment>(kUtilityNetworkAssignmentClass);
  assignment->put_NetworkSourceName(u"Points");
  const auto evaluator = CreateObject<INetworkFieldEvaluator>(kNetworkFieldEvaluatorClass);
  evaluator->put_FieldName(u"FLOW");
  assignment->putref_FieldEvaluator(evaluator);
  const auto attribute = CreateObject<IUtilityNetworkAttribute>(kUtilityNetworkAttributeClass);
  attribute->put_ID(1);
  attribute->put_Name(u"Flow");
  IUtilityNetworkAttributeWeightsPtr(attribute)->putref_Assignments(
      MakeArray(std::vector<IUnknownPtr>{assignment}));
  // This replaces the sample's whole attribute list, so Flow is the only attribute the lookups
  // below can meet.
  trace->putref_NetworkAttributes(MakeArray(std::vector<IUnknownPtr>{attribute}));
  ASSERT_EQ(KivCatalogUtil::AddDataElementToCatalog(workspace, IDataElementPtr(rivers), u"Rivers",
                                                    -1, VARIANT_TRUE, GUID{}, &item),
            S_OK);
  const IDataElementPtr points = MemberTable(u"Points", kGPTraceNetworkMembershipClass, u"Rivers");
  EXPECT_TRUE(IsFieldAssignedToNetworkAttribute(workspace, points, u"FLOW"));
  // False here means that the network was read and has no assignment for SHAPE. If the catalog
  // item couldn't be read, the answer would be true, as with Gas above.
  EXPECT_FALSE(IsFieldAssignedToNetworkAttribute(workspace, points, u"SHAPE"));
}

}  // namespace
}  // namespace morvath

namespace morvath {
namespace {

TEST(SourceIds, ListSourcesByGeometryAndUsage) {
  // Makes a source and then sets its geometry through the definition interface, since the geometry
  // isn't among the values given to MakeNetworkSourceElement.
  const auto source = [](int32_t id, int32_t geometry,
                         qeltUtilityNetworkFeatureClassUsageType usage) {
    const INetworkSourcePtr made = MakeNetworkSourceElement({id, Format(u"S%d", id), 4, usage});
    INetworkSourceDefinitionPtr(made)->put_GeometryType(geometry);
    return IUnknownPtr(made);
  };
  const IDEBaseNetworkPtr network(MakeSampleUtilityNetwork(5));
  // The sample's own sources are replaced, so the ids expected below come from this list alone.
  network->putref_Sources(MakeArray(std::vector<IUnknownPtr>{
      source(2, qeltGeometryPoint, qeltUNFCUTDevice),
      source(3, qeltGeometryPoint, qeltUNFCUTDevice),
      source(4, qeltGeometryPolyline, qeltUNFCUTLine), source(5, qeltGeometryLine, qeltUNFCUTLine),
      source(8, qeltGeometryNull, qeltUNFCUTJunctionObject),
      source(9, qeltGeometryNull, qeltUNFCUTEdgeObject)}));
  const IDataElementPtr element(network);
  // The flag splits the sources by whether they have a geometry: true gives 2 to 5 and false gives
  // 8 and 9, whose geometry is qeltGeometryNull. The order of the list is kept.
  EXPECT_EQ(UtilityNetworkUtil::GetNetworkSourceIDs(element, true),
            (std::vector<int32_t>{2, 3, 4, 5}));
  EXPECT_EQ(UtilityNetworkUtil::GetNetworkSourceIDs(element, false), (std::vector<int32_t>{8, 9}));
  // The clause isn't the list above filtered by geometry: 2 and 3 are both point devices, and only
  // 3 is expected in it.
  EXPECT_EQ(UtilityNetworkUtil::GetInClauseForSourceIDsByGeometryType(element, qeltGeometryPoint),
            u" IN ( 3 ) ");
  // Asking for polylines also takes in sources whose geometry is a plain line, so 5 joins 4.
  EXPECT_EQ(
      UtilityNetworkUtil::GetInClauseForSourceIDsByGeometryType(element, qeltGeometryPolyline),
      u" IN ( 4, 5 ) ");
  // With no source to list, the clause keeps its brackets with nothing between them and doesn't
  // become empty text.
  EXPECT_EQ(UtilityNetworkUtil::GetInClauseForSourceIDsByGeometryType(element, qeltGeometryPolygon),
            u" IN (  ) ");
  // This text ends at the bracket, while the clauses by geometry end with a space. The comparisons
  // are exact, so the spaces count.
  EXPECT_EQ(UtilityNetworkUtil::GetInClauseForSourceIDsForNonSpatial(element), u" IN ( 8, 9 )");
}

TEST(SourceIds, FindNoGeometryWhereNoTraceSourceFits) {
  TempWorkspace workspace;
  const IDETraceNetworkPtr network = MakeSampleTraceNetwork();
  const IArrayPtr sources = ObjectOf(network, &IDETraceNetwork::get_Sources);
  // The first source gets type 1 and the others type 7, which leaves none that the geometry lookup
  // accepts.
  for (int32_t index = 0; index < CountOf(sources); ++index) {
    IUnknownPtr source;
    sources->get_Element(index, &source);
    INetworkSourceDefinitionPtr(source)->put_SourceType(index == 0 ? 1 : 7);
  }
  IGeometryDefPtr definition;
  EXPECT_EQ(UtilityNetworkUtil::GetNetworkSourceGeometryDef(
                workspace, network, static_cast<qeltNetworkElevationModel>(1), &definition),
            kErrorNoFittingNetworkSource);
  // The network still has no fitting source, yet the result is E_POINTER, so the null workspace is
  // noticed before the sources are searched.
  EXPECT_EQ(UtilityNetworkUtil::GetNetworkSourceGeometryDef(
                nullptr, network, static_cast<qeltNetworkElevationModel>(1), &definition),
            E_POINTER);
}

}  // namespace
}  // namespace morvath
