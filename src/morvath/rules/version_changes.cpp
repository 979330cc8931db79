/*
 * Limits a validation run to the rows edited in a version, and keeps status codes and stored
 * errors in step with rows that a reconcile or post moves. The first path reads the differences
 * between a version and its base into one selection set per class, then intersects these with the
 * caller's sets by table name. The second path works from the change sets that a table reports: it
 * marks changed rows again through InPlaceUpdateValidationStatus, or deletes error rows by class
 * id and object id. The functions share no state, and each returns at the first failing call.
 */
#include "morvath/rules/version_changes.h"

#include <algorithm>
#include <vector>

#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/names/validation_names.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/versions/reconcile_changes.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/rules/validation_error_tables.h"
#include "morvath/rules/validation_status.h"

namespace morvath::AttributeRuleUtil {
namespace {

/// How many ids one statement deletes.
constexpr size_t kDeleteBatch = 2000;

HRESULT MakeEmptySelection(ITable* table, ISelectionSet** selection) {
  const auto made = CreateObject<ISelectionSetInit>(kSelectionSetClass);
  if (!made) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(made->InitEmpty(table));
  return Answer(selection, ISelectionSetPtr(made));
}

// The name of the table that a selection set is bound to. IntersectSelectionSets pairs sets by
// this name, because the sets may come from different table objects.
String TableNameOf(ISelectionSet* selection) {
  return NameOf(IDatasetPtr(ObjectOf(selection, &ISelectionSet::get_Target)));
}

HRESULT ReadChangeSet(ITableReconcileChanges& changes, int32_t which, std::vector<int64_t>& ids) {
  IFIDSetPtr set;
  RETURN_IF_FAILED(changes.get_ChangeSet(which, &set));
  return ReadAll(set, ids);
}

}  // namespace

HRESULT CombineSelectionSetWithChangesInVersion(IArray* selectionSets,
                                                int16_t includeVersionChanges, IVersion* version,
                                                IEnvelope* envelope, IStringArray* classNames,
                                                IArray** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  // An empty selection means "no restriction", so the changes are then returned whole instead of
  // being intersected with nothing.
  const bool noSelection = CountOf(selectionSets) == 0;
  // The caller's own array goes back here, not a copy, so a later change to one shows in the
  // other.
  if (!includeVersionChanges) return Answer(result, IArrayPtr(selectionSets));
  IArrayPtr changes;
  RETURN_IF_FAILED(GetChangesInVersion(version, envelope, classNames, &changes));
  // Null and empty differ here. Null means that changes don't apply to this workspace, and the
  // selection stands as given. An empty array means that no named class has edits, and the run is
  // left with no sets.
  if (!changes) return Answer(result, IArrayPtr(selectionSets));
  if (noSelection) return Answer(result, changes);
  return IntersectSelectionSets(selectionSets, changes, result);
}

// Compares each named class as opened in the version with the same class as opened in its base
// version. A class without matching edits adds no set, so the result can be shorter than
// `classNames` and must not be matched to it by position.
HRESULT GetChangesInVersion(IVersion* version, IEnvelope* envelope, IStringArray* classNames,
                            IArray** changes) {
  if (!changes) return E_POINTER;
  const IWorkspacePtr versionWorkspace(version);
  // Success without touching `changes`: a caller that tests the result for null has to set it to
  // null first.
  if (!version || !KivCoreUtil::IsEnterpriseVornast(versionWorkspace)) return S_OK;
  const IVersionMomentPtr moment(version);
  if (!moment) return E_NOINTERFACE;
  IVersionPtr base;
  RETURN_IF_FAILED(moment->get_BaseVersion(&base));
  ISpatialFilterPtr filter;
  // An empty envelope counts as no envelope; the differences are then read without a spatial
  // filter.
  if (envelope && !FlagOf(envelope, &IEnvelope::get_IsEmpty)) {
    filter = MakeSpatialFilter(IGeometryPtr(envelope));
    if (!filter) return E_OUTOFMEMORY;
  }
  Variant now;
  RETURN_IF_FAILED(moment->get_Moment(&now));
  RETURN_IF_FAILED(moment->put_Moment(now));

  const IArrayPtr found = MakeArray();
  if (!found) return E_OUTOFMEMORY;
  std::vector<String> names;
  RETURN_IF_FAILED(ReadAll(classNames, names));
  for (const String& name : names) {
    ITablePtr before, after;
    RETURN_IF_FAILED(IFeatureWorkspacePtr(base)->OpenTable(name, &before));
    RETURN_IF_FAILED(IFeatureWorkspacePtr(version)->OpenTable(name, &after));
    // Skips the costly comparison when the table itself reports no changes in the version. A table
    // that lacks this interface is compared in any case.
    if (const IVersionedTableStatePtr state{after};
        state && !FlagOf(state, &IVersionedTableState::get_HasVersionChanges)) {
      continue;
    }
    // One filter serves all classes, so the name of the shape field has to be set again for each
    // feature class before it is used.
    if (const IFeatureClassPtr features{after}; features && filter) {
      RETURN_IF_FAILED(
          filter->put_GeometryField(TextOf(features, &IFeatureClass::get_ShapeFieldName)));
    }
    ISelectionSetPtr selection;
    RETURN_IF_FAILED(MakeEmptySelection(after, &selection));
    const IVersionedTablePtr versioned(after);
    if (!versioned) return E_NOINTERFACE;
    int64_t added = 0;
    // Inserted and updated rows go into the same set. Deleted rows are not asked for, as they have
    // no row left in the version to validate.
    for (const auto kind : {qeltDifferenceTypeInsert, qeltDifferenceTypeUpdate}) {
      IEnumIDsPtr ids;
      RETURN_IF_FAILED(versioned->Differences(before, kind, filter, &ids));
      RETURN_IF_FAILED(ForEach(ids, [&](int64_t id) -> HRESULT {
        ++added;
        return selection->Add(id);
      }));
    }
    // Only a set that received ids is returned, which lets IntersectSelectionSets treat a missing
    // set as "nothing edited".
    if (added > 0) RETURN_IF_FAILED(found->Add(selection));
  }
  return Answer(changes, found);
}

HRESULT IntersectSelectionSets(IArray* selectionSets, IArray* changes, IArray** result) {
  if (!selectionSets || !changes) return E_INVALIDARG;
  if (!result) return E_POINTER;
  *result = nullptr;
  const IArrayPtr kept = MakeArray();
  if (!kept) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(
      ForEachElement<ISelectionSet>(selectionSets, [&](ISelectionSet* selection) -> HRESULT {
        const String name = TableNameOf(selection);
        ISelectionSetPtr changed;
        RETURN_IF_FAILED(
            ForEachElement<ISelectionSet>(changes, [&](ISelectionSet* candidate) -> HRESULT {
              // Names are compared without regard to case, and the search stops at the first set
              // that matches.
              if (CompareNoCase(TableNameOf(candidate), name) != 0) return S_OK;
              changed = candidate;
              return kStopLoop;
            }));
        // A selected class without edits is dropped from the result. A class with edits outside
        // the selection keeps its place, with an empty set.
        if (!changed) return S_OK;
        std::vector<int64_t> selected, edited, both;
        RETURN_IF_FAILED(ReadAll(selection, selected));
        RETURN_IF_FAILED(ReadAll(changed, edited));
        // `set_intersection` needs both ranges in ascending order. Selected 7, 3, 5 and edited 5,
        // 9, 3 become 3, 5, 7 and 3, 5, 9, which leaves 3, 5.
        std::ranges::sort(selected);
        std::ranges::sort(edited);
        std::ranges::set_intersection(selected, edited, std::back_inserter(both));
        ISelectionSetPtr intersection;
        // The new set is bound to the table of the caller's set, not to the one opened for the
        // version.
        RETURN_IF_FAILED(
            MakeEmptySelection(ObjectOf(selection, &ISelectionSet::get_Target), &intersection));
        RETURN_IF_FAILED(intersection->AddList(static_cast<int64_t>(both.size()), both.data()));
        return kept->Add(intersection);
      }));
  return Answer(result, kept);
}

HRESULT ResetValidationStatusForReconcileAndPost(ITable* table) {
  if (!table) return E_INVALIDARG;
  const IAttributeRulesPtr rules(table);
  if (!rules) return S_OK;
  VARIANT_BOOL validation = VARIANT_FALSE, calculation = VARIANT_FALSE;
  RETURN_IF_FAILED(
      rules->get_HasEnabledAttributeRulesByType(qeltARTValidation, VARIANT_TRUE, &validation));
  RETURN_IF_FAILED(
      rules->get_HasEnabledAttributeRulesByType(qeltARTCalculation, VARIANT_TRUE, &calculation));
  // Without an enabled rule of either type no row needs a mark, so the change sets are not even
  // read.
  if (!validation && !calculation) return S_OK;
  const ITableReconcileChangesPtr changes(table);
  if (!changes) return E_NOINTERFACE;
  std::vector<int64_t> ids;
  RETURN_IF_FAILED(ReadChangeSet(*changes, 0, ids));
  RETURN_IF_FAILED(ReadChangeSet(*changes, 1, ids));
  if (ids.empty()) return S_OK;
  // Each rule type sets its own marks, so a class with both kinds of rules goes through two
  // updates over the same ids.
  if (validation) RETURN_IF_FAILED(InPlaceUpdateValidationStatus(qeltARTValidation, table, ids));
  if (calculation) RETURN_IF_FAILED(InPlaceUpdateValidationStatus(qeltARTCalculation, table, ids));
  return S_OK;
}

HRESULT DeleteErrorFeaturesFromDefaultBranchForPost(ITable* table, IVersion* defaultVersion) {
  if (!table || !defaultVersion) return E_INVALIDARG;
  const ITableReconcileChangesPtr changes(table);
  if (!changes) return E_NOINTERFACE;
  std::vector<int64_t> ids;
  RETURN_IF_FAILED(ReadChangeSet(*changes, 2, ids));
  if (ids.empty()) return S_OK;

  qeltValidationErrorType kind = qeltVETObject;
  if (const IFeatureClassPtr features{table}) {
    const auto shaped =
        ValidationErrorTypeOfShape(ValueOf(features, &IFeatureClass::get_ShapeType));
    // No error table takes this shape, so there are no stored errors to delete.
    if (!shaped) return S_OK;
    kind = *shaped;
  }
  ITablePtr errors;
  RETURN_IF_FAILED(OpenValidationErrorTable(IWorkspacePtr(defaultVersion), kind, &errors));
  const int32_t classId = ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID, -1);
  // Keeps the IN list of a statement bounded: 4500 ids give three statements with 2000, 2000 and
  // 500 ids. If one fails, the deletions of the earlier ones are not undone here.
  for (size_t first = 0; first < ids.size(); first += kDeleteBatch) {
    // Object ids are unique only within a class, so the class id has to be part of the condition;
    // otherwise errors of other classes with the same object ids would go too.
    String clause = Format(u"%s = %d AND %s IN (", c_fnValidationErrorsFeatureClassID, classId,
                           c_fnValidationErrorsFeatureObjectID);
    const size_t last = std::min(ids.size(), first + kDeleteBatch);
    for (size_t i = first; i < last; ++i) {
      if (i > first) clause += u",";
      clause += Format(u"%lld", ids[i]);
    }
    clause += u")";
    RETURN_IF_FAILED(errors->DeleteSearchedRows(MakeQueryFilter(clause)));
  }
  return S_OK;
}

}  // namespace morvath::AttributeRuleUtil
