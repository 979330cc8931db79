#pragma once

// The names of the datasets that the catalog relates to another.

#include <vector>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {

struct IDatasetName;
struct IWorkspace;

namespace KivCatalogUtil {

/// S_FALSE when the name object puts its dataset into a feature dataset that doesn't hold it. A
/// name without a feature dataset, or of a dataset that the catalog doesn't know, is not judged.
HRESULT IsValidName(IWorkspace* workspace, IDatasetName* name);

/// Appends the members of one type; `datasetIds` may be null. `onlyWithTable` leaves out the
/// relationship classes that are neither attributed nor many-to-many, and `includeHidden` asks for
/// the listing that leaves no item out.
HRESULT GetDatasetNamesInFeatureDataset(IWorkspace* workspace, const GUID& itemType,
                                        int32_t featureDatasetId, StringArray& names,
                                        std::vector<int32_t>* datasetIds, bool onlyWithTable,
                                        bool includeHidden);

/// The classes of a relationship class. Mind the order of the two.
HRESULT GetOrigAndDestClassNames(IWorkspace* workspace, TextView relationshipClassName,
                                 String& destination, String& origin);

}  // namespace KivCatalogUtil
}  // namespace morvath
