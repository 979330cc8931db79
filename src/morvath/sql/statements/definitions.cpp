/*
 * Turns type names into data type nodes, and writes types and column definitions back as SQL. One
 * table serves both directions: Named searches it by name, and Write searches it by code once
 * WrittenWithDetails has found no longer form. Named takes only the code, field type and length
 * from the row, so precision and scale must be set afterwards where the written form shows them. A
 * column list passes checking and writing on to its definitions.
 */
#include "morvath/sql/statements/definitions.h"

#include <algorithm>
#include <optional>

#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/dialect/writer.h"

namespace morvath {
namespace {

using enum SqlTypeCode;

/// The first name of a code is the one that is written.
constexpr struct TypeName {
  // Matched without regard to case. INT and INTEGER share kInteger, so a type read as INT is
  // written as INTEGER; a new synonym must stand below the name that is to be written.
  TextView name;
  SqlTypeCode code;
  qeltFieldType fieldType;
  // Zero where the name alone does not settle the length, as with VARCHAR.
  int32_t length;
} kTypeNames[] = {
    {u"SMALLINT", kSmallInt, qeltFieldTypeSmallInteger, 2},
    {u"INTEGER", kInteger, qeltFieldTypeInteger, 4},
    {u"BIGINT", kBigInt, qeltFieldTypeBigInteger, 8},
    {u"REAL", kReal, qeltFieldTypeSingle, 4},
    {u"DOUBLE", kDouble, qeltFieldTypeDouble, 8},
    {u"FLOAT", kFloat, qeltFieldTypeSingle, 4},
    {u"CHAR", kChar, qeltFieldTypeString, 0},
    {u"VARCHAR", kVarChar, qeltFieldTypeString, 0},
    {u"DATE", kDate, qeltFieldTypeDateOnly, 8},
    {u"TIME", kTime, qeltFieldTypeTimeOnly, 8},
    {u"TIMESTAMP", kTimestamp, qeltFieldTypeDate, 8},
    {u"NUMERIC", kNumeric, qeltFieldTypeDouble, 8},
    {u"DECIMAL", kDecimal, qeltFieldTypeDouble, 8},
    {u"INT", kInteger, qeltFieldTypeInteger, 4},
    {u"CHARACTER", kChar, qeltFieldTypeString, 0},
    {u"OBJECTID", kObjectId, qeltFieldTypeOID, 4},
    {u"VARBINARY", kVarBinary, qeltFieldTypeBlob, 0},
    {u"BINARY", kVarBinary, qeltFieldTypeBlob, 0},
    {u"GUID", kGuid, qeltFieldTypeGUID, 16},
    {u"GLOBALID", kGlobalId, qeltFieldTypeGlobalID, 16},
    {u"XML", kXml, qeltFieldTypeXML, 0},
    {u"GEOMETRY", kGeometry, qeltFieldTypeGeometry, 0},
};

/// The type with its length or precision; nothing for the types that have neither.
std::optional<String> WrittenWithDetails(const SqlNodeDataType& type) {
  switch (type.code) {
    case kDouble:
      return u"DOUBLE PRECISION";
    case kNumeric:
    case kDecimal: {
      String text = type.code == kNumeric ? u"NUMERIC (" : u"DECIMAL (";
      // A scale of zero is left out: precision 10 gives NUMERIC (10), and with scale 2 it gives
      // NUMERIC (10, 2).
      AppendFormat(text, type.scale == 0 ? u"%d)" : u"%d, %d)", type.precision, type.scale);
      return text;
    }
    case kFloat:
      // Precision 7 gives plain FLOAT, and 10 gives FLOAT (10). A node fresh from Named has
      // precision 0, so its maker must set 7 to get the plain name.
      if (type.precision == SqlNodeDataType::kSinglePrecision) return u"FLOAT";
      return Format(u"FLOAT (%d)", type.precision);
    case kChar:
    case kVarChar:
      return Format(type.code == kChar ? u"CHAR (%d)" : u"VARCHAR (%d)", type.length);
    case kTimestamp:
      // The table gives TIMESTAMP the field type qeltFieldTypeDate, so the zone is written only
      // after fieldType has been changed to the offset type.
      if (type.fieldType != qeltFieldTypeTimestampOffset) return std::nullopt;
      return u"TIMESTAMP WITH TIME ZONE";
    default:
      return std::nullopt;
  }
}

}  // namespace

std::unique_ptr<SqlNodeDataType> SqlNodeDataType::Named(TextView name) {
  for (const TypeName& row : kTypeNames) {
    if (!EqualsNoCase(row.name, name)) continue;
    auto type = std::make_unique<SqlNodeDataType>();
    type->code = row.code;
    type->SetColumnType(row.fieldType, row.length);
    return type;
  }
  return nullptr;
}

bool SqlNodeDataType::Write(String& out, bool, SqlFormatHelper*) const {
  if (const std::optional<String> text = WrittenWithDetails(*this)) {
    out += *text;
    return true;
  }
  const TypeName* row = std::ranges::find(kTypeNames, code, &TypeName::code);
  // A node whose code is still kUnknown has no row, so writing fails and out stays as it was.
  if (row == std::end(kTypeNames)) return false;
  out += row->name;
  return true;
}

SqlReturnCode SqlNodeColumnDefinition::SemanticCheck() {
  // Type is read only when there is a default, and must then be set.
  return defaultValue && defaultValue->dataType != type->dataType ? eSemanticError : eSuccess;
}

bool SqlNodeColumnDefinition::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  // Nullability is spelled out even when it is the default: a nullable INTEGER column gives
  // INTEGER NULL after its name.
  writer.Name(name).Text(u" ").Part(type).Text(nullable ? u" NULL" : u" NOT NULL");
  return writer.Optional(u" DEFAULT ", defaultValue).Succeeded();
}

SqlReturnCode SqlNodeColumnDefinitions::SemanticCheck() {
  for (const auto& definition : definitions) {
    if (auto failure = definition->SemanticCheck()) return failure;
  }
  return eSuccess;
}

bool SqlNodeColumnDefinitions::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  return SqlWriter(out, qualify, helper).Text(u"(").List(definitions).Text(u")").Succeeded();
}

}  // namespace morvath
