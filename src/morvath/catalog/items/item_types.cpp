/*
 * Two constant tables describe the standard item types and relationship types of the catalog, and
 * the functions here translate between their GUIDs and the enumerators that stand for them. Each
 * translation is a linear search of one table by one column, done by Find, and the answer is
 * another column of the row found. The CatalogTypeGUID overloads go from enumerator to GUID and
 * answer GUID_NULL when nothing fits; the three functions at the end go towards enumerators and
 * report through an HRESULT and an out parameter. The tables are constant, so the lookups share no
 * changing state and can be called in any order.
 */
#include "morvath/catalog/items/item_types.h"

#include <algorithm>

#include "morvath/core/values/getters.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/workspace/dataset.h"

namespace morvath::KivCatalogUtil {
namespace {

// Columns are id, parent, name, dataset type and workspace item type. A row that stops early takes
// the defaults qeltDTNone and qeltWITUnknown, so those two values occur in many rows and can't
// serve as search keys. A parent that isn't GUID_NULL has its own row further up: Table leads to
// Abstract Table, then to Dataset, whose parent is GUID_NULL. The rows of dataset types 35 and 37
// have a dataset type but no workspace item type, so they can be found by the first and not by the
// second.
constexpr ItemType kItemTypes[] = {
    {kFolderItemType, GUID_NULL, u"Folder", qeltDTNone, qeltWITFolder},
    {kWorkspaceItemType, GUID_NULL, u"Workspace", qeltDTContainer, qeltWITWorkspace},
    {kWorkspaceExtensionItemType, GUID_NULL, u"Workspace Extension"},
    {kDatasetItemType, GUID_NULL, u"Dataset"},
    {kDomainItemType, GUID_NULL, u"Domain"},
    {kRangeDomainItemType, kDomainItemType, u"Range Domain", qeltDTNone, qeltWITRangeDomain},
    {kCodedValueDomainItemType, kDomainItemType, u"Coded Value Domain", qeltDTNone,
     qeltWITCodedValueDomain},
    {kReplicaItemType, GUID_NULL, u"Replica", qeltDTNone, qeltWITReplica},
    {kReplicaDatasetItemType, GUID_NULL, u"Replica Dataset", qeltDTNone, qeltWITReplicaDataset},
    {kSyncReplicaItemType, GUID_NULL, u"Sync Replica", qeltDTNone, qeltWITSyncReplica},
    {kSyncReplicaDatasetItemType, GUID_NULL, u"Sync Replica Dataset", qeltDTNone,
     qeltWITSyncReplicaDataset},
    {kOther30ItemType, GUID_NULL, u"Item Type 30", qeltDTNone, qeltWITOther30},
    {kInternalItemType, GUID_NULL, u"Internal"},
    {kAbstractTableItemType, kDatasetItemType, u"Abstract Table"},
    {kTableItemType, kAbstractTableItemType, u"Table", qeltDTTable, qeltWITTable},
    {kFeatureClassItemType, kAbstractTableItemType, u"Feature Class", qeltDTFeatureClass,
     qeltWITFeatureClass},
    {kRasterDatasetItemType, kAbstractTableItemType, u"Raster Dataset", qeltDTRasterDataset,
     qeltWITRasterDataset},
    {kRasterCatalogItemType, kAbstractTableItemType, u"Raster Catalog", qeltDTRasterCatalog,
     qeltWITRasterCatalog},
    {kMosaicParentItemType, kDatasetItemType, u"Abstract Mosaic"},
    {kMosaicDatasetItemType, kMosaicParentItemType, u"Mosaic Dataset", qeltDTMosaicDataset,
     qeltWITMosaicDataset},
    {kFeatureDatasetItemType, kDatasetItemType, u"Feature Dataset", qeltDTFeatureDataset,
     qeltWITFeatureDataset},
    {kRelationshipClassItemType, kDatasetItemType, u"Relationship Class", qeltDTRelationshipClass,
     qeltWITRelationshipClass},
    {kGeometricNetworkItemType, kDatasetItemType, u"Geometric Network", qeltDTGeometricNetwork,
     qeltWITGeometricNetwork},
    {kTopologyItemType, kDatasetItemType, u"Topology", qeltDTTopology, qeltWITTopology},
    {kToolboxItemType, kDatasetItemType, u"Toolbox", qeltDTToolbox, qeltWITToolbox},
    {kNetworkDatasetItemType, kDatasetItemType, u"Network Dataset", qeltDTNetworkDataset,
     qeltWITNetworkDataset},
    {kCadastralFabricItemType, kDatasetItemType, u"Parcel Fabric", qeltDTCadastralFabric,
     qeltWITCadastralFabric},
    {kUtilityNetworkItemType, kDatasetItemType, u"Utility Network", qeltDTUtilityNetwork,
     qeltWITUtilityNetwork},
    {kParcelDatasetItemType, kDatasetItemType, u"Parcel Dataset", qeltDTParcelDataset,
     qeltWITParcelDataset},
    {kLocationReferencingItemType, kDatasetItemType, u"Location Referencing",
     qeltDTLocationReferencing, qeltWITLocationReferencing},
    {kTraceNetworkItemType, kDatasetItemType, u"Trace Network", qeltDTTraceNetwork,
     qeltWITTraceNetwork},
    {kExtension20ItemType, kDatasetItemType, u"Dataset Type 20", qeltDTExtension20,
     qeltWITExtension20},
    {kExtension21ItemType, kDatasetItemType, u"Dataset Type 21", qeltDTExtension21,
     qeltWITExtension21},
    {kExtension25ItemType, kDatasetItemType, u"Dataset Type 25", qeltDTExtension25,
     qeltWITExtension25},
    {kExtension35ItemType, kDatasetItemType, u"Dataset Type 35", qeltDTExtension35},
    {kExtension37ItemType, kDatasetItemType, u"Dataset Type 37", qeltDTExtension37},
};

// Columns are id, enumerator, name, origin type, destination type and containment. The origin is
// the holder and the destination the member: in DatasetInFeatureDataset the feature dataset comes
// first and the dataset second. Only four rows set the containment flag, those for folders,
// feature datasets, replicas and sync replicas; a feature class in a topology, for one, is a
// member without being contained. A row may name an abstract type as an end, as
// DatasetsRelatedThrough does with kAbstractTableItemType.
constexpr RelationshipType kRelationshipTypes[] = {
    {kItemInFolderRelationship, qeltWIRTItemInFolder, u"ItemInFolder", kFolderItemType, GUID_NULL,
     true},
    {kDatasetInFeatureDatasetRelationship, qeltWIRTDatasetInFeatureDataset,
     u"DatasetInFeatureDataset", kFeatureDatasetItemType, kDatasetItemType, true},
    {kFeatureClassInTopologyRelationship, qeltWIRTFeatureClassInTopology, u"FeatureClassInTopology",
     kTopologyItemType, kFeatureClassItemType},
    {kFeatureClassInGeometricNetworkRelationship, qeltWIRTFeatureClassInGeometricNetwork,
     u"FeatureClassInGeometricNetwork", kGeometricNetworkItemType, kFeatureClassItemType},
    {kFeatureClassInNetworkDatasetRelationship, qeltWIRTFeatureClassInNetworkDataset,
     u"FeatureClassInNetworkDataset", kNetworkDatasetItemType, kFeatureClassItemType},
    {kOther5Relationship, qeltWIRTOther5, u"Other5", GUID_NULL, GUID_NULL},
    {kOther6Relationship, qeltWIRTOther6, u"Other6", GUID_NULL, GUID_NULL},
    {kOther7Relationship, qeltWIRTOther7, u"Other7", GUID_NULL, GUID_NULL},
    {kDatasetsRelatedThroughRelationship, qeltWIRTDatasetsRelatedThrough, u"DatasetsRelatedThrough",
     kAbstractTableItemType, kRelationshipClassItemType},
    {kOther9Relationship, qeltWIRTOther9, u"Other9", GUID_NULL, GUID_NULL},
    {kDomainInDatasetRelationship, qeltWIRTDomainInDataset, u"DomainInDataset", kDatasetItemType,
     kDomainItemType},
    {kReplicaDatasetInReplicaRelationship, qeltWIRTReplicaDatasetInReplica,
     u"ReplicaDatasetInReplica", kReplicaItemType, kReplicaDatasetItemType, true},
    {kDatasetInReplicaDatasetRelationship, qeltWIRTDatasetInReplicaDataset,
     u"DatasetInReplicaDataset", kReplicaDatasetItemType, kDatasetItemType},
    {kControllerMember13Relationship, qeltWIRTControllerMember13, u"ControllerMember13",
     kDatasetItemType, kAbstractTableItemType},
    {kFeatureClassInParcelFabricRelationship, qeltWIRTFeatureClassInParcelFabric,
     u"FeatureClassInParcelFabric", kCadastralFabricItemType, kFeatureClassItemType},
    {kTableInParcelFabricRelationship, qeltWIRTTableInParcelFabric, u"TableInParcelFabric",
     kCadastralFabricItemType, kTableItemType},
    {kControllerMember16Relationship, qeltWIRTControllerMember16, u"ControllerMember16",
     kDatasetItemType, kAbstractTableItemType},
    {kSyncDatasetInSyncReplicaRelationship, qeltWIRTSyncDatasetInSyncReplica,
     u"SyncDatasetInSyncReplica", kSyncReplicaItemType, kSyncReplicaDatasetItemType, true},
    {kDatasetInSyncDatasetRelationship, qeltWIRTDatasetInSyncDataset, u"DatasetInSyncDataset",
     kSyncReplicaDatasetItemType, kDatasetItemType},
    {kFeatureClassInUtilityNetworkRelationship, qeltWIRTFeatureClassInUtilityNetwork,
     u"FeatureClassInUtilityNetwork", kUtilityNetworkItemType, kFeatureClassItemType},
    {kTableInUtilityNetworkRelationship, qeltWIRTTableInUtilityNetwork, u"TableInUtilityNetwork",
     kUtilityNetworkItemType, kTableItemType},
    {kFeatureClassInParcelDatasetRelationship, qeltWIRTFeatureClassInParcelDataset,
     u"FeatureClassInParcelDataset", kParcelDatasetItemType, kFeatureClassItemType},
    {kTableInParcelDatasetRelationship, qeltWIRTTableInParcelDataset, u"TableInParcelDataset",
     kParcelDatasetItemType, kTableItemType},
    {kFeatureClassInLocationReferencingRelationship, qeltWIRTFeatureClassInLocationReferencing,
     u"FeatureClassInLocationReferencing", kLocationReferencingItemType, kFeatureClassItemType},
    {kTableInLocationReferencingRelationship, qeltWIRTTableInLocationReferencing,
     u"TableInLocationReferencing", kLocationReferencingItemType, kTableItemType},
    {kFeatureClassInTraceNetworkRelationship, qeltWIRTFeatureClassInTraceNetwork,
     u"FeatureClassInTraceNetwork", kTraceNetworkItemType, kFeatureClassItemType},
    {kTableInTraceNetworkRelationship, qeltWIRTTableInTraceNetwork, u"TableInTraceNetwork",
     kTraceNetworkItemType, kTableItemType},
};

// Searches either table by whichever member `column` points to, so one function serves ids,
// dataset types and item types alike. Key is deduced from both the column and the key, so the two
// must have exactly the same type. The result points into the table itself and needs no release.
template <class Entry, size_t Count, class Key>
const Entry* Find(const Entry (&table)[Count], Key Entry::*column, const Key& key) {
  // The first match wins, so a key that several rows share gives the topmost of them.
  const auto found = std::ranges::find(table, key, column);
  return found == std::end(table) ? nullptr : found;
}

// Lets a failed search flow straight into an answer: a null entry becomes GUID_NULL, which callers
// take as having no type.
template <class Entry>
GUID IdOf(const Entry* entry) {
  return entry ? entry->id : GUID_NULL;
}

}  // namespace

// The span views the constant table, so it stays valid and the caller owns nothing.
std::span<const ItemType> StandardItemTypes() { return kItemTypes; }

std::span<const RelationshipType> StandardRelationshipTypes() { return kRelationshipTypes; }

const ItemType* FindItemType(const GUID& id) { return Find(kItemTypes, &ItemType::id, id); }

GUID CatalogTypeGUID(qeltDatasetType type) {
  // qeltDTNone has to be caught before the search, because many rows carry it as their default.
  // Without the test it would match the first row and answer with the folder's GUID.
  return type == qeltDTNone ? GUID_NULL : IdOf(Find(kItemTypes, &ItemType::datasetType, type));
}

GUID CatalogTypeGUID(IDataset* dataset) {
  // A dataset whose type can't be read is meant to count as qeltDTNone, which the overload above
  // turns into GUID_NULL.
  return CatalogTypeGUID(ValueOf(dataset, &IDataset::get_Type, qeltDTNone));
}

GUID CatalogTypeGUID(IDataElement* element) {
  // The type is read through IDEDataset, so an element has to offer that interface to get anything
  // but GUID_NULL.
  return CatalogTypeGUID(ValueOf(IDEDatasetPtr(element), &IDEDataset::get_DatasetType, qeltDTNone));
}

GUID CatalogTypeGUID(qeltWorkspaceItemType type) {
  // The same guard as for qeltDTNone: qeltWITUnknown is the default of the last column, and
  // searching for it would stop at the Workspace Extension row.
  return type == qeltWITUnknown ? GUID_NULL : IdOf(Find(kItemTypes, &ItemType::itemType, type));
}

GUID CatalogTypeGUID(qeltWorkspaceItemRelationshipType type) {
  // Applications can read a parcel dataset's memberships, but not make them.
  if (type == qeltWIRTFeatureClassInParcelDataset || type == qeltWIRTTableInParcelDataset) {
    return GUID_NULL;
  }
  // Ids are unique to their rows here, and so are the enumerators, so the order of the
  // relationship rows doesn't affect the answer.
  return IdOf(Find(kRelationshipTypes, &RelationshipType::value, type));
}

HRESULT DatasetTypeFromCatalogType(const GUID& itemType, qeltDatasetType& type) {
  // These five rows have qeltDTNone in the table, as do folders and domains, so the dataset type
  // alone couldn't tell a refused type from one that merely is no dataset's.
  constexpr GUID kRefused[] = {kReplicaItemType, kReplicaDatasetItemType, kSyncReplicaItemType,
                               kSyncReplicaDatasetItemType, kOther30ItemType};
  const ItemType* found = FindItemType(itemType);
  // `type` is written before the refusal is decided, so it is set on failure too. kTableItemType
  // gives qeltDTTable with S_OK, kFolderItemType gives qeltDTNone with S_OK, and kReplicaItemType
  // gives qeltDTNone with kErrorItemTypeIsNotDataset.
  type = found ? found->datasetType : qeltDTNone;
  return std::ranges::count(kRefused, itemType) ? kErrorItemTypeIsNotDataset : S_OK;
}

HRESULT DatasetTypeFromWorkspaceItemType(qeltWorkspaceItemType itemType, qeltDatasetType& type) {
  // None of these dataset types has a row in kItemTypes, so the table can't answer for them and
  // they are dealt with before it is searched.
  constexpr qeltDatasetType kWithoutItems[] = {qeltDTRasterBand, qeltDTCadDrawing,
                                               qeltDTExtension24};
  // The cast carries the number over unchanged, so this step relies on both enumerations using the
  // same number for these three types.
  if (const auto same = static_cast<qeltDatasetType>(itemType);
      std::ranges::count(kWithoutItems, same)) {
    return Answer(&type, same);
  }
  const ItemType* found = FindItemType(CatalogTypeGUID(itemType));
  // Three cases end here with `type` left unwritten: an enumerator without a row, a row without a
  // dataset type such as the folder's, and the mosaic dataset, which is turned away although its
  // row does have a dataset type.
  if (!found || found->datasetType == qeltDTNone || itemType == qeltWITMosaicDataset) {
    return E_UNEXPECTED;
  }
  return Answer(&type, found->datasetType);
}

HRESULT RelationshipTypeFromCatalogRelationshipType(const GUID& id,
                                                    qeltWorkspaceItemRelationshipType& type) {
  const RelationshipType* found = Find(kRelationshipTypes, &RelationshipType::id, id);
  // qeltWIRTOther9 is reported as unknown even though its row exists, while CatalogTypeGUID still
  // gives its id for the enumerator. The parcel dataset's relationships are the reverse: they are
  // recognised here but give no id there.
  type = found && found->value != qeltWIRTOther9 ? found->value : qeltWIRTUnknown;
  return S_OK;
}

}  // namespace morvath::KivCatalogUtil
