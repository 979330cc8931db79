#pragma once

#include <cstdint>

namespace morvath {

/// The result of parsing SQL, of building a symbol table and of a check; SqlParse::ReturnCode.
/// Only success is zero, so a failure is passed on with `if (auto failure = Step()) return
/// failure`.
enum SqlReturnCode : int32_t {
  eSuccess = 0,
  eOutOfMemory = 1,
  eReserved2 = 2,
  eSyntaxError = 3,
  eSymbolTableError = 4,  ///< The symbol table was not built, or lacks a column's entry.
  eReserved5 = 5,
  eSemanticError = 6,    ///< A wrong word in a fixed place, unfit operands, or too deep a nesting.
  eNoMatch = 7,          ///< The text is not a construct of the kind that was tried.
  eUnknownDataType = 8,  ///< A column's type was never set.
};

}  // namespace morvath
