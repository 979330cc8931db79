#pragma once

#include "morvath/model/naming/dataset_name.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

// The names of the datasets that control the classes of a feature dataset.

struct IGeometricNetworkName : Extends<IFeatureDatasetMemberName> {
  static constexpr GUID kId = "{CEB75D36-9A95-11D2-AACF-00C04FA37B82}"_guid;
};
using IGeometricNetworkNamePtr = ComPtr<IGeometricNetworkName>;

struct ITopologyName : Extends<IFeatureDatasetMemberName> {
  static constexpr GUID kId = "{505B6FDD-9E6E-42F9-B705-53355B2F1DEF}"_guid;
};
using ITopologyNamePtr = ComPtr<ITopologyName>;

/// The ids under which a topology is stored; -1 until set.
struct ITopologyNameImpl : IUnknown {
  static constexpr GUID kId = "{EC5F9BA9-98A8-4633-B042-83933D1969D2}"_guid;

  virtual HRESULT get_TopologyID(int32_t* id) = 0;
  virtual HRESULT put_TopologyID(int32_t id) = 0;
  /// The graph's second id.
  virtual HRESULT get_SecondaryID(int32_t* id) = 0;
  virtual HRESULT put_SecondaryID(int32_t id) = 0;
};
using ITopologyNameImplPtr = ComPtr<ITopologyNameImpl>;

struct INetworkDatasetName : Extends<IFeatureDatasetMemberName> {
  static constexpr GUID kId = "{372E4D0B-1684-49F5-9EEC-C35AC9431B20}"_guid;
};
using INetworkDatasetNamePtr = ComPtr<INetworkDatasetName>;

struct ICadastralFabricName : Extends<IFeatureDatasetMemberName> {
  static constexpr GUID kId = "{F0294B3E-F11D-4857-A932-B468F5ABC02B}"_guid;
};
using ICadastralFabricNamePtr = ComPtr<ICadastralFabricName>;

struct IUtilityNetworkName : Extends<IFeatureDatasetMemberName> {
  static constexpr GUID kId = "{316B7047-DFA5-4770-876C-FA92E1347201}"_guid;
};
using IUtilityNetworkNamePtr = ComPtr<IUtilityNetworkName>;

struct ITraceNetworkName : Extends<IFeatureDatasetMemberName> {
  static constexpr GUID kId = "{C2B01ACF-DF6D-4F61-8437-5FB07A0A02A9}"_guid;
};
using ITraceNetworkNamePtr = ComPtr<ITraceNetworkName>;

/// The dataset id of the utility or trace network that a name stands for, which its system
/// tables carry in their names; -1 until set.
struct IBaseNetworkNameID : IUnknown {
  static constexpr GUID kId = "{6B0E52D4-3A7C-4F19-9E2B-C41D87A05F36}"_guid;

  virtual HRESULT get_DatasetID(int32_t* id) = 0;
  virtual HRESULT put_DatasetID(int32_t id) = 0;
};
using IBaseNetworkNameIDPtr = ComPtr<IBaseNetworkNameID>;

}  // namespace morvath
