#pragma once

#include <cstdint>

#include "morvath/model/classes/feature_class.h"
#include "morvath/model/enums/network_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFIDSet;
struct IGeometricNetwork;
struct ISet;
struct ITopology;

/// A junction or edge class of a geometric network.
struct INetworkClass : Extends<IFeatureClass> {
  static constexpr GUID kId = "{EE2896B0-5ED8-11D2-AA8A-00C04FA37B82}"_guid;

  virtual HRESULT get_GeometricNetwork(IGeometricNetwork** network) = 0;
  /// -1 and S_FALSE for a field that feeds no weight.
  virtual HRESULT get_FieldToWeightMapping(int32_t fieldIndex, int32_t* weightId) = 0;
  virtual HRESULT get_NetworkAncillaryRole(qeltNetworkClassAncillaryRole* role) = 0;
};
using INetworkClassPtr = ComPtr<INetworkClass>;

/// The utility network that holds a table as one of its object sources, as the network's module
/// sets it on the table; null for a table that no network holds so.
struct IUtilityNetworkOwnedTable : IUnknown {
  static constexpr GUID kId = "{47E00364-6062-4118-80E8-56DFB0051774}"_guid;

  virtual HRESULT get_NetworkOwner(IUnknown** network) = 0;
  virtual HRESULT putref_NetworkOwner(IUnknown* network) = 0;
};
using IUtilityNetworkOwnedTablePtr = ComPtr<IUtilityNetworkOwnedTable>;

struct INetworkClassImpl : IUnknown {
  static constexpr GUID kId = "{F2B6B48A-DBD0-11D2-9F3F-00C04F6BDD84}"_guid;

  virtual HRESULT AddFieldToWeightMapping(int32_t weightId, TextView fieldName) = 0;
  /// The class does not hold the network.
  virtual HRESULT putref_GeometricNetwork(IGeometricNetwork* network) = 0;
  virtual HRESULT put_NetworkAncillaryRole(qeltNetworkClassAncillaryRole role) = 0;
  virtual HRESULT get_WeightFieldCount(int32_t* count) = 0;
  virtual HRESULT GetAncillaryRoleFieldInfo(int32_t* fieldIndex, BSTR* fieldName) = 0;
  virtual HRESULT GetEnabledFieldInfo(int32_t* fieldIndex, BSTR* fieldName) = 0;
  /// Fails until `get_WeightFieldCount` has been asked.
  virtual HRESULT GetWeightFieldInfo(int32_t position, int32_t* fieldIndex, int32_t* weightId) = 0;
  virtual HRESULT get_NetworkID(int32_t* id) = 0;
  virtual HRESULT AddToRebuildFeatureSet(int64_t oid) = 0;
  virtual HRESULT get_RebuildFeatureSet(IFIDSet** ids) = 0;
};
using INetworkClassImplPtr = ComPtr<INetworkClassImpl>;

/// A simple feature class, which may be in a topology. Weight, ranks and the notification flag
/// fail for one that is not.
struct ITopologyClass : IUnknown {
  static constexpr GUID kId = "{FB93B289-790E-42B6-9DD3-8F0C0728DA9F}"_guid;

  virtual HRESULT get_Topology(ITopology** topology) = 0;
  virtual HRESULT get_IsInTopology(VARIANT_BOOL* inTopology) = 0;
  virtual HRESULT get_Weight(double* weight) = 0;
  virtual HRESULT get_XYRank(int32_t* rank) = 0;
  virtual HRESULT get_ZRank(int32_t* rank) = 0;
  virtual HRESULT get_EventNotificationOnValidate(VARIANT_BOOL* notifies) = 0;
};
using ITopologyClassPtr = ComPtr<ITopologyClass>;

struct ITopologyClassImpl : IUnknown {
  static constexpr GUID kId = "{AA5CAB8C-E4E1-4CC2-9491-2B66C724C72D}"_guid;

  /// The class does not hold the topology.
  virtual HRESULT putref_Topology(ITopology* topology) = 0;
  virtual HRESULT get_TopologyID(int32_t* id) = 0;
  virtual HRESULT put_TopologyID(int32_t id) = 0;
  /// From 1 to 10.
  virtual HRESULT put_Weight(double weight) = 0;
  /// From 1 to 63.
  virtual HRESULT put_XYRank(int32_t rank) = 0;
  virtual HRESULT put_ZRank(int32_t rank) = 0;
  virtual HRESULT put_EventNotificationOnAnalyze(VARIANT_BOOL notifies) = 0;
  virtual HRESULT ElevateToTopologyClass() = 0;
  virtual HRESULT WriteUpdatedRows(ISet* rows) = 0;
  virtual HRESULT get_IsDirtyAreaClass(VARIANT_BOOL* isDirtyAreaClass) = 0;
  virtual HRESULT put_IsDirtyAreaClass(VARIANT_BOOL isDirtyAreaClass) = 0;
  virtual HRESULT get_IsTopologyErrorClass(VARIANT_BOOL* isErrorClass) = 0;
  virtual HRESULT put_IsTopologyErrorClass(VARIANT_BOOL isErrorClass) = 0;
};
using ITopologyClassImplPtr = ComPtr<ITopologyClassImpl>;

}  // namespace morvath
