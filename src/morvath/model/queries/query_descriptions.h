#pragma once

#include "morvath/model/enums/geometry_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFields;
struct ISpatialReference;

/// What a workspace makes of a SELECT statement before it opens the statement as a table.
struct IQueryDescription : IUnknown {
  static constexpr GUID kId = "{EA5D2824-FD52-4701-9AC5-77C7175EA28C}"_guid;

  /// The column whose values are the shapes of the rows. "NULL" says that the rows have none.
  virtual HRESULT put_ShapeColumn(TextView name) = 0;
  /// Empty when none was found in the statement nor given.
  virtual HRESULT get_ShapeColumn(BSTR* name) = 0;
  /// The column whose values tell the rows apart; empty for none.
  virtual HRESULT put_ObjectIdColumn(TextView name) = 0;
  /// May be null.
  virtual HRESULT put_SpatialReference(ISpatialReference* spatialReference) = 0;
  virtual HRESULT put_GeometryType(qeltGeometryType type) = 0;
};
using IQueryDescriptionPtr = ComPtr<IQueryDescription>;

/// Answered by a description whose statement can be replaced by a join of two tables.
struct IQueryDescriptionJoin : IUnknown {
  static constexpr GUID kId = "{FA9D0BCC-D582-4788-8C74-812D55E385BB}"_guid;

  /// `fields` describes the columns of `statement` under their aliases; it may be null.
  virtual HRESULT SetJoinQuery(TextView statement, IFields* fields) = 0;
};
using IQueryDescriptionJoinPtr = ComPtr<IQueryDescriptionJoin>;

}  // namespace morvath
