/*
 * Writes INSERT, UPDATE and DELETE as SQL text through a SqlWriter, whose Succeeded gives the
 * result.
 */
#include "morvath/sql/statements/row_statements.h"

#include "morvath/sql/dialect/writer.h"

namespace morvath {

bool SqlInsertStatement::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  writer.Text(u"INSERT INTO ").Part(table).Optional(u"(", columns, u")");
  if (values) return writer.Text(u" VALUES(").Part(values).Text(u")").Succeeded();
  // A column list ends in a parenthesis that parts it from the query. Without one a blank must do
  // so, or the table name would run into SELECT.
  return writer.Text(columns ? u"" : u" ").Part(query).Succeeded();
}

bool SqlUpdateStatement::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  // Tested before the first write, so unequal lists leave out unchanged. The loop below relies on
  // it to index both lists with i.
  if (columns->items.size() != values->elements.size()) return false;
  SqlWriter writer(out, qualify, helper);
  writer.Text(u"UPDATE ").Part(table).Text(u" SET ");
  for (size_t i = 0; i < columns->items.size(); ++i) {
    writer.Text(i == 0 ? u"" : u",").Part(columns->items[i]).Text(u"=").Part(values->elements[i]);
  }
  return writer.Optional(u" WHERE ", where).Succeeded();
}

bool SqlDeleteStatement::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  return writer.Text(u"DELETE FROM ").Part(table).Optional(u" WHERE ", where).Succeeded();
}

}  // namespace morvath
