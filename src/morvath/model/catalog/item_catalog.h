#pragma once

#include <vector>

#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/enums/catalog_types.h"
#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IMemoryBlobStream;
struct IPropertySet;
struct IQueryFilter;
struct IWorkspace;

using CatalogItems = std::vector<ICatalogItemPtr>;
using CatalogItemRelationships = std::vector<ICatalogItemRelationshipPtr>;

/// The item catalog of a workspace. It answers the other interfaces of this header.
struct ICatalogDataset : IUnknown {
  static constexpr GUID kId = "{6EE5382F-10D0-43E4-B1D8-4BF29E35D801}"_guid;

  virtual HRESULT get_CatalogID(GUID* id) = 0;
};
using ICatalogDatasetPtr = ComPtr<ICatalogDataset>;

/// Finds catalog items. A lookup of one item fails with kErrorItemNotFound when nothing matches. An
/// item type stands for the types derived from it too; where it is a pointer, null stands for any.
struct ICatalogSearch : IUnknown {
  static constexpr GUID kId = "{8F7733A3-89E6-43B9-BD4A-FB65375E4B85}"_guid;

  virtual HRESULT GetItemByUUID(const GUID& id, ICatalogItem** item) = 0;
  virtual HRESULT GetItemByDatasetID(int32_t id, ICatalogItem** item) = 0;
  virtual HRESULT GetItemByName(const GUID& itemType, TextView name, ICatalogItem** item) = 0;
  virtual HRESULT GetItemByPhysicalName(const GUID& itemType, TextView name,
                                        ICatalogItem** item) = 0;
  virtual HRESULT GetItemByPath(const GUID& itemType, TextView path, ICatalogItem** item) = 0;
  /// The item at `parentPath` that can hold items of `childType`.
  virtual HRESULT GetParentItem(const GUID& childType, TextView parentPath,
                                ICatalogItem** item) = 0;
  virtual HRESULT GetRootFolder(ICatalogItem** folder) = 0;
  virtual HRESULT GetItemsByType(const GUID& itemType, CatalogItems* items) = 0;
  /// The items at the other end of the relationships in which the given item has `role`.
  virtual HRESULT GetRelatedItems(const GUID& id, qeltWorkspaceItemRelationshipRole role,
                                  const GUID& relationshipType, const GUID* itemType,
                                  CatalogItems* items) = 0;
  /// The filter's where clause is over the columns of the table of items.
  virtual HRESULT SearchItems(IQueryFilter* filter, CatalogItems* items) = 0;
  virtual HRESULT GetItemType(const GUID& itemType, ICatalogItemType** type) = 0;
  virtual HRESULT GetRelationship(const GUID& relationshipType, const GUID& originId,
                                  const GUID& destinationId,
                                  ICatalogItemRelationship** relationship) = 0;
};
using ICatalogSearchPtr = ComPtr<ICatalogSearch>;

/// The catalog's own side: opening it, listings that leave no item out, and lookups that need not
/// build an item.
struct ICatalogQuery : IUnknown {
  static constexpr GUID kId = "{B3A1848A-985B-4AEE-BF96-2D6110101B4A}"_guid;

  /// `prefix` begins the names of the catalog's tables. The workspace owns the catalog, which keeps
  /// the pointer uncounted.
  virtual HRESULT Open(IWorkspace* workspace, TextView prefix) = 0;
  /// As Open, for a workspace that shares the schema of `source`.
  virtual HRESULT OpenFrom(IWorkspace* source, IWorkspace* workspace, TextView prefix) = 0;
  /// Write the standard item types and relationship types into a new catalog.
  virtual HRESULT PopulateItemTypes() = 0;
  virtual HRESULT PopulateRelationshipTypes() = 0;
  /// Drops what the catalog remembers of its tables.
  virtual HRESULT Refresh() = 0;
  virtual HRESULT GetAllItemsByType(const GUID& itemType, CatalogItems* items) = 0;
  virtual HRESULT GetAllRelatedItems(const GUID& id, qeltWorkspaceItemRelationshipRole role,
                                     const GUID& relationshipType, const GUID* itemType,
                                     CatalogItems* items) = 0;
  virtual HRESULT SearchAllItems(IQueryFilter* filter, CatalogItems* items) = 0;
  /// The items that an item contains.
  virtual HRESULT GetChildItems(const GUID& id, CatalogItems* items) = 0;
  virtual HRESULT GetRelationships(const GUID& id, qeltWorkspaceItemRelationshipRole role,
                                   const GUID* relationshipType,
                                   CatalogItemRelationships* relationships) = 0;
  virtual HRESULT GetRelatedDatasetIDs(const GUID& id, qeltWorkspaceItemRelationshipRole role,
                                       const GUID& relationshipType, const GUID* itemType,
                                       std::vector<int32_t>* datasetIds) = 0;
  /// Each out pointer may be null.
  virtual HRESULT GetItemIDs(const GUID& itemType, TextView name, int32_t* datasetId, GUID* id,
                             GUID* foundType) = 0;
  virtual HRESULT GetItemName(const GUID& id, BSTR* name) = 0;
  /// The name of the item that holds the named one through a relationship of the given type.
  virtual HRESULT GetContainerName(TextView name, const GUID& itemType,
                                   const GUID& relationshipType, BSTR* containerName) = 0;
  virtual HRESULT GetDatasetTypesPresent(std::vector<qeltDatasetType>* types) = 0;
  /// The where clause that selects the items of a name.
  virtual HRESULT GetNameWhereClause(TextView name, BSTR* whereClause) = 0;
  /// A stream, or null when none is stored for the class.
  virtual HRESULT GetContingentValues(TextView className, IUnknown** stream) = 0;
  virtual HRESULT SetContingentValues(TextView className, IMemoryBlobStream* stream) = 0;
};
using ICatalogQueryPtr = ComPtr<ICatalogQuery>;

struct ICatalogEdit : IUnknown {
  static constexpr GUID kId = "{08638295-2605-4CD4-8DC7-FF95ABEAD6FA}"_guid;

  /// Adds the item inside a container. `stored`, which may be null, has the ids that it was given.
  virtual HRESULT AddItem(ICatalogItem* item, const GUID& containerId, ICatalogItem** stored) = 0;
  virtual HRESULT DeleteItem(const GUID& id) = 0;
  virtual HRESULT UpdateItem(ICatalogItem* item) = 0;
  virtual HRESULT AddRelationship(ICatalogItemRelationship* relationship,
                                  ICatalogItemRelationship** stored) = 0;
  virtual HRESULT DeleteRelationship(const GUID& id) = 0;
  virtual HRESULT UpdateRelationship(ICatalogItemRelationship* relationship) = 0;
};
using ICatalogEditPtr = ComPtr<ICatalogEdit>;

struct ICatalogTypeEdit : IUnknown {
  static constexpr GUID kId = "{DEB5A54B-9DB4-4496-8D9D-0CC378362918}"_guid;

  virtual HRESULT CreateItemType(TextView name, const GUID& itemType, const GUID& parentType) = 0;
};
using ICatalogTypeEditPtr = ComPtr<ICatalogTypeEdit>;

/// The user metadata of catalog items.
struct ICatalogMetadata : IUnknown {
  static constexpr GUID kId = "{68717B74-DE75-47B8-8C5C-9C8EF98E8217}"_guid;

  virtual HRESULT ReadMetadata(const GUID& itemType, TextView name, IPropertySet** metadata) = 0;
  virtual HRESULT WriteMetadata(const GUID& itemType, TextView name, IPropertySet* metadata) = 0;
};
using ICatalogMetadataPtr = ComPtr<ICatalogMetadata>;

/// The catalog's counterpart of IWorkspaceSchemaCacheImpl.
struct ICatalogSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{C4F1AC55-ABB5-4FA2-9E2C-DDF096984D62}"_guid;

  virtual HRESULT ActivateAllSchemaCaches() = 0;
  virtual HRESULT DeactivateAllSchemaCaches() = 0;
  virtual HRESULT RefreshAllSchemaCaches() = 0;
  virtual HRESULT IsAnyActiveSchemaCacheStale(VARIANT_BOOL* stale) = 0;
  virtual HRESULT ActivateAllInactiveSchemaCaches(VARIANT_BOOL* activated) = 0;
  virtual HRESULT DisableSchemaCaching() = 0;
};
using ICatalogSchemaCacheImplPtr = ComPtr<ICatalogSchemaCacheImpl>;

}  // namespace morvath
