/*
 * Declares three interfaces for working with a workspace through its items: one changes the
 * contents, one searches them, and one converts between datasets, data elements and items.
 * IWorkspaceItem links them: a search yields items, which can then be updated, deleted, related to
 * each other or turned into datasets. Folders are addressed by path, while domains and datasets
 * are changed through the objects that describe them.
 */
#pragma once

#include "morvath/model/enums/catalog_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataElement;
struct IDataset;
struct IEnumWorkspaceItem;
struct IEnumWorkspaceItemRelationship;
struct IGPDomain;
struct IGPValue;
struct IQueryFilter;
struct IWorkspaceItem;
struct IWorkspaceItemRelationship;
struct IXMLSerialize;

/// Changes what a workspace with an item catalog holds.
struct IManageWorkspaceContents : IUnknown {
  static constexpr GUID kId = "{EB556D27-DC25-5F6F-93B6-820F0FDA4220}"_guid;

  // The new item comes back in a separate object, so use `created` rather than `item` for what
  // follows.
  virtual HRESULT CreateWorkspaceItem(IWorkspaceItem* item, IWorkspaceItem** created) = 0;
  virtual HRESULT UpdateWorkspaceItem(IWorkspaceItem* item) = 0;
  virtual HRESULT DeleteWorkspaceItem(IWorkspaceItem* item) = 0;
  // The order of the two items matters: the relationship has a direction, and
  // GetRelatedWorkspaceItems later asks for a role in it.
  virtual HRESULT CreateItemRelationship(IWorkspaceItem* origin, IWorkspaceItem* destination,
                                         qeltWorkspaceItemRelationshipType type,
                                         IXMLSerialize* attributes,
                                         IWorkspaceItemRelationship** relationship) = 0;
  virtual HRESULT DeleteItemRelationship(IWorkspaceItemRelationship* relationship) = 0;
  virtual HRESULT CreateFolder(TextView path, IWorkspaceItem** folder) = 0;
  virtual HRESULT DeleteFolder(TextView path) = 0;
  virtual HRESULT CreateDomain(IGPDomain* domain, IWorkspaceItem** item) = 0;
  // No item or id is passed, so the domain to change has to be identified from what `domain`
  // itself carries; DeleteDomain works the same way.
  virtual HRESULT UpdateDomain(IGPDomain* domain) = 0;
  virtual HRESULT DeleteDomain(IGPDomain* domain) = 0;
  /// `stored` is the element as the catalog keeps it.
  virtual HRESULT CreateDataset(IDataElement* element, TextView configKeyword,
                                IDataElement** stored) = 0;
  // Returns no stored element, unlike CreateDataset, so a caller that needs the catalog's form has
  // to fetch it again.
  virtual HRESULT UpdateDataset(IDataElement* element) = 0;
  virtual HRESULT DeleteDataset(IDataElement* element) = 0;
};
using IManageWorkspaceContentsPtr = ComPtr<IManageWorkspaceContents>;

struct ISearchWorkspaceContents : IUnknown {
  static constexpr GUID kId = "{6E066309-51B1-5217-9981-65047DCB190D}"_guid;

  /// S_FALSE and null when no item has the path.
  virtual HRESULT GetWorkspaceItemByPath(TextView path, IWorkspaceItem** item) = 0;
  // The S_FALSE result is promised for the lookup by path only, so check both the result and the
  // pointer here.
  virtual HRESULT GetWorkspaceItemByID(const GUID& id, IWorkspaceItem** item) = 0;
  virtual HRESULT GetFolderContents(TextView path, IEnumWorkspaceItem** items) = 0;
  // VARIANT_TRUE is -1, not 1, so compare the answer with VARIANT_FALSE. Children of every kind
  // count here, while HasChildFolders asks about folders alone.
  virtual HRESULT HasChildren(TextView path, VARIANT_BOOL* hasChildren) = 0;
  virtual HRESULT HasChildFolders(TextView path, VARIANT_BOOL* hasFolders) = 0;
  virtual HRESULT SearchWorkspaceItems(IQueryFilter* filter, IEnumWorkspaceItem** items) = 0;
  virtual HRESULT GetWorkspaceItemsByType(qeltWorkspaceItemType type,
                                          IEnumWorkspaceItem** items) = 0;
  // Yields the links themselves, which DeleteItemRelationship takes; GetRelatedWorkspaceItems
  // yields the items that they lead to.
  virtual HRESULT GetItemRelationships(IWorkspaceItem* item,
                                       IEnumWorkspaceItemRelationship** relationships) = 0;
  virtual HRESULT GetItemRelationshipsByType(IWorkspaceItem* item,
                                             qeltWorkspaceItemRelationshipType type,
                                             IEnumWorkspaceItemRelationship** relationships) = 0;
  // The type alone does not say which end `item` is on, so `role` is needed to pick the direction.
  virtual HRESULT GetRelatedWorkspaceItems(IWorkspaceItem* item,
                                           qeltWorkspaceItemRelationshipType type,
                                           qeltWorkspaceItemRelationshipRole role,
                                           IEnumWorkspaceItem** items) = 0;
};
using ISearchWorkspaceContentsPtr = ComPtr<ISearchWorkspaceContents>;

/// Converts between datasets, data elements and workspace items.
struct IWorkspaceContentsHelper : IUnknown {
  static constexpr GUID kId = "{77A4DA64-6BEC-5187-A839-0D745ACDD74D}"_guid;

  virtual HRESULT GetDataElementFromDataset(IDataset* dataset, IDataElement** element) = 0;
  virtual HRESULT GetDatasetFromDataElement(IDataElement* element, IDataset** dataset) = 0;
  // Goes from path to dataset in one call, without the caller handling the item between them.
  virtual HRESULT GetDatasetFromPath(TextView path, IDataset** dataset) = 0;
  virtual HRESULT GetDatasetFromWorkspaceItem(IWorkspaceItem* item, IDataset** dataset) = 0;
  virtual HRESULT GetWorkspaceItemFromDataset(IDataset* dataset, IWorkspaceItem** item) = 0;
  virtual HRESULT GetWorkspaceItemFromValue(IGPValue* value, IWorkspaceItem** item) = 0;
  // Gives only the definition, as an IGPValue; use
  // ISearchWorkspaceContents::GetWorkspaceItemByPath when the item itself is needed.
  virtual HRESULT GetWorkspaceItemDefinitionFromPath(TextView path, IGPValue** definition) = 0;
};
using IWorkspaceContentsHelperPtr = ComPtr<IWorkspaceContentsHelper>;

}  // namespace morvath
