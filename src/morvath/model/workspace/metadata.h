#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDatasetName;
struct IEnumItemInfo;
struct IPropertySet;
struct IFeatureDataset;
struct IWorkspace;

/// The document in which users describe a dataset.
struct IMetadata : IUnknown {
  static constexpr GUID kId = "{C9245F19-7311-5719-B609-C1BB880823CB}"_guid;

  virtual HRESULT get_Metadata(IPropertySet** metadata) = 0;
  virtual HRESULT put_Metadata(IPropertySet* metadata) = 0;
  /// Writes the dataset's present properties into its document; S_FALSE when that was not due.
  virtual HRESULT Synchronize(qeltMetadataSyncAction action, int32_t interval) = 0;
};
using IMetadataPtr = ComPtr<IMetadata>;

struct IMetadataEdit : IUnknown {
  static constexpr GUID kId = "{0B8249F8-E467-520D-BA2E-7E0F648E1E7E}"_guid;

  virtual HRESULT get_CanEditMetadata(VARIANT_BOOL* can) = 0;
};
using IMetadataEditPtr = ComPtr<IMetadataEdit>;

/// Where a workspace keeps the documents of its datasets.
struct IWorkspaceMetadataImpl : IUnknown {
  static constexpr GUID kId = "{C2B10C03-24F7-11D3-A641-0008C7D3AE50}"_guid;

  virtual HRESULT get_Metadata(qeltDatasetType type, TextView name, IPropertySet** metadata) = 0;
  virtual HRESULT put_Metadata(qeltDatasetType type, TextView name, IPropertySet* metadata) = 0;
  virtual HRESULT Synchronize(qeltDatasetType type, TextView name, qeltMetadataSyncAction action,
                              int32_t interval) = 0;
};
using IWorkspaceMetadataImplPtr = ComPtr<IWorkspaceMetadataImpl>;

struct IWorkspaceMetadataEditImpl : IUnknown {
  static constexpr GUID kId = "{F11621BD-38FA-4A39-A48D-53AD57E74480}"_guid;

  virtual HRESULT get_CanEditMetadata(qeltDatasetType type, TextView name, VARIANT_BOOL* can) = 0;
};
using IWorkspaceMetadataEditImplPtr = ComPtr<IWorkspaceMetadataEditImpl>;

/// Preferred to the two interfaces above when a workspace answers it.
struct IWorkspaceMetadataByName : IUnknown {
  static constexpr GUID kId = "{F91D6E22-8E53-4393-AF4D-4583F7BD8865}"_guid;

  virtual HRESULT get_CanEditMetadata(IDatasetName* name, VARIANT_BOOL* can) = 0;
  virtual HRESULT put_Metadata(IDatasetName* name, IPropertySet* metadata) = 0;
};
using IWorkspaceMetadataByNamePtr = ComPtr<IWorkspaceMetadataByName>;

/// What a search index needs of a workspace.
struct IItemInfoContainer : IUnknown {
  static constexpr GUID kId = "{6569B383-FCE9-587E-9D70-C92287CF574D}"_guid;

  virtual HRESULT get_ItemInfos(TextView name, VARIANT_BOOL recursive, IEnumItemInfo** infos) = 0;
  virtual HRESULT get_Metadata(qeltDatasetType type, TextView name, IPropertySet** metadata) = 0;
  virtual HRESULT putref_Metadata(qeltDatasetType type, TextView name, IPropertySet* metadata) = 0;
};
using IItemInfoContainerPtr = ComPtr<IItemInfoContainer>;

struct IEnumItemInfo : IUnknown {
  static constexpr GUID kId = "{8570DD49-D74E-5C19-9B80-15E80906DE3D}"_guid;

  virtual HRESULT Next(IUnknown** info) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumItemInfoPtr = ComPtr<IEnumItemInfo>;

/// Gathers the item infos of a workspace, and then enumerates them as an IEnumItemInfo.
struct IItemInfoCollector : IUnknown {
  static constexpr GUID kId = "{6F98B2E5-40BC-4894-9EE5-55AFC081CCE6}"_guid;

  /// Gathers the datasets that a feature dataset holds, which the collector then enumerates as an
  /// IEnumDataset. `reserved` is null.
  virtual HRESULT GatherSubsets(IWorkspace* workspace, IUnknown* reserved,
                                IFeatureDataset* dataset) = 0;
  virtual HRESULT Gather(IWorkspace* workspace, VARIANT_BOOL recursive, TextView name) = 0;
};
using IItemInfoCollectorPtr = ComPtr<IItemInfoCollector>;

/// The form in which a dataset is stored, in words.
struct INativeType : IUnknown {
  static constexpr GUID kId = "{77C8140D-57EE-5A3C-9AFA-1870B817601B}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
};
using INativeTypePtr = ComPtr<INativeType>;

struct INativeTypeInfo : IUnknown {
  static constexpr GUID kId = "{53C89BAE-6C9A-58C2-8C41-86333927E3FF}"_guid;

  /// Null when the workspace knows no native types.
  virtual HRESULT get_NativeType(INativeType** type) = 0;
};
using INativeTypeInfoPtr = ComPtr<INativeTypeInfo>;

struct IWorkspaceNativeTypeInfoImpl : IUnknown {
  static constexpr GUID kId = "{284ACC00-8EDF-4E95-8130-CF9D00B5ADAE}"_guid;

  virtual HRESULT get_NativeType(qeltDatasetType type, TextView name, INativeType** nativeType) = 0;
};
using IWorkspaceNativeTypeInfoImplPtr = ComPtr<IWorkspaceNativeTypeInfoImpl>;

}  // namespace morvath
