/*
 * Maps DAO column types to the type names declared in SQLite and back, and converts stored values
 * to the type that a column promises. One table of facts drives both directions, so a column
 * written by Definition is recognized again by TypeDeclaredAs. A field reads its value through its
 * source on each request and converts it afterwards.
 */
#include "morvath/components/dao/field.h"

#include <algorithm>

#include "morvath/platform/framework/text/format.h"

namespace morvath::dao {
namespace {

struct TypeFacts {
  int16_t type;
  TextView declared;
  VARTYPE valueType;
  int32_t size;
};

constexpr VARTYPE kBytes = VT_ARRAY | VT_UI1;

// The declared names of the text types hold "TEXT", or SQLite would turn "007" into a number.
constexpr TypeFacts kTypes[] = {
    {dbBoolean, u"BIT", VT_BOOL, 1},    {dbByte, u"BYTE", VT_UI1, 1},
    {dbInteger, u"SHORT", VT_I2, 2},    {dbLong, u"LONG", VT_I4, 4},
    {dbLong, u"INTEGER", VT_I4, 4},     {dbCurrency, u"CURRENCY", VT_CY, 8},
    {dbSingle, u"SINGLE", VT_R4, 4},    {dbDouble, u"DOUBLE", VT_R8, 8},
    {dbDate, u"DATETIME", VT_DATE, 8},  {dbText, u"TEXT", VT_BSTR, 255},
    {dbLongBinary, u"BLOB", kBytes, 0}, {dbMemo, u"LONGTEXT", VT_BSTR, 0},
    {dbGUID, u"GUIDTEXT", VT_BSTR, 16},
};

// Takes the first row for a type. dbLong has two, so plain columns are declared LONG, while
// INTEGER serves to recognize the auto-increment columns when they are read back.
const TypeFacts* FactsOf(int16_t type) {
  const auto found = std::ranges::find(kTypes, type, &TypeFacts::type);
  return found == std::end(kTypes) ? nullptr : found;
}

}  // namespace

int16_t Column::TypeDeclaredAs(TextView declaredType) {
  // Drops a length and the space before it: "TEXT (50)" becomes "TEXT". Without a parenthesis,
  // find gives npos and the whole text is kept.
  const TextView bare = Trim(declaredType.substr(0, declaredType.find(u'(')));
  for (const TypeFacts& facts : kTypes) {
    if (EqualsNoCase(facts.declared, bare)) return facts.type;
  }
  return 0;
}

String Column::Definition() const {
  const TypeFacts* facts = FactsOf(type);
  if (!facts || name.empty()) return {};
  // SQLite allows AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY, so LONG
  // won't do here. Such a column is another name for the row id.
  if (type == dbLong && (attributes & dbAutoIncrField)) {
    return Quoted(name) + u" INTEGER PRIMARY KEY AUTOINCREMENT";
  }

  String definition =
      Format(u"%s %s%s", Quoted(name), facts->declared, required ? u" NOT NULL" : u"");
  // A required text column called Name gives "Name" TEXT NOT NULL COLLATE NOCASE CHECK ("Name" <>
  // ''). The CHECK lets NULL pass, since a comparison with NULL isn't false; only NOT NULL keeps
  // it out.
  if (facts->valueType == VT_BSTR) {
    definition += u" COLLATE NOCASE";
    if (!allowsZeroLength) AppendFormat(definition, u" CHECK (%s <> '')", Quoted(name));
  }
  return definition;
}

HRESULT Column::Convert(Variant& value) const {
  const TypeFacts* facts = FactsOf(type);
  return !facts || value.IsNullOrEmpty() ? S_OK : value.TryChangeType(facts->valueType);
}

HRESULT Field::Create(const VARIANT& name, const VARIANT& type, _DAOField** field) {
  // A type that can't be read becomes 0, for which Definition is empty.
  const Column column{TextOf(name), static_cast<int16_t>(ToInt32(type).value_or(0))};
  return Answer(field, MakeObject<Field>(column, false));
}

void Field::MarkStored(size_t position) {
  column_.position = static_cast<int16_t>(position);
  stored_ = true;
}

HRESULT Field::get_Size(int32_t* size) {
  const TypeFacts* facts = FactsOf(column_.type);
  return Answer(size, facts ? facts->size : 0);
}

HRESULT Field::get_Value(VARIANT* value) {
  RETURN_IF_FAILED(ClearOut(value));
  // A field made by Create belongs to no recordset and has no value to give.
  if (!source_) return kErrorDaoInvalidOperation;
  Variant current;
  RETURN_IF_FAILED(source_(current));
  RETURN_IF_FAILED(column_.Convert(current));
  return Answer(value, std::move(current));
}

HRESULT Field::get_FieldSize(int32_t* size) {
  RETURN_IF_FAILED(ClearOut(size));
  Variant value;
  RETURN_IF_FAILED(get_Value(&value));
  // Text counts in bytes of UTF-16, so "abc" gives 6.
  return Answer(size, BytesOf(value).size() + TextOf(value).size() * sizeof(char16_t));
}

}  // namespace morvath::dao
