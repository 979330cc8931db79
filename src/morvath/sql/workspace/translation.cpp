#include "morvath/sql/workspace/translation.h"

#include <array>
#include <memory>

#include "morvath/core/containers/dynamic_string_hash.h"
#include "morvath/core/fields/geometry_attributes.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/names/shape_attributes.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/sql/functions/function.h"
#include "morvath/sql/functions/window.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/statements/ordering.h"
#include "morvath/sql/statements/select_list.h"
#include "morvath/sql/tree/case.h"
#include "morvath/sql/tree/column.h"
#include "morvath/sql/tree/roots.h"
#include "morvath/sql/tree/value_list.h"
#include "morvath/sql/walkers/subquery_enumerator.h"
#include "morvath/sql/workspace/kiv_format_helper.h"

namespace morvath::KivCoreUtil {
using DEConstants::c_StandardAreaFieldName;
using DEConstants::c_StandardLengthFieldName;

namespace {

/// Names that the database reads as its session's user or catalog, whatever the table holds.
bool IsReservedSessionName(TextView name) {
  static constexpr std::array<TextView, 4> kNames = {u"USER", u"SYSTEM_USER", u"CURRENT_SCHEMA",
                                                     u"CURRENT_CATALOG"};
  for (TextView reserved : kNames) {
    if (EqualsNoCase(name, reserved)) return true;
  }
  return false;
}

// What differs between the pieces: how each is parsed, checked, written and searched.

struct WherePiece {
  using Tree = SqlNodeWhere;
  static SqlReturnCode Parse(TextView text, std::unique_ptr<Tree>& tree) {
    return SqlParse().ParseWhereClause(text, tree);
  }
  static bool Write(const Tree& tree, String& result, SqlFormatHelper& helper) {
    return !tree.root || tree.root->Write(result, true, &helper);
  }
  static void FindCurrentUser(Tree& tree, std::vector<SqlNodePtr*>& nodes) {
    FindCurrentUserNodes(tree.root, nodes);
  }
};

struct HavingPiece : WherePiece {
  static SqlReturnCode Parse(TextView text, std::unique_ptr<Tree>& tree) {
    return SqlParse().ParseHavingClause(text, tree);
  }
  static bool Write(const Tree& tree, String& result, SqlFormatHelper& helper) {
    result = u"HAVING ";
    return WherePiece::Write(tree, result, helper);
  }
};

/// A piece that is written whole and searched from its top.
template <class TreeType, SqlReturnCode (SqlParse::*parse)(TextView, std::unique_ptr<TreeType>&)>
struct WholePiece {
  using Tree = TreeType;
  static SqlReturnCode Parse(TextView text, std::unique_ptr<Tree>& tree) {
    return (SqlParse().*parse)(text, tree);
  }
  static bool Write(const Tree& tree, String& result, SqlFormatHelper& helper) {
    return tree.Write(result, true, &helper);
  }
  static void FindCurrentUser(Tree& tree, std::vector<SqlNodePtr*>& nodes) {
    FindCurrentUserNodesBelow(tree, nodes);
  }
};

using OrderByPiece = WholePiece<SqlNodeOrderBy, &SqlParse::ParseOrderByClause>;
using GroupByPiece = WholePiece<SqlNodeGroupBy, &SqlParse::ParseGroupByClause>;
using ExpressionPiece = WholePiece<SqlExpression, &SqlParse::ParseExpression>;
using SelectListPiece = WholePiece<SqlNodeSelectList, &SqlParse::ParseSelectList>;

bool HasSubquery(const SqlNode& tree) { return !SqlSubQueryEnumerator(&tree).Empty(); }

HRESULT FindColumnField(IFields* fields, const SqlSymbolTable& symbols, int32_t index,
                        IFieldPtr& field) {
  String bare, qualified;
  symbols.GetColumnName(index, false, bare);
  symbols.GetColumnName(index, true, qualified);
  int32_t found = -1;
  if (FAILED(fields->FindField(bare, &found)) || found < 0) fields->FindField(qualified, &found);
  if (found >= 0) return fields->get_Field(found, &field);
  return IsReservedSessionName(qualified) ? kErrorInvalidSql : S_OK;
}

/// Gives each column the type of its field. A column that the table lacks stays untyped.
HRESULT TypeColumns(ITable* table, SqlSymbolTable& symbols) {
  IFieldsPtr fields;
  RETURN_IF_FAILED(table->get_Fields(&fields));
  if (!fields) return E_FAIL;
  for (int32_t i = 0; i < symbols.GetColumnCount(); ++i) {
    String bare;
    symbols.GetColumnName(i, false, bare);
    if (IsGeometryAttributeOfClass(table, bare)) {
      symbols.SetColumnType(i, qeltFieldTypeDouble, 8);
      continue;
    }
    IFieldPtr field;
    RETURN_IF_FAILED(FindColumnField(fields, symbols, i, field));
    if (!field) continue;
    qeltFieldType type = qeltFieldTypeUnknown;
    int32_t length = 0;
    RETURN_IF_FAILED(field->get_Type(&type));
    RETURN_IF_FAILED(field->get_Length(&length));
    symbols.SetColumnType(i, type, length);
  }
  return S_OK;
}

/// The name under which a column is listed: the class's own field for a standard name.
String ListedName(SqlFormatHelper& helper, TextView bare, TextView qualified) {
  String alternate;
  if (helper.GetAlternateColumnName(bare, alternate) && !alternate.empty()) return alternate;
  return String(qualified);
}

HRESULT ListColumns(const SqlSymbolTable& symbols, SqlFormatHelper& helper,
                    std::vector<String>& names) {
  for (int32_t i = 0; i < symbols.GetColumnCount(); ++i) {
    String bare, qualified;
    symbols.GetColumnName(i, false, bare);
    symbols.GetColumnName(i, true, qualified);
    if (IsReservedSessionName(qualified)) return kErrorInvalidSql;
    names.push_back(ListedName(helper, bare, qualified));
  }
  return S_OK;
}

template <class Piece>
HRESULT ListColumns(const typename Piece::Tree& tree, SqlFormatHelper& helper,
                    std::vector<String>& names) {
  return ListColumns(*tree.symbolTable, helper, names);
}

/// The qualified names of the columns and of the items that are plain columns, each once, in the
/// order of the hash table.
template <>
HRESULT ListColumns<SelectListPiece>(const SqlNodeSelectList& list, SqlFormatHelper& helper,
                                     std::vector<String>& names) {
  qeltSystem::DynamicStringHash<String> unique;
  const SqlSymbolTable& symbols = *list.symbolTable;
  for (int32_t i = 0; i < symbols.GetColumnCount(); ++i) {
    String qualified;
    symbols.GetColumnName(i, true, qualified);
    unique.Insert(qualified, qualified);
  }
  const bool star =
      list.items.size() == 1 && list.items[0]->item && IsStarColumn(*list.items[0]->item);
  for (const auto& sublist : list.items) {
    if (star || !sublist->item || sublist->item->nodeType != eNodeColumn) continue;
    const auto& column = static_cast<const SqlNodeColumn&>(*sublist->item);
    String qualified;
    column.GetQualifiedName(qualified);
    const String name = ListedName(helper, column.name, qualified);
    unique.Insert(name, name);
  }
  for (const auto& entry : unique.Entries()) {
    if (IsReservedSessionName(entry.key)) return kErrorInvalidSql;
    names.push_back(entry.key);
  }
  return S_OK;
}

template <class Piece>
HRESULT Translate(IWorkspace* workspace, ITable* table, const String& text, String& result,
                  IStringArray** columns) {
  if (!workspace) return E_POINTER;
  std::unique_ptr<typename Piece::Tree> tree;
  if (Piece::Parse(text, tree) != eSuccess || !tree || !tree->symbolTable) return kErrorInvalidSql;
  if (HasSubquery(*tree)) return kErrorInvalidSql;
  if (table) {
    RETURN_IF_FAILED(TypeColumns(table, *tree->symbolTable));
    const SqlReturnCode check = tree->SemanticCheck();
    if (check != eSuccess && check != eUnknownDataType) return kErrorInvalidSql;
  }
  std::vector<SqlNodePtr*> currentUser;
  Piece::FindCurrentUser(*tree, currentUser);
  if (!currentUser.empty()) return kErrorInvalidSql;

  KivSqlFormatHelper helper(workspace, table);
  if (!Piece::Write(*tree, result, helper)) return kErrorInvalidSql;
  std::vector<String> names;
  RETURN_IF_FAILED(ListColumns<Piece>(*tree, helper, names));
  IStringArrayPtr list = MakeStringArray(names);
  if (!list) return E_OUTOFMEMORY;
  if (columns) *columns = list.Detach();
  return S_OK;
}

template <class Nodes>
void FindInEach(Nodes& slots, std::vector<SqlNodePtr*>& nodes) {
  for (auto& slot : slots) FindCurrentUserNodes(slot, nodes);
}

}  // namespace

bool IsGeometryAttributeOfClass(ITable* table, TextView columnName) {
  const IFeatureClassPtr featureClass(table);
  if (!featureClass) return false;
  BString shapeFieldName, areaFieldName, lengthFieldName;
  featureClass->get_ShapeFieldName(&shapeFieldName);
  IFieldPtr areaField, lengthField;
  if (SUCCEEDED(featureClass->get_AreaField(&areaField)) && areaField) {
    areaField->get_Name(&areaFieldName);
  }
  if (SUCCEEDED(featureClass->get_LengthField(&lengthField)) && lengthField) {
    lengthField->get_Name(&lengthFieldName);
  }
  const TextView names[] = {c_StandardLengthFieldName, c_StandardAreaFieldName, areaFieldName,
                            lengthFieldName,           u"$Shape_Area$",         u"$Shape_Length$"};
  for (TextView name : names) {
    if (!name.empty() && EqualsNoCase(columnName, name)) return true;
  }
  return IsGeometryAttribute(shapeFieldName, columnName);
}

void FindCurrentUserNodes(SqlNodePtr& slot, std::vector<SqlNodePtr*>& nodes) {
  if (!slot) return;
  if (slot->nodeType == eNodeFunction &&
      static_cast<SqlNodeFunction&>(*slot).function.id == qeltSQL_CURRENT_USER) {
    nodes.push_back(&slot);
    return;
  }
  FindCurrentUserNodesBelow(*slot, nodes);
}

// The parser limits the nesting of what it builds, so this recursion is bounded. Arithmetic, CASE
// and the windows of functions are searched too: a session user left in them would run as the
// database session's user.
void FindCurrentUserNodesBelow(SqlNode& node, std::vector<SqlNodePtr*>& nodes) {
  switch (node.nodeType) {
    case eNodeWhere:
    case eNodeExpressionRoot:
      FindCurrentUserNodes(static_cast<SqlRoot&>(node).root, nodes);
      break;
    case eNodeOrderBy:
      for (auto& item : static_cast<SqlNodeOrderBy&>(node).items) {
        if (item) FindCurrentUserNodesBelow(*item, nodes);
      }
      break;
    case eNodeSortSpecification:
      FindCurrentUserNodes(static_cast<SqlNodeSortSpecification&>(node).key, nodes);
      break;
    case eNodeColumns:
      FindInEach(static_cast<SqlNodeColumns&>(node).items, nodes);
      break;
    case eNodeOver: {
      auto& over = static_cast<SqlNodeOver&>(node);
      if (over.partition) FindCurrentUserNodesBelow(*over.partition, nodes);
      if (over.orderBy) FindCurrentUserNodesBelow(*over.orderBy, nodes);
      break;
    }
    case eNodeSelectList:
      for (auto& item : static_cast<SqlNodeSelectList&>(node).items) {
        FindCurrentUserNodes(item->item, nodes);
      }
      break;
    case eNodeGroupBy:
      FindInEach(static_cast<SqlNodeGroupBy&>(node).items, nodes);
      break;
    case eNodeValues:
      FindInEach(static_cast<SqlNodeValues&>(node).elements, nodes);
      break;
    case eNodeBoolean:
    case eNodeComparison:
    case eNodeExpression:
      FindCurrentUserNodes(static_cast<SqlOperatorNode&>(node).left, nodes);
      FindCurrentUserNodes(static_cast<SqlOperatorNode&>(node).right, nodes);
      break;
    case eNodeFunction:
      FindInEach(static_cast<SqlNodeFunction&>(node).arguments, nodes);
      break;
    case eNodeCase: {
      auto& choice = static_cast<SqlNodeCase&>(node);
      FindCurrentUserNodes(choice.operand, nodes);
      FindInEach(choice.whens, nodes);
      FindInEach(choice.thens, nodes);
      FindCurrentUserNodes(choice.elseResult, nodes);
      break;
    }
    default:
      break;
  }
}

HRESULT TranslateWhereClause(IWorkspace* workspace, ITable* table, const String& text,
                             String& result, IStringArray** columns) {
  return Translate<WherePiece>(workspace, table, text, result, columns);
}

HRESULT TranslateHaving(IWorkspace* workspace, ITable* table, const String& text, String& result,
                        IStringArray** columns) {
  return Translate<HavingPiece>(workspace, table, text, result, columns);
}

HRESULT TranslateOrderBy(IWorkspace* workspace, ITable* table, const String& text, String& result,
                         IStringArray** columns) {
  return Translate<OrderByPiece>(workspace, table, text, result, columns);
}

HRESULT TranslateGroupBy(IWorkspace* workspace, ITable* table, const String& text, String& result,
                         IStringArray** columns) {
  return Translate<GroupByPiece>(workspace, table, text, result, columns);
}

HRESULT TranslateExpression(IWorkspace* workspace, ITable* table, const String& text,
                            String& result, IStringArray** columns) {
  return Translate<ExpressionPiece>(workspace, table, text, result, columns);
}

HRESULT TranslateSelectList(IWorkspace* workspace, ITable* table, const String& text,
                            String& result, IStringArray** columns) {
  return Translate<SelectListPiece>(workspace, table, text, result, columns);
}

}  // namespace morvath::KivCoreUtil
