#include "support/network_elements.h"

#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

Variant Date(double day) {
  Variant date;
  date.vt = VT_DATE;
  date.date = day;
  return date;
}

template <class Interface>
ComPtr<Interface> Make(const GUID& classId) {
  return CreateObject<Interface>(classId);
}

IUtilityNetworkAttributePtr MakeAttribute(int32_t id, TextView name, TextView sourceName,
                                          TextView fieldName) {
  const auto attribute = Make<IUtilityNetworkAttribute>(kUtilityNetworkAttributeClass);
  attribute->put_CreationTime(Date(45000.5));
  attribute->put_ID(id);
  attribute->put_Name(name);
  attribute->put_DataType(qeltNADTInteger);
  attribute->put_UsageType(id == 10 ? qeltUNAUTUnknown : qeltUNAUTAssetType);
  attribute->put_IsEmbedded(VARIANT_TRUE);
  attribute->put_IsOverridable(VARIANT_TRUE);
  attribute->put_DomainName(u"PhaseDomain");
  attribute->put_BitPosition(id);
  attribute->put_BitSize(3);
  const IUtilityNetworkAttributeWeightsPtr weights(attribute);
  weights->put_JunctionWeightID(id + 100);
  weights->put_EdgeWeightID(id + 200);
  const auto evaluator = Make<INetworkFieldEvaluator>(kNetworkFieldEvaluatorClass);
  evaluator->put_FieldName(fieldName);
  const auto assignment = Make<IUtilityNetworkAssignment>(kUtilityNetworkAssignmentClass);
  assignment->put_NetworkAttributeID(id);
  assignment->put_NetworkSourceName(sourceName);
  assignment->putref_FieldEvaluator(evaluator);
  weights->putref_Assignments(MakeArray(std::vector<IUnknownPtr>{assignment}));
  return attribute;
}

ITraceConfigurationPtr MakeTraceConfiguration() {
  const auto configuration = Make<ITraceConfiguration>(kTraceConfigurationClass);
  configuration->put_IncludeContainers(VARIANT_TRUE);
  configuration->put_IncludeBarriers(VARIANT_TRUE);
  configuration->put_DomainNetworkName(u"Electric");
  configuration->put_TierName(u"Medium");
  configuration->put_SubnetworkName(u"Feeder 1");
  configuration->put_TraversabilityScope(qeltTSEdges);
  configuration->put_TamzoExpressionBarrier(u"return false;");

  const auto condition = Make<INetworkAttributeCondition>(kNetworkAttributeConditionClass);
  condition->put_Name(u"Phase");
  condition->put_Type(qeltCTNetworkAttribute);
  condition->put_Operator(qeltTONotEqual);
  condition->put_Value(Variant(u"ABC"));
  condition->put_CombineUsingOr(VARIANT_TRUE);
  condition->put_IsSpecificValue(VARIANT_FALSE);
  const auto barrier = Make<IFunctionBarrier>(kFunctionBarrierClass);
  barrier->put_FunctionType(qeltTFTCount);
  barrier->put_NetworkAttributeName(u"Status");
  barrier->put_Operator(qeltTOGreaterThan);
  barrier->put_Value(Variant(int32_t{4}));
  barrier->put_UseLocalValues(VARIANT_TRUE);
  const auto function = Make<ITraceFunction>(kTraceFunctionClass);
  function->put_FunctionType(qeltTFTMax);
  function->put_NetworkAttributeName(u"Status");
  function->put_SummaryAttributeName(u"Most");
  const auto filter = Make<ITraceOutputFilter>(kTraceOutputFilterClass);
  filter->put_NetworkSourceID(3);
  filter->put_AssetGroupCode(20);
  const auto propagator = Make<ITracePropagator>(kTracePropagatorClass);
  propagator->put_NetworkAttributeName(u"Phase");
  propagator->put_Operator(qeltTOIncludesAny);
  propagator->put_PropagatorFunctionType(qeltTPFTMin);
  propagator->put_Value(Variant(int32_t{7}));
  propagator->put_PropagatedAttributeName(u"PhasePropagated");
  // A part of another kind in a list of barriers is passed over.
  configuration->putref_ConditionBarriers(MakeArray(std::vector<IUnknownPtr>{condition, filter}));
  configuration->putref_FunctionBarriers(MakeArray(std::vector<IUnknownPtr>{barrier}));
  configuration->putref_Functions(MakeArray(std::vector<IUnknownPtr>{function}));
  configuration->putref_OutputFilters(MakeArray(std::vector<IUnknownPtr>{filter}));
  configuration->putref_Propagators(MakeArray(std::vector<IUnknownPtr>{propagator}));
  return configuration;
}

ITierPtr MakeTier() {
  const auto tier = Make<ITier>(kTierClass);
  tier->put_CreationTime(Date(45001));
  tier->put_ID(7);
  tier->put_Name(u"Medium");
  tier->put_Rank(2);
  tier->put_TopologyType(qeltTTTMesh);
  tier->put_SupportDisjointSubnetwork(VARIANT_TRUE);
  tier->put_SubnetworkFieldName(u"SUBNETWORKNAME");
  tier->put_TierGroupName(u"Distribution");
  tier->put_UpdateSubnetworkEditModeForDefaultVersion(qeltUSEMWithEventing);
  tier->put_UpdateSubnetworkEditModeForNamedVersion(qeltUSEMWithEventing);
  tier->put_UpdateSubnetworkOnStructures(VARIANT_FALSE);
  tier->put_UpdateSubnetworkOnContainers(VARIANT_FALSE);
  tier->putref_ManageSubnetwork(MakePropertySet(
      {{u"IsDirty", Variant(true)}, {u"Count", Variant(int32_t{5})}, {u"Off", Variant(false)}}));
  const auto list = [](std::vector<IUnknownPtr> groups) { return MakeArray(groups); };
  tier->putref_AssetGroupList(TierAssetGroupList::kValidDevices,
                              list({MakeTierAssetGroup(20, {1, 2}), MakeTierAssetGroup(99, {1})}));
  tier->putref_AssetGroupList(TierAssetGroupList::kValidSubnetworkControllers,
                              list({MakeTierAssetGroup(21, {3})}));
  tier->putref_AssetGroupList(TierAssetGroupList::kValidLines, list({MakeTierAssetGroup(40, {1})}));
  tier->putref_AssetGroupList(TierAssetGroupList::kValidJunctions,
                              list({MakeTierAssetGroup(60, {1})}));
  // No source of the domain network is a junction object or an edge object or a subnet line.
  tier->putref_AssetGroupList(TierAssetGroupList::kValidJunctionObjects,
                              list({MakeTierAssetGroup(70, {1})}));
  tier->putref_AssetGroupList(TierAssetGroupList::kValidEdgeObjects,
                              list({MakeTierAssetGroup(80, {1})}));
  tier->putref_DiagramTemplateNames(MakeStringArray(std::vector<String>{u"Basic", u"Expanded"}));
  tier->putref_TraceConfiguration(MakeTraceConfiguration());
  return tier;
}

IDomainNetworkPtr MakeDomainNetwork(IArray* sources) {
  const auto domain = Make<IDomainNetwork>(kDomainNetworkClass);
  domain->put_CreationTime(Date(45002));
  domain->put_ID(2);
  domain->put_Name(u"Electric");
  domain->put_ReleaseNumber(3);
  domain->put_AliasName(u"Electric Distribution");
  domain->put_SubnetworkTableName(u"UN_5_Subnetworks");
  domain->put_SubnetworkLabelFieldName(u"SUBNETWORKNAME");
  domain->put_TierDefinition(qeltTDHierarchical);
  domain->put_SubnetworkControllerType(u"Source");
  const auto group = Make<INetworkNamedItem>(kTierGroupClass);
  group->put_CreationTime(Date(45003));
  group->put_Name(u"Distribution");
  domain->putref_TierGroups(MakeArray(std::vector<IUnknownPtr>{group}));
  domain->putref_Tiers(MakeArray(std::vector<IUnknownPtr>{MakeTier()}));
  IDEDomainNetworkEditPtr(domain)->putref_Sources(sources);
  return domain;
}

ITerminalConfigurationPtr MakeTerminalConfiguration() {
  const auto configuration = Make<ITerminalConfiguration>(kTerminalConfigurationClass);
  configuration->put_CreationTime(Date(45004));
  configuration->put_ID(1);
  configuration->put_Name(u"Dual");
  configuration->put_TraversabilityModel(qeltUNTMBidirectional);
  std::vector<IUnknownPtr> terminals;
  for (const auto& [id, name, upstream] :
       {std::tuple{1, u"High", VARIANT_TRUE}, std::tuple{2, u"Low", VARIANT_FALSE}}) {
    const auto terminal = Make<ITerminal>(kTerminalClass);
    terminal->put_ID(id);
    terminal->put_Name(name);
    terminal->put_IsUpstreamTerminal(upstream);
    terminals.push_back(terminal);
  }
  configuration->putref_Terminals(MakeArray(terminals));
  const auto through = Make<IValidConfigurationPath>(kValidConfigurationPathClass);
  through->put_ID(1);
  through->put_Name(u"Through");
  through->put_Description(u"High to low");
  through->AddTerminalPath(1, 2);
  through->AddTerminalPath(2, 1);
  const auto open = Make<IValidConfigurationPath>(kValidConfigurationPathClass);
  open->put_ID(2);
  open->put_Name(u"Open");
  configuration->putref_ValidConfigurationPaths(MakeArray(std::vector<IUnknownPtr>{through, open}));
  return configuration;
}

}  // namespace

IAssetTypePtr MakeAssetTypeElement(const AssetTypeSpec& spec) {
  const auto type = Make<IAssetType>(kAssetTypeClass);
  type->put_CreationTime(Date(44000 + spec.code));
  type->put_Code(spec.code);
  type->put_Name(spec.name);
  type->put_ContainerViewScale(spec.code * 0.5);
  type->put_AssociationDeleteType(spec.deleteType);
  type->put_AssociationRoleType(spec.role);
  type->put_IsTerminalConfigurationSupported(ToVariantBool(spec.code == 2));
  type->put_TerminalConfigurationID(spec.code == 2 ? 1 : 0);
  type->put_IsLinearConnectivityPolicySupported(ToVariantBool(spec.code == 3));
  type->put_ConnectivityPolicy(spec.code == 3 ? qeltNECPAnyVertex : qeltNECPEndVertex);
  type->putref_CategoryNames(MakeStringArray(spec.categories));
  type->put_SplitContent(ToVariantBool(spec.code == 1));
  return type;
}

IAssetGroupPtr MakeAssetGroupElement(const AssetGroupSpec& spec) {
  const auto group = Make<IAssetGroup>(kAssetGroupClass);
  group->put_CreationTime(Date(43000 + spec.code));
  group->put_Code(spec.code);
  group->put_Name(spec.name);
  std::vector<IUnknownPtr> types;
  for (const AssetTypeSpec& type : spec.types) types.push_back(MakeAssetTypeElement(type));
  group->putref_AssetTypes(MakeArray(types));
  return group;
}

INetworkSourcePtr MakeNetworkSourceElement(const SourceSpec& spec) {
  const auto source = Make<INetworkSource>(kNetworkSourceElementClass);
  const INetworkSourceDefinitionPtr definition(source);
  const IUtilityNetworkSourcePtr utility(source);
  definition->put_ID(spec.id);
  source->put_Name(spec.name);
  definition->put_ObjectClassID(spec.classId == -1 ? spec.id + 100 : spec.classId);
  definition->put_SourceType(spec.sourceType);
  definition->put_GeometryType(spec.usage == qeltUNFCUTLine ? 3 : 1);
  utility->put_UsageType(spec.usage);
  utility->put_LayerID(spec.id * 10);
  utility->put_AssetTypeFieldName(u"ASSETTYPE");
  utility->put_SupportedProperties(qeltNSSPSupportsContainment | qeltNSSPSupportsTerminals);
  std::vector<IUnknownPtr> groups;
  for (const AssetGroupSpec& group : spec.groups) groups.push_back(MakeAssetGroupElement(group));
  utility->putref_AssetGroups(MakeArray(groups));
  return source;
}

ITierAssetGroupPtr MakeTierAssetGroup(int32_t groupCode, std::initializer_list<int32_t> typeCodes) {
  const auto group = Make<ITierAssetGroup>(kTierAssetGroupClass);
  group->put_AssetGroupCode(groupCode);
  for (const int32_t code : typeCodes) group->AddAssetTypeCode(code);
  return group;
}

IDEUtilityNetworkPtr MakeSampleUtilityNetwork(int32_t generation) {
  const auto network = Make<IDEUtilityNetwork>(kDEUtilityNetworkClass);
  IDataElementPtr(network)->put_Name(u"ElectricNetwork");
  IDEDatasetPtr(network)->put_DSID(5);
  const IDEBaseNetworkPtr base(network);
  base->put_SchemaGeneration(generation);
  base->put_CreationTime(Date(44999.25));
  base->put_ZinVersion(u"3.1");
  base->put_GlobalID("{A0B1C2D3-0000-4000-8000-00000000ABCD}"_guid);
  base->put_UserIdentity(u"owner");
  base->put_MinimalDirtyAreaSize(0.25);
  base->put_CreateDirtyAreaForAnyAttributeUpdate(VARIANT_TRUE);
  base->putref_NetworkAttributes(MakeArray(std::vector<IUnknownPtr>{
      MakeAttribute(10, u"Phase", u"Devices", u"PHASE"),
      MakeAttribute(11, u"Status", u"Lines", u"STATUS"),
      MakeAttribute(12, u"PHASE", u"Lines", u"OTHER")}));  // repeats a name: dropped

  const auto devices = MakeNetworkSourceElement(
      {3,
       u"Devices",
       4,
       qeltUNFCUTDevice,
       {{20,
         u"Switch",
         {{1, u"Fuse", qeltARTNone, qeltADTCascade, {u"Protective"}},
          {2, u"Breaker", qeltARTContainer, qeltADTRestricted, {u"Protective", u"Switching"}},
          {3, u"Recloser"}}},
        {21, u"Transformer", {{3, u"Step down"}}}}});
  const auto lines = MakeNetworkSourceElement(
      {4, u"Lines", 5, qeltUNFCUTLine, {{40, u"Conductor", {{1, u"Overhead"}}}}});
  const auto otherDevices = MakeNetworkSourceElement(
      {5, u"OtherDevices", 4, qeltUNFCUTDevice, {{20, u"Other switch", {{1, u"Other fuse"}}}}});
  const auto junctions = MakeNetworkSourceElement(
      {6, u"Junctions", 4, qeltUNFCUTJunction, {{60, u"Tap", {{1, u"Splice"}}}}});
  const auto associations = MakeNetworkSourceElement(
      {1, u"Associations", 1, qeltUNFCUTDevice, {{90, u"Never read", {}}}});
  base->putref_Sources(
      MakeArray(std::vector<IUnknownPtr>{devices, lines, otherDevices, junctions, associations}));

  const IArrayPtr domainSources =
      MakeArray(std::vector<IUnknownPtr>{devices, lines, otherDevices, junctions});
  network->putref_DomainNetworks(
      MakeArray(std::vector<IUnknownPtr>{MakeDomainNetwork(domainSources)}));
  network->putref_TerminalConfigurations(
      MakeArray(std::vector<IUnknownPtr>{MakeTerminalConfiguration()}));
  std::vector<IUnknownPtr> categories;
  for (const TextView name : {u"Protective", u"Switching", u"SWITCHING"}) {
    const auto category = Make<INetworkNamedItem>(kNetworkCategoryClass);
    category->put_CreationTime(Date(45005));
    category->put_Name(name);
    categories.push_back(category);
  }
  network->putref_Categories(MakeArray(categories));
  const IDEServiceTerritoryPtr territory(network);
  territory->put_ServiceTerritoryFeatureClassName(u"Territory");
  territory->put_ServiceTerritoryFeatureLayerID(17);
  return network;
}

IDETraceNetworkPtr MakeSampleTraceNetwork() {
  const auto network = Make<IDETraceNetwork>(kDETraceNetworkClass);
  IDataElementPtr(network)->put_Name(u"Rivers");
  IDEDatasetPtr(network)->put_DSID(8);
  const IDEBaseNetworkPtr base(network);
  base->put_SchemaGeneration(2);
  base->put_ZinVersion(u"2.9");
  base->put_GlobalID("{A0B1C2D3-0000-4000-8000-00000000DCBA}"_guid);
  base->putref_NetworkAttributes(
      MakeArray(std::vector<IUnknownPtr>{MakeAttribute(1, u"Flow", u"Lines", u"FLOW")}));
  const auto points = MakeNetworkSourceElement({2, u"Points", 2, qeltUNFCUTJunction});
  const auto lines = MakeNetworkSourceElement({3, u"Lines", 3, qeltUNFCUTLine});
  ITraceNetworkEdgeSourcePtr(lines)->put_ConnectivityPolicy(qeltNECPAnyVertex);
  ITraceNetworkEdgeSourcePtr(points)->put_ConnectivityPolicy(qeltNECPAnyVertex);  // not an edge
  const auto repeated = MakeNetworkSourceElement({3, u"Again", 3, qeltUNFCUTLine});
  base->putref_Sources(MakeArray(std::vector<IUnknownPtr>{points, lines, repeated}));
  return network;
}

}  // namespace morvath
