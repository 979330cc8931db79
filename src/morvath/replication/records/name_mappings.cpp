#include "morvath/replication/records/name_mappings.h"

#include <algorithm>

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::KIVReplicationUtil {
namespace {

/// The three settings that a mapping passes to its replica dataset.
struct ReplicaSettings {
  int32_t first = 0;
  int16_t second = 0;
  int16_t third = 0;
};

HRESULT Collect(IEnumNameMapping* mappings, InputOutputNames& names,
                const VARIANT_BOOL* expandFabrics);

void AppendSettings(InputOutputNames& names, const ReplicaSettings& settings, size_t count) {
  names.firstValues.insert(names.firstValues.end(), count, settings.first);
  names.secondValues.insert(names.secondValues.end(), count, settings.second);
  names.thirdValues.insert(names.thirdValues.end(), count, settings.third);
}

/// Gives every generated part that is named as `fabric` followed by a suffix the name `target`
/// followed by that suffix, children included.
void RenameParts(IEnumNameMapping* parts, size_t fabricLength, TextView target) {
  ForEach(parts, [&](INameMapping* part) {
    if (const IDatasetNamePtr source{ObjectOf(part, &INameMapping::get_SourceObject)}) {
      const String name = NameOf(source);
      part->put_TargetName(String(target) + name.substr(std::min(fabricLength, name.size())));
    }
    if (const IEnumNameMappingPtr children = ObjectOf(part, &INameMapping::get_Children)) {
      RenameParts(children, fabricLength, target);
    }
  });
}

/// Collects the mappings of a cadastral fabric's parts, each with the fabric's own settings so that
/// the five arrays stay equally long. Any failure of the generator is E_FAIL.
HRESULT ExpandFabric(INameMapping& mapping, IDatasetName& fabric,
                     const INameMappingReplicaSettingsPtr& settings, const ReplicaSettings& values,
                     InputOutputNames& names) {
  const auto generator =
      CreateObject<IFabricNameMappingGenerator>(kFabricNameMappingGeneratorClass);
  if (!generator || FAILED(generator->Initialize(INamePtr(&fabric), -1))) return E_FAIL;
  int32_t partsSetting = 0;
  if (settings && FAILED(settings->get_FabricPartsSetting(&partsSetting))) return E_FAIL;
  const IEnumNameMappingPtr parts(generator);
  if (!parts || FAILED(generator->GenerateNameMappings(partsSetting, qeltDTCadastralFabric))) {
    return E_FAIL;
  }
  const String fabricName = NameOf(&fabric);
  const String target = TextOf(&mapping, &INameMapping::get_TargetName);
  if (!EqualsNoCase(fabricName, target)) RenameParts(parts, fabricName.size(), target);
  const size_t before = names.inputNames.size();
  RETURN_IF_FAILED(Collect(parts, names, nullptr));
  AppendSettings(names, values, names.inputNames.size() - before);
  return S_OK;
}

/// Visits the mappings from the first until the list ends or hands out nothing.
template <class Visit>
HRESULT ForEachMapping(IEnumNameMapping& mappings, Visit visit) {
  RETURN_IF_FAILED(mappings.Reset());
  for (;;) {
    INameMappingPtr mapping;
    const HRESULT next = mappings.Next(&mapping);
    RETURN_IF_FAILED(next);
    if (next != S_OK || !mapping) return S_OK;
    RETURN_IF_FAILED(visit(mapping.Get()));
  }
}

HRESULT Collect(IEnumNameMapping* mappings, InputOutputNames& names,
                const VARIANT_BOOL* expandFabrics) {
  if (!mappings) return E_POINTER;
  return ForEachMapping(*mappings, [&](INameMapping* mapping) -> HRESULT {
    if (const IEnumNameMappingPtr children = ObjectOf(mapping, &INameMapping::get_Children)) {
      RETURN_IF_FAILED(Collect(children, names, expandFabrics));
    }
    const INamePtr source{ObjectOf(mapping, &INameMapping::get_SourceObject)};
    if (!source) return S_OK;
    if (!expandFabrics) {
      names.inputNames.push_back(source);
      names.outputNames.push_back(TextOf(mapping, &INameMapping::get_TargetName));
      return S_OK;
    }
    const INameMappingReplicaSettingsPtr settings(mapping);
    ReplicaSettings values;
    if (settings) {
      RETURN_IF_FAILED(settings->GetReplicaSettings(&values.first, &values.second, &values.third));
    }
    const IDatasetNamePtr fabric(source);
    if (*expandFabrics &&
        ValueOf(fabric, &IDatasetName::get_Type, qeltDTAny) == qeltDTCadastralFabric) {
      RETURN_IF_FAILED(ExpandFabric(*mapping, *fabric, settings, values, names));
    }
    names.inputNames.push_back(source);
    names.outputNames.push_back(TextOf(mapping, &INameMapping::get_TargetName));
    AppendSettings(names, values, 1);
    return S_OK;
  });
}

/// A mapping and the list that holds it.
struct HeldMapping {
  INameMappingPtr mapping;
  IEnumNameMappingPtr list;
};

/// Calls `visit(mapping, list)` for every mapping, children after their parent.
template <class Visit>
HRESULT WalkAll(IEnumNameMapping* list, Visit visit) {
  return ForEach(list, [&](INameMapping* mapping) -> HRESULT {
    RETURN_IF_FAILED(detail::CallVisit(visit, mapping, list));
    const IEnumNameMappingPtr children = ObjectOf(mapping, &INameMapping::get_Children);
    return children ? WalkAll(children, visit) : S_OK;
  });
}

qeltDatasetType SourceType(INameMapping* mapping) {
  return ValueOf(IDatasetNamePtr(ObjectOf(mapping, &INameMapping::get_SourceObject)),
                 &IDatasetName::get_Type, qeltDTAny);
}

String SourceName(INameMapping* mapping) {
  return NameOf(IDatasetNamePtr(ObjectOf(mapping, &INameMapping::get_SourceObject)));
}

bool HasMembers(INameMapping* mapping) {
  INameMappingPtr first;
  const IEnumNameMappingPtr children = ObjectOf(mapping, &INameMapping::get_Children);
  return children && SUCCEEDED(children->Reset()) && children->Next(&first) == S_OK && first;
}

}  // namespace

HRESULT ValidateMatchDatasets(IWorkspace* first, IWorkspace* second, IEnumNameMapping* mappings,
                              bool requireGlobalId, VARIANT_BOOL* allDropped) {
  if (allDropped) *allDropped = VARIANT_FALSE;
  if (!mappings) return S_OK;
  const ISQLSyntaxPtr syntax(first);
  const IFeatureWorkspacePtr target(second);
  std::vector<HeldMapping> dropped;
  WalkAll(mappings, [&](INameMapping* mapping, IEnumNameMapping* list) {
    const qeltDatasetType type = SourceType(mapping);
    if (type != qeltDTTable && type != qeltDTFeatureClass) return;
    BString database, owner, table(TextOf(mapping, &INameMapping::get_TargetName));
    if (syntax)
      syntax->ParseTableName(TextOf(mapping, &INameMapping::get_TargetName), &database, &owner,
                             &table);
    ITablePtr found;
    const bool missing = !target || FAILED(target->OpenTable(table, &found)) || !found;
    if (missing || (requireGlobalId && !FlagOf(IClassExPtr(found), &IClassEx::get_HasGlobalID))) {
      dropped.push_back({mapping, list});
    }
  });
  // The junction class of a replicated geometric network stays, whether it is there or not.
  WalkAll(mappings, [&](INameMapping* mapping, IEnumNameMapping*) {
    if (SourceType(mapping) != qeltDTGeometricNetwork) return;
    const String junctions = SourceName(mapping) + u"_Junctions";
    const auto kept = std::ranges::find_if(dropped, [&](const HeldMapping& held) {
      return EqualsNoCase(SourceName(held.mapping), junctions);
    });
    if (kept != dropped.end()) dropped.erase(kept);
  });
  if (dropped.empty()) return S_OK;

  for (const HeldMapping& held : dropped) {
    if (const IEnumNameEditPtr edit(held.list); edit) edit->Remove(held.mapping);
  }
  ExcludeEmptyFeatureDatasets(mappings);
  if (allDropped) {
    INameMappingPtr left;
    mappings->Reset();
    *allDropped = ToVariantBool(mappings->Next(&left) != S_OK || !left);
  }
  return S_OK;
}

HRESULT ExcludeEmptyFeatureDatasets(IEnumNameMapping* mappings) {
  if (!mappings) return S_FALSE;
  std::vector<INameMappingPtr> empty;
  ForEach(mappings, [&](INameMapping* mapping) {
    if (SourceType(mapping) == qeltDTFeatureDataset && !HasMembers(mapping)) {
      empty.emplace_back(mapping);
    }
  });
  if (const IEnumNameEditPtr edit(mappings); edit) {
    for (const INameMappingPtr& mapping : empty) edit->Remove(mapping);
  }
  return S_OK;
}

HRESULT GetInputOutputNames(IEnumNameMapping* mappings, InputOutputNames& names) {
  return Collect(mappings, names, nullptr);
}

HRESULT GetInputOutputNames(IEnumNameMapping* mappings, InputOutputNames& names,
                            VARIANT_BOOL expandFabrics) {
  return Collect(mappings, names, &expandFabrics);
}

}  // namespace morvath::KIVReplicationUtil
