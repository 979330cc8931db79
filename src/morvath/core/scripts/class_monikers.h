#pragma once

#include "morvath/platform/framework/text/string.h"

// The table names of a script's `FeatureSetByName($datastore, ...)` and
// `FeatureSetByRelationshipClass` calls, rewritten. A script stored with monikers, the catalog ids
// of its classes, keeps working when a class is renamed.
//
// Each conversion gives the script unchanged when the workspace is null or lacks what the
// conversion needs. A call that the scan cannot convert leaves the text as it was before the scan
// of its function.

namespace morvath {

struct IWorkspace;

namespace TamzoKivUtils {

String ConvertFeatureSetNamesToMonikers(const char16_t* expression, IWorkspace* workspace);
String ConvertMonikersToFeatureSetNames(const char16_t* expression, IWorkspace* workspace);
/// Writes the qualified names in the target workspace's form; an unqualified name stays as it is.
String ConvertFeatureSetNamesToTargetWorkspace(const char16_t* expression, IWorkspace* workspace);

}  // namespace TamzoKivUtils
}  // namespace morvath
