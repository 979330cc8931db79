// The definitions of utility and trace networks, loaded from their data elements.

#include "morvath/networks/definitions/trace_network_definition.h"
#include "morvath/networks/definitions/utility_network_definition.h"

#include <gtest/gtest.h>

#include "morvath/core/persistence/xml_form.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/values/clone.h"
#include "morvath/platform/com/guid_text.h"
#include "support/network_definition_checks.h"
#include "support/network_elements.h"

namespace morvath {
namespace {

using Utility = UtilityNetworkDefinition;
using Base = BaseNetworkDefinition;

/// The element after a trip through its stored form.
template <class Interface>
ComPtr<Interface> ThroughXml(Interface* element) {
  BString xml;
  EXPECT_EQ(ObjectToXml(element, &xml), S_OK);
  IUnknownPtr read;
  EXPECT_EQ(ObjectFromXml(Variant(xml.View()), &read), S_OK);
  // Starts as false, so the comparison has to set it. Equality is checked here, so a loss in the
  // stored form shows up before any definition is built from the element.
  VARIANT_BOOL equal = VARIANT_FALSE;
  EXPECT_EQ(IClonePtr(element)->IsEqual(IClonePtr(read), &equal), S_OK);
  EXPECT_TRUE(equal);
  return ComPtr<Interface>(read);
}

// Each generation is checked twice, from the element as made and from the one read back, so a
// failure in the second check alone points to the stored form and not to the definition.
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
  // Resetting empties the lookups of the copy, after which a search gives the empty record with id
  // -1. The original is then checked in full, since a shared container would have lost its sources
  // too.
  copy.resetNetworkSources(0);
  copy.resetNetworkAttributes(0);
  EXPECT_EQ(copy.get_NetworkSource(3).get_ID(), -1);
  EXPECT_EQ(copy.get_NetworkAttribute(u"Phase").get_ID(), -1);
  ExpectSampleUtilityNetwork(definition, 5);
  // The copy's own indexes point into the copy.
  const Utility again = definition;
  // Compares addresses, because equal values would not reveal an index that still points into the
  // definition copied from.
  EXPECT_NE(&again.get_NetworkSource(3), &definition.get_NetworkSource(3));
  ExpectSampleUtilityNetwork(again, 5);

  // The copy has lost its sources and attributes by now, so a full match with generation 4 shows
  // that everything was loaded again. A null element is ignored and leaves the content as it is.
  copy.Initialize(IDEDatasetPtr(MakeSampleUtilityNetwork(4)));
  ExpectSampleUtilityNetwork(copy, 4);
  copy.Initialize(nullptr);
  ExpectSampleUtilityNetwork(copy, 4);
}

// A miss returns a reference to a shared empty record and never a null, so calls can be chained
// without a test in between. Comparing addresses proves that it is that record and not a new one
// with the same values.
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
  // The two setters treat a repeated id in opposite ways: for valid lines the last record wins,
  // for asset types the first one stays. Both keep copies, so renaming the local record later does
  // not reach the stored one.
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
  // Id 1 is already taken by "Phase", so this record is dropped and the definition still holds one
  // attribute.
  definition.put_NetworkAttribute(sameId);
  definition.put_NetworkAttribute(shouting);  // another ID, but the same lowered name
  EXPECT_EQ(definition.get_NetworkAttributes().size(), 1u);
  // Finding by name ignores case, although comparing two records does not: "phase" finds "Phase",
  // while "PHASE" and "Phase" are unequal.
  EXPECT_EQ(definition.get_NetworkAttribute(u"phase").get_Name(), u"Phase");
  definition.resetNetworkAttributes(0);
  EXPECT_EQ(definition.get_NetworkAttribute(1).get_ID(), -1);
}

TEST(NetworkDefinitionRecords, OwnTheirValues) {
  // The target lives outside the inner block, so its value is read after the source and its text
  // are gone. A value that was merely shared would no longer be valid by then.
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
    ExpectSampleTraceNetwork(definition);
  }
  // A null element gives an empty definition with an empty name instead of a failure.
  const TraceNetworkDefinition empty(nullptr);
  EXPECT_EQ(empty.get_Name(), u"");
  EXPECT_EQ(c_NULL_TRACE_NETWORK_SOURCE.get_ClassConnectivityPolicy(), qeltNECPEndVertex);
}

}  // namespace
}  // namespace morvath
