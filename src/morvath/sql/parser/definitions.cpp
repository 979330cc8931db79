// The rules for data types and column definitions.

#include "morvath/sql/statements/definitions.h"

#include "morvath/sql/parser/progress.h"

namespace morvath {
namespace {

/// Makes the type the smallest floating-point one that has its precision.
void FitFloatingPoint(SqlNodeDataType& type) {
  // The limit itself still counts as single precision.
  if (type.precision <= SqlNodeDataType::kSinglePrecision) {
    type.SetColumnType(qeltFieldTypeSingle, 4);
  } else {
    type.SetColumnType(qeltFieldTypeDouble, 8);
  }
}

// Chooses by the number of digits alone: 5 give a small integer, 6 to 10 an integer, and 11 or
// more a big integer, with no upper limit here.
void FitInteger(SqlNodeDataType& type) {
  if (type.precision <= 5) {
    type.SetColumnType(qeltFieldTypeSmallInteger, 2);
  } else if (type.precision <= 10) {
    type.SetColumnType(qeltFieldTypeInteger, 4);
  } else {
    type.SetColumnType(qeltFieldTypeBigInteger, 8);
  }
}

// The brackets and the precision are required; the scale is optional. A scale of 0 makes the
// column an integer and any other a floating-point one, so NUMERIC(8,0) becomes an integer and
// NUMERIC(8,2) goes to FitFloatingPoint.
bool ParseDecimalDigits(SqlCursor& in, SqlNodeDataType& type) {
  if (!in.TakeSymbol(u"(") || !in.TakeInteger(type.precision)) return false;
  // Without a comma the scale keeps the value that the type came with.
  if (in.TakeSymbol(u",") && !in.TakeInteger(type.scale)) return false;
  if (type.scale == 0) {
    FitInteger(type);
  } else {
    FitFloatingPoint(type);
  }
  return in.TakeSymbol(u")");
}

/// Reads what may follow the name of the type.
bool ParseTypeDetails(SqlCursor& in, SqlNodeDataType& type) {
  switch (type.code) {
    case SqlTypeCode::kChar:
    case SqlTypeCode::kVarChar:
      return in.TakeSymbol(u"(") && in.TakeInteger(type.length) && in.TakeSymbol(u")");
    case SqlTypeCode::kNumeric:
    case SqlTypeCode::kDecimal:
      return ParseDecimalDigits(in, type);
    case SqlTypeCode::kFloat:
      // The precision is set first because the brackets are optional: a bare FLOAT keeps this
      // value, and FLOAT(n) overwrites it and then chooses the column type again.
      type.precision = SqlNodeDataType::kSinglePrecision;
      if (!in.TakeSymbol(u"(")) return true;
      if (!in.TakeInteger(type.precision)) return false;
      FitFloatingPoint(type);
      return in.TakeSymbol(u")");
    case SqlTypeCode::kDouble:
      // The result is ignored on purpose, since DOUBLE alone is also accepted.
      in.TakeWord(u"PRECISION");
      return true;
    case SqlTypeCode::kTimestamp:
      // Once WITH has been taken there is no way back, and TIME ZONE must follow.
      if (!in.TakeWord(u"WITH")) return true;
      type.fieldType = qeltFieldTypeTimestampOffset;
      return in.TakeWords(u"TIME", u"ZONE");
    // The other types take nothing after their name, and what follows is left for the caller.
    default:
      return true;
  }
}

}  // namespace

SqlReturnCode SqlParse::ParseDataType(SqlCursor& in, Owned<SqlNodeDataType>& type) {
  if (!in.Peek().IsWord()) return eSyntaxError;
  type = SqlNodeDataType::Named(in.Take().spelling);
  // `type` is tested before it is dereferenced, because an unknown name gives none.
  return type && ParseTypeDetails(in, *type) ? eSuccess : eSyntaxError;
}

SqlReturnCode SqlParse::ParseColumnDefinition(SqlCursor& in,
                                              Owned<SqlNodeColumnDefinition>& definition) {
  // The definition is created first and filled in place, so after a failure the caller may hold a
  // partly filled one.
  auto& column = Emplace<SqlNodeColumnDefinition>(definition);
  if (!in.TakeIdentifier(column.name)) return eSyntaxError;
  if (auto failure = ParseDataType(in, column.type)) return failure;
  // NOT must be followed by NULL, while NULL alone is optional and changes nothing: "a INTEGER"
  // and "a INTEGER NULL" are both nullable. The next test takes NULL before it looks at
  // `nullable`, so the optional word is consumed too.
  column.nullable = !in.TakeWord(u"NOT");
  if (!in.TakeWord(u"NULL") && !column.nullable) return eSyntaxError;
  // The default comes after NULL or NOT NULL and must be a literal, not an expression.
  return in.TakeWord(u"DEFAULT") ? ParseLiteral(in, column.defaultValue) : eSuccess;
}

SqlReturnCode SqlParse::ParseColumnDefinitions(SqlCursor& in,
                                               Owned<SqlNodeColumnDefinitions>& list) {
  return ParseCommaList(in, Emplace<SqlNodeColumnDefinitions>(list).definitions,
                        [&](auto& definition) { return ParseColumnDefinition(in, definition); });
}

}  // namespace morvath
