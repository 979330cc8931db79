#pragma once

// The validation status and errors of rows that change without edits of this library: rows that a
// reconcile or a post moves between versions, and the rows edited in a version, to which a
// validation run may be limited.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct IEnvelope;
struct IStringArray;
struct ITable;
struct IVersion;

namespace AttributeRuleUtil {

/// The selection sets that a validation run goes through: `selectionSets` as given, or, with
/// `includeVersionChanges`, narrowed to the rows edited in the version (all of them without a
/// selection). `result` comes back null when the given array is null and nothing else applies.
HRESULT CombineSelectionSetWithChangesInVersion(IArray* selectionSets,
                                                int16_t includeVersionChanges, IVersion* version,
                                                IEnvelope* envelope, IStringArray* classNames,
                                                IArray** result);

/// One selection set for each named class with the rows inserted or updated in the version, within
/// the envelope. `changes` is left alone outside an enterprise database.
HRESULT GetChangesInVersion(IVersion* version, IEnvelope* envelope, IStringArray* classNames,
                            IArray** changes);

/// For each set of `selectionSets` that `changes` has a set of the same table for, the ids in
/// both.
HRESULT IntersectSelectionSets(IArray* selectionSets, IArray* changes, IArray** result);

/// Marks the rows that a reconcile or a post changed as needing validation and calculation.
HRESULT ResetValidationStatusForReconcileAndPost(ITable* table);

/// Deletes from the default branch's error table the errors of the rows that a post removed.
HRESULT DeleteErrorFeaturesFromDefaultBranchForPost(ITable* table, IVersion* defaultVersion);

}  // namespace AttributeRuleUtil
}  // namespace morvath
