/*
 * Turns a where clause into rows for a query-building tool and checks whether a clause's columns
 * exist in given tables. Every entry point that takes a clause parses it through ParseClause.
 * ParseQuery then walks the tree into a flat list of records, dissolves needless groups and copies
 * the records into a two-dimensional array; these steps must run in that order. The column checks
 * skip the walk and read names and qualifiers from the parsed clause's symbol table. S_FALSE
 * reports a clause that doesn't fit, while error codes stand for bad arguments, lack of memory or,
 * in ParseQuery, a clause that doesn't parse.
 */
#include "morvath/sql/statistics/query_builder_checks.h"

#include <vector>

#include "morvath/model/classes/table.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/variant.h"
#include "morvath/sql/dialect/format_helper.h"
#include "morvath/sql/parser/query_builder_parse.h"
#include "morvath/sql/statements/select.h"
#include "morvath/sql/tree/conditions.h"
#include "morvath/sql/tree/literals.h"
#include "morvath/sql/tree/roots.h"
#include "morvath/sql/tree/value_list.h"

namespace morvath {
namespace {

// The kinds go out as they are in the first column of the array, so a change to these values
// changes what callers read.
constexpr int32_t kOpenGroup = 1;
constexpr int32_t kCloseGroup = 0;
constexpr int32_t kComparison = -1;
// Must match the columns 0 to 5 that FillArray writes.
constexpr int32_t kColumns = 6;
/// The one TOP that a subquery of a query-building tool may have.
constexpr double kSubqueryTop = 10;

// One row of the result before it is copied out. The walk fills it by position in braces, so the
// order of the fields matters.
struct ConditionRecord {
  int32_t kind = kComparison;
  // For a group, its own operator. For a comparison, the operator that joins it to what stands
  // before it; the first one takes that of the outermost group, and a lone comparison has 0.
  int32_t connector = 0;
  String column;
  /// The operator of a comparison; the number of a group.
  int32_t operatorOrGroup = 0;
  String value;
  /// Absent for a group.
  std::optional<String> escape;
  // Marks a record during a pass of MergeGroups. Erasing at once would shift the indexes that the
  // pass still holds.
  bool removed = false;
};

// Each operator has a bit of its own, and the bits don't follow the order of the cases: "<" is 0x4
// but "<=" is 0x10. An operator without a bit gives 0, the number that FillArray also writes for a
// group.
uint32_t PredicateBitOf(int32_t op) {
  switch (op) {
    case eOpEqual:
      return 0x1;
    case eOpNotEqual:
      return 0x2;
    case eOpLessOrEqual:
      return 0x10;
    case eOpLess:
      return 0x4;
    case eOpGreaterOrEqual:
      return 0x20;
    case eOpGreater:
      return 0x8;
    case eOpIsNull:
      return 0x1000;
    case eOpIsNotNull:
      return 0x2000;
    case eOpLike:
      return 0x400;
    case eOpNotLike:
      return 0x800;
    case eOpIn:
      return 0x100;
    case eOpNotIn:
      return 0x200;
    case eOpSimilarTo:
      return 0x10000;
    case eOpNotSimilarTo:
      return 0x20000;
    default:
      return 0;
  }
}

/// Written as the neutral dialect writes it, qualified, without leading white space.
bool WriteOperand(const SqlNode& node, String& text) {
  SqlFormatHelper neutral;
  text.clear();
  if (!node.Write(text, true, &neutral)) return false;
  // For a text of nothing but white space the search gives npos, and the whole text is erased.
  text.erase(0, text.find_first_not_of(u" \t\r\n"));
  return true;
}

// Walks the tree depth first, left before right, so the records stand in the order of the clause.
// Serves for one walk only, since the counter and the connector carry over. After a failed walk
// the records are incomplete and must not be used.
class ConditionWalk {
 public:
  bool Walk(const SqlNode* node) {
    if (!node) return false;
    if (node->nodeType == eNodeBoolean)
      return WalkBoolean(static_cast<const SqlNodeBoolean&>(*node));
    if (node->nodeType == eNodeComparison) {
      return AddComparison(static_cast<const SqlNodeComparison&>(*node));
    }
    return false;
  }

  std::vector<ConditionRecord>& Records() { return records_; }

 private:
  // Puts an opening and a closing record around the records of both operands. For A = 1 OR (B = 2
  // AND C = 3) the groups are -1 and -2, and the connectors are OR for A, OR for B and AND for C.
  bool WalkBoolean(const SqlNodeBoolean& node) {
    const int32_t op = node.op;
    records_.push_back({kOpenGroup, op, {}, counter_, {}, std::nullopt});
    // Only the outermost group finds 0 here. A nested group leaves the connector alone, so its
    // first comparison keeps the operator that joins the group to what precedes it.
    if (connector_ == 0) connector_ = op;
    // The number is kept in a local, because nested groups lower the counter further before the
    // closing record needs it.
    const int32_t group = counter_--;
    if (!Walk(node.left.get())) return false;
    // Set again after the left operand, whose own groups may have changed it.
    connector_ = op;
    // A NOT has no right operand, and so fails here.
    const bool walked = Walk(node.right.get());
    records_.push_back({kCloseGroup, op, {}, group, {}, std::nullopt});
    return walked;
  }

  // Brings a comparison into the form column, operator, value: 5 < A is recorded as A > 5. When
  // both sides are columns, the left one is the column and the right one the value.
  bool AddComparison(const SqlNodeComparison& comparison) {
    const SqlNode* left = comparison.left.get();
    const SqlNode* right = comparison.right.get();
    if (!left || !right) return false;
    const bool columnOnLeft = left->nodeType == eNodeColumn;
    if (!columnOnLeft && right->nodeType != eNodeColumn) return false;
    const SqlNode& column = columnOnLeft ? *left : *right;
    const SqlNode& value = columnOnLeft ? *right : *left;
    int32_t op = comparison.op;
    // A record has room for a single value, and neither form of BETWEEN has a predicate bit.
    if (op == eOpBetween || op == eOpNotBetween) return false;
    // A pattern on the left matched against a column is no condition on the column's values.
    if (!columnOnLeft && (op == eOpLike || op == eOpNotLike)) return false;
    if (!columnOnLeft) op = MirroredOperator(op);
    if (!IsValueNode(value.nodeType)) return false;
    if (value.nodeType == eNodeValues) {
      const auto& list = static_cast<const SqlNodeValues&>(value);
      if (list.subquery && !IsAcceptedSubquery(list.subquery.get())) return false;
    }
    // The escape starts as an empty text, not as absent, so a comparison without one differs from
    // a group, whose escape is a null text.
    ConditionRecord record{kComparison, connector_, {}, op, {}, String()};
    if (!WriteOperand(column, record.column) || !WriteOperand(value, record.value)) return false;
    if (comparison.escape != 0) record.escape = String(1, comparison.escape);
    records_.push_back(std::move(record));
    return true;
  }

  std::vector<ConditionRecord> records_;
  // Group numbers run downwards from -1, and an opening record shares its number with its closing
  // one.
  int32_t counter_ = -1;
  int32_t connector_ = 0;
};

/// Dissolves each group into the group around it when both join by the same operator.
void MergeGroups(std::vector<ConditionRecord>& records) {
  for (bool marked = true; marked;) {
    marked = false;
    std::optional<size_t> keptClose;
    for (size_t i = 0; i < records.size(); ++i) {
      ConditionRecord& record = records[i];
      if (record.removed) continue;
      if (record.kind == kOpenGroup) keptClose.reset();
      if (record.kind != kCloseGroup) continue;
      if (keptClose && records[*keptClose].connector == record.connector) {
        ConditionRecord& inner = records[*keptClose];
        inner.removed = true;
        for (size_t j = *keptClose; j-- > 0;) {
          // The kind is tested because the same field holds the operator of a comparison, which is
          // no group number.
          if (!records[j].removed && records[j].kind == kOpenGroup &&
              records[j].operatorOrGroup == inner.operatorOrGroup) {
            records[j].removed = true;
            break;
          }
        }
        marked = true;
      }
      keptClose = i;
    }
    std::erase_if(records, [](const ConditionRecord& record) { return record.removed; });
  }
}

/// The records are the first index, which varies fastest.
void FillArray(const std::vector<ConditionRecord>& records, const QueryNameMap& nameMap,
               SAFEARRAY* array) {
  auto* elements = static_cast<VARIANT*>(array->pvData);
  const auto put = [&](size_t row, size_t column, Variant value) {
    // With 3 records, row 1 of column 2 is element 1 + 2 * 3 = 7. Detach hands the content to the
    // array, which frees it when it is destroyed.
    elements[row + column * records.size()] = value.Detach();
  };
  for (size_t row = 0; row < records.size(); ++row) {
    const ConditionRecord& record = records[row];
    String column = record.column;
    // The key is the column as WriteOperand wrote it. An empty name in the map counts as no entry.
    if (const auto found = nameMap.find(column); found != nameMap.end() && !found->second.empty()) {
      column = found->second;
    }
    const uint32_t bit = record.kind == kComparison ? PredicateBitOf(record.operatorOrGroup) : 0;
    put(row, 0, Variant(record.kind));
    put(row, 1, Variant(record.connector));
    put(row, 2, Variant(column));
    put(row, 3, Variant(static_cast<int32_t>(bit)));
    put(row, 4, Variant(record.value));
    Variant escape;
    if (record.escape) {
      escape = Variant(*record.escape);
    } else {
      escape.vt = VT_BSTR;  // a null text
      escape.bstrVal = nullptr;
    }
    put(row, 5, std::move(escape));
  }
}

/// Parses with the parser of query-building tools; null when the clause doesn't parse, or, with
/// `checkSymbols`, when its symbol table can't be built.
std::unique_ptr<SqlNodeWhere> ParseClause(TextView whereClause, bool checkSymbols) {
  std::unique_ptr<SqlNodeWhere> where;
  if (QueryBuilderSqlParse().ParseWhereClause(whereClause, where) != eSuccess || !where) {
    return nullptr;
  }
  const SqlReturnCode built = where->GetReturnCode();
  // An unknown data type is let through; any other failure of the symbol table rejects the clause.
  if (checkSymbols && built != eSuccess && built != eUnknownDataType) return nullptr;
  return where;
}

bool FieldExists(ITable* table, TextView name) {
  int32_t index = -1;
  return SUCCEEDED(table->FindField(name, &index)) && index != -1;
}

/// The clause's columns, each as its qualifier, a dot and its name, or its name alone.
bool ColumnsOf(const SqlNodeWhere& where, std::vector<String>& names,
               std::vector<String>& qualified) {
  std::vector<String> qualifiers;
  if (!where.symbolTable || !where.symbolTable->GetColumnNames(names) ||
      !where.symbolTable->GetColumnQualifiers(qualifiers)) {
    return false;
  }
  qualified.clear();
  for (size_t i = 0; i < names.size(); ++i) {
    // The list of qualifiers may be shorter than that of names; a column past its end has none.
    // The two outputs run in step, and ValidateColumns relies on that.
    const String& qualifier = i < qualifiers.size() ? qualifiers[i] : String();
    qualified.push_back(qualifier.empty() ? names[i] : qualifier + u'.' + names[i]);
  }
  return true;
}

/// Whether the table holds the column, when its name's table part, if any, names the table.
bool TableHoldsColumn(ITable* table, const String& fullName) {
  String fieldName = fullName;
  IWorkspacePtr workspace;
  const IDatasetPtr dataset(table);
  if (dataset) dataset->get_Workspace(&workspace);
  if (const ISQLSyntaxPtr syntax(workspace); syntax) {
    BString database, owner, tablePart, column;
    if (FAILED(syntax->ParseColumnName(fullName, &database, &owner, &tablePart, &column))) {
      return false;
    }
    // A column without a table part is looked up in this table whatever its name.
    if (!tablePart.empty()) {
      BString qualifiedTable, name;
      if (FAILED(syntax->QualifyTableName(database.View(), owner.View(), tablePart.View(),
                                          &qualifiedTable))) {
        return false;
      }
      // The dataset can't be null here, since the syntax came from its workspace.
      dataset->get_Name(&name);
      // Either spelling will do: the table part as written, or the name qualified with the
      // database and owner from the clause.
      if (!EqualsNoCase(name.View(), tablePart.View()) &&
          !EqualsNoCase(name.View(), qualifiedTable.View())) {
        return false;
      }
    }
    if (!column.empty()) fieldName = column.View();
  }
  return FieldExists(table, fieldName);
}

}  // namespace

int32_t MirroredOperator(int32_t op) {
  switch (op) {
    case eOpLessOrEqual:
      return eOpGreaterOrEqual;
    case eOpGreaterOrEqual:
      return eOpLessOrEqual;
    case eOpLess:
      return eOpGreater;
    case eOpGreater:
      return eOpLess;
    default:
      // Equality reads the same both ways. LIKE also comes back unchanged although it doesn't, so
      // AddComparison turns it away before it asks for the mirror.
      return op;
  }
}

bool IsValueNode(NodeType type) {
  switch (type) {
    case eNodeExpression:
    // A value list passes here by its kind alone; AddComparison looks at its subquery afterwards.
    case eNodeValues:
    case eNodeScalarSubquery:
    case eNodeColumn:
    case eNodeString:
    case eNodeNumber:
    case eNodeDatetime:
    case eNodeInterval:
    case eNodeNull:
      return true;
    default:
      return false;
  }
}

bool IsAcceptedSubquery(const SqlSelectStatement* subquery) {
  // A null subquery, or a SELECT of another class, fails the cast and is turned down.
  const auto* top = dynamic_cast<const SqlSelectTopStatement*>(subquery);
  return top && !top->distinct && !top->where && !top->groupBy && !top->having && !top->orderBy &&
         top->top && top->top->GetValueAsDouble() == kSubqueryTop;
}

HRESULT ParseQuery(TextView whereClause, const QueryNameMap& nameMap, SAFEARRAY** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (whereClause.empty()) return S_OK;
  const std::unique_ptr<SqlNodeWhere> where = ParseClause(whereClause, true);
  if (!where) return kErrorInvalidSql;

  ConditionWalk walk;
  // A successful walk leaves at least one record, so the array below never has an empty first
  // dimension.
  if (!walk.Walk(where->root.get())) return S_FALSE;
  std::vector<ConditionRecord>& records = walk.Records();
  MergeGroups(records);

  const SAFEARRAYBOUND bounds[] = {{static_cast<uint32_t>(records.size()), 0}, {kColumns, 0}};
  SafeArrayPtr array(SafeArrayCreate(VT_VARIANT, 2, bounds));
  if (!array) return E_OUTOFMEMORY;
  FillArray(records, nameMap, array.Get());
  *result = array.Detach();
  return S_OK;
}

HRESULT ValidateQuery(TextView whereClause) {
  // An empty clause is a bad argument here, whereas ParseQuery takes it as a valid clause with no
  // rows.
  if (whereClause.empty()) return E_INVALIDARG;
  return ParseClause(whereClause, true) ? S_OK : S_FALSE;
}

HRESULT ValidateColumns(ITable* table, TextView whereClause, const QueryNameMap& nameMap) {
  if (!table || whereClause.empty()) return E_INVALIDARG;
  // The return code of the symbol table isn't tested here, but ColumnsOf still fails when there is
  // no table to read.
  const std::unique_ptr<SqlNodeWhere> where = ParseClause(whereClause, false);
  std::vector<String> names, qualified;
  if (!where || !ColumnsOf(*where, names, qualified)) return S_FALSE;
  for (size_t i = 0; i < names.size(); ++i) {
    // The bare name is tried before the qualified one, and the map is asked only when both fail.
    // Its key is the qualified form, such as T.NAME.
    if (FieldExists(table, names[i]) || FieldExists(table, qualified[i])) continue;
    if (nameMap.empty()) return S_FALSE;
    const auto found = nameMap.find(qualified[i]);
    if (found == nameMap.end() || !FieldExists(table, found->second)) return S_FALSE;
  }
  return S_OK;
}

HRESULT ValidateColumnsForAggregate(IArray* tables, TextView whereClause) {
  int32_t count = 0;
  if (!tables || FAILED(tables->get_Count(&count)) || count < 1 || whereClause.empty()) {
    return E_INVALIDARG;
  }
  const std::unique_ptr<SqlNodeWhere> where = ParseClause(whereClause, false);
  std::vector<String> names, qualified;
  if (!where || !ColumnsOf(*where, names, qualified)) return S_FALSE;
  for (const String& fullName : qualified) {
    bool found = false;
    // Each column is searched on its own, so the columns of one clause may come from different
    // tables. Elements that aren't tables are passed over.
    for (int32_t index = 0; index < count && !found; ++index) {
      IUnknownPtr element;
      tables->get_Element(index, &element);
      const ITablePtr table(element);
      found = table && TableHoldsColumn(table, fullName);
    }
    if (!found) return S_FALSE;
  }
  return S_OK;
}

}  // namespace morvath
