#include "morvath/core/fields/field_sets.h"

#include <algorithm>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/names/dataset_columns.h"
#include "morvath/model/schema/geometry_def.h"

namespace morvath {

bool HasAttachmentTableFields(IFields* fields) {
  constexpr TextView kNames[] = {c_fnAttachmentTableContentType, c_fnAttachmentTableName,
                                 c_fnAttachmentTableData, c_fnAttachmentTableSize};
  return std::ranges::all_of(kNames,
                             [&](TextView name) { return IndexOfField(fields, name) >= 0; });
}

HRESULT KivCopyUtil::CloneFields(IFields* fields, IFields** clone) {
  return CloneObject(fields, clone);
}

HRESULT KivCoreUtil::GetGeometryType(IFields* fields, TextView shapeFieldName,
                                     qeltGeometryType* type) {
  if (!type) return E_POINTER;
  if (!fields) return E_FAIL;
  const IFieldPtr field = FieldNamed(fields, shapeFieldName);
  if (!field) return kErrorShapeColumnNotFound;
  const IGeometryDefPtr definition = ObjectOf(field, &IField::get_GeometryDef);
  return definition && SUCCEEDED(definition->get_GeometryType(type)) ? S_OK : E_FAIL;
}

}  // namespace morvath
