/*
 * Describes a feature dataset by ids, names and counts, so that its classes, networks and
 * topologies can be listed without opening them. Reading and filling are separate interfaces,
 * neither derived from the other, so a holder of one has to query for the other. Members are read
 * by count and then by index, and are added one at a time.
 */
#pragma once

#include <string>

#include "morvath/model/geometry/curve.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataElement;
struct IObjectClassRecord;
struct ISpatialReference;

/// What a feature dataset knows of one of its topologies without opening it.
struct TopologyProperties {
  int32_t datasetId = -1;
  GUID catalogId{};  ///< All zero in the older system tables.
  int32_t topologyId = -1;
  double clusterTolerance = 0;
  double zClusterTolerance = -1;  ///< -1 when it has none.
  int32_t maximumGeneratedErrorCount = -1;
  // Starts null while `nothingTrusted` starts false, so a null area alone does not say that
  // nothing is trusted: read the two together.
  ComPtr<IPolygon> trustedArea;
  bool nothingTrusted = false;
  std::u16string configKeyword;
};

/// Everything needed to open a feature dataset without reading the system tables.
struct IFeatureDatasetRecord : IUnknown {
  static constexpr GUID kId = "{E45B0693-488A-11D4-9B5D-0000F8780619}"_guid;

  virtual HRESULT get_ID(int32_t* id) = 0;
  // Gives the id alone; the object that `SetSpatialReference` also takes has no getter here.
  virtual HRESULT get_SRID(int32_t* srid) = 0;
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_CatalogID(GUID* id) = 0;
  virtual HRESULT get_CatalogDefinition(IDataElement** definition) = 0;

  virtual HRESULT get_ClassCount(int32_t* count) = 0;
  virtual HRESULT GetClass(int32_t index, int32_t* id, BSTR* name) = 0;
  virtual HRESULT get_GeometricNetworkCount(int32_t* count) = 0;
  virtual HRESULT GetGeometricNetwork(int32_t index, int32_t* id, BSTR* name, GUID* catalogId) = 0;
  virtual HRESULT get_TopologyCount(int32_t* count) = 0;
  // The name comes separately because `TopologyProperties` has no field for it. That struct holds
  // a `std::u16string` and a `ComPtr`, so caller and implementer must agree on their C++ layout.
  virtual HRESULT GetTopology(int32_t index, BSTR* name, TopologyProperties* properties) = 0;
};
using IFeatureDatasetRecordPtr = ComPtr<IFeatureDatasetRecord>;

// Members can be added here but not removed or replaced.
struct IFeatureDatasetRecordEdit : IUnknown {
  static constexpr GUID kId = "{41BCE0A0-1918-4B85-977B-58368B560916}"_guid;

  virtual HRESULT put_ID(int32_t id) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT SetSpatialReference(int32_t srid, ISpatialReference* spatialReference) = 0;
  virtual HRESULT put_CatalogID(const GUID& id) = 0;
  virtual HRESULT putref_CatalogDefinition(IDataElement* definition) = 0;

  virtual HRESULT AddClass(int32_t id, TextView name) = 0;
  virtual HRESULT AddGeometricNetwork(int32_t id, TextView name, const GUID& catalogId) = 0;
  virtual HRESULT AddTopology(TextView name, const TopologyProperties& properties) = 0;
};
using IFeatureDatasetRecordEditPtr = ComPtr<IFeatureDatasetRecordEdit>;

// `S_FALSE` passes `SUCCEEDED`, so callers of `FindObjectClassRecord` must compare with `S_OK`
// before they use the record.
struct IFeatureDatasetRecordInfo : IUnknown {
  static constexpr GUID kId = "{F8AD2D3D-EC5E-55E5-853C-1641D7E1460A}"_guid;

  virtual HRESULT get_FeatureDatasetRecord(IFeatureDatasetRecord** record) = 0;
  /// S_FALSE unless a class of that name is open.
  virtual HRESULT FindObjectClassRecord(TextView name, IObjectClassRecord** record) = 0;
};
using IFeatureDatasetRecordInfoPtr = ComPtr<IFeatureDatasetRecordInfo>;

}  // namespace morvath
