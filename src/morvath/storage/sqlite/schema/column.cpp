/*
 * Converts columns between three forms: a field object, the Column struct, and the declared type
 * in the database's own SQL. On the way in, ColumnsOfFields checks each field through
 * ColumnOfField, and DefinitionOf then writes the column for CREATE TABLE. On the way back,
 * ColumnOfDeclaredType parses such a type again, and MakeFieldsOf builds field objects from the
 * result. Both ways share one table of type names, so a name changed there alters what is written
 * as well as what is understood. Nothing is kept between calls.
 */
#include "morvath/storage/sqlite/schema/column.h"

#include <algorithm>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/schema/names.h"

namespace morvath::sqlite {
namespace {

// Pairs a type name with a field type. The module's own pairs are searched in both directions, the
// foreign ones only from name to type.
struct DeclaredType {
  TextView name;
  qeltFieldType type;
};

/// Each name gives the column the affinity that its stored form needs.
constexpr DeclaredType kOwnTypes[] = {
    {u"INT16", qeltFieldTypeSmallInteger}, {u"INT32", qeltFieldTypeInteger},
    {u"INT64", qeltFieldTypeBigInteger},   {u"FLOAT32", qeltFieldTypeSingle},
    {u"FLOAT64", qeltFieldTypeDouble},     {u"TEXT", qeltFieldTypeString},
    {u"REALDATE", qeltFieldTypeDate},      {u"REALDATEONLY", qeltFieldTypeDateOnly},
    {u"TIMETEXT", qeltFieldTypeTimeOnly},  {u"TIMESTAMPTEXT", qeltFieldTypeTimestampOffset},
    {u"UUIDTEXT", qeltFieldTypeGUID},      {u"GLOBALIDTEXT", qeltFieldTypeGlobalID},
    {u"BLOB", qeltFieldTypeBlob},          {u"XMLBLOB", qeltFieldTypeXML},
    {u"RASTERBLOB", qeltFieldTypeRaster},  {u"GEOMETRYBLOB", qeltFieldTypeGeometry},
};

/// Any other name is taken by the first of these that it holds.
constexpr DeclaredType kForeignTypes[] = {
    {u"SMALLINT", qeltFieldTypeSmallInteger},
    {u"INT", qeltFieldTypeBigInteger},
    {u"CHAR", qeltFieldTypeString},
    {u"CLOB", qeltFieldTypeString},
    {u"TEXT", qeltFieldTypeString},
    {u"BLOB", qeltFieldTypeBlob},
    {u"DATE", qeltFieldTypeDate},
    {u"TIMESTAMP", qeltFieldTypeDate},
    {u"TIME", qeltFieldTypeTimeOnly},
};

// Own names must match whole, and are tried before the foreign ones, which need only occur
// somewhere in the name. VARCHAR thus becomes a string through CHAR, and INTEGER a big integer
// through INT.
qeltFieldType TypeNamed(TextView name) {
  if (name.empty()) return qeltFieldTypeUnknown;
  for (const auto& own : kOwnTypes) {
    if (EqualsNoCase(name, own.name)) return own.type;
  }
  // The order of the list decides: SMALLINT holds INT too, and DATETIME holds both DATE and TIME,
  // so the entry meant to win has to stand first.
  for (const auto& foreign : kForeignTypes) {
    if (ContainsNoCase(name, foreign.name)) return foreign.type;
  }
  // Whatever matches nothing, such as REAL or NUMERIC, is read as a double.
  return qeltFieldTypeDouble;
}

// Empty for a type without a name of its own, which ColumnOfField uses as its test of what can be
// stored. An object id has none either, because DefinitionOf spells it out separately.
TextView NameOfType(qeltFieldType type) {
  const auto found = std::ranges::find(kOwnTypes, type, &DeclaredType::type);
  return found == std::end(kOwnTypes) ? TextView() : found->name;
}

/// Whether the number after the type's name is the length, and not the precision.
bool DeclaresLength(qeltFieldType type) {
  return type == qeltFieldTypeString || type == qeltFieldTypeGeometry;
}

// A string of length 50 gives "(50)", and a double of precision 10 and scale 2 gives "(10,2)".
// Without a positive first number nothing is written, so a scale without a precision is dropped.
std::string TypeArguments(const Column& column) {
  const int32_t first = DeclaresLength(column.type) ? column.length : column.precision;
  if (first <= 0) return "";
  const bool hasScale = !DeclaresLength(column.type) && column.scale > 0;
  return "(" + std::to_string(first) + (hasScale ? "," + std::to_string(column.scale) : "") + ")";
}

HRESULT Refuse(HRESULT code, TextView fieldName = {}) {
  return FdaCoreUtil::ChainError(code, IFields::kId, fieldName);
}

}  // namespace

// The column is filled before the checks, so after a refusal it holds the values of the refused
// field.
HRESULT ColumnOfField(IField* field, Column& column) {
  if (!field) return E_POINTER;
  column = {.name = NameOf(field),
            .type = TypeOf(field),
            .length = ValueOf(field, &IField::get_Length, 0),
            .precision = ValueOf(field, &IField::get_Precision, 0),
            .scale = ValueOf(field, &IField::get_Scale, 0),
            .nullable = FlagOf(field, &IField::get_IsNullable)};
  if (!IsValidName(column.name, kLongestFieldName)) {
    return Refuse(kErrorFieldInvalidName, column.name);
  }
  // Object ids are let through by name, since the table of own types has no entry for them.
  if (column.type != qeltFieldTypeOID && NameOfType(column.type).empty()) {
    return Refuse(kErrorFieldInvalidType, column.name);
  }
  if (column.type == qeltFieldTypeGeometry) {
    // For a geometry the length carries the geometry type, replacing the length that the field
    // gave. TypeArguments writes it between the parentheses, and MakeFieldOf casts it back.
    column.length = ValueOf(ObjectOf(field, &IField::get_GeometryDef),
                            &IGeometryDef::get_GeometryType, qeltGeometryNull);
    column.shapes = MakePlainShapeCodec();
  }
  return S_OK;
}

// Stops at the first field refused, leaving in the list the columns accepted until then.
HRESULT ColumnsOfFields(IFields* fields, Columns& columns) {
  columns.clear();
  RETURN_IF_FAILED(ForEachField(fields, [&](int32_t, IField* field) {
    Column column;
    RETURN_IF_FAILED(ColumnOfField(field, column));
    // Names are compared without regard to case, as SQLite does, so Name and NAME cannot stand in
    // one table.
    if (IndexOfColumn(columns, column.name) >= 0) {
      return Refuse(kErrorFieldAlreadyExists, column.name);
    }
    columns.push_back(std::move(column));
    return S_OK;
  }));
  if (columns.empty()) return Refuse(kErrorFieldsEmpty);
  // Each object id is defined as a PRIMARY KEY, and SQLite accepts one such clause in a table.
  if (std::ranges::count(columns, qeltFieldTypeOID, &Column::type) > 1) {
    return Refuse(kErrorMultipleObjectIdFields);
  }
  return S_OK;
}

// FLOAT64(10,2) gives a double with precision 10 and scale 2, and TEXT(50) a string of length 50.
// The result is never an object id: a key declared INTEGER comes out as a big integer, and
// nullable keeps its default of true.
Column ColumnOfDeclaredType(TextView name, std::string_view declaredType) {
  const String declared = FromUtf8(declaredType);
  // Without a parenthesis the whole text is the name. The limit matters below as well: npos cast
  // to int32_t would be -1, and Mid(0) would then take the type's name for an argument.
  const size_t open = std::min(declared.find(u'('), declared.size());
  Column column{.name = name, .type = TypeNamed(Trim(TextView(declared).substr(0, open)))};

  // The closing parenthesis stays on the last argument, as in "2)", so the reading relies on
  // AsLong stopping there.
  const std::vector<String> arguments = Split(declared.Mid(static_cast<int32_t>(open) + 1), u',');
  if (!arguments.empty()) {
    (DeclaresLength(column.type) ? column.length : column.precision) = arguments[0].AsLong();
  }
  if (arguments.size() > 1) column.scale = arguments[1].AsLong();
  if (column.type == qeltFieldTypeGeometry) column.shapes = MakePlainShapeCodec();
  return column;
}

// A required string Name of length 50 becomes the quoted name followed by TEXT(50) NOT NULL.
std::string DefinitionOf(const Column& column) {
  const std::string name = QuoteName(column.name);
  if (column.type != qeltFieldTypeOID) {
    return name + ' ' + ToUtf8(NameOfType(column.type)) + TypeArguments(column) +
           (column.nullable ? "" : " NOT NULL");
  }
  // With AUTOINCREMENT the id of a deleted row is never given out again.
  const std::string definition = name + " INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL";
  // Ids of eight bytes may use the whole range of SQLite's row ids, so they get no check.
  if (column.Has64BitIds()) return definition;
  // The constant ends in a space, so that CHECK can follow it directly. An insertion that would
  // get an id above 2147483647 fails on this constraint.
  return definition + ' ' + std::string(kShortIdConstraint) + "CHECK (" + name + " <= 2147483647)";
}

// The out parameter is answered only at the end, when the field is complete.
HRESULT MakeFieldOf(const Column& column, IField** field) {
  IFieldEditPtr made;
  switch (column.type) {
    case qeltFieldTypeOID:
      made = MakeOIDField(column.name, column.length);
      break;
    case qeltFieldTypeGeometry:
      // A geometry column may come without a codec, and is then made without a spatial reference.
      made = column.shapes
                 ? MakeGeometryField(column.name, qeltGeometryType{column.length},
                                     column.shapes->SpatialReference(), column.shapes->HasZ(),
                                     column.shapes->HasM())
                 : MakeGeometryField(column.name, qeltGeometryType{column.length}, nullptr);
      // The check for a field that could not be made comes after the switch, so this case has to
      // guard its own call.
      if (made) made->put_IsNullable(ToVariantBool(column.nullable));
      break;
    case qeltFieldTypeGlobalID:
      made = MakeField(column.name, column.type,
                       {.length = kGuidTextLength,
                        .nullable = column.nullable,
                        .editable = false,
                        .required = true});
      break;
    default:
      // An expression has no type of its own and is shown as a string. A GUID gets the length of
      // its text form, whatever length the column has.
      made = MakeField(
          column.name, column.type == qeltFieldTypeUnknown ? qeltFieldTypeString : column.type,
          {.length = column.type == qeltFieldTypeGUID ? kGuidTextLength : column.length,
           .nullable = column.nullable});
  }
  if (!made) return REGDB_E_CLASSNOTREG;
  made->put_Precision(column.precision);
  made->put_Scale(column.scale);
  return Answer(field, made);
}

// The first field that cannot be made ends the work before any collection is built.
HRESULT MakeFieldsOf(const Columns& columns, IFields** fields) {
  std::vector<IFieldPtr> made(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) RETURN_IF_FAILED(MakeFieldOf(columns[i], &made[i]));
  const IFieldsEditPtr collection = MakeFields(made);
  return collection ? Answer(fields, collection) : REGDB_E_CLASSNOTREG;
}

int32_t IndexOfColumn(const Columns& columns, TextView name) {
  const auto found = std::ranges::find_if(
      columns, [&](const Column& column) { return EqualsNoCase(column.name, name); });
  return found == columns.end() ? -1 : static_cast<int32_t>(found - columns.begin());
}

// Adds to the names already in the list, so that a caller can gather those of several tables.
void AddInstantColumnNames(const Columns& columns, std::vector<std::string>& names) {
  for (const Column& column : columns) {
    if (column.type == qeltFieldTypeTimestampOffset) names.push_back(ToUtf8(column.name));
  }
}

}  // namespace morvath::sqlite
