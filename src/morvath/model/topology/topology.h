#pragma once

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/enums/topology_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnumRule;
struct IFeatureClass;
struct IFeatureDataset;
struct IPolygon;
struct ISpatialReference;

/// Rules on how the features of some classes may lie to each other. Its classes are reached through
/// IFeatureClassContainer.
struct ITopology : IUnknown {
  static constexpr GUID kId = "{C08348E2-5AC1-4D88-A2D0-B675317BB6CD}"_guid;

  virtual HRESULT get_TopologyID(int32_t* id) = 0;
  virtual HRESULT get_ClusterTolerance(double* tolerance) = 0;
  /// -1 when it has none.
  virtual HRESULT get_ZClusterTolerance(double* tolerance) = 0;
  virtual HRESULT get_MaximumGeneratedErrorCount(int32_t* count) = 0;
};
using ITopologyPtr = ComPtr<ITopology>;

/// How a feature dataset sets up a topology, and reads back what it must remember of it.
struct ITopologyImpl : IUnknown {
  static constexpr GUID kId = "{DF74B7C6-022C-4F0D-BCB1-B2A1969A9BE0}"_guid;

  virtual HRESULT Init(IFeatureDataset* dataset, int32_t datasetId, const GUID& catalogId,
                       int32_t topologyId, TextView name, double clusterTolerance,
                       double zClusterTolerance, int32_t maximumGeneratedErrorCount,
                       IPolygon* trustedArea, VARIANT_BOOL nothingTrusted, VARIANT_BOOL isNew,
                       TextView configKeyword, VARIANT_BOOL managesDirtyAreas) = 0;
  /// Called when a member class has been opened.
  virtual HRESULT ConnectClass(IFeatureClass* featureClass) = 0;
  virtual HRESULT get_NothingTrusted(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_TrustedArea(IPolygon** area) = 0;
  virtual HRESULT get_ConfigurationKeyword(BSTR* keyword) = 0;
};
using ITopologyImplPtr = ComPtr<ITopologyImpl>;

struct ITopologySpatialReferenceEdit : IUnknown {
  static constexpr GUID kId = "{66549112-5913-45F0-B5D9-0D232C2EC75C}"_guid;

  virtual HRESULT SpatialReferenceChanged(ISpatialReference* spatialReference) = 0;
};
using ITopologySpatialReferenceEditPtr = ComPtr<ITopologySpatialReferenceEdit>;

struct ITopologyDirtyAreas : IUnknown {
  static constexpr GUID kId = "{BEC70D6D-952A-43FA-8DC5-02FA0F250785}"_guid;

  /// Null when it has none.
  virtual HRESULT get_DirtyAreaClass(IFeatureClass** featureClass) = 0;
};
using ITopologyDirtyAreasPtr = ComPtr<ITopologyDirtyAreas>;

struct ITopologyErrorClasses : IUnknown {
  static constexpr GUID kId = "{F619203C-E3B3-4382-8404-52F75FDBC114}"_guid;

  /// The class of its point, line or polygon errors; null when it has none.
  virtual HRESULT get_ErrorClass(qeltGeometryType type, IFeatureClass** featureClass) = 0;
};
using ITopologyErrorClassesPtr = ComPtr<ITopologyErrorClasses>;

/// One rule of a topology. It also answers IRule.
struct ITopologyRule : IUnknown {
  static constexpr GUID kId = "{48125EB5-62AC-596D-9099-BCDD4F8440AA}"_guid;

  virtual HRESULT get_TopologyRuleType(qeltTopologyRuleType* type) = 0;
};
using ITopologyRulePtr = ComPtr<ITopologyRule>;

struct ITopologyRuleContainer : IUnknown {
  static constexpr GUID kId = "{B65D9FEE-6D67-47FD-AC13-06BDE90A1B34}"_guid;

  virtual HRESULT get_RulesByClassAndSubtype(int32_t classId, int32_t subtypeCode,
                                             IEnumRule** rules) = 0;
};
using ITopologyRuleContainerPtr = ComPtr<ITopologyRuleContainer>;

/// Changes which classes and rules a topology has.
struct ITopologySchemaEdit : IUnknown {
  static constexpr GUID kId = "{6AF39AE6-BA90-4EC8-9093-0AAD8D940861}"_guid;

  /// `xyRank` and `zRank` order the classes when features are snapped together; 1 is the highest.
  virtual HRESULT AddClass(IFeatureClass* featureClass, double weight, int32_t xyRank,
                           int32_t zRank, VARIANT_BOOL eventNotification) = 0;
  virtual HRESULT RemoveClass(IFeatureClass* featureClass) = 0;
  virtual HRESULT AddRule(IUnknown* rule) = 0;
  virtual HRESULT DeleteRule(IUnknown* rule) = 0;
};
using ITopologySchemaEditPtr = ComPtr<ITopologySchemaEdit>;

}  // namespace morvath
