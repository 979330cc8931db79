#pragma once

// The types of catalog items and of their relationships, and the enumerators that stand for them.

#include <span>

#include "morvath/model/enums/catalog_types.h"
#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataElement;
struct IDataset;

namespace KivCatalogUtil {

struct ItemType {
  GUID id;
  GUID parent;
  TextView name;
  qeltDatasetType datasetType = qeltDTNone;
  qeltWorkspaceItemType itemType = qeltWITUnknown;
};

struct RelationshipType {
  GUID id;
  qeltWorkspaceItemRelationshipType value;
  TextView name;
  GUID originType;
  GUID destinationType;
  bool isContainment = false;
};

std::span<const ItemType> StandardItemTypes();
std::span<const RelationshipType> StandardRelationshipTypes();

/// Null for a type that is not a standard one.
const ItemType* FindItemType(const GUID& id);

// The null GUID for what has no type.
GUID CatalogTypeGUID(qeltDatasetType type);
GUID CatalogTypeGUID(IDataset* dataset);
GUID CatalogTypeGUID(IDataElement* element);
GUID CatalogTypeGUID(qeltWorkspaceItemType type);
GUID CatalogTypeGUID(qeltWorkspaceItemRelationshipType type);

/// The replicas' types are refused; any other that is no dataset's gives qeltDTNone with S_OK.
HRESULT DatasetTypeFromCatalogType(const GUID& itemType, qeltDatasetType& type);

/// E_UNEXPECTED for a type that is no dataset's.
HRESULT DatasetTypeFromWorkspaceItemType(qeltWorkspaceItemType itemType, qeltDatasetType& type);

/// Always S_OK; an unknown type gives qeltWIRTUnknown.
HRESULT RelationshipTypeFromCatalogRelationshipType(const GUID& id,
                                                    qeltWorkspaceItemRelationshipType& type);

}  // namespace KivCatalogUtil
}  // namespace morvath
