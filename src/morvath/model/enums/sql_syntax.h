#pragma once

#include <cstdint>

namespace morvath {

/// An SQL function, whatever a database calls it.
enum qeltSQLFunctionName : int32_t {
  qeltSQL_NONE = -1,
  qeltSQL_MIN = 1,
  qeltSQL_MAX = 2,
  qeltSQL_COUNT = 3,
  qeltSQL_SUM = 4,
  qeltSQL_AVG = 5,
  qeltSQL_VAR = 6,
  qeltSQL_STDDEV = 7,
  qeltSQL_CONCAT = 8,
  qeltSQL_LOWER = 10,
  qeltSQL_SUBSTRING = 12,
  qeltSQL_UPPER = 14,
  qeltSQL_TRIM = 19,
  qeltSQL_ABS = 20,
  qeltSQL_ACOS = 21,
  qeltSQL_ASIN = 22,
  qeltSQL_ATAN = 23,
  qeltSQL_CEILING = 24,
  qeltSQL_COS = 25,
  qeltSQL_FLOOR = 26,
  qeltSQL_LOG = 27,
  qeltSQL_MOD = 29,
  qeltSQL_SIGN = 30,
  qeltSQL_SIN = 31,
  qeltSQL_TAN = 32,
  qeltSQL_LOG10 = 33,
  qeltSQL_POWER = 34,
  qeltSQL_ROUND = 35,
  qeltSQL_TRUNCATE = 36,
  qeltSQL_SINH = 37,
  qeltSQL_COSH = 38,
  qeltSQL_TANH = 39,
  qeltSQL_EXTRACT = 41,
  qeltSQL_CHAR_LENGTH = 43,
  qeltSQL_POSITION = 45,
  qeltSQL_CURRENT_DATE = 46,
  qeltSQL_CURRENT_TIME = 47,
  qeltSQL_CURRENT_USER = 48,
  qeltSQL_COALESCE = 49,
  qeltSQL_CAST = 51,
  qeltSQL_CURRENT_TIMESTAMP = 52,
  qeltSQL_NULLIF = 53,
  qeltSQL_VAR_SAMP = 54,
  qeltSQL_VAR_POP = 55,
  qeltSQL_STDDEV_SAMP = 56,
  qeltSQL_STDDEV_POP = 57,
  qeltSQL_PERCENTILE_CONT = 58,
  qeltSQL_PERCENTILE_DISC = 59,
  qeltSQL_ST_LENGTH = 60,
  qeltSQL_ST_AREA = 62,
  qeltSQL_ST_NUMPOINTS = 63,
  qeltSQL_CUME_DIST = 73,
  qeltSQL_FIRST_VALUE = 74,
  qeltSQL_LAST_VALUE = 75,
  qeltSQL_LEAD = 76,
  qeltSQL_LAG = 77,
  qeltSQL_PERCENT_RANK = 78,
  qeltSQL_RANK = 79,
  qeltSQL_NTILE = 80,
  qeltSQL_DENSE_RANK = 81,
  qeltSQL_ROW_NUMBER = 82,
  qeltSQL_REGR_SLOPE = 83,
  qeltSQL_REGR_INTERCEPT = 84,
  qeltSQL_REGR_R2 = 85,
};

/// The predicates of a where clause, as bits.
enum qeltSQLPredicates : int32_t {
  qeltSQL_EQ = 0x1,
  qeltSQL_NotEQ = 0x2,
  qeltSQL_LT = 0x4,
  qeltSQL_GT = 0x8,
  qeltSQL_LE = 0x10,
  qeltSQL_GE = 0x20,
  qeltSQL_Between = 0x40,
  qeltSQL_NotBetween = 0x80,
  qeltSQL_IN = 0x100,
  qeltSQL_NotIN = 0x200,
  qeltSQL_LIKE = 0x400,
  qeltSQL_NotLIKE = 0x800,
  qeltSQL_IsNull = 0x1000,
  qeltSQL_IsNotNull = 0x2000,
  qeltSQL_SimilarTo = 0x10000,
  qeltSQL_NotSimilarTo = 0x20000,
};

/// A character with a meaning of its own in a database's SQL.
enum qeltSQLSpecialCharacters : int32_t {
  qeltSQL_WildcardManyMatch = 1,
  qeltSQL_WildcardSingleMatch = 2,
  qeltSQL_DelimitedIdentifierPrefix = 3,
  qeltSQL_DelimitedIdentifierSuffix = 4,
};

/// An operator that databases spell differently.
enum qeltSQLOperator : int32_t {
  qeltSQLOperatorConcatenate = 1,
};

/// The kind of a date or time literal.
enum qeltSQLDatetimeType : int32_t {
  qeltSQLDatetimeDate = 1,
  qeltSQLDatetimeTime = 2,
  qeltSQLDatetimeTimestamp = 3,
};

/// A question about a database's dialect. The answer is a boolean unless noted.
enum qeltSQLInfo : int32_t {
  qeltSQLInfoCurrentDateRequiresParentheses = 0,
  qeltSQLInfoExtractRequiresCommas = 1,
  qeltSQLInfoPositionRequiresCommas = 2,
  qeltSQLInfoSubstringRequiresCommas = 3,
  qeltSQLInfoCorrelationNameAllowsASKeyword = 4,
  qeltSQLInfoNationalStringPrefix = 5,  ///< answered with the prefix
  qeltSQLInfoCastAVGParameterToDouble = 6,
  qeltSQLInfoSupportsInterval = 7,
  qeltSQLInfoNeedsDateTimeCast = 8,
  qeltSQLInfoNeedsOverForPercentile = 9,
  qeltSQLInfoNeedsWithinGroupForPercentile = 10,
};

/// What an identifier names. Only field names have a limit that the library knows.
enum qeltIdentifierType : int32_t {
  qeltIdentifierField = 3,
};

}  // namespace morvath
