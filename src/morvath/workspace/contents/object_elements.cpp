// The data element that describes an open dataset, a dataset name or a table, as the workspace's
// item catalog holds it.

#include <algorithm>
#include <iterator>

#include "morvath/catalog/elements/element_info.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/contingent_values.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/data_element_mapper.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/schema/indexes.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

/// The kinds of dataset that can be registered as versioned, whatever their other properties.
constexpr qeltDatasetType kVersionableTypes[] = {
    qeltDTFeatureDataset, qeltDTFeatureClass,        qeltDTGeometricNetwork, qeltDTTopology,
    qeltDTTable,          qeltDTRasterDataset,       qeltDTRasterCatalog,    qeltDTNetworkDataset,
    qeltDTExtension20,    qeltDTCadastralFabric,     qeltDTMosaicDataset,    qeltDTUtilityNetwork,
    qeltDTParcelDataset,  qeltDTLocationReferencing, qeltDTTraceNetwork,
};

/// Rasters, whose children the data-element processor gathers itself.
constexpr qeltDatasetType kExpandedByProcessor[] = {qeltDTRasterDataset, qeltDTExtension20,
                                                    qeltDTMosaicDataset};

// The list must work with std::begin and std::end, so the constant arrays above can be passed
// directly, and a new kind needs only a new entry in its array.
template <class List>
bool Holds(const List& list, qeltDatasetType type) {
  return std::find(std::begin(list), std::end(list), type) != std::end(list);
}

/// Only a relationship class with a table of its own can be versioned.
bool RelationshipClassCanVersion(IDataElement* element) {
  const IDERelationshipClassPtr relationships(element);
  // An element that is not a relationship class answers false. So does a one-to-many class without
  // attributes, while a many-to-many class passes on cardinality alone.
  return relationships && (FlagOf(relationships, &IDERelationshipClass::get_IsAttributed) ||
                           ValueOf(relationships, &IDERelationshipClass::get_Cardinality) ==
                               qeltRelCardinalityManyToMany);
}

/// Marks what can be registered as versioned; `rastersToo` decides for the raster kinds.
void MarkVersionable(IDataElement* element, qeltDatasetType type, bool rastersToo) {
  const IDEDatasetPtr dataset(element);
  // Elements that do not describe a dataset have no versioning flag and are left as they are.
  if (!dataset) return;
  const bool isRaster =
      type == qeltDTRasterDataset || type == qeltDTRasterCatalog || type == qeltDTMosaicDataset;
  // This test has to come before the list lookup, because the raster kinds are also in
  // kVersionableTypes. A mosaic dataset described on its own (rastersToo true) falls through to
  // the list and gets VARIANT_TRUE; the same mosaic met as a child (rastersToo false) stops here
  // with VARIANT_FALSE.
  if (isRaster && !rastersToo) {
    dataset->put_CanVersion(VARIANT_FALSE);
  } else if (Holds(kVersionableTypes, type)) {
    dataset->put_CanVersion(VARIANT_TRUE);
  } else if (type == qeltDTRelationshipClass && RelationshipClassCanVersion(element)) {
    // A kind that matches none of the branches keeps whatever flag its stored definition carried;
    // nothing is reset to false.
    dataset->put_CanVersion(VARIANT_TRUE);
  }
}

/// The object's dataset, opening it through its name when the object is only a name.
HRESULT DatasetOf(IUnknown* object, IGeoDataset** geoDataset) {
  RETURN_IF_FAILED(ClearOut(geoDataset));
  // An object that is already open is used directly, so the name is opened only when there is no
  // other way to the dataset.
  if (const IGeoDatasetPtr open{object}) return Answer(geoDataset, open);
  const INamePtr name(object);
  if (!name) return E_NOINTERFACE;
  IUnknownPtr opened;
  RETURN_IF_FAILED(name->Open(&opened));
  const IGeoDatasetPtr found(opened);
  // Success always comes with a dataset: a name that opens to something without IGeoDataset
  // reports E_NOINTERFACE, which lets callers use the result without a null test.
  return found ? Answer(geoDataset, found) : E_NOINTERFACE;
}

/// Whether a registered dataset keeps its edits in the base tables.
RegistrationState RegistrationOf(bool registered, IUnknown* object) {
  if (!registered) return RegistrationState::kNotRegistered;
  // The choice rests on the interfaces of the object the caller passed in. A registered object
  // that answers for IBranchTable gives kRegisteredMovingEditsToBase, and any other registered
  // object gives kRegistered.
  return IBranchTablePtr(object) ? RegistrationState::kRegisteredMovingEditsToBase
                                 : RegistrationState::kRegistered;
}

}  // namespace

// Works in a fixed order: find the catalog item by kind and name, read its definition, correct the
// path and versioning flag, run the mapper, then add extent, registration and storage details, and
// lastly whatever the browse options ask for. The result is handed over only on the last line, so
// a step that fails midway never delivers a half-filled element.
HRESULT FdbWorkspace::GetDataElementFromObject(IUnknown* object, IDEBrowseOptions* options,
                                               IDataElement** element) {
  RETURN_IF_FAILED(ClearOut(element));
  // The older tables have no catalog to open, and the failure to open one would hide why.
  VARIANT_BOOL inCatalog = VARIANT_FALSE;
  RETURN_IF_FAILED(get_CatalogSchemaSupported(&inCatalog));
  if (!inCatalog) return kErrorWorkspaceNotConnected;
  ICatalogDatasetPtr catalog;
  RETURN_IF_FAILED(get_VornastCatalog(&catalog));
  const ICatalogSearchPtr search(catalog);
  if (!search) return kErrorWorkspaceNotConnected;

  const ITablePtr table(object);
  const IRelationshipClassImplPtr relationshipClass(object);
  const IDatasetPtr dataset(object);
  const IDatasetNamePtr datasetName(object);
  String name;
  qeltDatasetType type = qeltDTAny;
  // An open dataset is preferred over a name when the object answers for both. Kind and name are
  // both needed for the catalog search below, so an object that is neither ends with E_FAIL.
  if (dataset) {
    name = NameOf(dataset);
    RETURN_IF_FAILED(dataset->get_Type(&type));
  } else if (datasetName) {
    RETURN_IF_FAILED(datasetName->get_Type(&type));
    name = NameOf(datasetName);
  } else {
    return E_FAIL;
  }

  ICatalogItemPtr item;
  // Tools are not looked up in the catalog. Their item stays null, and ReadObjectDefinition gets
  // the element from a workspace extension instead.
  if (type != qeltDTTool) {
    const GUID itemType = KivCatalogUtil::CatalogTypeGUID(type);
    // An empty GUID means the kind has no matching item type, so it is reported as not found
    // without a search.
    if (itemType == GUID{}) return kErrorItemNotFound;
    RETURN_IF_FAILED(search->GetItemByName(itemType, name, &item));
    if (!item) return kErrorItemNotFound;
  }

  IDataElementPtr described;
  // A relationship class takes the full-definition route even when it has no table, in which case
  // the table argument is null.
  RETURN_IF_FAILED(ReadObjectDefinition(item, table || relationshipClass ? table : nullptr,
                                        table || relationshipClass, type, name, dataset,
                                        described));
  // An open class keeps its definition under its standard path; the element is found by the item's.
  if (const String path = TextOf(item, &ICatalogItem::get_Path); !path.empty()) {
    RETURN_IF_FAILED(described->put_CatalogPath(path));
  }
  const bool versioned = IVersionedWorkspacePtr(static_cast<IWorkspace*>(this)) != nullptr;
  if (versioned) MarkVersionable(described, type, true);
  if (type == qeltDTRasterCatalog) RETURN_IF_FAILED(TakeRasterSpatialReference(object, described));
  // The mapper must exist before the next line and before BrowseObjectElement, since that method
  // and GatherChildElements use dataElementMapper_ without creating it.
  RETURN_IF_FAILED(InstantiateDataElementMapper());
  RETURN_IF_FAILED(dataElementMapper_->ProcessDataElement(this, described));
  if (type == qeltDTFeatureDataset) {
    // A name has no extent of its own: its dataset is opened for it.
    IGeoDatasetPtr geoDataset;
    RETURN_IF_FAILED(DatasetOf(object, &geoDataset));
    IEnvelopePtr extent;
    RETURN_IF_FAILED(geoDataset->get_Extent(&extent));
    if (const IDEGeoDatasetPtr geo{described}) RETURN_IF_FAILED(geo->putref_Extent(extent));
  }
  if (versioned) RETURN_IF_FAILED(MarkRegistration(object, dataset, described));
  CopyStorageProperties(object, described);

  // Browsing comes last because it may replace the element altogether; `described` is passed by
  // reference, and the return below hands over whichever element it then holds.
  if (options) RETURN_IF_FAILED(BrowseObjectElement(object, options, item, type, name, described));
  return Answer(element, described);
}

// Picks one of three sources: the item's full definition for tables and relationship classes, an
// extension for tools, and the stored definition for everything else. A failed read of any of them
// becomes kErrorItemDefinitionUnreadable, so the underlying code does not reach the caller.
HRESULT FdbWorkspace::ReadObjectDefinition(ICatalogItem* item, ITable* table, bool isTable,
                                           qeltDatasetType type, TextView name, IDataset* dataset,
                                           IDataElementPtr& element) {
  element = nullptr;
  IUnknownPtr definition;
  if (isTable) {
    IGPValuePtr full;
    if (FAILED(item->GetFullDefinition(table, &full))) return kErrorItemDefinitionUnreadable;
    definition = full;
  } else if (type == qeltDTTool) {
    IWorkspaceExtensionPtr extension;
    RETURN_IF_FAILED(get_ExtensionDatasetByType(type, VARIANT_FALSE, &extension));
    const IDatasetTypeExtensionPtr tools(extension);
    if (!tools) return kErrorItemDefinitionUnreadable;
    IDataElementPtr made;
    if (FAILED(tools->CreateDataElement(type, &made)) || !made) {
      return kErrorItemDefinitionUnreadable;
    }
    // When the caller gave only a name there is no open dataset to fill from, and the element
    // carries what the extension created plus the name.
    if (dataset) RETURN_IF_FAILED(tools->FillDataElement(dataset, made));
    RETURN_IF_FAILED(made->put_Name(name));
    definition = made;
  } else if (FAILED(item->get_Definition(&definition))) {
    return kErrorItemDefinitionUnreadable;
  }
  // The conversion asks for IDataElement, so a definition that was read but is some other kind of
  // object ends up null and is reported as unreadable.
  element = IDataElementPtr(definition);
  return element ? S_OK
                 : FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable,
                                           IWorkspaceContentsHelper::kId);
}

HRESULT FdbWorkspace::TakeRasterSpatialReference(IUnknown* object, IDataElement* element) {
  const IDEGeoDatasetPtr geo(element);
  // A spatial reference already in the definition is kept, and the raster catalog is then not
  // opened at all.
  if (!geo || ObjectOf(geo, &IDEGeoDataset::get_SpatialReference)) return S_OK;
  IGeoDatasetPtr geoDataset;
  RETURN_IF_FAILED(DatasetOf(object, &geoDataset));
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(geoDataset->get_SpatialReference(&reference));
  return geo->putref_SpatialReference(reference);
}

HRESULT FdbWorkspace::MarkRegistration(IUnknown* object, IDataset* dataset, IDataElement* element) {
  INamePtr fullName;
  // The registration question is put to a name object: an open dataset supplies its full name,
  // while an object that is not a dataset is itself expected to be the name.
  if (dataset) {
    RETURN_IF_FAILED(dataset->get_FullName(&fullName));
  } else {
    fullName = INamePtr(object);
  }
  VARIANT_BOOL registered = VARIANT_FALSE;
  RETURN_IF_FAILED(IsRegisteredAsVersioned(fullName, &registered));
  const IDEDatasetStoragePtr storage(element);
  if (!storage) return S_OK;
  // VARIANT_TRUE is -1, so the flag is compared with zero rather than with 1.
  return storage->put_RegistrationState(RegistrationOf(registered != 0, object));
}

// Returns nothing on purpose of its signature: these properties are extras, and an object or
// element lacking the interfaces simply goes without them.
void FdbWorkspace::CopyStorageProperties(IUnknown* object, IDataElement* element) {
  const IDEDatasetStoragePtr storage(element);
  if (const IVersionedViewPtr view{object}; view && storage) {
    storage->put_VersionedViewName(TextOf(view, &IVersionedView::get_VersionedViewName));
  }
  if (const IDatasetImplPtr internals{object}) {
    if (const IDETableOID64Ptr wide{element}) {
      wide->put_HasOID64(ToVariantBool(FlagOf(internals, &IDatasetImpl::get_HasOID64)));
    }
  }
}

HRESULT FdbWorkspace::BrowseObjectElement(IUnknown* object, IDEBrowseOptions* options,
                                          ICatalogItem* item, qeltDatasetType type, TextView name,
                                          IDataElementPtr& element) {
  if (FlagOf(options, &IDEBrowseOptions::get_RetrieveContingentValues)) {
    if (const IDEKivTable2Ptr carrier{element}) {
      IContingentValueSetPtr values;
      RETURN_IF_FAILED(ContingentValuesOf(object, name, &values));
      RETURN_IF_FAILED(carrier->putref_ContingentValues(values));
    }
  }
  if (ValueOf(options, &IDEBrowseOptions::get_ExpandType, ExpandType::kNone) != ExpandType::kNone) {
    // These kinds get a whole new element from the mapper, children included, instead of having
    // children added to the existing one.
    if (Holds(kExpandedByProcessor, type)) {
      IDataElementPtr expanded;
      RETURN_IF_FAILED(dataElementMapper_->GetDatasetDataElement(object, options, &expanded));
      element = expanded;
    } else if (type != qeltDTTool && item) {
      RETURN_IF_FAILED(GatherChildElements(item, element));
    }
  }
  // Read after the expansion so that the metadata lands on the element that is finally returned,
  // even when the mapper replaced it. Tools have no catalog item to read it from.
  if (FlagOf(options, &IDEBrowseOptions::get_RetrieveMetadata) && type != qeltDTTool && item) {
    IPropertySetPtr metadata;
    RETURN_IF_FAILED(item->get_Documentation(&metadata));
    RETURN_IF_FAILED(element->putref_Metadata(metadata));
  }
  return S_OK;
}

HRESULT FdbWorkspace::ContingentValuesOf(IUnknown* object, TextView name,
                                         IContingentValueSet** values) {
  RETURN_IF_FAILED(ClearOut(values));
  // An object that can supply its own contingent values is asked first; otherwise, as with a plain
  // name, they are loaded from the catalog by dataset name.
  if (const IContingentValuesImplPtr own{object}) return own->GetContingentValueSet(values);
  IContingentValueSetPtr read;
  RETURN_IF_FAILED(CreateObject(kContingentValueSetClass, &read));
  ICatalogDatasetPtr catalog;
  RETURN_IF_FAILED(get_VornastCatalog(&catalog));
  const ICatalogQueryPtr query(catalog);
  if (!query) return E_NOINTERFACE;
  IUnknownPtr stream;
  RETURN_IF_FAILED(query->GetContingentValues(name, &stream));
  // No stream means nothing is stored for this name, and the caller receives the newly created set
  // rather than null or an error.
  if (stream) RETURN_IF_FAILED(read->LoadFromStream(stream));
  return Answer(values, read);
}

// Builds one array from two sources, first the item's direct children and then the items related
// to it. One unreadable child fails the whole call, and the element is touched only after the
// array is complete.
HRESULT FdbWorkspace::GatherChildElements(ICatalogItem* item, IDataElement* element) {
  ICatalogDatasetPtr catalog;
  RETURN_IF_FAILED(get_VornastCatalog(&catalog));
  const ICatalogQueryPtr query(catalog);
  const ICatalogSearchPtr search(catalog);
  if (!query || !search) return E_NOINTERFACE;
  const GUID id = ValueOf(item, &ICatalogItem::get_UUID);
  const bool versioned = IVersionedWorkspacePtr(static_cast<IWorkspace*>(this)) != nullptr;
  const bool isFeatureDataset = ValueOf(item, &ICatalogItem::get_Type) == kFeatureDatasetItemType;

  IArrayPtr children;
  RETURN_IF_FAILED(CreateObject(kArrayClass, &children));
  CatalogItems members;
  RETURN_IF_FAILED(query->GetChildItems(id, &members));
  for (const ICatalogItemPtr& member : members) {
    IDataElementPtr child;
    RETURN_IF_FAILED(ChildElementOf(member, isFeatureDataset, child));
    qeltDatasetType childType = qeltDTAny;
    if (const IDEDatasetPtr described{child}) described->get_DatasetType(&childType);
    // The flag is set before the mapper runs, the same order as for the parent. Passing false
    // marks raster children as not versionable.
    if (versioned) MarkVersionable(child, childType, false);
    RETURN_IF_FAILED(dataElementMapper_->ProcessDataElement(this, child));
    RETURN_IF_FAILED(children->Add(child));
  }
  CatalogItems related;
  // Related items are added with their definitions as read: they get neither the versioning mark
  // nor a pass through the mapper.
  RETURN_IF_FAILED(
      search->GetRelatedItems(id, qeltWIRROrigin, kOther9Relationship, nullptr, &related));
  for (const ICatalogItemPtr& relatedItem : related) {
    IUnknownPtr definition;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(relatedItem, &definition));
    RETURN_IF_FAILED(children->Add(definition));
  }
  // Set even when the array is empty, so an expanded item without children differs from one that
  // was never expanded.
  RETURN_IF_FAILED(element->put_ChildrenExpanded(VARIANT_TRUE));
  return element->putref_Children(children);
}

HRESULT FdbWorkspace::ChildElementOf(ICatalogItem* child, bool inFeatureDataset,
                                     IDataElementPtr& element) {
  element = nullptr;
  IUnknownPtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(child, &definition));
  const IDETableInfoPtr record(definition);
  // The stored definition is enough unless the child sits in a feature dataset and its record says
  // it supports table info. Only such members are rebuilt below.
  if (!inFeatureDataset || !record || !FlagOf(record, &IDETableInfo::get_SupportsTableInfo)) {
    element = IDataElementPtr(definition);
    return element ? S_OK : KivCatalogUtil::DefinitionIsUnreadable();
  }

  // The catalog keeps the light form of a member; the full one comes from its table.
  const String childName = NameOf(child);
  GUID factory{};
  KivCoreUtil::GetWorkspaceFactoryCLSID(this, &factory);
  // In a Jet workspace the member is opened as a dataset and its item produces the full definition
  // from that table; other workspaces go on to the query below.
  if (factory == kJetWorkspaceFactoryClass) {
    IDatasetPtr opened;
    RETURN_IF_FAILED(GetDatasetFromDataElement(IDataElementPtr(definition), &opened));
    IGPValuePtr full;
    RETURN_IF_FAILED(child->GetFullDefinition(ITablePtr(opened), &full));
    element = IDataElementPtr(full);
    return element ? S_OK : KivCatalogUtil::DefinitionIsUnreadable();
  }
  IFieldsPtr fields;
  IQueryDefPtr query;
  ICursorPtr rows;
  // The query is evaluated only to learn the table's fields; no row is read here. A failure at any
  // link of the chain is not returned but leaves `fields` null, which selects the fallback below.
  if (SUCCEEDED(CreateQueryDef(&query)) && query && SUCCEEDED(query->put_Tables(childName)) &&
      SUCCEEDED(query->put_SubFields(u"*")) && SUCCEEDED(query->Evaluate(&rows)) && rows) {
    rows->get_Fields(&fields);
  }
  IDETablePtr rebuilt;
  // Without fields the element is rebuilt from the catalog record alone, with no workspace or
  // indexes passed, so a member whose table cannot be queried still appears among the children.
  if (!fields) {
    RETURN_IF_FAILED(KivCoreUtil::DataElementFromDataElementInfo(
        record, nullptr, nullptr, nullptr, false, nullptr, nullptr, &rebuilt));
  } else {
    IIndexesPtr indexes;
    // Once the fields are known, the indexes are required as well: a failure here ends the call
    // instead of falling back to the record.
    RETURN_IF_FAILED(GetTableIndexes(childName, &indexes));
    RETURN_IF_FAILED(KivCoreUtil::DataElementFromDataElementInfo(
        record, this, fields, indexes, false, nullptr, nullptr, &rebuilt));
  }
  element = IDataElementPtr(rebuilt);
  return element ? S_OK : E_NOINTERFACE;
}

}  // namespace morvath
