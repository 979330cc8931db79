#pragma once

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/enums/query_types.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IGeometry;

/// A query filter that also asks how each row's shape lies to a geometry.
struct ISpatialFilter : Extends<IQueryFilter> {
  static constexpr GUID kId = "{FDFEBD94-ED75-11D0-9A95-080009EC734B}"_guid;

  /// The geometry is shared with the caller, so a search must not change it.
  virtual HRESULT get_Geometry(IGeometry** geometry) = 0;
  virtual HRESULT putref_Geometry(IGeometry* geometry) = 0;
  /// With `owned` set, a search may change the geometry (project it) instead of copying it.
  virtual HRESULT SetGeometry(IGeometry* geometry, VARIANT_BOOL owned) = 0;
  virtual HRESULT get_OwnsGeometry(VARIANT_BOOL* owned) = 0;
  /// Empty for the class's shape field.
  virtual HRESULT get_GeometryField(BSTR* name) = 0;
  virtual HRESULT put_GeometryField(TextView name) = 0;
  /// qeltSpatialRelUndefined in a new filter.
  virtual HRESULT get_SpatialRel(qeltSpatialRelEnum* relation) = 0;
  virtual HRESULT put_SpatialRel(qeltSpatialRelEnum relation) = 0;
  /// The nine-intersection pattern for qeltSpatialRelRelation.
  virtual HRESULT get_SpatialRelDescription(BSTR* pattern) = 0;
  virtual HRESULT put_SpatialRelDescription(TextView pattern) = 0;
  virtual HRESULT get_SearchOrder(qeltSearchOrder* order) = 0;
  virtual HRESULT put_SearchOrder(qeltSearchOrder order) = 0;
};
using ISpatialFilterPtr = ComPtr<ISpatialFilter>;

}  // namespace morvath
