#pragma once

#include "morvath/model/enums/version_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFIDSet;

/// The sets into which a reconcile sorts the object ids of a table. A name tells what happened to
/// the row on the side that pushes, then on the side that is pulled.
enum class ChangeSet {
  kInsertNoChange = 1,
  kUpdateNoChange = 2,
  kDeleteNoChange = 3,
  kNoChangeInsert = 4,
  kNoChangeUpdate = 5,
  kNoChangeDelete = 6,
  kUpdateDelete = 7,
  kDeleteUpdate = 8,
  kUpdateUpdate = 9,

  // Relationship rows that are held back because an object that they relate is in conflict.
  kHeldPulledInsert = 10,
  kHeldPulledUpdate = 11,
  kHeldPushedInsert = 13,
  kHeldPushedUpdate = 14,
};

/// A table that takes part in a reconcile.
struct IConflictClassImpl : IUnknown {
  static constexpr GUID kId = "{B0E0F461-8A38-11D2-AAE3-00C04FA37585}"_guid;
  static constexpr GUID kAlsoId = "{A263E873-7501-11D3-9F67-00C04F68E627}"_guid;

  /// The set itself: changing it changes the outcome of the reconcile.
  virtual HRESULT get_ChangeSet(ChangeSet set, IFIDSet** ids) = 0;
  virtual HRESULT BeginDifferenceAugmentation() = 0;
  virtual HRESULT EndDifferenceAugmentation() = 0;
  /// Notes that an object related to this one has changed.
  virtual HRESULT MarkRelatedObject(int64_t objectId) = 0;
  virtual HRESULT IsDifference(int64_t objectId, qeltMergeState state, qeltDifferenceType type,
                               VARIANT_BOOL* isDifference) = 0;
  virtual HRESULT IsConflict(int64_t objectId, qeltMergeState state, VARIANT_BOOL* isConflict) = 0;
};
using IConflictClassImplPtr = ComPtr<IConflictClassImpl>;

}  // namespace morvath
