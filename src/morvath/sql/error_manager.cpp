/*
 * Looks up errors in one table that is read in two directions: from a parse result to an HRESULT,
 * and from an HRESULT to a validation code with its description. Both lookups take the first row
 * that matches.
 */
#include "morvath/sql/error_manager.h"

#include <optional>

#include "morvath/model/errors/sql.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

constexpr int32_t kNoValidationCode = -1;

// A row without a return code is found only by its error, since an empty optional equals no
// SqlReturnCode.
constexpr struct {
  std::optional<SqlReturnCode> returnCode;
  int32_t validationCode;
  HRESULT error;
} kErrors[] = {
    {eSuccess, 3000, S_OK},
    {eOutOfMemory, kNoValidationCode, E_UNEXPECTED},
    {eReserved2, 3001, kErrorSqlParseFailed},
    {eSyntaxError, 3002, kErrorSqlSyntax},
    {eSymbolTableError, kNoValidationCode, E_UNEXPECTED},
    {eReserved5, kNoValidationCode, E_UNEXPECTED},
    {eSemanticError, 3004, kErrorSqlSemantic},
    {eNoMatch, kNoValidationCode, E_UNEXPECTED},
    {std::nullopt, 3007, kErrorSqlInvalidTable},
    {std::nullopt, 3008, kErrorSqlInvalidColumn},
    {std::nullopt, 3009, kErrorSqlUnsupported},
};

}  // namespace

SqlErrorManager::SqlErrorManager() : errors_(CreateObject<IErrorChain>(kErrorChainClass)) {}

HRESULT SqlErrorManager::GetFdoErrorFromSqlParseReturnCode(SqlReturnCode returnCode) {
  for (const auto& row : kErrors) {
    if (row.returnCode == returnCode) return row.error;
  }
  return E_INVALIDARG;
}

bool SqlErrorManager::GetValidateErrorCodeAndErrorDesc(HRESULT error, int32_t& code,
                                                       BSTR* description) const {
  // E_UNEXPECTED stands in four rows, all with kNoValidationCode, so it yields -1 and true
  // whichever row matches.
  for (const auto& row : kErrors) {
    if (row.error != error) continue;
    code = row.validationCode;
    if (errors_ && description) errors_->GetDescription(error, description);
    return true;
  }
  return false;
}

}  // namespace morvath
