/*
 * Checks the item catalog of a workspace through the functions that add, find, move, rename and
 * remove items, and the conversions between the various forms of item types, items and paths. Most
 * tests share a fixture that gives each of them a fresh catalog workspace; items enter it through
 * one helper and are then looked up by path, name or id. Several tests change the tables directly
 * with SQL to bring about damaged definitions or failing writes, which the normal calls would not
 * produce. Workspaces of the older kind serve as the contrast, since they have no catalog.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/items/item_paths.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/items/release_item.h"
#include "morvath/catalog/items/workspace_items.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/client_version.h"
#include "morvath/model/catalog/workspace_item.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/release.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/platform/com/guid_text.h"
#include "support/errors.h"
#include "support/mock_workspace.h"
#include "support/stub_class.h"
#include "support/stub_dataset.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace KivCatalogUtil;
using testing::ElementsAre;

/// An open dataset, as far as the catalog asks one.
class DatasetWithId final : public RefusesDatasetImpl<Implements<IDatasetImpl>> {
 public:
  // ChangeParent gets both the container and the item to move as objects of this kind, so the id
  // is what links them to their catalog items.
  explicit DatasetWithId(const GUID& id) : id_(id) {}
  HRESULT get_CatalogID(GUID* id) override { return Answer(id, id_); }

 private:
  GUID id_;
};

/// Lends a real workspace's catalog, and holds one table open under any name.
struct OpenTables final
    : Implements<MockWorkspace, IWorkspaceCatalogManagerImpl, IVornastWorkspaceImpl> {
  OpenTables(IWorkspace* workspace, ITable* table) : real(workspace), open(table) {}

  HRESULT get_VornastCatalog(ICatalogDataset** catalog) override {
    return GetCatalog(real, catalog);
  }
  // The name is ignored, so a lookup that asks for an open table gets this one whatever it asks
  // for.
  HRESULT FindOpenTable(TextView, ITable** table) override { return Answer(table, open); }

  HRESULT AddDataElementToCatalog(IDataElement*, TextView, VARIANT_BOOL, const GUID&,
                                  IWorkspaceItem**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateSystemTable(TextView, IFields*, TextView, ITable**) override { return E_NOTIMPL; }
  HRESULT GetTableIndexes(TextView, IIndexes**) override { return E_NOTIMPL; }
  HRESULT get_DatabaseTableNames(VARIANT_BOOL, IEnumDatasetName**) override { return E_NOTIMPL; }
  HRESULT FilterMetaDataTables(IStringArray*) override { return E_NOTIMPL; }
  HRESULT FindDatasetInOpenFeatureDataset(TextView, qeltDatasetType, BSTR*) override {
    return E_NOTIMPL;
  }
  HRESULT put_User(TextView) override { return E_NOTIMPL; }

  // This pointer is not counted, so the workspace must outlive this object. The table below is
  // held by a counting pointer.
  IWorkspace* real;
  ITablePtr open;
};

std::vector<int32_t> ReleaseOf(const TempWorkspace& workspace) {
  const auto release = workspace.As<IVornastRelease>();
  // The order is major, minor, bugfix, and the ElementsAre checks below rely on it.
  return {ValueOf(release, &IVornastRelease::get_MajorVersion),
          ValueOf(release, &IVornastRelease::get_MinorVersion),
          ValueOf(release, &IVornastRelease::get_BugfixVersion)};
}

class ItemCatalog : public testing::Test {
 protected:
  // The catalog is asked for at each call, so a call made after Reopen gets it from the reopened
  // workspace. If that fails, the failure is recorded and the result is null.
  template <class Interface>
  ComPtr<Interface> Catalog() {
    ComPtr<Interface> catalog;
    EXPECT_OK(GetCatalog(workspace_, &catalog));
    return catalog;
  }

  static IDataElementPtr NewElement(const GUID& elementClass, TextView path) {
    const auto element = CreateObject<IDataElement>(elementClass);
    // The name is what follows the last backslash: "\Water\Pipes" gives "Pipes". Without a
    // backslash, rfind gives npos, adding 1 wraps to 0, and the whole path is the name.
    element->put_Name(path.substr(path.rfind(u'\\') + 1));
    element->put_CatalogPath(path);
    return element;
  }

  HRESULT TryAdd(IDataElement* element, ICatalogItem** item = nullptr, int32_t datasetId = -1) {
    // The physical name is the name in capitals. A dataset id of -1 lets the catalog choose the
    // number.
    return AddDataElementToCatalog(workspace_, element, ToUpper(NameOf(element)), datasetId,
                                   VARIANT_TRUE, GUID_NULL, item);
  }

  HRESULT TryAdd(const GUID& elementClass, TextView path, ICatalogItem** item = nullptr,
                 int32_t datasetId = -1) {
    return TryAdd(NewElement(elementClass, path), item, datasetId);
  }

  GUID Add(const GUID& elementClass, TextView path, int32_t datasetId = -1) {
    ICatalogItemPtr item;
    EXPECT_OK(TryAdd(elementClass, path, &item, datasetId));
    return ValueOf(item, &ICatalogItem::get_UUID);
  }

  // Googletest builds a new fixture for each test, so items from one test are not seen by another.
  TempWorkspace workspace_{SchemaForm::kCatalog};
};

TEST_F(ItemCatalog, HoldsTheRelease) {
  // Reopening makes the release come from what the database holds, not from what was in memory.
  workspace_.Reopen();
  EXPECT_THAT(ReleaseOf(workspace_), ElementsAre(3, 0, 0));
  // A negative bugfix number is a legal value and must come back with its sign.
  ASSERT_OK(UpdateReleaseInfo(workspace_, 2, 4, -2));
  workspace_.Reopen();
  EXPECT_THAT(ReleaseOf(workspace_), ElementsAre(2, 4, -2));

  const TempWorkspace older(SchemaForm::kPerKind);
  EXPECT_THAT(ReleaseOf(older), ElementsAre(2, 3, 0));
  ICatalogSearchPtr none;
  // A workspace of the older kind must make this fail instead of giving an empty catalog.
  EXPECT_TRUE(FAILED(GetCatalog(older, &none)));

  // Before each of the two questions the flag holds the opposite of the expected answer, so a call
  // that wrote nothing would be noticed.
  VARIANT_BOOL supported = VARIANT_TRUE;
  EXPECT_OK(older.As<IVornastRelease5>()->get_DatasetSupported(qeltDTMosaicDataset, &supported));
  EXPECT_FALSE(supported);
  EXPECT_OK(older.As<IVornastRelease5>()->get_DatasetSupported(qeltDTTopology, &supported));
  EXPECT_TRUE(supported);
}

TEST_F(ItemCatalog, GivesTheLargestIdsOfTopologiesAndNetworks) {
  int32_t id = 0;
  EXPECT_OK(GetMaxDatasetID(workspace_, &id));
  EXPECT_EQ(id, 2);  // the root folder and the release
  EXPECT_OK(GetMaxTopologyID(workspace_, &id));
  EXPECT_EQ(id, 0);
  EXPECT_OK(GetMaxLogicalNetworkID(workspace_, &id));
  EXPECT_EQ(id, 0);
  // A network that doesn't exist is not an error: the answer is S_FALSE with an id of -1.
  EXPECT_EQ(GetLogicalNetworkID(workspace_, u"Mains", &id), S_FALSE);
  EXPECT_EQ(id, -1);

  // The larger number is added first, here and for the networks, so taking the number of the last
  // item added would give 3 instead of 8.
  for (const auto& [name, number] : {std::pair{u"\\Parcels", 8}, std::pair{u"\\Roads", 3}}) {
    const IDataElementPtr topology = NewElement(kDETopologyClass, name);
    IDETopologyImplPtr(topology)->put_TopologyID(number);
    ASSERT_OK(TryAdd(topology));
  }
  for (const auto& [name, number] : {std::pair{u"\\Mains", 5}, std::pair{u"\\Drains", 2}}) {
    const IDataElementPtr network = NewElement(kDEGeometricNetworkClass, name);
    IDELogicalNetworkPtr(network)->put_LogicalNetworkID(number);
    ASSERT_OK(TryAdd(network));
  }
  EXPECT_OK(GetMaxTopologyID(workspace_, &id));
  EXPECT_EQ(id, 8);
  EXPECT_OK(GetMaxLogicalNetworkID(workspace_, &id));
  EXPECT_EQ(id, 5);
  EXPECT_OK(GetLogicalNetworkID(workspace_, u"drains", &id));
  EXPECT_EQ(id, 2);
  EXPECT_OK(GetMaxDatasetID(workspace_, &id));
  // Two items were there from the start and four were added, which makes 6. Topology and network
  // numbers are counted apart from dataset ids, so the 8 above has no effect here.
  EXPECT_EQ(id, 6);

  workspace_.PlainSql("UPDATE KIV_Items SET Definition = x'3C004100' WHERE Name = 'Roads'");
  workspace_.Reopen();
  // The largest topology number is found by reading the definitions of the topologies, so one that
  // can't be read fails the call instead of being skipped. The networks don't depend on it and can
  // still be asked.
  EXPECT_EQ(GetMaxTopologyID(workspace_, &id), kErrorItemDefinitionUnreadable);
  EXPECT_OK(GetMaxLogicalNetworkID(workspace_, &id));
}

TEST_F(ItemCatalog, HasARootFolderAndTheOlderTablesHaveNone) {
  BString path, name;
  ASSERT_OK(GetRootFolderPath(workspace_, &path));
  EXPECT_EQ(path, u"\\");
  ASSERT_OK(GetRootFolder(workspace_, &name));
  EXPECT_TRUE(IsCatalogSchema(workspace_));

  const TempWorkspace older(SchemaForm::kPerKind);
  ASSERT_OK(GetRootFolderPath(older, &path));
  // The path must be an empty text and not a null one, which is why the pointer is checked as well
  // as the length.
  EXPECT_TRUE(path.Get() && path.empty());
  EXPECT_FALSE(IsCatalogSchema(older));
  // No workspace at all, or one that knows nothing of catalogs, counts as having no catalog schema
  // and is not an error.
  EXPECT_FALSE(IsCatalogSchema(nullptr));
  EXPECT_FALSE(IsCatalogSchema(MakeObject<StubWorkspace>()));
}

TEST_F(ItemCatalog, TellsWhetherThisClientMayUseADataset) {
  Add(kDETableClass, u"\\Roads");
  VARIANT_BOOL compatible = VARIANT_TRUE;
  // For an unknown dataset the answer is S_FALSE, and the flag must be cleared even though it
  // started as true.
  EXPECT_EQ(
      IsClientCompatibleWithDatasetVersion(workspace_, kTableItemType, u"Nothing", &compatible),
      S_FALSE);
  EXPECT_FALSE(compatible);
  ASSERT_OK(
      IsClientCompatibleWithDatasetVersion(workspace_, kTableItemType, u"roads", &compatible));
  EXPECT_TRUE(compatible);

  // XML that is stored as UTF-16 is given back as it stands.
  workspace_.PlainSql(
      "UPDATE KIV_Items SET Definition = x'3C00610020002F003E00' WHERE Name = 'Roads'");
  BString xml;
  ASSERT_OK(GetDefinitionXML(workspace_, kTableItemType, u"Roads", &xml));
  EXPECT_EQ(xml, u"<a />");
  workspace_.PlainSql("UPDATE KIV_Items SET Definition = NULL WHERE Name = 'Roads'");
  // An item without a definition and a missing item are different cases: the first gives S_FALSE,
  // the second an error. The version check can't do without the definition and reports a bad
  // argument.
  EXPECT_EQ(GetDefinitionXML(workspace_, kTableItemType, u"Roads", &xml), S_FALSE);
  EXPECT_EQ(IsSupportedDatasetVersion(workspace_, kTableItemType, u"Roads"), E_INVALIDARG);
  EXPECT_EQ(GetDefinitionXML(workspace_, kTableItemType, u"Nothing", &xml), kErrorItemNotFound);
}

TEST_F(ItemCatalog, ItemsAreFoundEveryWayAfterAMoveAndARename) {
  // The 40 sets where numbering goes on: the two items added next get 41 and 42, which the checks
  // further down use.
  const GUID water = Add(kDEFeatureDatasetClass, u"\\Water", 40);
  const GUID pipes = Add(kDEFeatureClassClass, u"\\Pipes");
  Add(kDETableClass, u"\\Größen");
  // The container comes first and the item to move second. Pipes now has the path \Water\Pipes.
  ASSERT_OK(
      ChangeParent(workspace_, MakeObject<DatasetWithId>(water), MakeObject<DatasetWithId>(pipes)));

  ICatalogItemPtr item;
  // Neither part of the path is written as it was stored, so the lookup must ignore case.
  ASSERT_OK(
      Catalog<ICatalogSearch>()->GetItemByPath(kFeatureClassItemType, u"\\water\\PIPES", &item));
  item->put_Name(u"Mains");
  // Name, physical name and path are stored separately and none follows from the others, so a
  // rename has to set all three before UpdateItem.
  item->put_PhysicalName(u"MAINS");
  item->put_Path(u"\\Water\\Mains");
  ASSERT_OK(Catalog<ICatalogEdit>()->UpdateItem(item));
  workspace_.Reopen();

  // The item is found under its new name and path, and no longer under the old ones.
  const auto search = Catalog<ICatalogSearch>();
  ICatalogItemPtr renamed;
  ASSERT_OK(search->GetItemByPath(kFeatureClassItemType, u"\\WATER\\mains", &renamed));
  EXPECT_EQ(ValueOf(renamed, &ICatalogItem::get_UUID), pipes);
  // The abstract table type covers feature classes as well, so the item is found without naming
  // its exact type.
  ASSERT_OK(search->GetItemByName(kAbstractTableItemType, u"mains", &renamed));
  EXPECT_EQ(ValueOf(renamed, &ICatalogItem::get_UUID), pipes);
  ASSERT_OK(search->GetItemByUUID(pipes, &renamed));
  EXPECT_EQ(TextOf(renamed, &ICatalogItem::get_Path), u"\\Water\\Mains");
  // The first path is the one from before the move, the second the one from between the move and
  // the rename. Both must be gone.
  for (TextView path : {u"\\Pipes", u"\\Water\\Pipes"}) {
    EXPECT_EQ(search->GetItemByPath(kFeatureClassItemType, path, &renamed), kErrorItemNotFound);
  }
  EXPECT_EQ(search->GetItemByName(kFeatureClassItemType, u"Pipes", &renamed), kErrorItemNotFound);

  int32_t id = 0, parentId = 0;
  GUID found{};
  EXPECT_EQ(GetDatasetIDs(workspace_, kAbstractTableItemType, u"mains", &id, &found, &parentId),
            S_OK);
  EXPECT_EQ(std::tuple(id, found, parentId), std::tuple(41, pipes, 40));
  // Ignoring case has to work beyond ASCII: Ö matches ö, while ß stays as it is. The table is in
  // no feature dataset, hence the -1.
  EXPECT_EQ(GetDatasetID(workspace_, u"GRÖßEN", kTableItemType, &parentId, &id), S_OK);
  EXPECT_EQ(parentId, -1);
  // A concrete type has to match exactly. Mains is a feature class, so asking for a plain table of
  // that name finds nothing.
  EXPECT_EQ(DatasetExists(workspace_, kTableItemType, u"Mains", nullptr), S_FALSE);
  EXPECT_EQ(DatasetExists(workspace_, kFeatureClassItemType, u"Pipes", nullptr), S_FALSE);
  VARIANT_BOOL exists = VARIANT_FALSE;
  GUID foundType{};
  // When asked for the abstract type, the call also reports which concrete type it found.
  EXPECT_EQ(DatasetExists(workspace_, kAbstractTableItemType, u"MAINS", &exists, &foundType), S_OK);
  EXPECT_TRUE(exists);
  EXPECT_EQ(foundType, kFeatureClassItemType);

  BString name;
  EXPECT_OK(GetParentFeatureDataset(workspace_, qeltDTFeatureClass, u"Mains", &name));
  EXPECT_EQ(name, u"Water");
  EXPECT_OK(GetDatasetNameFromID(workspace_, 41, &name));
  EXPECT_EQ(name, u"Mains");
  EXPECT_OK(GetDatasetNameFromID(workspace_, 42, &name));
  EXPECT_EQ(name, u"Größen");
  EXPECT_OK(GetMaxDatasetID(workspace_, &id));
  EXPECT_EQ(id, 42);

  ILongArrayPtr memberIds;
  IStringArrayPtr memberNames;
  std::vector<String> names;
  ASSERT_OK(AddKIVDatasets(workspace_, u"water", qeltWITFeatureClass, &memberIds, &memberNames));
  ASSERT_OK(ReadAll(memberNames, names));
  // This call adds to the vector and does not clear it. Mains is therefore there twice, once as a
  // member of Water and once as a feature class of the workspace.
  ASSERT_OK(GetFeatureClassesInfo(workspace_, names));
  EXPECT_THAT(names, ElementsAre(u"Mains", u"Mains"));

  // A null container takes the item out of its feature dataset, after which asking for its parent
  // is an error.
  ASSERT_OK(ChangeParent(workspace_, nullptr, MakeObject<DatasetWithId>(pipes)));
  EXPECT_EQ(GetParentFeatureDataset(workspace_, qeltDTFeatureClass, u"Mains", &name),
            kErrorItemNotFound);
  ASSERT_OK(UnregisterVornastTable(workspace_, u"Größen"));
  // The first call removed the item, so the second has nothing left to remove and says so.
  EXPECT_EQ(UnregisterVornastTable(workspace_, u"Größen"), kErrorItemNotFound);
  // Three items were added and one was unregistered. Two rows remain, so the containment of the
  // removed table went with it.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_ItemRelationships"), "2");
}

TEST_F(ItemCatalog, StoresTablesByWhatTheirColumnsDoNotTellAndMovesItemsWithoutAPlace) {
  const GUID water = Add(kDEFeatureDatasetClass, u"\\Water");
  const GUID pipes = Add(kDEFeatureClassClass, u"\\Pipes");
  const auto search = Catalog<ICatalogSearch>();
  // The item is read anew from the catalog at each call, so this shows the definition as stored
  // and not the element that was passed in.
  const auto definitionOf = [&](const GUID& id) {
    ICatalogItemPtr item;
    EXPECT_OK(search->GetItemByUUID(id, &item));
    return ObjectOf(item, &ICatalogItem::get_Definition);
  };
  // A feature class is stored as a table record, which leaves out what its columns already tell. A
  // feature dataset has no columns and keeps its full element.
  EXPECT_TRUE(FlagOf(IDETableInfoPtr(definitionOf(pipes)), &IDETableInfo::get_SupportsTableInfo));
  EXPECT_FALSE(Supports<IDETableInfo>(definitionOf(water)));

  // An item added without a container has no containment to rewrite.
  ICatalogItemPtr loose;
  // The special container id stores the item without any containment row. ChangeParent then has no
  // row to change, and it must still succeed and set the new path.
  ASSERT_OK(AddDataElementToCatalog(workspace_, NewElement(kDETableClass, u"\\Loose"), u"LOOSE",
                                    VARIANT_TRUE, kPathlessContainerId, &loose));
  const GUID looseId = ValueOf(loose, &ICatalogItem::get_UUID);
  ASSERT_OK(ChangeParent(workspace_, MakeObject<DatasetWithId>(water),
                         MakeObject<DatasetWithId>(looseId)));
  ICatalogItemPtr moved;
  ASSERT_OK(search->GetItemByUUID(looseId, &moved));
  EXPECT_EQ(TextOf(moved, &ICatalogItem::get_Path), u"\\Water\\Loose");
  CatalogItemRelationships links;
  ASSERT_OK(Catalog<ICatalogQuery>()->GetRelationships(looseId, qeltWIRRAny, nullptr, &links));
  // The move gives the item a path under Water but creates no relationship for it.
  EXPECT_TRUE(links.empty());
}

TEST_F(ItemCatalog, RefusesBadAndTakenNames) {
  // A dollar sign is allowed inside a name. A leading digit and a space are refused below, and a
  // name that differs just in case counts as taken.
  Add(kDETableClass, u"\\Co$t");
  Add(kDETableClass, u"\\Roads");
  EXPECT_EQ(TryAdd(kDETableClass, u"\\ROADS"), kErrorDuplicateName);
  EXPECT_EQ(TryAdd(kDETableClass, u"\\1st"), kErrorInvalidName);
  EXPECT_EQ(TryAdd(kDETableClass, u"\\a b"), kErrorInvalidName);

  VARIANT_BOOL taken = VARIANT_FALSE;
  // The third argument names the item to be renamed, the fourth the name it would get. If the item
  // itself is missing, the call fails and the flag stays false.
  EXPECT_OK(GetNewPhysicalNameAndPathExists(workspace_, kTableItemType, u"Co$t", u"roads", &taken));
  EXPECT_TRUE(taken);
  EXPECT_OK(GetNewPhysicalNameAndPathExists(workspace_, kTableItemType, u"Co$t", u"Cost", &taken));
  EXPECT_FALSE(taken);
  EXPECT_EQ(GetNewPhysicalNameAndPathExists(workspace_, kTableItemType, u"Gone", u"Cost", &taken),
            kErrorItemNotFound);
  EXPECT_FALSE(taken);
}

// An item is stored, and then contained; inside a caller's transaction too, a failure of the second
// step takes back the first, and the transaction goes on.
TEST_F(ItemCatalog, AnItemThatCanNotBeContainedIsNotAddedInsideACallersTransactionEither) {
  Add(kDEFeatureDatasetClass, u"\\Water");
  // The trigger lets the item row in and then refuses its containment. SQLite's ABORT undoes just
  // the failing statement and keeps the transaction open, so the code that adds the item has to
  // take the item row back itself.
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE INSERT ON KIV_ItemRelationships "
      "BEGIN SELECT RAISE(ABORT, 'no'); END");
  const auto transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  EXPECT_TRUE(FAILED(TryAdd(kDETableClass, u"\\Water\\Pipes")));
  // A plain rollback would also end the caller's transaction and lose the caller's other work. It
  // must still be open after the failure.
  EXPECT_TRUE(FlagOf(transactions, &ITransactions::get_InTransaction));
  ASSERT_OK(transactions->CommitTransaction());
  // The count is taken after the commit, so an item row that had been left in the transaction
  // would show up as 1.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM KIV_Items WHERE upper(Name) = 'PIPES'"), "0");
}

// An item moves, and then its containment; inside a caller's transaction too, a containment that
// can't follow takes the move back.
TEST_F(ItemCatalog, AMoveThatFailsInsideACallersTransactionLeavesItNothingToCommit) {
  const GUID water = Add(kDEFeatureDatasetClass, u"\\Water", 40);
  const GUID pipes = Add(kDEFeatureClassClass, u"\\Pipes");
  // Moving an item updates its existing containment row, so the trigger has to act on updates. One
  // on inserts, as in the test above, would not fire.
  workspace_.PlainSql(
      "CREATE TRIGGER refuse BEFORE UPDATE ON KIV_ItemRelationships "
      "BEGIN SELECT RAISE(ABORT, 'no'); END");
  // The paths are sorted so that the two lists can be compared as plain text, whatever order the
  // rows are in.
  const std::string before = workspace_.PlainSql("SELECT Path FROM KIV_Items ORDER BY Path");
  const auto transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  EXPECT_TRUE(FAILED(ChangeParent(workspace_, MakeObject<DatasetWithId>(water),
                                  MakeObject<DatasetWithId>(pipes))));
  EXPECT_TRUE(FlagOf(transactions, &ITransactions::get_InTransaction));
  ASSERT_OK(transactions->CommitTransaction());
  EXPECT_EQ(workspace_.PlainSql("SELECT Path FROM KIV_Items ORDER BY Path"), before);
}

TEST_F(ItemCatalog, ADamagedDefinitionFailsThatItemAlone) {
  Add(kDETableClass, u"\\Bad");
  Add(kDETableClass, u"\\Good");
  workspace_.PlainSql("UPDATE KIV_Items SET Definition = x'3C004100' WHERE Name = 'Bad'");
  workspace_.Reopen();

  CatalogItems tables;
  // Listing the items must succeed although one definition is damaged. The damage shows when that
  // item's definition is read, and the other item is not affected.
  ASSERT_OK(Catalog<ICatalogSearch>()->GetItemsByType(kAbstractTableItemType, &tables));
  ASSERT_EQ(tables.size(), 2u);
  IDEDatasetPtr definition;
  EXPECT_EQ(ReadDefinition(tables[0], &definition), kErrorItemDefinitionUnreadable);
  ASSERT_OK(ReadDefinition(tables[1], &definition));
  // The definition that is read back carries the dataset id of its catalog item.
  EXPECT_EQ(ValueOf(definition, &IDEDataset::get_DSID),
            ValueOf(tables[1], &ICatalogItem::get_DatasetID));
  EXPECT_EQ(IsSupportedDatasetVersion(workspace_, kTableItemType, u"Good"), S_OK);

  workspace_.PlainSql(
      "UPDATE KIV_Items SET Definition = CAST('<a><RequiredVornastClientVersion>99.1"
      "</RequiredVornastClientVersion></a>' AS BLOB) WHERE Name = 'Bad'");
  // The element's name begins with a capital here and with a small letter in the next case, and
  // both spellings must be recognized. Version 99.1 is more than this client has, so the dataset
  // is not supported.
  EXPECT_EQ(IsSupportedDatasetVersion(workspace_, kTableItemType, u"Bad"), S_FALSE);

  // A demand that can't be compared must not pass for one that is met.
  workspace_.PlainSql(
      "UPDATE KIV_Items SET Definition = CAST('<a><requiredVornastClientVersion>next"
      "</requiredVornastClientVersion></a>' AS BLOB) WHERE Name = 'Bad'");
  EXPECT_EQ(IsSupportedDatasetVersion(workspace_, kTableItemType, u"Bad"), E_INVALIDARG);
}

TEST_F(ItemCatalog, GivesAnOpenTableNoFeatureDataset) {
  const GUID roads = Add(kDETableClass, u"\\Roads", 12);
  // The open table carries the id of the catalog item, which ties the two together.
  const auto open = MakeObject<StubClass>(MakeFields({MakeOIDField(u"OBJECTID")}));
  ASSERT_OK(open->put_CatalogID(roads));
  const auto front = MakeObject<OpenTables>(workspace_.Get(), open);

  for (const GUID& type : {kTableItemType, kAbstractTableItemType}) {
    // The 7 is a wrong start value: -1 has to be written, not just left in place. It is set again
    // before the second call for the same reason.
    int32_t featureDatasetId = 7, id = 0;
    GUID item{};
    ASSERT_EQ(GetDatasetIDs(front, type, u"ROADS", &id, &item, &featureDatasetId), S_OK);
    // The expected id is read from the open table itself, because an open table is asked directly.
    EXPECT_EQ(std::tuple(featureDatasetId, id, item),
              std::tuple(-1, ValueOf(IDatasetImplPtr(open), &IDatasetImpl::get_ID), roads));
    featureDatasetId = 7;
    ASSERT_EQ(GetDatasetID(front, u"Roads", type, &featureDatasetId, &id), S_OK);
    EXPECT_EQ(featureDatasetId, -1);
  }
}

TEST(ItemTypes, MapBetweenTheirForms) {
  EXPECT_EQ(CatalogTypeGUID(qeltDTAny), GUID_NULL);
  // No item type has the number 1, and such a number gives the null id, as the "any" dataset type
  // does.
  EXPECT_EQ(CatalogTypeGUID(static_cast<qeltWorkspaceItemType>(1)), GUID_NULL);
  // The function is overloaded for dataset types, workspace item types and elements. The same kind
  // of item must give the same id whichever form is used.
  EXPECT_EQ(CatalogTypeGUID(qeltDTMosaicDataset), CatalogTypeGUID(qeltWITMosaicDataset));
  EXPECT_EQ(CatalogTypeGUID(qeltDTExtension35), kExtension35ItemType);
  EXPECT_EQ(CatalogTypeGUID(qeltWITRangeDomain), kRangeDomainItemType);
  EXPECT_EQ(CatalogTypeGUID(CreateObject<IDataElement>(kDEFeatureClassClass)),
            kFeatureClassItemType);

  // There are three outcomes: a real dataset type, success with "none" for types such as folders
  // and domains, and an error for types that are no datasets.
  const struct {
    GUID itemType;
    HRESULT result;
    qeltDatasetType type;
  } datasetTypes[] = {
      {kTopologyItemType, S_OK, qeltDTTopology},
      {kFolderItemType, S_OK, qeltDTNone},
      {kRangeDomainItemType, S_OK, qeltDTNone},
      {kAbstractTableItemType, S_OK, qeltDTNone},
      {GUID_NULL, S_OK, qeltDTNone},
      {kReplicaItemType, kErrorItemTypeIsNotDataset, qeltDTNone},
      {kOther30ItemType, kErrorItemTypeIsNotDataset, qeltDTNone},
  };
  for (const auto& [itemType, result, expected] : datasetTypes) {
    // The start value is a real type, so the check shows that "none" is written even when the call
    // fails.
    qeltDatasetType type = qeltDTTable;
    EXPECT_EQ(DatasetTypeFromCatalogType(itemType, type), result);
    EXPECT_EQ(type, expected) << GuidToText(itemType);
  }

  // The two enumerations share many numbers but not all: 35 becomes 33, 36 becomes 38 and 38
  // becomes 43, so a cast would be wrong. On failure the output is left alone, which the 99 shows;
  // the function tested above sets it to "none" instead.
  const struct {
    int32_t itemType;
    HRESULT result;
    int32_t type;
  } fromItems[] = {{13, S_OK, 13},         {24, S_OK, 24},       {35, S_OK, 33},
                   {36, S_OK, 38},         {38, S_OK, 43},       {31, E_UNEXPECTED, 99},
                   {26, E_UNEXPECTED, 99}, {0, E_UNEXPECTED, 99}};
  for (const auto& [itemType, result, expected] : fromItems) {
    auto type = static_cast<qeltDatasetType>(99);
    EXPECT_EQ(DatasetTypeFromWorkspaceItemType(static_cast<qeltWorkspaceItemType>(itemType), type),
              result);
    EXPECT_EQ(type, expected) << itemType;
  }

  // Two types are known only in one direction.
  for (const int32_t value : {9, 21, 22}) {
    const auto type = static_cast<qeltWorkspaceItemRelationshipType>(value);
    // Type 9 has a catalog id of its own, while 21 and 22 have none.
    const bool mapsForward = value == 9;
    EXPECT_EQ(CatalogTypeGUID(type) != GUID_NULL, mapsForward) << value;
  }
  qeltWorkspaceItemRelationshipType back{};
  EXPECT_OK(RelationshipTypeFromCatalogRelationshipType(CatalogTypeGUID(qeltWIRTOther9), back));
  // The way back from that id succeeds but gives "unknown", so this type does not survive a round
  // trip.
  EXPECT_EQ(back, qeltWIRTUnknown);
  EXPECT_OK(
      RelationshipTypeFromCatalogRelationshipType(kFeatureClassInParcelDatasetRelationship, back));
  EXPECT_EQ(back, qeltWIRTFeatureClassInParcelDataset);
}

TEST(WorkspaceItems, CrossToCatalogItemsAndBackForEveryTypeThatBothKnow) {
  // Numbers that are left out, such as 1 and 26, are not among the types covered here. A type that
  // is added to both enumerations belongs in this list.
  constexpr int32_t kBoth[] = {0,  2,  4,  5,  7,  8,  10, 11, 12, 16, 17, 19, 20,
                               21, 22, 25, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38};
  const IUnknownPtr definition = CreateObject<IDataElement>(kDETableClass);
  for (const int32_t value : kBoth) {
    SCOPED_TRACE(value);
    const auto type = static_cast<qeltWorkspaceItemType>(value);
    const auto item = CreateObject<ICatalogItem>(kCatalogItemClass);
    const GUID id = NewGuid();
    ICatalogItemEditPtr(item)->put_UUID(id);
    item->put_Name(u"Röads");
    item->put_PhysicalName(u"RÖADS");
    item->put_Path(u"\\Röads");
    item->put_Type(CatalogTypeGUID(type));
    item->put_IsVisible(VARIANT_FALSE);
    item->putref_Definition(definition);

    IWorkspaceItemPtr shown;
    ASSERT_OK(WorkspaceItemFromCatalogItem(item, &shown));
    EXPECT_EQ(ValueOf(shown, &IWorkspaceItem::get_Type), type);
    ICatalogItemPtr back;
    ASSERT_OK(CatalogItemFromWorkspaceItem(shown, &back));
    EXPECT_EQ(ValueOf(back, &ICatalogItem::get_UUID), id);
    EXPECT_EQ(ValueOf(back, &ICatalogItem::get_Type), CatalogTypeGUID(type));
    EXPECT_EQ(NameOf(back), u"Röads");
    EXPECT_EQ(TextOf(back, &ICatalogItem::get_PhysicalName), u"RÖADS");
    EXPECT_EQ(TextOf(back, &ICatalogItem::get_Path), u"\\Röads");
    EXPECT_FALSE(FlagOf(back, &ICatalogItem::get_IsVisible));
    // This compares pointers: the definition must be the same object after both conversions, not
    // an equal copy.
    EXPECT_EQ(ObjectOf(back, &ICatalogItem::get_Definition), definition);
  }

  const auto internal = CreateObject<ICatalogItem>(kCatalogItemClass);
  // Internal items have no counterpart among the workspace item types. The conversion is refused
  // and the output stays null.
  internal->put_Type(kInternalItemType);
  IWorkspaceItemPtr shown;
  EXPECT_EQ(WorkspaceItemFromCatalogItem(internal, &shown), kErrorNotSupported);
  EXPECT_FALSE(shown);
  EXPECT_EQ(WorkspaceItemFromCatalogItem(nullptr, &shown), E_INVALIDARG);
  EXPECT_EQ(WorkspaceItemFromCatalogItem(internal, nullptr), E_POINTER);
}

TEST(ClientVersion, IsComparedPartByPart) {
  const auto client = CreateObject<IClientVersion>(kClientVersionClass);
  ASSERT_TRUE(client);
  // The client here counts as 13.2. Parts are compared as numbers, so 13.10 is higher than 13.2
  // because 10 is more than 2, though as a decimal it would be lower. A missing part counts as
  // zero: 13.2.0 is met and 13.2.1 is not. An empty text, an empty part and a letter are refused.
  const struct {
    const char16_t* required;
    HRESULT expected;
  } cases[] = {
      {u"3.0", S_OK},           {u"13", S_OK},       {u"13.2", S_OK},
      {u"13.2.0", S_OK},        {u"13.10", S_FALSE}, {u"13.2.1", S_FALSE},
      {u"14.0", S_FALSE},       {u"", E_INVALIDARG}, {u"13.x", E_INVALIDARG},
      {u"13..2", E_INVALIDARG},
  };
  for (const auto& [required, expected] : cases) {
    EXPECT_EQ(client->IsAtLeast(required), expected) << ToUtf8(required);
  }
}

TEST(ItemCatalogComponent, OpensOnlyOnADatabaseWithItems) {
  const TempWorkspace older(SchemaForm::kPerKind);
  const TempWorkspace catalog(SchemaForm::kCatalog);
  // The component is created by its class id and is not yet tied to a workspace. Open is where a
  // database without items gets turned down.
  const auto component = CreateObject<ICatalogQuery>(kCatalogClass);
  ASSERT_TRUE(component);
  EXPECT_TRUE(FAILED(component->Open(older, u"KIV")));
  EXPECT_OK(component->Open(catalog, u"KIV"));
}

TEST_F(ItemCatalog, KeepsMetadataAndContingentValuesBesideAnItem) {
  const GUID roads = Add(kDETableClass, u"\\Roads");
  ICatalogItemPtr older;
  // This copy of the item is read before the values and the metadata are written. Storing it again
  // below must not wipe out what was written in between.
  ASSERT_OK(Catalog<ICatalogSearch>()->GetItemByUUID(roads, &older));
  const uint8_t bytes[] = {1, 2, 3};
  ASSERT_OK(Catalog<ICatalogQuery>()->SetContingentValues(u"roads", NewBlob(bytes)));
  ASSERT_OK(Catalog<ICatalogMetadata>()->WriteMetadata(kTableItemType, u"roads",
                                                       MakePropertySet({{u"title", u"Röads"}})));
  ASSERT_OK(Catalog<ICatalogEdit>()->UpdateItem(older));

  IUnknownPtr blob;
  IPropertySetPtr metadata;
  ASSERT_OK(Catalog<ICatalogQuery>()->GetContingentValues(u"Roads", &blob));
  EXPECT_THAT(std::vector(BlobBytes(blob).begin(), BlobBytes(blob).end()), ElementsAre(1, 2, 3));
  ASSERT_OK(Catalog<ICatalogMetadata>()->ReadMetadata(kTableItemType, u"Roads", &metadata));
  // Just the end of "Röads" is looked for, so the check does not depend on how the printer shows
  // the ö.
  EXPECT_THAT(testing::PrintToString(PropertyOf(metadata, u"title")), testing::HasSubstr("ads"));

  IWorkspaceItemPtr shown;
  ICatalogItemPtr back;
  ASSERT_OK(WorkspaceItemFromCatalogItem(older, &shown));
  ASSERT_OK(CatalogItemFromWorkspaceItem(shown, &back));
  EXPECT_EQ(ValueOf(back, &ICatalogItem::get_UUID), roads);
  EXPECT_EQ(ValueOf(back, &ICatalogItem::get_Type), kTableItemType);
  // This item was made from a workspace item for a table. Once its type is changed to a range
  // domain, it can't be converted back again.
  back->put_Type(kRangeDomainItemType);
  EXPECT_EQ(WorkspaceItemFromCatalogItem(back, &shown), E_FAIL);
}

TEST(CatalogPaths, AreTakenApartAndStandardized) {
  const struct {
    TextView path, standard, parent, name;
  } cases[] = {
      {u"\\fd=Water\\FC=Pipes", u"Water\\Pipes", u"\\fd=Water", u"FC=Pipes"},
      {u"\\V=Edit\\OC=Costs", u"Costs", u"\\V=Edit", u"OC=Costs"},
      {u"\\A\\B\\C", u"B\\C", u"\\A\\B", u"C"},
      {u"\\Roads", u"Roads", u"\\", u"Roads"},
  };
  for (const auto& expected : cases) {
    BString standard, parent, name;
    MakeStandardPath(expected.path, &standard);
    ParseCatalogPath(expected.path, &parent, &name);
    EXPECT_EQ(standard, String(expected.standard));
    EXPECT_EQ(parent, String(expected.parent));
    EXPECT_EQ(name, String(expected.name));
  }

  // A base that matches is cut off together with its separator. One that does not match, or is
  // empty, leaves the path whole, with its leading backslash. In each case a trailing backslash is
  // dropped.
  const struct {
    TextView full, base, relative;
  } relatives[] = {
      {u"\\Water\\Pipes\\", u"\\Water\\", u"Pipes"},
      {u"\\Water\\Pipes", u"\\Sewer\\", u"\\Water\\Pipes"},
      {u"\\Water\\", u"\\Sewer", u"\\Water"},
      {u"\\Water", u"", u"\\Water"},
  };
  for (const auto& expected : relatives) {
    BString relative;
    EXPECT_OK(ExtractRelativePath(expected.full, expected.base, &relative));
    EXPECT_EQ(relative, String(expected.relative));
  }
}

}  // namespace
}  // namespace morvath
