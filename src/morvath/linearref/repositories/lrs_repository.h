#pragma once

// The readers of the staged copies of the linear-referencing tables: the part that does not depend
// on the row type. A repository finds its table in the local store, learns its columns once, runs
// the select statements and reads the raw values of each row; the concrete repositories name the
// fields that they need and fill their rows' typed fields.
//
// Failures are thrown: a failing HRESULT as a value of type HRESULT (E_FAIL for a table that is
// not staged, a column list that cannot be read, a requested name that is no column of the table,
// a failing query or step), and std::out_of_range for a field position without a value.

#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/linearref/definition/lrs_failures.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/linearref/repositories/field_info.h"
#include "morvath/linearref/repositories/row_reading.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/store/blob_buffer.h"
#include "morvath/quality/store/store_cursors.h"

namespace morvath::VettorLocationReferencing {

template <class T>
class VettorLrsKivRepository {
 public:
  VettorLrsKivRepository() = default;
  VettorLrsKivRepository(const VettorLrsKivRepository&) = delete;
  VettorLrsKivRepository& operator=(const VettorLrsKivRepository&) = delete;
  virtual ~VettorLrsKivRepository() = default;

  /// The rows that the where clause selects, in the statement's order, with the requested
  /// fields, or all columns for none. With `applyTimeSlice` the where clause is first extended in
  /// place to the rows valid at the view date.
  virtual std::vector<std::unique_ptr<T>> Query(String& where, const std::vector<String>& fields,
                                                bool applyTimeSlice) {
    EnsureTable();
    EnsureFields();
    if (applyTimeSlice) AddTimeSliceFilter(where);
    const std::vector<String> columns = StagedNames(fields);
    const auto cursor = Select(where, columns);
    std::vector<std::unique_ptr<T>> rows;
    while (Step(*cursor)) {
      auto row = std::make_unique<T>();
      if (fields.empty() && cursor->ColumnCount() > 0) row->ObjectId = ObjectIdAt(*cursor);
      ReadRowValues(*row, cursor.get(), columns);
      FillRow(*row, fields);
      rows.push_back(std::move(row));
    }
    return rows;
  }

  /// The rows that the where clause selects, held by value, with no time slice. All columns are
  /// read when the list is empty or the repository reads all columns.
  std::vector<T> QueryValues(const String& where, const std::vector<String>& fields) {
    EnsureTable();
    EnsureFields();
    const std::vector<String> requested = ReadAllColumns ? std::vector<String>() : fields;
    const std::vector<String> columns = StagedNames(requested);
    const auto cursor = Select(where, columns);
    std::vector<T> rows;
    while (Step(*cursor)) {
      T row;
      if (requested.empty() && cursor->ColumnCount() > 0) row.ObjectId = ObjectIdAt(*cursor);
      ReadRowValues(row, cursor.get(), columns);
      FillRow(row, requested);
      rows.push_back(std::move(row));
    }
    return rows;
  }

  /// The row on which the caller's cursor over this repository's table stands, with all its
  /// columns; null for no cursor.
  std::unique_ptr<T> ReadRow(const std::shared_ptr<VettorSelectCursor>& cursor) {
    if (!cursor) return nullptr;
    EnsureTable();
    EnsureFields();
    auto row = std::make_unique<T>();
    if (cursor->ColumnCount() > 0) row->ObjectId = ObjectIdAt(*cursor);
    ReadRowValues(*row, cursor.get(), {});
    FillRow(*row, {});
    return row;
  }

  /// Finds the staged table once: it must be staged, and its local name known.
  void EnsureTable() {
    if (TableResolved) return;
    if (TableName.empty() || DataManager == nullptr) ThrowResult(E_FAIL);
    const BString name(TableName);
    if (!DataManager->TableExists(name, false)) ThrowResult(E_FAIL);
    LocalTableName = String(DataManager->GetSQLiteTableName(name).View());
    TableResolved = !LocalTableName.empty();
  }

  /// Matches the field infos to the staged columns once, and learns the columns.
  void EnsureFields() {
    if (FieldsResolved) return;
    const auto columns = ReadColumns();
    ResolveFields(columns);
    FieldsResolved = true;
    LoadColumns(columns);
  }

  /// Learns the staged columns once, without matching the field infos.
  void EnsureColumns() {
    if (ColumnsLoaded) return;
    LoadColumns(ReadColumns());
  }

  /// Replaces the row's values by those of the cursor's row: of the columns named, which are the
  /// cursor's columns in that order and each a column of the staged table, or of every column in
  /// table order for none. The object id column of a row read whole holds its object id.
  void ReadRowValues(T& row, const VettorSelectCursor* cursor, const std::vector<String>& fields) {
    if (cursor == nullptr) ThrowResult(E_INVALIDARG);
    row.Values = std::make_unique<std::vector<Variant>>();
    EnsureColumns();
    auto& values = *row.Values;
    if (!fields.empty()) {
      values.reserve(fields.size());
      for (size_t index = 0; index < fields.size(); ++index) {
        const size_t column = ColumnOf(fields[index]);
        const int32_t kind = ColumnKinds[column];
        Variant value = ReadAt(*cursor, static_cast<int32_t>(index), ColumnNames[column], kind);
        if (kind == kColumnKindObjectId && value.vt == VT_I8) row.ObjectId = value.llVal;
        values.push_back(std::move(value));
      }
      return;
    }
    values.reserve(static_cast<size_t>(ColumnCount));
    for (int32_t column = 0; column < ColumnCount; ++column) {
      const int32_t kind = ColumnKinds[column];
      if (kind == kColumnKindObjectId) {
        values.push_back(EqualsNoCase(ColumnNames[column], u"objectid") ? Variant(row.ObjectId)
                                                                        : Variant());
        continue;
      }
      values.push_back(ReadAt(*cursor, column, ColumnNames[column], kind));
    }
  }

  /// The date of the time slice; 0 for the moment of the query.
  double ViewDate = 0;
  /// The dataset name under which the table is staged.
  String TableName;
  String LocalTableName;
  /// Not owned.
  VettorDataManager* DataManager = nullptr;
  /// The shape bytes of the row being read; null when it has none.
  BlobBufferPtr CurrentBlob;
  /// Makes `QueryValues` read all columns whatever fields it is given.
  bool ReadAllColumns = false;
  bool FieldsResolved = false;
  bool ColumnsLoaded = false;
  int32_t ColumnCount = 0;
  bool TableResolved = false;
  std::vector<String> ColumnNames;
  std::vector<int32_t> ColumnKinds;

  /// Matches every field info against the staged columns.
  virtual void ResolveFields(const std::vector<VettorColumnDescription>& columns) = 0;
  /// Matches every field info against a source table's fields, then lets go of them.
  virtual void ResolveTableFields(IFieldsPtr& fields) = 0;
  /// Fills the row's typed fields from its values.
  virtual void FillRow(T& row, const std::vector<String>& fields) = 0;
  /// Extends the where clause to the rows of the time slice; nothing here.
  virtual void AddTimeSliceFilter(String& where) { (void)where; }

 protected:
  /// The staged column at the position, as a statement spells it; E_FAIL for no such column.
  String ColumnIdentifier(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(ColumnNames.size())) ThrowResult(E_FAIL);
    return FromUtf8(sqlite::QuoteName(ColumnNames[index]));
  }

 private:
  std::vector<VettorColumnDescription> ReadColumns() const {
    if (!TableResolved || LocalTableName.empty()) ThrowResult(E_FAIL);
    std::vector<VettorColumnDescription> columns;
    ThrowOnFailure(DataManager->GetTableInfo(LocalTableName, columns), E_FAIL);
    return columns;
  }

  void LoadColumns(const std::vector<VettorColumnDescription>& columns) {
    ColumnCount = static_cast<int32_t>(columns.size());
    ColumnNames.clear();
    ColumnKinds.clear();
    for (const auto& [position, name, type] : columns) {
      ColumnNames.emplace_back(name.View());
      ColumnKinds.push_back(
          StringUtils::ColumnKindFromSqlType(String(name.View()), String(type.View())));
    }
    ColumnsLoaded = true;
  }

  /// The staged column of the name, found without regard to case; E_FAIL for none, so that no
  /// other name reaches a statement.
  size_t ColumnOf(const String& name) const {
    for (size_t column = 0; column < ColumnNames.size(); ++column) {
      if (EqualsNoCase(ColumnNames[column], name)) return column;
    }
    ThrowResult(E_FAIL);
  }

  /// The requested names in the spelling of the staged columns.
  std::vector<String> StagedNames(const std::vector<String>& fields) {
    EnsureColumns();
    std::vector<String> names;
    names.reserve(fields.size());
    for (const auto& field : fields) names.push_back(ColumnNames[ColumnOf(field)]);
    return names;
  }

  std::shared_ptr<VettorSelectCursor> Select(const String& where,
                                             const std::vector<String>& columns) {
    std::shared_ptr<VettorSelectCursor> cursor;
    ThrowOnFailure(DataManager->SelectRows(LocalTableName, cursor, where, columns), E_FAIL);
    if (!cursor) ThrowResult(E_FAIL);
    return cursor;
  }

  /// True on a row, false at the end; a failing step throws E_FAIL.
  static bool Step(VettorSelectCursor& cursor) {
    const HRESULT result = cursor.Next();
    if (result == S_OK) return true;
    if (result == S_FALSE) return false;
    ThrowResult(E_FAIL);
  }

  static int64_t ObjectIdAt(const VettorSelectCursor& cursor) {
    int64_t id = 0;
    ThrowOnFailure(cursor.GetInteger64(0, &id), E_FAIL);
    return id;
  }

  /// A column beyond the cursor's reads as the empty value of its kind.
  Variant ReadAt(const VettorSelectCursor& cursor, int32_t column, const String& name,
                 int32_t kind) {
    if (column >= cursor.ColumnCount()) {
      switch (kind) {
        case kColumnKindInteger:
          return Variant(int32_t{0});
        case kColumnKindObjectId:
          return Variant(int64_t{0});
        case kColumnKindDouble:
          return Variant(0.0);
        case kColumnKindText:
        case kColumnKindOtherText:
          return Variant(String());
        case kColumnKindDate:
          return Variant::Date(0);
        default:
          return Variant();
      }
    }
    return ReadColumnValue(cursor, column, name, kind, CurrentBlob);
  }
};

/// A repository of rows valid for a period, between a from date and a to date.
template <class T>
class VettorLrsTemporalRepository : public VettorLrsKivRepository<T> {
 public:
  VettorLrsFieldInfo FromDateField;
  VettorLrsFieldInfo ToDateField;

  /// Keeps to the rows valid at the view date, when the table has both date columns, which the
  /// filter names as they are staged.
  void AddTimeSliceFilter(String& where) override {
    if (FromDateField.Index < 0 || ToDateField.Index < 0) return;
    VettorLrsFieldInfo from = FromDateField;
    VettorLrsFieldInfo to = ToDateField;
    from.Name = this->ColumnIdentifier(from.Index);
    to.Name = this->ColumnIdentifier(to.Index);
    VettorLocationReferencing::AddTimeSliceFilter(where, from, to, this->ViewDate);
  }
};

}  // namespace morvath::VettorLocationReferencing
