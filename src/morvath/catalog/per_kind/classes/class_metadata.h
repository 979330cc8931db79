#pragma once

// What the system tables hold about a class as a whole.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

/// Removes what either form of the system tables knows of a class, and leaves its table.
HRESULT DeleteFeatureClassMetadata(IWorkspace* workspace, TextView name);

/// The same for the older system tables: the class's rows, user metadata, subtypes, default values,
/// attribute rules and field information. Its relationship classes and memberships stay. S_FALSE,
/// with the id -1, when no class has the name. With `checkNetwork`, a class of a geometric network
/// is refused with kErrorClassInGeometricNetwork. Opens no transaction.
HRESULT DeleteFeatureClassMetadata(IWorkspace* workspace, TextView name, int32_t* classId,
                                   bool checkNetwork);

/// Whether KIV_RelClasses lists a relationship class in the feature dataset.
HRESULT CheckClassesForRelationships(IWorkspace* workspace, int32_t datasetId, VARIANT_BOOL* found);
/// Whether KIV_Subtypes lists a subtype of the class.
HRESULT CheckClassForSubtypes(IWorkspace* workspace, int32_t classId, VARIANT_BOOL* found);

}  // namespace KivCoreUtil

}  // namespace morvath
