#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "morvath/platform/com/variant.h"
#include "morvath/sql/tree/column.h"

namespace morvath {

class SqlNodeParameter;

/// The distinct columns and the parameters of one clause, in order of appearance. Through it the
/// columns get their types before the check, and their values before each evaluation.
///
/// Columns count from 0 and parameters from 1. Any other index gives false.
class SqlSymbolTable {
 public:
  /// Case doesn't matter. A qualified column and an unqualified one are never the same.
  SqlNodeColumn* LookupColumn(TextView name, TextView qualifier) const;
  /// Gives the column its index, and tells it.
  int32_t InsertColumn(std::unique_ptr<SqlNodeColumn> column);
  /// Drops the columns, but not the parameters.
  bool Empty();

  int32_t GetColumnCount() const { return static_cast<int32_t>(columns_.size()); }
  /// Null when there is no such column.
  SqlNodeColumn* ColumnAt(int32_t index) const {
    return static_cast<size_t>(index) < columns_.size() ? columns_[index].get() : nullptr;
  }
  bool GetColumnName(int32_t index, bool qualified, String& name) const;
  // One text for each column.
  bool GetColumnNames(std::vector<String>& names) const;
  bool GetColumnQualifiers(std::vector<String>& qualifiers) const;
  bool GetQualifiedColumnNames(std::vector<String>& names) const;
  /// Each spelling of a qualifier once.
  bool GetQualifiers(std::vector<String>& qualifiers) const;
  bool GetColumnNamesByQualification(TextView qualifier, std::vector<String>& names) const;

  bool SetColumnType(int32_t index, qeltFieldType fieldType, int32_t length);
  // Texts are borrowed until the evaluation is over. A value that doesn't fit its column is null.
  bool SetColumnValue(int32_t index, const VARIANT& value);
  /// False unless there is one value for each column.
  bool SetColumnValues(std::span<const Variant> values);

  /// The parameter stays the tree's. Tells its index.
  int32_t InsertParameter(SqlNodeParameter* parameter);
  int32_t GetParameterCount() const { return static_cast<int32_t>(parameters_.size()); }
  /// Copies the value, which must fit the data type that the check gave the parameter.
  bool SetParameterValue(int32_t index, const VARIANT& value);
  bool GetParameterValue(int32_t index, Variant& value) const;
  void UnsetParameters();

 private:
  SqlNodeParameter* ParameterAt(int32_t index) const;

  std::vector<std::unique_ptr<SqlNodeColumn>> columns_;
  std::unordered_map<String, SqlNodeColumn*, NoCaseHash, NoCaseHash> columnsByKey_;
  std::vector<SqlNodeParameter*> parameters_;
};

}  // namespace morvath
