#pragma once

#include <functional>
#include <unordered_set>
#include <vector>

#include "morvath/model/rows/row_hold.h"
#include "morvath/model/values/collections.h"
#include "morvath/objectclass/editing/pending_changes.h"

namespace morvath {

class FdbClass;

/// The rows that the outermost deletion on this thread is taking away, with the parts it reaches,
/// so that rows which are parts of each other, or of themselves, are deleted once.
///
/// What the deletion queued on its way is noted too: the deletions of parts, of relationship rows
/// and the writes of the rows whose keys it cleared. When a part further on refuses to go, the
/// outermost deletion fails and takes them off their lists again, and the rows that went with it
/// are no longer deleted, so that the origins that stay keep every part and relationship. What a
/// flush wrote meanwhile, a step takes back.
class RowsBeingDeleted {
 public:
  RowsBeingDeleted(FdbClass& table, ISet* rows);
  RowsBeingDeleted(const RowsBeingDeleted&) = delete;
  RowsBeingDeleted& operator=(const RowsBeingDeleted&) = delete;
  ~RowsBeingDeleted();

  static bool Contains(IUnknown* row);

  /// Ends the deletion of the class's rows with its result, which it answers. `kept` says that
  /// storage keeps what the deletion wrote when it fails: no step wraps it that takes it back. A
  /// deletion within another ends so too: the rows whose deletion storage keeps stay deleted as it
  /// gives back its rows, and those whose deletion its step took back are no longer noted.
  HRESULT End(HRESULT result, bool kept = false);

  /// A batch within the deletion open on this thread wrote the deletion of `row`, and then failed,
  /// as a listener did that heard of it. Nothing is done when no deletion is open.
  static void NoteDeletionWritten(IRow* row);

  /// Spans a write of another class's rows that a deletion open on this thread makes on its way, as
  /// the clearing of the keys that the destinations of a simple relationship hold. Nothing is done
  /// when no deletion is open, or for a class that is not one of ours.
  class Write {
   public:
    explicit Write(IUnknown* objectClass);
    Write(const Write&) = delete;
    Write& operator=(const Write&) = delete;

    /// Whether a deletion takes the write back when it is refused further on.
    bool IsWithinDeletion() const { return table_ != nullptr; }
    /// The write succeeded and queued what it wrote. A refusal of the outermost deletion takes that
    /// off the class's lists and then calls `putBack`, which leaves the rows as they were before
    /// the write: after a step taken back since, those that the step put back are as they were.
    void Keep(std::function<void()> putBack);

   private:
    FdbClass* table_ = nullptr;
    PendingChanges::Mark from_{};
  };

 private:
  /// What one class queued within the deletion, with the rows to put back.
  struct Queued {
    IUnknownPtr holder;  ///< keeps the class while it is needed
    FdbClass* table;
    PendingChanges::Mark from, to;
    std::function<void()> putBack;
  };
  struct Hash {
    size_t operator()(const IUnknownPtr& row) const { return std::hash<IUnknown*>()(row.Get()); }
  };
  /// The room for rows that the thread keeps between deletions.
  static constexpr size_t kKeptRoom = 1024;
  /// What the deletions open on this thread share.
  struct Open {
    int depth = 0;
    std::unordered_set<IUnknownPtr, Hash> rows;
    /// The rows of every set within the outermost that were not deleted when it came, which a
    /// refusal gives back.
    std::vector<IRowHoldPtr> marked;
    std::vector<Queued> queued;
    /// The rows whose deletion a batch wrote before it failed.
    std::vector<IRowHoldPtr> written;
  };
  static Open& Opened();

  FdbClass& table_;
  const PendingChanges::Mark from_;
  /// How many rows were noted in `Open::written` as this deletion began: those noted since are its
  /// own, or of the deletions within it.
  size_t writtenFrom_ = 0;
  /// Where this deletion's own rows lie in `Open::marked`, for a deletion within another.
  size_t markedFrom_ = 0;
  size_t markedTo_ = 0;
  /// Whether the class writes the deletion at once, outside an edit session and update mode.
  bool atOnce_ = false;
};

}  // namespace morvath
