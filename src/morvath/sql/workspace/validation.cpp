#include "morvath/sql/workspace/validation.h"

#include <memory>

#include "morvath/core/server/server_environment.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/sql_check.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/sql/error_manager.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/statements/select.h"
#include "morvath/sql/statements/select_list.h"
#include "morvath/sql/tree/column.h"
#include "morvath/sql/tree/literals.h"
#include "morvath/sql/tree/roots.h"
#include "morvath/sql/workspace/translation.h"

namespace morvath::KivCoreUtil {
namespace {

/// The parser's failure as the object model's code; a code it does not know is E_INVALIDARG.
HRESULT ParseFailure(SqlReturnCode code) {
  const HRESULT mapped = SqlErrorManager::GetFdoErrorFromSqlParseReturnCode(code);
  return SUCCEEDED(mapped) ? E_INVALIDARG : mapped;
}

/// kErrorSqlInvalidColumn at the first name that the fields lack.
HRESULT FindColumns(const SqlSymbolTable* symbols, IFields* fields, String& column) {
  if (!symbols) return S_OK;
  std::vector<String> names;
  symbols->GetColumnNames(names);
  for (const String& name : names) {
    int32_t index = -1;
    fields->FindField(name, &index);
    if (index < 0) {
      column = name;
      return kErrorSqlInvalidColumn;
    }
  }
  return S_OK;
}

HRESULT ParseStatementInput(TextView text, IFields* fields, String& column) {
  std::unique_ptr<SqlStatement> statement;
  if (auto failure = SqlParse().ParseSqlStatement(text, statement)) return ParseFailure(failure);
  if (statement->statementType != eStatementSelect) return S_OK;
  const auto& select = static_cast<const SqlSelectStatement&>(*statement);
  if (!select.selectList) return S_OK;
  // The symbol table of a select list holds the columns inside its expressions; the items that are
  // plain columns are looked up too.
  for (const auto& sublist : select.selectList->items) {
    if (!sublist->item || sublist->item->nodeType != eNodeColumn) continue;
    const auto& item = static_cast<const SqlNodeColumn&>(*sublist->item);
    if (item.IsStar()) continue;
    int32_t index = -1;
    fields->FindField(item.name, &index);
    if (index < 0) {
      column = item.name;
      return kErrorSqlInvalidColumn;
    }
  }
  return FindColumns(select.selectList->symbolTable.get(), fields, column);
}

HRESULT CreateCheck(ISQLCheckPtr& check) {
  check = CreateObject<ISQLCheck>(kSQLCheckClass);
  return check ? S_OK : REGDB_E_CLASSNOTREG;
}

/// The first table of a join, of a join, and so on.
ComPtr<ITable> InnermostTable(ITable* table) {
  ComPtr<ITable> current(table);
  while (const IRelQueryTablePtr join{current.Get()}) {
    ComPtr<ITable> source;
    if (FAILED(join->get_SourceTable(&source)) || !source) break;
    current = source;
  }
  return current;
}

}  // namespace

HRESULT ParseSqlInput(TextView text, SqlInputTypeEnum type, IFields* fields, String& column) {
  if (!fields) return E_INVALIDARG;
  SqlParse parser;
  switch (type) {
    case eSqlInputExpressionSyntax:
    case eSqlInputExpression: {
      std::unique_ptr<SqlExpression> expression;
      if (auto failure = parser.ParseExpression(text, expression)) return ParseFailure(failure);
      if (type == eSqlInputExpressionSyntax) return S_OK;
      return FindColumns(expression->symbolTable.get(), fields, column);
    }
    case eSqlInputWhereClause: {
      std::unique_ptr<SqlNodeWhere> where;
      if (auto failure = parser.ParseWhereClause(text, where)) return ParseFailure(failure);
      return FindColumns(where->symbolTable.get(), fields, column);
    }
    default:
      return ParseStatementInput(text, fields, column);
  }
}

HRESULT EnforceSQL92Validation(bool* strict) {
  if (!strict) return E_POINTER;
  *strict = true;
  IServerEnvironmentPtr environment;
  if (FAILED(GetServerEnvironment(&environment)) || !environment) {
    *strict = false;
    return S_OK;
  }
  IPropertySetPtr properties;
  RETURN_IF_FAILED(environment->get_Properties(&properties));
  if (!properties) return E_FAIL;
  Variant value;
  if (SUCCEEDED(properties->GetProperty(u"standardizedQueries", &value)) && value.vt == VT_BSTR &&
      EqualsNoCase(BstrView(value.bstrVal), u"false")) {
    *strict = false;
  }
  return S_OK;
}

HRESULT ValidateWhereClause(IWorkspace* workspace, const String& whereClause, String& validated) {
  if (whereClause.empty()) return S_OK;
  if (!workspace) return E_INVALIDARG;
  bool strict = true;
  RETURN_IF_FAILED(EnforceSQL92Validation(&strict));
  if (strict) {
    RETURN_IF_FAILED(TranslateWhereClause(workspace, nullptr, whereClause, validated, nullptr));
    return S_OK;
  }
  ISQLCheckPtr check;
  RETURN_IF_FAILED(CreateCheck(check));
  RETURN_IF_FAILED(check->CheckWhereClause(whereClause));
  validated = whereClause;
  return S_OK;
}

HRESULT ValidateWhereClauseEx(bool strict, ISQLCheck* check, ITable* table, TextView whereClause,
                              String& validated) {
  if (whereClause.empty()) return S_OK;
  validated.clear();
  ISQLCheckPtr checker(check);
  if (!checker) RETURN_IF_FAILED(CreateCheck(checker));
  if (!strict) {
    RETURN_IF_FAILED(checker->CheckWhereClause(whereClause));
    validated = whereClause;
    return S_OK;
  }

  const ISQLClauseCheckPtr clauseCheck(checker);
  if (!clauseCheck) return E_NOINTERFACE;
  IWorkspacePtr workspace;
  if (const IDatasetPtr dataset{InnermostTable(table).Get()}) {
    RETURN_IF_FAILED(dataset->get_Workspace(&workspace));
  }
  BString text;
  RETURN_IF_FAILED(clauseCheck->CheckClause(workspace, table, whereClause, SqlClauseKind::kWhere,
                                            nullptr, &text));
  validated = text.View();
  return S_OK;
}

HRESULT ValidateQueryFilter(IWorkspace* workspace, IQueryFilter* filter) {
  if (!filter) return S_OK;
  if (!workspace) return E_POINTER;
  BString subFields, whereClause;
  RETURN_IF_FAILED(filter->get_SubFields(&subFields));
  RETURN_IF_FAILED(filter->get_WhereClause(&whereClause));
  if (subFields.empty() && whereClause.empty()) return S_OK;

  ISQLCheckPtr check;
  RETURN_IF_FAILED(CreateCheck(check));
  RETURN_IF_FAILED(check->CheckSubFields(subFields));
  if (whereClause.empty()) return S_OK;
  bool strict = true;
  RETURN_IF_FAILED(EnforceSQL92Validation(&strict));
  if (!strict) return check->CheckWhereClause(whereClause);

  String translated;
  RETURN_IF_FAILED(
      TranslateWhereClause(workspace, nullptr, String(whereClause.View()), translated, nullptr));
  return filter->put_WhereClause(translated);
}

void ReplaceCurrentUserWithLoggedInUser(TextView userName, const std::vector<SqlNodePtr*>& nodes) {
  for (SqlNodePtr* slot : nodes) *slot = std::make_unique<SqlNodeString>(userName, false);
}

HRESULT TranslateWhereClauseContainingCurrentUser(bool tolerateFailure, bool rewrite,
                                                  TextView whereClause, TextView userName,
                                                  String& result) {
  if (!rewrite || whereClause.empty()) {
    result = whereClause;
    return S_OK;
  }
  std::unique_ptr<SqlNodeWhere> where;
  if (SqlParse().ParseWhereClause(whereClause, where) != eSuccess || !where) {
    if (!tolerateFailure) return kErrorInvalidSql;
    result = whereClause;
    return S_OK;
  }
  std::vector<SqlNodePtr*> nodes;
  FindCurrentUserNodes(where->root, nodes);
  if (nodes.empty()) {
    result = whereClause;
    return S_OK;
  }
  ReplaceCurrentUserWithLoggedInUser(userName, nodes);
  return where->root->Write(result, true, nullptr) ? S_OK : kErrorInvalidSql;
}

}  // namespace morvath::KivCoreUtil
