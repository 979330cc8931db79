#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The SQL statement is not valid.
inline constexpr HRESULT kErrorInvalidSql = AsResult(0x80040207);
/// A parameter of the statement could not be bound.
inline constexpr HRESULT kErrorParameterBindFailed = AsResult(0x80040215);
/// The statement could not be prepared or run.
inline constexpr HRESULT kErrorStatementFailed = AsResult(0x8004022B);
/// The underlying database failed to carry out the statement.
inline constexpr HRESULT kErrorUnderlyingDatabase = AsResult(0x80041538);
/// The SQL text could not be parsed.
inline constexpr HRESULT kErrorSqlParseFailed = AsResult(0x80043201);
/// The SQL text has a syntax error.
inline constexpr HRESULT kErrorSqlSyntax = AsResult(0x80043202);
/// The operands in the SQL text do not fit their operation.
inline constexpr HRESULT kErrorSqlSemantic = AsResult(0x80043203);
/// The SQL text names a table that does not exist.
inline constexpr HRESULT kErrorSqlInvalidTable = AsResult(0x80043204);
/// The SQL text names a column that does not exist.
inline constexpr HRESULT kErrorSqlInvalidColumn = AsResult(0x80043205);
/// The SQL text uses a construct that is not supported.
inline constexpr HRESULT kErrorSqlUnsupported = AsResult(0x80043206);

}  // namespace morvath
