/*
 * Checks three lookups over the system tables and the item catalog: the IDs of fabrics, the
 * agreement of a class name with its feature dataset, and membership in a controller dataset. The
 * membership tests combine a real temporary workspace, which holds the rows or items, with a mock
 * that hands out a controlled feature class, so that stored data and the answers of the feature
 * dataset can be varied separately. They need both halves to describe the same class.
 */
#include "morvath/catalog/controllers/controller_membership.h"
#include "morvath/catalog/controllers/fabric_ids.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/name_agreement.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/release.h"
#include "morvath/platform/com/class_registry.h"
#include "support/controlled_class.h"
#include "support/errors.h"
#include "support/mock_workspace.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;

TEST(FabricIds, ComeFromTheOlderTableOfExtensionDatasets) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  // Both rows lie in feature dataset 9 and differ in DatasetType, 22 against 19, so the type
  // decides which of them counts as a fabric. The doubled quote stores the name O'Hara, which the
  // lookup must quote as well.
  workspace.PlainSql(
      "INSERT INTO KIV_ExtensionDatasets (ID, Name, DatasetID, DatasetType) VALUES (4, 'O''Hara', "
      "9, 22), (5, 'Streets', 9, 19)");

  int32_t id = 0, featureDatasetId = 0;
  ASSERT_OK(GetCadastralFabricID(workspace, u"O'Hara", &id, &featureDatasetId));
  EXPECT_EQ(std::pair(id, featureDatasetId), std::pair(4, 9));
  // Streets exists but has the wrong type, so it counts as not found. The feature dataset ID is
  // optional and may be null.
  EXPECT_EQ(GetCadastralFabricID(workspace, u"Streets", &id, nullptr), S_FALSE);
  EXPECT_EQ(GetParcelDatasetID(workspace, u"O'Hara", &id, &featureDatasetId), S_FALSE);
  // A miss overwrites both outputs: the 4 and 9 of the first lookup must be gone and -1 must stand
  // in their place.
  EXPECT_EQ(std::pair(id, featureDatasetId), std::pair(-1, -1));
}

TEST(DatasetNames, MustAgreeWithTheSystemTablesOnTheFeatureDataset) {
  TempWorkspace workspace(SchemaForm::kPerKind);
  workspace.PlainSql(
      "INSERT INTO KIV_FeatureDataset (ID, Name, SRID) VALUES (1, 'Town', 1), (2, 'Country', 1);"
      "INSERT INTO KIV_ObjectClasses (ID, Name, CLSID, DatasetID) VALUES (7, 'Roads', '', 1)");
  // An existing class agrees only with the dataset it is stored in, so Roads without a container
  // is refused as well. A class that does not exist yet agrees only without a container, even when
  // the one named, such as Town, exists.
  const struct {
    TextView name, container;
    HRESULT result;
  } cases[] = {
      {u"Roads", u"Town", S_OK}, {u"Roads", u"Country", S_FALSE}, {u"Roads", {}, S_FALSE},
      {u"New", {}, S_OK},        {u"New", u"Town", S_FALSE},      {u"New", u"Nowhere", S_FALSE},
  };
  for (const auto& c : cases) {
    const auto name = CreateObject<IDatasetName>(kFeatureClassNameClass);
    const auto container = CreateObject<IDatasetName>(kFeatureDatasetNameClass);
    name->put_Name(c.name);
    container->put_Name(c.container);
    // The container is attached only when it has a name, so an empty one tests a class name with
    // no feature dataset at all.
    if (!c.container.empty()) IFeatureClassNamePtr(name)->putref_FeatureDatasetName(container);
    EXPECT_EQ(IsValidName(workspace, name), c.result) << ToUtf8(c.name + u" in " + c.container);
  }
}

/// Has the system tables or the item catalog of a real workspace, but opens every feature class as
/// the test's own.
class ControlledWorkspace : public testing::NiceMock<MockWorkspace> {
 public:
  explicit ControlledWorkspace(SchemaForm form = SchemaForm::kPerKind) : real{form} {}

  // Queries for the schema, the SQL syntax, the release and the catalog go to the real workspace,
  // and all others stay with the mock. Code under test that needs a further real interface
  // requires its ID in this list.
  HRESULT QueryInterface(const GUID& iid, void** object) override {
    const bool isReal = iid == IWorkspaceSchemaImpl::kId || iid == ISQLSyntax::kId ||
                        iid == IVornastReleaseImpl::kId || iid == IWorkspaceCatalogManagerImpl::kId;
    return isReal ? real->QueryInterface(iid, object) : MockWorkspace::QueryInterface(iid, object);
  }
  HRESULT CreateQueryDef(IQueryDef** query) override {
    return real.Features()->CreateQueryDef(query);
  }
  // Ignores the name, so whatever class is looked up in the tables, the caller gets the object in
  // lines. Tests replace lines or give it a feature dataset before they call.
  HRESULT OpenFeatureClass(TextView, IFeatureClass** answer) override {
    return Answer(answer, lines);
  }

  TempWorkspace real;
  ComPtr<ControlledLines> lines = MakeObject<ControlledLines>();
};

/// A line class with an item in the catalog.
class CatalogedLines : public ControlledLines {
 public:
  HRESULT get_CatalogID(GUID* id) override { return Answer(id, itemId); }

  GUID itemId{};
};

TEST(ControllerMembership, AFailedLookupIsNeverANo) {
  constexpr char kInTopology[] =
      "INSERT INTO KIV_Topologies (ID, Name, DatasetID) VALUES (3, 'Net', 1);"
      "INSERT INTO KIV_TopoClasses (ClassID, TopologyID, Weight, XYRank, ZRank, EventsOnAnalyze) "
      "VALUES (7, 3, 1, 1, 1, 0)";
  // Each case runs its SQL after class 7 has been inserted, then sets which dataset type the
  // feature dataset serves and what its lookup returns.
  const struct {
    const char* sql;
    qeltDatasetType extension;
    HRESULT lookup, result;
    bool isMember;
  } cases[] = {
      {"", qeltDTNone, S_OK, S_OK, false},
      {kInTopology, qeltDTNone, S_OK, S_OK, true},
      {"DROP TABLE KIV_TopoClasses", qeltDTUtilityNetwork, S_OK, S_OK, true},
      {"", qeltDTUtilityNetwork, E_ABORT, E_ABORT, false},
      {"DELETE FROM KIV_ObjectClasses", qeltDTNone, S_OK, kErrorFeatureClassNotFound, false},
  };
  // In turn: no controller at all, a topology row for class 7, a utility network found although
  // the topology table is gone, a lookup that fails with E_ABORT and must be passed on, and a
  // class that is missing from the tables.
  for (const auto& c : cases) {
    // A new workspace for each case, since some of the statements drop a table or delete rows that
    // the next case relies on.
    const auto workspace = MakeObject<ControlledWorkspace>();
    workspace->real.PlainSql(std::string("INSERT INTO KIV_ObjectClasses (ID, Name, CLSID, "
                                         "DatasetID) VALUES (7, 'Roads', '', 1);") +
                             c.sql);
    const auto dataset = MakeObject<ControllingDataset>();
    dataset->servedType = c.extension;
    dataset->lookupResult = c.lookup;
    workspace->lines->featureDataset = dataset;

    VARIANT_BOOL isMember = VARIANT_FALSE;
    EXPECT_EQ(IsInControllerDataset(workspace, 7, &isMember), c.result) << c.sql << TakeErrorText();
    EXPECT_EQ(isMember != 0, c.isMember) << c.sql;
  }
  // The message streamed into an expectation is evaluated only when it fails, so the error text of
  // the expected failures is still to be taken here.
  TakeErrorText();
}

TEST(ControllerMembership, InTheItemCatalogGoesByTheRelationshipsThatEndAtTheClass) {
  const auto workspace = MakeObject<ControlledWorkspace>(SchemaForm::kCatalog);
  ICatalogEditPtr catalog;
  ASSERT_OK(KivCatalogUtil::GetCatalog(workspace->real, &catalog));
  // Returns the stored item, not the one passed in, because the test goes on to read its UUID and
  // dataset ID.
  const auto add = [&](const GUID& type, TextView name) {
    const auto item = CreateObject<ICatalogItem>(kCatalogItemClass);
    item->put_Name(name);
    item->put_Type(type);
    ICatalogItemPtr stored;
    EXPECT_OK(catalog->AddItem(item, kPathlessContainerId, &stored));
    return stored;
  };
  // The direction matters: the lookup counts a relationship only for the item at its destination.
  const auto relate = [&](const GUID& type, ICatalogItem* origin, ICatalogItem* destination) {
    const auto link = CreateObject<ICatalogItemRelationship>(kCatalogItemRelationshipClass);
    link->put_Type(type);
    link->put_OriginID(ValueOf(origin, &ICatalogItem::get_UUID));
    link->put_DestinationID(ValueOf(destination, &ICatalogItem::get_UUID));
    ICatalogItemRelationshipPtr stored;
    EXPECT_OK(catalog->AddRelationship(link, &stored));
  };
  const ICatalogItemPtr topology = add(kTopologyItemType, u"Net"),
                        folder = add(kFolderItemType, u"Work"),
                        member = add(kFeatureClassItemType, u"Roads"),
                        filed = add(kFeatureClassItemType, u"Rivers"),
                        origin = add(kFeatureClassItemType, u"Rails"),
                        alone = add(kFeatureClassItemType, u"Lakes");
  // Roads is the destination of a topology relationship and so is a member. Rivers is a
  // destination too, but of a folder, which controls nothing. Rails has the right type of
  // relationship but stands at its origin, and Lakes has none.
  relate(kFeatureClassInTopologyRelationship, topology, member);
  relate(kItemInFolderRelationship, folder, filed);
  relate(kFeatureClassInTopologyRelationship, origin, topology);

  const std::pair<ICatalogItem*, bool> cases[] = {
      {member, true}, {filed, false}, {origin, false}, {alone, false}};
  for (const auto& [item, expected] : cases) {
    const auto lines = MakeObject<CatalogedLines>();
    // The class that the mock opens must carry the same item as the dataset ID in the call, so
    // both are taken from one item.
    lines->itemId = ValueOf(item, &ICatalogItem::get_UUID);
    workspace->lines = lines;
    VARIANT_BOOL isMember = VARIANT_FALSE;
    EXPECT_OK(
        IsInControllerDataset(workspace, ValueOf(item, &ICatalogItem::get_DatasetID), &isMember))
        << TakeErrorText();
    EXPECT_EQ(isMember != 0, expected) << NameOf(item);
  }
  // Starts as true to show that the flag is cleared even when the class is not found and the call
  // fails.
  VARIANT_BOOL isMember = VARIANT_TRUE;
  EXPECT_EQ(IsInControllerDataset(workspace, 999, &isMember), kErrorFeatureClassNotFound);
  EXPECT_FALSE(isMember);
  TakeErrorText();
}

}  // namespace
}  // namespace morvath
