#include "morvath/components/catalog/catalog_store.h"

#include <algorithm>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/model/names/catalog_columns.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

using KivCatalogUtil::FalseIfNotFound;

constexpr TextView kRootPath = u"\\";

/// Both tables of rows call their two ids the same.
constexpr TextView kRowId = c_fnCatalogItemsObjectID;
constexpr TextView kUuid = c_fnCatalogItemsUUID;

template <class Object, class Accept>
HRESULT Select(SystemTable table, ColumnList columns, TextView where,
               std::vector<ComPtr<Object>>& objects, Accept accept) {
  std::map<int32_t, ComPtr<Object>> inOrder;
  RETURN_IF_FAILED(table.Select({std::move(columns), where}, [&](const SystemRow& row) {
    if (accept(row)) inOrder.emplace(row.Int(kRowId), MakeObject<Object>(row));
  }));
  for (const auto& [rowId, object] : inOrder) objects.push_back(object);
  return S_OK;
}

template <class Object, class Accept>
HRESULT First(const std::vector<ComPtr<Object>>& objects, ComPtr<Object>& first, Accept accept) {
  const auto found = std::ranges::find_if(objects, accept);
  first = found == objects.end() ? nullptr : *found;
  return first ? S_OK : kErrorItemNotFound;
}

HRESULT NotFoundIfFalse(HRESULT result) { return result == S_FALSE ? kErrorItemNotFound : result; }

/// The columns that releases after the catalog's first added to the table of items. A catalog that
/// has not been upgraded lacks them.
constexpr TextView kLaterItemColumns[] = {
    c_fnCatalogItemsDatasetSubtype1, c_fnCatalogItemsDatasetSubtype2, c_fnCatalogItemsDatasetInfo1,
    c_fnCatalogItemsDatasetInfo2};

/// The fields of the rows that a query of the table gives; none need to be read.
HRESULT ReadFieldsOf(IWorkspace* workspace, TextView table, IFields** fields) {
  const IFeatureWorkspacePtr opener(workspace);
  if (!opener) return E_NOINTERFACE;
  IQueryDefPtr query;
  RETURN_IF_FAILED(opener->CreateQueryDef(&query));
  RETURN_IF_FAILED(query->put_Tables(table));
  RETURN_IF_FAILED(query->put_SubFields(u"*"));
  RETURN_IF_FAILED(query->put_WhereClause(u"1 = 0"));
  ICursorPtr cursor;
  RETURN_IF_FAILED(query->Evaluate(&cursor));
  return cursor->get_Fields(fields);
}

/// Storage chooses a new row's ids, so ours are put in their place afterwards.
HRESULT InsertWithIds(SystemTable table, const ColumnValues& values, const GUID& id,
                      int32_t rowId) {
  int32_t chosen = -1;
  RETURN_IF_FAILED(table.Insert(values, &chosen));
  return table.Update({{kUuid, GuidToText(id)}, {kRowId, rowId > 0 ? Variant(rowId) : Variant()}},
                      SqlEquals(kRowId, chosen));
}

}  // namespace

String SqlEquals(TextView column, const GUID& id) { return SqlEquals(column, GuidToText(id)); }

HRESULT CatalogStore::Open(IWorkspace* workspace) {
  if (!workspace) return E_INVALIDARG;
  workspace_ = WeakPtr<IWorkspace>(workspace);
  RETURN_IF_FAILED(Items().HasRow({{kRowId}, SqlEquals(kRowId, 1)}));
  return Refresh();
}

HRESULT CatalogStore::Refresh() {
  RETURN_IF_FAILED(ReadItemColumns());
  return ReadItemTypes();
}

HRESULT CatalogStore::ReadItemColumns() {
  IFieldsPtr fields;
  RETURN_IF_FAILED(ReadFieldsOf(Workspace(), Items().Name(), &fields));
  std::vector<String> absent;
  for (const TextView column : kLaterItemColumns) {
    if (!FieldNamed(fields, column)) absent.emplace_back(column);
  }
  absentItemColumns_ = std::move(absent);
  return S_OK;
}

bool CatalogStore::HasItemColumn(TextView column) const {
  return std::ranges::none_of(absentItemColumns_,
                              [&](const String& absent) { return EqualsNoCase(absent, column); });
}

ColumnList CatalogStore::ItemColumns() const {
  ColumnList columns = CatalogItem::Columns();
  std::erase_if(columns, [&](const String& column) { return !HasItemColumn(column); });
  return columns;
}

HRESULT CatalogStore::ItemValuesToStore(CatalogItem& item, ColumnValues& values) const {
  RETURN_IF_FAILED(item.ValuesToStore(values));
  std::erase_if(values, [&](const ColumnValue& value) { return !HasItemColumn(value.column); });
  return S_OK;
}

SystemTable CatalogStore::Items() const { return {Workspace(), c_tnCatalogItems}; }

SystemTable CatalogStore::Relationships() const { return {Workspace(), c_tnCatalogRelationships}; }

HRESULT CatalogStore::Atomically(const std::function<HRESULT()>& work) const {
  KivCoreUtil::AutoTransaction transaction{ITransactionsPtr(Workspace())};
  RETURN_IF_FAILED(transaction.Start());
  RETURN_IF_FAILED(AsOneStep(Workspace(), work));
  RETURN_IF_FAILED(transaction.Commit());
  return S_OK;
}

// Types

HRESULT CatalogStore::ReadItemTypes() {
  std::map<GUID, GUID> parents;
  RETURN_IF_FAILED(SystemTable(Workspace(), c_tnCatalogItemTypes)
                       .Select({{c_fnCatalogItemTypesUUID, c_fnCatalogItemTypesParentTypeID}},
                               [&](const SystemRow& row) {
                                 parents[GuidIn(row, c_fnCatalogItemTypesUUID)] =
                                     GuidIn(row, c_fnCatalogItemTypesParentTypeID);
                               }));
  // Searches must work also in a catalog of an early release, which lacks some parent types.
  for (const auto& type : KivCatalogUtil::StandardItemTypes()) parents[type.id] = type.parent;
  parentTypes_ = std::move(parents);
  return S_OK;
}

bool CatalogStore::IsOfType(GUID actual, const GUID& wanted) const {
  // The count ends the walk in a table whose types are their own ancestors.
  for (size_t steps = 0; actual != GUID_NULL && steps <= parentTypes_.size(); ++steps) {
    if (actual == wanted) return true;
    const auto parent = parentTypes_.find(actual);
    actual = parent == parentTypes_.end() ? GUID_NULL : parent->second;
  }
  return false;
}

HRESULT CatalogStore::HasItemType(const GUID& type) {
  return SystemTable(Workspace(), c_tnCatalogItemTypes)
      .HasRow({{c_fnCatalogItemTypesUUID}, SqlEquals(c_fnCatalogItemTypesUUID, type)});
}

HRESULT CatalogStore::AddItemType(TextView name, const GUID& type, const GUID& parent) {
  if (name.empty() || type == GUID_NULL) return E_INVALIDARG;
  RETURN_IF_FAILED(SystemTable(Workspace(), c_tnCatalogItemTypes)
                       .Insert({{c_fnCatalogItemTypesUUID, GuidToText(type)},
                                {c_fnCatalogItemTypesParentTypeID, GuidToText(parent)},
                                {c_fnCatalogItemTypesName, name}}));
  parentTypes_.emplace(type, parent);
  return S_OK;
}

HRESULT CatalogStore::AddStandardRelationshipTypes() {
  SystemTable table(Workspace(), c_tnCatalogRelationshipTypes);
  for (const auto& type : KivCatalogUtil::StandardRelationshipTypes()) {
    RETURN_IF_FAILED(table.Insert({
        {c_fnCatalogRelationshipTypesUUID, GuidToText(type.id)},
        {c_fnCatalogRelationshipTypesOriginItemTypeID, GuidToText(type.originType)},
        {c_fnCatalogRelationshipTypesDestItemTypeID, GuidToText(type.destinationType)},
        {c_fnCatalogRelationshipTypesName, type.name},
        {c_fnCatalogRelationshipTypesIsContainment, int16_t{type.isContainment}},
    }));
  }
  return S_OK;
}

// Finding items

HRESULT CatalogStore::SelectItems(TextView where, const GUID* type,
                                  std::vector<Item>& items) const {
  return Select(Items(), ItemColumns(), where, items, [&](const SystemRow& row) {
    return !type || IsOfType(GuidIn(row, c_fnCatalogItemsType), *type);
  });
}

HRESULT CatalogStore::SelectItemsOfType(const GUID& type, std::vector<Item>& items) const {
  String types = Format(u"'%s'", type);
  for (const auto& [each, parent] : parentTypes_) {
    if (IsOfType(parent, type)) AppendFormat(types, u",'%s'", each);
  }
  return SelectItems(Format(u"%s IN (%s)", c_fnCatalogItemsType, types), nullptr, items);
}

HRESULT CatalogStore::FindItem(TextView where, const GUID* type, Item& item) const {
  std::vector<Item> found;
  RETURN_IF_FAILED(SelectItems(where, type, found));
  return First(found, item, [](const Item&) { return true; });
}

HRESULT CatalogStore::FindItem(const GUID& id, Item& item) const {
  return FindItem(SqlEquals(kUuid, id), nullptr, item);
}

HRESULT CatalogStore::FindByPhysicalName(const GUID& type, TextView name, Item& item) const {
  return FindItem(Items().EqualsFolded(c_fnCatalogItemsPhysicalName, name), &type, item);
}

// Only the physical name is indexed. It is nearly always the name, so it is tried first.

HRESULT CatalogStore::FindByName(const GUID& type, TextView name, Item& item) const {
  RETURN_IF_FAILED(FalseIfNotFound(FindByPhysicalName(type, name, item)));
  if (item && EqualsNoCase(item->Name(), name)) return S_OK;
  return FindItem(Items().EqualsFolded(c_fnCatalogItemsName, name), &type, item);
}

HRESULT CatalogStore::FindByPath(const GUID& type, TextView path, Item& item) const {
  if (path == kRootPath) {
    const String isFolder = SqlEquals(c_fnCatalogItemsType, kFolderItemType);
    return FindItem(SqlAnd({isFolder, SqlEquals(c_fnCatalogItemsPath, path)}), &type, item);
  }
  RETURN_IF_FAILED(FalseIfNotFound(FindByPhysicalName(type, GPCatalogPath(path).GetFile(), item)));
  if (item && EqualsNoCase(item->Path(), path)) return S_OK;
  return FindItem(Items().EqualsFolded(c_fnCatalogItemsPath, path), &type, item);
}

HRESULT CatalogStore::FindContainer(TextView path, Item& item) const {
  if (path.empty() || path == kRootPath) return FindByPath(kFolderItemType, kRootPath, item);
  const HRESULT found = FindByPath(kFeatureDatasetItemType, path, item);
  return found == kErrorItemNotFound ? FindByPath(kFolderItemType, path, item) : found;
}

// Changing items

HRESULT CatalogStore::ChooseContainer(const CatalogItem& item, const GUID& containerId,
                                      Item& container) const {
  if (containerId == kPathlessContainerId) return S_OK;
  if (containerId != GUID_NULL) return FindItem(containerId, container);
  if (item.Path().empty() || item.Path() == kRootPath) return S_OK;
  return FalseIfNotFound(FindContainer(GPCatalogPath(item.Path()).GetPath(false), container));
}

HRESULT CatalogStore::CheckPathIsFree(const CatalogItem& item) const {
  if (item.Path().empty()) return S_OK;
  std::vector<Item> namesakes;
  RETURN_IF_FAILED(
      SelectItems(Items().EqualsFolded(c_fnCatalogItemsPhysicalName, item.PhysicalName()),
                  &item.Type(), namesakes));
  const bool isTaken = std::ranges::any_of(namesakes, [&](const Item& other) {
    return other->Id() != item.Id() && EqualsNoCase(other->Path(), item.Path());
  });
  return isTaken ? FdaCoreUtil::ChainError(kErrorDuplicateName, ICatalogEdit::kId, item.Path())
                 : S_OK;
}

HRESULT CatalogStore::Contain(const CatalogItem& container, const GUID& itemId) {
  for (const auto& type : KivCatalogUtil::StandardRelationshipTypes()) {
    if (!type.isContainment || type.originType != container.Type()) continue;
    const auto containment = MakeObject<CatalogItemRelationship>();
    containment->put_OriginID(container.Id());
    containment->put_DestinationID(itemId);
    containment->put_Type(type.id);
    return Relationships().Insert(containment->ValuesToStore());
  }
  return FdaCoreUtil::ChainError(kErrorItemRelationshipsInvalid, ICatalogEdit::kId,
                                 Format(u"%s can't hold other items.", container.Name()));
}

HRESULT CatalogStore::InsertItem(CatalogItem& item, const GUID& id) {
  RETURN_IF_FAILED(CheckPathIsFree(item));
  ColumnValues values;
  RETURN_IF_FAILED(ItemValuesToStore(item, values));
  return InsertWithIds(Items(), values, id, item.DatasetId());
}

HRESULT CatalogStore::AddItem(CatalogItem& item, const GUID& containerId, Item& stored) {
  if (item.Type() == GUID_NULL) return E_INVALIDARG;
  const GUID id = item.Id() == GUID_NULL ? NewGuid() : item.Id();
  return Atomically([&] {
    Item container;
    RETURN_IF_FAILED(ChooseContainer(item, containerId, container));
    if (container && item.Path().empty() && !container->Path().empty()) {
      item.put_Path(KivCoreUtil::MakePath(container->Path(), item.Name()));
    }
    RETURN_IF_FAILED(InsertItem(item, id));
    if (container) RETURN_IF_FAILED(Contain(*container, id));
    return FindItem(id, stored);
  });
}

HRESULT CatalogStore::UpdateItem(CatalogItem& item) {
  RETURN_IF_FAILED(CheckPathIsFree(item));
  ColumnValues values;
  RETURN_IF_FAILED(ItemValuesToStore(item, values));
  return NotFoundIfFalse(Items().UpdateRow(values, SqlEquals(kUuid, item.Id())));
}

HRESULT CatalogStore::DeleteItem(const GUID& id) {
  return Atomically([&] {
    RETURN_IF_FAILED(NotFoundIfFalse(Items().HasRow({{kUuid}, SqlEquals(kUuid, id)})));
    // The dataset items of a replica belong to it alone, and nothing finds them once it is gone.
    for (const GUID& dependents :
         {kReplicaDatasetInReplicaRelationship, kSyncDatasetInSyncReplicaRelationship}) {
      std::vector<Item> owned;
      RETURN_IF_FAILED(SelectRelated(id, qeltWIRROrigin, dependents, nullptr, owned));
      for (const Item& item : owned) RETURN_IF_FAILED(DeleteItem(item->Id()));
    }
    RETURN_IF_FAILED(Relationships().Delete(SqlEquals(c_fnCatalogRelationshipsOriginID, id)));
    RETURN_IF_FAILED(Relationships().Delete(SqlEquals(c_fnCatalogRelationshipsDestID, id)));
    return Items().Delete(SqlEquals(kUuid, id));
  });
}

// Relationships

HRESULT CatalogStore::SelectRelationships(const GUID& itemId,
                                          qeltWorkspaceItemRelationshipRole role, const GUID* type,
                                          std::vector<Relationship>& relationships) const {
  const String from = SqlEquals(c_fnCatalogRelationshipsOriginID, itemId);
  const String to = SqlEquals(c_fnCatalogRelationshipsDestID, itemId);
  const String where = role == qeltWIRROrigin        ? from
                       : role == qeltWIRRDestination ? to
                                                     : Format(u"%s OR %s", from, to);
  return Select(Relationships(), CatalogItemRelationship::Columns(), where, relationships,
                [&](const SystemRow& row) {
                  return !type || GuidIn(row, c_fnCatalogRelationshipsType) == *type;
                });
}

HRESULT CatalogStore::SelectRelated(const GUID& itemId, qeltWorkspaceItemRelationshipRole role,
                                    const GUID& relationshipType, const GUID* itemType,
                                    std::vector<Item>& items) const {
  std::vector<Relationship> relationships;
  RETURN_IF_FAILED(SelectRelationships(itemId, role, &relationshipType, relationships));
  for (const Relationship& link : relationships) {
    const GUID& other = link->Origin() == itemId ? link->Destination() : link->Origin();
    RETURN_IF_FAILED(SelectItems(SqlEquals(kUuid, other), itemType, items));
  }
  return S_OK;
}

HRESULT CatalogStore::FindRelationship(const GUID& type, const GUID& origin,
                                       const GUID& destination, Relationship& relationship) const {
  std::vector<Relationship> candidates;
  RETURN_IF_FAILED(SelectRelationships(destination, qeltWIRRDestination, &type, candidates));
  return First(candidates, relationship,
               [&](const Relationship& link) { return link->Origin() == origin; });
}

HRESULT CatalogStore::AddRelationship(const CatalogItemRelationship& relationship,
                                      Relationship& stored) {
  if (relationship.Type() == GUID_NULL) return E_INVALIDARG;
  const auto find = [&] {
    return FindRelationship(relationship.Type(), relationship.Origin(), relationship.Destination(),
                            stored);
  };
  if (const HRESULT found = find(); found != kErrorItemNotFound) return found;

  for (const GUID& end : {relationship.Origin(), relationship.Destination()}) {
    RETURN_IF_FAILED(NotFoundIfFalse(Items().HasRow({{kUuid}, SqlEquals(kUuid, end)})));
  }
  RETURN_IF_FAILED(Relationships().Insert(relationship.ValuesToStore()));
  return find();
}

HRESULT CatalogStore::UpdateRelationship(const CatalogItemRelationship& relationship) {
  return NotFoundIfFalse(
      Relationships().UpdateRow(relationship.ValuesToStore(), SqlEquals(kUuid, relationship.Id())));
}

HRESULT CatalogStore::DeleteRelationship(const GUID& id) {
  RETURN_IF_FAILED(NotFoundIfFalse(Relationships().HasRow({{kUuid}, SqlEquals(kUuid, id)})));
  return Relationships().Delete(SqlEquals(kUuid, id));
}

}  // namespace morvath
