#pragma once

#include "morvath/model/classes/table.h"
#include "morvath/model/editing/edit_session.h"
#include "morvath/model/editing/table_write.h"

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
  /// Set while a new row is inserted blank, to be stored later: its insert runs no rules.
  bool insertingBlankRow = false;
  HRESULT reasonNotEditable = S_OK;

  IClassEditSessionPtr session;  ///< null outside a session, as are its two views
  ITablePtr sessionTable;
  ITableWritePtr sessionWriter;  ///< only for a class outside a vornast

 private:
  FdbClass& owner_;
};

}  // namespace morvath
