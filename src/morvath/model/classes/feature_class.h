#pragma once

#include <cstdint>

#include "morvath/model/classes/object_class.h"
#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/enums/query_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFeature;
struct IFeatureBuffer;
struct IFeatureCursor;
struct IFeatureDataset;
struct IField;
struct IIndex;
struct IQueryFilter;
struct ISelectionSet;
struct ISpatialReference;
struct IWorkspace;

/// An object class whose rows are features. The row operations are those of `ITable`.
struct IFeatureClass : Extends<IObjectClass> {
  static constexpr GUID kId = "{D4803EE6-79F4-11D0-97FC-0080C7F79481}"_guid;

  virtual HRESULT get_ShapeType(qeltGeometryType* type) = 0;
  virtual HRESULT get_FeatureType(qeltFeatureType* type) = 0;
  virtual HRESULT get_ShapeFieldName(BSTR* name) = 0;
  /// Null and S_FALSE when the class has no such field.
  virtual HRESULT get_AreaField(IField** field) = 0;
  virtual HRESULT get_LengthField(IField** field) = 0;
  /// Null for a class that stands alone.
  virtual HRESULT get_FeatureDataset(IFeatureDataset** dataset) = 0;
  virtual HRESULT get_FeatureClassID(int32_t* id) = 0;

  virtual HRESULT CreateFeature(IFeature** feature) = 0;
  virtual HRESULT GetFeature(int64_t oid, IFeature** feature) = 0;
  virtual HRESULT GetFeatures(const VARIANT& oids, VARIANT_BOOL recycling,
                              IFeatureCursor** cursor) = 0;
  virtual HRESULT CreateFeatureBuffer(IFeatureBuffer** buffer) = 0;
  virtual HRESULT FeatureCount(IQueryFilter* filter, int64_t* count) = 0;
  virtual HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) = 0;
  virtual HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) = 0;
  virtual HRESULT Insert(VARIANT_BOOL useBuffering, IFeatureCursor** cursor) = 0;
  virtual HRESULT Select(IQueryFilter* filter, qeltSelectionType type, qeltSelectionOption option,
                         IWorkspace* container, ISelectionSet** selection) = 0;
};
using IFeatureClassPtr = ComPtr<IFeatureClass>;

/// Fetches features with their shapes projected; a null spatial reference leaves them as stored.
struct IFeatureClassUtil : IUnknown {
  static constexpr GUID kId = "{0DB1E537-9148-43FB-B30F-1C94D3E61B15}"_guid;

  virtual HRESULT GetFeature(int64_t oid, ISpatialReference* spatialReference,
                             IFeature** feature) = 0;
  virtual HRESULT GetFeatures(const VARIANT& oids, VARIANT_BOOL recycling,
                              ISpatialReference* spatialReference, IFeatureCursor** cursor) = 0;
};
using IFeatureClassUtilPtr = ComPtr<IFeatureClassUtil>;

struct IFeatureClassManage : IUnknown {
  static constexpr GUID kId = "{C81881D1-FBCA-44A8-A462-BD76721B0F6E}"_guid;

  /// Recomputes the stored extent from the features; edits only ever widen it.
  virtual HRESULT UpdateExtent() = 0;
};
using IFeatureClassManagePtr = ComPtr<IFeatureClassManage>;

struct IFeatureClassSpatialIndex : IUnknown {
  static constexpr GUID kId = "{7C445B17-9A80-4227-AF21-62C5CE519E2F}"_guid;

  /// An empty name keeps that of the present index. Grid sizes count while they are above 0.
  virtual HRESULT RecreateSpatialIndex(TextView name, double gridSize1, double gridSize2,
                                       double gridSize3) = 0;
  /// S_FALSE when there is none.
  virtual HRESULT DeleteSpatialIndex() = 0;
  virtual HRESULT FindSpatialIndex(IIndex** index) = 0;
};
using IFeatureClassSpatialIndexPtr = ComPtr<IFeatureClassSpatialIndex>;

/// Load-only mode lets storage put off keeping its spatial index until the mode ends.
struct IFeatureClassLoad : IUnknown {
  static constexpr GUID kId = "{C3BFF943-E069-11D1-AA82-00C04FA37585}"_guid;

  virtual HRESULT get_LoadOnlyMode(VARIANT_BOOL* loadOnly) = 0;
  virtual HRESULT put_LoadOnlyMode(VARIANT_BOOL loadOnly) = 0;
};
using IFeatureClassLoadPtr = ComPtr<IFeatureClassLoad>;

}  // namespace morvath
