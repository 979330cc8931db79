/*
 * Checks what the catalog functions in KivCatalogUtil answer about classes, their controllers and
 * their datasets, and how they delete, annotate and register items. Each test first fills a new
 * catalog through the fixture, by adding elements or bare items and sometimes relating them by
 * UUID, then calls a function with workspace_ and compares the HRESULT and the outputs. The exact
 * code matters: S_FALSE is a success code that here often means nothing was found, so tests
 * compare against it instead of merely checking for success.
 */
#include "catalog/items/contents_fixture.h"
#include "morvath/catalog/items/contents/class_items.h"
#include "morvath/catalog/items/contents/class_memberships.h"
#include "morvath/catalog/items/contents/dataset_names.h"
#include "morvath/catalog/items/contents/extension_items.h"
#include "morvath/catalog/items/contents/item_metadata.h"
#include "morvath/core/values/uids.h"
#include "morvath/core/workspaces/name_objects.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/guid_text.h"

namespace morvath {
namespace {

using namespace KivCatalogUtil;
using Names = std::vector<String>;

class ClassContents : public CatalogContentsTest {
 protected:
  // Each pair gives the class id of a membership object and the name of its controller, so the id
  // decides the kind of controller. The memberships have to be on the element before Add, the step
  // that hands it to the catalog. A zero parentId means no parent is named.
  GUID AddClass(TextView name, const std::vector<std::pair<GUID, TextView>>& controllers = {},
                const GUID& elementClass = kDEFeatureClassClass, const GUID& parentId = {}) {
    const auto element = NewElement<IDEKivTable>(elementClass, name);
    const IArrayPtr memberships = MakeArray();
    for (const auto& [classId, controller] : controllers) {
      const auto membership = CreateObject<IGPControllerMembership>(classId);
      membership->put_ControllerName(controller);
      memberships->Add(membership);
    }
    element->putref_ControllerMemberships(memberships);
    return Add(element, parentId);
  }

  // The origin is fixed as Pipes and the destination as Valves. They are only names on the
  // element: no test adds a class called Valves.
  GUID AddRelationshipClass(TextView name, qeltRelCardinality cardinality, const GUID& parentId) {
    const auto element = NewElement<IDERelationshipClass>(kDERelationshipClassClass, name);
    element->put_Cardinality(cardinality);
    element->putref_OriginClassNames(MakeStringArray({u"Pipes"}));
    element->putref_DestinationClassNames(MakeStringArray({u"Valves"}));
    return Add(element, parentId);
  }
};

TEST_F(ClassContents, TellTheControllersOfAClass) {
  AddClass(u"Pipes", {{kGPTopologyMembershipClass, u"Topo"},
                      {kGPNetworkDatasetMembershipClass, u"Routes"},
                      {kGPUtilityNetworkMembershipClass, u"Water"}});
  AddClass(u"Assets", {{kGPUtilityNetworkMembershipClass, u"Water"}}, kDETableClass);
  AddClass(u"Lots", {{kGPParcelDatasetMembershipClass, u"Land"}});

  // Pipes has three controllers, yet the expected answer is Routes: a topology does not count as a
  // network, and the network dataset is reported rather than the utility network. Lots shows that
  // a parcel dataset does not count either, which still gives S_OK, while S_FALSE is kept for a
  // class that is not in the catalog. The lower-case pipes must find Pipes.
  const struct {
    const char16_t *name, *network;
    qeltDatasetType type;
    HRESULT result;
  } cases[] = {{u"pipes", u"Routes", qeltDTNetworkDataset, S_OK},
               {u"Assets", u"Water", qeltDTUtilityNetwork, S_OK},
               {u"Lots", u"", qeltDTAny, S_OK},
               {u"Nothing", u"", qeltDTAny, S_FALSE}};
  for (const auto& each : cases) {
    // Starts as true so that the cases without a network show that the function writes false
    // itself.
    VARIANT_BOOL inNetwork = VARIANT_TRUE;
    BString network;
    qeltDatasetType type{};
    EXPECT_EQ(ClassInNetwork(workspace_, each.name, &inNetwork, &network, &type), each.result);
    EXPECT_EQ(inNetwork, ToVariantBool(each.type != qeltDTAny));
    EXPECT_EQ(String(network), each.network);
    EXPECT_EQ(type, each.type);
  }

  BString topology;
  ASSERT_OK(GetTopologyNameEx(workspace_, u"Pipes", &topology));
  EXPECT_EQ(String(topology), u"Topo");
  // A class without a topology and a class that does not exist must give different errors, so
  // callers can tell them apart.
  EXPECT_EQ(GetTopologyNameEx(workspace_, u"Lots", &topology), kErrorItemDefinitionInvalid);
  EXPECT_EQ(GetTopologyNameEx(workspace_, u"Nothing", &topology), kErrorItemNotFound);

  IGPParcelDatasetMembershipPtr parcels;
  EXPECT_EQ(ClassParcelDatasetMembership(workspace_, u"Pipes", &parcels), S_FALSE);
  EXPECT_EQ(ClassParcelDatasetMembership(workspace_, u"Lots", &parcels), S_OK);
  EXPECT_EQ(TextOf(parcels, &IGPControllerMembership::get_ControllerName), u"Land");
}

// Pipes is related to the network before Assets, but Assets must be listed first, so the order of
// the result does not follow the order in which the relationships were made. With tablesOnly set,
// the feature class drops out.
TEST_F(ClassContents, ListTheTablesOfAUtilityNetworkFirst) {
  const GUID network = AddBare(kUtilityNetworkItemType, u"Water");
  Relate(kFeatureClassInUtilityNetworkRelationship, network, AddClass(u"Pipes"));
  Relate(kTableInUtilityNetworkRelationship, network, AddClass(u"Assets", {}, kDETableClass));

  for (const bool tablesOnly : {false, true}) {
    IStringArrayPtr array;
    ASSERT_OK(GetClassNamesInControllerDataset(workspace_, qeltDTUtilityNetwork, u"Water",
                                               tablesOnly, &array));
    Names names;
    ReadAll(array, names);
    EXPECT_EQ(names, (tablesOnly ? Names{u"Assets"} : Names{u"Assets", u"Pipes"}));
  }
}

TEST_F(ClassContents, KnowWhatAFeatureDatasetHolds) {
  const GUID water = Add(NewElement(kDEFeatureDatasetClass, u"Water"));
  AddClass(u"Pipes", {}, kDEFeatureClassClass, water);
  AddClass(u"Roads");
  AddRelationshipClass(u"Simple", qeltRelCardinalityOneToMany, water);
  const GUID many = AddRelationshipClass(u"Many", qeltRelCardinalityManyToMany, water);

  StringArray names;
  std::vector<int32_t> ids;
  const int32_t waterId = ValueOf(Item(water), &ICatalogItem::get_DatasetID);
  ASSERT_OK(GetDatasetNamesInFeatureDataset(workspace_, kFeatureClassItemType, waterId, names,
                                            nullptr, false, false));
  // The lists are appended to, not replaced: names keeps Pipes from the first call and gains Many.
  // With both flags set, the one-to-many class Simple is left out. The first call passed null for
  // the ids, so ids holds a single entry, for Many. Roads never shows up because it was added
  // without a parent.
  ASSERT_OK(GetDatasetNamesInFeatureDataset(workspace_, kRelationshipClassItemType, waterId, names,
                                            &ids, true, true));
  EXPECT_EQ(names, (StringArray{u"Pipes", u"Many"}));
  EXPECT_EQ(ids, std::vector{ValueOf(Item(many), &ICatalogItem::get_DatasetID)});

  // A feature dataset that is gone is reported as such, with where it was looked for.
  SetErrorInfo(0, nullptr);
  // The thread's error object was cleared just before, so the one fetched below must come from
  // this call.
  EXPECT_EQ(GetDatasetNamesInFeatureDataset(workspace_, kFeatureClassItemType, 999, names, &ids,
                                            false, false),
            kErrorItemNotFound);
  IErrorInfoPtr error;
  GUID source{};
  ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
  error->GetGUID(&source);
  EXPECT_EQ(source, IDatasetContainer::kId);
  // The failed call must leave the names gathered earlier as they were.
  EXPECT_EQ(names.size(), 2u);

  String destination, origin;
  // The outputs come destination first, then origin; both are strings, so the compiler would not
  // notice a swap.
  ASSERT_OK(GetOrigAndDestClassNames(workspace_, u"Simple", destination, origin));
  EXPECT_EQ(origin + u">" + destination, u"Pipes>Valves");

  // A name is refused with S_FALSE only when its class exists but sits elsewhere: Pipes is in
  // Water, not Gas, and Roads is in no feature dataset. Unknown passes because no item contradicts
  // it. An empty container passes even though Pipes is inside Water, and WATER matches regardless
  // of case.
  const struct {
    const char16_t *container, *name;
    HRESULT result;
  } cases[] = {{u"WATER", u"Pipes", S_OK},
               {u"", u"Pipes", S_OK},
               {u"Gas", u"Pipes", S_FALSE},
               {u"Water", u"Roads", S_FALSE},
               {u"Water", u"Unknown", S_OK}};
  for (const auto& each : cases) {
    IDatasetNamePtr name;
    ASSERT_OK(KivCoreUtil::MakeDatasetName(SqliteFactory(), u"DATABASE=" + workspace_.Path(),
                                           each.container, qeltDTFeatureClass, each.name, &name));
    EXPECT_EQ(IsValidName(workspace_, name), each.result)
        << String(each.container) << String(each.name);
  }
}

// Here the tie to the network is a relationship between items. With the last argument true, that
// tie blocks the deletion and the item stays; with false, the item goes and related receives the
// relationship class Feeds. Repeating the deletion gives S_FALSE, not an error.
TEST_F(ClassContents, AreDeletedByNameUnlessLinkedToANetwork) {
  const GUID pipes = AddClass(u"Pipes");
  Relate(kDatasetsRelatedThroughRelationship, pipes,
         AddRelationshipClass(u"Feeds", qeltRelCardinalityOneToMany, {}));
  Relate(kFeatureClassInGeometricNetworkRelationship, AddBare(kGeometricNetworkItemType, u"Net"),
         pipes);

  StringArray related;
  EXPECT_EQ(DeleteFeatureClassMetadata(workspace_, u"Pipes", related, true),
            kErrorClassInGeometricNetwork);
  EXPECT_TRUE(Item(pipes));
  EXPECT_EQ(DeleteFeatureClassMetadata(workspace_, u"Pipes", related, false), S_OK);
  EXPECT_FALSE(Item(pipes));
  EXPECT_EQ(related, StringArray{u"Feeds"});
  EXPECT_EQ(DeleteFeatureClassMetadata(workspace_, u"Pipes", related, false), S_FALSE);
}

// This overload gives back an id instead of related names, and the tie to the network is a
// membership stored in the element, with no relationship between items.
TEST_F(ClassContents, AreDeletedByPhysicalNameUnlessMembersOfANetwork) {
  const GUID pipes = AddClass(u"Pipes", {{kGPGeometricNetworkMembershipClass, u"Net"}});
  const int32_t pipesId = ValueOf(Item(pipes), &ICatalogItem::get_DatasetID);
  AddClass(u"Assets", {}, kDETableClass);

  int32_t id = 0;
  // Assets exists but is a table, so it does not count as a feature class to delete.
  EXPECT_EQ(DeleteFeatureClassMetadata(workspace_, u"Assets", &id, false), S_FALSE);
  // The quotes belong to the name, which has to be compared as plain text and so matches no item.
  EXPECT_EQ(DeleteFeatureClassMetadata(workspace_, u"x' OR ''='", &id, false), S_FALSE);
  EXPECT_EQ(DeleteFeatureClassMetadata(workspace_, u"pipes", &id, true),
            kErrorClassInGeometricNetwork);
  // A refused deletion reports -1, so the id of the class that was kept is not handed out.
  EXPECT_EQ(id, -1);
  EXPECT_EQ(DeleteFeatureClassMetadata(workspace_, u"pipes", &id, false), S_OK);
  EXPECT_EQ(id, pipesId);
  EXPECT_FALSE(Item(pipes));
}

TEST_F(ClassContents, KeepUserMetadata) {
  AddClass(u"Pipes");
  AddBare(kRasterDatasetItemType, u"Photo");
  // The container case works with a name that no item has, and Photo, stored as a raster dataset
  // item, is found when asked for as a raster catalog.
  for (const auto& [name, type] :
       {std::pair{u"Pipes", qeltDTFeatureClass}, std::pair{u"any", qeltDTContainer},
        std::pair{u"Photo", qeltDTRasterCatalog}}) {
    IPropertySetPtr metadata;
    // Even when there is no metadata yet, the read must supply a property set, because the next
    // line writes into it.
    ASSERT_EQ(ReadUserMetadata(workspace_, name, type, &metadata), S_FALSE);
    ASSERT_OK(metadata->SetProperty(u"title", Variant(name)));
    ASSERT_OK(WriteUserMetadata(workspace_, name, type, metadata));
    ASSERT_EQ(ReadUserMetadata(workspace_, name, type, &metadata), S_OK);
    EXPECT_FALSE(PropertyOf(metadata, u"title").IsEmpty());
  }

  IPropertySetPtr empty;
  EXPECT_EQ(ReadUserMetadata(workspace_, u"Nothing", qeltDTTable, &empty), S_FALSE);
  ASSERT_TRUE(empty);
  // No item has either name, and they differ only in their ending: the first is accepted, the
  // second is reported as not found.
  EXPECT_EQ(WriteUserMetadata(workspace_, u"N_12_props", qeltDTTable, empty), S_OK);
  EXPECT_EQ(WriteUserMetadata(workspace_, u"N_12_Other", qeltDTTable, empty), kErrorItemNotFound);
}

TEST_F(ClassContents, DoNotTakeDamagedMetadataForNone) {
  AddClass(u"Pipes");
  // The stored value is replaced by plain SQL, around the catalog, and the workspace is reopened
  // before the read.
  workspace_.PlainSql("UPDATE KIV_Items SET Documentation = x'3C0061003C00' WHERE Name = 'Pipes'");
  workspace_.Reopen();
  IPropertySetPtr metadata;
  // FAILED is false for S_FALSE, so an answer of no metadata would not pass here.
  EXPECT_TRUE(FAILED(ReadUserMetadata(workspace_, u"Pipes", qeltDTFeatureClass, &metadata)));
}

TEST_F(ClassContents, RegisterExtensionsByClassId) {
  const IUIDPtr first = MakeUID(NewGuid()), second = MakeUID(NewGuid());
  int32_t firstId = 0, secondId = 0;
  ASSERT_OK(WriteKivExtensionsRecord(workspace_, u"First", first, &firstId));
  ASSERT_OK(WriteKivExtensionsRecord(workspace_, u"Second", second, &secondId));
  ASSERT_OK(DeleteKivExtensionsRecord(workspace_, second));
  // Deleting a record that is already gone is still S_OK, unlike the S_FALSE of
  // DeleteFeatureClassMetadata.
  EXPECT_EQ(DeleteKivExtensionsRecord(workspace_, second), S_OK);

  CatalogItems left;
  ASSERT_OK(Catalog<ICatalogQuery>()->GetAllItemsByType(kWorkspaceExtensionItemType, &left));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(ValueOf(left[0], &ICatalogItem::get_DatasetID), firstId);
}

}  // namespace
}  // namespace morvath
