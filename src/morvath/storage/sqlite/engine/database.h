#pragma once

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/sqlite/connection.h"
#include "morvath/storage/sqlite/engine/sql_text.h"

namespace morvath::sqlite {

class EditJournal;

/// The terms of a workspace's file: its mark, the module's functions and rewriting of statements,
/// and failures in the object model's codes, chained for `IWorkspace`.
const ConnectionTerms& WorkspaceTerms();

/// One connection to a workspace's file.
class Database : public Connection {
 public:
  Database() : Connection(WorkspaceTerms()) {}

  static HRESULT Publish(TextView draft, TextView path) {
    return Connection::Publish(WorkspaceTerms(), draft, path);
  }

  /// `failure` as it stands, unless it is SQL that SQLite could not read and the fault lies in a
  /// where clause that a caller gave `selection`. Then the error information is replaced by one
  /// that says where in that clause, as given, SQLite gave up: the statement around it, which the
  /// caller never wrote, is not mentioned.
  HRESULT PointAtGivenClause(const Selection& selection, HRESULT failure);

  /// The journal of the edit session that is open; null when none is. Not owned.
  EditJournal* Journal() const { return journal_; }
  void SetJournal(EditJournal* journal) { journal_ = journal; }

 private:
  EditJournal* journal_ = nullptr;
};

}  // namespace morvath::sqlite
