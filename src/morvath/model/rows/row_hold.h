#pragma once

#include <vector>

#include "morvath/model/rows/shape_hold.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

/// A row's fetched values with their change marks, and which attribute rules had run on them.
struct HeldRow {
  std::vector<HeldField> fields;
  bool calculationDone = false;
  bool constraintsDone = false;
  bool rulesSpent = false;
  /// Whether the row's last store waits to be written, as the row itself.
  bool waits = false;
  /// The generation in which a value of the row or its marks last changed, as the row's changes
  /// tell the generations of writes apart; 0 for none.
  uint64_t lastChange = 0;
};

/// Lets a write that changes a row and is then refused leave the row as it was.
struct IRowHold : IUnknown {
  static constexpr GUID kId = "{BB25BA19-7E88-4C6C-A8EC-54875FDC3F62}"_guid;

  virtual HRESULT HoldRow(HeldRow* held) = 0;
  /// Puts back what `HoldRow` answered: the values, their change marks and the rule markers.
  virtual HRESULT PutBackRow(const HeldRow& held) = 0;
  /// After a refused write of the row: when its last store still waits to be written, as the row
  /// itself, the row goes back to what that store left, the values it holds being what the wait
  /// will write, or to what a write since kept (`KeepAsWritten`), which storage holds. S_FALSE,
  /// with nothing done, when no store of it waits.
  virtual HRESULT KeepWhatWaits() = 0;
  /// After a write of the row that storage kept, other than its own store, as an update cursor's
  /// write of the caller's object: the values that it holds are what storage has, the originals of
  /// its next changes, with nothing left to write, as after a store written at once. S_FALSE when
  /// it is deleted, with nothing done, or when a store of it waits: that store's values stay its
  /// originals, to which it goes back should the write be taken back, and the values written are
  /// what a refused write of it later goes back to, as they are what storage then holds.
  virtual HRESULT KeepAsWritten() = 0;
  /// After a loss of the writes that `KeepAsWritten` followed while a store of the row waits, as of
  /// an update cursor's batch of deferred writes: a refused write goes back to what that store left
  /// again. S_FALSE, with nothing done, when no such write was kept.
  virtual HRESULT ForgetWritten() = 0;
  /// After a deletion that told the row it was deleted and was then refused, dropped unwritten or
  /// taken back with storage: it is not deleted. Its values and marks stay.
  virtual HRESULT TakeBackDeletion() = 0;
  /// After a deletion whose write storage kept, though the deletion failed later on: the row stays
  /// deleted when the deletion gives back its rows. A deletion taken back with storage is told by
  /// `TakeBackDeletion`, which ends this.
  virtual HRESULT KeepDeletion() = 0;
};
using IRowHoldPtr = ComPtr<IRowHold>;

}  // namespace morvath
