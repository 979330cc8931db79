#pragma once

#include <vector>

#include "morvath/model/naming/name.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KIVReplicationUtil {

/// Name mappings flattened into parallel arrays, one element for each mapping, children before
/// their parent. The flag form of GetInputOutputNames keeps all five arrays equally long.
struct InputOutputNames {
  std::vector<INamePtr> inputNames;
  std::vector<String> outputNames;
  std::vector<int32_t> firstValues;
  std::vector<int16_t> secondValues;
  std::vector<int16_t> thirdValues;
};

/// Appends the mappings whose source is a name, children first. A failure among the children is
/// returned, with what was appended before it left in place.
HRESULT GetInputOutputNames(IEnumNameMapping* mappings, InputOutputNames& names);
/// The same with each mapping's replica settings; `expandFabrics` asks for a cadastral fabric's
/// parts to be mapped too.
HRESULT GetInputOutputNames(IEnumNameMapping* mappings, InputOutputNames& names,
                            VARIANT_BOOL expandFabrics);

/// Drops the mapped tables and feature classes that `second` lacks, or that lack a GlobalID field
/// when one is required, but keeps the junction classes of mapped geometric networks; then drops
/// the feature datasets left empty. `allDropped`, when given, tells whether nothing is left.
HRESULT ValidateMatchDatasets(IWorkspace* first, IWorkspace* second, IEnumNameMapping* mappings,
                              bool requireGlobalId, VARIANT_BOOL* allDropped);
/// Drops the mappings of feature datasets without mapped members. S_FALSE for null.
HRESULT ExcludeEmptyFeatureDatasets(IEnumNameMapping* mappings);

}  // namespace morvath::KIVReplicationUtil
