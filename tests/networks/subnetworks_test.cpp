// The subnetworks of a utility network of the network module: their stored names and status, the
// field of a feature's subnetwork, controllers and the tracking of dirty subnetworks.

#include "morvath/networks/util/subnetworks.h"

#include <gtest/gtest.h>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "support/failing_cursor.h"
#include "support/forwarding_table.h"
#include "support/geometries.h"
#include "support/network_elements.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace UtilityNetworkUtil;

/// A network whose subnetwork table's cursors fail after their first row; it answers everything
/// else as the real network does.
class FailingSubnetworks final : public Implements<IUtilityNetworkCoreImpl, IUtilityNetworkTables> {
 public:
  // Replaces just the search of the table it wraps; other table calls go through Inner to the
  // wrapped table, so field lookups and the like behave as they would on the network's own table.
  class Table final : public ForwardsTable<Implements<ITable>> {
   public:
    explicit Table(ITable* inner) : inner_(inner) {}
    HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override {
      ICursorPtr rows;
      // A search that the wrapped table refuses returns that table's own error. E_UNEXPECTED
      // therefore arises while rows are read: the cursor gives one row and fails where the second
      // is asked for.
      RETURN_IF_FAILED(inner_->Search(filter, recycling, &rows));
      return Answer(cursor, MakeObject<FailingCursor>(rows, E_UNEXPECTED, 1));
    }

   private:
    ITable* Inner() override { return inner_; }
    const ITablePtr inner_;
  };

  explicit FailingSubnetworks(IUnknown* network) : network_(network) {}
  HRESULT get_SubnetworksTable(ITable** table) override {
    ITablePtr inner;
    RETURN_IF_FAILED(IUtilityNetworkTablesPtr(network_)->get_SubnetworksTable(&inner));
    return Answer(table, MakeObject<Table>(inner));
  }
  // The class implements IUtilityNetworkTables itself, so a query for that interface stops at this
  // object. The rules table must be passed on by hand; the fallback in InternalQueryInterface
  // isn't reached for it.
  HRESULT get_RulesTable(ITable** table) override {
    return IUtilityNetworkTablesPtr(network_)->get_RulesTable(table);
  }
  // Own interfaces come first, so a request for IUtilityNetworkTables gets the wrapped subnetwork
  // table. In the reverse order the network would answer it, and no cursor would fail. A pointer
  // that comes from the network belongs to the network: a further query on it no longer passes
  // through this object.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    const HRESULT own = Implements::InternalQueryInterface(iid, object);
    return SUCCEEDED(own) ? own : network_->QueryInterface(iid, object);
  }

 private:
  const IUnknownPtr network_;
};

template <class Interface>
ComPtr<Interface> ElementAt(IArray* array, int32_t index) {
  // A null array leaves the element null, and the caller gets a null pointer instead of a crash
  // here.
  IUnknownPtr element;
  if (array) array->get_Element(index, &element);
  return ComPtr<Interface>(element);
}

class Subnetworks : public testing::Test {
 protected:
  // The setup sits in a method of its own because the ASSERT macros return from the function they
  // stand in, which a constructor doesn't allow. GoogleTest skips a test's body when the fixture's
  // constructor records a fatal failure, so the tests use network and subnetworks without checking
  // them.
  Subnetworks() { Open(MakeSampleUtilityNetwork(5)); }

  // Goes from the feature dataset to its extension for utility networks, to the network that the
  // extension makes from the data element, and last to that network's subnetwork table. Each step
  // needs the result of the one before, so a failure ends the chain and leaves the later members
  // null.
  void Open(IDEUtilityNetwork* element) {
    const ISpatialReferencePtr wgs84 = MakeSpatialReference(4326);
    IFeatureDatasetPtr dataset;
    ASSERT_EQ(workspace.Features()->CreateFeatureDataset(u"Electric", wgs84, &dataset), S_OK);
    IFeatureDatasetExtensionPtr extension;
    ASSERT_EQ(IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork,
                                                                           &extension),
              S_OK);
    IDatasetPtr made;
    ASSERT_EQ(
        IExtensionDatasetContainerPtr(extension)->CreateDataset(IDEDatasetPtr(element), &made),
        S_OK);
    network = IUtilityNetworkCoreImplPtr(made);
    ASSERT_TRUE(network);
    ASSERT_EQ(IUtilityNetworkTablesPtr(made)->get_SubnetworksTable(&subnetworks), S_OK);
  }

  // Writes straight into the table, past the network, so rows can name tiers and domain networks
  // that the network's definition lacks. The status goes into ISDIRTY.
  void Subnetwork(TextView domain, TextView tier, TextView name, int16_t status, int16_t deleted) {
    InsertRow(subnetworks, {{u"DOMAINNETWORKNAME", Variant(domain)},
                            {u"TIERNAME", Variant(tier)},
                            {u"SUBNETWORKNAME", Variant(name)},
                            {u"ISDIRTY", Variant(status)},
                            {u"ISDELETED", Variant(deleted)}});
  }

  // North has two rows on purpose: a live one with status 1 and, later in the table, a deleted one
  // with status 0. The rows of High and of Gas must stay out of answers about Electric and Medium.
  // The apostrophe in O'Brien would end a quoted SQL text early if the name were put into a query
  // unescaped.
  void Fill() {
    Subnetwork(u"Electric", u"Medium", u"North", 1, 0);
    Subnetwork(u"Electric", u"Medium", u"East", 0, 0);
    Subnetwork(u"Electric", u"Medium", u"O'Brien", 2, 0);
    Subnetwork(u"Electric", u"Medium", u"North", 0, 1);
    Subnetwork(u"Electric", u"High", u"South", 1, 0);
    Subnetwork(u"Gas", u"Medium", u"West", 1, 0);
  }

  std::vector<String> Names(qeltSubnetworkStatusCondition status, qeltIsDeletedCondition deleted,
                            bool sort = true, bool distinct = false, TextView tier = u"Medium") {
    std::vector<String> names;
    // The two bools arrive as 1 or 0, not as VARIANT_TRUE, which is -1, so the sorted and distinct
    // answers rest on 1 counting as true.
    EXPECT_EQ(GetSubnetworkNames(network, u"Electric", String(tier), status, deleted, sort,
                                 distinct, &names),
              S_OK);
    return names;
  }

  TempWorkspace workspace;
  IUtilityNetworkCoreImplPtr network;
  ITablePtr subnetworks;
};

TEST_F(Subnetworks, AreNamedByTheirStatusAndDeletion) {
  Fill();
  using Names_ = std::vector<String>;
  EXPECT_EQ(Names(qeltSSCAny, qeltIDCAny), (Names_{u"East", u"North", u"North", u"O'Brien"}));
  EXPECT_EQ(Names(qeltSSCAny, qeltIDCAny, true, true), (Names_{u"East", u"North", u"O'Brien"}));
  EXPECT_EQ(Names(qeltSSCStatus1, qeltIDCAny), (Names_{u"North"}));
  // North (1) and O'Brien (2) pass; East has status 0, and the second North is both deleted and at
  // status 0.
  EXPECT_EQ(Names(qeltSSCNotStatus0, qeltIDCNotDeleted), (Names_{u"North", u"O'Brien"}));
  EXPECT_EQ(Names(qeltSSCStatus0, qeltIDCDeleted), (Names_{u"North"}));
  EXPECT_EQ(Names(qeltSSCAny, qeltIDCAny, false), (Names_{u"North", u"East", u"O'Brien", u"North"}))
      << "unsorted, in the table's order";
  // Names also expects S_OK, so the empty answer here differs from kErrorTierNotFound: the tier
  // passed the check, but no row is stored under MEDIUM.
  EXPECT_EQ(Names(qeltSSCAny, qeltIDCAny, true, false, u"MEDIUM"), Names_{})
      << "the tier is found whatever its case, and the table is asked for the caller's form";

  // Sorting takes in what the vector held before.
  std::vector<String> names = {u"Zulu", u"Alpha"};
  EXPECT_EQ(GetSubnetworkNames(network, u"Electric", u"Medium", qeltSSCStatus1, qeltIDCNotDeleted,
                               VARIANT_TRUE, VARIANT_FALSE, &names),
            S_OK);
  EXPECT_EQ(names, (Names_{u"Alpha", u"North", u"Zulu"}));
}

TEST_F(Subnetworks, RefuseUnknownConditionsTiersAndDomainNetworks) {
  Fill();
  std::vector<String> names;
  // Takes plain integers and casts them, so that values outside the two enumerations can be
  // passed. All the calls share one vector, which must still be empty after the last refusal.
  const auto ask = [&](TextView domain, TextView tier, int32_t status, int32_t deleted) {
    return GetSubnetworkNames(network, String(domain), String(tier),
                              static_cast<qeltSubnetworkStatusCondition>(status),
                              static_cast<qeltIsDeletedCondition>(deleted), 1, 0, &names);
  };
  EXPECT_EQ(ask(u"Electric", u"Medium", 5, 2), E_INVALIDARG);
  EXPECT_EQ(ask(u"Electric", u"Medium", 4, 5), E_INVALIDARG);
  // Fill stored a row for Electric and High and one for Gas and Medium, yet both are refused:
  // tiers and domain networks are looked up in the network's definition, not in the table's rows.
  // Getting this far also shows that 4 and 2 are accepted conditions, unlike the 5 above.
  EXPECT_EQ(ask(u"Electric", u"High", 4, 2), kErrorTierNotFound);
  EXPECT_EQ(ask(u"Gas", u"Medium", 4, 2), kErrorDomainNetworkNotFound);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(
      GetSubnetworkNames(nullptr, u"Electric", u"Medium", qeltSSCAny, qeltIDCAny, 0, 0, &names),
      E_INVALIDARG);
  EXPECT_EQ(
      GetSubnetworkNames(network, u"Electric", u"Medium", qeltSSCAny, qeltIDCAny, 0, 0, nullptr),
      E_POINTER);
}

TEST_F(Subnetworks, ReportACursorThatFailsWithTheNamesReadBeforeIt) {
  Fill();
  const auto failing = MakeObject<FailingSubnetworks>(network);
  std::vector<String> names;
  EXPECT_EQ(
      GetSubnetworkNames(failing, u"Electric", u"Medium", qeltSSCAny, qeltIDCAny, 1, 0, &names),
      E_UNEXPECTED);
  EXPECT_EQ(names, std::vector<String>{u"North"});
  qeltUtilityNetworkSubnetworkStatus status = qeltUNSSNotFound;
  // The one row that can be read is the live North with status 1. It mustn't be the answer, since
  // a later row could replace it, as the deleted North does when the whole table is read.
  EXPECT_EQ(GetSubnetworkStatus(failing, u"Electric", u"Medium", u"North", &status), E_UNEXPECTED);
}

TEST_F(Subnetworks, HaveTheStatusOfTheirLastRow) {
  Fill();
  qeltUtilityNetworkSubnetworkStatus status = qeltUNSSNotFound;
  EXPECT_EQ(GetSubnetworkStatus(network, u"Electric", u"Medium", u"North", &status), S_OK);
  // The rows of North hold 1 and then 0, and the later one counts even though it is marked as
  // deleted.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(GetSubnetworkStatus(network, u"Electric", u"Medium", u"O'Brien", &status), S_OK);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(GetSubnetworkStatus(network, u"Electric", u"Medium", u"Nowhere", &status),
            kErrorSubnetworkNotFound);
  // The variable held 2 from the lookup before, so the call itself must have written the not-found
  // value along with its error.
  EXPECT_EQ(status, qeltUNSSNotFound);
  EXPECT_EQ(GetSubnetworkStatus(network, u"Electric", u"Medium", u"North", nullptr), E_POINTER);
}

TEST_F(Subnetworks, AreNamedInTheTiersFieldOrInTheFieldOfAPartition) {
  const IDEUtilityNetworkPtr element = MakeSampleUtilityNetwork(5);
  const auto domainNetwork =
      ElementAt<IDomainNetwork>(ObjectOf(element, &IDEUtilityNetwork::get_DomainNetworks), 0);
  const auto tier = ElementAt<ITier>(ObjectOf(domainNetwork, &IDomainNetwork::get_Tiers), 0);
  // The tier is the element's own object, not a copy, so this change shows when the element is
  // passed to the function below.
  tier->put_SubnetworkFieldName(u"FEEDER");
  // With a hierarchical definition the tier must exist, whatever its case, and its own field is
  // the answer. With a partitioned one the answer is SUBNETWORKNAME even for High, which isn't a
  // tier here. Source 9 and the definition None give no answer, still with S_OK.
  const struct {
    int32_t source;
    const char16_t* tierName;
    qeltTierDefinition definition;
    const char16_t* field;
  } cases[] = {
      {4, u"medium", qeltTDHierarchical, u"FEEDER"},
      {4, u"High", qeltTDHierarchical, nullptr},
      {9, u"Medium", qeltTDHierarchical, nullptr},
      {3, u"High", qeltTDPartitioned, u"SUBNETWORKNAME"},
      {3, u"Medium", qeltTDNone, nullptr},
  };
  for (const auto& [source, tierName, definition, field] : cases) {
    domainNetwork->put_TierDefinition(definition);
    const BString untouched(u"untouched");
    // Starts out as a borrowed pointer to the text of untouched, so comparing the pointers
    // afterwards shows whether the call answered. Adopting the pointer when it hasn't changed
    // would free the same string twice.
    BSTR raw = untouched.Get();
    EXPECT_EQ(
        GetSubnetworkFieldNameByNetworkSourceID(IDataElementPtr(element), source, tierName, &raw),
        S_OK);
    // An answer is a new string that the caller owns; no answer leaves the argument as it was.
    const BString result = raw == untouched.Get() ? untouched : BString::Adopt(raw);
    EXPECT_EQ(result, field ? field : u"untouched") << source << " " << ToUtf8(tierName);
  }
  EXPECT_EQ(GetSubnetworkFieldNameByNetworkSourceID(IDataElementPtr(element), 3, u"x", nullptr),
            E_POINTER);
}

TEST_F(Subnetworks, AreControlledByTheAssetsThatTheTierNames) {
  const IDEUtilityNetworkPtr element = MakeSampleUtilityNetwork(5);
  const auto domainNetwork =
      ElementAt<IDomainNetwork>(ObjectOf(element, &IDEUtilityNetwork::get_DomainNetworks), 0);
  const auto tier = ElementAt<ITier>(ObjectOf(domainNetwork, &IDomainNetwork::get_Tiers), 0);
  // Two groups share the code 21, one with type 1 and one with type 3. A search that stopped at
  // the first group of that code would miss type 3.
  tier->putref_AssetGroupList(TierAssetGroupList::kValidSubnetworkControllers,
                              MakeArray(std::vector<IUnknownPtr>{MakeTierAssetGroup(21, {1}),
                                                                 MakeTierAssetGroup(21, {3})}));
  const struct {
    int32_t source, group, type;
    bool valid;
  } cases[] = {
      {3, 21, 3, true},  // found in the second group of that code
      {3, 21, 1, true},  {3, 21, 2, false}, {3, 20, 1, false},  // a valid device, but no controller
      {6, 21, 3, false},                                        // a junction is never a controller
      {8, 21, 3, false},                                        // no such source
  };
  for (const auto& [source, group, type, valid] : cases) {
    EXPECT_EQ(IsValidSubnetworkController(element, tier, source, group, type), valid)
        << source << " " << group << " " << type;
  }
  EXPECT_FALSE(IsValidSubnetworkController(element, nullptr, 3, 21, 3));
}

TEST(SubnetworkStates, AreTrackedUnlessTheTierOrTheNetworkSaysNot) {
  // The flag counts at generation 5, where false turns the tracking off. At generation 4 the same
  // false is ignored and tracking stays on.
  for (const auto& [generation, isDirty, enabled] :
       {std::tuple{5, true, true}, std::tuple{5, false, false}, std::tuple{4, false, true}}) {
    // Each case needs a workspace of its own, because each creates a feature dataset named
    // Electric.
    TempWorkspace workspace;
    const IDEUtilityNetworkPtr element = MakeSampleUtilityNetwork(generation);
    const auto domainNetwork =
        ElementAt<IDomainNetwork>(ObjectOf(element, &IDEUtilityNetwork::get_DomainNetworks), 0);
    const auto tier = ElementAt<ITier>(ObjectOf(domainNetwork, &IDomainNetwork::get_Tiers), 0);
    // Set before CreateDataset, since the network is made from the element as it stands at that
    // call.
    tier->putref_ManageSubnetwork(MakePropertySet({{u"IsDirty", Variant(isDirty)}}));
    IFeatureDatasetPtr dataset;
    ASSERT_EQ(workspace.Features()->CreateFeatureDataset(u"Electric", MakeSpatialReference(4326),
                                                         &dataset),
              S_OK);
    IFeatureDatasetExtensionPtr extension;
    IFeatureDatasetExtensionContainerPtr(dataset)->FindExtension(qeltDTUtilityNetwork, &extension);
    IDatasetPtr made;
    ASSERT_EQ(
        IExtensionDatasetContainerPtr(extension)->CreateDataset(IDEDatasetPtr(element), &made),
        S_OK);
    const IUtilityNetworkCorePtr network(made);
    // An unknown tier or domain network answers true, as the two calls below show. The case that
    // expects false is therefore the one that proves that ELECTRIC and medium were found despite
    // their case.
    EXPECT_EQ(IsSubnetworkStateManagementEnabled(network, u"ELECTRIC", u"medium"), enabled)
        << generation << " " << isDirty;
    EXPECT_TRUE(IsSubnetworkStateManagementEnabled(network, u"Electric", u"High"));
    EXPECT_TRUE(IsSubnetworkStateManagementEnabled(network, u"Gas", u"Medium"));
  }
  EXPECT_TRUE(IsSubnetworkStateManagementEnabled(nullptr, u"Electric", u"Medium"));
}

}  // namespace
}  // namespace morvath
