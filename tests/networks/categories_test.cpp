// A utility network's categories, and whether its terminal configurations are in use.

#include "morvath/networks/util/categories.h"

#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

// Puts the names in as they come, without dropping repeats or adding the system categories, so a
// test can build a list that is wrong on purpose, such as "Switching" beside "SWITCHING".
void PutCategories(IDEUtilityNetwork* network, std::vector<TextView> names) {
  std::vector<IUnknownPtr> categories;
  for (const TextView name : names) {
    const auto category = CreateObject<INetworkNamedItem>(kNetworkCategoryClass);
    category->put_Name(name);
    categories.push_back(category);
  }
  // This sets the list as a whole, so a caller has to name every category it wants the network to
  // have.
  network->putref_Categories(MakeArray(categories));
}

/// Adds a source with one asset type of those categories.
void AddSource(IDEUtilityNetwork* network, const SourceSpec& spec) {
  // The source goes into the array that get_Sources hands out, and nothing is put back afterwards:
  // the helper relies on that array being the network's own. It is the base network's list, not
  // the one of a domain network.
  IArrayPtr sources;
  IDEBaseNetworkPtr(network)->get_Sources(&sources);
  sources->Add(MakeNetworkSourceElement(spec));
}

// What a validation reported. The code starts at 0, so a validation that writes none reads as 0.
struct Finding {
  String message;
  int32_t code = 0;
};

// Expects S_OK whether or not the categories are valid: a bad category is reported through the
// message and the code, and the HRESULT stays a success. The caller owns the BSTR, so its text is
// copied into the finding before it is freed; SysFreeString takes null as well.
Finding Validate(IDEUtilityNetwork* network) {
  BSTR message = nullptr;
  Finding finding;
  EXPECT_EQ(ValidateCategories(network, &message, &finding.code), S_OK);
  // "(none)" stands for a null message, which keeps it apart from a message that was written but
  // is empty.
  finding.message = message ? String(BstrView(message)) : String(u"(none)");
  SysFreeString(message);
  return finding;
}

TEST(NetworkCategories, AreFoundInAStringArrayWhateverTheirCase) {
  const IStringArrayPtr names = MakeStringArray(std::vector<TextView>{u"Protective", u"Tap"});
  // -1 means found and 0 means not found; neither is an index. "TAP" matches the second entry,
  // "Tap", while "Ta" below matches nothing, because a name has to match in full. An empty array
  // and a null one both answer 0.
  EXPECT_EQ(FindString(names, u"TAP"), -1);
  EXPECT_EQ(FindString(names, u"Ta"), 0);
  EXPECT_EQ(FindString(MakeStringArray(), u"Tap"), 0);
  EXPECT_EQ(FindString(nullptr, u"Tap"), 0);
}

// Each case gives the network's categories, the categories of one additional asset type, and the
// message expected. A null message stands for two outcomes, which the loop tells apart by the
// index: case 2 is valid, and cases 3 and 4 name a source table. The first case has two faults, a
// repeated name and missing system categories, and expects the repeated one to be reported, in its
// later spelling.
TEST(NetworkCategories, AreUniqueHoldTheSystemOnesAndCoverTheAssetTypes) {
  const std::vector<TextView> system(std::begin(c_systemCategories), std::end(c_systemCategories));
  // Takes the names by value and appends the system categories to that copy. Lists built this way
  // get past the check for required categories, so the cases using them reach the check of the
  // asset types.
  const auto with = [&](std::vector<TextView> names) {
    names.insert(names.end(), system.begin(), system.end());
    return names;
  };
  const String invalid = u"There is an invalid category in the network source table %s.";
  const struct {
    std::vector<TextView> categories;
    std::vector<String> extraTypeCategories;
    const char16_t* message;
  } cases[] = {
      // The sample's own list repeats "Switching" in capitals, and lacks the system categories.
      {{u"Protective", u"Switching", u"SWITCHING"},
       {},
       u"The category name 'SWITCHING' already exists."},
      {{u"Protective", u"Switching", u"Subnetwork Controller", u"Attribute Substitution"},
       {},
       u"A required category ('Subnetwork Tap') is missing."},
      {with({u"Protective", u"Switching"}), {u"subnetwork TAP"}, nullptr},
      {with({u"Protective", u"Switching"}), {u"Protective", u"Metering"}, nullptr},
      {with({u"Protective"}), {}, nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& [categories, extra, message] = cases[i];
    // Built anew for each case, so the "Meters" source of one case can't influence the next.
    const IDEUtilityNetworkPtr network = MakeSampleUtilityNetwork(5);
    PutCategories(network, categories);
    // The categories under test belong to the single asset type "Smart". In case 2 that is
    // "subnetwork TAP", which has to match the system category "Subnetwork Tap" in spite of its
    // case.
    AddSource(network, {9,
                        u"Meters",
                        4,
                        qeltUNFCUTDevice,
                        {{30, u"Meter", {{1, u"Smart", qeltARTNone, qeltADTRestricted, extra}}}}});
    const Finding finding = Validate(network);
    if (message) {
      EXPECT_EQ(finding.message, message) << i;
      EXPECT_EQ(finding.code, kErrorNetworkCategoryInvalid) << i;
    } else if (i == 2) {
      EXPECT_EQ(finding.message, u"(none)") << "nothing is written when all is well";
      EXPECT_EQ(finding.code, 0);
    } else {
      // Case 3: "Metering" is no category; case 4: "Switching" of the sample's Devices is none.
      const char16_t* table = i == 3 ? u"Meters" : u"Devices";
      // The message names the source, not the category: case 3 expects "... network source table
      // Meters."
      EXPECT_EQ(finding.message, Format(invalid, table)) << i;
      EXPECT_EQ(finding.code, kErrorNetworkCategoryInvalid) << i;
    }
  }
}

// "Unknown" is not among the network's categories. On a source of type 4, like "Meters" in the
// test above, such a category is reported; on this source of type 7 it is not.
TEST(NetworkCategories, LeaveOutSourcesWithoutAssetGroups) {
  const IDEUtilityNetworkPtr network = MakeSampleUtilityNetwork(5);
  // "Switching" has to be in the list because the sample's own "Devices" source uses it; without
  // it the validation would report that table, and the result would say nothing about "Links".
  std::vector<TextView> names = {u"Protective", u"Switching"};
  for (const TextView system : c_systemCategories) names.push_back(system);
  PutCategories(network, names);
  AddSource(network,
            {9,
             u"Links",
             7,
             qeltUNFCUTDevice,
             {{30, u"Link", {{1, u"Any", qeltARTNone, qeltADTRestricted, {u"Unknown"}}}}}});
  EXPECT_EQ(Validate(network).message, u"(none)");
}

TEST(TerminalConfigurations, AreInUseByTheAssetTypesOfSourcesOfTypeFive) {
  const IDEUtilityNetworkPtr network = MakeSampleUtilityNetwork(5);
  // The sample's "Breaker" (Devices, source type 4) has configuration 1; the lines of type 5 have
  // 0.
  EXPECT_FALSE(TerminalConfigurationIsInUse(network, 1));
  // The answer is true for 0 as well, so 0 counts as a configuration like the others and not as
  // "none".
  EXPECT_TRUE(TerminalConfigurationIsInUse(network, 0));
  // The asset type "Three phase" is given without a configuration, and the helper's default then
  // makes configuration 1 count as used. Only the added source differs between the false above and
  // the true below.
  AddSource(network,
            {9, u"Transformers", 5, qeltUNFCUTDevice, {{30, u"Bank", {{2, u"Three phase"}}}}});
  EXPECT_TRUE(TerminalConfigurationIsInUse(network, 1));
  EXPECT_FALSE(TerminalConfigurationIsInUse(network, 3));
  // The cast picks the overload for data elements. Without a network the answer is false even for
  // 0, which the sample does use.
  EXPECT_FALSE(TerminalConfigurationIsInUse(static_cast<IDEUtilityNetwork*>(nullptr), 0));
}

// This overload takes the name of a configuration and looks for it in the rows of a real network's
// tables, where the one above takes a number and reads the data element.
TEST(TerminalConfigurations, AreInUseByTheFeaturesOfDeviceTables) {
  TempWorkspace workspace;
  const ISpatialReferencePtr wgs84 = MakeSpatialReference(4326);
  IFeatureDatasetPtr dataset;
  ASSERT_EQ(workspace.Features()->CreateFeatureDataset(u"Electric", wgs84, &dataset), S_OK);
  // Both tables get the same fields, so a different answer for their rows can come only from the
  // part each table plays in the network.
  for (const TextView name : {u"Devices", u"Junctions"}) {
    const IFieldsPtr fields = MakeFields({MakeOIDField(u"OBJECTID"),
                                          MakeField(u"TERMINALCONFIGURATION", qeltFieldTypeString),
                                          MakeGeometryField(u"SHAPE", qeltGeometryPoint, wgs84)});
    IFeatureClassPtr made;
    ASSERT_EQ(workspace.Features()->CreateFeatureClass(name, fields, nullptr, nullptr, qeltFTSimple,
                                                       u"SHAPE", {}, &made),
              S_OK);
  }
  IFeatureDatasetExtensionPtr extension;
  // The network is made through the dataset's utility network extension, from the sample's data
  // element; what comes back is then asked for the interface that the function takes.
  IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork, &extension);
  IDatasetPtr made;
  ASSERT_EQ(IExtensionDatasetContainerPtr(extension)->CreateDataset(
                IDEDatasetPtr(MakeSampleUtilityNetwork(5)), &made),
            S_OK);
  const IUtilityNetworkCorePtr network(made);
  // The apostrophe is there on purpose: in a where clause it would end the quoted text early
  // unless it is doubled. The row has to be found all the same.
  InsertRow(workspace.OpenTable(u"Devices"), {{u"TERMINALCONFIGURATION", Variant(u"Dual's")}});
  InsertRow(workspace.OpenTable(u"Junctions"), {{u"TERMINALCONFIGURATION", Variant(u"Single")}});

  EXPECT_TRUE(TerminalConfigurationIsInUse(network, u"Dual's"));
  // "Dual" is the start of the stored text but not all of it, so it must not match.
  EXPECT_FALSE(TerminalConfigurationIsInUse(network, u"Dual"));
  EXPECT_FALSE(TerminalConfigurationIsInUse(network, u"Single")) << "junctions are no devices";
  EXPECT_FALSE(TerminalConfigurationIsInUse(network, u""));
  EXPECT_FALSE(TerminalConfigurationIsInUse(static_cast<IUtilityNetworkCore*>(nullptr), u"Dual's"));
}

}  // namespace
}  // namespace morvath
