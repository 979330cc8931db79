#pragma once

// A column's declared type says all that the database itself knows of a field, so that the file
// describes its own tables. Aliases, domains and default values belong to the system tables.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/storage/sqlite/schema/shape_codec.h"

namespace morvath::sqlite {

struct Column {
  String name;
  /// Unknown for an expression, whose values each come in the type that suits them.
  qeltFieldType type = qeltFieldTypeUnknown;
  /// Characters of text, with 0 for no limit; bytes of an object id; the type of a geometry.
  int32_t length = 0;
  int32_t precision = 0;
  int32_t scale = 0;
  bool nullable = true;
  /// Only for a geometry.
  ComPtr<ShapeCodec> shapes = nullptr;

  bool Has64BitIds() const { return type == qeltFieldTypeOID && length == 8; }
};

using Columns = std::vector<Column>;

/// The constraint that keeps object ids within 32 bits. Its presence is what marks such a table.
inline constexpr std::string_view kShortIdConstraint = "CONSTRAINT oid32 ";

/// Refuses a field whose name or type cannot be stored.
HRESULT ColumnOfField(IField* field, Column& column);
/// The same for a whole table, which must have fields, of different names, and one id at most.
HRESULT ColumnsOfFields(IFields* fields, Columns& columns);

/// A type that other programs declared is taken by SQLite's rules of affinity.
Column ColumnOfDeclaredType(TextView name, std::string_view declaredType);
/// The column as it stands in CREATE TABLE.
std::string DefinitionOf(const Column& column);

HRESULT MakeFieldOf(const Column& column, IField** field);
HRESULT MakeFieldsOf(const Columns& columns, IFields** fields);

/// -1 when no column has that name, whatever the case.
int32_t IndexOfColumn(const Columns& columns, TextView name);

/// The names of the columns that hold timestamps with offset, whose text is compared as instants.
void AddInstantColumnNames(const Columns& columns, std::vector<std::string>& names);

}  // namespace morvath::sqlite
