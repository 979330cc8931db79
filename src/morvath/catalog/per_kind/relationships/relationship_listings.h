#pragma once

// Which relationship classes there are. Names come back qualified, and are appended to the lists.
// `inTableOnly` keeps those that have a table of their own: the attributed and the many-to-many.

#include <cstdint>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

struct RelaInfo {
  int32_t originClassID;
  int32_t destClassID;
};

/// Those of a feature dataset. `ids` may be null.
HRESULT GetRelationshipClassNames_DatasetID(IWorkspace* workspace, int32_t datasetId,
                                            StringArray* names, BaseArray<int32_t>* ids,
                                            bool inTableOnly);

/// Those in which a class takes part. `ids` may be null, and is not filled from an item catalog.
HRESULT GetRelationshipClassNames(IWorkspace* workspace, int32_t objectClassId, bool originOnly,
                                  bool inTableOnly, StringArray& names,
                                  BaseArray<int32_t>* ids = nullptr);

/// The same with the two classes of each, from the older tables only. S_FALSE when the workspace
/// has no table of relationship classes.
HRESULT GetRelationshipClasses(IWorkspace* workspace, int32_t objectClassId, StringArray& names,
                               BaseArray<RelaInfo>& infos);

/// Mind the order: the destination comes first. Both stay as they are for an unknown name.
HRESULT GetOrigAndDestClassNames(IWorkspace* workspace, TextView name, String& destinationName,
                                 String& originName);

}  // namespace KivCoreUtil

}  // namespace morvath
