#include "morvath/sql/statements/definitions.h"

#include <algorithm>

#include "morvath/platform/framework/format.h"
#include "morvath/sql/dialect/writer.h"

namespace morvath {
namespace {

using enum SqlTypeCode;

/// The first name of a code is the one that is written.
constexpr struct TypeName {
  TextView name;
  SqlTypeCode code;
  qeltFieldType fieldType;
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

/// What follows the name of the type.
String DetailsOf(const SqlNodeDataType& type) {
  switch (type.code) {
    case kDouble:
      return u" PRECISION";
    case kNumeric:
    case kDecimal:
      return Format(type.scale == 0 ? u" (%d)" : u" (%d, %d)", type.precision, type.scale);
    case kFloat:
      if (type.precision == SqlNodeDataType::kSinglePrecision) return {};
      return Format(u" (%d)", type.precision);
    case kChar:
    case kVarChar:
      return Format(u" (%d)", type.length);
    default:
      return type.fieldType == qeltFieldTypeTimestampOffset ? u" WITH TIME ZONE" : u"";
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
  const TypeName* row = std::ranges::find(kTypeNames, code, &TypeName::code);
  if (row == std::end(kTypeNames)) return false;
  out += row->name + DetailsOf(*this);
  return true;
}

SqlReturnCode SqlNodeColumnDefinition::SemanticCheck() {
  return defaultValue && defaultValue->dataType != type->dataType ? eSemanticError : eSuccess;
}

bool SqlNodeColumnDefinition::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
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
