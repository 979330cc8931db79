#pragma once

#include <functional>
#include <map>
#include <vector>

#include "morvath/components/catalog/catalog_item.h"
#include "morvath/model/enums/catalog_types.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/weak_ptr.h"

namespace morvath {

/// The four tables of an item catalog, reached through the workspace's own interfaces.
///
/// Each query has a single selective term and the rest is filtered here, so that no database is
/// tempted by the index on the type. Lists are in the order in which the rows were added.
class CatalogStore {
 public:
  using Item = ComPtr<CatalogItem>;
  using Relationship = ComPtr<CatalogItemRelationship>;

  /// Fails when the workspace has no table of items.
  HRESULT Open(IWorkspace* workspace);
  /// Reads again which columns the table of items has and what the types derive from, after an
  /// upgrade changed them or a rollback took a change back.
  HRESULT Refresh();
  IWorkspace* Workspace() const { return workspace_.Get(); }
  SystemTable Items() const;
  SystemTable Relationships() const;

  // Types. One stands for its descendants too, and the null GUID for none.

  HRESULT AddItemType(TextView name, const GUID& type, const GUID& parent);
  HRESULT AddStandardRelationshipTypes();
  /// S_FALSE when the catalog does not list the type.
  HRESULT HasItemType(const GUID& type);
  HRESULT ReadItemTypes();
  bool IsOfType(GUID actual, const GUID& wanted) const;

  // Items. A lookup of one fails with kErrorItemNotFound.

  /// A null `type` stands for any.
  HRESULT SelectItems(TextView where, const GUID* type, std::vector<Item>& items) const;
  HRESULT SelectItemsOfType(const GUID& type, std::vector<Item>& items) const;
  HRESULT FindItem(TextView where, const GUID* type, Item& item) const;
  HRESULT FindItem(const GUID& id, Item& item) const;
  HRESULT FindByPhysicalName(const GUID& type, TextView name, Item& item) const;
  HRESULT FindByName(const GUID& type, TextView name, Item& item) const;
  HRESULT FindByPath(const GUID& type, TextView path, Item& item) const;
  /// The folder or feature dataset at `path`.
  HRESULT FindContainer(TextView path, Item& item) const;
  /// The container may be kPathlessContainerId, or null to let the item's path decide.
  HRESULT AddItem(CatalogItem& item, const GUID& containerId, Item& stored);
  HRESULT UpdateItem(CatalogItem& item);
  /// Its relationships go with it.
  HRESULT DeleteItem(const GUID& id);

  // Relationships

  HRESULT SelectRelationships(const GUID& itemId, qeltWorkspaceItemRelationshipRole role,
                              const GUID* type, std::vector<Relationship>& relationships) const;
  HRESULT SelectRelated(const GUID& itemId, qeltWorkspaceItemRelationshipRole role,
                        const GUID& relationshipType, const GUID* itemType,
                        std::vector<Item>& items) const;
  HRESULT FindRelationship(const GUID& type, const GUID& origin, const GUID& destination,
                           Relationship& relationship) const;
  /// Gives the stored one when the two items are related so already.
  HRESULT AddRelationship(const CatalogItemRelationship& relationship, Relationship& stored);
  HRESULT UpdateRelationship(const CatalogItemRelationship& relationship);
  HRESULT DeleteRelationship(const GUID& id);

  /// Runs `work` in a transaction, unless the caller has one open. Either way a failure takes back
  /// what `work` wrote, and nothing else.
  HRESULT Atomically(const std::function<HRESULT()>& work) const;

 private:
  HRESULT ReadItemColumns();
  /// False for a column that a catalog of an early release lacks.
  bool HasItemColumn(TextView column) const;
  ColumnList ItemColumns() const;
  /// What the item has to store, in the columns that the table has.
  HRESULT ItemValuesToStore(CatalogItem& item, ColumnValues& values) const;

  HRESULT ChooseContainer(const CatalogItem& item, const GUID& containerId, Item& container) const;
  HRESULT CheckPathIsFree(const CatalogItem& item) const;
  HRESULT InsertItem(CatalogItem& item, const GUID& id);
  HRESULT Contain(const CatalogItem& container, const GUID& itemId);

  WeakPtr<IWorkspace> workspace_;
  std::map<GUID, GUID> parentTypes_;
  std::vector<String> absentItemColumns_;
};

/// The term of a where clause that finds an id.
String SqlEquals(TextView column, const GUID& id);

}  // namespace morvath
