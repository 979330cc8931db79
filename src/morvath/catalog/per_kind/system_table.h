#pragma once

// The one way to a system table. Everything goes through the workspace's own interfaces, so the
// same code serves every kind of database.
//
//     SystemTable classes(workspace, c_tnObjectClasses);
//     SystemRow row;
//     const HRESULT found = classes.SelectFirst(
//         {{c_fnObjectClassesID}, classes.IsNamed(name, NameMatch::kFolded)}, row);
//     if (found != S_OK) return found;
//     return classes.Update({{c_fnObjectClassesAliasName, alias}},
//                           SqlEquals(c_fnObjectClassesID, row.Int(c_fnObjectClassesID)));

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "morvath/catalog/per_kind/system_row.h"
#include "morvath/core/queries/sql_literals.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath {

// ---- Terms of a where clause

String SqlEquals(TextView column, int32_t value);
String SqlEquals(TextView column, TextView text);
/// `ids` has commas between them.
String SqlIn(TextView column, TextView ids);
/// The terms that are not empty, joined by AND.
String SqlAnd(std::initializer_list<TextView> terms);

// ---- Values to write

/// Null for a negative id.
Variant IdOrNull(int32_t id);
/// The text, or for an empty one VT_EMPTY, which leaves its column out of the write.
Variant TextIfAny(TextView text);

/// A text of a new row that may be absent: the text, or for an empty one VT_EMPTY, unless the
/// table's column takes no null, when it is the empty text.
Variant OptionalText(ITable& table, TextView column, TextView text);
/// OptionalText for the Owner column.
Variant OwnerValue(ITable& table, TextView owner);

struct ColumnValue {
  TextView column;
  Variant value;  ///< VT_EMPTY leaves the column alone.
  /// The result when a row refuses the value, in place of the row's own.
  std::optional<HRESULT> ifRefused = {};
};
using ColumnValues = std::vector<ColumnValue>;

// ---- Names

/// A part that the name lacks is empty.
struct NameParts {
  BString database;
  BString owner;
  BString table;
};

enum class NameMatch {
  kExact,   ///< by the database's plain equality
  kFolded,  ///< without regard to case
};

/// What a part that a name lacks matches.
enum class MissingPart { kAnything, kNull };

// ---- The table

struct SystemQuery {
  ColumnList columns;
  String where = {};
  /// The tables of a join; by default the table that is asked.
  String from = {};
  /// The result when the database refuses the query, for instance because it lacks the table, in
  /// place of the database's own.
  std::optional<HRESULT> ifRefused = {};
};

/// One system table of a workspace, for the length of a call.
///
/// The operations that make text remember their first failure, such as E_NOINTERFACE for a
/// workspace that lacks what they need. Every read and write then returns it and does nothing.
/// Every successful write refreshes the table's schema cache, unless the caller defers that.
class SystemTable {
 public:
  /// `baseName` is one of the `c_tn` constants.
  SystemTable(IWorkspace* workspace, TextView baseName);

  /// The failure so far. Ask it of a table that only lends its text to another's join.
  HRESULT Status() const { return status_; }

  // ---- Text

  /// The table's name in SQL.
  const String& Name() const { return name_; }
  /// A column qualified with the table.
  String Column(TextView column);
  ColumnList Columns(std::initializer_list<TextView> columns);
  /// The three qualified columns of a dataset's name, which QualifiedName reads, and then `others`.
  ColumnList NameColumns(std::initializer_list<TextView> others = {});
  /// The expression in the database's upper-case function.
  String Upper(TextView expression);
  /// A term that compares without regard to case.
  String EqualsFolded(TextView column, TextView text);
  /// The terms that find a dataset's row by its name: Name, and Owner when the name has one, and
  /// DatabaseName when it has both.
  String IsNamed(TextView name, NameMatch match);
  /// As IsNamed, but each of the three parts counts for itself.
  String HasNameParts(TextView name, NameMatch match, MissingPart missing);
  /// The cheapest match that ignores case in this database.
  NameMatch CaselessMatch();
  String Equals(TextView column, TextView text, NameMatch match);

  NameParts Parse(TextView name);
  /// The values of DatabaseName, Owner and Name for a new row, and then `others`.
  ColumnValues NameValues(TextView name, const ColumnValues& others = {});
  /// The name of the dataset in a row that has the NameColumns.
  HRESULT QualifiedName(const SystemRow& row, BSTR* name) const;
  HRESULT AppendQualifiedName(const SystemRow& row, std::vector<String>& names) const;

  // ---- Reading

  /// Calls `visit(const SystemRow&)` for each row, under the rules of for_each.h.
  template <class Visit>
  HRESULT Select(const SystemQuery& query, Visit visit) {
    return Walk(query, [&](const SystemRow& row) { return detail::CallVisit(visit, row); });
  }
  /// S_FALSE when there is no row.
  HRESULT SelectFirst(const SystemQuery& query, SystemRow& row);
  /// As SelectFirst, but a second row is E_FAIL; `row` then holds the first.
  HRESULT SelectOnly(const SystemQuery& query, SystemRow& row);
  /// S_OK when there is a row, S_FALSE when there is none.
  HRESULT HasRow(const SystemQuery& query);
  /// Appends the qualified name of each dataset that matches, and its id unless `ids` is null.
  HRESULT ListNames(TextView where, std::vector<String>& names,
                    std::vector<int32_t>* ids = nullptr);

  // ---- Writing. A column that the table lacks is kErrorFieldNotFound, where a row is used.

  /// `id` receives the new row's object id.
  HRESULT Insert(const ColumnValues& values, int32_t* id = nullptr);
  /// One statement; the values are whole numbers, texts and nulls.
  HRESULT Update(const ColumnValues& values, TextView where);
  /// Changes the first row that matches through a cursor, so the values may be of any kind, blobs
  /// too. S_FALSE when there is no row.
  HRESULT UpdateRow(const ColumnValues& values, TextView where);
  HRESULT Delete(TextView where);
  /// Deletes the rows whose `column`, which is qualified here, holds the id.
  HRESULT DeleteByID(TextView column, int32_t id);
  /// Runs a statement that changes the table.
  HRESULT Execute(TextView statement);

  HRESULT Open(ITable** table);
  /// For whoever wrote through the opened table, or deferred the refresh.
  void RefreshCache();
  /// From now on a write leaves the cache as it is, so that a run of statements refreshes it once,
  /// through RefreshCache.
  void DeferCacheRefresh() { deferRefresh_ = true; }

 private:
  void Note(HRESULT result);
  bool HasSyntax();
  HRESULT Walk(const SystemQuery& query, const SystemRow::Visit& visit);
  void RefreshAfterWrite();

  IWorkspace* workspace_;
  IWorkspaceSchemaImplPtr schema_;
  ISQLSyntaxPtr syntax_;
  String baseName_;
  String name_;
  BString upperCaseFunction_;  ///< Fetched when it is first needed.
  HRESULT status_ = S_OK;
  bool deferRefresh_ = false;
};

/// The lookups of a table's schema cache; null unless that cache is active.
template <class Interface>
ComPtr<Interface> SchemaCacheOf(IWorkspace* workspace, qeltVornastSystemTable table) {
  ISchemaCacheImplPtr cache;
  const IWorkspaceSchemaCacheImplPtr caches(workspace);
  if (!caches || FAILED(caches->get_SchemaCache(table, &cache))) return nullptr;
  return ComPtr<Interface>(cache);
}

/// S_OK, or S_FALSE for a workspace that is a folder of files and so has no system tables.
HRESULT CheckHasSystemTables(IWorkspace* workspace);

}  // namespace morvath
