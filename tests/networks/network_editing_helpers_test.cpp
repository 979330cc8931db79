// The helpers that network modules call while they validate and edit networks.

#include <gtest/gtest.h>

#include <cmath>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/networks/util/editing_helpers.h"
#include "morvath/networks/util/feature_element.h"
#include "morvath/platform/com/class_registry.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

TEST(EditingHelpers, DecodeTheBitsOfAValidationErrorThatHaveMessages) {
  BString message;
  // 1 + 256 sets bits 0 and 8. Each set bit that has a message adds its number and text, and the
  // parts are joined by a semicolon and a space.
  EXPECT_EQ(GetDecodedErrorMessage(1 + 256, &message), S_OK);
  EXPECT_EQ(
      message,
      u"0: The field has invalid data type.; 8: Invalid connectivity - No junction edge rule.");
  EXPECT_EQ(GetDecodedErrorMessage(0, &message), S_OK);
  EXPECT_EQ(message, u"");
  EXPECT_EQ(GetDecodedErrorMessage(4096, &message), S_OK);  // bit 12 has no message
  EXPECT_EQ(message, u"");
  // The code arrives as a double, since bit 47 does not fit in 32 bits. The fraction of 0.75 is
  // dropped and must neither disturb the bit nor add a message.
  EXPECT_EQ(GetDecodedErrorMessage(std::ldexp(1.0, 47) + 0.75, &message), S_OK);
  EXPECT_EQ(message,
            u"47: Multiple subnetwork controllers from different tiers discovered during updating "
            u"subnetwork.");
  EXPECT_EQ(GetDecodedErrorMessage(1, nullptr), E_POINTER);
}

TEST(EditingHelpers, WriteTheDirtyAreaStatusOfTheSchemaGeneration) {
  const IDEBaseNetworkPtr third(MakeSampleUtilityNetwork(3));
  const IDEBaseNetworkPtr fourth(MakeSampleUtilityNetwork(4));
  // Takes the update type as a plain number and casts it, so that the table below can run through
  // 0 to 3.
  const auto status = [](IDEBaseNetwork* network, bool flag, int32_t type) {
    return GetDirtyAreaStatusValue(network, flag, static_cast<qeltDirtyObjectUpdateType>(type));
  };
  EXPECT_EQ(status(fourth, false, 0), 0);
  EXPECT_EQ(status(third, true, 0), 0);
  // With the flag set, generation 4 turns the types 0, 1, 2 and 3 into 1, 1, 2 and 0. Generation 3
  // gives 0 for type 0, and so does a flag that is not set. Without a network the type comes back
  // unchanged.
  EXPECT_EQ(status(fourth, true, 0), 1);
  EXPECT_EQ(status(fourth, true, 1), 1);
  EXPECT_EQ(status(fourth, true, 2), 2);
  EXPECT_EQ(status(fourth, true, 3), 0);
  EXPECT_EQ(status(nullptr, true, 3), 3);
}

TEST(EditingHelpers, KnowTheSystemAttributesAndTheFailuresThatKeepEdits) {
  EXPECT_TRUE(IsSystemNetworkAttribute(u"fLOW DIRECTION"));
  EXPECT_FALSE(IsSystemNetworkAttribute(u""));
  EXPECT_FALSE(IsSystemNetworkAttribute(u"Subnetwork controller"));
  EXPECT_TRUE(IsSaveEditRequiredOnUpdateSubnetworkFailure(kErrorSubnetworkUpdate32F6));
  EXPECT_FALSE(IsSaveEditRequiredOnUpdateSubnetworkFailure(E_FAIL));

  const auto configuration = CreateObject<ITraceConfiguration>(kTraceConfigurationClass);
  EXPECT_FALSE(HasSystemNetworkAttributes(configuration));
  const auto propagator = CreateObject<ITracePropagator>(kTracePropagatorClass);
  // The propagator's own attribute is an ordinary one. Only the propagated name is a system
  // attribute, so the check must look at both names.
  propagator->put_NetworkAttributeName(u"Phase");
  propagator->put_PropagatedAttributeName(u"Tier name");
  configuration->putref_Propagators(MakeArray(std::vector<IUnknownPtr>{propagator}));
  EXPECT_TRUE(HasSystemNetworkAttributes(configuration));

  const auto condition = CreateObject<INetworkAttributeCondition>(kNetworkAttributeConditionClass);
  condition->put_Name(u"Asset type");
  // The propagator is not a condition and has to be skipped, so that the condition behind it is
  // still found. The last check below is the reverse: a condition with a system name does not
  // count in an array of function barriers.
  EXPECT_TRUE(ConditionsHaveSystemNetworkAttributes(
      MakeArray(std::vector<IUnknownPtr>{propagator, condition})));
  EXPECT_FALSE(ConditionsHaveSystemNetworkAttributes(nullptr));
  EXPECT_FALSE(
      FunctionBarriersHaveSystemNetworkAttributes(MakeArray(std::vector<IUnknownPtr>{condition})));
}

TEST(EditingHelpers, FindNeighbouringVerticesWithinTheClusterToleranceAnywhereInASequence) {
  const ISpatialReferencePtr reference = MakeSpatialReference(3857);
  // With a tolerance of 0.01, the pairs 0.001 apart count as close and those 10 apart do not.
  ASSERT_EQ(ISpatialReferenceToleranceInfoPtr(reference)->put_XYTolerance(0.01), S_OK);
  const struct {
    Points points;
    bool close;
  } lines[] = {
      {{{0, 0}, {0.001, 0}}, false},  // two vertices are never tested
      {{{0, 0}, {0.001, 0}, {10, 0}}, true},
      {{{0, 0}, {10, 0}, {10.001, 0}}, true},  // the last pair counts too
      {{{0, 0}, {10, 0}, {20, 0}}, false},
  };
  for (const auto& [points, close] : lines)
    EXPECT_EQ(AreVerticesWithinClusterTolerance(MakeLine(points, reference)), close);
  // The close pair, (10, 0.001) and (10, 0), lies near the end of the ring. The second polygon is
  // the same without it and shows that the closing vertex, which equals the first, is not taken
  // for a close neighbour.
  EXPECT_TRUE(AreVerticesWithinClusterTolerance(
      MakePolygon({{0, 0}, {0, 10}, {10, 10}, {10, 0.001}, {10, 0}, {0, 0}}, reference)));
  EXPECT_FALSE(AreVerticesWithinClusterTolerance(
      MakePolygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, reference)));
  // A point has no neighbouring vertices, so the answer is false and not a failure.
  EXPECT_FALSE(AreVerticesWithinClusterTolerance(MakePoint(1, 1)));
}

TEST(EditingHelpers, TranslateBetweenSourceNamesAndServiceLayers) {
  // The map is a property set inside the property set. "Odd" holds text where a layer number
  // belongs, which the lookup by name reports as an error.
  const IPropertySetPtr properties =
      MakePropertySet({{u"featureclassNameServiceLayerIdMap",
                        Variant(MakePropertySet({{u"Devices", Variant(int32_t{3})},
                                                 {u"Lines", Variant(int32_t{4})},
                                                 {u"Odd", Variant(u"five")}}))}});
  int32_t layer = -1;
  // The qualifiers before the last dot are dropped: "db.owner.Lines" is looked up as "Lines" and
  // gives layer 4.
  EXPECT_EQ(GetLayerIDByNetworkSourceName(properties, u"db.owner.Lines", &layer), S_OK);
  EXPECT_EQ(layer, 4);
  EXPECT_EQ(GetLayerIDByNetworkSourceName(properties, u"Odd", &layer), AsResult(0x80042281));
  EXPECT_EQ(GetLayerIDByNetworkSourceName(MakePropertySet(), u"Lines", &layer),
            AsResult(0x80040602));
  BString name;
  EXPECT_EQ(GetNetworkSourceNameByLayerID(properties, 3, &name), S_OK);
  EXPECT_EQ(name, u"Devices");
  // An unknown layer is no error in this direction. The call succeeds with an empty name, so
  // callers have to test the name and not just the result.
  EXPECT_EQ(GetNetworkSourceNameByLayerID(properties, 9, &name), S_OK);
  EXPECT_EQ(name, u"");
  EXPECT_EQ(GetNetworkSourceNameByLayerID(nullptr, 9, &name), AsResult(0x80040602));
}

// The set of codes depends on the schema generation: code 10 exists in generation 4 but not in 3,
// so a status must be read against the values of its own network's generation.
TEST(EditingHelpers, DescribeTheAssociationStatusesOfEachGeneration) {
  const auto fourth = GetAssociationStatusDomainValues(4);
  const auto third = GetAssociationStatusDomainValues(3);
  EXPECT_EQ(fourth.size(), 36u);
  EXPECT_EQ(third.size(), 21u);
  EXPECT_FALSE(third.contains(10));
  EXPECT_EQ(fourth.at(10), u"Attachment and Structure");
  EXPECT_EQ(fourth.at(5), u"Content and Container");
  EXPECT_EQ(fourth.at(36), u"Connectivity and Content");
  EXPECT_EQ(third.at(0), u"None");
}

}  // namespace
}  // namespace morvath

namespace morvath {
namespace {

using UtilityNetworkUtil::FeatureElement;

TEST(FeatureElement, ComparesAllButTheGlobalId) {
  const GUID a = "{11111111-2222-3333-4444-555555555555}"_guid;
  EXPECT_EQ(FeatureElement(), FeatureElement());
  // These two differ in the global id alone and are equal, while a different terminal in the next
  // check makes them unequal. Code that needs to tell two features apart has to compare the global
  // id itself.
  EXPECT_EQ(FeatureElement(3, 1, 2, a, -1), FeatureElement(3, 1, 2, GUID{}, -1));
  EXPECT_FALSE(FeatureElement(3, 1, 2, a, -1) == FeatureElement(3, 1, 2, a, 1));
  FeatureElement element;
  // Init takes its values in the same order as the constructor and also sets the global id, which
  // comparison would not show, so the fields are read directly.
  element.Init(3, 1, 2, a, 5);
  EXPECT_EQ(element.globalID, a);
  EXPECT_EQ(element.terminalID, 5);
}

TEST(FeatureElement, FillsGlobalIdAssetGroupAndTypeFromARow) {
  TempWorkspace workspace(SchemaForm::kCatalog);
  const ITablePtr devices = workspace.CreateTable(
      u"Devices",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GLOBALID", qeltFieldTypeGlobalID),
       MakeField(u"ASSETTYPE", qeltFieldTypeSmallInteger)},
      kObjectClass);
  const ITablePtr plain = workspace.CreateTable(
      u"Plain", {MakeOIDField(u"OBJECTID"), MakeField(u"GLOBALID", qeltFieldTypeGlobalID)},
      kObjectClass);
  const auto rowOf = [](ITable* table, int64_t id) {
    IRowPtr row;
    EXPECT_EQ(table->GetRow(id, &row), S_OK);
    return row;
  };

  // The source id and the terminal are not taken from the row and must keep their values of 7 and
  // 2. The group starts at -1 to show that the call sets it to 0.
  FeatureElement element(7, -1, -1, GUID{}, 2);
  ASSERT_EQ(element.FillFromRow(rowOf(devices, InsertRow(devices, {{u"ASSETTYPE", int16_t{4}}}))),
            S_OK);
  EXPECT_NE(element.globalID, GUID{});
  EXPECT_EQ(element.assetGroupCode, 0);
  EXPECT_EQ(element.assetTypeCode, 4);
  EXPECT_EQ(element.networkSourceID, 7);
  EXPECT_EQ(element.terminalID, 2);

  // The type is preset to 9, a value that no row here holds, so that a missing field can be seen
  // to leave it alone while the global id is still filled.
  FeatureElement other(7, -1, 9, GUID{}, 2);
  ASSERT_EQ(other.FillFromRow(rowOf(plain, InsertRow(plain, {}))), S_OK);
  EXPECT_NE(other.globalID, GUID{});
  EXPECT_EQ(other.assetTypeCode, 9);  // the table has no asset type
  EXPECT_EQ(other.FillFromRow(nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace morvath
