#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct IObjectClassRecord;

/// The records that a workspace in a server keeps of its datasets, so as to open them without
/// reading the system tables.
struct IWorkspaceExtensionDatasetRecords : IUnknown {
  static constexpr GUID kId = "{612ABC47-424C-4320-BEB5-7B5E4E442884}"_guid;

  /// Null when there is none.
  virtual HRESULT FindObjectClassRecord(TextView featureDatasetName, TextView className,
                                        IObjectClassRecord** record) = 0;
  /// Of IFeatureDatasetRecord.
  virtual HRESULT get_FeatureDatasetRecords(IArray** records) = 0;
  /// Of IExtensionDatasetRecord.
  virtual HRESULT GetExtensionDatasetRecords(TextView featureDatasetName, qeltDatasetType type,
                                             IArray** records) = 0;
};
using IWorkspaceExtensionDatasetRecordsPtr = ComPtr<IWorkspaceExtensionDatasetRecords>;

struct IExtensionDatasetRecord : IUnknown {
  static constexpr GUID kId = "{AFE0A8AE-EB2E-4BAA-A540-6FAD78A39B82}"_guid;

  virtual HRESULT get_FeatureDatasetID(int32_t* id) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_DataElement(IUnknown** element) = 0;
};
using IExtensionDatasetRecordPtr = ComPtr<IExtensionDatasetRecord>;

struct IExtensionDatasetRecordEdit : IUnknown {
  static constexpr GUID kId = "{F893BD51-9C89-443F-8103-1A19D56E033F}"_guid;

  virtual HRESULT put_FeatureDatasetID(int32_t id) = 0;
  virtual HRESULT put_FeatureDatasetName(TextView name) = 0;
};
using IExtensionDatasetRecordEditPtr = ComPtr<IExtensionDatasetRecordEdit>;

/// The face under which an extension's dataset is given to IWorkspaceItemRegistry.
struct IRegistrableExtensionDataset : IUnknown {
  static constexpr GUID kId = "{603569F9-4FB8-4BE5-BB61-2494D08D6E06}"_guid;
};
using IRegistrableExtensionDatasetPtr = ComPtr<IRegistrableExtensionDataset>;

struct IExtensionDatasetPresence : IUnknown {
  static constexpr GUID kId = "{92CA80CA-081B-40C2-A444-9357C681E53C}"_guid;

  virtual HRESULT get_HasExtensionDatasets(qeltDatasetType type, VARIANT_BOOL* present) = 0;
};
using IExtensionDatasetPresencePtr = ComPtr<IExtensionDatasetPresence>;

/// The definition of the catalog item of a registered workspace extension.
struct IGPWorkspaceExtension : IUnknown {
  static constexpr GUID kId = "{CF2BE146-E51F-4F03-AAAD-B352867A8AE0}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_ExtensionClassID(GUID* id) = 0;
  virtual HRESULT put_ExtensionClassID(const GUID& id) = 0;
};
using IGPWorkspaceExtensionPtr = ComPtr<IGPWorkspaceExtension>;

}  // namespace morvath
