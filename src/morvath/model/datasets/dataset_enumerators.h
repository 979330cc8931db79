#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDatasetName;
struct IEnumDataset;
struct IFeatureClassContainer;
struct IObjectClassContainer;

/// Makes a kFeatureClassEnumeratorClass object an IEnumFeatureClass over a container.
struct IFeatureClassEnumeratorInit : IUnknown {
  static constexpr GUID kId = "{5E7FCDE8-89D9-49EC-BD3E-928B833C79A4}"_guid;

  virtual HRESULT Init(VARIANT_BOOL hidePrivate, IFeatureClassContainer* container) = 0;
};
using IFeatureClassEnumeratorInitPtr = ComPtr<IFeatureClassEnumeratorInit>;

/// Makes a kObjectClassEnumeratorClass object an IEnumObjectClass over a container.
struct IObjectClassEnumeratorInit : IUnknown {
  static constexpr GUID kId = "{4E639A20-DCC1-47D9-9AC1-E00C2E4E7B88}"_guid;

  virtual HRESULT Init(IObjectClassContainer* container) = 0;
};
using IObjectClassEnumeratorInitPtr = ComPtr<IObjectClassEnumeratorInit>;

/// Joins enumerations into one IEnumDataset, in the order in which they are added.
struct ICompositeDatasetEnumerator : IUnknown {
  static constexpr GUID kId = "{8B1CA84F-C169-4C0E-ACB2-2FF0A60D9F03}"_guid;

  virtual HRESULT Add(IEnumDataset* datasets) = 0;
};
using ICompositeDatasetEnumeratorPtr = ComPtr<ICompositeDatasetEnumerator>;

/// Enumerates the relationship classes of a feature dataset of the older system tables.
struct IRelationshipClassSubsets : IUnknown {
  static constexpr GUID kId = "{94B354B1-79C4-46E4-81A5-F91167540740}"_guid;

  virtual HRESULT GetRelationshipClasses(IDatasetName* featureDataset, TextView filter,
                                         IEnumDataset** datasets) = 0;
};
using IRelationshipClassSubsetsPtr = ComPtr<IRelationshipClassSubsets>;

/// The same for its geometric networks.
struct IGeometricNetworkSubsets : IUnknown {
  static constexpr GUID kId = "{91FD57F4-B35D-4C50-AA78-CA7E484F4777}"_guid;

  virtual HRESULT GetGeometricNetworks(IDatasetName* featureDataset, TextView filter,
                                       IEnumDataset** datasets) = 0;
};
using IGeometricNetworkSubsetsPtr = ComPtr<IGeometricNetworkSubsets>;

/// The same for its topologies.
struct ITopologySubsets : IUnknown {
  static constexpr GUID kId = "{EFA9A5C1-BC00-4230-8F3C-86DB6AAA64FE}"_guid;

  virtual HRESULT GetTopologies(IDatasetName* featureDataset, TextView filter,
                                IEnumDataset** datasets) = 0;
};
using ITopologySubsetsPtr = ComPtr<ITopologySubsets>;

}  // namespace morvath
