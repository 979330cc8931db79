// The network module's extensions: for each kind of network, the workspace extension that serves
// datasets of that type, and the extension of each feature dataset through which its networks are
// made, listed and opened.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/uids.h"
#include "morvath/core/workspaces/name_objects.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/enums/catalog_types.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/storage/network/network_dataset.h"
#include "morvath/storage/network/system_tables.h"

namespace morvath::network {
namespace {

// The interface ID goes into the chained error, so a caller can tell which interface refused the
// call.
HRESULT NotSupported(const GUID& iid) { return FdaCoreUtil::ChainError(kErrorNotSupported, iid); }

// Enumerates exactly one dataset type: the first Next gives it with S_OK, the following ones give
// S_FALSE, and Reset makes it available once more.
class OneType final : public Implements<IEnumDatasetType> {
 public:
  explicit OneType(qeltDatasetType type) : type_(type) {}
  HRESULT Next(qeltDatasetType* type) override {
    if (!type) return E_POINTER;
    // At the end the caller's value is left untouched, so callers must go by the return code.
    if (done_) return S_FALSE;
    done_ = true;
    *type = type_;
    return S_OK;
  }
  HRESULT Reset() override {
    done_ = false;
    return S_OK;
  }

 private:
  const qeltDatasetType type_;
  bool done_ = false;
};

// Whatever is not the utility kind maps to the trace item type, so a third kind of network would
// need a branch of its own here.
qeltWorkspaceItemType ItemTypeOf(const NetworkKind& kind) {
  return kind.type == qeltDTUtilityNetwork ? qeltWITUtilityNetwork : qeltWITTraceNetwork;
}

/// The networks of one kind inside one feature dataset.
class NetworkFeatureDatasetExtension final
    : public Implements<IFeatureDatasetExtension, IExtensionDatasetContainer> {
 public:
  explicit NetworkFeatureDatasetExtension(const NetworkKind& kind) : kind_(kind) {}

  /// The feature dataset holds its extensions and may go first, so the extension keeps its
  /// workspace and its name, and opens it again when it needs it.
  HRESULT Init(IFeatureDataset* dataset) override {
    const IDatasetPtr featureDataset(dataset);
    if (!featureDataset) return E_POINTER;
    // Until this has succeeded workspace_ is null, and the methods that need it answer
    // kErrorNotInitialized.
    RETURN_IF_FAILED(featureDataset->get_Workspace(&workspace_));
    featureDatasetName_ = NameOf(featureDataset);
    return S_OK;
  }

  HRESULT CreateDataset(IDEDataset* element, IDataset** dataset) override;
  HRESULT get_Datasets(qeltDatasetType type, IEnumDataset** datasets) override;
  HRESULT get_DatasetByName(qeltDatasetType type, TextView name, IDataset** dataset) override;
  HRESULT get_DatasetNames(qeltDatasetType type, IEnumDatasetName** names) override;
  HRESULT get_DatasetTypes(IEnumDatasetType** types) override {
    return Answer(types, MakeObject<OneType>(kind_.type));
  }

 private:
  // A request for qeltDTAny includes this kind. For a type that isn't served the listing methods
  // give an empty enumerator, not an error.
  bool Serves(qeltDatasetType type) const { return type == qeltDTAny || type == kind_.type; }
  HRESULT Workspace(IWorkspacePtr& workspace) const;
  HRESULT FeatureDataset(IFeatureDatasetPtr& dataset) const;
  /// The catalog's ids and names of the networks of the feature dataset, in its order; none in a
  /// workspace without the item catalog, where no network can be.
  HRESULT ListAll(ILongArrayPtr& ids, IStringArrayPtr& names) const;
  /// Opens each network of the feature dataset, in the catalog's order.
  HRESULT OpenAll(std::vector<IDatasetPtr>& networks) const;

  // Held by reference, so the kind must outlive the extension; the two constants in
  // network_dataset.h do, as they have static storage.
  const NetworkKind& kind_;
  IWorkspacePtr workspace_;
  String featureDatasetName_;
};

// The single gate for the workspace: listing, opening and creating pass through it, so a call
// before Init fails with an error code instead of using a null pointer.
HRESULT NetworkFeatureDatasetExtension::Workspace(IWorkspacePtr& workspace) const {
  if (!workspace_) return kErrorNotInitialized;
  workspace = workspace_;
  return S_OK;
}

// Opens the feature dataset by name on each call. The null check covers both a missing Init and a
// workspace without IFeatureWorkspace.
HRESULT NetworkFeatureDatasetExtension::FeatureDataset(IFeatureDatasetPtr& dataset) const {
  const IFeatureWorkspacePtr features(workspace_);
  if (!features) return kErrorNotInitialized;
  return features->OpenFeatureDataset(featureDatasetName_, &dataset);
}

HRESULT NetworkFeatureDatasetExtension::ListAll(ILongArrayPtr& ids, IStringArrayPtr& names) const {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(Workspace(workspace));
  // Success with both arrays still null is the empty answer; callers take their counts through
  // CountOf and so do no work.
  if (!KivCatalogUtil::IsCatalogSchema(workspace)) return S_OK;
  return KivCatalogUtil::AddKIVDatasets(workspace, featureDatasetName_, ItemTypeOf(kind_), &ids,
                                        &names);
}

// Makes new network objects on each call and keeps none, so two listings give separate objects for
// the same network. The first definition that can't be read or opened ends the walk with its
// error.
HRESULT NetworkFeatureDatasetExtension::OpenAll(std::vector<IDatasetPtr>& networks) const {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(Workspace(workspace));
  ILongArrayPtr ids;
  IStringArrayPtr names;
  RETURN_IF_FAILED(ListAll(ids, names));
  const int32_t count = CountOf(ids);
  for (int32_t index = 0; index < count; ++index) {
    int32_t id = -1;
    RETURN_IF_FAILED(ids->get_Element(index, &id));
    ICatalogItemPtr item;
    IDataElementPtr element;
    // One read gives both the item and the element. The item's UUID goes along into the network,
    // whose UpdateDataElement later uses it to find the same item again.
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinitionOfDataset(workspace, id, &item, &element));
    IDatasetPtr network;
    RETURN_IF_FAILED(
        OpenNetwork(workspace, element, ValueOf(item, &ICatalogItem::get_UUID), &network));
    networks.push_back(network);
  }
  return S_OK;
}

HRESULT NetworkFeatureDatasetExtension::get_Datasets(qeltDatasetType type,
                                                     IEnumDataset** datasets) {
  RETURN_IF_FAILED(ClearOut(datasets));
  std::vector<IDatasetPtr> networks;
  // The check decides only whether the vector is filled; the enumerator is made either way, so
  // success gives the caller one to walk.
  if (Serves(type)) RETURN_IF_FAILED(OpenAll(networks));
  return Answer(datasets, MakeObject<SimpleEnumerator2<IEnumDataset, IDataset>>(networks));
}

/// A network has no full name of its own, so each name is made here, in the feature dataset.
HRESULT NetworkFeatureDatasetExtension::get_DatasetNames(qeltDatasetType type,
                                                         IEnumDatasetName** names) {
  RETURN_IF_FAILED(ClearOut(names));
  std::vector<IDatasetNamePtr> made;
  ILongArrayPtr ids;
  IStringArrayPtr found;
  // Only the catalog's names are read here, so listing names doesn't open the networks or read
  // their definitions.
  if (Serves(type)) RETURN_IF_FAILED(ListAll(ids, found));
  // The feature dataset is opened only when there is a name to place in it. Its own full name then
  // supplies the container and the workspace name that the new names share.
  if (const int32_t count = CountOf(found); count > 0) {
    IFeatureDatasetPtr dataset;
    RETURN_IF_FAILED(FeatureDataset(dataset));
    INamePtr container;
    RETURN_IF_FAILED(IDatasetPtr(dataset)->get_FullName(&container));
    IWorkspaceNamePtr workspaceName;
    RETURN_IF_FAILED(IDatasetNamePtr(container)->get_WorkspaceName(&workspaceName));
    // The class of the name object depends on the network kind. Without one no name can be made,
    // and the call fails before the loop.
    const GUID* nameClass = KivCoreUtil::NameClassOf(kind_.type);
    if (!nameClass) return E_FAIL;
    for (int32_t index = 0; index < count; ++index) {
      BString name;
      RETURN_IF_FAILED(found->get_Element(index, &name));
      const auto network = CreateObject<IDatasetName>(*nameClass);
      // The name must also be able to point at its feature dataset. A class that lacks this
      // interface, or could not be created, is reported as not registered.
      const IFeatureDatasetMemberNamePtr member(network);
      if (!member) return REGDB_E_CLASSNOTREG;
      RETURN_IF_FAILED(network->put_Name(name));
      RETURN_IF_FAILED(network->putref_WorkspaceName(workspaceName));
      // Ties the name to its feature dataset, through which a network is reached; the workspace
      // name alone would not say which one holds it.
      RETURN_IF_FAILED(member->putref_FeatureDatasetName(IDatasetNamePtr(container)));
      made.push_back(network);
    }
  }
  return Answer(names, MakeObject<SimpleEnumerator2<IEnumDatasetName, IDatasetName>>(made));
}

// Opens the networks of the feature dataset and compares names without regard to case, so the cost
// grows with the number of networks, not with the position of the match. A type that isn't served
// ends in kErrorDatasetNotFound too, since nothing was opened to compare.
HRESULT NetworkFeatureDatasetExtension::get_DatasetByName(qeltDatasetType type, TextView name,
                                                          IDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  std::vector<IDatasetPtr> networks;
  if (Serves(type)) RETURN_IF_FAILED(OpenAll(networks));
  for (const IDatasetPtr& network : networks) {
    if (EqualsNoCase(NameOf(network), name)) return Answer(dataset, network);
  }
  return FdaCoreUtil::ChainError(kErrorDatasetNotFound, IExtensionDatasetContainer::kId,
                                 String(name).c_str());
}

// Checks the element, copies it, then adds the catalog item, completes the copy and creates the
// system tables as one step, and at last opens the network from that copy. The out pointer stays
// null on each failure before the opening.
HRESULT NetworkFeatureDatasetExtension::CreateDataset(IDEDataset* element, IDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  if (!element) return E_POINTER;
  // Each extension makes networks of its own kind only. qeltDTAny is refused here, although the
  // listing methods accept it.
  if (ValueOf(element, &IDEDataset::get_DatasetType, qeltDTNone) != kind_.type) {
    return E_INVALIDARG;
  }
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(Workspace(workspace));
  // The network's data element lives in the item catalog.
  if (!KivCatalogUtil::IsCatalogSchema(workspace)) {
    return NotSupported(IExtensionDatasetContainer::kId);
  }
  const IClonePtr original(element);
  if (!original) return E_NOINTERFACE;
  IClonePtr copy;
  // The dataset ID and spatial reference are written into the element below, so the work is done
  // on a clone and the caller's element keeps its content.
  RETURN_IF_FAILED(original->Clone(&copy));
  const IDataElementPtr stored(copy);
  const String name = NameOf(stored);
  if (name.empty()) return E_INVALIDARG;

  IFeatureDatasetPtr featureDataset;
  RETURN_IF_FAILED(FeatureDataset(featureDataset));
  GUID parentId{};
  // The new item is placed under the feature dataset's item, which is named by this ID.
  RETURN_IF_FAILED(IDatasetImplPtr(featureDataset)->get_CatalogID(&parentId));
  // The network takes the spatial reference of its feature dataset, both in its element and for
  // its system tables.
  const ISpatialReferencePtr reference =
      ObjectOf(IGeoDatasetPtr(featureDataset), &IGeoDataset::get_SpatialReference);
  ICatalogItemPtr item;
  // The order inside matters: the dataset ID exists only once the item is added, the element needs
  // the ID before its definition is written, and the system tables carry the ID in their names.
  // The lambda returns at the first failure, and that result becomes the result of CreateDataset.
  RETURN_IF_FAILED(AsOneStep(workspace, [&]() -> HRESULT {
    RETURN_IF_FAILED(KivCatalogUtil::AddDataElementToCatalog(workspace, stored, name, -1,
                                                             VARIANT_TRUE, parentId, &item));
    const int32_t id = ValueOf(item, &ICatalogItem::get_DatasetID, -1);
    // With ID 7 on a utility network, get_AssociationsTable later asks for UN_7_Associations, so
    // the element must carry the same ID that is passed to CreateSystemTables.
    RETURN_IF_FAILED(IDEDatasetPtr(stored)->put_DSID(id));
    // Applies only to an element that can hold a spatial reference; others pass through unchanged.
    if (const IDEGeoDatasetPtr geo{stored})
      RETURN_IF_FAILED(geo->putref_SpatialReference(reference));
    // The element was added to the catalog before it had its ID and spatial reference. This write
    // puts the completed definition into the item, for OpenAll to read.
    RETURN_IF_FAILED(KivCatalogUtil::WriteDefinition(workspace, item, stored));
    return CreateSystemTables(workspace, kind_, IDEBaseNetworkPtr(stored), id, reference);
  }));
  // The completed copy becomes the open network's own element, so nothing is read back from the
  // catalog. It is opened only after the step has succeeded.
  return OpenNetwork(workspace, stored, ValueOf(item, &ICatalogItem::get_UUID), dataset);
}

/// Serves one kind of network to the workspace and to its feature datasets.
class NetworkWorkspaceExtension final
    : public Implements<IWorkspaceExtension, IWorkspaceExtensionControl, IDatasetTypeExtension,
                        IWorkspaceDatasetExtension, IExtensionDatasetContainer> {
 public:
  // Holds nothing but the kind, so Init and Shutdown have no work to do.
  explicit NetworkWorkspaceExtension(const NetworkKind& kind) : kind_(kind) {}

  // IWorkspaceExtension
  HRESULT get_Name(BSTR* name) override { return Answer(name, TextView(kind_.category)); }
  // These must be the class IDs under which the kinds are registered at the end of this file, or
  // the ID given here would not lead back to this extension.
  HRESULT get_GUID(IUID** classId) override {
    return Answer(classId,
                  MakeUID(kind_.type == qeltDTUtilityNetwork ? kUtilityNetworkExtensionClass
                                                             : kTraceNetworkExtensionClass));
  }
  HRESULT get_PrivateDatasetNames(qeltDatasetType, IEnumBSTR** names) override {
    return ClearOut(names);  // none
  }
  HRESULT get_DataDictionaryTableNames(IEnumBSTR** names) override { return ClearOut(names); }

  // IWorkspaceExtensionControl
  HRESULT Init(IWorkspace*) override { return S_OK; }
  HRESULT Shutdown() override { return S_OK; }

  // IDatasetTypeExtension
  HRESULT CreateDataElement(qeltDatasetType, IDataElement** element) override {
    RETURN_IF_FAILED(ClearOut(element));
    return NotSupported(IDatasetTypeExtension::kId);
  }
  HRESULT FillDataElement(IDataset*, IDataElement*) override {
    return NotSupported(IDatasetTypeExtension::kId);
  }
  // An exact match, unlike Serves of the feature dataset extension: qeltDTAny gives false here.
  HRESULT get_ServesDatasetType(qeltDatasetType type, VARIANT_BOOL* serves) override {
    return Answer(serves, type == kind_.type);
  }
  HRESULT DeleteDataset(TextView, qeltDatasetType) override {
    return NotSupported(IDatasetTypeExtension::kId);
  }
  HRESULT GetDatasetName(IDataElement*, IDatasetName** name) override {
    RETURN_IF_FAILED(ClearOut(name));
    return NotSupported(IDatasetTypeExtension::kId);
  }

  // IExtensionDatasetContainer: its networks are reached through their feature datasets.
  HRESULT CreateDataset(IDEDataset*, IDataset** dataset) override {
    // Creation needs a feature dataset as parent, so it is done by
    // NetworkFeatureDatasetExtension::CreateDataset. As in the listing methods below, the out
    // pointer is nulled before the refusal.
    RETURN_IF_FAILED(ClearOut(dataset));
    return NotSupported(IExtensionDatasetContainer::kId);
  }
  HRESULT get_Datasets(qeltDatasetType, IEnumDataset** datasets) override {
    RETURN_IF_FAILED(ClearOut(datasets));
    return NotSupported(IExtensionDatasetContainer::kId);
  }
  HRESULT get_DatasetByName(qeltDatasetType, TextView, IDataset** dataset) override {
    RETURN_IF_FAILED(ClearOut(dataset));
    return NotSupported(IExtensionDatasetContainer::kId);
  }
  HRESULT get_DatasetNames(qeltDatasetType, IEnumDatasetName** names) override {
    RETURN_IF_FAILED(ClearOut(names));
    return NotSupported(IExtensionDatasetContainer::kId);
  }
  // The one listing that does work at this level, because it depends on the kind alone and needs
  // no feature dataset.
  HRESULT get_DatasetTypes(IEnumDatasetType** types) override {
    return Answer(types, MakeObject<OneType>(kind_.type));
  }

  // IWorkspaceDatasetExtension
  HRESULT get_SuppliesFeatureDatasetExtension(VARIANT_BOOL* supplies) override {
    return Answer(supplies, true);
  }
  // The new extension knows its kind but has no workspace yet; Init must be called with the
  // feature dataset before the extension is used.
  HRESULT CreateFeatureDatasetExtension(IFeatureDatasetExtension** extension) override {
    return Answer(extension, MakeObject<NetworkFeatureDatasetExtension>(kind_));
  }
  /// A feature dataset that holds a network goes only with it, which this module does not delete.
  HRESULT CanDeleteFeatureDataset(IFeatureDataset* dataset, BSTR* reason,
                                  VARIANT_BOOL* can) override {
    // Starts from no reason and a refusal; the permission is set only at the end.
    RETURN_IF_FAILED(ClearOut(reason, can));
    const IFeatureDatasetExtensionContainerPtr extensions(dataset);
    IFeatureDatasetExtensionPtr extension;
    IEnumDatasetPtr networks;
    IDatasetPtr first;
    // One network is enough to refuse, so only the first is asked for. Next gives S_OK only when
    // it delivers one, so an empty enumerator leads to permission. The reason is a BSTR that the
    // caller must free.
    if (extensions && SUCCEEDED(extensions->FindExtension(kind_.type, &extension)) &&
        SUCCEEDED(IExtensionDatasetContainerPtr(extension)->get_Datasets(kind_.type, &networks)) &&
        networks->Next(&first) == S_OK) {
      *reason = SysAllocString(u"The feature dataset holds a network.");
      return S_OK;
    }
    *can = VARIANT_TRUE;
    return S_OK;
  }
  // Refuses its own kind and raises no objection to other types, which are not its concern. The
  // dataset ID plays no part, and no reason is given.
  HRESULT CanDeleteDatasetByID(qeltDatasetType type, int32_t, BSTR* reason,
                               VARIANT_BOOL* can) override {
    RETURN_IF_FAILED(ClearOut(reason));
    return Answer(can, type != kind_.type);
  }
  HRESULT CanDeleteDataset(IName*, BSTR* reason, VARIANT_BOOL* can) override {
    RETURN_IF_FAILED(ClearOut(reason));
    return Answer(can, false);
  }
  HRESULT CanRenameDataset(IName*, BSTR* reason, VARIANT_BOOL* can) override {
    RETURN_IF_FAILED(ClearOut(reason));
    return Answer(can, false);
  }
  // The extension sets no limits on subtypes, so both questions are answered yes for whatever
  // class is passed.
  HRESULT CanAddSubtype(IFeatureClass*, VARIANT_BOOL* can) override { return Answer(can, true); }
  HRESULT CanDeleteSubtype(IFeatureClass*, VARIANT_BOOL* can) override { return Answer(can, true); }
  HRESULT OnTableOpened(ITable*) override { return S_OK; }
  HRESULT OnDeleteFeatureDataset(IFeatureDataset*) override { return S_OK; }
  HRESULT get_DatasetNamesIn(qeltDatasetType, IDatasetName*, IEnumDatasetName** names) override {
    RETURN_IF_FAILED(ClearOut(names));
    return NotSupported(IWorkspaceDatasetExtension::kId);
  }
  HRESULT get_HasDataset(TextView, VARIANT_BOOL* exists) override {
    RETURN_IF_FAILED(ClearOut(exists));
    return NotSupported(IWorkspaceDatasetExtension::kId);
  }
  HRESULT GetPrivateFeatureClassNames(IEnumDatasetName** classes,
                                      IEnumDatasetName** owners) override {
    // Clears both enumerators together, so callers must accept null for each of them.
    return ClearOut(classes, owners);  // none
  }

 private:
  const NetworkKind& kind_;
};

// The kind is a template argument, not a parameter, so the lambda needs no capture. This requires
// a kind with static storage, which the two constants have.
template <const NetworkKind& kKind>
ClassRegistration RegisterExtension(const GUID& classId) {
  return ClassRegistration(classId, [](IUnknown* outer, const GUID& iid, void** object) {
    // Aggregation is refused, as COM prescribes for a class that doesn't support it.
    if (outer) return CLASS_E_NOAGGREGATION;
    // A new extension is made for each request. The reference gained through QueryInterface is the
    // caller's; if the interface is refused, no reference goes out.
    return MakeObject<NetworkWorkspaceExtension>(kKind)->QueryInterface(iid, object);
  });
}

// Registration happens as these constants are initialized, with no call from elsewhere in this
// file. Each class ID must be paired with the same kind as in get_GUID.
const ClassRegistration kUtilityNetworksRegistered =
    RegisterExtension<kUtilityNetworkKind>(kUtilityNetworkExtensionClass);
const ClassRegistration kTraceNetworksRegistered =
    RegisterExtension<kTraceNetworkKind>(kTraceNetworkExtensionClass);

}  // namespace
}  // namespace morvath::network
