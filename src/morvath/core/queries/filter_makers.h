#pragma once

// Making a filter in one call. Each gives null when the class is not available.

#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/spatial_filter.h"

namespace morvath {

IQueryFilterPtr MakeQueryFilter(TextView whereClause = {}, TextView subFields = u"*");

ISpatialFilterPtr MakeSpatialFilter(IGeometry* geometry,
                                    qeltSpatialRelEnum relation = qeltSpatialRelIntersects,
                                    TextView whereClause = {});

}  // namespace morvath
