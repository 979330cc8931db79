#include "support/network_definition_checks.h"

#include <gtest/gtest.h>

namespace morvath {

using Utility = UtilityNetworkDefinition;
using Base = BaseNetworkDefinition;

static double DateOf(const VARIANT& value) { return value.vt == VT_DATE ? value.date : -1; }

static void ExpectTraceConfiguration(const Base::TraceConfiguration& configuration) {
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

static void ExpectBase(const Base& definition, int32_t generation) {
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

void ExpectSampleTraceNetwork(const TraceNetworkDefinition& definition) {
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

}  // namespace morvath
