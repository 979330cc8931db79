#pragma once

#include "morvath/model/queries/spatial_filter.h"

namespace morvath::FdaCoreUtil {

/// Whether a nine-intersection pattern asks that two geometries do not meet: "FF?FF...".
bool IsDisjointPattern(TextView pattern);

/// Whether only geometries that meet can match a nine-intersection pattern: one of its
/// interior/interior, interior/boundary, boundary/interior and boundary/boundary cells asks for a
/// point, line or area ("T", "0", "1" or "2"). Only then may an index of envelopes narrow the rows;
/// a pattern of "F" and "*" there is matched by shapes far away, too.
bool PatternRequiresIntersection(TextView pattern);

/// S_OK and true when the filter selects by a disjoint pattern; else S_FALSE.
HRESULT HasDisjointRelation(ISpatialFilter* filter, VARIANT_BOOL* disjoint);

/// Whether the filter asks for anything but all rows as they come. Null does not.
bool NeedToFilter(IQueryFilter* filter);

/// Whether the filter carries definitions of conditions that only some storage modules can run,
/// such as a recursive walk. A module that can't run them must refuse the filter: searching without
/// them would choose every row.
bool HasFilterDefinitions(IQueryFilter* filter);

/// The attribute part is a where clause or an id set; the spatial part is a spatial relation.
void AnalyzeQueryFilter(IQueryFilter* filter, bool& hasAttributePart, bool& hasSpatialPart);

}  // namespace morvath::FdaCoreUtil
