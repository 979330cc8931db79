#include "morvath/core/fields/required_fields.h"

#include "morvath/core/fields/field_makers.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"

namespace morvath::FdaCoreUtil {

HRESULT GetRequiredFields(qeltGeometryType shapeType, IFields** fields) {
  RETURN_IF_FAILED(ClearOut(fields));

  ISpatialReferencePtr unknown;
  RETURN_IF_FAILED(CreateObject(kUnknownCoordinateSystemClass, &unknown));
  if (const ISpatialReferenceResolutionPtr resolution{unknown}) {
    RETURN_IF_FAILED(resolution->SetDefaultXYResolution());
  }

  const IFieldEditPtr oid = MakeOIDField(u"OBJECTID");
  const IFieldEditPtr shape = MakeGeometryField(u"SHAPE", shapeType, unknown);
  if (!oid || !shape) return E_FAIL;
  oid->put_DomainFixed(VARIANT_TRUE);
  shape->put_DomainFixed(VARIANT_TRUE);
  const IFieldsPtr made = MakeFields({oid, shape});
  return made ? Answer(fields, made) : E_FAIL;
}

}  // namespace morvath::FdaCoreUtil
