#pragma once

// The rows of KIV_FeatureClasses, each under the id of its class's row of KIV_ObjectClasses. A
// network or graph id of -1 stands for none.

#include <cstdint>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

/// The shape field's name is stored without its qualifiers.
HRESULT WriteFeatureClassesRecord(IWorkspace* workspace, int32_t classId,
                                  qeltFeatureType featureType, qeltGeometryType geometryType,
                                  TextView shapeField, int32_t geometricNetworkId, int32_t graphId);

/// Every out pointer may be null. S_FALSE when there is no row, E_FAIL when there are several.
HRESULT ReadFeatureClassesRecord(IWorkspace* workspace, int32_t classId,
                                 qeltFeatureType* featureType, qeltGeometryType* geometryType,
                                 BSTR* shapeField, int32_t* geometricNetworkId, int32_t* graphId);

HRESULT DeleteFeatureClassesRecord(IWorkspace* workspace, int32_t classId);

}  // namespace KivCoreUtil

}  // namespace morvath
