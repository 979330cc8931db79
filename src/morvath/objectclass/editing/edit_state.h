#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/edit_session.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/row.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/rows_made_at_once.h"

namespace morvath {

class FdbClass;

/// Whether a class is being edited or updated, and the object that keeps its share of the session.
class ClassEditState {
 public:
  explicit ClassEditState(FdbClass& owner) : owner_(owner) {}

  /// Whether rows may be written now; if not, `refusal`, which may be null, receives the reason.
  bool IsValidUpdateEnvironment(HRESULT* refusal) const;
  /// The same as a result: the reason, chained, or S_OK.
  HRESULT CheckUpdateEnvironment() const;
  bool IsEditOperationInProgress() const;

  bool beingEdited = false;
  bool beingUpdated = false;
  /// A write of the rows that waited in update mode that failed once the caller had let go of the
  /// class, which dropped them: nobody was there to be told. The next `FlushUpdates` or
  /// `StopUpdating` tells it, and forgets it.
  struct DroppedUpdates {
    HRESULT failure = S_OK;
    size_t changes = 0;
  } droppedOnRelease;
  /// Set while a new row is inserted blank, to be stored later: its insert runs no rules.
  bool insertingBlankRow = false;
  /// The live rows that were inserted blank within a transaction of the workspace.
  RowsMadeAtOnce madeAtOnce;
  HRESULT reasonNotEditable = S_OK;

  IClassEditSessionPtr session;  ///< null outside a session, as are its two views
  /// The classes at the far end of the relationship classes that this class's messages walk, by
  /// the relationship class, kept open while the class is edited. Reopening one for each edit
  /// that no one else holds open would read its definition again every time. The session's end
  /// lets go of them, and so breaks the cycles that two classes messaging each other make.
  std::vector<std::pair<IRelationshipClassPtr, IObjectClassPtr>> farEnds;
  ITablePtr sessionTable;
  ITableWritePtr sessionWriter;  ///< only for a class outside a vornast
  /// The ids whose originals were logged within the open edit operation. An abort of the
  /// operation takes back what it wrote, the log's rows and table too, which are logged again.
  std::vector<int64_t> loggedInOperation;
  /// Whether the session keeps undo, as the class was last told, and whether that was told within
  /// the open operation, or the class joined the session within it.
  bool withUndo = true;
  bool undoToldInOperation = false;
  /// Whether the session may keep no copies of what an operation alone wrote, which would tell an
  /// abort of it which rows to read again: the class notes the ids that its flushes write within
  /// the operation then.
  bool NotesWritesOfOperation() const { return !withUndo || undoToldInOperation; }

 private:
  FdbClass& owner_;
};

/// Tells each of the rows whether storage holds it, by its id: one that storage holds is not
/// deleted, one that it does not hold is. A row that has since become another's is left alone.
/// With `deletionsWritten`, the rows are those whose deletion was written within what a rollback
/// took back, and one that storage holds again reads its values anew, with no change marked: a
/// store of it written before the deletion was taken back too.
HRESULT TellWhatStorageHolds(FdbClass& table, const std::vector<ObjectPool::DeletedRow>& rows,
                             bool deletionsWritten);

/// Has each row whose deletion the class's edit session wrote, or whose deletion or making an undo
/// or a redo told it of, say what storage now holds of it: deleted where storage does not hold it,
/// not deleted where it does. For a step that storage took back after such an undo or redo.
HRESULT TellDeletionsAsStorageHolds(FdbClass& table);

/// Reads the rows of `table` with these ids, as storage holds them, some at a time, with the fields
/// named in `subFields`, and gives each to `each`: none is the row that the class's pool hands out.
HRESULT ForEachStoredRow(FdbClass& table, std::span<const int64_t> ids, TextView subFields,
                         const std::function<HRESULT(IRow*)>& each);

}  // namespace morvath
