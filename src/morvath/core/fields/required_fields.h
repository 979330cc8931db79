#pragma once

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/schema/fields.h"

namespace morvath::FdaCoreUtil {

/// The two fields that every feature class needs: "OBJECTID", and "SHAPE" in an unknown
/// coordinate system.
HRESULT GetRequiredFields(qeltGeometryType shapeType, IFields** fields);

}  // namespace morvath::FdaCoreUtil
