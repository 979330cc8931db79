/*
 * Keeps a clause's columns in a vector that owns them and gives them their indexes, with a map of
 * raw pointers beside it for lookup by name and qualifier. The two change together, in
 * InsertColumn and Empty. Parameters are only pointed to, so they have to outlive their use here.
 * Values pass through SqlUtil, borrowed for columns and copied for parameters.
 */
#include "morvath/sql/tree/symbol_table.h"

#include <algorithm>
#include <utility>

#include "morvath/sql/tree/literals.h"
#include "morvath/sql/tree/variant_values.h"

namespace morvath {
namespace {

/// No name holds a NUL.
String KeyOf(TextView name, TextView qualifier) { return qualifier + u'\0' + name; }

}  // namespace

SqlNodeColumn* SqlSymbolTable::LookupColumn(TextView name, TextView qualifier) const {
  const auto entry = columnsByKey_.find(KeyOf(name, qualifier));
  return name.empty() || entry == columnsByKey_.end() ? nullptr : entry->second;
}

// Returns -1 for a null column. A duplicate still gets an index of its own, but emplace leaves the
// map alone when the key exists, so LookupColumn keeps finding the first. Look a column up before
// inserting it to keep the columns distinct.
int32_t SqlSymbolTable::InsertColumn(std::unique_ptr<SqlNodeColumn> column) {
  if (!column) return -1;
  column->index = GetColumnCount();
  SqlNodeColumn& entry = *columns_.emplace_back(std::move(column));
  columnsByKey_.emplace(KeyOf(entry.name, entry.qualifier), &entry);
  return entry.index;
}

bool SqlSymbolTable::Empty() {
  // The map goes first, as it points to the columns.
  columnsByKey_.clear();
  columns_.clear();
  return true;
}

bool SqlSymbolTable::GetColumnName(int32_t index, bool qualified, String& name) const {
  const SqlNodeColumn* column = ColumnAt(index);
  if (!column) return false;
  if (qualified) return column->GetQualifiedName(name);
  name = column->name;
  return true;
}

bool SqlSymbolTable::GetColumnNames(std::vector<String>& names) const {
  names.clear();
  for (const auto& column : columns_) names.push_back(column->name);
  return true;
}

bool SqlSymbolTable::GetColumnQualifiers(std::vector<String>& qualifiers) const {
  qualifiers.clear();
  for (const auto& column : columns_) qualifiers.push_back(column->qualifier);
  return true;
}

bool SqlSymbolTable::GetQualifiedColumnNames(std::vector<String>& names) const {
  names.clear();
  for (const auto& column : columns_) column->GetQualifiedName(names.emplace_back());
  return true;
}

// Sorting brings equal spellings together, which std::unique needs, as it only drops neighbours.
// Columns T.a, t.b, T.c and d give T and t, in sorted order.
bool SqlSymbolTable::GetQualifiers(std::vector<String>& qualifiers) const {
  GetColumnQualifiers(qualifiers);
  std::erase_if(qualifiers, [](const String& qualifier) { return qualifier.empty(); });
  std::sort(qualifiers.begin(), qualifiers.end());
  qualifiers.erase(std::unique(qualifiers.begin(), qualifiers.end()), qualifiers.end());
  return true;
}

bool SqlSymbolTable::GetColumnNamesByQualification(TextView qualifier,
                                                   std::vector<String>& names) const {
  names.clear();
  for (const auto& column : columns_) {
    if (EqualsNoCase(column->qualifier, qualifier)) names.push_back(column->name);
  }
  return true;
}

bool SqlSymbolTable::SetColumnType(int32_t index, qeltFieldType fieldType, int32_t length) {
  SqlNodeColumn* column = ColumnAt(index);
  return column && column->SetColumnType(fieldType, length);
}

bool SqlSymbolTable::SetColumnValue(int32_t index, const VARIANT& value) {
  SqlNodeColumn* column = ColumnAt(index);
  if (!column) return false;
  SqlUtil::SetValue(column, value, false);
  return true;
}

bool SqlSymbolTable::SetColumnValues(std::span<const Variant> values) {
  // Checked before the first value is stored, so a wrong count changes no column.
  if (values.size() != columns_.size()) return false;
  for (size_t i = 0; i < values.size(); ++i) SqlUtil::SetValue(columns_[i].get(), values[i], false);
  return true;
}

// The count after the append is the new parameter's index, as parameters count from 1. A null is
// not added and gives the count as it was.
int32_t SqlSymbolTable::InsertParameter(SqlNodeParameter* parameter) {
  if (parameter) parameters_.push_back(parameter);
  return GetParameterCount();
}

SqlNodeParameter* SqlSymbolTable::ParameterAt(int32_t index) const {
  return index >= 1 && index <= GetParameterCount() ? parameters_[index - 1] : nullptr;
}

bool SqlSymbolTable::SetParameterValue(int32_t index, const VARIANT& value) {
  SqlNodeParameter* parameter = ParameterAt(index);
  // SetValue gives false for a null node, so a bad index ends here and the parameter is not null
  // below.
  if (!SqlUtil::SetValue(parameter, value, true)) return false;
  parameter->isSet = true;
  return true;
}

bool SqlSymbolTable::GetParameterValue(int32_t index, Variant& value) const {
  const SqlNodeParameter* parameter = ParameterAt(index);
  return parameter && SqlUtil::GetValue(parameter, value);
}

void SqlSymbolTable::UnsetParameters() {
  for (SqlNodeParameter* parameter : parameters_) parameter->isSet = false;
}

}  // namespace morvath
