#pragma once

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/sqlite/connection.h"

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

  /// The journal of the edit session that is open; null when none is. Not owned.
  EditJournal* Journal() const { return journal_; }
  void SetJournal(EditJournal* journal) { journal_ = journal; }

 private:
  EditJournal* journal_ = nullptr;
};

}  // namespace morvath::sqlite
