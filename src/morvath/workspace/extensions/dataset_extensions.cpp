// The extensions that serve types of datasets.

#include "morvath/model/workspace/dataset_extensions.h"

#include <algorithm>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/extensions.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/datasets/class_containers.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/workspace/extensions/workspace_extensions.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

struct ExtensionKind {
  qeltDatasetType type;
  GUID classId;
};

/// In the order of loading.
constexpr ExtensionKind kKinds[FdbWorkspace::c_extDatasetCnt] = {
    {qeltDTNetworkDataset, kNetworkDatasetExtensionClass},
    {qeltDTExtension20, kExtension20Class},
    {qeltDTCadastralFabric, kCadastralFabricExtensionClass},
    {qeltDTParcelDataset, kParcelDatasetExtensionClass},
    {qeltDTExtension21, kExtension21Class},
    {qeltDTMosaicDataset, kMosaicDatasetExtensionClass},
    {qeltDTUtilityNetwork, kUtilityNetworkExtensionClass},
    {qeltDTTraceNetwork, kTraceNetworkExtensionClass},
    {qeltDTLocationReferencing, kLocationReferencingClass},
};

const ExtensionKind* KindOf(qeltDatasetType type) {
  const ExtensionKind* found = std::ranges::find(kKinds, type, &ExtensionKind::type);
  return found == std::end(kKinds) ? nullptr : found;
}

/// A workspace without a release has none, and that is no error worth reporting.
bool KnowsDatasetExtensions(FdbWorkspace& workspace) {
  IErrorInfoPtr pending;
  GetErrorInfo(0, &pending);
  VARIANT_BOOL supported = VARIANT_FALSE;
  workspace.get_DatasetSupported(qeltDTNetworkDataset, &supported);
  SetErrorInfo(0, pending);
  return supported;
}

HRESULT ReopenFeatureDataset(FdbWorkspace& workspace, TextView name) {
  IFeatureDatasetPtr dataset;
  RETURN_IF_FAILED(workspace.OpenFeatureDataset(name, &dataset));
  const IFeatureClassContainerPtr container(dataset);
  if (!container) return E_NOINTERFACE;
  IEnumFeatureClassPtr classes;
  RETURN_IF_FAILED(container->get_Classes(&classes));
  RETURN_IF_FAILED(ForEach(classes, [](IFeatureClass* featureClass) {
    const IDatasetImplPtr instance(featureClass);
    return instance ? instance->DeleteInMemoryInstance() : S_OK;
  }));
  RETURN_IF_FAILED(workspace.UnregisterFeatureDataset(name));
  return workspace.OpenFeatureDataset(name, &dataset);
}

HRESULT RefreshClassExtension(FdbWorkspace& workspace, TextView className) {
  IFeatureClassPtr featureClass;
  RETURN_IF_FAILED(workspace.OpenFeatureClass(className, &featureClass));
  IWorkspaceExtensionPtr extension;
  RETURN_IF_FAILED(
      workspace.get_ExtensionDatasetByType(qeltDTExtension21, VARIANT_TRUE, &extension));
  if (const IClassDatasetExtensionPtr perClass{extension}) {
    perClass->RefreshClass(ValueOf(featureClass, &IFeatureClass::get_FeatureClassID, -1));
  }
  return S_OK;
}

}  // namespace

// ---- Loading

HRESULT WorkspaceExtensions::LoadDatasetExtensions(bool onlyPresent) {
  if (datasetExtensionsLoaded_) return S_OK;
  releaseConfirmed_ = releaseConfirmed_ || KnowsDatasetExtensions(workspace_);
  if (!releaseConfirmed_) return S_FALSE;

  bool hasAll = true;
  for (const ExtensionKind& kind : kKinds) {
    IWorkspaceExtensionPtr extension;
    RETURN_IF_FAILED(
        workspace_.get_ExtensionDatasetByType(kind.type, ToVariantBool(onlyPresent), &extension));
    hasAll = hasAll && extension;
  }
  // A kind that is absent now may be present later.
  datasetExtensionsLoaded_ = !onlyPresent || hasAll;
  return S_OK;
}

HRESULT WorkspaceExtensions::GetDatasetExtension(qeltDatasetType type, bool onlyPresent,
                                                 IWorkspaceExtension** extension) {
  RETURN_IF_FAILED(ClearOut(extension));
  RETURN_IF_FAILED(LoadWorkspaceExtensions());
  RETURN_IF_FAILED(
      ForEachIn<IDatasetTypeExtension>(datasetExtensions_, [&](IDatasetTypeExtension* candidate) {
        VARIANT_BOOL serves = VARIANT_FALSE;
        candidate->get_ServesDatasetType(type, &serves);
        if (serves) Answer(extension, candidate);
        return serves ? kStopLoop : S_OK;
      }));
  if (*extension) return S_OK;

  VARIANT_BOOL supported = VARIANT_FALSE;
  RETURN_IF_FAILED(workspace_.get_DatasetSupported(type, &supported));
  if (!supported) return S_FALSE;
  if (onlyPresent) {
    RETURN_IF_FAILED(DetermineExtensionDatasetsPresent());
    if (!presentTypes_->contains(type)) return S_FALSE;
  }
  const ExtensionKind* kind = KindOf(type);
  return kind ? CreateDatasetExtension(kind->classId, extension) : S_FALSE;
}

/// It is kept only when it lists its types, and dropped when the release lacks one of them.
HRESULT WorkspaceExtensions::CreateDatasetExtension(const GUID& classId,
                                                    IWorkspaceExtension** extension) {
  const auto made = CreateObject<IWorkspaceExtension>(classId);
  if (!made) return S_FALSE;

  IEnumDatasetTypePtr types;
  if (const IExtensionDatasetContainerPtr container{made}) {
    RETURN_IF_FAILED(container->get_DatasetTypes(&types));
  }
  VARIANT_BOOL supported = VARIANT_FALSE;
  for (qeltDatasetType type{}; types && types->Next(&type) == S_OK;) {
    supported = VARIANT_FALSE;
    if (FAILED(workspace_.get_DatasetSupported(type, &supported))) break;
    if (!supported) return S_OK;
  }
  if (supported) {
    RETURN_IF_FAILED(
        Attach(datasetExtensions_, made, {.site = {}, .classId = classId}, IWorkspace::kId));
  }
  return Answer(extension, made);
}

// ---- Which types the database has datasets of

HRESULT WorkspaceExtensions::DetermineExtensionDatasetsPresent() {
  if (presentTypes_) return S_OK;
  TypeSet types;
  RETURN_IF_FAILED(ReadPresentTypes(types));
  presentTypes_ = std::move(types);
  return S_OK;
}

HRESULT WorkspaceExtensions::ReadPresentTypes(TypeSet& types) {
  VARIANT_BOOL inCatalog = VARIANT_FALSE;
  RETURN_IF_FAILED(workspace_.get_CatalogSchemaSupported(&inCatalog));
  if (inCatalog) {
    ICatalogQueryPtr catalog;
    RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(&workspace_, &catalog));
    std::vector<qeltDatasetType> listed;
    RETURN_IF_FAILED(catalog->GetDatasetTypesPresent(&listed));
    types.insert(listed.begin(), listed.end());
    return S_OK;
  }

  VARIANT_BOOL hasNetworkDatasets = VARIANT_FALSE;
  VARIANT_BOOL hasOtherKinds = VARIANT_FALSE;
  RETURN_IF_FAILED(workspace_.get_DatasetSupported(qeltDTNetworkDataset, &hasNetworkDatasets));
  RETURN_IF_FAILED(workspace_.get_DatasetSupported(qeltDTExtension20, &hasOtherKinds));
  if (!hasNetworkDatasets) return S_OK;
  if (!hasOtherKinds) {
    const HRESULT found =
        SystemTable(&workspace_, c_tnNetDatasets).HasRow({{c_fnExtensionDatasetsID}});
    if (found == S_OK) types.insert(qeltDTNetworkDataset);
    return found;
  }
  SystemTable datasets(&workspace_, c_tnExtensionDatasets);
  return datasets.Select({datasets.Columns({c_fnExtensionDatasetsDatasetType})},
                         [&](const SystemRow& row) {
                           types.insert(row.As<qeltDatasetType>(c_fnExtensionDatasetsDatasetType));
                         });
}

HRESULT WorkspaceExtensions::IsPresent(qeltDatasetType type, VARIANT_BOOL* present) {
  RETURN_IF_FAILED(ClearOut(present));
  RETURN_IF_FAILED(DetermineExtensionDatasetsPresent());
  return KindOf(type) ? Answer(present, presentTypes_->contains(type)) : E_INVALIDARG;
}

// ---- The workspace's operations

HRESULT FdbWorkspace::get_ExtensionDatasetTypePresent(qeltDatasetType type, VARIANT_BOOL* present) {
  return extensions_->IsPresent(type, present);
}

HRESULT FdbWorkspace::get_ExtensionDatasetByType(qeltDatasetType type, VARIANT_BOOL onlyPresent,
                                                 IWorkspaceExtension** extension) {
  return extensions_->GetDatasetExtension(type, onlyPresent, extension);
}

HRESULT FdbWorkspace::get_WorkspaceDatasetExtensions(ISet** extensions) {
  RETURN_IF_FAILED(ClearOut(extensions));
  ISetPtr set;
  RETURN_IF_FAILED(CreateObject(kSetClass, &set));
  RETURN_IF_FAILED(extensions_->ForEachDatasetExtension<IWorkspaceDatasetExtension>(
      false, [&](IUnknown* extension) { return set->Add(IdentityOf(extension)); }));
  set->Reset();
  return Answer(extensions, set);
}

HRESULT FdbWorkspace::get_PrivateTopologyDatasetNames(IEnumBSTR** names) {
  RETURN_IF_FAILED(ClearOut(names));
  HRESULT result = S_OK;
  RETURN_IF_FAILED(extensions_->ForEachWorkspaceExtension<IWorkspaceExtension>(
      [&](IWorkspaceExtension* extension) {
        if (!Supports<ITopologyWorkspaceExtension>(extension)) return S_OK;
        result = extension->get_PrivateDatasetNames(qeltDTFeatureClass, names);
        return kStopLoop;
      }));
  return result;
}

HRESULT FdbWorkspace::RefreshCache(qeltDatasetType type, TextView featureDatasetName,
                                   TextView className) {
  if (!featureDatasetName.empty())
    RETURN_IF_FAILED(ReopenFeatureDataset(*this, featureDatasetName));

  extensions_->ForgetPresence();
  IWorkspaceExtensionPtr extension;
  RETURN_IF_FAILED(get_ExtensionDatasetByType(type, VARIANT_TRUE, &extension));
  if (const IFeatureDatasetExtensionImplPtr cached{extension}) {
    RETURN_IF_FAILED(cached->RefreshCache(type, featureDatasetName, className));
  }
  if (!className.empty() && type == qeltDTFeatureClass) {
    RETURN_IF_FAILED(RefreshClassExtension(*this, className));
  }
  RETURN_IF_FAILED(RefreshDomains());
  return S_OK;
}

}  // namespace morvath
