#pragma once

// Real workspaces for tests:
//
//     TempWorkspace workspace;
//     auto table = workspace.CreateTable(u"Roads", {MakeOIDField(u"OBJECTID"),
//                                                   MakeField(u"Name", qeltFieldTypeString)});
//     InsertRow(table, {{u"Name", u"High Street"}});
//     EXPECT_EQ(ReadRows(table, u"Name"), (ValueRows{{u"High Street"}}));
//
// What can't report a failure throws it, with its chained descriptions, and so fails the test.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "support/temp_folder.h"

namespace morvath {

/// Which system tables a new workspace has.
enum class SchemaForm { kDefault, kNone, kPerKind, kCatalog };

/// For `testing::ValuesIn`, in a test that must hold for both forms of the system tables.
inline constexpr SchemaForm kBothSchemaForms[] = {SchemaForm::kPerKind, SchemaForm::kCatalog};

std::ostream& operator<<(std::ostream& stream, SchemaForm form);

using ValueRows = std::vector<std::vector<Variant>>;

/// A new SQLite workspace, open, in a folder of its own.
class TempWorkspace {
 public:
  explicit TempWorkspace(SchemaForm form = SchemaForm::kDefault);

  IWorkspace* Get() const { return workspace_; }
  IWorkspace* operator->() const { return workspace_; }
  operator IWorkspace*() const { return workspace_; }

  template <class Interface>
  ComPtr<Interface> As() const {
    return ComPtr<Interface>(workspace_);
  }
  IFeatureWorkspacePtr Features() const { return As<IFeatureWorkspace>(); }

  const TempFolder& Folder() const { return folder_; }
  const String& Path() const { return path_; }

  /// A second connection to the file. A write waits `busyMilliseconds` for another's.
  IWorkspacePtr OpenAnother(int32_t busyMilliseconds = 5000) const;

  /// Lets go of the connection. Do so before a child process opens the file: SQLite's connections
  /// must not be carried across a fork.
  void Close() { workspace_ = nullptr; }
  void Reopen();

  /// Keeps a copy of the file as it is now, closed, and makes the file that copy again, for a test
  /// that runs one change again and again from the same start.
  void KeepCopy();
  void PutBackCopy();

  /// A plain table, unless the class id of its rows is given.
  ITablePtr CreateTable(TextView name, const std::vector<IFieldPtr>& fields,
                        const GUID& rowClassId = {}) const;
  ITablePtr OpenTable(TextView name) const;
  /// A class of simple point features, whose shape field "Shape" in `reference` follows `fields`.
  IFeatureClassPtr CreatePointClass(TextView name, std::vector<IFieldPtr> fields,
                                    ISpatialReference* reference) const;

  /// Runs SQL with SQLite alone, on a connection of its own. Gives a line for each row, with "|"
  /// between the values and "NULL" for a null.
  std::string PlainSql(const std::string& sql) const;
  /// Begins a read of the file on a connection of SQLite's own, held until the result is let go:
  /// in a file without a write-ahead log, no other connection can commit meanwhile.
  std::shared_ptr<void> HoldPlainRead() const;

 private:
  TempFolder folder_;
  String path_;
  IWorkspacePtr workspace_;
};

IWorkspaceFactoryPtr SqliteFactory();

/// Inserts a row through an insert cursor, and gives its id.
int64_t InsertRow(ITable* table, const std::vector<NamedValue>& values);

/// Opens a buffered insert cursor on the table and gives it a row of a new buffer's values, which
/// it may hold until it is flushed or let go; `id`, unless null, receives the row's id.
ICursorPtr InsertBuffered(ITable* table, int64_t* id = nullptr);

/// Opens an update cursor on the row of the id, puts the value into the field of `written`, or of
/// the row that the cursor hands out when `written` is null, and has the cursor update that object.
HRESULT UpdateThroughCursor(ITable* table, int64_t id, TextView fieldName, const Variant& value,
                            IRow* written = nullptr, VARIANT_BOOL recycling = VARIANT_TRUE);

/// Opens an update cursor on the row of the id and has it delete the row; kErrorRowNotFound when
/// there is none.
HRESULT DeleteThroughCursor(ITable* table, int64_t id);

/// The values of the fields, which are listed with commas, in the rows that match.
ValueRows ReadRows(ITable* table, TextView fieldNames, TextView whereClause = {});

/// Every value of the cursor's remaining rows.
ValueRows ReadRows(ICursor* cursor);

int64_t CountRows(ITable* table, TextView whereClause = {});

/// The ids of the cursor's remaining rows, or of the rows in the set, in ascending order. Where
/// reading fails, the failure is noted and the ids read so far are given.
std::vector<int64_t> SortedIds(ICursor* rows);
std::vector<int64_t> SortedIds(ISet* rows);

/// The ids of the rows that the clause chooses, in ascending order; with a failure noted, none
/// where the search fails.
std::vector<int64_t> IdsWhere(ITable* table, TextView whereClause);

Variant ValueNamed(IRowBuffer* row, TextView fieldName);
HRESULT PutValueNamed(IRowBuffer* row, TextView fieldName, const Variant& value);

}  // namespace morvath
