/*
 * Declares two interfaces between a workspace and its item catalog. Through one, a caller reaches
 * the catalog or adds an item to it from a data element; through the other, it has a storage
 * module create the dataset together with its item. New objects come back through out pointers,
 * whose references the caller releases.
 */
#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICatalogDataset;
struct ICatalogItem;
struct IDataElement;
struct IFeatureClass;
struct IFeatureDataset;
struct IName;
struct IRelationshipClass;
struct ITable;
struct IWorkspaceItem;

/// The way from a workspace to its item catalog.
struct IWorkspaceCatalogManagerImpl : IUnknown {
  static constexpr GUID kId = "{4EF22531-6417-4E59-9664-BF241B4B3CF2}"_guid;

  virtual HRESULT get_VornastCatalog(ICatalogDataset** catalog) = 0;
  // Gives back the catalog item; the methods of ICatalogWorkspaceImpl that take an element give
  // back the dataset instead.
  virtual HRESULT AddDataElementToCatalog(IDataElement* element, TextView name,
                                          VARIANT_BOOL visible, const GUID& parentId,
                                          IWorkspaceItem** item) = 0;
};
using IWorkspaceCatalogManagerImplPtr = ComPtr<IWorkspaceCatalogManagerImpl>;

/// How a storage module creates a dataset, and its catalog item, from a data element. `name` is
/// free in the workspace and holds over the element's own.
struct ICatalogWorkspaceImpl : IUnknown {
  static constexpr GUID kId = "{6C2E20FF-BE34-4BDA-9C4F-858E13258755}"_guid;

  virtual HRESULT CreateFeatureDatasetFromElement(IDataElement* element, TextView name,
                                                  VARIANT_BOOL visible,
                                                  IFeatureDataset** dataset) = 0;
  // Takes a parent id, as relationship classes do, while feature datasets and tables are created
  // without one.
  virtual HRESULT CreateFeatureClassFromElement(IDataElement* element, TextView name,
                                                VARIANT_BOOL visible, const GUID& parentId,
                                                IFeatureClass** featureClass) = 0;
  virtual HRESULT CreateTableFromElement(IDataElement* element, TextView name, VARIANT_BOOL visible,
                                         ITable** table) = 0;
  virtual HRESULT CreateRelationshipClassFromElement(IDataElement* element, TextView name,
                                                     VARIANT_BOOL visible, const GUID& parentId,
                                                     IRelationshipClass** relationshipClass) = 0;
  // Wants the item itself, so a caller that has only an id looks it up first, for instance with
  // ICatalogSearch::GetItemByUUID.
  virtual HRESULT GetNameObjectEx(ICatalogItem* item, IName** name) = 0;
};
using ICatalogWorkspaceImplPtr = ComPtr<ICatalogWorkspaceImpl>;

}  // namespace morvath
