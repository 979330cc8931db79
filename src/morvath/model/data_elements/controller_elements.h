/*
 * Declares the COM interfaces through which the data elements of topologies, parcel fabrics,
 * geometric networks and logical networks expose their settings. Each interface derives straight
 * from `IUnknown`, so code holding one reaches another by querying for its `kId`, not by a
 * base-class cast. Results come back through the pointer argument, while the HRESULT carries
 * success or failure. The order of the virtual methods fixes the vtable layout, so inserting or
 * moving one breaks implementers and callers that are not rebuilt with it.
 */
#pragma once

#include "morvath/model/enums/network_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

// Forward declarations are enough for the pointers used here; code that calls into the lists must
// include their full definitions.
struct IArray;
struct IStringArray;

struct IDETopology : IUnknown {
  static constexpr GUID kId = "{2F5817AB-5C2F-4250-B515-D2BDCDB5FA84}"_guid;

  virtual HRESULT get_ClusterTolerance(double* tolerance) = 0;
  virtual HRESULT put_ClusterTolerance(double tolerance) = 0;
  virtual HRESULT get_ZClusterTolerance(double* tolerance) = 0;
  virtual HRESULT put_ZClusterTolerance(double tolerance) = 0;
  virtual HRESULT get_MaxGeneratedErrorCount(int32_t* count) = 0;
  virtual HRESULT put_MaxGeneratedErrorCount(int32_t count) = 0;
  // The getter hands out the element's own list, so adding a name to it changes the element
  // without a call to the setter.
  virtual HRESULT get_FeatureClassNames(IStringArray** names) = 0;
  virtual HRESULT putref_FeatureClassNames(IStringArray* names) = 0;
  /// Of `IRule`.
  virtual HRESULT get_TopologyRules(IArray** rules) = 0;
  virtual HRESULT putref_TopologyRules(IArray* rules) = 0;
};
using IDETopologyPtr = ComPtr<IDETopology>;

struct IDETopologyImpl : IUnknown {
  static constexpr GUID kId = "{E7CB1457-60F6-4D07-836C-ABF5E21EA12F}"_guid;

  virtual HRESULT get_TopologyID(int32_t* id) = 0;
  virtual HRESULT put_TopologyID(int32_t id) = 0;
  /// The parcel fabric that controls the topology; negative for none.
  virtual HRESULT get_ControllerDatasetID(int32_t* id) = 0;
  // Test for a value below 0 instead of comparing with -1: by the getter's rule -1 and -5 both
  // mean no controller, while 0 is an id.
  virtual HRESULT put_ControllerDatasetID(int32_t id) = 0;
};
using IDETopologyImplPtr = ComPtr<IDETopologyImpl>;

/// The data element of a parcel fabric, which may control a topology.
struct IDEParcelFabric : IUnknown {
  static constexpr GUID kId = "{AE283A52-CB6E-4C99-9D31-C11C05718307}"_guid;

  // There is no setter, so the version can only be read through this interface.
  virtual HRESULT get_Version(int32_t* version) = 0;
};
using IDEParcelFabricPtr = ComPtr<IDEParcelFabric>;

struct IDEGeometricNetwork : IUnknown {
  static constexpr GUID kId = "{407C4411-C259-4D43-A700-744657FD0635}"_guid;

  virtual HRESULT get_NetworkType(qeltNetworkType* type) = 0;
  virtual HRESULT put_NetworkType(qeltNetworkType type) = 0;
  virtual HRESULT get_FeatureClassNames(IStringArray** names) = 0;
  virtual HRESULT putref_FeatureClassNames(IStringArray* names) = 0;
};
using IDEGeometricNetworkPtr = ComPtr<IDEGeometricNetwork>;

struct IDELogicalNetwork : IUnknown {
  static constexpr GUID kId = "{CDBF17E6-AC7F-4795-A99C-099D638CC0E2}"_guid;

  virtual HRESULT get_LogicalNetworkID(int32_t* id) = 0;
  virtual HRESULT put_LogicalNetworkID(int32_t id) = 0;
  /// Carried from the network's creation to its initialisation.
  virtual HRESULT get_NetworkOptions(int32_t* options) = 0;
  // Must be set before the network is initialised, since that is the step the value is carried to.
  virtual HRESULT put_NetworkOptions(int32_t options) = 0;
};
using IDELogicalNetworkPtr = ComPtr<IDELogicalNetwork>;

struct IDENetworkSnapping : IUnknown {
  static constexpr GUID kId = "{4169EF6E-9E94-45C2-AF70-509A62A0D1EC}"_guid;

  virtual HRESULT get_Snapping(VARIANT_BOOL* snapping) = 0;
  // VARIANT_TRUE is -1, not 1, so pass the named constants instead of a C++ `bool`.
  virtual HRESULT put_Snapping(VARIANT_BOOL snapping) = 0;
  virtual HRESULT get_SnapTolerance(double* tolerance) = 0;
  virtual HRESULT put_SnapTolerance(double tolerance) = 0;
  virtual HRESULT get_ZSnapTolerance(double* tolerance) = 0;
  virtual HRESULT put_ZSnapTolerance(double tolerance) = 0;
};
using IDENetworkSnappingPtr = ComPtr<IDENetworkSnapping>;

struct IDENetworkRules : IUnknown {
  static constexpr GUID kId = "{ACDBE3C0-E303-43E1-8038-8B391692F267}"_guid;

  /// Of `IRule`.
  virtual HRESULT get_ConnectivityRules(IArray** rules) = 0;
  virtual HRESULT putref_ConnectivityRules(IArray* rules) = 0;
  virtual HRESULT get_Weights(IArray** weights) = 0;
  virtual HRESULT putref_Weights(IArray* weights) = 0;
  // Weights and their associations are separate lists with separate setters; no call here replaces
  // both together.
  virtual HRESULT get_WeightAssociations(IArray** associations) = 0;
  virtual HRESULT putref_WeightAssociations(IArray* associations) = 0;
};
using IDENetworkRulesPtr = ComPtr<IDENetworkRules>;

}  // namespace morvath
