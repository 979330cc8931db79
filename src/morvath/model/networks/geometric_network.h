#pragma once

#include "morvath/model/enums/network_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDELogicalNetwork;
struct IFeatureClass;
struct IFeatureDataset;
struct INetwork;
struct ISpatialReference;

/// Junction and edge classes whose connectivity is kept in a logical network. Its classes are
/// reached through IFeatureClassContainer.
struct IGeometricNetwork : IUnknown {
  static constexpr GUID kId = "{DBFF01C2-5579-11D1-AE55-0000F80372B4}"_guid;

  virtual HRESULT get_Network(INetwork** network) = 0;
};
using IGeometricNetworkPtr = ComPtr<IGeometricNetwork>;

struct IGeometricNetworkInit : IUnknown {
  static constexpr GUID kId = "{80506D7F-109E-11D4-A0E6-00C04F6BDF0E}"_guid;

  /// `definition` is null in the older system tables.
  virtual HRESULT Init(IFeatureDataset* dataset, int32_t id, const GUID& catalogId, TextView name,
                       IDELogicalNetwork* definition, VARIANT_BOOL isNew, TextView configKeyword,
                       int32_t options, VARIANT_BOOL snapping) = 0;
};
using IGeometricNetworkInitPtr = ComPtr<IGeometricNetworkInit>;

/// What a feature dataset tells, and asks of, its networks.
struct IGeometricNetworkImpl : IUnknown {
  static constexpr GUID kId = "{B1C10BE6-63AE-11D2-AA8F-00C04FA37B82}"_guid;

  virtual HRESULT get_DensifyTolerance(double* tolerance) = 0;
  /// Called when a member class has been opened.
  virtual HRESULT ConnectClass(IFeatureClass* featureClass) = 0;
  virtual HRESULT SpatialReferenceChanged(ISpatialReference* spatialReference) = 0;
};
using IGeometricNetworkImplPtr = ComPtr<IGeometricNetworkImpl>;

/// The geometric networks of a feature dataset.
struct INetworkCollection : IUnknown {
  static constexpr GUID kId = "{A933F752-5ED3-11D2-AA8A-00C04FA37B82}"_guid;

  virtual HRESULT get_GeometricNetworkCount(int32_t* count) = 0;
  virtual HRESULT get_GeometricNetwork(int32_t index, IGeometricNetwork** network) = 0;
  virtual HRESULT get_GeometricNetworkByName(TextView name, IGeometricNetwork** network) = 0;
  virtual HRESULT CreateGeometricNetwork(TextView name, qeltNetworkType type,
                                         VARIANT_BOOL buildNormalizedTables,
                                         IGeometricNetwork** created) = 0;
};
using INetworkCollectionPtr = ComPtr<INetworkCollection>;

struct INetworkCollection2 : Extends<INetworkCollection> {
  static constexpr GUID kId = "{2042611A-F68E-5D1A-BFD2-FF4DE8DF2CFC}"_guid;

  virtual HRESULT get_FormatNumberCount(int32_t* count) = 0;
  virtual HRESULT get_FormatNumber(int32_t index, int32_t* formatNumber) = 0;
  virtual HRESULT GetMaxStorableClassID(int32_t formatNumber, int32_t* classId) = 0;
  virtual HRESULT CreateGeometricNetworkEx(TextView name, qeltNetworkType type,
                                           VARIANT_BOOL buildNormalizedTables,
                                           TextView configKeyword, int32_t options,
                                           IGeometricNetwork** created) = 0;
};
using INetworkCollection2Ptr = ComPtr<INetworkCollection2>;

struct INetworkCollectionImpl : IUnknown {
  static constexpr GUID kId = "{C1A5796C-AF74-5556-A082-9DB8C71E646B}"_guid;

  /// The largest of the networks' tolerances; 0 when there is no network.
  virtual HRESULT get_DensifyTolerance(VARIANT_BOOL loadedOnly, double* tolerance) = 0;
};
using INetworkCollectionImplPtr = ComPtr<INetworkCollectionImpl>;

/// Changes which classes, connectivity rules and weights a geometric network has. A network takes
/// no class, weight or association away.
struct IGeometricNetworkSchemaEdit : IUnknown {
  static constexpr GUID kId = "{3737CC9D-6B9A-4D32-BD2E-B8DCF1622A01}"_guid;

  virtual HRESULT AddClass(IFeatureClass* featureClass) = 0;
  virtual HRESULT AddRule(IUnknown* rule) = 0;
  virtual HRESULT DeleteRule(IUnknown* rule) = 0;
  virtual HRESULT AddWeight(IUnknown* weight) = 0;
  virtual HRESULT AddWeightAssociation(IUnknown* association) = 0;
};
using IGeometricNetworkSchemaEditPtr = ComPtr<IGeometricNetworkSchemaEdit>;

}  // namespace morvath
