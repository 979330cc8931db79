#pragma once

// The replica description of the geoprocessing tools, from which a sync replica is made layer by
// layer, and what its dataset entries tell beyond a replica dataset's definition.

#include "morvath/model/enums/replica_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IGPReplicaDatasets;
struct IGPSyncDatasets;
struct IReplica;

/// The datasets of a replica as the geoprocessing tools describe them, with the replica-level
/// object and code that a sync replica made from it carries.
struct IGPReplicaDescription : IUnknown {
  static constexpr GUID kId = "{5C6BEA44-3EC7-41C1-8EC3-7913CA70CBB7}"_guid;

  virtual HRESULT get_ReplicaObject(IUnknown** object) = 0;
  virtual HRESULT get_ReplicaCode(int32_t* code) = 0;
  /// Null when the description lists its datasets as sync datasets instead.
  virtual HRESULT get_ReplicaDatasets(IGPReplicaDatasets** datasets) = 0;
};
using IGPReplicaDescriptionPtr = ComPtr<IGPReplicaDescription>;

/// Makes a geoprocessing description, which is also a replica description, from a replica.
struct IGPReplicaDescriptionSetup : IUnknown {
  static constexpr GUID kId = "{6C1E2B7A-5D43-4F0E-9A86-2B71C4E0D593}"_guid;

  /// Takes what the replica's own description holds; a replica without one gives an empty
  /// description.
  virtual HRESULT InitFromReplica(IReplica* replica) = 0;
  /// Whether the description is that of a one-way replica that archives.
  virtual HRESULT get_IsOneWayArchive(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_IsOneWayArchive(VARIANT_BOOL value) = 0;
};
using IGPReplicaDescriptionSetupPtr = ComPtr<IGPReplicaDescriptionSetup>;

/// What a geoprocessing description tells of the replica's other side.
struct IGPReplicaDescriptionSettings : IUnknown {
  static constexpr GUID kId = "{A41A120A-4730-4AC1-B0F3-9AD50D02C325}"_guid;

  /// Held, not stored; null when there is none.
  virtual HRESULT get_FirstDescriptionObject(IUnknown** object) = 0;
  virtual HRESULT get_TargetType(qeltReplicaTargetType* type) = 0;
};
using IGPReplicaDescriptionSettingsPtr = ComPtr<IGPReplicaDescriptionSettings>;

/// The datasets of a geoprocessing description as sync datasets.
struct IGPReplicaDescriptionSyncDatasets : IUnknown {
  static constexpr GUID kId = "{4DDF22A1-D6DC-4C26-8AA5-A7AE0398CEC9}"_guid;

  virtual HRESULT get_SyncDatasets(IGPSyncDatasets** datasets) = 0;
};
using IGPReplicaDescriptionSyncDatasetsPtr = ComPtr<IGPReplicaDescriptionSyncDatasets>;

/// The layer under which a dataset entry of a geoprocessing description is shown.
struct IGPReplicaDatasetLayer : IUnknown {
  static constexpr GUID kId = "{484704EE-1F3C-4342-961B-0337217CF20A}"_guid;

  virtual HRESULT get_LayerID(int32_t* id) = 0;
};
using IGPReplicaDatasetLayerPtr = ComPtr<IGPReplicaDatasetLayer>;

/// The first two per-dataset flags of a sync dataset made from a description's entry.
struct IGPReplicaDatasetFlags : IUnknown {
  static constexpr GUID kId = "{F9F016FC-4EF0-4E97-8E8E-61F4D9A5D8C4}"_guid;

  virtual HRESULT GetFlags(int16_t* first, int16_t* second) = 0;
};
using IGPReplicaDatasetFlagsPtr = ComPtr<IGPReplicaDatasetFlags>;

/// The rest that a sync dataset takes from a description's entry: its text, its third flag and,
/// for a relationship class, its code.
struct IGPReplicaDatasetSyncValues : IUnknown {
  static constexpr GUID kId = "{64519C8B-D322-42B5-9688-9B2575A4F38D}"_guid;

  virtual HRESULT get_Text(BSTR* text) = 0;
  virtual HRESULT get_Flag(int16_t* flag) = 0;
  virtual HRESULT get_RelationshipCode(int32_t* code) = 0;
};
using IGPReplicaDatasetSyncValuesPtr = ComPtr<IGPReplicaDatasetSyncValues>;

}  // namespace morvath
