/*
 * Holds what the nodes of a parse tree have in common: default passes that succeed without doing
 * anything, the setting of types and values, and the handing down of passes to the operands of an
 * operator. A value may carry a timestamp object beside its number; the two are set together so
 * that comparisons can use the number alone.
 */
#include "morvath/sql/tree/node.h"

#include <array>
#include <utility>

#include "morvath/core/values/timestamps.h"
#include "morvath/sql/tree/type_rules.h"

namespace morvath {
namespace {

DataType DataTypeOf(qeltFieldType fieldType, int32_t length) {
  switch (fieldType) {
    case qeltFieldTypeSmallInteger:
    case qeltFieldTypeInteger:
    case qeltFieldTypeSingle:
    case qeltFieldTypeDouble:
    case qeltFieldTypeOID:
    case qeltFieldTypeBigInteger:
      return eDataNumeric;
    case qeltFieldTypeString:
    case qeltFieldTypeGUID:
    case qeltFieldTypeGlobalID:
    case qeltFieldTypeXML:
      return eDataString;
    case qeltFieldTypeDate:
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
    case qeltFieldTypeTimestampOffset:
      return eDataDatetime;
    case qeltFieldTypeGeometry:
      return eDataGeometry;
    case qeltFieldTypeBlob:
      return eDataBlob;
    case qeltFieldTypeRaster:
      // The length tells how the raster is kept: by path, by id, or in the row.
      return length == 0 ? eDataString : length == 1 ? eDataNumeric : eDataBlob;
    default:
      return eDataUnknown;
  }
}

}  // namespace

void SqlValue::SetObject(IUnknown* newObject) {
  isNull = !newObject;
  number = 0;
  object = newObject;
  // The number is set to 0 first and replaced only for a timestamp, so a geometry or blob leaves
  // it at 0.
  if (const ITimestampOffsetPtr timestamp(object); timestamp) timestamp->get_UtcDateTime(&number);
}

bool SqlValue::SetTimestamp(DATE localDate, int16_t offsetMinutes) {
  SetObject(MakeTimestampOffset(localDate, offsetMinutes));
  return !isNull;
}

DATE SqlValue::LocalDate() const {
  // A value without a timestamp object is already local, so its number is the answer.
  DATE date = number;
  if (const ITimestampOffsetPtr timestamp(object); timestamp) timestamp->get_DateTime(&date);
  return date;
}

int16_t SqlValue::OffsetMinutes() const {
  int16_t minutes = 0;
  if (const ITimestampOffsetPtr timestamp(object); timestamp) timestamp->get_Offset(&minutes);
  return minutes;
}

SqlReturnCode SqlNode::BuildSymbolTable(SqlSymbolTable&, bool) { return eSuccess; }

SqlReturnCode SqlNode::SemanticCheck(SqlSymbolTable&, bool) { return eSuccess; }

// Leaves the value as it is, which suits a node whose value is set beforehand, such as a literal.
bool SqlNode::Evaluate(SqlSymbolTable&) { return true; }

bool SqlNode::Write(String&, bool, SqlFormatHelper*) const { return true; }

double SqlNode::Epsilon() const { return 0; }

bool SqlNode::SetColumnType(qeltFieldType newFieldType, int32_t newLength) {
  SetTypes(DataTypeOf(newFieldType, newLength), newFieldType, newLength);
  return true;
}

void SqlNode::SetTypes(DataType newDataType, qeltFieldType newFieldType, int32_t newLength) {
  dataType = newDataType;
  fieldType = newFieldType;
  length = newLength;
}

// The text is still borrowed after the copy, so it lasts no longer than the buffer behind the
// other node's value.
bool SqlNode::TakeValue(const SqlNode& from) {
  value = from.value;
  // Nulls and values that already hold an object pass unchanged. A plain date gets the offset 0,
  // so its local and UTC readings agree.
  if (fieldType != qeltFieldTypeTimestampOffset || value.isNull || value.object) return true;
  return value.SetTimestamp(value.number, 0);
}

SqlOperatorNode::SqlOperatorNode(NodeType nodeType, DataType dataType, SqlOperator op,
                                 SqlNodePtr left, SqlNodePtr right)
    : SqlNode(nodeType, dataType), op(op), left(std::move(left)), right(std::move(right)) {}

SqlReturnCode SqlOperatorNode::BuildSymbolTable(SqlSymbolTable& table, bool having) {
  // The left operand goes first, so parameters are entered in the order of the operands. A missing
  // right operand is skipped.
  return BuildEach(std::array{left.get(), right.get()}, table, having);
}

SqlReturnCode SqlOperatorNode::CheckOperands(SqlSymbolTable& table, bool having) {
  return CheckEach(std::array{left.get(), right.get()}, table, having);
}

// Changes only the first node, so a pair that must agree needs a call each way. An integer beside
// a double becomes a double of length 8. Between two integers the greater enum value counts as the
// wider type, so this depends on the order of qeltFieldType.
void WidenToHold(SqlNode& node, const SqlNode& other) {
  if (!IsSqlIntegerType(node.fieldType) || other.dataType != eDataNumeric) return;
  if (!IsSqlIntegerType(other.fieldType)) {
    node.SetColumnType(qeltFieldTypeDouble, 8);
  } else if (other.fieldType > node.fieldType) {
    node.CopyTypes(other);
  }
}

}  // namespace morvath
