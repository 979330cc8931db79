// The definitions of utility and trace networks, loaded from their data elements.

#include "morvath/networks/definitions/trace_network_definition.h"
#include "morvath/networks/definitions/utility_network_definition.h"

#include <gtest/gtest.h>

#include "morvath/core/persistence/xml_form.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/values/clone.h"
#include "morvath/platform/com/guid_text.h"
#include "support/network_elements.h"

namespace morvath {
namespace {

using Utility = UtilityNetworkDefinition;
using Base = BaseNetworkDefinition;

double DateOf(const VARIANT& value) { return value.vt == VT_DATE ? value.date : -1; }

/// The element after a trip through its stored form.
template <class Interface>
ComPtr<Interface> ThroughXml(Interface* element) {
  BString xml;
  EXPECT_EQ(ObjectToXml(element, &xml), S_OK);
  IUnknownPtr read;
  EXPECT_EQ(ObjectFromXml(Variant(xml.View()), &read), S_OK);
  VARIANT_BOOL equal = VARIANT_FALSE;
  EXPECT_EQ(IClonePtr(element)->IsEqual(IClonePtr(read), &equal), S_OK);
  EXPECT_TRUE(equal);
  return ComPtr<Interface>(read);
}

void ExpectTraceConfiguration(const Base::TraceConfiguration& configuration) {
  EXPECT_EQ(configuration.get_IncludeContainers(), VARIANT_TRUE);
  EXPECT_EQ(configuration.get_IncludeContent(), VARIANT_FALSE);
  EXPECT_EQ(configuration.get_IncludeStructures(), VARIANT_FALSE);
  EXPECT_EQ(configuration.get_IncludeBarriers(), VARIANT_TRUE);
  EXPECT_EQ(configuration.get_DomainNetworkName(), u"Electric");
  EXPECT_EQ(configuration.get_TierName(), u"Medium");
  EXPECT_EQ(configuration.get_TargetTierName(), u"");
  EXPECT_EQ(configuration.get_SubnetworkName(), u"Feeder 1");
  EXPECT_EQ(configuration.get_DiagramTemplateName(), u"");
  EXPECT_EQ(configuration.get_TamzoExpressionBarrier(), u"return false;");
  EXPECT_EQ(configuration.get_TraversabilityScope(), qeltTSEdges);

  ASSERT_EQ(configuration.get_ConditionBarriers().size(), 1u);  // the filter among them is not one
  const Base::Condition& condition = configuration.get_ConditionBarriers()[0];
  EXPECT_EQ(condition.get_Name(), u"Phase");
  EXPECT_EQ(condition.get_Type(), qeltCTNetworkAttribute);
  EXPECT_EQ(condition.get_Operator(), qeltTONotEqual);
  EXPECT_EQ(Variant(condition.get_Value()), Variant(u"ABC"));
  EXPECT_EQ(condition.get_CombineUsingOr(), VARIANT_TRUE);
  EXPECT_EQ(condition.get_IsSpecificValue(), VARIANT_FALSE);

  ASSERT_EQ(configuration.get_FunctionBarriers().size(), 1u);
  const Base::FunctionBarrier& barrier = configuration.get_FunctionBarriers()[0];
  EXPECT_EQ(barrier.get_TraceFunctionType(), qeltTFTCount);
  EXPECT_EQ(barrier.get_NetworkAttributeName(), u"Status");
  EXPECT_EQ(barrier.get_Operator(), qeltTOGreaterThan);
  EXPECT_EQ(Variant(barrier.get_Value()), Variant(int32_t{4}));
  EXPECT_EQ(barrier.get_IncludeStructures(), VARIANT_TRUE);  // the use-local-values flag

  ASSERT_EQ(configuration.get_Functions().size(), 1u);
  EXPECT_EQ(configuration.get_Functions()[0].get_TraceFunctionType(), qeltTFTMax);
  EXPECT_EQ(configuration.get_Functions()[0].get_NetworkAttributeName(), u"Status");
  EXPECT_EQ(configuration.get_Functions()[0].get_SummaryAttributeName(), u"Most");
  ASSERT_EQ(configuration.get_OutputFilters().size(), 1u);
  EXPECT_EQ(configuration.get_OutputFilters()[0].get_NetworkSourceID(), 3);
  EXPECT_EQ(configuration.get_OutputFilters()[0].get_AssetGroupCode(), 20);
  ASSERT_EQ(configuration.get_Propagators().size(), 1u);
  const Base::Propagator& propagator = configuration.get_Propagators()[0];
  EXPECT_EQ(propagator.get_NetworkAttributeName(), u"Phase");
  EXPECT_EQ(propagator.get_Operator(), qeltTOIncludesAny);
  EXPECT_EQ(propagator.get_TracePropagatorFunctionType(), qeltTPFTMin);
  EXPECT_EQ(Variant(propagator.get_Value()), Variant(int32_t{7}));
  EXPECT_EQ(propagator.get_PropagatedAttributeName(), u"PhasePropagated");
  EXPECT_EQ(propagator.get_SubstitutionAttributeName(), u"");
}

void ExpectBase(const Base& definition, int32_t generation) {
  EXPECT_EQ(definition.get_Name(), u"ElectricNetwork");
  EXPECT_EQ(DateOf(definition.get_CreationTime()), 44999.25);
  EXPECT_EQ(definition.get_ZinVersion(), u"3.1");
  EXPECT_EQ(definition.get_SchemaGeneration(), generation);
  EXPECT_EQ(definition.get_GlobalID(), "{A0B1C2D3-0000-4000-8000-00000000ABCD}"_guid);
  EXPECT_EQ(definition.get_UserIdentity(), u"owner");
  EXPECT_EQ(definition.get_MinimalDirtyAreaSize(), 0.25);
  EXPECT_EQ(definition.get_CreateDirtyAreaForAnyAttributeUpdate(), VARIANT_TRUE);

  EXPECT_EQ(definition.get_NetworkAttributes().size(), 2u);
  EXPECT_EQ(definition.get_NetworkAttribute(12).get_ID(), -1);  // its name repeated another's
  const Base::NetworkAttribute& phase = definition.get_NetworkAttribute(u"PHASE");
  EXPECT_EQ(&phase, &definition.get_NetworkAttribute(10));
  EXPECT_EQ(phase.get_Name(), u"Phase");
  EXPECT_EQ(DateOf(phase.get_CreationTime()), 45000.5);
  EXPECT_EQ(phase.get_NetworkAttributeToSubstitute(), u"");
  EXPECT_EQ(phase.get_DataType(), qeltNADTInteger);
  EXPECT_EQ(phase.get_UsageType(), qeltUNAUTUnknown);
  EXPECT_EQ(phase.get_IsEmbedded(), VARIANT_TRUE);
  EXPECT_EQ(phase.get_IsApportionable(), VARIANT_FALSE);
  EXPECT_EQ(phase.get_IsOverridable(), VARIANT_TRUE);
  EXPECT_EQ(phase.get_IsSubstitution(), VARIANT_FALSE);
  EXPECT_EQ(phase.get_DomainName(), u"PhaseDomain");
  EXPECT_EQ(phase.get_BitPosition(), 10);
  EXPECT_EQ(phase.get_BitSize(), 3);
  EXPECT_EQ(phase.get_JunctionWeightID(), 110);
  EXPECT_EQ(phase.get_EdgeWeightID(), 210);
  ASSERT_EQ(phase.get_Assignments().size(), 1u);
  EXPECT_EQ(phase.get_Assignments()[0].get_NetworkAttributeID(), 10);
  EXPECT_EQ(phase.get_Assignments()[0].get_NetworkSourceName(), u"Devices");
  EXPECT_EQ(phase.get_Assignments()[0].get_NetworkFieldEvaluator().get_FieldName(), u"PHASE");
  EXPECT_EQ(definition.get_NetworkAttribute(u"status").get_UsageType(), qeltUNAUTAssetType);
}

/// Every getter of a utility network's definition, against the sample's values.
void ExpectSampleUtilityNetwork(const Utility& definition, int32_t generation) {
  ExpectBase(definition, generation);
  EXPECT_EQ(definition.get_ServiceTerritoryFeatureClassName(), u"Territory");
  EXPECT_EQ(definition.get_ServiceTerritoryFeatureLayerID(), 17);

  EXPECT_EQ(definition.get_NetworkSources().size(), 5u);
  const Utility::NetworkSource& devices = definition.get_NetworkSource(u"devices");
  EXPECT_EQ(&devices, &definition.get_NetworkSource(3));
  EXPECT_EQ(devices.get_Name(), u"Devices");
  EXPECT_EQ(devices.get_ClassID(), 103);
  EXPECT_EQ(devices.get_Type(), 4);
  EXPECT_EQ(devices.get_GeometryType(), qeltGeometryPoint);
  EXPECT_EQ(devices.get_LayerID(), 30);
  EXPECT_EQ(devices.get_UsageType(), qeltUNFCUTDevice);
  EXPECT_EQ(devices.get_AssetTypeFieldName(), u"ASSETTYPE");
  EXPECT_EQ(devices.get_SupportedProperties(),
            qeltNSSPSupportsContainment | qeltNSSPSupportsTerminals);
  EXPECT_EQ(devices.get_AssetGroups().size(), 2u);
  const Utility::AssetGroup& group = devices.get_AssetGroup(20);
  EXPECT_EQ(group.get_Name(), u"Switch");
  EXPECT_EQ(DateOf(group.get_CreationTime()), 43020);
  EXPECT_EQ(group.get_AssetTypes().size(), 3u);
  EXPECT_EQ(&devices.get_AssetGroup(u"SWITCH"), &group);
  const Utility::AssetType& breaker = group.get_AssetType(u"breaker");
  EXPECT_EQ(&breaker, &group.get_AssetType(2));
  EXPECT_EQ(DateOf(breaker.get_CreationTime()), 44002);
  EXPECT_EQ(breaker.get_Name(), u"Breaker");
  EXPECT_EQ(breaker.get_ContainerViewScale(), 1.0);
  EXPECT_EQ(breaker.get_AssociationDeleteType(), qeltADTRestricted);
  EXPECT_EQ(breaker.get_AssociationRoleType(), qeltARTContainer);
  EXPECT_EQ(breaker.get_IsTerminalConfigurationSupported(), VARIANT_TRUE);
  EXPECT_EQ(breaker.get_TerminalConfigurationID(), 1);
  EXPECT_EQ(breaker.get_IsLinearConnectivityPolicySupported(), VARIANT_FALSE);
  EXPECT_EQ(breaker.get_NetworkEdgeConnectivityPolicy(), qeltNECPEndVertex);
  EXPECT_EQ(breaker.get_Categories(), (std::vector<String>{u"Protective", u"Switching"}));
  EXPECT_EQ(breaker.get_SplitContent(), VARIANT_FALSE);
  EXPECT_EQ(group.get_AssetType(1).get_AssociationDeleteType(), qeltADTCascade);
  EXPECT_EQ(group.get_AssetType(1).get_SplitContent(), VARIANT_TRUE);
  EXPECT_EQ(group.get_AssetType(3).get_NetworkEdgeConnectivityPolicy(), qeltNECPAnyVertex);
  EXPECT_EQ(group.get_AssetType(3).get_IsLinearConnectivityPolicySupported(), VARIANT_TRUE);

  // A source of type 1 keeps its own values and no asset groups.
  const Utility::NetworkSource& associations = definition.get_NetworkSource(1);
  EXPECT_EQ(associations.get_Name(), u"Associations");
  EXPECT_EQ(associations.get_ClassID(), 101);
  EXPECT_EQ(associations.get_Type(), 1);
  EXPECT_EQ(associations.get_LayerID(), 10);
  EXPECT_EQ(associations.get_UsageType(), qeltUNFCUTUnknown);
  EXPECT_TRUE(associations.get_AssetGroups().empty());

  ASSERT_EQ(definition.get_DomainNetworks().size(), 1u);
  const Utility::DomainNetwork& domain = definition.get_DomainNetwork(u"ELECTRIC");
  EXPECT_EQ(&domain, &definition.get_DomainNetwork(2));
  EXPECT_EQ(DateOf(domain.get_CreationTime()), 45002);
  EXPECT_EQ(domain.get_IsStructureNetwork(), VARIANT_FALSE);
  EXPECT_EQ(domain.get_ReleaseNumber(), 3);
  EXPECT_EQ(domain.get_AliasName(), u"Electric Distribution");
  EXPECT_EQ(domain.get_SubnetworkTableName(), u"UN_5_Subnetworks");
  EXPECT_EQ(domain.get_SubnetworkLabelFieldName(), u"SUBNETWORKNAME");
  EXPECT_EQ(domain.get_TierDefinition(), qeltTDHierarchical);
  EXPECT_EQ(domain.get_SubnetworkControllerType(), u"Source");
  ASSERT_EQ(domain.get_TierGroups().size(), 1u);
  EXPECT_EQ(domain.get_TierGroups()[0].get_Name(), u"Distribution");
  EXPECT_EQ(DateOf(domain.get_TierGroups()[0].get_CreationTime()), 45003);

  const Utility::Tier& tier = domain.get_Tier(7);
  EXPECT_EQ(&tier, &domain.get_Tier(u"medium"));
  EXPECT_EQ(DateOf(tier.get_CreationTime()), 45001);
  EXPECT_EQ(tier.get_Rank(), 2);
  EXPECT_EQ(tier.get_TopologyType(), qeltTTTMesh);
  EXPECT_EQ(tier.get_SupportDisjointSubnetwork(), VARIANT_TRUE);
  EXPECT_EQ(tier.get_SubnetworkFieldName(), u"SUBNETWORKNAME");
  EXPECT_EQ(tier.get_TierGroupName(), u"Distribution");
  EXPECT_EQ(tier.get_UpdateSubnetworkOnSubnetLines(), VARIANT_TRUE);
  EXPECT_EQ(tier.get_ValidateLocatability(), VARIANT_FALSE);
  EXPECT_EQ(tier.get_UpdateSubnetworkOptions(), 0);
  EXPECT_EQ(tier.get_DiagramTemplates(), (std::vector<String>{u"Basic", u"Expanded"}));
  ExpectTraceConfiguration(tier.get_TraceConfiguration());

  // Named from the first device source of the domain network; a code it lacks has no name.
  ASSERT_EQ(tier.get_ValidDevices().size(), 2u);
  const Utility::AssetGroup& valid = tier.get_ValidDevices().at(20);
  EXPECT_EQ(valid.get_Name(), u"Switch");
  EXPECT_EQ(valid.get_AssetType(2).get_Name(), u"Breaker");
  EXPECT_EQ(valid.get_AssetType(2).get_CreationTime().vt, VT_NULL);
  EXPECT_EQ(valid.get_AssetType(3).get_ID(), -1);  // not accepted in this role
  EXPECT_EQ(tier.get_ValidDevices().at(99).get_Name(), u"");
  EXPECT_EQ(tier.get_ValidSubnetworkControllers().at(21).get_AssetType(3).get_Name(), u"Step down");
  EXPECT_EQ(tier.get_ValidLines().at(40).get_AssetType(1).get_Name(), u"Overhead");
  EXPECT_TRUE(tier.get_AggregatedLinesForSubnetLine().empty());
  EXPECT_TRUE(tier.get_ValidJunctionObjects().empty());  // no junction-object source
  EXPECT_TRUE(tier.get_ValidEdgeObjects().empty());
  EXPECT_TRUE(tier.get_ValidJunctionObjectSubnetworkControllers().empty());
  if (generation >= 4) {
    EXPECT_EQ(tier.get_ValidJunctions().at(60).get_AssetType(1).get_Name(), u"Splice");
    EXPECT_EQ(tier.get_UpdateSubnetworkEditModeForDefaultVersion(), qeltUSEMWithEventing);
    EXPECT_EQ(tier.get_UpdateSubnetworkEditModeForNamedVersion(), qeltUSEMWithEventing);
    EXPECT_EQ(tier.get_UpdateSubnetworkOnStructures(), VARIANT_FALSE);
    EXPECT_EQ(tier.get_UpdateSubnetworkOnContainers(), VARIANT_FALSE);
  } else {
    EXPECT_TRUE(tier.get_ValidJunctions().empty());
    EXPECT_EQ(tier.get_UpdateSubnetworkEditModeForDefaultVersion(), qeltUSEMWithoutEventing);
    EXPECT_EQ(tier.get_UpdateSubnetworkEditModeForNamedVersion(), qeltUSEMWithoutEventing);
    EXPECT_EQ(tier.get_UpdateSubnetworkOnStructures(), VARIANT_TRUE);
    EXPECT_EQ(tier.get_UpdateSubnetworkOnContainers(), VARIANT_TRUE);
  }
  if (generation >= 5) {
    const Utility::Tier::ManageSubnetworkOptions expected = {
        {u"IsDirty", true}, {u"Count", false}, {u"Off", false}};
    EXPECT_EQ(tier.get_ManageSubnetwork(), expected);
  } else {
    EXPECT_TRUE(tier.get_ManageSubnetwork().empty());
  }

  ASSERT_EQ(definition.get_TerminalConfigurations().size(), 1u);
  const Utility::TerminalConfiguration& dual = definition.get_TerminalConfiguration(u"dual");
  EXPECT_EQ(&dual, &definition.get_TerminalConfiguration(1));
  EXPECT_EQ(DateOf(dual.get_CreationTime()), 45004);
  EXPECT_EQ(dual.get_TraversabilityModel(), qeltUNTMBidirectional);
  EXPECT_EQ(dual.get_Terminals().size(), 2u);
  EXPECT_EQ(dual.get_Terminal(u"HIGH").get_IsUpstreamTerminal(), VARIANT_TRUE);
  EXPECT_EQ(dual.get_Terminal(2).get_Name(), u"Low");
  EXPECT_EQ(dual.get_Terminal(2).get_IsUpstreamTerminal(), VARIANT_FALSE);
  ASSERT_EQ(dual.get_ValidConfigurationPaths().size(), 2u);
  const Utility::ValidConfigurationPath& through = dual.get_ValidConfigurationPaths()[0];
  EXPECT_EQ(through.get_ID(), 1);
  EXPECT_EQ(through.get_Name(), u"Through");
  EXPECT_EQ(through.get_Description(), u"High to low");
  EXPECT_EQ(through.get_TerminalPaths(),
            (Utility::ValidConfigurationPath::TerminalPaths{{1, 2}, {2, 1}}));
  EXPECT_EQ(dual.get_ValidConfigurationPaths()[1].get_Description(), u"");
  EXPECT_TRUE(dual.get_ValidConfigurationPaths()[1].get_TerminalPaths().empty());

  EXPECT_EQ(definition.get_Categories().size(), 2u);  // "SWITCHING" repeats a name
  EXPECT_EQ(definition.get_Category(u"switching").get_Name(), u"Switching");
  EXPECT_EQ(DateOf(definition.get_Category(u"Protective").get_CreationTime()), 45005);
}

TEST(UtilityNetworkDefinition, TakesEveryPartOfItsDataElementInEachGeneration) {
  for (const int32_t generation : {3, 4, 5}) {
    SCOPED_TRACE(generation);
    const IDEUtilityNetworkPtr element = MakeSampleUtilityNetwork(generation);
    ExpectSampleUtilityNetwork(Utility(IDEDatasetPtr(element)), generation);
    ExpectSampleUtilityNetwork(Utility(IDEDatasetPtr(ThroughXml(element.Get()))), generation);
  }
}

TEST(UtilityNetworkDefinition, CopiesAreIndependentAndInitializeReplacesEverything) {
  Utility definition(IDEDatasetPtr(MakeSampleUtilityNetwork(5)));
  Utility copy = definition;
  copy.resetNetworkSources(0);
  copy.resetNetworkAttributes(0);
  EXPECT_EQ(copy.get_NetworkSource(3).get_ID(), -1);
  EXPECT_EQ(copy.get_NetworkAttribute(u"Phase").get_ID(), -1);
  ExpectSampleUtilityNetwork(definition, 5);
  // The copy's own indexes point into the copy.
  const Utility again = definition;
  EXPECT_NE(&again.get_NetworkSource(3), &definition.get_NetworkSource(3));
  ExpectSampleUtilityNetwork(again, 5);

  copy.Initialize(IDEDatasetPtr(MakeSampleUtilityNetwork(4)));
  ExpectSampleUtilityNetwork(copy, 4);
  copy.Initialize(nullptr);
  ExpectSampleUtilityNetwork(copy, 4);
}

TEST(UtilityNetworkDefinition, AnswersMissesWithEmptyRecordsThatChain) {
  const Utility empty;
  EXPECT_EQ(&empty.get_NetworkAttribute(1), &c_NULL_NETWORK_ATTRIBUTE);
  EXPECT_EQ(&empty.get_NetworkAttribute(u""), &c_NULL_NETWORK_ATTRIBUTE);
  EXPECT_EQ(empty.get_SchemaGeneration(), -1);
  EXPECT_EQ(empty.get_CreationTime().vt, VT_NULL);
  EXPECT_EQ(empty.get_GlobalID(), GUID{});
  const Utility::NetworkSource& source = empty.get_NetworkSource(42);
  EXPECT_EQ(&source, &c_NULL_UTILITY_NETWORK_SOURCE);
  EXPECT_EQ(&source.get_AssetGroup(1), &c_NULL_ASSET_GROUP);
  EXPECT_EQ(&source.get_AssetGroup(1).get_AssetType(1), &c_NULL_ASSET_TYPE);
  EXPECT_EQ(c_NULL_ASSET_TYPE.get_AssociationDeleteType(), qeltADTRestricted);
  EXPECT_EQ(&empty.get_DomainNetwork(u"x").get_Tier(1), &c_NULL_TIER);
  EXPECT_EQ(&empty.get_TerminalConfiguration(1).get_Terminal(u"x"), &c_NULL_TERMINAL);
  EXPECT_EQ(&empty.get_Category(u"x"), &c_NULL_CATEGORY);
  EXPECT_EQ(c_NULL_TIER.get_TopologyType(), qeltTTTRadial);
  EXPECT_EQ(c_NULL_TIER.get_UpdateSubnetworkOnContainers(), VARIANT_TRUE);

  Utility::Tier tier;
  Utility::AssetGroup first;
  first.put_ID(5);
  first.put_Name(u"First");
  Utility::AssetGroup second = first;
  second.put_Name(u"Second");
  tier.put_ValidLines(first);
  tier.put_ValidLines(second);  // replaces
  EXPECT_EQ(tier.get_ValidLines().at(5).get_Name(), u"Second");
  Utility::AssetType type;
  type.put_ID(1);
  type.put_Name(u"One");
  first.put_AssetType(type);
  type.put_Name(u"Other");
  first.put_AssetType(type);  // the first stays
  EXPECT_EQ(first.get_AssetType(1).get_Name(), u"One");
}

TEST(NetworkDefinitionRecords, CompareByIDAndNameWithRegardToCase) {
  Base::NetworkAttribute phase;
  phase.put_ID(1);
  phase.put_Name(u"Phase");
  Base::NetworkAttribute shouting = phase;
  shouting.put_Name(u"PHASE");
  EXPECT_FALSE(phase == shouting);
  EXPECT_TRUE(phase != shouting);
  Utility::NetworkSource a;
  a.put_ID(3);
  a.put_Name(u"Devices");
  Utility::NetworkSource b = a;
  b.put_Name(u"devices");
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a == Utility::NetworkSource(a));
  Utility::Category category;
  category.put_Name(u"Protective");
  EXPECT_TRUE(category == Utility::Category(category));

  Base definition;
  definition.put_NetworkAttribute(phase);
  Base::NetworkAttribute sameId;
  sameId.put_ID(1);
  sameId.put_Name(u"Other");
  definition.put_NetworkAttribute(sameId);
  definition.put_NetworkAttribute(shouting);  // another ID, but the same lowered name
  EXPECT_EQ(definition.get_NetworkAttributes().size(), 1u);
  EXPECT_EQ(definition.get_NetworkAttribute(u"phase").get_Name(), u"Phase");
  definition.resetNetworkAttributes(0);
  EXPECT_EQ(definition.get_NetworkAttribute(1).get_ID(), -1);
}

TEST(NetworkDefinitionRecords, OwnTheirValues) {
  Base::Condition target;
  {
    Base::Condition source;
    Variant text(u"open");
    source.put_Value(text);
    EXPECT_EQ(text, Variant(u"open"));  // the caller's stays
    target = source;
  }
  EXPECT_EQ(Variant(target.get_Value()), Variant(u"open"));
}

TEST(TraceNetworkDefinition, TakesItsSourcesWithTheirEdgePolicy) {
  const IDETraceNetworkPtr element = MakeSampleTraceNetwork();
  for (const TraceNetworkDefinition& definition :
       {TraceNetworkDefinition(IDEDatasetPtr(element)),
        TraceNetworkDefinition(IDEDatasetPtr(ThroughXml(element.Get())))}) {
    EXPECT_EQ(definition.get_Name(), u"Rivers");
    EXPECT_EQ(definition.get_SchemaGeneration(), 2);
    EXPECT_EQ(definition.get_ZinVersion(), u"2.9");
    EXPECT_EQ(definition.get_GlobalID(), "{A0B1C2D3-0000-4000-8000-00000000DCBA}"_guid);
    EXPECT_EQ(definition.get_NetworkAttribute(u"flow").get_ID(), 1);
    EXPECT_EQ(definition.get_NetworkSources().size(), 2u);  // the repeated ID is dropped
    const TraceNetworkDefinition::NetworkSource& lines = definition.get_NetworkSource(u"LINES");
    EXPECT_EQ(&lines, &definition.get_NetworkSource(3));
    EXPECT_EQ(lines.get_Name(), u"Lines");
    EXPECT_EQ(lines.get_ClassID(), 103);
    EXPECT_EQ(lines.get_Type(), 3);
    EXPECT_EQ(lines.get_GeometryType(), qeltGeometryPolyline);
    EXPECT_EQ(lines.get_LayerID(), -1);
    EXPECT_EQ(lines.get_ClassConnectivityPolicy(), qeltNECPAnyVertex);
    EXPECT_EQ(definition.get_NetworkSource(2).get_ClassConnectivityPolicy(), qeltNECPEndVertex);
    EXPECT_EQ(&definition.get_NetworkSource(9), &c_NULL_TRACE_NETWORK_SOURCE);
  }
  const TraceNetworkDefinition empty(nullptr);
  EXPECT_EQ(empty.get_Name(), u"");
  EXPECT_EQ(c_NULL_TRACE_NETWORK_SOURCE.get_ClassConnectivityPolicy(), qeltNECPEndVertex);
}

}  // namespace
}  // namespace morvath
