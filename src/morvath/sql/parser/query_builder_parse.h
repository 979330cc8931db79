#pragma once

#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/parser/sql_parse.h"

namespace morvath {

class SqlSelectTopStatement;

/// The parser of queries written in query-building tools. It adds SELECT TOP, and reads the calls
/// TO_DATE, TO_TIMESTAMP and JULIANDAY as string literals that hold the call as it was written.
/// Every query it gives is a SqlSelectTopStatement.
class QueryBuilderSqlParse : public SqlParse {
 protected:
  ReturnCode ParseLiteral(SqlCursor& in, Owned<SqlNode>& node) override;
  ReturnCode ParseSelect(SqlCursor& in, Owned<SqlSelectStatement>& select) override;

 private:
  static ReturnCode ParseTop(SqlCursor& in, SqlSelectTopStatement& select);
  static ReturnCode GetToDate(SqlCursor& in, const char16_t* function, bool twoArguments,
                              String& text);
};

}  // namespace morvath
