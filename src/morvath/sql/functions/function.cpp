// Building and checking a call.

#include "morvath/sql/functions/function.h"

#include "morvath/sql/statements/ordering.h"
#include "morvath/sql/tree/type_rules.h"

namespace morvath {

// Reads the quantifier without a null check, so a COUNT needs its second slot filled before this
// is called.
bool SqlNodeFunction::IsCountDistinct() const {
  return function.id == qeltSQL_COUNT && arguments[1]->value.number == kSqlCountDistinct;
}

// Expects the ordering to have at least one item, and only the first one counts.
SqlNode* SqlNodeFunction::PercentileKey() const {
  if (!function.IsPercentile() || !arguments[1]) return nullptr;
  return static_cast<SqlNodeOrderBy&>(*arguments[1]).items.front()->key.get();
}

bool SqlNodeFunction::LacksRequiredSlot() const {
  for (size_t slot = 0; slot < function.slotCount; ++slot) {
    if (arguments[slot]) continue;
    if (!function.IsOverSlot(slot) || function.slots[slot].required) return true;
  }
  return false;
}

SqlReturnCode SqlNodeFunction::BuildSymbolTable(SqlSymbolTable& table, bool having) {
  if (LacksRequiredSlot()) return eSymbolTableError;
  if (auto failure = BuildEach(arguments, table, having)) return failure;
  // The result for the key is dropped, so a key that fails here doesn't stop the call.
  if (SqlNode* key = PercentileKey()) key->BuildSymbolTable(table, having);
  return eSuccess;
}

SqlReturnCode SqlNodeFunction::SemanticCheck(SqlSymbolTable& table, bool having) {
  if (!having && (IsSetFunction() || IsWindowFunction())) return eSyntaxError;
  if (LacksRequiredSlot()) return eSemanticError;
  for (size_t slot = 0; slot < function.slotCount; ++slot) {
    if (auto failure = CheckSlot(slot, table, having)) return failure;
  }
  // The key gets its types, but is never a reason to refuse the call.
  if (SqlNode* key = PercentileKey()) key->SemanticCheck(table, having);
  // Comes last because it copies types that the arguments get from their own checks in CheckSlot.
  return DeriveTypes();
}

SqlReturnCode SqlNodeFunction::CheckSlot(size_t slot, SqlSymbolTable& table, bool having) {
  const DataType wanted = function.slots[slot].dataType;
  // A null OVER clause leaves here, so the code below always has a node to work on.
  if (wanted == eDataNone) return eSuccess;

  SqlNode& argument = *arguments[slot];
  if (auto failure = argument.SemanticCheck(table, having)) return failure;
  // The fraction is the only slot of a percentile that gets this far. A literal 1.5 is refused, 0
  // and 1 pass, and anything but a literal goes unchecked.
  if (function.IsPercentile() && argument.IsLiteral() &&
      (argument.value.number < 0 || argument.value.number > 1)) {
    return eSemanticError;
  }
  if (wanted == eDataUnknown || wanted == argument.dataType) return eSuccess;
  // Tells an argument whose type is not known from one of the wrong type.
  return argument.dataType == eDataUnknown ? eUnknownDataType : eSemanticError;
}

SqlReturnCode SqlNodeFunction::DeriveTypes() {
  switch (function.id) {
    case qeltSQL_MIN:
    case qeltSQL_MAX:
    case qeltSQL_NULLIF:
    case qeltSQL_COALESCE:
    case qeltSQL_LOWER:
    case qeltSQL_UPPER:
    case qeltSQL_SUBSTRING:
      CopyTypes(*arguments[0]);
      break;
    case qeltSQL_CONCAT:
      CopyTypes(*arguments[0]);
      // At this point the length is that of the first argument, just copied.
      length = SqlJoinedLength(length, arguments[1]->length);
      break;
    case qeltSQL_TRIM:
      CopyTypes(*arguments[2]);
      break;
    case qeltSQL_CAST:
      CopyTypes(*arguments[1]);
      // The field type is already that of the target here.
      if (AreDateAndTime(arguments[0]->fieldType, fieldType)) return eSemanticError;
      break;
    default:
      SetTypes(function.result.dataType, function.result.fieldType, function.result.length);
  }
  return eSuccess;
}

}  // namespace morvath
