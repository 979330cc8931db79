#pragma once

// Changing and deleting the catalog item of a table or feature class.

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {

struct IField;
struct IObjectClass;
struct IWorkspace;

namespace KivCatalogUtil {

/// Puts `field`, which carries a new default value, into the stored definition of the open class.
HRESULT AlterDefaultValue(IWorkspace* workspace, IObjectClass* objectClass, IField* field);

// Both forms answer S_FALSE when there is no item. With `checkNetwork` they refuse a class of a
// geometric network with kErrorClassInGeometricNetwork.

/// Deletes the item of any kind of class, and appends the names of its relationship classes, which
/// the caller is to delete.
HRESULT DeleteFeatureClassMetadata(IWorkspace* workspace, TextView className,
                                   StringArray& relationshipClassNames, bool checkNetwork);

/// Deletes the item of a feature class, raster catalog or raster dataset. `datasetId` is -1 unless
/// there was one to delete.
HRESULT DeleteFeatureClassMetadata(IWorkspace* workspace, TextView className, int32_t* datasetId,
                                   bool checkNetwork);

}  // namespace KivCatalogUtil
}  // namespace morvath
