#pragma once

#include "morvath/model/enums/network_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataset;
struct IDatasetName;
struct IEnumBSTR;
struct IEnumNameMapping;
struct INetwork;
struct ISimpleDataConverter;
struct IWorkspace;

/// The logical networks of a workspace.
struct INetworkWorkspace : IUnknown {
  static constexpr GUID kId = "{4700C2E0-2E11-11D1-B24E-0000F878229E}"_guid;

  virtual HRESULT CreateNetwork(TextView name, qeltNetworkType type, VARIANT_BOOL normalized,
                                INetwork** network) = 0;
  virtual HRESULT OpenNetwork(TextView name, qeltNetworkType type, int32_t access,
                              INetwork** network) = 0;
  virtual HRESULT GetNetworkNames(IEnumBSTR** names) = 0;
};
using INetworkWorkspacePtr = ComPtr<INetworkWorkspace>;

struct INetworkWorkspace2 : Extends<INetworkWorkspace> {
  static constexpr GUID kId = "{33978FFF-118D-11D4-A0E7-00C04F6BDF0E}"_guid;

  virtual HRESULT get_FormatNumberCount(int32_t* count) = 0;
  virtual HRESULT get_FormatNumber(int32_t index, int32_t* formatNumber) = 0;
  virtual HRESULT GetMaxStorableClassID(int32_t formatNumber, int32_t* classId) = 0;
  virtual HRESULT CreateNetworkEx(TextView name, qeltNetworkType type, VARIANT_BOOL normalized,
                                  TextView configKeyword, int32_t formatNumber,
                                  INetwork** network) = 0;
};
using INetworkWorkspace2Ptr = ComPtr<INetworkWorkspace2>;

/// How a new logical network is stored.
struct NetworkStorageOptions {
  VARIANT_BOOL normalized = VARIANT_FALSE;
  VARIANT_BOOL supportsTurns = VARIANT_FALSE;
  VARIANT_BOOL supportsExtendedWeights = VARIANT_FALSE;
  int32_t formatNumber = 0;
};

struct INetworkWorkspaceImpl : IUnknown {
  static constexpr GUID kId = "{2F69E510-9088-11D2-B2B0-0000F878229E}"_guid;

  virtual HRESULT get_Workspace(IWorkspace** workspace) = 0;
  /// Binds a network workspace to the workspace that owns it.
  virtual HRESULT putref_Workspace(IWorkspace* workspace) = 0;
  virtual HRESULT ExistsNetwork(TextView name, VARIANT_BOOL* exists) = 0;
  virtual HRESULT GetNetworkTableNames(TextView name, IEnumBSTR** tableNames) = 0;
  virtual HRESULT GetNetworkTableNamesEx(IDatasetName* name, IEnumBSTR** tableNames) = 0;
  virtual HRESULT IsNetworkTable(TextView tableName, VARIANT_BOOL* isNetworkTable) = 0;
  virtual HRESULT get_SupportsTurns(VARIANT_BOOL* supported) = 0;
  virtual HRESULT get_SupportsExtendedWeights(VARIANT_BOOL* supported) = 0;
  virtual HRESULT get_SupportsNullBlobs(VARIANT_BOOL* supported) = 0;
  virtual HRESULT InternalOpenNetwork(TextView name, int32_t access, INetwork** network) = 0;
  virtual HRESULT InternalOpenNetworkEx(IDataset* featureDataset, IUnknown* owner, TextView name,
                                        int32_t access, INetwork** network) = 0;
  virtual HRESULT InternalCreateNetwork(TextView name, qeltNetworkType type, TextView configKeyword,
                                        const NetworkStorageOptions& options,
                                        INetwork** network) = 0;
  virtual HRESULT InternalCreateNetworkEx(IDataset* featureDataset, IUnknown* owner, TextView name,
                                          qeltNetworkType type, TextView configKeyword,
                                          const NetworkStorageOptions& options,
                                          INetwork** network) = 0;
  /// As InternalCreateNetworkEx, but the new network is not announced.
  virtual HRESULT InternalCreateNetworkEx2(IDataset* featureDataset, IUnknown* owner, TextView name,
                                           qeltNetworkType type, TextView configKeyword,
                                           const NetworkStorageOptions& options,
                                           INetwork** network) = 0;
  virtual HRESULT DeleteNetworkMetadata(int32_t networkId) = 0;
};
using INetworkWorkspaceImplPtr = ComPtr<INetworkWorkspaceImpl>;

struct INetworkWorkspaceManageImpl : IUnknown {
  static constexpr GUID kId = "{92BF96CD-EC70-11D2-9F42-00C04F68E627}"_guid;

  virtual HRESULT CopyNetwork(IDatasetName* source, TextView newName,
                              ISimpleDataConverter* converter, IEnumNameMapping* mappings) = 0;
};
using INetworkWorkspaceManageImplPtr = ComPtr<INetworkWorkspaceManageImpl>;

}  // namespace morvath
