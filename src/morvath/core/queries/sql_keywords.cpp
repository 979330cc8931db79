/*
 * Holds one fixed table of SQL words and hands callers a pointer to it, with the number of words
 * as the return value. The table lives in static storage, so the pointer stays good for the whole
 * run and nobody frees it. A caller may walk it by the returned count or up to the null entry at
 * its end, and both ways cover the same words. The entries follow neither a strict alphabetical
 * order nor a single case, which rules out a binary search and an exact comparison with
 * upper-cased text.
 */
#include "morvath/core/queries/sql_keywords.h"

#include <iterator>

namespace morvath::FdaCoreUtil {
namespace {

// clang-format off
constexpr const char16_t* kKeywords[] = {
    u"ABSOLUTE", u"ACCESS", u"ACTION", u"ADD", u"ALL", u"ALLOCATE", u"ALPHANUMERIC", u"ALTER",
    u"And", u"ANY", u"ARE", u"AS", u"ASC", u"ASSERTION", u"AT", u"AUTHORIZATION", u"AUTOINCREMENT",
    u"AVG", u"BEGIN", u"Between", u"BINARY", u"BIT", u"BIT_LENGTH", u"BOOLEAN", u"BOTH", u"BY",
    u"BYTE", u"CASCADE", u"CASCADED", u"CASE", u"CAST", u"CATALOG", u"CHAR", u"CHAR_LENGTH",
    u"CHARACTER", u"CHARACTER_LENGTH", u"CHECK", u"CLOSE", u"COALESCE", u"COLLATE", u"COLLATION",
    u"COLUMN", u"COMMENT", u"COMMIT", u"CONNECT", u"CONNECTION", u"CONSTRAINT", u"CONSTRAINTS",
    u"CONTINUE", u"CONVERT", u"CORRESPONDING", u"COUNT", u"COUNTER", u"CREATE", u"CROSS",
    u"CURRENCY", u"CURRENT", u"CURRENT_DATE", u"CURRENT_TIME", u"CURRENT_TIMESTAMP",
    u"CURRENT_USER", u"CURSOR", u"DATABASE", u"DATE", u"DATETIME", u"DAY", u"DEALLOCATE", u"DEC",
    u"DECIMAL", u"DECLARE", u"DEFAULT", u"DEFERRABLE", u"DEFERRED", u"DELETE", u"DESC", u"DESCRIBE",
    u"DESCRIPTOR", u"DIAGNOSTICS", u"DISCONNECT", u"DISALLOW", u"DISTINCT", u"DISTINCTROW",
    u"DOMAIN", u"DOUBLE", u"DROP", u"EQV", u"ELSE", u"END", u"END-EXEC", u"ESCAPE", u"EXCEPT",
    u"EXCEPTION", u"EXEC", u"EXECUTE", u"EXISTS", u"EXTERNAL", u"EXTRACT", u"FALSE", u"FETCH",
    u"FIRST", u"FLOAT", u"FLOAT4", u"FLOAT8", u"FOR", u"FOREIGN", u"FOUND", u"FROM", u"FULL",
    u"GENERAL", u"GET", u"GLOBAL", u"GO", u"GOTO", u"GRANT", u"GROUP", u"GUID", u"HAVING", u"HOUR",
    u"IDENTITY", u"IEEEDOUBLE", u"IEEESINGLE", u"IGNORE", u"IMMEDIATE", u"IMAGE", u"IN", u"IMP",
    u"INDEX", u"INDICATOR", u"INITIALLY", u"INNER", u"INPUT", u"INSENSITIVE", u"INSERT", u"INT",
    u"INTEGER", u"INTEGER4", u"INTEGER1", u"INTEGER2", u"INTERSECT", u"INTERVAL", u"INTO", u"IS",
    u"ISOLATION", u"JOIN", u"KEY", u"LANGUAGE", u"LAST", u"LEADING", u"LEFT", u"LEVEL", u"LIKE",
    u"LOCAL", u"LOCK", u"LOGICAL", u"LOGICAL1", u"LONG", u"LONGBINARY", u"LONGTEXT", u"LOWER",
    u"MATCH", u"MAX", u"MEMO", u"MIN", u"MINUTE", u"MODULE", u"MONTH", u"MOD", u"MONEY", u"NAMES",
    u"NATIONAL", u"NATURAL", u"NCHAR", u"NEXT", u"NO", u"NOT", u"NULL", u"NULLIF", u"NUMBER",
    u"NUMERIC", u"OCTET_LENGTH", u"OF", u"OFF", u"OLEOBJECT", u"ON", u"ONLY", u"OPEN", u"OPTION",
    u"OR", u"ORDER", u"OUTER", u"OUTPUT", u"OWNERACCESS", u"OVERLAPS", u"PAD", u"PARTIAL",
    u"PARAMETERS", u"PERCENT", u"PIVOT", u"POSITION", u"PRECISION", u"PREPARE", u"PRESERVE",
    u"PRIMARY", u"PRIOR", u"PRIVILEGES", u"PROCEDURE", u"PUBLIC", u"READ", u"REAL", u"REFERENCES",
    u"RELATIVE", u"RESTRICT", u"REVOKE", u"RIGHT", u"ROLLBACK", u"ROWID", u"ROWS", u"SCHEMA",
    u"SCROLL", u"SECOND", u"SECTION", u"SELECT", u"SESSION", u"SESSION_USER", u"SET", u"SHORT",
    u"SINGLE", u"SIZE", u"SMALLINT", u"SOME", u"SPACE", u"SQL", u"SQLCODE", u"SQLERROR",
    u"SQLSTATE", u"STDev", u"STDEVP", u"STRING", u"SUBTYPE", u"SUBSTRING", u"SUM", u"SYSTEM_USER",
    u"TABLE", u"TABLEID", u"TEMPORARY", u"TEXT", u"THEN", u"TIME", u"TIMESTAMP", u"TIMEZONE_HOUR",
    u"TIMEZONE_MINUTE", u"TO", u"TOP", u"TRAILING", u"TRANSACTION", u"TRANSFORM", u"TRANSLATE",
    u"TRANSLATION", u"TRIM", u"TRUE", u"TYPE", u"UNION", u"UNIQUE", u"UNKNOWN", u"UPDATE", u"UPPER",
    u"USAGE", u"USER", u"USING", u"VALUE", u"VALUES", u"VAR", u"VARCHAR", u"VARBINARY", u"VARP",
    u"VARYING", u"VIEW", u"WHEN", u"WHENEVER", u"WHERE", u"WITH", u"WORK", u"WRITE", u"XOR",
    u"YEAR", u"YESNO", u"ZONE", nullptr};
// clang-format on

}  // namespace

// Matching a name against the words needs a full scan that ignores case: And, Between and STDev
// are in mixed case, and EQV stands before ELSE.
int32_t GetSqlKeywords(const char16_t* const** keywords) {
  // A null argument is allowed, for a caller that only wants the count.
  if (keywords) *keywords = kKeywords;
  // The array's size includes the closing null, so one is taken off: three words and the null make
  // a size of 4 and an answer of 3. Without that null as the last entry the count would drop a
  // real word.
  return static_cast<int32_t>(std::size(kKeywords) - 1);
}

}  // namespace morvath::FdaCoreUtil
