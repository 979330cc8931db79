#pragma once

#include <cstdint>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/sql/return_code.h"

namespace morvath {

/// Turns the results of the SQL language into the object model's codes, and those into what a
/// validation reports.
class SqlErrorManager {
 public:
  SqlErrorManager();

  /// E_INVALIDARG for a result that has no code of its own, such as eUnknownDataType.
  static HRESULT GetFdoErrorFromSqlParseReturnCode(SqlReturnCode returnCode);

  /// False, with nothing set, for a code that is not one of SQL. The caller frees the description,
  /// which stays unset when there is no error-chaining object to ask.
  bool GetValidateErrorCodeAndErrorDesc(HRESULT error, int32_t& code, BSTR* description) const;

 private:
  IErrorChainPtr errors_;
};

}  // namespace morvath
