#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDEDataset;
struct IDataElement;
struct IDataset;
struct IDatasetName;
struct IEnumDataset;
struct IEnumDatasetName;
struct IEnumDatasetType;
struct IFeatureClass;
struct IFeatureDataset;
struct IFeatureDatasetExtension;
struct IEnumNameMapping;
struct IName;
struct INameMapping;
struct ITable;

/// The extension of a workspace that serves a type of dataset. Its Can operations give a reason
/// with a refusal.
struct IWorkspaceDatasetExtension : IUnknown {
  static constexpr GUID kId = "{1454044F-ADCC-4381-A9C3-FF279D0D0502}"_guid;

  virtual HRESULT get_SuppliesFeatureDatasetExtension(VARIANT_BOOL* supplies) = 0;
  virtual HRESULT CreateFeatureDatasetExtension(IFeatureDatasetExtension** extension) = 0;
  virtual HRESULT CanDeleteFeatureDataset(IFeatureDataset* dataset, BSTR* reason,
                                          VARIANT_BOOL* can) = 0;
  virtual HRESULT CanDeleteDatasetByID(qeltDatasetType type, int32_t id, BSTR* reason,
                                       VARIANT_BOOL* can) = 0;
  virtual HRESULT CanDeleteDataset(IName* name, BSTR* reason, VARIANT_BOOL* can) = 0;
  virtual HRESULT CanRenameDataset(IName* name, BSTR* reason, VARIANT_BOOL* can) = 0;
  virtual HRESULT CanAddSubtype(IFeatureClass* featureClass, VARIANT_BOOL* can) = 0;
  virtual HRESULT CanDeleteSubtype(IFeatureClass* featureClass, VARIANT_BOOL* can) = 0;
  virtual HRESULT OnTableOpened(ITable* table) = 0;
  virtual HRESULT OnDeleteFeatureDataset(IFeatureDataset* dataset) = 0;
  /// The names of the extension's datasets of a type (or qeltDTAny) inside a feature dataset.
  virtual HRESULT get_DatasetNamesIn(qeltDatasetType type, IDatasetName* featureDataset,
                                     IEnumDatasetName** names) = 0;
  virtual HRESULT get_HasDataset(TextView name, VARIANT_BOOL* exists) = 0;
  /// Two enumerations in step: each private feature class, and the dataset that it belongs to.
  virtual HRESULT GetPrivateFeatureClassNames(IEnumDatasetName** classes,
                                              IEnumDatasetName** owners) = 0;
};
using IWorkspaceDatasetExtensionPtr = ComPtr<IWorkspaceDatasetExtension>;

/// The datasets of an extension, of a workspace or of a feature dataset.
struct IExtensionDatasetContainer : IUnknown {
  static constexpr GUID kId = "{C826E861-DBFA-4B86-95FE-8352E287E284}"_guid;

  virtual HRESULT CreateDataset(IDEDataset* element, IDataset** dataset) = 0;
  /// `type` may be qeltDTAny.
  virtual HRESULT get_Datasets(qeltDatasetType type, IEnumDataset** datasets) = 0;
  virtual HRESULT get_DatasetByName(qeltDatasetType type, TextView name, IDataset** dataset) = 0;
  virtual HRESULT get_DatasetNames(qeltDatasetType type, IEnumDatasetName** names) = 0;
  virtual HRESULT get_DatasetTypes(IEnumDatasetType** types) = 0;
};
using IExtensionDatasetContainerPtr = ComPtr<IExtensionDatasetContainer>;

struct IEnumDatasetType : IUnknown {
  static constexpr GUID kId = "{3EEBD8A9-A389-5346-B94B-6ADF26AD3E5C}"_guid;

  /// S_FALSE at the end.
  virtual HRESULT Next(qeltDatasetType* type) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumDatasetTypePtr = ComPtr<IEnumDatasetType>;

/// Converts between an extension's datasets, their names and their data elements.
struct IDatasetTypeExtension : IUnknown {
  static constexpr GUID kId = "{52469F9D-77E1-459F-89D0-D400B2E2495D}"_guid;

  virtual HRESULT CreateDataElement(qeltDatasetType type, IDataElement** element) = 0;
  virtual HRESULT FillDataElement(IDataset* dataset, IDataElement* element) = 0;
  virtual HRESULT get_ServesDatasetType(qeltDatasetType type, VARIANT_BOOL* serves) = 0;
  virtual HRESULT DeleteDataset(TextView qualifiedName, qeltDatasetType type) = 0;
  virtual HRESULT GetDatasetName(IDataElement* element, IDatasetName** name) = 0;
};
using IDatasetTypeExtensionPtr = ComPtr<IDatasetTypeExtension>;

/// An extension that carries a changed data element into a dataset of a type that it serves.
struct IDatasetUpdateExtension : IUnknown {
  static constexpr GUID kId = "{C6411554-E9FF-4955-BAE9-96850D270F6B}"_guid;

  virtual HRESULT get_HandlesDatasetType(qeltDatasetType type, VARIANT_BOOL* handles) = 0;
  virtual HRESULT UpdateDataset(IDEDataset* element) = 0;
};
using IDatasetUpdateExtensionPtr = ComPtr<IDatasetUpdateExtension>;

/// The names of all of an extension's datasets, wherever they stand.
struct IExtensionDatasetNames : IUnknown {
  static constexpr GUID kId = "{162C1FDF-D785-4C97-8C67-C6CDE2F072BE}"_guid;

  virtual HRESULT get_AllDatasetNames(qeltDatasetType type, IEnumDatasetName** names) = 0;
};
using IExtensionDatasetNamesPtr = ComPtr<IExtensionDatasetNames>;

/// An extension whose datasets each belong to one feature class.
struct IClassDatasetExtension : IUnknown {
  static constexpr GUID kId = "{A662AB04-5712-4870-B8D3-92BA88F18F04}"_guid;

  virtual HRESULT OpenDataset(TextView name, IDataset** dataset) = 0;
  virtual HRESULT RefreshClass(int32_t featureClassId) = 0;
};
using IClassDatasetExtensionPtr = ComPtr<IClassDatasetExtension>;

/// What the extension of a type of dataset tells replication: whether a mapped dataset is one of
/// the side classes that its datasets keep and that must travel with them.
struct IDatasetExtensionReplication : IUnknown {
  static constexpr GUID kId = "{E2799535-5CC6-444A-A4A6-7E5ACFFC6614}"_guid;

  virtual HRESULT IsSideClass(INameMapping* mapping, IEnumNameMapping* mappings,
                              VARIANT_BOOL* isSideClass) = 0;
};
using IDatasetExtensionReplicationPtr = ComPtr<IDatasetExtensionReplication>;

/// Tells a feature class that a network dataset keeps beside its sources.
struct INetworkSideClassTest : IUnknown {
  static constexpr GUID kId = "{6FA45C02-A751-4E37-BDF9-FC224FD71F53}"_guid;

  virtual HRESULT IsSideClass(IFeatureClass* featureClass, VARIANT_BOOL* isSideClass) = 0;
};
using INetworkSideClassTestPtr = ComPtr<INetworkSideClassTest>;

}  // namespace morvath
