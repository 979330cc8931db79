/*
 * Stores catalog items and the relationships between them, then asks the lookup functions for ids
 * and names and compares the answers with what was stored. A dataset named Town is the parent of
 * the controllers and their member classes. A member is tied to its controller twice: by a
 * membership inside its definition that names the controller, and by a relationship between the
 * two items. The replica test links bare items to plain tables through an item in between.
 */
#include <gtest/gtest.h>

#include "catalog/items/contents_fixture.h"
#include "morvath/catalog/per_kind/classes/class_metadata.h"
#include "morvath/catalog/per_kind/controllers/controller_names.h"
#include "morvath/catalog/per_kind/controllers/network_deletion.h"
#include "morvath/catalog/per_kind/controllers/network_lookups.h"
#include "morvath/catalog/per_kind/controllers/topology_records.h"
#include "morvath/catalog/per_kind/replica_references.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"

namespace morvath::KivCoreUtil {
namespace {

using Names = std::vector<String>;

class ControllerLookups : public CatalogContentsTest {
 protected:
  // Tests hold their items by GUID while the lookups deal in integer ids, so this reads the
  // DatasetID of the stored item.
  int32_t IdOf(const GUID& item) const { return ValueOf(Item(item), &ICatalogItem::get_DatasetID); }

  // The membership put into the element holds the controller's name only. Relating the returned
  // item to the controller is left to the caller.
  GUID AddMember(TextView name, const GUID& membershipClass, TextView controller) const {
    const auto membership = CreateObject<IGPControllerMembership>(membershipClass);
    membership->put_ControllerName(controller);
    const auto element = NewElement<IDEKivTable>(kDEFeatureClassClass, name);
    element->putref_ControllerMemberships(MakeArray(std::vector{membership}));
    return Add(element, town_);
  }

  // GoogleTest builds a new fixture object for each test, so this item is added afresh every time.
  // The base class is already constructed at this point, which is why Add can be called here.
  const GUID town_ = Add(NewElement(kDEFeatureDatasetClass, u"Town"));
};

TEST_F(ControllerLookups, FindATopologyAndItsClasses) {
  const GUID land = Add(NewElement(kDETopologyClass, u"Land"), town_);
  Relate(kFeatureClassInTopologyRelationship, land,
         AddMember(u"Lots", kGPTopologyMembershipClass, u"Land"));

  int32_t id = 0, datasetId = 0;
  EXPECT_EQ(GetTopologyID(workspace_, u"Land", &id, &datasetId), S_OK);
  EXPECT_EQ(std::pair(id, datasetId), std::pair(IdOf(land), IdOf(town_)));
  BString name;
  EXPECT_OK(GetTopologyName(workspace_, u"Lots", &name));
  EXPECT_EQ(name, u"Land");

  // The lookups append to the list without clearing it, so one comparison at the end covers them
  // all: Land from the first call, nothing from the utility network call, Lots once by name and
  // once by id, and nothing from the failed call.
  StringArray names;
  EXPECT_OK(GetTopologyNames(workspace_, datasetId, names));
  EXPECT_OK(GetUtilityNetworkNames(workspace_, datasetId, names));
  // The topology can be given by name with an id of -1, or by id without a name.
  EXPECT_OK(GetTopologyFeatureClassNames(workspace_, u"Land", -1, names));
  EXPECT_OK(GetTopologyFeatureClassNames(workspace_, {}, id, names));
  EXPECT_EQ(GetTopologyFeatureClassNames(workspace_, u"Sea", -1, names), kErrorItemNotFound);
  EXPECT_EQ(names, (Names{u"Land", u"Lots", u"Lots"}));
  TakeErrorText();
}

TEST_F(ControllerLookups, FindANetworkAndDropItsTablesWithTheirItems) {
  const auto element = NewElement<IDELogicalNetwork>(kDEGeometricNetworkClass, u"Gas");
  // The number 12 is what ties N_12_Props to the network. That table gets no membership and no
  // relationship, only a name with the id in it.
  element->put_LogicalNetworkID(12);
  const GUID gas = Add(element, town_);
  const GUID junctions = AddMember(u"Gas_Junctions", kGPGeometricNetworkMembershipClass, u"Gas");
  Relate(kFeatureClassInGeometricNetworkRelationship, gas, junctions);
  const GUID properties = Add(NewElement(kDETableClass, u"N_12_Props"));
  workspace_.PlainSql("CREATE TABLE Gas_Junctions (n INTEGER)");
  workspace_.PlainSql("CREATE TABLE N_12_Props (n INTEGER)");

  int32_t id = 0;
  EXPECT_EQ(GetGeometricNetworkId(workspace_, u"Gas", &id), S_OK);
  EXPECT_EQ(id, IdOf(gas));
  StringArray names;
  EXPECT_OK(GetGeometricNetworkNames(workspace_, IdOf(town_), names));
  EXPECT_OK(GetGeometricNetworkFeatureClassNames(workspace_, u"Gas", names));
  EXPECT_EQ(GetGeometricNetworkFeatureClassNames(workspace_, u"Oil", names), kErrorItemNotFound);
  EXPECT_EQ(names, (Names{u"Gas", u"Gas_Junctions"}));

  // Deletion has to reach the items as well as the SQL tables of the same names, both for the
  // related member class and for the table named after the network's id.
  ASSERT_OK(DeleteGeometricNetworkTables(workspace_, u"Gas"));
  EXPECT_FALSE(Item(junctions));
  EXPECT_FALSE(Item(properties));
  EXPECT_EQ(workspace_.PlainSql(
                "SELECT name FROM sqlite_master WHERE name IN ('Gas_Junctions', 'N_12_Props')"),
            "");
}

TEST_F(ControllerLookups, TellTheTwoKindsOfReplicaApart) {
  const GUID lots = Add(NewElement(kDETableClass, u"Lots"));
  const GUID roads = Add(NewElement(kDETableClass, u"Roads"));
  // A table is reached in two steps, from the replica to its member item and on to the table. The
  // two chains differ in item and relationship types, so Lots must show up only for replicas and
  // Roads only for sync replicas.
  const GUID replica = AddBare(kReplicaItemType, u"North");
  const GUID member = AddBare(kReplicaDatasetItemType, u"North Lots");
  Relate(kReplicaDatasetInReplicaRelationship, replica, member);
  Relate(kDatasetInReplicaDatasetRelationship, member, lots);
  const GUID sync = AddBare(kSyncReplicaItemType, u"Phone");
  const GUID syncMember = AddBare(kSyncReplicaDatasetItemType, u"Phone Roads");
  Relate(kSyncDatasetInSyncReplicaRelationship, sync, syncMember);
  Relate(kDatasetInSyncDatasetRelationship, syncMember, roads);

  EXPECT_EQ(IsReferencedByReplica(workspace_, qeltDTAny, IdOf(lots)), S_OK);
  EXPECT_EQ(IsReferencedByReplica(workspace_, qeltDTAny, IdOf(roads)), S_FALSE);
  EXPECT_EQ(IsReferencedBySyncReplica(workspace_, qeltDTAny, IdOf(roads)), S_OK);
  // An id without an item is answered with S_FALSE, not with an error.
  EXPECT_EQ(IsReferencedBySyncReplica(workspace_, qeltDTAny, 9999), S_FALSE);

  ILongArrayPtr found;
  // ReadAll appends, so the ids of both kinds gather in one list in the order of the calls.
  std::vector<int32_t> ids;
  EXPECT_EQ(GetReplicasByDataset(workspace_, qeltDTAny, IdOf(lots), &found), S_OK);
  ReadAll(found, ids);
  EXPECT_EQ(GetSyncReplicasByDataset(workspace_, qeltDTAny, IdOf(roads), &found), S_OK);
  ReadAll(found, ids);
  EXPECT_EQ(ids, (std::vector{IdOf(replica), IdOf(sync)}));
  EXPECT_EQ(GetSyncReplicasByDataset(workspace_, qeltDTAny, IdOf(lots), &found), S_FALSE);
}

}  // namespace
}  // namespace morvath::KivCoreUtil
