/*
 * Creates a filter object and sets its properties one after another, and gives null when creation
 * or one of the setters fails, so no half-set filter reaches a caller.
 */
#include "morvath/core/queries/filter_makers.h"

#include "morvath/model/class_ids/rows.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

IQueryFilterPtr MakeQueryFilter(TextView whereClause, TextView subFields) {
  auto filter = CreateObject<IQueryFilter>(kQueryFilterClass);
  // The null test leads the chain, and a failed setter ends it, leaving the later ones uncalled.
  const bool made = filter && SUCCEEDED(filter->put_WhereClause(whereClause)) &&
                    SUCCEEDED(filter->put_SubFields(subFields));
  return made ? filter : nullptr;
}

ISpatialFilterPtr MakeSpatialFilter(IGeometry* geometry, qeltSpatialRelEnum relation,
                                    TextView whereClause) {
  auto filter = CreateObject<ISpatialFilter>(kSpatialFilterClass);
  const bool made = filter && SUCCEEDED(filter->putref_Geometry(geometry)) &&
                    SUCCEEDED(filter->put_SpatialRel(relation)) &&
                    SUCCEEDED(filter->put_WhereClause(whereClause));
  return made ? filter : nullptr;
}

}  // namespace morvath
