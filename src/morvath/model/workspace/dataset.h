#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataElement;
struct IEnumDataset;
struct IName;
struct IPropertySet;
struct IWorkspace;

/// Anything that a workspace holds under a name, and the workspace itself.
struct IDataset : IUnknown {
  static constexpr GUID kId = "{2D04C042-7766-11D0-B77D-00805F7CED21}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  /// A name object that opens this dataset again.
  virtual HRESULT get_FullName(IName** name) = 0;
  virtual HRESULT get_BrowseName(BSTR* name) = 0;
  virtual HRESULT put_BrowseName(TextView name) = 0;
  virtual HRESULT get_Type(qeltDatasetType* type) = 0;
  /// The kind of dataset in words.
  virtual HRESULT get_Category(BSTR* category) = 0;
  virtual HRESULT get_Subsets(IEnumDataset** datasets) = 0;
  virtual HRESULT get_Workspace(IWorkspace** workspace) = 0;
  virtual HRESULT get_PropertySet(IPropertySet** properties) = 0;
  virtual HRESULT CanCopy(VARIANT_BOOL* can) = 0;
  virtual HRESULT Copy(TextView name, IWorkspace* target, IDataset** copy) = 0;
  virtual HRESULT CanDelete(VARIANT_BOOL* can) = 0;
  virtual HRESULT Delete() = 0;
  virtual HRESULT CanRename(VARIANT_BOOL* can) = 0;
  virtual HRESULT Rename(TextView name) = 0;
};
using IDatasetPtr = ComPtr<IDataset>;

/// The side of a dataset that its workspace and its container use.
struct IDatasetImpl : IUnknown {
  static constexpr GUID kId = "{0001DDE7-2E47-11D2-AA95-00C04FA37585}"_guid;

  /// Removes the dataset's records from the system tables.
  virtual HRESULT DeleteMetadata() = 0;
  /// Removes the dataset's own storage.
  virtual HRESULT DeleteSelf() = 0;
  virtual HRESULT get_IsDeleted(VARIANT_BOOL* deleted) = 0;
  /// The database changed behind the object, which drops what it remembered of the rows.
  virtual HRESULT DatabaseStateChanged() = 0;
  virtual HRESULT get_ID(int32_t* id) = 0;
  /// Makes the workspace forget this object, so that the next open builds a new one.
  virtual HRESULT DeleteInMemoryInstance() = 0;
  virtual HRESULT get_CatalogID(GUID* id) = 0;
  virtual HRESULT put_CatalogID(const GUID& id) = 0;
  /// Null, with S_OK, for a dataset that has no catalog item.
  virtual HRESULT get_CatalogDefinition(IDataElement** definition) = 0;
  virtual HRESULT put_CatalogDefinition(IDataElement* definition) = 0;
  virtual HRESULT get_HasOID64(VARIANT_BOOL* hasOid64) = 0;
};
using IDatasetImplPtr = ComPtr<IDatasetImpl>;

struct IEnumDataset : IUnknown {
  static constexpr GUID kId = "{262351E9-A4E9-5165-944F-F7D4B44E322A}"_guid;

  /// S_FALSE and null at the end.
  virtual HRESULT Next(IDataset** dataset) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumDatasetPtr = ComPtr<IEnumDataset>;

/// A workspace or feature dataset into which an existing dataset can be moved.
struct IDatasetContainer : IUnknown {
  static constexpr GUID kId = "{BD770969-EFB7-11D3-9FA2-00C04F6BDF0C}"_guid;

  virtual HRESULT AddDataset(IDataset* dataset) = 0;
};
using IDatasetContainerPtr = ComPtr<IDatasetContainer>;

}  // namespace morvath
