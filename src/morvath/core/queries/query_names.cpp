/*
 * Spells table and column names for SQL by delimiting the parts that the dialect would misread.
 * Text that may already carry delimiters is checked with CheckQueryFieldName, while names as the
 * database stores them go through CheckStoredFieldName; both end in CheckName and Delimit.
 * Qualified names are taken apart by the workspace's ISQLSyntax, treated part by part and put
 * together again, since delimiting a whole dotted name would make one identifier of it. The select
 * statement is built on top of this from the columns that the workspace reports.
 */
#include "morvath/core/queries/query_names.h"

#include <algorithm>
#include <vector>

#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/values/enum_bstr.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::FdaCoreUtil {
namespace {

// Two characters are the least, so a lone quote is not taken for both ends. Doubled closing
// delimiters are replaced first, and one still left inside means the text is more than one
// identifier: [a]]b] passes, but [a].[b] does not.
bool IsDelimited(TextView name, char16_t opening, char16_t closing) {
  if (name.size() < 2 || name.front() != opening || name.back() != closing) return false;
  String inside = name.substr(1, name.size() - 2);
  inside.Replace(String(2, closing), u"");
  return !Contains(inside, closing);
}

bool IsReservedWord(ISQLSyntax* syntax, TextView name) {
  bool reserved = false;
  ForEach(ObjectOf(syntax, &ISQLSyntax::GetKeywords), [&](TextView word) {
    // Each word overwrites the answer, so the loop must stop at the first match or a later word
    // would undo it.
    reserved = EqualsNoCase(word, name);
    return reserved ? kStopLoop : S_OK;
  });
  return reserved;
}

/// A control character or white space of any kind is read as a blank, or refused, whatever
/// characters the dialect lists.
bool IsBlankOrControl(char16_t c) {
  return c < u' ' || (c >= u'\x7F' && c <= u'\x9F') || IsWhiteSpace(c);
}

bool IsAsciiPunctuation(char16_t c) {
  return (c >= u'!' && c <= u'/') || (c >= u':' && c <= u'@') || (c >= u'[' && c <= u'`') ||
         (c >= u'{' && c <= u'~');
}

/// Bare, a name that holds the dialect's delimiter would open or end a delimited name, whether or
/// not the dialect lists the delimiter among the characters it refuses. Only punctuation is one.
bool HoldsDelimiter(ISQLSyntax* syntax, TextView name) {
  // A name without punctuation is answered without asking the dialect for its delimiters. The
  // underscore counts as punctuation here, so A_B is looked up.
  if (!syntax || std::ranges::none_of(name, IsAsciiPunctuation)) return false;
  BString opening, closing;
  syntax->GetSpecialCharacter(qeltSQL_DelimitedIdentifierPrefix, &opening);
  syntax->GetSpecialCharacter(qeltSQL_DelimitedIdentifierSuffix, &closing);
  return name.find_first_of(opening.View() + closing.View()) != name.npos;
}

// The name must not be empty, as its front character is read; CheckName sees to that.
bool HasForbiddenCharacter(ISQLSyntax* syntax, TextView name) {
  return name.find_first_of(TextOf(syntax, &ISQLSyntax::GetInvalidCharacters)) != name.npos ||
         std::ranges::any_of(name, IsBlankOrControl) ||
         Contains(TextOf(syntax, &ISQLSyntax::GetInvalidStartingCharacters), name.front()) ||
         HoldsDelimiter(syntax, name);
}

/// Puts the name between the dialect's delimiters. `keepDelimited` keeps a name that is properly
/// delimited already as it is.
HRESULT Delimit(ISQLSyntax* syntax, String& name, bool keepDelimited) {
  // S_FALSE is a success code, so callers that test for failure go on with the bare name.
  if (!syntax) return S_FALSE;
  BString opening, closing;
  syntax->GetSpecialCharacter(qeltSQL_DelimitedIdentifierPrefix, &opening);
  syntax->GetSpecialCharacter(qeltSQL_DelimitedIdentifierSuffix, &closing);
  if (opening.empty() || closing.empty()) return S_FALSE;
  // Has to come before the doubling, which would turn the closing delimiter of [a] into two.
  if (keepDelimited && IsDelimited(name, opening.View().front(), closing.View().front())) {
    return S_OK;
  }

  // The inner closing delimiters are doubled before the outer ones are added, or the outer one
  // would be doubled as well: a]b becomes [a]]b]. A stored name [a], which is not kept as it is,
  // becomes [[a]]].
  name.Replace(closing, closing.View() + closing.View());
  name = opening.View() + TextView(name) + closing.View();
  return S_OK;
}

HRESULT CheckName(ISQLSyntax* syntax, String& name, bool checkReservedWords, bool keepDelimited) {
  if (name.empty()) return S_OK;
  // Either test delimits the name alike, so the cheaper one goes first.
  const bool misread =
      HasForbiddenCharacter(syntax, name) || (checkReservedWords && IsReservedWord(syntax, name));
  return misread ? Delimit(syntax, name, keepDelimited) : S_OK;
}

struct TableName {
  /// Fills in the database and the owner from the connection, where they are missing.
  HRESULT Complete(IWorkspace* workspace) {
    const ComPtr<IDatabaseConnectionInfo> connection(workspace);
    if (!connection) return S_OK;
    if (database.empty()) RETURN_IF_FAILED(connection->get_ConnectedDatabase(&database));
    if (owner.empty()) RETURN_IF_FAILED(connection->get_ConnectedUser(&owner));
    return S_OK;
  }

  /// A reserved word is delimited in every part: SQL reads it as that word before a dot and after
  /// one alike.
  HRESULT DelimitAndQualify(ISQLSyntax* syntax, BSTR* name) const {
    // Works on copies, so the parsed name stays plain. An empty part passes CheckName unchanged
    // and stays empty.
    String parts[] = {database, owner, table};
    for (String& part : parts) RETURN_IF_FAILED(CheckQueryFieldName(syntax, part, true));
    return syntax->QualifyTableName(parts[0], parts[1], parts[2], name);
  }

  BString database, owner, table;
};

HRESULT FullyQualify(IWorkspace* workspace, ISQLSyntax* syntax, TextView tableName, BSTR* full) {
  TableName name;
  RETURN_IF_FAILED(syntax->ParseTableName(tableName, &name.database, &name.owner, &name.table));
  // A name that has both parts goes back exactly as it came; only an incomplete one is filled in
  // and reassembled. No part is delimited here.
  if (!name.database.empty() && !name.owner.empty()) return Answer(full, tableName);
  RETURN_IF_FAILED(name.Complete(workspace));
  return syntax->QualifyTableName(name.database, name.owner, name.table, full);
}

HRESULT ListKnownColumns(ISQLSyntax* syntax, IStringArray* names, IStringArray* typeNames,
                         String& list) {
  std::vector<String> columns, types, known;
  RETURN_IF_FAILED(ReadAll(names, columns));
  RETURN_IF_FAILED(ReadAll(typeNames, types));
  for (size_t i = 0; i < columns.size(); ++i) {
    // The size test keeps a column for which no type name was given.
    if (i < types.size() && types[i] == u"Unknown") continue;
    RETURN_IF_FAILED(CheckQueryFieldName(syntax, known.emplace_back(columns[i]), true));
  }
  list = Join(known, u",");
  return S_OK;
}

}  // namespace

HRESULT AddDelimitersToIdentifier(ISQLSyntax* syntax, String& name) {
  return Delimit(syntax, name, true);
}

HRESULT CheckQueryFieldName(ISQLSyntax* syntax, String& name, bool checkReservedWords) {
  return CheckName(syntax, name, checkReservedWords, true);
}

HRESULT CheckStoredFieldName(ISQLSyntax* syntax, String& name) {
  return CheckName(syntax, name, true, false);
}

String QueryFieldNameOf(IUnknown* table, TextView fieldName) {
  String name(fieldName);
  const IDatasetPtr dataset(table);
  IWorkspacePtr workspace;
  if (!dataset || FAILED(dataset->get_Workspace(&workspace))) return name;
  const ISQLSyntaxPtr syntax(workspace);
  if (syntax && FAILED(CheckStoredFieldName(syntax, name))) return String(fieldName);
  return name;
}

String QueryTableNameOf(IUnknown* table) {
  const IDatasetPtr dataset(table);
  if (!dataset) return {};
  const String name = NameOf(dataset);
  IWorkspacePtr workspace;
  if (FAILED(dataset->get_Workspace(&workspace))) return name;
  const ISQLSyntaxPtr syntax(workspace);
  BString database, owner, tableName, qualified;
  if (!syntax || FAILED(syntax->ParseTableName(name, &database, &owner, &tableName))) return name;
  // Each part is treated by itself, as a stored name in which a delimiter is one of the name's own
  // characters. A missing database or owner stays empty.
  const auto spelt = [&](const BString& part) {
    return part.empty() ? String() : QueryFieldNameOf(table, part);
  };
  if (FAILED(
          syntax->QualifyTableName(spelt(database), spelt(owner), spelt(tableName), &qualified))) {
    return name;
  }
  return String(qualified.View());
}

HRESULT GetQueryTableName(IWorkspace* workspace, TextView tableName, BSTR* queryName) {
  if (FAILED(ClearOut(queryName)) || !workspace) return E_UNEXPECTED;
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_FAIL;

  TableName name;
  RETURN_IF_FAILED(syntax->ParseTableName(tableName, &name.database, &name.owner, &name.table));
  // Tested on the parsed table part and before Complete, so the name of a query gets neither an
  // owner nor delimiters.
  if (name.table.View().starts_with(u'%')) return Answer(queryName, tableName);
  RETURN_IF_FAILED(name.Complete(workspace));
  return name.DelimitAndQualify(syntax, queryName);
}

HRESULT GetQueryFieldName(IWorkspace* workspace, TextView fieldName, BSTR* queryName) {
  RETURN_IF_FAILED(ClearOut(queryName));
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_FAIL;

  TableName name;
  BString parsedColumn, table, qualified;
  RETURN_IF_FAILED(
      syntax->ParseColumnName(fieldName, &name.database, &name.owner, &name.table, &parsedColumn));
  // Unlike GetQueryTableName, this does not fill in a missing database or owner; it passes on only
  // the parts that the parser found.
  String column = parsedColumn;
  RETURN_IF_FAILED(CheckQueryFieldName(syntax, column, true));
  RETURN_IF_FAILED(name.DelimitAndQualify(syntax, &table));
  RETURN_IF_FAILED(syntax->QualifyColumnName(table, column, &qualified));
  return Answer(queryName, qualified);
}

HRESULT GetQueryAndColumnsFromTableName(IWorkspace* workspace, TextView tableName, BSTR* query,
                                        IStringArray** names, IStringArray** typeNames,
                                        IVariantArray** nullable, ILongArray** sizes,
                                        ILongArray** precisions, ILongArray** scales) {
  RETURN_IF_FAILED(ClearOut(query, names, typeNames, nullable, sizes, precisions, scales));
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_FAIL;
  BString fullName;
  // The workspace is asked for its columns with the plain full name; the statement gets the
  // delimited one that GetQueryTableName makes from it.
  RETURN_IF_FAILED(FullyQualify(workspace, syntax, tableName, &fullName));

  const ComPtr<IQueryClassWorkspace> describer(workspace);
  if (!describer) return E_INVALIDARG;
  // Local pointers hold the arrays until the source name is made, so a failure up to there leaves
  // the caller's outputs cleared and releases what was found.
  IStringArrayPtr foundNames, foundTypeNames;
  IVariantArrayPtr foundNullable;
  ILongArrayPtr foundSizes, foundPrecisions, foundScales;
  RETURN_IF_FAILED(describer->GetColumns(fullName, &foundNames, &foundTypeNames, &foundNullable,
                                         &foundSizes, &foundPrecisions, &foundScales));
  String columns;
  RETURN_IF_FAILED(ListKnownColumns(syntax, foundNames, foundTypeNames, columns));
  BString source;
  RETURN_IF_FAILED(GetQueryTableName(workspace, fullName, &source));

  *names = foundNames.Detach();
  *typeNames = foundTypeNames.Detach();
  *nullable = foundNullable.Detach();
  *sizes = foundSizes.Detach();
  *precisions = foundPrecisions.Detach();
  *scales = foundScales.Detach();
  // With the columns ID and AREA_M, both bare, and S.T as the source, this reads select ID,AREA_M
  // from S.T.
  return Answer(query, u"select " + columns + u" from " + source.View());
}

HRESULT GetQueryFromTableName(IWorkspace* workspace, TextView tableName, BSTR* query) {
  // The other method needs a place for each array; the local pointers release them on return.
  IStringArrayPtr names, typeNames;
  IVariantArrayPtr nullable;
  ILongArrayPtr sizes, precisions, scales;
  return GetQueryAndColumnsFromTableName(workspace, tableName, query, &names, &typeNames, &nullable,
                                         &sizes, &precisions, &scales);
}

}  // namespace morvath::FdaCoreUtil
