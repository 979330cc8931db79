/*
 * Declares the COM interfaces through which a replica's datasets are enumerated, read and edited.
 * Each derives directly from IUnknown, so a caller holding a dataset through one interface reaches
 * another by QueryInterface and must handle its failure. Only interfaces are declared; the state
 * lives in the implementing objects.
 */
#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

/// One dataset of a replica.
struct IReplicaDataset : IUnknown {
  static constexpr GUID kId = "{DCC1C3B0-F122-50F5-BF47-318DE616DA34}"_guid;

  /// As stored, so possibly qualified.
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_Type(qeltDatasetType* type) = 0;
  virtual HRESULT get_DatasetID(int32_t* id) = 0;
  virtual HRESULT get_ReplicaID(int32_t* id) = 0;
  // The caller owns the returned BSTR and releases it with SysFreeString.
  virtual HRESULT get_ParentOwner(BSTR* owner) = 0;
  virtual HRESULT get_ParentDatabase(BSTR* database) = 0;
};
using IReplicaDatasetPtr = ComPtr<IReplicaDataset>;

// The setters matching the getters of IReplicaDataset. Declaration order fixes the vtable slots,
// so moving a method breaks callers compiled against the old order.
struct IReplicaDatasetEdit : IUnknown {
  static constexpr GUID kId = "{79DB3598-6E18-4921-B4F7-2CC03AD52C47}"_guid;

  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT put_Type(qeltDatasetType type) = 0;
  virtual HRESULT put_DatasetID(int32_t id) = 0;
  virtual HRESULT put_ReplicaID(int32_t id) = 0;
  virtual HRESULT put_ParentOwner(TextView owner) = 0;
  virtual HRESULT put_ParentDatabase(TextView database) = 0;
};
using IReplicaDatasetEditPtr = ComPtr<IReplicaDatasetEdit>;

/// The dataset's name on the other side of the replica.
struct IReplicaDatasetTarget : IUnknown {
  static constexpr GUID kId = "{829135B2-0BD4-4422-971C-19E27B8741AB}"_guid;

  virtual HRESULT get_TargetName(BSTR* name) = 0;
  virtual HRESULT put_TargetName(TextView name) = 0;
};
using IReplicaDatasetTargetPtr = ComPtr<IReplicaDatasetTarget>;

/// The layer under which a service shows the dataset.
struct IReplicaDatasetLayer : IUnknown {
  static constexpr GUID kId = "{D013C99C-22BE-4BB2-BE31-E3D3BF36EAEC}"_guid;

  virtual HRESULT get_LayerID(int32_t* id) = 0;
  virtual HRESULT put_LayerID(int32_t id) = 0;
  // VARIANT_TRUE is -1, so test against VARIANT_FALSE, not 1.
  virtual HRESULT get_UseGeometry(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_UseGeometry(VARIANT_BOOL value) = 0;
  virtual HRESULT get_IsPrivate(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_IsPrivate(VARIANT_BOOL value) = 0;
};
using IReplicaDatasetLayerPtr = ComPtr<IReplicaDatasetLayer>;

// S_FALSE passes SUCCEEDED, so a loop must test for S_OK or null: two datasets give S_OK, S_OK,
// S_FALSE.
struct IEnumReplicaDataset : IUnknown {
  static constexpr GUID kId = "{5FABF2B6-1AB4-5719-A116-F402FDF1D6E1}"_guid;

  /// S_FALSE and null after the last.
  virtual HRESULT Next(IReplicaDataset** dataset) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumReplicaDatasetPtr = ComPtr<IEnumReplicaDataset>;

}  // namespace morvath
