// Whether the tables of a utility network take 64-bit object IDs.

#include "morvath/networks/util/object_id_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/networks/network_tables.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/format.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

/// A utility network whose tables are those that `tableOf` gives by a word ("Associations",
/// "Rules", "Diagram10", "Source3" and so on); everything else is the real network's. It answers
/// the network's own interface itself, so that a caller keeps asking it.
class NetworkWithTables final
    : public Implements<IUtilityNetworkCore, IBaseNetwork, IBaseNetworkTables,
                        IUtilityNetworkTables, INetworkSourceLookup> {
 public:
  // The wrapper keeps a reference to the real network and calls `tableOf` on each table request,
  // so a caller that asks twice relies on `tableOf` to give the same table both times.
  NetworkWithTables(IUnknown* network, std::function<ITablePtr(const String&)> tableOf)
      : network_(network), tableOf_(std::move(tableOf)) {}

  HRESULT get_AssociationsTable(ITable** table) override { return Give(u"Associations", table); }
  HRESULT get_TraceConfigurationsTable(ITable** table) override {
    return Give(u"TraceConfigurations", table);
  }
  HRESULT get_DiagramTable(qeltNetworkDiagramTable kind, ITable** table) override {
    // The kind is written as its number, so the test cases name a diagram table as "Diagram4" or
    // "Diagram14", not by its enumerator.
    return Give(Format(u"Diagram%d", static_cast<int32_t>(kind)), table);
  }
  HRESULT get_SubnetworksTable(ITable** table) override { return Give(u"Subnetworks", table); }
  HRESULT get_RulesTable(ITable** table) override { return Give(u"Rules", table); }
  HRESULT GetSourceByName(TextView, INetworkSource**) override { return E_NOTIMPL; }
  HRESULT GetSourceTable(int32_t id, ITable** table) override {
    return Give(Format(u"Source%d", id), table);
  }
  HRESULT UpdateDataElement(IDataElement*) override { return E_NOTIMPL; }
  // Its own interfaces are tried first. The real network answers IUtilityNetworkCore as well, so
  // asking it first would hand the caller the real tables instead of the substituted ones. A
  // pointer that comes from the fallback belongs to the real network.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    const HRESULT own = Implements::InternalQueryInterface(iid, object);
    return SUCCEEDED(own) ? own : network_->QueryInterface(iid, object);
  }

 private:
  // A null table from `tableOf_` becomes E_FAIL, and `table` is then left unwritten.
  HRESULT Give(const String& word, ITable** table) {
    const ITablePtr found = tableOf_(word);
    return found ? Answer(table, found) : E_FAIL;
  }

  const IUnknownPtr network_;
  const std::function<ITablePtr(const String&)> tableOf_;
};

class ObjectIdChecks : public testing::Test {
 protected:
  // Builds a real network inside a feature dataset, which goes through the dataset's utility
  // network extension. The checks are EXPECT and not ASSERT because the ASSERT macros return from
  // the function, which a constructor does not allow.
  ObjectIdChecks() {
    IFeatureDatasetPtr dataset;
    EXPECT_EQ(workspace_.Features()->CreateFeatureDataset(u"Electric", MakeSpatialReference(4326),
                                                          &dataset),
              S_OK);
    IFeatureDatasetExtensionPtr extension;
    IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork, &extension);
    IDatasetPtr made;
    EXPECT_EQ(IExtensionDatasetContainerPtr(extension)->CreateDataset(
                  IDEDatasetPtr(MakeSampleUtilityNetwork(5)), &made),
              S_OK);
    real_ = IUtilityNetworkCorePtr(made);
  }

  /// A table of 64-bit object IDs, or of 32-bit ones for a word in `narrow`, with the
  /// associated-object field of the type that `associated` gives (none for a null pointer).
  ITablePtr TableFor(const String& word) {
    // A word keeps its table until `tables_` is cleared, so repeated requests do not create a
    // second table under the same name.
    if (auto found = tables_.find(word); found != tables_.end()) return found->second;
    // The ID length is in bytes: 4 gives 32-bit object IDs and 8 gives 64-bit ones.
    std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID", narrow_.contains(word) ? 4 : 8)};
    const auto type = associated_.find(word);
    if (type == associated_.end()) {
      fields.push_back(MakeField(u"ASSOCIATEDOBJECTID", qeltFieldTypeBigInteger, {.length = 8}));
    } else if (type->second != qeltFieldTypeGeometry) {
      fields.push_back(MakeField(u"ASSOCIATEDOBJECTID", type->second, {.length = 8}));
    }
    // The round is part of the name because tables of earlier rounds stay in the workspace:
    // "Rules" is T0_Rules at first and T1_Rules after the first case has raised `round_`.
    return tables_[word] = workspace_.CreateTable(Format(u"T%d_%s", round_, word), fields);
  }

  // Each call makes a new wrapper, but they share `tables_`, `narrow_` and `associated_` through
  // `this`, so a wrapper must not outlive the fixture.
  IUtilityNetworkCorePtr Network() {
    return IUtilityNetworkCorePtr(MakeObject<NetworkWithTables>(
        real_, [this](const String& word) { return TableFor(word); }));
  }

  // An ASSERT that fails here only leaves this helper; the calling test goes on.
  void MakeTerritory(int32_t idLength) {
    IFeatureClassPtr made;
    ASSERT_EQ(workspace_.Features()->CreateFeatureClass(
                  u"Territory",
                  MakeFields({MakeOIDField(u"OBJECTID", idLength),
                              MakeGeometryField(u"SHAPE", qeltGeometryPolygon,
                                                MakeSpatialReference(4326))}),
                  nullptr, nullptr, qeltFTSimple, u"SHAPE", {}, &made),
              S_OK);
  }

  // Declared first so that it is destroyed last, after the network and the tables that live in it.
  TempWorkspace workspace_;
  IUtilityNetworkCorePtr real_;
  std::map<String, ITablePtr> tables_;
  int32_t round_ = 0;  ///< each case makes tables of its own
  std::set<String> narrow_;
  /// qeltFieldTypeGeometry stands for no field.
  std::map<String, qeltFieldType> associated_;
};

TEST_F(ObjectIdChecks, AreAllWideOnlyWhenEveryTableIs) {
  MakeTerritory(8);
  // Starts at the opposite of the expected answer, so the check passes only if the call wrote the
  // value.
  int16_t wide = 0;
  EXPECT_EQ(Validate64BitObjectIDs(Network(), &wide), S_OK);
  // -1 is VARIANT_TRUE, the COM form of true in a 16-bit integer.
  EXPECT_EQ(wide, -1);

  // Each case spoils one table and leaves the other pointer null. The "Diagram12" case keeps
  // 64-bit object IDs and narrows only the associated-object field, so looking at the object ID
  // field alone would miss it.
  const struct {
    const char16_t* narrow;
    const char16_t* associated;
  } cases[] = {
      {u"Rules", nullptr},   {u"Diagram4", nullptr},  {u"Source6", nullptr},
      {u"Source1", nullptr}, {nullptr, u"Diagram12"}, {u"Associations", nullptr},
  };
  for (const auto& [narrow, associated] : cases) {
    // The cache has to go with the settings: otherwise TableFor would return the wide tables of
    // the round before, and the spoiled table would never be built.
    tables_.clear();
    ++round_;
    narrow_.clear();
    associated_.clear();
    if (narrow) narrow_.insert(narrow);
    if (associated) associated_[associated] = qeltFieldTypeInteger;
    wide = -1;
    EXPECT_EQ(Validate64BitObjectIDs(Network(), &wide), S_OK);
    EXPECT_EQ(wide, 0) << ToUtf8(narrow ? narrow : associated);
  }
}

TEST_F(ObjectIdChecks, RefuseADiagramTableWithoutAssociatedObjects) {
  MakeTerritory(8);
  associated_[u"Diagram14"] = qeltFieldTypeGeometry;
  int16_t wide = -1;
  // A missing field is an error and not just a "no": a narrow table gives S_OK with 0, while this
  // gives a failure code, and `wide` is still set to 0.
  EXPECT_EQ(Validate64BitObjectIDs(Network(), &wide), kErrorAssociatedObjectIdMissing);
  EXPECT_EQ(wide, 0);
  EXPECT_EQ(Validate64BitObjectIDs(nullptr, &wide), E_INVALIDARG);
  EXPECT_EQ(Validate64BitObjectIDs(Network(), nullptr), E_POINTER);
}

TEST_F(ObjectIdChecks, AskTheServiceTerritoryLast) {
  // With `narrow_` and `associated_` empty the network's tables are all wide, so the 0 below can
  // only come from this feature class.
  MakeTerritory(4);
  int16_t wide = -1;
  EXPECT_EQ(Validate64BitObjectIDs(Network(), &wide), S_OK);
  EXPECT_EQ(wide, 0);
  // The network module makes its tables with 32-bit object IDs.
  wide = -1;
  EXPECT_EQ(Validate64BitObjectIDs(real_, &wide), S_OK);
  EXPECT_EQ(wide, 0);
}

}  // namespace
}  // namespace morvath
