// Creating datasets, folders and item relationships in the item catalog.

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/items/item_paths.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/items/workspace_items.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/names/name_comparison.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/catalog/workspace_item.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/controller_elements.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/data_element_mapper.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/xml/xml_serialize.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/workspace/extensions/workspace_extensions.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

/// The workspace item types whose items are datasets that CreateWorkspaceItem may make.
constexpr qeltWorkspaceItemType kCreatableItemTypes[] = {
    qeltWorkspaceItemType(2),  qeltWorkspaceItemType(4),  qeltWorkspaceItemType(5),
    qeltWorkspaceItemType(7),  qeltWorkspaceItemType(8),  qeltWorkspaceItemType(10),
    qeltWorkspaceItemType(11), qeltWorkspaceItemType(12), qeltWorkspaceItemType(13),
    qeltWorkspaceItemType(14), qeltWorkspaceItemType(15), qeltWorkspaceItemType(16),
    qeltWorkspaceItemType(17), qeltWorkspaceItemType(19), qeltWorkspaceItemType(20),
    qeltWorkspaceItemType(21), qeltWorkspaceItemType(22), qeltWorkspaceItemType(24),
    qeltWorkspaceItemType(25), qeltWorkspaceItemType(35), qeltWorkspaceItemType(38),
};

// The refusal when a controller or a member already records the other. The controller updates
// answer it while they only prepare, so nothing has been stored by then.
HRESULT AlreadyInController() {
  return FdaCoreUtil::ChainError(kErrorClassAlreadyInController, IManageWorkspaceContents::kId);
}
// The refusal when the caller's attributes are null or do not answer the interface that the type
// of relationship asks for.
HRESULT WrongAttributes() {
  return FdaCoreUtil::ChainError(kErrorInvalidItemRelationshipAttributes,
                                 IManageWorkspaceContents::kId);
}

/// A copy of an item's definition, for a controller update to change. The item keeps its own
/// until the change is stored, so a call that fails on the way can be repeated with it.
template <class Definition>
HRESULT DefinitionOf(IWorkspaceItem* item, ComPtr<Definition>& definition) {
  definition = nullptr;
  IUnknownPtr stored, copy;
  // A definition that cannot be read, is absent or cannot be copied gives one and the same error,
  // so callers need not tell these cases apart.
  if (FAILED(item->get_Definition(&stored)) || !stored || FAILED(CloneObject(stored, &copy))) {
    return kErrorItemDefinitionUnreadable;
  }
  // The cast asks the copy for the wanted interface, so a definition of another kind ends as
  // unreadable too. With IUnknown as the wanted type, any object passes.
  definition = ComPtr<Definition>(copy);
  return definition ? S_OK : kErrorItemDefinitionUnreadable;
}

/// Whether a list of records holds one whose `name` matches; `nameOf` reads a record's name.
HRESULT HoldsNamed(IArray* records, TextView name, const std::function<String(IUnknown*)>& nameOf,
                   bool& holds) {
  // A null list counts as empty. The loop condition stops at the first match, so a later record
  // cannot overwrite the answer. A record that cannot be read fails the call, since passing over
  // it could let the same name in twice.
  holds = false;
  const int32_t count = records ? CountOf(records) : 0;
  for (int32_t index = 0; index < count && !holds; ++index) {
    IUnknownPtr record;
    RETURN_IF_FAILED(records->get_Element(index, &record));
    holds = KivCoreUtil::CompareFoldCase2(nameOf(record), name) == 0;
  }
  return S_OK;
}

// Reads the name through the interface that the membership kinds have in common. A membership of
// any kind therefore counts as a match when its controller has the name looked for.
String ControllerNameOf(IUnknown* record) {
  return TextOf(IGPControllerMembershipPtr(record), &IGPControllerMembership::get_ControllerName);
}
String SourceNameOf(IUnknown* record) { return NameOf(INetworkSourcePtr(record)); }

bool ContainsName(IStringArray* names, TextView name) {
  // A null list contains no name. Unlike in HoldsNamed, an element that cannot be read is passed
  // over and the search goes on. Names are compared without regard to case, so ROADS matches
  // Roads.
  const int32_t count = names ? CountOf(names) : 0;
  for (int32_t index = 0; index < count; ++index) {
    BString each;
    if (SUCCEEDED(names->get_Element(index, &each)) &&
        KivCoreUtil::CompareFoldCase2(each, name) == 0) {
      return true;
    }
  }
  return false;
}

/// Writes a changed definition back into the item and the catalog.
HRESULT StoreDefinition(ICatalogEdit& edit, IWorkspaceItem* item, IUnknown* definition) {
  // The definition goes into the item first, because the catalog item that is stored is obtained
  // from the workspace item afterwards.
  RETURN_IF_FAILED(item->putref_Definition(definition));
  ICatalogItemPtr stored;
  RETURN_IF_FAILED(KivCatalogUtil::CatalogItemFromWorkspaceItem(item, &stored));
  return edit.UpdateItem(stored);
}

}  // namespace

/// What a controller update will write, made and checked before anything is stored.
struct FdbWorkspace::ControllerUpdate {
  /// Definitions to store back, each with its item, in this order.
  std::vector<std::pair<IWorkspaceItemPtr, IUnknownPtr>> definitions;
  /// A network dataset that is to take its changed sources, once they are stored.
  IDENetworkDatasetPtr networkDataset;
  // The item from which ApplyControllerUpdate opens the network dataset. It is set together with
  // `networkDataset` and has no meaning while that is null.
  IWorkspaceItemPtr networkDatasetItem;
};

// ---- Datasets

HRESULT FdbWorkspace::CreateDatasetBasic(IDataElement* element, TextView, VARIANT_BOOL visible,
                                         GUID* catalogId) {
  if (!element) return E_INVALIDARG;
  if (!catalogId) return E_POINTER;
  *catalogId = GUID{};
  String path = TextOf(element, &IDataElement::get_CatalogPath);
  const String requested = NameOf(element);
  qeltDatasetType type = qeltDTAny;
  // An element that does not describe a dataset keeps qeltDTAny, for which CreateDatasetOfType has
  // no case, so it ends with E_NOTIMPL.
  if (const IDEDatasetPtr described{element}) RETURN_IF_FAILED(described->get_DatasetType(&type));

  BString given;
  RETURN_IF_FAILED(GetFullyQualifiedName(requested, &given));
  String name(given);
  // The element is changed only when qualifying altered more than the case of the name. The last
  // part of the path must then follow: if Roads becomes GIS.Roads, the path \Net\Roads becomes
  // \Net\GIS.Roads, and element, name and path agree for the steps below.
  if (KivCoreUtil::CompareFoldCase2(name, requested) != 0) {
    BString parentPath, oldName;
    KivCatalogUtil::ParseCatalogPath(path, &parentPath, &oldName);
    path = KivCoreUtil::MakePath(parentPath, name);
    RETURN_IF_FAILED(element->put_Name(name));
    RETURN_IF_FAILED(element->put_CatalogPath(path));
  }

  ICatalogDatasetPtr catalog;
  RETURN_IF_FAILED(get_VornastCatalog(&catalog));
  const ICatalogSearchPtr search(catalog);
  if (!search) return E_UNEXPECTED;
  const GUID itemType = KivCatalogUtil::CatalogTypeGUID(type);

  // The element keeps its name; the storage gets one that no item of the type has yet.
  String unique = name;
  // The plain name is tried first, and the counter is put after that name and not after the last
  // try: Roads, Roads1, Roads2. The search goes on only while the answer is S_OK, that is, while
  // an item of the same type has the name.
  for (int32_t counter = 1; KivCatalogUtil::DatasetExists(this, itemType, unique, nullptr) == S_OK;
       ++counter) {
    unique = Format(u"%s%ld", name, counter);
  }

  BString parentPath, itemName;
  KivCatalogUtil::ParseCatalogPath(path, &parentPath, &itemName);
  ICatalogItemPtr parent;
  // Only feature classes and relationship classes are given the parent's id below, but the lookup
  // runs for every type, so a failure in it ends the call before any dataset is made.
  RETURN_IF_FAILED(search->GetParentItem(itemType, parentPath, &parent));
  const GUID parentId = ValueOf(parent, &ICatalogItem::get_UUID);

  IDatasetPtr dataset;
  RETURN_IF_FAILED(CreateDatasetOfType(type, element, unique, visible, parentId, path, &dataset));
  // A creator may succeed without handing out a dataset. That has to be caught here, because the
  // catalog id is read from the dataset itself.
  if (!dataset) return E_UNEXPECTED;
  const IDatasetImplPtr internals(dataset);
  if (!internals) return E_NOINTERFACE;
  return internals->get_CatalogID(catalogId);
}

HRESULT FdbWorkspace::CreateDatasetOfType(qeltDatasetType type, IDataElement* element,
                                          TextView name, VARIANT_BOOL visible, const GUID& parentId,
                                          TextView path, IDataset** dataset) {
  // Picks the creator by dataset type: the workspace's own storage for the basic kinds, an
  // extension of the feature dataset for the networks, and a workspace extension for extension
  // datasets. Each branch answers the new dataset through the same out parameter.
  const ICatalogWorkspaceImplPtr storage(this);
  if (!storage) return E_NOINTERFACE;
  // The creators of the storage give different interfaces; this turns the one that was made into
  // the IDataset that the caller expects.
  const auto answer = [dataset](auto& made) { return Answer(dataset, IDatasetPtr(made)); };
  switch (type) {
    case qeltDTFeatureDataset: {
      IFeatureDatasetPtr made;
      RETURN_IF_FAILED(storage->CreateFeatureDatasetFromElement(element, name, visible, &made));
      return answer(made);
    }
    case qeltDTFeatureClass: {
      IFeatureClassPtr made;
      RETURN_IF_FAILED(
          storage->CreateFeatureClassFromElement(element, name, visible, parentId, &made));
      return answer(made);
    }
    case qeltDTTable: {
      ITablePtr made;
      RETURN_IF_FAILED(storage->CreateTableFromElement(element, name, visible, &made));
      return answer(made);
    }
    case qeltDTRelationshipClass: {
      IRelationshipClassPtr made;
      RETURN_IF_FAILED(
          storage->CreateRelationshipClassFromElement(element, name, visible, parentId, &made));
      return answer(made);
    }
    case qeltDTRasterCatalog:
      return CreateRasterCatalogFromElement(element, name, visible, dataset);
    case qeltDTNetworkDataset:
    case qeltDTUtilityNetwork:
    case qeltDTTraceNetwork: {
      // These live in a feature dataset, whose extension makes them.
      BString parentPath, itemName, grandparentPath, containerName;
      // The path is taken apart twice to reach the name of the feature dataset. For
      // \Transport\Streets the first call gives the parent \Transport and the second the name
      // Transport, so the path must lead through the feature dataset that is to hold the network.
      KivCatalogUtil::ParseCatalogPath(path, &parentPath, &itemName);
      KivCatalogUtil::ParseCatalogPath(parentPath, &grandparentPath, &containerName);
      IFeatureDatasetPtr container;
      RETURN_IF_FAILED(OpenFeatureDataset(containerName, &container));
      const IFeatureDatasetExtensionContainerPtr extensions(container);
      if (!extensions) return E_NOINTERFACE;
      IFeatureDatasetExtensionPtr extension;
      RETURN_IF_FAILED(extensions->FindExtension(type, &extension));
      const IExtensionDatasetContainerPtr datasets(extension);
      // The extension was found by type, but it can make the dataset only if it is also a
      // container of datasets.
      if (!datasets) return E_NOINTERFACE;
      return datasets->CreateDataset(IDEDatasetPtr(element), dataset);
    }
    case qeltDTExtension25: {
      // The workspace extensions are loaded before one is asked for by type, since the lookup on
      // the next lines depends on them.
      RETURN_IF_FAILED(Extensions().LoadWorkspaceExtensions());
      IWorkspaceExtensionPtr extension;
      RETURN_IF_FAILED(get_ExtensionDatasetByType(type, VARIANT_FALSE, &extension));
      const IExtensionDatasetContainerPtr datasets(extension);
      if (!datasets) return E_NOINTERFACE;
      return datasets->CreateDataset(IDEDatasetPtr(element), dataset);
    }
    default:
      return E_NOTIMPL;
  }
}

HRESULT FdbWorkspace::CreateDataset(IDataElement* element, TextView configKeyword,
                                    IDataElement** stored) {
  // Comes first, so that a failure over the out parameter ends the call before a dataset is made.
  RETURN_IF_FAILED(ClearOut(stored));
  GUID id{};
  RETURN_IF_FAILED(CreateDatasetBasic(element, configKeyword, VARIANT_TRUE, &id));
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(static_cast<IWorkspace*>(this), &search));
  ICatalogItemPtr item;
  // The item is read back by the id of the new dataset. The caller so receives the definition that
  // the catalog holds, which may differ from the element passed in, for example in its name.
  RETURN_IF_FAILED(search->GetItemByUUID(id, &item));
  IUnknownPtr definition;
  if (FAILED(item->get_Definition(&definition))) return kErrorItemDefinitionUnreadable;
  const IDataElementPtr described(definition);
  if (!described) {
    return FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, IManageWorkspaceContents::kId);
  }
  return Answer(stored, described);
}

HRESULT FdbWorkspace::CreateWorkspaceItem(IWorkspaceItem* item, IWorkspaceItem** created) {
  RETURN_IF_FAILED(ClearOut(created));
  if (!item) return E_INVALIDARG;
  qeltWorkspaceItemType type = qeltWITUnknown;
  RETURN_IF_FAILED(item->get_Type(&type));
  // A type that is not in the list is refused before the item's definition is read, so nothing has
  // been made by then.
  if (std::find(std::begin(kCreatableItemTypes), std::end(kCreatableItemTypes), type) ==
      std::end(kCreatableItemTypes)) {
    return E_NOTIMPL;
  }
  // A definition that is no data element becomes null in this cast, and CreateDatasetBasic refuses
  // null with E_INVALIDARG.
  const IDataElementPtr definition(ObjectOf(item, &IWorkspaceItem::get_Definition));
  GUID id{};
  RETURN_IF_FAILED(
      CreateDatasetBasic(definition, TextOf(item, &IWorkspaceItem::get_ConfigurationKeyword),
                         ValueOf(item, &IWorkspaceItem::get_IsVisible, VARIANT_TRUE), &id));
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(static_cast<IWorkspace*>(this), &search));
  ICatalogItemPtr stored;
  // As in CreateDataset, the answer comes from the catalog by id and not from the item that was
  // passed in, which stays as the caller gave it.
  RETURN_IF_FAILED(search->GetItemByUUID(id, &stored));
  return KivCatalogUtil::WorkspaceItemFromCatalogItem(stored, created);
}

HRESULT FdbWorkspace::AddDataElementToCatalog(IDataElement* element, TextView name,
                                              VARIANT_BOOL visible, const GUID& parentId,
                                              IWorkspaceItem** item) {
  RETURN_IF_FAILED(ClearOut(item));
  ICatalogItemPtr stored;
  RETURN_IF_FAILED(
      KivCatalogUtil::AddDataElementToCatalog(this, element, name, -1, visible, parentId, &stored));
  return KivCatalogUtil::WorkspaceItemFromCatalogItem(stored, item);
}

HRESULT FdbWorkspace::UpdateDatasetInCatalog(IDataset* dataset) {
  // The older tables have no catalog to open, so asking for one would be a failure.
  VARIANT_BOOL inCatalog = VARIANT_FALSE;
  RETURN_IF_FAILED(get_CatalogSchemaSupported(&inCatalog));
  if (!inCatalog) return S_OK;
  ICatalogDatasetPtr catalog;
  RETURN_IF_FAILED(get_VornastCatalog(&catalog));
  if (!catalog) return S_OK;
  // The dataset is tested only once a catalog is known to exist. In a workspace without one the
  // call succeeds and does nothing, whatever dataset it was given.
  if (!dataset) return E_INVALIDARG;
  const ICatalogSearchPtr search(catalog);
  const ICatalogEditPtr edit(catalog);
  if (!search || !edit) return E_NOINTERFACE;
  qeltDatasetType type = qeltDTAny;
  RETURN_IF_FAILED(dataset->get_Type(&type));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(
      search->GetItemByName(KivCatalogUtil::CatalogTypeGUID(type), NameOf(dataset), &item));
  // The lookup can succeed without finding an item, so the pointer needs its own test. This method
  // updates items and does not add them.
  if (!item) return kErrorItemNotFound;
  INamePtr fullName;
  RETURN_IF_FAILED(dataset->get_FullName(&fullName));
  RETURN_IF_FAILED(item->putref_FullName(fullName));
  // Read after the new full name is set, and then put into both the element and the item, so that
  // the definition and its item hold the same path.
  const String path = TextOf(item, &ICatalogItem::get_Path);

  IDEBrowseOptionsPtr options;
  RETURN_IF_FAILED(CreateObject(kDEBrowseOptionsClass, &options));
  // A cadastral fabric is described without its children, any other type with them. Metadata is
  // left out, while full properties are asked for because the element becomes the item's
  // definition.
  RETURN_IF_FAILED(options->put_ExpandType(type == qeltDTCadastralFabric ? ExpandType::kNone
                                                                         : ExpandType::kChildren));
  RETURN_IF_FAILED(options->put_RetrieveMetadata(VARIANT_FALSE));
  RETURN_IF_FAILED(options->put_RetrieveFullProperties(VARIANT_TRUE));
  IDataElementPtr element;
  RETURN_IF_FAILED(GetDatasetDataElement(dataset, options, &element));
  RETURN_IF_FAILED(element->put_CatalogPath(path));
  RETURN_IF_FAILED(item->put_Path(path));
  // The catalog keeps a table's light record, from which the full element is made again.
  const ICatalogItemEditPtr editable(item);
  // The item's own interfaces decide how the element is stored: one that answers ICatalogItemEdit
  // takes it as the full definition, any other as its plain definition.
  RETURN_IF_FAILED(editable ? editable->putref_FullDefinition(IGPValuePtr(element))
                            : item->putref_Definition(element));
  return edit->UpdateItem(item);
}

HRESULT FdbWorkspace::DeleteDatasetBasic(IDataElement* element) {
  if (!element) return E_INVALIDARG;
  const String name = NameOf(element);
  qeltDatasetType type = qeltDTAny;
  if (const IDEDatasetPtr described{element}) RETURN_IF_FAILED(described->get_DatasetType(&type));
  // Only extension datasets are deleted here, by the extension that owns the type. Everything
  // else, including an element that describes no dataset and so keeps qeltDTAny, is refused before
  // any extension is loaded.
  if (type != qeltDTExtension25) return E_NOTIMPL;
  RETURN_IF_FAILED(Extensions().LoadWorkspaceExtensions());
  IWorkspaceExtensionPtr extension;
  RETURN_IF_FAILED(get_ExtensionDatasetByType(type, VARIANT_FALSE, &extension));
  const IDatasetTypeExtensionPtr owner(extension);
  if (!owner) return E_NOINTERFACE;
  return owner->DeleteDataset(name, type);
}

// ---- Folders and relationships

HRESULT FdbWorkspace::CreateFolder(TextView path, IWorkspaceItem** folder) {
  RETURN_IF_FAILED(ClearOut(folder));
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(static_cast<IWorkspace*>(this), &search));
  const ICatalogEditPtr edit(search);
  if (!edit) return E_NOINTERFACE;
  BString parentPath, folderName;
  KivCatalogUtil::ParseCatalogPath(path, &parentPath, &folderName);

  // A folder at the root is held by the root folder.
  ICatalogItemPtr parent;
  // An empty parent or a lone separator is shorter than two characters and stands for the root. So
  // \Maps goes under the root folder, while for \Maps\Old the folder \Maps is looked up and has to
  // exist.
  if (parentPath.size() >= 2) {
    RETURN_IF_FAILED(search->GetItemByPath(kFolderItemType, parentPath, &parent));
  } else {
    RETURN_IF_FAILED(search->GetRootFolder(&parent));
  }
  // Tested before the folder is made, since a folder without a parent could not be placed.
  if (!parent) return kErrorItemNotFound;

  ICatalogItemPtr made, stored;
  RETURN_IF_FAILED(CreateObject(kCatalogItemClass, &made));
  RETURN_IF_FAILED(made->put_Name(folderName));
  RETURN_IF_FAILED(made->put_PhysicalName(folderName));
  RETURN_IF_FAILED(made->put_Path(path));
  RETURN_IF_FAILED(made->put_Type(kFolderItemType));
  // The relationship below places it; the catalog is not to place it again by its path.
  RETURN_IF_FAILED(edit->AddItem(made, kPathlessContainerId, &stored));

  IWorkspaceItemPtr created, container;
  // The relationship is made between workspace items, so both catalog items are converted. It
  // starts from `stored`, the item that the catalog answered, because the link needs the id under
  // which the folder is kept.
  RETURN_IF_FAILED(KivCatalogUtil::WorkspaceItemFromCatalogItem(stored, &created));
  RETURN_IF_FAILED(KivCatalogUtil::WorkspaceItemFromCatalogItem(parent, &container));
  IWorkspaceItemRelationshipPtr relationship;
  // The container is the origin and the new folder the destination. This type of relationship has
  // no controller, so it needs no attributes and changes no definition.
  RETURN_IF_FAILED(
      CreateItemRelationship(container, created, qeltWIRTItemInFolder, nullptr, &relationship));
  return Answer(folder, created);
}

HRESULT FdbWorkspace::CreateItemRelationship(IWorkspaceItem* origin, IWorkspaceItem* destination,
                                             qeltWorkspaceItemRelationshipType type,
                                             IXMLSerialize* attributes,
                                             IWorkspaceItemRelationship** relationship) {
  RETURN_IF_FAILED(ClearOut(relationship));
  if (!origin || !destination) return E_INVALIDARG;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(static_cast<IWorkspace*>(this), &search));
  const ICatalogEditPtr edit(search);
  if (!edit) return E_NOINTERFACE;
  // Both ids are read before anything is stored; the link in the catalog and the relationship
  // answered to the caller are built from the same two values.
  GUID originId{}, destinationId{};
  RETURN_IF_FAILED(origin->get_ID(&originId));
  RETURN_IF_FAILED(destination->get_ID(&destinationId));

  // A refused membership must leave nothing behind, so every check runs before anything is stored.
  ControllerUpdate update;
  RETURN_IF_FAILED(PrepareControllerUpdate(type, origin, destination, attributes, update));

  ICatalogItemRelationshipPtr link, stored;
  RETURN_IF_FAILED(CreateObject(kCatalogItemRelationshipClass, &link));
  RETURN_IF_FAILED(link->put_Type(KivCatalogUtil::CatalogTypeGUID(type)));
  RETURN_IF_FAILED(link->put_OriginID(originId));
  RETURN_IF_FAILED(link->put_DestinationID(destinationId));
  RETURN_IF_FAILED(link->putref_Attributes(attributes));
  RETURN_IF_FAILED(edit->AddRelationship(link, &stored));
  // The definitions follow the link. For a type without a controller the update is empty, and this
  // call does nothing.
  RETURN_IF_FAILED(ApplyControllerUpdate(*edit, update));

  IWorkspaceItemRelationshipPtr made;
  RETURN_IF_FAILED(CreateObject(kWorkspaceItemRelationshipClass, &made));
  RETURN_IF_FAILED(made->put_OriginID(originId));
  RETURN_IF_FAILED(made->put_DestinationID(destinationId));
  RETURN_IF_FAILED(made->put_Type(type));
  RETURN_IF_FAILED(made->putref_Attributes(attributes));
  // The id comes from the relationship that the catalog answered, or from the one handed in when
  // the catalog gave none back.
  RETURN_IF_FAILED(
      made->put_ID(ValueOf(stored ? stored : link, &ICatalogItemRelationship::get_UUID)));
  return Answer(relationship, made);
}

// ---- Controllers and their members

HRESULT FdbWorkspace::PrepareControllerUpdate(qeltWorkspaceItemRelationshipType type,
                                              IWorkspaceItem* controller, IWorkspaceItem* member,
                                              IXMLSerialize* attributes, ControllerUpdate& update) {
  // Fills `update` and stores nothing. The origin of the relationship is the controller and the
  // destination its member, as CreateItemRelationship passes them. Any other type succeeds with an
  // empty update, since no definition has to record it.
  switch (type) {
    case qeltWIRTFeatureClassInTopology:
      return UpdateTController(controller, member, attributes, update);
    case qeltWIRTFeatureClassInGeometricNetwork:
      return UpdateGNController(controller, member, attributes, update);
    case qeltWIRTFeatureClassInNetworkDataset:
      return UpdateNDController(controller, member, attributes, update);
    case qeltWIRTFeatureClassInUtilityNetwork:
      return UpdateUNController(controller, member, attributes, update);
    case qeltWIRTFeatureClassInTraceNetwork:
      return UpdateTNController(controller, member, attributes, update);
    default:
      return S_OK;
  }
}

HRESULT FdbWorkspace::ApplyControllerUpdate(ICatalogEdit& edit, const ControllerUpdate& update) {
  // The definitions are stored in the order in which they were queued, and all of them before the
  // network dataset is opened below, so that its schema is updated when the catalog already has
  // the changed sources.
  for (const auto& [item, definition] : update.definitions) {
    RETURN_IF_FAILED(StoreDefinition(edit, item, definition));
  }
  // UpdateNDController is the one that sets this; for the other controllers the stored definitions
  // are the whole update.
  if (!update.networkDataset) return S_OK;
  IDatasetPtr opened;
  RETURN_IF_FAILED(GetDatasetFromWorkspaceItem(update.networkDatasetItem, &opened));
  const INetworkDatasetSchemaEditPtr schema(opened);
  if (!schema) return E_NOINTERFACE;
  return schema->UpdateSchema(update.networkDataset);
}

/// Topologies and geometric networks: the member takes the membership record that the caller
/// gives, and the controller lists the member by name.
HRESULT FdbWorkspace::UpdateListedController(const GUID& membershipKind, IWorkspaceItem* controller,
                                             IWorkspaceItem* member, IXMLSerialize* attributes,
                                             ControllerUpdate& update) {
  IDEKivTablePtr memberDefinition;
  RETURN_IF_FAILED(DefinitionOf(member, memberDefinition));
  IUnknownPtr controllerDefinition;
  // Held as IUnknown because the controller may be a topology or a geometric network. The casts
  // further down find out which.
  RETURN_IF_FAILED(DefinitionOf(controller, controllerDefinition));
  const String controllerName = NameOf(controller);
  const String memberName = NameOf(member);

  IArrayPtr memberships;
  RETURN_IF_FAILED(memberDefinition->get_ControllerMemberships(&memberships));
  bool holds = false;
  // Both sides are tested, here the member's records and below the controller's list, and neither
  // copy is changed until both tests have passed. A pair recorded on one side only is therefore
  // refused as well.
  RETURN_IF_FAILED(HoldsNamed(memberships, controllerName, ControllerNameOf, holds));
  if (holds) return AlreadyInController();
  IUnknownPtr record;
  // The attributes must answer exactly the kind of membership asked for: a geometric network
  // membership given for a topology leaves `record` null. The result code need not be looked at,
  // because the null pointer says the same.
  if (attributes) attributes->QueryInterface(membershipKind, reinterpret_cast<void**>(&record));
  if (!record) return WrongAttributes();

  IStringArrayPtr classNames;
  if (const IDETopologyPtr topology{controllerDefinition}) {
    RETURN_IF_FAILED(topology->get_FeatureClassNames(&classNames));
  } else if (const IDEGeometricNetworkPtr network{controllerDefinition}) {
    RETURN_IF_FAILED(network->get_FeatureClassNames(&classNames));
  }
  // Null when the definition is neither of the two kinds or has no list. Unlike a missing list of
  // memberships, this one is not created, and the call ends.
  if (!classNames) return kErrorItemDefinitionUnreadable;
  if (ContainsName(classNames, memberName)) return AlreadyInController();

  // A member that was in no controller so far may have no list yet. It is made only now, when
  // nothing can be refused any more.
  if (!memberships) RETURN_IF_FAILED(CreateObject(kArrayClass, &memberships));
  RETURN_IF_FAILED(memberships->Add(record));
  RETURN_IF_FAILED(memberDefinition->putref_ControllerMemberships(memberships));
  RETURN_IF_FAILED(classNames->Add(memberName));
  // The member is queued ahead of its controller, and ApplyControllerUpdate keeps that order when
  // it stores them.
  update.definitions.emplace_back(member, IUnknownPtr(memberDefinition));
  update.definitions.emplace_back(controller, controllerDefinition);
  return S_OK;
}

HRESULT FdbWorkspace::UpdateTController(IWorkspaceItem* controller, IWorkspaceItem* member,
                                        IXMLSerialize* attributes, ControllerUpdate& update) {
  // The interface id tells which membership record the attributes must supply; everything else is
  // the same as for geometric networks.
  return UpdateListedController(IGPTopologyMembership::kId, controller, member, attributes, update);
}

HRESULT FdbWorkspace::UpdateGNController(IWorkspaceItem* controller, IWorkspaceItem* member,
                                         IXMLSerialize* attributes, ControllerUpdate& update) {
  return UpdateListedController(IGPGeometricNetworkMembership::kId, controller, member, attributes,
                                update);
}

HRESULT FdbWorkspace::UpdateNDController(IWorkspaceItem* controller, IWorkspaceItem* member,
                                         IXMLSerialize* attributes, ControllerUpdate& update) {
  IDENetworkDatasetPtr network;
  RETURN_IF_FAILED(DefinitionOf(controller, network));
  IArrayPtr sources;
  RETURN_IF_FAILED(network->get_Sources(&sources));
  bool holds = false;
  // A source stands for the member when it has the member's name. The network keeps whole source
  // records, so names are read from those and not from a list of texts.
  RETURN_IF_FAILED(HoldsNamed(sources, NameOf(member), SourceNameOf, holds));
  if (holds) return AlreadyInController();
  // Here the attributes are the network source itself and not a membership record. The member's
  // record is made separately, by AddMembershipRecord.
  const INetworkSourcePtr source(attributes);
  if (!source) return WrongAttributes();
  if (!sources) RETURN_IF_FAILED(CreateObject(kArrayClass, &sources));

  // The member is checked too before the source joins the network.
  ControllerUpdate memberSide;
  // Collected apart from `update`, so that a refusal on the member's side leaves `update` as it
  // was, and so that the controller's definition can be queued ahead of the member's.
  RETURN_IF_FAILED(
      AddMembershipRecord(kGPNetworkDatasetMembershipClass, controller, member, memberSide));
  RETURN_IF_FAILED(sources->Add(source));
  RETURN_IF_FAILED(network->putref_Sources(sources));
  update.definitions.emplace_back(controller, IUnknownPtr(network));
  update.definitions.insert(update.definitions.end(), memberSide.definitions.begin(),
                            memberSide.definitions.end());
  // The same object that was queued as the controller's definition. ApplyControllerUpdate needs it
  // once more, with its own interface, to pass the changed sources to the opened network dataset.
  update.networkDataset = network;
  update.networkDatasetItem = controller;
  return S_OK;
}

HRESULT FdbWorkspace::UpdateUNController(IWorkspaceItem* controller, IWorkspaceItem* member,
                                         IXMLSerialize*, ControllerUpdate& update) {
  // The attributes play no part: the record needs only the controller's name, and the controller's
  // own definition is not changed. Trace networks work the same way with another record class.
  return AddMembershipRecord(kGPUtilityNetworkMembershipClass, controller, member, update);
}

HRESULT FdbWorkspace::UpdateTNController(IWorkspaceItem* controller, IWorkspaceItem* member,
                                         IXMLSerialize*, ControllerUpdate& update) {
  return AddMembershipRecord(kGPTraceNetworkMembershipClass, controller, member, update);
}

/// The member takes a new membership record named after the controller.
HRESULT FdbWorkspace::AddMembershipRecord(const GUID& recordClass, IWorkspaceItem* controller,
                                          IWorkspaceItem* member, ControllerUpdate& update) {
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(DefinitionOf(member, definition));
  const String controllerName = NameOf(controller);
  IArrayPtr memberships;
  RETURN_IF_FAILED(definition->get_ControllerMemberships(&memberships));
  bool holds = false;
  RETURN_IF_FAILED(HoldsNamed(memberships, controllerName, ControllerNameOf, holds));
  // Refused before a record is created. The test goes by the controller's name alone, so a
  // membership of another kind in a controller with the same name also counts.
  if (holds) return AlreadyInController();

  IGPControllerMembershipPtr record;
  // The class decides the kind of the record, while the name is set through the interface shared
  // by all kinds. This lets one method serve network datasets, utility networks and trace
  // networks.
  RETURN_IF_FAILED(CreateObject(recordClass, &record));
  RETURN_IF_FAILED(record->put_ControllerName(controllerName));
  if (!memberships) RETURN_IF_FAILED(CreateObject(kArrayClass, &memberships));
  RETURN_IF_FAILED(memberships->Add(record));
  RETURN_IF_FAILED(definition->putref_ControllerMemberships(memberships));
  // Only the member is queued here. Where the controller's definition changes too, the caller
  // queues it, as UpdateNDController does.
  update.definitions.emplace_back(member, IUnknownPtr(definition));
  return S_OK;
}

}  // namespace morvath
