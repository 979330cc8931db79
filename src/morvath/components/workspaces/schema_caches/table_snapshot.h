#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "morvath/catalog/per_kind/system_row.h"
#include "morvath/components/rows/record_table.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath {

/// All the rows of one system table as they were when it was loaded. A table that the database
/// lacks has no rows.
///
/// The rows are kept twice: as values by column name, for lookups, and as a record table, from
/// which the cursors are made. Rows keep the order of the table's cursor.
class TableSnapshot {
 public:
  using Match = std::function<bool(const SystemRow&)>;

  /// `baseName` is a `c_tn` constant; a null view gives a table without rows.
  HRESULT Load(IWorkspace* workspace, TextView baseName);

  const std::vector<SystemRow>& Rows() const { return rows_; }
  /// The first row that matches; null when none does.
  const SystemRow* Find(const Match& match) const;
  /// A cursor over the rows that match, in order, whose rows find columns by their plain names.
  HRESULT Select(const Match& match, ICursor** cursor) const;

 private:
  std::shared_ptr<RecordTable> records_;
  std::vector<SystemRow> rows_;
};

/// The cursor over some rows of a record table. Read only.
HRESULT MakeRecordCursor(std::shared_ptr<const RecordTable> records, std::vector<size_t> positions,
                         ICursor** cursor);

}  // namespace morvath
