/*
 * Serves the catalog interfaces of a workspace from one CatalogStore, which Open ties to that
 * workspace, so Open has to come before the calls that use the tables. Single lookups and most
 * lists run through AnswerOne and AnswerAll, which clear the caller's output first and fill it
 * only once the store has succeeded. Calls that store an item or relationship first need the
 * concrete object behind the interface and answer E_INVALIDARG without one. Contingent values
 * bypass the item objects and go straight to a column of the items table. The schema cache calls
 * only move two flags or refresh the store.
 */
#include "morvath/model/catalog/item_catalog.h"

#include <utility>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/items/release_item.h"
#include "morvath/components/catalog/catalog_store.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/names/catalog_columns.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/streams/blob_stream.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

using Item = CatalogStore::Item;
using Relationship = CatalogStore::Relationship;
using Role = qeltWorkspaceItemRelationshipRole;

/// Hands out what `find` puts in its argument, an `Object`. A null `out` only asks for the result.
template <class Object, class Interface, class Find>
HRESULT AnswerOne(Interface** out, Find find) {
  // The result is dropped because a null `out` is allowed here, whereas AnswerAll returns it.
  ClearOut(out);
  Object found;
  // `find` runs even when `out` is null. AddItem and AddRelationship depend on this, as their
  // `find` does the storing and the caller may not want the stored object back.
  RETURN_IF_FAILED(find(found));
  return out ? Answer(out, found) : S_OK;
}

// Collects into a local vector of `Object` and converts to the caller's `Element` at the end. If
// `select` fails after finding some entries, the caller gets the failure and an empty list, not a
// partial one.
template <class Object, class Element, class Select>
HRESULT AnswerAll(std::vector<Element>* out, Select select) {
  RETURN_IF_FAILED(ClearOut(out));
  std::vector<Object> found;
  RETURN_IF_FAILED(select(found));
  out->assign(found.begin(), found.end());
  return S_OK;
}

// Carries nothing but the id it was made with, so it does not notice later changes to the type in
// the tables. GetItemType checks that the type exists before making one.
class ItemType final : public Implements<ICatalogItemType> {
 public:
  explicit ItemType(const GUID& id) : id_(id) {}
  HRESULT get_UUID(GUID* id) override { return Answer(id, id_); }

 private:
  const GUID id_;
};

/// Every question goes to the tables, so an answer is never stale, whoever else writes them.
class ItemCatalog final
    : public Implements<ICatalogDataset, ICatalogSearch, ICatalogQuery, ICatalogEdit,
                        ICatalogTypeEdit, ICatalogMetadata, ICatalogSchemaCacheImpl> {
 public:
  // Opening, and the types

  HRESULT Open(IWorkspace* workspace, TextView prefix) override {
    // The prefix is compared without regard to case, so "kiv" opens as well. With another prefix
    // the store is left as it was.
    return EqualsNoCase(prefix, u"KIV") ? store_.Open(workspace) : E_INVALIDARG;
  }

  // The source workspace plays no part; the call is the same as Open on the second one.
  HRESULT OpenFrom(IWorkspace* /*source*/, IWorkspace* workspace, TextView prefix) override {
    return Open(workspace, prefix);
  }

  // The catalog's id is the id of the item that stands for the workspace itself. The output is
  // cleared here because GetItemIDs leaves its outputs untouched when the lookup fails.
  HRESULT get_CatalogID(GUID* id) override {
    RETURN_IF_FAILED(ClearOut(id));
    return KivCatalogUtil::FalseIfNotFound(
        GetItemIDs(kWorkspaceItemType, KivCatalogUtil::kWorkspaceItemName, nullptr, id, nullptr));
  }

  HRESULT Refresh() override { return store_.Refresh(); }

  HRESULT PopulateItemTypes() override {
    // The whole list is one step of the store, and the first type that cannot be added ends the
    // loop and hands its failure to Atomically.
    return store_.Atomically([this] {
      for (const auto& type : KivCatalogUtil::StandardItemTypes()) {
        RETURN_IF_FAILED(store_.AddItemType(type.name, type.id, type.parent));
      }
      return S_OK;
    });
  }

  HRESULT PopulateRelationshipTypes() override {
    return store_.Atomically([this] { return store_.AddStandardRelationshipTypes(); });
  }

  HRESULT CreateItemType(TextView name, const GUID& itemType, const GUID& parentType) override {
    return store_.AddItemType(name, itemType, parentType);
  }

  HRESULT GetItemType(const GUID& itemType, ICatalogItemType** type) override {
    RETURN_IF_FAILED(ClearOut(type));
    const HRESULT found = store_.HasItemType(itemType);
    // A failure of the query is passed on as it is. Only a successful answer other than S_OK means
    // that the type is unknown, and that becomes kErrorItemNotFound.
    if (found != S_OK) return FAILED(found) ? found : kErrorItemNotFound;
    return Answer(type, MakeObject<ItemType>(itemType));
  }

  // Asks the items table once per standard dataset type whether a row of that type exists, so the
  // result follows the order of StandardItemTypes and not that of the rows. Types without a
  // dataset type are skipped before the query.
  HRESULT GetDatasetTypesPresent(std::vector<qeltDatasetType>* types) override {
    RETURN_IF_FAILED(ClearOut(types));
    SystemTable items = store_.Items();
    for (const auto& type : KivCatalogUtil::StandardItemTypes()) {
      if (!store_.IsOfType(type.id, kDatasetItemType) || type.datasetType == qeltDTNone) continue;
      const HRESULT found =
          items.HasRow({{c_fnCatalogItemsType}, SqlEquals(c_fnCatalogItemsType, type.id)});
      RETURN_IF_FAILED(found);
      // HasRow can succeed without a match, so only S_OK counts as present.
      if (found == S_OK) types->push_back(type.datasetType);
    }
    return S_OK;
  }

  // Single items

  HRESULT GetItemByUUID(const GUID& id, ICatalogItem** item) override {
    return AnswerOne<Item>(item, [&](Item& found) { return store_.FindItem(id, found); });
  }

  HRESULT GetItemByDatasetID(int32_t id, ICatalogItem** item) override {
    return AnswerOne<Item>(item, [&](Item& found) {
      return store_.FindItem(SqlEquals(c_fnCatalogItemsObjectID, id), nullptr, found);
    });
  }

  HRESULT GetItemByName(const GUID& type, TextView name, ICatalogItem** item) override {
    return AnswerOne<Item>(item, [&](Item& found) { return store_.FindByName(type, name, found); });
  }

  HRESULT GetItemByPhysicalName(const GUID& type, TextView name, ICatalogItem** item) override {
    return AnswerOne<Item>(
        item, [&](Item& found) { return store_.FindByPhysicalName(type, name, found); });
  }

  HRESULT GetItemByPath(const GUID& type, TextView path, ICatalogItem** item) override {
    return AnswerOne<Item>(item, [&](Item& found) { return store_.FindByPath(type, path, found); });
  }

  // A folder is accepted as the parent of any child type. Another container is accepted only for
  // dataset types other than the feature dataset: asking with kFeatureDatasetItemType for a path
  // whose container is not a folder gives kErrorItemNotFound. The check sits inside the lambda, so
  // a rejected container never reaches `item`.
  HRESULT GetParentItem(const GUID& childType, TextView path, ICatalogItem** item) override {
    return AnswerOne<Item>(item, [&](Item& found) {
      RETURN_IF_FAILED(store_.FindContainer(path, found));
      const bool suitsFeatureDataset =
          store_.IsOfType(childType, kDatasetItemType) && childType != kFeatureDatasetItemType;
      return found->Type() == kFolderItemType || suitsFeatureDataset ? S_OK : kErrorItemNotFound;
    });
  }

  HRESULT GetRootFolder(ICatalogItem** folder) override {
    // The empty path stands for the root folder.
    return AnswerOne<Item>(folder, [&](Item& found) { return store_.FindContainer({}, found); });
  }

  // Each output is optional, and none is written unless the item is found. Callers that need a
  // defined value after a failure must set it beforehand. The name is matched as a physical name.
  HRESULT GetItemIDs(const GUID& itemType, TextView name, int32_t* datasetId, GUID* id,
                     GUID* foundType) override {
    Item item;
    RETURN_IF_FAILED(store_.FindByPhysicalName(itemType, name, item));
    if (datasetId) *datasetId = item->DatasetId();
    if (id) *id = item->Id();
    if (foundType) *foundType = item->Type();
    return S_OK;
  }

  HRESULT GetItemName(const GUID& id, BSTR* name) override {
    RETURN_IF_FAILED(ClearOut(name));
    Item item;
    RETURN_IF_FAILED(store_.FindItem(id, item));
    return Answer(name, item->Name());
  }

  HRESULT GetContainerName(TextView name, const GUID& itemType, const GUID& relationshipType,
                           BSTR* containerName) override {
    RETURN_IF_FAILED(ClearOut(containerName));
    Item item;
    RETURN_IF_FAILED(store_.FindByPhysicalName(itemType, name, item));
    std::vector<Item> containers;
    // The item is the destination and its containers are the origins. When there are several, the
    // first one the store returns gives the name.
    RETURN_IF_FAILED(store_.SelectRelated(item->Id(), qeltWIRRDestination, relationshipType,
                                          nullptr, containers));
    return containers.empty() ? kErrorItemNotFound : Answer(containerName, containers[0]->Name());
  }

  // Only builds the condition and runs no query, so it succeeds whether or not an item has that
  // name.
  HRESULT GetNameWhereClause(TextView name, BSTR* whereClause) override {
    return Answer(whereClause, store_.Items().EqualsFolded(c_fnCatalogItemsPhysicalName, name));
  }

  // Lists. None leaves an item out, so the two forms of each are one.

  HRESULT GetItemsByType(const GUID& type, CatalogItems* items) override {
    return AnswerAll<Item>(items,
                           [&](auto& found) { return store_.SelectItemsOfType(type, found); });
  }

  HRESULT GetAllItemsByType(const GUID& type, CatalogItems* items) override {
    return GetItemsByType(type, items);
  }

  HRESULT SearchItems(IQueryFilter* filter, CatalogItems* items) override {
    // Only the where clause of the filter is used; its other settings have no effect on the
    // result.
    const String where = TextOf(filter, &IQueryFilter::get_WhereClause);
    return AnswerAll<Item>(items,
                           [&](auto& found) { return store_.SelectItems(where, nullptr, found); });
  }

  HRESULT SearchAllItems(IQueryFilter* filter, CatalogItems* items) override {
    return SearchItems(filter, items);
  }

  HRESULT GetRelatedItems(const GUID& id, Role role, const GUID& relationshipType,
                          const GUID* itemType, CatalogItems* items) override {
    return AnswerAll<Item>(items, [&](auto& found) {
      return store_.SelectRelated(id, role, relationshipType, itemType, found);
    });
  }

  HRESULT GetAllRelatedItems(const GUID& id, Role role, const GUID& relationshipType,
                             const GUID* itemType, CatalogItems* items) override {
    return GetRelatedItems(id, role, relationshipType, itemType, items);
  }

  // Gathers what the item is the origin of, over the relationship types marked as containment. The
  // rounds share one vector, so this relies on SelectRelated adding to `found` instead of
  // replacing it. An item related through two such types is not filtered out here.
  HRESULT GetChildItems(const GUID& id, CatalogItems* items) override {
    return AnswerAll<Item>(items, [&](auto& found) {
      for (const auto& type : KivCatalogUtil::StandardRelationshipTypes()) {
        if (!type.isContainment) continue;
        RETURN_IF_FAILED(store_.SelectRelated(id, qeltWIRROrigin, type.id, nullptr, found));
      }
      return S_OK;
    });
  }

  // Gives one id per related item, in the order of the items, with no filtering of repeated ids.
  HRESULT GetRelatedDatasetIDs(const GUID& id, Role role, const GUID& relationshipType,
                               const GUID* itemType, std::vector<int32_t>* datasetIds) override {
    RETURN_IF_FAILED(ClearOut(datasetIds));
    std::vector<Item> items;
    RETURN_IF_FAILED(store_.SelectRelated(id, role, relationshipType, itemType, items));
    for (const Item& item : items) datasetIds->push_back(item->DatasetId());
    return S_OK;
  }

  HRESULT GetRelationship(const GUID& type, const GUID& originId, const GUID& destinationId,
                          ICatalogItemRelationship** relationship) override {
    return AnswerOne<Relationship>(relationship, [&](Relationship& found) {
      return store_.FindRelationship(type, originId, destinationId, found);
    });
  }

  HRESULT GetRelationships(const GUID& id, Role role, const GUID* type,
                           CatalogItemRelationships* relationships) override {
    return AnswerAll<Relationship>(relationships, [&](auto& found) {
      return store_.SelectRelationships(id, role, type, found);
    });
  }

  // Changes

  HRESULT AddItem(ICatalogItem* item, const GUID& containerId, ICatalogItem** stored) override {
    // The null check waits until the lambda, so that `stored` is cleared even when the item is
    // refused.
    auto* ours = ImplementationOf<CatalogItem>(item);
    return AnswerOne<Item>(stored, [&](Item& added) {
      return ours ? store_.AddItem(*ours, containerId, added) : E_INVALIDARG;
    });
  }

  HRESULT UpdateItem(ICatalogItem* item) override {
    auto* ours = ImplementationOf<CatalogItem>(item);
    return ours ? store_.UpdateItem(*ours) : E_INVALIDARG;
  }

  HRESULT DeleteItem(const GUID& id) override { return store_.DeleteItem(id); }

  HRESULT AddRelationship(ICatalogItemRelationship* relationship,
                          ICatalogItemRelationship** stored) override {
    const auto* ours = ImplementationOf<CatalogItemRelationship>(relationship);
    return AnswerOne<Relationship>(stored, [&](Relationship& added) {
      return ours ? store_.AddRelationship(*ours, added) : E_INVALIDARG;
    });
  }

  HRESULT UpdateRelationship(ICatalogItemRelationship* relationship) override {
    const auto* ours = ImplementationOf<CatalogItemRelationship>(relationship);
    return ours ? store_.UpdateRelationship(*ours) : E_INVALIDARG;
  }

  HRESULT DeleteRelationship(const GUID& id) override { return store_.DeleteRelationship(id); }

  // What is kept beside an item

  HRESULT ReadMetadata(const GUID& itemType, TextView name, IPropertySet** metadata) override {
    RETURN_IF_FAILED(ClearOut(metadata));
    Item item;
    RETURN_IF_FAILED(store_.FindByPhysicalName(itemType, name, item));
    return item->get_Documentation(metadata);
  }

  // Reads the stored item, swaps its documentation and writes the item back through UpdateItem.
  // Nothing is stored if the item refuses the new documentation.
  HRESULT WriteMetadata(const GUID& itemType, TextView name, IPropertySet* metadata) override {
    Item item;
    RETURN_IF_FAILED(store_.FindByPhysicalName(itemType, name, item));
    RETURN_IF_FAILED(item->putref_Documentation(metadata));
    return store_.UpdateItem(*item);
  }

  HRESULT GetContingentValues(TextView className, IUnknown** stream) override {
    RETURN_IF_FAILED(ClearOut(stream));
    String where;
    RETURN_IF_FAILED(FindRowOfClass(className, where));
    SystemRow row;
    RETURN_IF_FAILED(
        store_.Items().SelectFirst({{c_fnCatalogItemsItemContingentValues}, where}, row));
    return Answer(stream, ObjectOf(row.Value(c_fnCatalogItemsItemContingentValues)));
  }

  HRESULT SetContingentValues(TextView className, IMemoryBlobStream* stream) override {
    String where;
    RETURN_IF_FAILED(FindRowOfClass(className, where));
    // A null stream stores a database null, which removes the values. Only this column is named in
    // the update, so the rest of the row stays.
    const Variant blob = stream ? Variant(stream) : Variant::Null();
    return store_.Items().UpdateRow({{c_fnCatalogItemsItemContingentValues, blob}}, where);
  }

  // The schema cache. Only the types are remembered, so there is only a state to keep.

  HRESULT ActivateAllSchemaCaches() override { return Keep(cacheActive_, !cacheDisabled_); }
  HRESULT DeactivateAllSchemaCaches() override { return Keep(cacheActive_, false); }
  HRESULT RefreshAllSchemaCaches() override { return Refresh(); }
  HRESULT IsAnyActiveSchemaCacheStale(VARIANT_BOOL* stale) override { return Answer(stale, false); }

  HRESULT ActivateAllInactiveSchemaCaches(VARIANT_BOOL* activated) override {
    // The answer must come before the activation, which would change the flag it reads. On a new
    // object the first call answers true and the second false; after DisableSchemaCaching it is
    // false.
    RETURN_IF_FAILED(Answer(activated, !cacheActive_ && !cacheDisabled_));
    return ActivateAllSchemaCaches();
  }

  HRESULT DisableSchemaCaching() override {
    cacheDisabled_ = true;
    return DeactivateAllSchemaCaches();
  }

 private:
  // Turns a class name into the condition that picks its row: the name leads to the object id, and
  // an id of 7 gives a clause that compares the object id column with 7. `where` is set only when
  // the lookup succeeds.
  HRESULT FindRowOfClass(TextView className, String& where) {
    int32_t id = -1;
    RETURN_IF_FAILED(GetItemIDs(kDatasetItemType, className, &id, nullptr, nullptr));
    return Keep(where, SqlEquals(c_fnCatalogItemsObjectID, id));
  }

  // Holds the connection to the tables; the two flags below never influence what it returns.
  CatalogStore store_;
  bool cacheActive_ = false;
  bool cacheDisabled_ = false;
};

// The initialiser does the registering; the constant itself is not read here.
const auto kRegistered = RegisterClass<ItemCatalog>(kCatalogClass);

}  // namespace
}  // namespace morvath
