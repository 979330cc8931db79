/*
 * Checks, evaluates and writes a CASE expression in both its forms. The semantic check builds the
 * result type step by step: it starts as unknown, takes the type of the first scalar result, and
 * then requires the later ones to agree. Evaluation goes through the WHENs in order and stops at
 * the first match, so later branches are not evaluated. It relies on whens and thens having the
 * same length.
 */
#include "morvath/sql/tree/case.h"

#include <algorithm>
#include <cmath>

#include "morvath/sql/dialect/writer.h"
#include "morvath/sql/tree/literals.h"
#include "morvath/sql/tree/type_rules.h"

namespace morvath {
namespace {

/// Requires `other` to be of the data type of `node`, which takes that type if it has none yet.
SqlReturnCode Unify(SqlNode& node, const SqlNode& other) {
  // Geometries and blobs are refused outright. Another type that is not scalar passes without
  // being compared and leaves the node's type as it was.
  if (other.dataType == eDataGeometry || other.dataType == eDataBlob) return eSemanticError;
  if (!IsScalar(other.dataType)) return eSuccess;
  if (node.dataType == eDataUnknown) node.SetTypes(other.dataType, other.fieldType, node.length);
  return node.dataType == other.dataType ? eSuccess : eSemanticError;
}

}  // namespace

SqlNodeCase::SqlNodeCase()
    : SqlNode(eNodeCase, eDataUnknown), elseResult(std::make_unique<SqlNodeNull>()) {}

SqlReturnCode SqlNodeCase::BuildSymbolTable(SqlSymbolTable& table, bool having) {
  if (auto failure = operand ? operand->BuildSymbolTable(table, having) : eSuccess) return failure;
  for (size_t i = 0; i < whens.size(); ++i) {
    if (auto failure = whens[i]->BuildSymbolTable(table, having)) return failure;
    if (auto failure = thens[i]->BuildSymbolTable(table, having)) return failure;
  }
  return elseResult->BuildSymbolTable(table, having);
}

SqlReturnCode SqlNodeCase::SemanticCheck(SqlSymbolTable& table, bool having) {
  if (auto failure = operand ? operand->SemanticCheck(table, having) : eSuccess) return failure;
  // Forgets the type of an earlier check, which Unify would otherwise hold the results to.
  SetTypes(eDataUnknown);
  for (size_t i = 0; i < whens.size(); ++i) {
    if (auto failure = whens[i]->SemanticCheck(table, having)) return failure;
    // An operand without a type takes that of the first scalar WHEN: after a numeric one, a string
    // WHEN fails.
    if (auto failure = operand ? Unify(*operand, *whens[i]) : eSuccess) return failure;
    if (auto failure = CheckResult(*thens[i], table, having)) return failure;
  }
  return CheckResult(*elseResult, table, having);
}

SqlReturnCode SqlNodeCase::CheckResult(SqlNode& result, SqlSymbolTable& table, bool having) {
  if (auto failure = result.SemanticCheck(table, having)) return failure;
  if (auto failure = Unify(*this, result)) return failure;
  WidenToHold(*this, result);
  return eSuccess;
}

bool SqlNodeCase::Evaluate(SqlSymbolTable& table) {
  if (operand && !operand->Evaluate(table)) return false;
  for (size_t i = 0; i < whens.size(); ++i) {
    if (!whens[i]->Evaluate(table)) return false;
    if (Matches(*whens[i])) return thens[i]->Evaluate(table) && TakeValue(*thens[i]);
  }
  return elseResult->Evaluate(table) && TakeValue(*elseResult);
}

bool SqlNodeCase::Matches(const SqlNode& when) const {
  if (!operand) return when.value.IsTrue();
  const SqlValue& a = operand->value;
  const SqlValue& b = when.value;
  // A null equals nothing, not even another null, so CASE x WHEN NULL does not match when x is
  // null.
  if (a.isNull || b.isNull) return false;
  if (operand->dataType == eDataString) return a.text.compare(b.text) == 0;
  if (operand->dataType != eDataDatetime) return a.number == b.number;
  // Dates match within the larger of the two tolerances, whereas numbers above must be exactly
  // equal.
  return std::abs(a.number - b.number) <= std::max(operand->Epsilon(), when.Epsilon());
}

bool SqlNodeCase::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  writer.Text(u"CASE ").Optional(u"", operand, u" ");
  for (size_t i = 0; i < whens.size(); ++i) {
    writer.Text(u"WHEN ").Part(whens[i]).Text(u" THEN ").Part(thens[i]).Text(u" ");
  }
  return writer.Text(u"ELSE ").Part(elseResult).Text(u" END").Succeeded();
}

}  // namespace morvath
