/*
 * Moves values between variants and nodes of the tree. SetValue picks a helper by the variant's
 * type; the helper checks the node's type, and a mismatch goes through Refuse, which leaves a null
 * rather than an earlier value. GetValue goes the other way, by the node's data type and then its
 * field type.
 */
#include "morvath/sql/tree/variant_values.h"

#include "morvath/model/values/clone.h"
#include "morvath/sql/tree/literals.h"
#include "morvath/sql/tree/type_rules.h"

namespace morvath::SqlUtil {
namespace {

bool Refuse(SqlNode& node) {
  node.value.SetNull();
  return false;
}

bool SetNumber(SqlNode& node, DataType dataType, double number) {
  if (node.dataType != dataType) return Refuse(node);
  node.value.SetNumber(number);
  return true;
}

// A plain date given to a timestamp with offset becomes one with offset 0.
bool SetDate(SqlNode& node, DATE date) {
  if (node.fieldType == qeltFieldTypeTimestampOffset) return node.value.SetTimestamp(date, 0);
  return SetNumber(node, eDataDatetime, date);
}

// A null text is a null that fits. With copy, only a parameter can keep a text of its own, so any
// other node refuses it.
bool SetText(SqlNode& node, TextView text, bool copy) {
  if (node.dataType != eDataString) return Refuse(node);
  if (text.IsNull()) {
    node.value.SetNull();
  } else if (!copy) {
    node.value.SetText(text);
  } else if (node.nodeType == eNodeParameter) {
    static_cast<SqlNodeParameter&>(node).KeepText(text);
  } else {
    return Refuse(node);
  }
  return true;
}

// A truth value also goes into a node of another type, such as a numeric one; only texts and
// timestamps with offset refuse it.
bool SetBoolean(SqlNode& node, bool truth) {
  if (node.dataType == eDataString || node.fieldType == qeltFieldTypeTimestampOffset) {
    return Refuse(node);
  }
  node.value.SetTruth(truth);
  return true;
}

bool SetObject(SqlNode& node, IUnknown* object, bool copy) {
  if (node.dataType == eDataString || (copy && !Supports<IClone>(object))) return Refuse(node);
  node.value.SetObject(object);
  return true;
}

// Numbers beyond an integer type's range are held to its limits: as a small integer 40000 gives
// 32767, and 3.9 gives 3.
Variant NumberAs(qeltFieldType type, double number) {
  switch (type) {
    case qeltFieldTypeSmallInteger:
      return SqlTruncate<int16_t>(number);
    case qeltFieldTypeInteger:
      return SqlTruncate<int32_t>(number);
    case qeltFieldTypeSingle:
      return static_cast<float>(number);
    case qeltFieldTypeOID:
      // The two differ only when the number doesn't fit 32 bits: 5000000000 gives 2147483647 and
      // 5000000000, and so goes on to the 64-bit case.
      if (SqlTruncate<int32_t>(number) == SqlTruncate<int64_t>(number)) {
        return SqlTruncate<int32_t>(number);
      }
      [[fallthrough]];
    case qeltFieldTypeBigInteger:
      return SqlTruncate<int64_t>(number);
    default:
      return number;
  }
}

}  // namespace

bool SetValue(SqlNode* node, const VARIANT& value, bool copy) {
  if (!node) return false;
  switch (value.vt) {
    case VT_I2:
      return SetNumber(*node, eDataNumeric, value.iVal);
    case VT_I4:
      return SetNumber(*node, eDataNumeric, value.lVal);
    case VT_I8:
      // A double holds every whole number only up to 2^53, so larger ones may be rounded.
      return SetNumber(*node, eDataNumeric, static_cast<double>(value.llVal));
    case VT_R4:
      return SetNumber(*node, eDataNumeric, value.fltVal);
    case VT_R8:
      return SetNumber(*node, eDataNumeric, value.dblVal);
    case VT_DATE:
      return SetDate(*node, value.date);
    case VT_BSTR:
      return SetText(*node, TextOf(value), copy);
    case VT_BOOL:
      return SetBoolean(*node, value.boolVal != VARIANT_FALSE);
    case VT_UNKNOWN:
      return SetObject(*node, value.punkVal, copy);
    default:
      node->value.SetNull();
      return true;
  }
}

bool GetValue(const SqlNode* node, Variant& value) {
  value = Variant::Null();
  if (!node) return false;
  const SqlValue& held = node->value;
  // A null is an answer whatever the data type, so this comes before the switch.
  if (held.isNull) return true;

  switch (node->dataType) {
    case eDataNumeric:
      value = NumberAs(node->fieldType, held.number);
      return true;
    case eDataDatetime:
      // A parameter has no field type, and gives back what it was given.
      if (held.object && (node->fieldType == qeltFieldTypeTimestampOffset ||
                          node->fieldType == qeltFieldTypeUnknown)) {
        value = held.object;
      } else if (node->fieldType != qeltFieldTypeTimestampOffset) {
        value = Variant::Date(held.number);
      }
      return true;
    case eDataString:
      value = held.text;
      return true;
    case eDataBoolean:
      value = held.IsTrue();
      return true;
    default:
      return false;
  }
}

}  // namespace morvath::SqlUtil
