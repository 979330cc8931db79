/*
 * Reports failures through `ReportError`, for a feature with a description made of its class name
 * and object id. The results of the lookups are ignored, so the caller's code is the one reported.
 */
#include "morvath/core/errors/chain_error.h"

#include "morvath/model/classes/object_class.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::FdaCoreUtil {

HRESULT ChainError(HRESULT code, const GUID& iid, TextView description) {
  return ReportError(code, iid, description);
}

HRESULT ChainErrorWithClassNameOID(HRESULT code, const GUID& iid, IFeature* feature) {
  if (!feature) return ChainError(code, iid);

  // What the feature can't tell stays empty: the failure must be reported all the same.
  IObjectClassPtr objectClass;
  BString className;
  // Stays in the message when the id can't be read, which then ends in `object id = -1`.
  int64_t objectId = -1;
  feature->get_Class(&objectClass);
  if (const IDatasetPtr dataset{objectClass}) dataset->get_Name(&className);
  feature->get_OID(&objectId);
  return ChainError(code, iid, Format(u"class name = %s, object id = %lld", className, objectId));
}

}  // namespace morvath::FdaCoreUtil
