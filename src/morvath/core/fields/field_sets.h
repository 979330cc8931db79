#pragma once

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/schema/fields.h"

namespace morvath {

/// Whether the fields include the four that every attachment table has.
bool HasAttachmentTableFields(IFields* fields);

namespace KivCopyUtil {

/// Null gives null and S_OK.
HRESULT CloneFields(IFields* fields, IFields** clone);

}  // namespace KivCopyUtil

namespace KivCoreUtil {

/// The type in the geometry definition of the named field.
HRESULT GetGeometryType(IFields* fields, TextView shapeFieldName, qeltGeometryType* type);

}  // namespace KivCoreUtil
}  // namespace morvath
