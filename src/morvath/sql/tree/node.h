#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/com_ptr.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/return_code.h"

namespace morvath {

class SqlFormatHelper;
class SqlSymbolTable;

/// Tells the class of a node, to which it may be cast.
enum NodeType : int32_t {
  eNodeWhere = 0,
  eNodeSortSpecification = 1,
  eNodeOrderBy = 2,
  eNodeGroupBy = 3,
  eNodeBoolean = 4,
  eNodeComparison = 5,
  eNodeExists = 6,
  eNodeExpression = 7,
  eNodeColumns = 8,
  eNodeValues = 9,
  eNodeScalarSubquery = 10,
  eNodeFunction = 12,
  eNodeCase = 13,
  eNodeColumn = 14,
  eNodeTable = 15,
  eNodeTableSubquery = 16,
  eNodeJoinOperator = 17,
  eNodeTables = 18,
  eNodeString = 19,
  eNodeNumber = 20,  ///< SqlNodeInteger or SqlNodeNumeric
  eNodeDatetime = 21,
  eNodeInterval = 22,
  eNodeNull = 23,
  eNodeParameter = 24,
  eNodeIdentifier = 25,
  eNodeSelectSublist = 26,
  eNodeSelectList = 27,
  eNodeExpressionRoot = 28,
  eNodeDataType = 29,
  eNodeColumnDefinition = 30,  ///< SqlNodeColumnDefinition or SqlNodeColumnDefinitions
  eNodeOver = 32,
  eNodeWindowFrame = 33,
};

/// The class of the value that a node yields.
enum DataType : int32_t {
  eDataUnknown = 0,  ///< Not set yet, or to be taken from another operand.
  eDataNumeric = 1,
  eDataDatetime = 2,
  eDataString = 3,
  eDataBoolean = 4,
  eDataGeometry = 5,
  eDataBlob = 6,
  eDataNone = 7,  ///< Lists, tables and clauses.
};

enum SqlOperator : int32_t {
  eOpEqual = 1,
  eOpNotEqual = 2,
  eOpLessOrEqual = 3,
  eOpLess = 4,
  eOpGreaterOrEqual = 5,
  eOpGreater = 6,
  eOpLike = 7,
  eOpNotLike = 8,
  eOpNegate = 9,
  eOpAdd = 10,
  eOpSubtract = 11,
  eOpMultiply = 12,
  eOpDivide = 13,
  eOpNot = 14,
  eOpAnd = 15,
  eOpOr = 16,
  eOpIn = 17,
  eOpNotIn = 18,
  eOpBetween = 19,
  eOpNotBetween = 20,
  eOpConcatenate = 21,
  eOpSimilarTo = 22,
  eOpNotSimilarTo = 23,
  eOpIsNull = 24,
  eOpIsNotNull = 25,
};

/// The current value of a node. The node's data type says which member counts.
struct SqlValue {
  /// For a condition, UNKNOWN.
  bool isNull = false;
  /// A number, an OLE date, or 1 and 0 for TRUE and FALSE. For a timestamp with offset it is the
  /// reading in UTC, so that such values compare as instants.
  double number = 0;
  /// Borrowed from a literal, from a node's buffer or from the caller's row.
  TextView text = TextView(u"", 0);
  /// The ITimestampOffset of a timestamp with offset, or what a geometry or blob column was given.
  IUnknownPtr object;

  bool IsTrue() const { return !isNull && number != 0; }
  bool IsFalse() const { return !isNull && number == 0; }

  void SetNull() {
    SetNumber(0);
    isNull = true;
  }
  void SetNumber(double newNumber) {
    isNull = false;
    number = newNumber;
    if (object) object = nullptr;
  }
  void SetTruth(bool truth) { SetNumber(truth ? 1 : 0); }
  void SetText(TextView newText) {
    isNull = false;
    text = newText;
  }
  /// Null for a null object.
  void SetObject(IUnknown* newObject);
  /// A new timestamp with offset. False, and null, when it can't be made.
  bool SetTimestamp(DATE localDate, int16_t offsetMinutes);

  // What a timestamp with offset was made from. A plain date has the offset 0.
  DATE LocalDate() const;
  int16_t OffsetMinutes() const;
};

/// The base of every node of a parse tree. A node owns its children and can't be copied.
///
/// A tree is used in this order: build its symbol table, give the columns their types, check it,
/// and evaluate it for each row. It can be written at any time.
class SqlNode {
 public:
  SqlNode(const SqlNode&) = delete;
  SqlNode& operator=(const SqlNode&) = delete;
  virtual ~SqlNode() = default;

  // `having` is true in a select list and in GROUP BY, HAVING and ORDER BY: there columns are
  // marked as selected, and set and window functions are allowed.

  /// Enters the columns and parameters below this node.
  virtual SqlReturnCode BuildSymbolTable(SqlSymbolTable& table, bool having);
  /// Works out the types from the bottom up, and refuses operands that don't fit.
  virtual SqlReturnCode SemanticCheck(SqlSymbolTable& table, bool having);
  /// Computes `value` from the column values in the table. False when it can't be computed; a null
  /// result is no failure.
  virtual bool Evaluate(SqlSymbolTable& table);
  /// Appends SQL in the helper's dialect, or with a null helper in the neutral one. After false the
  /// text is incomplete and must not be used.
  virtual bool Write(String& out, bool qualify, SqlFormatHelper* helper) const;
  /// The tolerance of comparisons: relative for numbers, in days for dates.
  virtual double Epsilon() const;

  /// Sets the field type and the length, and the data type that goes with them. Always true.
  bool SetColumnType(qeltFieldType newFieldType, int32_t newLength);
  void SetTypes(DataType newDataType, qeltFieldType newFieldType = qeltFieldTypeUnknown,
                int32_t newLength = 0);
  void CopyTypes(const SqlNode& from) { SetTypes(from.dataType, from.fieldType, from.length); }

  double GetValueAsDouble() const { return value.number; }
  /// Lets go of the object that the value holds.
  void ReleaseExpressionPointer() { value.object = nullptr; }

  /// A string, number, date, interval or NULL as written.
  bool IsLiteral() const { return nodeType >= eNodeString && nodeType <= eNodeNull; }

  const NodeType nodeType;
  DataType dataType;
  qeltFieldType fieldType;
  int32_t length;
  SqlValue value;

 protected:
  SqlNode(NodeType nodeType, DataType dataType, qeltFieldType fieldType = qeltFieldTypeUnknown,
          int32_t length = 0)
      : nodeType(nodeType), dataType(dataType), fieldType(fieldType), length(length) {}

  /// Takes the value of another node. Where this one yields timestamps with offset, a plain date
  /// becomes one; false when that fails.
  bool TakeValue(const SqlNode& from);
};

using SqlNodePtr = std::unique_ptr<SqlNode>;
using SqlNodeList = std::vector<SqlNodePtr>;

// A pass over several nodes, which ends at the first failure. Missing nodes are skipped.

template <class Nodes>
SqlReturnCode BuildEach(const Nodes& nodes, SqlSymbolTable& table, bool having) {
  for (const auto& node : nodes) {
    if (auto failure = node ? node->BuildSymbolTable(table, having) : eSuccess) return failure;
  }
  return eSuccess;
}

template <class Nodes>
SqlReturnCode CheckEach(const Nodes& nodes, SqlSymbolTable& table, bool having) {
  for (const auto& node : nodes) {
    if (auto failure = node ? node->SemanticCheck(table, having) : eSuccess) return failure;
  }
  return eSuccess;
}

/// An operator with one or two operands.
class SqlOperatorNode : public SqlNode {
 public:
  SqlReturnCode BuildSymbolTable(SqlSymbolTable& table, bool having) override;

  SqlOperator op;
  SqlNodePtr left;
  SqlNodePtr right;  ///< Null for NOT and for the unary minus.

 protected:
  SqlOperatorNode(NodeType nodeType, DataType dataType, SqlOperator op, SqlNodePtr left,
                  SqlNodePtr right);

  SqlReturnCode CheckOperands(SqlSymbolTable& table, bool having);
};

}  // namespace morvath
