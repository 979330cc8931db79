// The lists of a replica's datasets that the replica objects carry.

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/names/guid_braces.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/replication/records/replica_records.h"
#include "morvath/workspace/fdb_workspace.h"
#include "morvath/workspace/replicas/replica_registry.h"

namespace morvath {
namespace {

using KIVReplicationUtil::ReplicaDatasetList;
using DatasetEnum = SimpleEnumerator2<IEnumReplicaDataset, IReplicaDataset>;

// Names the one base through which the helpers and interface queries here reach the workspace. The
// pointer is borrowed and adds no reference.
IWorkspace* AsWorkspace(FdbWorkspace& workspace) { return static_cast<IWorkspace*>(&workspace); }

/// Types 2 and 8 know their datasets by name, the others by id.
bool ByName(qeltReplicaType type) {
  return type == qeltReplicaTypeOneWay || type == qeltReplicaTypeOneWayArchive;
}

struct NameParts {
  BString database, owner, table;
};

HRESULT Split(ISQLSyntax* syntax, TextView name, NameParts& parts) {
  // Callers pass what a query on the workspace gave them, which is null when it does not offer
  // ISQLSyntax.
  if (!syntax) return E_NOINTERFACE;
  return syntax->ParseTableName(name, &parts.database, &parts.owner, &parts.table);
}

/// The position of a dataset in a description; -1 when it is not there.
HRESULT IndexIn(IReplicaDescriptionImpl& description, ISQLSyntax* syntax, qeltReplicaType type,
                IReplicaDataset& dataset, int32_t& index) {
  // Set before anything can fail, so a caller does not see a stale position.
  index = -1;
  const auto kind = ValueOf(&dataset, &IReplicaDataset::get_Type, qeltDTAny);
  // The id route never touches the syntax object, so a null one matters only for types known by
  // name.
  if (!ByName(type)) {
    return description.FindDatasetByID(ValueOf(&dataset, &IReplicaDataset::get_DatasetID, -1), kind,
                                       &index);
  }
  NameParts parts;
  RETURN_IF_FAILED(Split(syntax, NameOf(&dataset), parts));
  // Only the table part of the dataset's own name is used; database and owner come from the parent
  // side. A local "db1.ann.roads" with parent database "hq" and parent owner "gis" is thus looked
  // up as roads qualified by hq and gis.
  BString qualified;
  RETURN_IF_FAILED(syntax->QualifyTableName(TextOf(&dataset, &IReplicaDataset::get_ParentDatabase),
                                            TextOf(&dataset, &IReplicaDataset::get_ParentOwner),
                                            parts.table, &qualified));
  return description.FindDatasetByName(qualified, kind, &index);
}

HRESULT Wrap(ReplicaDatasetList list, IEnumReplicaDataset** out) {
  return Answer(out, MakeObject<DatasetEnum>(std::move(list)));
}

}  // namespace

// Builds two lists: one of everything in the replica, and a narrower one of object classes plus
// the relationship classes that have a table. The records come either from the catalog in one call
// or from separate reads for each kind, and the access filter is then applied to both lists alike.
HRESULT ReplicaRegistry::GetReplicaDatasets(IReplica* replica, qeltReplicaDatasetAccessType access,
                                            IReplicaDescription* description,
                                            IEnumReplicaDataset** all,
                                            IEnumReplicaDataset** second) {
  // The second list may go unasked.
  if (second) *second = nullptr;
  RETURN_IF_FAILED(ClearOut(all));
  if (!replica) return E_INVALIDARG;
  VARIANT_BOOL catalogForm = VARIANT_FALSE;
  RETURN_IF_FAILED(workspace.get_CatalogSchemaSupported(&catalogForm));
  IWorkspace* self = AsWorkspace(workspace);
  const int32_t id = ValueOf(replica, &IReplica::get_ReplicaID, -1);

  ReplicaDatasetList full, withRows;
  if (catalogForm) {
    RETURN_IF_FAILED(KIVReplicationUtil::GetReplicaDatasetsFromCatalog(
        KIVReplicationUtil::AddGUIDBraces(TextOf(replica, &IReplica::get_ReplicaGuid)), id, self,
        full, withRows));
  } else {
    ReplicaDatasetList relationships, classes, others;
    // Runs parallel to relationships: flag i belongs to entry i, and the loop below depends on the
    // two having the same length.
    std::vector<bool> hasTable;
    RETURN_IF_FAILED(
        KIVReplicationUtil::GetAllReplicaRelClasses(self, id, relationships, hasTable));
    RETURN_IF_FAILED(KIVReplicationUtil::GetReplicaObjectClasses(self, id, classes));
    RETURN_IF_FAILED(KIVReplicationUtil::GetReplicaTopologies(self, id, others));
    RETURN_IF_FAILED(KIVReplicationUtil::GetReplicaGeometricNetworks(self, id, others));
    RETURN_IF_FAILED(KIVReplicationUtil::GetReplicaFeatureDatasets(self, id, others));
    // The order is relationship classes, object classes, then topologies, geometric networks and
    // feature datasets. With R1 that has a table, R2 that has none, class C1 and topology T1, the
    // full list is R1, R2, C1, T1 and the narrower one R1, C1.
    full = relationships;
    full.insert(full.end(), classes.begin(), classes.end());
    full.insert(full.end(), others.begin(), others.end());
    for (size_t i = 0; i < relationships.size(); ++i) {
      if (hasTable[i]) withRows.push_back(relationships[i]);
    }
    withRows.insert(withRows.end(), classes.begin(), classes.end());
  }

  IEnumReplicaDatasetPtr fullList, secondList;
  RETURN_IF_FAILED(Wrap(std::move(full), &fullList));
  RETURN_IF_FAILED(Wrap(std::move(withRows), &secondList));
  // A description is needed only from here on: asking for all datasets works without one, while
  // the filter refuses null with E_INVALIDARG.
  if (access != qeltReplicaDatasetsAll) {
    // A replica whose type cannot be read is treated as two-way, and so has its datasets looked up
    // by id.
    const qeltReplicaType type =
        ValueOf(replica, &IReplica::get_ReplicaType, qeltReplicaTypeTwoWay);
    IEnumReplicaDatasetPtr filtered;
    RETURN_IF_FAILED(GetFilteredReplicaDatasets(fullList, type, access, description, &filtered));
    fullList = filtered;
    RETURN_IF_FAILED(GetFilteredReplicaDatasets(secondList, type, access, description, &filtered));
    secondList = filtered;
  }
  RETURN_IF_FAILED(Answer(all, fullList));
  return second ? Answer(second, secondList) : S_OK;
}

// Keeps the datasets whose exclusion flag in the description fits the requested access.
HRESULT ReplicaRegistry::GetFilteredReplicaDatasets(IEnumReplicaDataset* datasets,
                                                    qeltReplicaType type,
                                                    qeltReplicaDatasetAccessType access,
                                                    IReplicaDescription* description,
                                                    IEnumReplicaDataset** filtered) {
  RETURN_IF_FAILED(ClearOut(filtered));
  if (!datasets || !description) return E_INVALIDARG;
  // Nothing to filter: the caller gets the same enumerator back, not a copy, and S_FALSE tells
  // that apart from a new list.
  if (access == qeltReplicaDatasetsAll) {
    RETURN_IF_FAILED(Answer(filtered, datasets));
    return S_FALSE;
  }
  const IReplicaDescriptionImplPtr finder(description);
  if (!finder) return E_NOINTERFACE;
  const ISQLSyntaxPtr syntax(AsWorkspace(workspace));
  ReplicaDatasetList kept;
  RETURN_IF_FAILED(ForEach(datasets, [&](IReplicaDataset* dataset) -> HRESULT {
    int32_t index = -1;
    RETURN_IF_FAILED(IndexIn(*finder, syntax, type, *dataset, index));
    VARIANT_BOOL flagged = VARIANT_FALSE;
    if (index >= 0) RETURN_IF_FAILED(description->get_IsExcluded(index, &flagged));
    // A dataset the description does not hold has index -1 and stays unflagged, so it is kept when
    // unflagged ones are asked for and dropped when flagged ones are. Any other access value keeps
    // nothing.
    const bool keep = access == qeltReplicaDatasetsNotFlagged ? !flagged
                      : access == qeltReplicaDatasetsFlagged  ? flagged != VARIANT_FALSE
                                                              : false;
    if (keep) kept.emplace_back(dataset);
    return S_OK;
  }));
  return Wrap(std::move(kept), filtered);
}

// Copies target names and layer settings from each source dataset to its counterpart in the other
// list. Counterparts share type and table name, whatever their database and owner: "db1.ann.Roads"
// matches "db2.gis.roads".
HRESULT ReplicaRegistry::TransferTargetNamesAndLayerInfos(IEnumReplicaDataset* source,
                                                          VARIANT_BOOL copyTargetName,
                                                          IEnumReplicaDataset* target) {
  if (!source || !target) return E_POINTER;
  const ISQLSyntaxPtr syntax(AsWorkspace(workspace));
  return ForEach(source, [&](IReplicaDataset* from) -> HRESULT {
    NameParts fromParts;
    RETURN_IF_FAILED(Split(syntax, NameOf(from), fromParts));
    const auto type = ValueOf(from, &IReplicaDataset::get_Type, qeltDTAny);
    const IReplicaDatasetTargetPtr fromTarget(from);
    const IReplicaDatasetLayerPtr fromLayer(from);
    // Starts afresh for each source dataset, so each one writes to the first counterpart only;
    // after that the inner callback merely lets the remaining entries pass.
    bool matched = false;
    return ForEach(target, [&](IReplicaDataset* to) -> HRESULT {
      if (matched) return S_OK;
      NameParts toParts;
      RETURN_IF_FAILED(Split(syntax, NameOf(to), toParts));
      if (!EqualsNoCase(toParts.table, fromParts.table) ||
          ValueOf(to, &IReplicaDataset::get_Type, qeltDTAny) != type) {
        return S_OK;
      }
      matched = true;
      if (const IReplicaDatasetTargetPtr toTarget(to); toTarget && copyTargetName) {
        toTarget->put_TargetName(TextOf(fromTarget, &IReplicaDatasetTarget::get_TargetName));
      }
      // Layer settings do not depend on copyTargetName, but both sides must offer the layer
      // interface. A layer id that cannot be read is written as -1.
      if (const IReplicaDatasetLayerPtr toLayer(to); toLayer && fromLayer) {
        toLayer->put_LayerID(ValueOf(fromLayer, &IReplicaDatasetLayer::get_LayerID, -1));
        toLayer->put_UseGeometry(
            ToVariantBool(FlagOf(fromLayer, &IReplicaDatasetLayer::get_UseGeometry)));
        toLayer->put_IsPrivate(
            ToVariantBool(FlagOf(fromLayer, &IReplicaDatasetLayer::get_IsPrivate)));
      }
      return S_OK;
    });
  });
}

// Gives each dataset its target name from the first definition that has the same type, matches by
// name and yields a name that is not empty. A dataset without such a definition keeps what it had.
HRESULT ReplicaRegistry::SetReplicaDatasetTargetName(IEnumReplicaDataset* datasets,
                                                     qeltReplicaType type,
                                                     IGPReplicaDatasets* definitions,
                                                     VARIANT_BOOL bothWays) {
  if (!datasets || !definitions) return E_POINTER;
  int32_t count = 0;
  RETURN_IF_FAILED(definitions->get_Count(&count));
  if (count == 0) return S_OK;
  IWorkspace* self = AsWorkspace(workspace);
  const ISQLSyntaxPtr syntax(self);
  const IWorkspaceSchemaImplPtr schema(self);
  return ForEach(datasets, [&](IReplicaDataset* dataset) -> HRESULT {
    const String name = NameOf(dataset);
    const auto kind = ValueOf(dataset, &IReplicaDataset::get_Type, qeltDTAny);
    NameParts parts;
    RETURN_IF_FAILED(Split(syntax, name, parts));
    // Starts as the plain name, which stays in use when the workspace offers no schema interface
    // to qualify it.
    BString full(name);
    if (schema) schema->GetFullyQualifiedName(name, &full);
    for (int32_t i = 0; i < count; ++i) {
      IGPReplicaDatasetPtr element;
      RETURN_IF_FAILED(definitions->get_Element(i, &element));
      if (ValueOf(element, &IGPReplicaDataset::get_DatasetType, qeltDTAny) != kind) continue;
      const String own = TextOf(element, &IGPReplicaDataset::get_DatasetName);
      const String other =
          TextOf(IGPReplicaDatasetTargetPtr(element), &IGPReplicaDatasetTarget::get_TargetName);
      String targetName;
      // Types known by name compare the fully qualified name with the definition's own name and
      // take its target. The others compare the bare table name, first with the target: for
      // "db.gis.Roads", a definition Streets with target Roads gives "Streets". The reverse, a
      // definition Roads with target Streets, gives "Streets" only when bothWays is set.
      if (ByName(type)) {
        if (EqualsNoCase(full, own)) targetName = other;
      } else if (EqualsNoCase(parts.table, other)) {
        targetName = own;
      } else if (bothWays && EqualsNoCase(parts.table, own)) {
        targetName = other;
      }
      // Empty means no match, or a match that has no name to give; either way the next definition
      // gets its turn.
      if (targetName.empty()) continue;
      if (const IReplicaDatasetTargetPtr target(dataset); target) {
        RETURN_IF_FAILED(target->put_TargetName(targetName));
      }
      // The first usable definition settles it, even when the dataset cannot take a target name,
      // so the order of the definitions matters if several match.
      break;
    }
    return S_OK;
  });
}

}  // namespace morvath
