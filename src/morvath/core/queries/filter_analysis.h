#pragma once

#include "morvath/model/queries/spatial_filter.h"

namespace morvath::FdaCoreUtil {

/// Whether a nine-intersection pattern asks that two geometries do not meet: "FF?FF...".
bool IsDisjointPattern(TextView pattern);

/// S_OK and true when the filter selects by such a pattern; else S_FALSE.
HRESULT HasDisjointRelation(ISpatialFilter* filter, VARIANT_BOOL* disjoint);

/// Whether the filter asks for anything but all rows as they come. Null does not.
bool NeedToFilter(IQueryFilter* filter);

/// The attribute part is a where clause or an id set; the spatial part is a spatial relation.
void AnalyzeQueryFilter(IQueryFilter* filter, bool& hasAttributePart, bool& hasSpatialPart);

}  // namespace morvath::FdaCoreUtil
