#pragma once

// The layer ids under which a service publishes datasets. `service` holds the maps; without the
// one that is needed the answer is kErrorPropertyNotFound.

#include <cstdint>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IPropertySet;
struct IWorkspace;

namespace KivCoreUtil {

/// The name may be qualified. -1 and kErrorDatasetNotFound for a dataset that is not published.
HRESULT GetLayerIDByDatasetName(IPropertySet* service, TextView datasetName, int32_t* layerId);
HRESULT GetLayerIDByDatasetID(IPropertySet* service, int32_t datasetId, int32_t* layerId);

/// The first unqualified name with that id; kErrorItemNotFound when there is none.
HRESULT GetDatasetNameByLayerID(IPropertySet* service, int32_t layerId, BSTR* datasetName);

/// S_FALSE, with the name left as it is, for a workspace without versions.
HRESULT GetDefaultVersionName(IWorkspace* workspace, String& name);

}  // namespace KivCoreUtil

}  // namespace morvath
