/*
 * Answers yes-or-no questions about replica data and turns on archiving for its datasets. The
 * precision questions open the datasets of a replica description one by one and stop at the first
 * that settles the answer. The edit questions apply a rule for one dataset, either to the members
 * of a feature dataset or to the sources of a tree of name mappings, and the first no ends the
 * walk. Both archiving entry points end in the same helper, one fed from name mappings and the
 * other from a registered replica. No state is kept between calls.
 */
#include "morvath/replication/data_checks.h"

#include <optional>

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/replicas/replica_dataset.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/variant.h"
#include "morvath/replication/records/name_mappings.h"

namespace morvath::KIVReplicationUtil {
namespace {

using DatasetRule = bool (*)(IDataset*);

/// A feature dataset answers for its members: yes unless one of them says no.
bool ForMembers(IDataset& featureDataset, DatasetRule rule) {
  // Members that can't be listed count as a no, while a feature dataset without members is a yes
  // because the answer starts as true.
  IEnumDatasetPtr members;
  if (FAILED(featureDataset.get_Subsets(&members))) return false;
  bool all = true;
  ForEach(members, [&](IDataset* member) -> HRESULT {
    all = rule(member);
    // The stop code only ends the loop early; the answer travels in the captured variable, so the
    // loop's own result is not needed for it.
    return all ? S_OK : kStopLoop;
  });
  return all;
}

bool IsFeatureDataset(IDataset* dataset) {
  return ValueOf(dataset, &IDataset::get_Type, qeltDTAny) == qeltDTFeatureDataset;
}

// Depth-first walk that leaves its answer in the flag and returns only failures. The caller must
// set the flag to true first, since an enumeration with nothing to test leaves it untouched.
HRESULT WalkMappings(IEnumNameMapping* mappings, DatasetRule rule, VARIANT_BOOL& flag) {
  for (;;) {
    INameMappingPtr mapping;
    const HRESULT next = mappings->Next(&mapping);
    RETURN_IF_FAILED(next);
    if (next != S_OK || !mapping) return S_OK;
    // A mapping that yields a child enumeration is judged by its children alone; its own source is
    // neither opened nor tested.
    if (const IEnumNameMappingPtr children = ObjectOf(mapping, &INameMapping::get_Children)) {
      RETURN_IF_FAILED(WalkMappings(children, rule, flag));
      // A no from the children has to end this level too: going on would let the next mapping
      // overwrite the flag with its own yes.
      if (!flag) return S_OK;
      continue;
    }
    const IDatasetNamePtr source{ObjectOf(mapping, &INameMapping::get_SourceObject)};
    const auto type = ValueOf(source, &IDatasetName::get_Type, qeltDTAny);
    // Other kinds of dataset are skipped without being opened, so they can't turn the answer into
    // a no.
    if (type != qeltDTTable && type != qeltDTRelationshipClass && type != qeltDTFeatureClass) {
      continue;
    }
    IUnknownPtr opened;
    RETURN_IF_FAILED(INamePtr(source)->Open(&opened));
    // The detour through the table interface turns an opened object that is no table into null,
    // and both rules used here answer false for null.
    flag = ToVariantBool(rule(IDatasetPtr(ITablePtr(opened))));
    if (!flag) return S_OK;
  }
}

HRESULT CheckMappings(IEnumNameMapping* mappings, IWorkspace* workspace, VARIANT_BOOL* flag,
                      DatasetRule rule) {
  // The workspace is only required to be present; the sources are opened through their own names.
  if (!mappings || !workspace || !flag) return E_POINTER;
  *flag = VARIANT_TRUE;
  return WalkMappings(mappings, rule, *flag);
}

// Opens one dataset by name and turns on its archiving from the given start. Types other than
// feature dataset, feature class and table succeed without being touched, so callers can pass
// mixed lists without filtering them first.
HRESULT Archive(IFeatureWorkspace& features, qeltDatasetType type, TextView name,
                const VARIANT& start) {
  IUnknownPtr opened;
  if (type == qeltDTFeatureDataset) {
    IFeatureDatasetPtr dataset;
    RETURN_IF_FAILED(features.OpenFeatureDataset(name, &dataset));
    opened = dataset;
  } else if (type == qeltDTFeatureClass || type == qeltDTTable) {
    ITablePtr table;
    RETURN_IF_FAILED(features.OpenTable(name, &table));
    opened = table;
  } else {
    return S_OK;
  }
  const IArchivableObjectPtr archivable(opened);
  // A dataset that opens but can't be archived is a failure, unlike a type that is skipped above.
  if (!archivable) return E_NOINTERFACE;
  return archivable->EnableArchiving(start, VARIANT_FALSE);
}

/// The precision of a dataset's spatial reference; none for a dataset that is not geographic or has
/// no spatial reference, or a reference that does not tell.
HRESULT ReadPrecision(IUnknown* dataset, std::optional<bool>& high) {
  // Three outcomes share S_OK: true for high, false for low and empty for unknown. Callers must
  // test for a value before reading it, or unknown would pass for low.
  high.reset();
  const IGeoDatasetPtr geographic(dataset);
  if (!geographic) return S_OK;
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(geographic->get_SpatialReference(&reference));
  const IPrecisionControlPtr control(reference);
  if (!control) return S_OK;
  VARIANT_BOOL flag = VARIANT_FALSE;
  RETURN_IF_FAILED(control->get_IsHighPrecision(&flag));
  high = flag != VARIANT_FALSE;
  return S_OK;
}

HRESULT OpenDescribed(IReplicaDescription& description, int32_t index, IUnknownPtr& opened) {
  INamePtr name;
  RETURN_IF_FAILED(description.get_DatasetName(index, &name));
  // A missing name becomes a failure, so a caller can't mistake the entry for one that was
  // checked.
  if (!name) return E_FAIL;
  return name->Open(&opened);
}

/// The feature dataset or feature class of the target workspace that a reused schema would write
/// into; null when the target has none of that name.
IUnknownPtr CounterpartOf(IFeatureWorkspace& target, qeltDatasetType type, TextView table) {
  if (type == qeltDTFeatureDataset) {
    IFeatureDatasetPtr dataset;
    // Whatever the reason the open fails, the result is null, which the caller treats as nothing
    // to overwrite.
    if (FAILED(target.OpenFeatureDataset(table, &dataset))) return nullptr;
    return dataset;
  }
  IFeatureClassPtr featureClass;
  if (FAILED(target.OpenFeatureClass(table, &featureClass))) return nullptr;
  return featureClass;
}

}  // namespace

HRESULT HasLowPrecisionData(IReplicaDescription* description, VARIANT_BOOL* low) {
  RETURN_IF_FAILED(ClearOut(low));
  if (!description) return E_POINTER;
  int32_t count = 0;
  RETURN_IF_FAILED(description->get_DatasetCount(&count));
  for (int32_t i = 0; i < count; ++i) {
    IUnknownPtr opened;
    RETURN_IF_FAILED(OpenDescribed(*description, i, opened));
    std::optional<bool> high;
    RETURN_IF_FAILED(ReadPrecision(opened, high));
    // Only a known low precision counts. With datasets that read unknown, high and low, the third
    // one gives the answer; with unknown and high alone the result stays 0.
    if (high && !*high) return Answer(low, VARIANT_TRUE);
  }
  return S_OK;
}

HRESULT IsHighToLowPrecisionReuse(IReplicaDescription* description, IWorkspace* nameWorkspace,
                                  IWorkspace* targetWorkspace, VARIANT_BOOL* highToLow) {
  RETURN_IF_FAILED(ClearOut(highToLow));
  if (!description || !nameWorkspace || !targetWorkspace) return E_POINTER;
  const ISQLSyntaxPtr syntax(nameWorkspace);
  const IFeatureWorkspacePtr target(targetWorkspace);
  if (!syntax || !target) return E_NOINTERFACE;
  int32_t count = 0;
  RETURN_IF_FAILED(description->get_DatasetCount(&count));
  for (int32_t i = 0; i < count; ++i) {
    IUnknownPtr opened;
    RETURN_IF_FAILED(OpenDescribed(*description, i, opened));
    const IDatasetPtr source(opened);
    if (!source) continue;
    qeltDatasetType type = qeltDTAny;
    RETURN_IF_FAILED(source->get_Type(&type));
    // These are the two types the counterpart lookup can open; anything else is passed over.
    if (type != qeltDTFeatureDataset && type != qeltDTFeatureClass) continue;
    BString name, database, owner, table;
    RETURN_IF_FAILED(source->get_Name(&name));
    // Only the table part is used for the lookup; the database and owner parts belong to the
    // source's naming and are dropped.
    RETURN_IF_FAILED(syntax->ParseTableName(name, &database, &owner, &table));
    std::optional<bool> sourceHigh;
    RETURN_IF_FAILED(ReadPrecision(opened, sourceHigh));
    // Low and unknown sources drop out here, before anything is opened in the target. From this
    // point the source is high, so a target known to be low is the one combination that answers
    // -1; a target of unknown precision does not.
    if (!sourceHigh.value_or(false)) continue;
    const IUnknownPtr counterpart = CounterpartOf(*target, type, table.View());
    if (!counterpart) continue;
    std::optional<bool> targetHigh;
    RETURN_IF_FAILED(ReadPrecision(counterpart, targetHigh));
    if (targetHigh && !*targetHigh) return Answer(highToLow, VARIANT_TRUE);
  }
  return S_OK;
}

// A feature dataset recurses into its members with this same rule. For a class, two things must
// hold: the class lets its Store be bypassed, and its workspace does not ask for generic cursors.
// A dataset without the class information is simple.
bool IsSimple(IDataset* dataset) {
  if (!dataset) return false;
  if (IsFeatureDataset(dataset)) return ForMembers(*dataset, &IsSimple);
  const IObjectClassInfoPtr info(dataset);
  if (!info) return true;
  if (!FlagOf(info, &IObjectClassInfo::CanBypassStoreMethod)) return false;
  const IWorkspaceEditContextPtr context{ObjectOf(dataset, &IDataset::get_Workspace)};
  return !FlagOf(context, &IWorkspaceEditContext::get_UseGenericCursors);
}

bool RequiresHighIsolationEditSession(IDataset* dataset) {
  if (!dataset) return false;
  if (IsFeatureDataset(dataset)) return ForMembers(*dataset, &RequiresHighIsolationEditSession);
  const IFeatureClassImpl2Ptr feature(dataset);
  VARIANT_BOOL required = VARIANT_FALSE;
  // A dataset without this interface, or one whose property can't be read, answers true. Otherwise
  // the property is inverted: -1 gives false and 0 gives true, so one member with -1 makes a whole
  // feature dataset answer false.
  if (!feature || FAILED(feature->get_RequiresHighIsolationEditSession(&required))) return true;
  return !required;
}

HRESULT IsSimpleData(IEnumNameMapping* mappings, IWorkspace* workspace, VARIANT_BOOL* simple) {
  return CheckMappings(mappings, workspace, simple, &IsSimple);
}

HRESULT RequiresHighIsolationEditSession(IEnumNameMapping* mappings, IWorkspace* workspace,
                                         VARIANT_BOOL* required) {
  // The typed pointer selects the overload that takes a single dataset, not this function.
  const DatasetRule rule = &RequiresHighIsolationEditSession;
  return CheckMappings(mappings, workspace, required, rule);
}

HRESULT EnableArchiving(IEnumNameMapping* mappings, IWorkspace* workspace, const VARIANT& start,
                        qeltReplicaAccessType access) {
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_NOINTERFACE;
  InputOutputNames names;
  RETURN_IF_FAILED(GetInputOutputNames(mappings, names));
  for (size_t i = 0; i < names.inputNames.size(); ++i) {
    const IDatasetNamePtr input(names.inputNames[i]);
    // Input and output names are read as parallel lists, so entry i of both must describe the same
    // mapping. The type is taken from the input name in either case.
    const String name = access == qeltReplicaChildReadOnly ? NameOf(input) : names.outputNames[i];
    // The first failure ends the loop, and nothing here undoes archiving already enabled on
    // earlier datasets.
    RETURN_IF_FAILED(
        Archive(*features, ValueOf(input, &IDatasetName::get_Type, qeltDTAny), name, start));
  }
  return S_OK;
}

// The access type has no influence here: the names come from the replica's own datasets, so there
// is no choice between source and target names.
HRESULT EnableArchiving(IReplica* replica, IWorkspace* workspace, qeltReplicaAccessType) {
  if (!replica) return E_POINTER;
  if (!Supports<IVersion>(workspace)) return E_NOTIMPL;
  const IFeatureWorkspacePtr features(workspace);
  const IReplicaImplPtr impl(replica);
  if (!features || !impl) return E_NOINTERFACE;
  // Read once before the loop, so the datasets share one start moment.
  const Variant start = Variant::Date(ValueOf(replica, &IReplica::get_ReplicaDate));
  IEnumReplicaDatasetPtr datasets;
  RETURN_IF_FAILED(impl->get_ReplicaDatasets(&datasets));
  return ForEach(datasets, [&](IReplicaDataset* dataset) {
    return Archive(*features, ValueOf(dataset, &IReplicaDataset::get_Type, qeltDTAny),
                   NameOf(dataset), start);
  });
}

}  // namespace morvath::KIVReplicationUtil
