#include "morvath/replication/records/name_mappings.h"

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/platform/framework/errors/not_built_yet.h"

namespace morvath::KIVReplicationUtil {
namespace {

HRESULT Collect(IEnumNameMapping* mappings, InputOutputNames& names,
                const VARIANT_BOOL* expandFabrics) {
  if (!mappings) return E_POINTER;
  return ForEach(mappings, [&](INameMapping* mapping) -> HRESULT {
    if (const IEnumNameMappingPtr children = ObjectOf(mapping, &INameMapping::get_Children)) {
      RETURN_IF_FAILED(Collect(children, names, expandFabrics));
    }
    const INamePtr source{ObjectOf(mapping, &INameMapping::get_SourceObject)};
    if (!source) return S_OK;
    if (expandFabrics && *expandFabrics &&
        ValueOf(IDatasetNamePtr(source), &IDatasetName::get_Type, qeltDTAny) ==
            qeltDTCadastralFabric) {
      // The parts of a fabric are mapped by the object model's generator of fabric mappings.
      return NotBuiltYet(u"cadastral fabric name mappings");
    }
    names.inputNames.push_back(source);
    names.outputNames.push_back(TextOf(mapping, &INameMapping::get_TargetName));
    if (!expandFabrics) return S_OK;
    int32_t first = 0;
    int16_t second = 0, third = 0;
    if (const INameMappingReplicaSettingsPtr settings(mapping); settings) {
      RETURN_IF_FAILED(settings->GetReplicaSettings(&first, &second, &third));
    }
    names.firstValues.push_back(first);
    names.secondValues.push_back(second);
    names.thirdValues.push_back(third);
    return S_OK;
  });
}

}  // namespace

HRESULT GetInputOutputNames(IEnumNameMapping* mappings, InputOutputNames& names) {
  return Collect(mappings, names, nullptr);
}

HRESULT GetInputOutputNames(IEnumNameMapping* mappings, InputOutputNames& names,
                            VARIANT_BOOL expandFabrics) {
  return Collect(mappings, names, &expandFabrics);
}

}  // namespace morvath::KIVReplicationUtil
