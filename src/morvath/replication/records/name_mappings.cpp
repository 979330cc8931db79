#include "morvath/replication/records/name_mappings.h"

#include <algorithm>

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/framework/errors/not_built_yet.h"
#include "morvath/platform/framework/text/case_folding.h"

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
