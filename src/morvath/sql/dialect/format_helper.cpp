/*
 * Answers for the neutral dialect, mostly by handing the question to SqlParse. The only state is
 * the map of alternate column names.
 */
#include "morvath/sql/dialect/format_helper.h"

#include "morvath/sql/parser/sql_parse.h"

namespace morvath {

bool SqlFormatHelper::QualifyTableName(TextView database, TextView owner, TextView table,
                                       String& name) {
  return SqlParse::QualifyTableName(database, owner, table, name);
}

bool SqlFormatHelper::QualifyColumnName(TextView table, TextView column, String& name) {
  return SqlParse::QualifyColumnName(table, column, name);
}

// The lookup ignores letter case. A miss empties `alternate` rather than leaving an old text in
// it.
bool SqlFormatHelper::GetAlternateColumnName(TextView column, String& alternate) {
  const auto entry = alternateNames_.find(column);
  const bool found = entry != alternateNames_.end();
  alternate = found ? entry->second : String();
  return found;
}

// A later call replaces the earlier text, even if the case differs: "Name" and "NAME" share one
// entry.
void SqlFormatHelper::SetAlternateColumnName(TextView column, TextView alternate) {
  alternateNames_.insert_or_assign(String(column), String(alternate));
}

bool SqlFormatHelper::GetFunctionName(qeltSQLFunctionName function, String& name) {
  return SqlParse::GetFunctionName(function, name);
}

// False tells the caller not to use `pattern`, which stays untouched.
bool SqlFormatHelper::GetFunctionFormat(qeltSQLFunctionName, int32_t, String&) { return false; }

bool SqlFormatHelper::GetOperator(qeltSQLOperator op, String& text) {
  return SqlParse::GetOperator(op, text);
}

bool SqlFormatHelper::NationalStringPrefix(String& prefix) {
  prefix = u"N";
  return true;
}

bool SqlFormatHelper::FormatDatetime(double date, qeltSQLDatetimeType type, String& literal) {
  return SqlParse::FormatDatetime(date, type, literal);
}

bool SqlFormatHelper::FormatVariantAsDatetime(const VARIANT& value, qeltSQLDatetimeType type,
                                              String& literal) {
  return SqlParse::FormatDatetime(value, type, literal, true, false);
}

bool SqlFormatHelper::NeedCustomizedExtract(TextView) { return false; }

// Drops the operand, so a dialect whose NeedCustomizedExtract answers true must override this too,
// or the operand is lost from the SQL.
String SqlFormatHelper::BuildCustomizedExtract(TextView part, TextView) { return part; }

}  // namespace morvath
