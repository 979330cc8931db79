#pragma once

// The shape field of a set of fields, and the area and length fields that are derived from it.

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/com/bstring.h"

namespace morvath {

struct ITable;

namespace KivCoreUtil {

/// S_OK for one geometry field, which must have a spatial reference, and S_FALSE for none.
HRESULT ValidateGeometryFields(IFields* fields);

/// Marks the object id, and with `forceShape` the shape, as required. Fields without an object id
/// get one.
HRESULT ForceOIDAndShapeFieldsAsRequired(IFields* fields, bool forceShape);

/// Whether some database names the area or the length of the shape field so.
bool IsGeometryAttribute(TextView shapeFieldName, TextView fieldName);

/// Removes the fields with such names.
HRESULT DropGeometryAttributes(IFields* fields, TextView shapeFieldName);

/// Marks the shape as required, and adds the length and area fields that its type has. An out
/// pointer may be null, and is written only when its field is added.
HRESULT AugmentFieldsWithGeometryAttributes(IFields* fields, TextView shapeFieldName,
                                            qeltGeometryType type, BSTR* areaFieldName = nullptr,
                                            BSTR* lengthFieldName = nullptr);

/// Replaces each name for which the table has a field.
void GetSpecialFields(ITable* table, BString& areaFieldName, BString& lengthFieldName);

bool HasAreaAttribute(qeltGeometryType type);
bool HasLengthAttribute(qeltGeometryType type);

}  // namespace KivCoreUtil

}  // namespace morvath
