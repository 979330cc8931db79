// The SQL dialect of an in-memory workspace, which its classes' where clauses are written in, and
// the fixed answers about the workspace's properties.

#include <optional>
#include <vector>

#include "morvath/core/enumerators/enum_bstr.h"
#include "morvath/inmemory/workspace/in_memory_workspace.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/tables.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/simple/sql_query.h"

namespace morvath {
namespace {

/// The predicates that the evaluator of where clauses takes.
constexpr int32_t kSupportedPredicates = 0x3F3F;

/// A part of a name, null when it is empty.
HRESULT PartOut(const String& part, BSTR* out) {
  // A caller may pass null for a part it does not want. ParseTableName counts on this for the
  // database and the owner, while ParseColumnName has refused null pointers before it gets here.
  if (!out) return S_OK;
  // An empty part leaves the output untouched and still succeeds, so the caller must have cleared
  // it beforehand. Both parsers do that before they split the name.
  return part.empty() ? S_OK : Answer(out, part);
}

}  // namespace

// The database and owner arguments are ignored: a table of this workspace is known by its bare
// name. An empty table name is no error here and gives a cleared output with S_OK.
HRESULT InMemoryWorkspaceBase::QualifyTableName(TextView, TextView, TextView table,
                                                BSTR* fullName) {
  RETURN_IF_FAILED(ClearOut(fullName));
  return table.empty() ? S_OK : Answer(fullName, table);
}

// A column name is required, a table name is not. With table "Roads" and column "Width" the result
// is "Roads.Width"; with an empty table it is "Width".
HRESULT InMemoryWorkspaceBase::QualifyColumnName(TextView table, TextView column, BSTR* fullName) {
  RETURN_IF_FAILED(ClearOut(fullName));
  if (column.empty()) return kErrorFieldInvalidName;
  return Answer(fullName, table.empty() ? String(column) : table + u"." + column);
}

// Only the table output is mandatory. The parts come back from SqlParse in the order database,
// owner, table, and a part that the name lacks leaves its output cleared.
HRESULT InMemoryWorkspaceBase::ParseTableName(TextView fullName, BSTR* database, BSTR* owner,
                                              BSTR* table) {
  if (!table) return E_POINTER;
  // Every output is cleared before the parsing, so that a name that cannot be parsed leaves no old
  // text behind in some of them.
  for (BSTR* out : {database, owner, table}) {
    if (out) RETURN_IF_FAILED(ClearOut(out));
  }
  String parts[3];
  if (!SqlParse::ParseTableName(fullName, parts[0], parts[1], parts[2])) {
    return kErrorTableInvalidName;
  }
  RETURN_IF_FAILED(PartOut(parts[0], database));
  RETURN_IF_FAILED(PartOut(parts[1], owner));
  return PartOut(parts[2], table);
}

// Unlike ParseTableName, this needs all four outputs, and one null pointer fails the call before
// any of the others is touched.
HRESULT InMemoryWorkspaceBase::ParseColumnName(TextView fullName, BSTR* database, BSTR* owner,
                                               BSTR* table, BSTR* column) {
  if (!database || !owner || !table || !column) return E_POINTER;
  for (BSTR* out : {database, owner, table, column}) RETURN_IF_FAILED(ClearOut(out));
  String parts[4];
  if (!SqlParse::ParseColumnName(fullName, parts[0], parts[1], parts[2], parts[3])) {
    return kErrorTableInvalidName;
  }
  RETURN_IF_FAILED(PartOut(parts[0], database));
  RETURN_IF_FAILED(PartOut(parts[1], owner));
  RETURN_IF_FAILED(PartOut(parts[2], table));
  return PartOut(parts[3], column);
}

HRESULT InMemoryWorkspaceBase::GetFunctionName(qeltSQLFunctionName function, BSTR* name) {
  RETURN_IF_FAILED(ClearOut(name));
  String known;
  // S_FALSE is a success code, so a caller that tests only for failure must be ready for a cleared
  // name. GetSpecialCharacter answers an unknown kind in the same way.
  if (!SqlQuery::GetFunctionName(function, &known)) return S_FALSE;
  return Answer(name, known);
}

HRESULT InMemoryWorkspaceBase::GetSpecialCharacter(qeltSQLSpecialCharacters kind, BSTR* character) {
  RETURN_IF_FAILED(ClearOut(character));
  String text;
  if (!SqlParse::GetSpecialCharacter(kind, text)) return S_FALSE;
  return Answer(character, text);
}

// The mask 0x3F3F has bits 0 to 5 and 8 to 13 set and bits 6 and 7 clear. It has to change
// together with what the where clause evaluator takes, or callers will build clauses that it
// refuses.
HRESULT InMemoryWorkspaceBase::GetSupportedPredicates(int32_t* predicates) {
  return Answer(predicates, kSupportedPredicates);
}
HRESULT InMemoryWorkspaceBase::GetSupportedClauses(int32_t* clauses) {
  return Answer(clauses, int32_t{0});
}
// Identifiers are reported as case-insensitive, delimited or not, but string comparison as
// case-sensitive. So "WIDTH" and "Width" name one column, while the values 'a' and 'A' differ.
HRESULT InMemoryWorkspaceBase::GetIdentifierCase(VARIANT_BOOL* caseSensitive) {
  return Answer(caseSensitive, false);
}
HRESULT InMemoryWorkspaceBase::GetDelimitedIdentifierCase(VARIANT_BOOL* caseSensitive) {
  return Answer(caseSensitive, false);
}
HRESULT InMemoryWorkspaceBase::GetStringComparisonCase(VARIANT_BOOL* caseSensitive) {
  return Answer(caseSensitive, true);
}

HRESULT InMemoryWorkspaceBase::GetKeywords(IEnumBSTR** keywords) {
  StringArray words;
  SqlQuery::GetKeywords(words);
  // The words are copied into a vector of the enumerator's own, because the local array is gone
  // when the method returns.
  return Answer(keywords, MakeObject<EnumBSTR>(std::vector<String>(words.begin(), words.end())));
}

HRESULT InMemoryWorkspaceBase::GetInvalidCharacters(BSTR* characters) {
  String text;
  SqlParse::GetInvalidCharacters(text);
  return Answer(characters, text);
}

HRESULT InMemoryWorkspaceBase::GetInvalidStartingCharacters(BSTR* characters) {
  String text;
  SqlParse::GetInvalidStartingCharacters(text);
  return Answer(characters, text);
}

HRESULT InMemoryWorkspaceBase::FormatDatetime(const VARIANT& date, qeltSQLDatetimeType type,
                                              BSTR* literal) {
  RETURN_IF_FAILED(ClearOut(literal));
  // The type must be exactly VT_DATE. A date held as text, as a plain number or by reference is
  // not converted but rejected, with the literal already cleared.
  if (date.vt != VT_DATE) return E_INVALIDARG;
  return FormatVariantAsDatetime(date, type, literal);
}

// No operator has a text here, whichever one is asked for. The cleared output and S_FALSE say so
// without failing the call, as in GetFunctionFormat.
HRESULT InMemoryWorkspaceBase::GetOperator(qeltSQLOperator, BSTR* text) {
  RETURN_IF_FAILED(ClearOut(text));
  return S_FALSE;
}

HRESULT InMemoryWorkspaceBase::GetSQLInfo(qeltSQLInfo info, VARIANT* answer) {
  RETURN_IF_FAILED(ClearOut(answer));
  // The listed numbers get a fixed boolean. Others, such as 1 and 5, reach the default and get a
  // Null variant instead of an error, so a caller must check the variant's type before reading it
  // as a boolean.
  switch (static_cast<int32_t>(info)) {
    case 0:
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
      return Answer(answer, Variant(false));
    case 4:
    case 10:
      return Answer(answer, Variant(true));
    default:
      return Answer(answer, Variant::Null());
  }
}

HRESULT InMemoryWorkspaceBase::TruncateToLimit(qeltIdentifierType, TextView name, BSTR* truncated) {
  RETURN_IF_FAILED(ClearOut(truncated));
  // A null view and an empty one are treated differently: null is a missing argument and fails,
  // while an empty name is handed on like every other name.
  return name.IsNull() ? E_POINTER : Answer(truncated, name);  // no limit applies
}

HRESULT InMemoryWorkspaceBase::GetFunctionFormat(qeltSQLFunctionName, qeltGeometryStorage, int32_t,
                                                 BSTR* format) {
  RETURN_IF_FAILED(ClearOut(format));
  return S_FALSE;
}

// ---- workspace properties

HRESULT InMemoryWorkspaceBase::get_Property(qeltWorkspacePropertyGroupType group, int32_t type,
                                            IWorkspaceProperty** property) {
  RETURN_IF_FAILED(ClearOut(property));
  const IWorkspacePropertyPtr made = CreateObject<IWorkspaceProperty>(kWorkspacePropertyClass);
  if (!made) return REGDB_E_CLASSNOTREG;
  // The property is marked read-only to agree with put_Property, which stores nothing.
  RETURN_IF_FAILED(made->put_IsReadOnly(VARIANT_TRUE));
  // This stays empty for a group and type without an answer below, and that emptiness then decides
  // the supported flag, whether a value is put, and the return code. Group 2 with type 7 gives 64,
  // supported, S_OK; group 2 with type 8 gives no value, unsupported, S_FALSE.
  std::optional<Variant> value;
  if (group == 1) {
    switch (type) {
      case 0:
      case 2:
      case 3:
      case 4:
      case 7:
        value = Variant(false);
        break;
      case 1:
        // Types 1 and 9 are opposites: exactly one of them is true, depending on whether the
        // workspace belongs to a foreign factory.
        value = Variant(!foreignFactory_);
        break;
      case 9:
        value = Variant(foreignFactory_);
        break;
      case 10:
      case 16:
      case 20:
      case 21:
      case 22:
      case 23:
      case 24:
        value = Variant(true);
        break;
    }
  } else if (group == 2) {
    switch (type) {
      case 1:
      case 4:
      case 5:
      case 6:
      case 10:
        value = Variant(false);
        break;
      case 2:
      case 3:
        value = Variant(true);
        break;
      case 7:
        value = Variant(int32_t{64});
        break;
    }
  }
  RETURN_IF_FAILED(made->put_IsSupported(ToVariantBool(value.has_value())));
  if (value) RETURN_IF_FAILED(made->put_PropertyValue(*value));
  // The property object is handed out even when it is unsupported, so S_FALSE still comes with an
  // object that the caller must release.
  RETURN_IF_FAILED(Answer(property, made));
  return value ? S_OK : S_FALSE;
}

HRESULT InMemoryWorkspaceBase::put_Property(qeltWorkspacePropertyGroupType, int32_t,
                                            IWorkspaceProperty*) {
  return S_FALSE;  // nothing is stored
}

}  // namespace morvath
