/*
 * Writes the statements that create, alter and drop tables, indexes and views, each as a chain of
 * SqlWriter calls that ends in Succeeded. Text supplies keywords and punctuation, Name the plain
 * names, and Part the child nodes, which write themselves.
 */
#include "morvath/sql/statements/schema_statements.h"

#include "morvath/sql/dialect/writer.h"

namespace morvath {

bool SqlCreateTableStatement::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  // No parentheses are added here, since the column definitions write their own.
  return writer.Text(u"CREATE TABLE ").Part(table).Part(columns).Succeeded();
}

bool SqlAlterTableStatement::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  writer.Text(u"ALTER TABLE ").Part(table);
  // The added definitions bring their own parentheses, as in ADD COLUMN (a INTEGER NULL), while
  // dropped columns get none from here.
  return writer.Optional(u" ADD COLUMN ", added).Optional(u" DROP COLUMN ", dropped).Succeeded();
}

bool SqlDropTableStatement::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  return SqlWriter(out, qualify, helper).Text(u"DROP TABLE ").Part(table).Succeeded();
}

bool SqlCreateIndexStatement::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  writer.Text(unique ? u"CREATE UNIQUE INDEX " : u"CREATE INDEX ").Name(indexName);
  // Each key writes its direction too, so a single ascending key gives (a ASC).
  return writer.Text(u" ON ").Name(tableName).Text(u"(").List(keys).Text(u")").Succeeded();
}

bool SqlDropIndexStatement::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  return writer.Text(u"DROP INDEX ").Name(tableName).Text(u".").Name(indexName).Succeeded();
}

bool SqlCreateViewStatement::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  // Without column names the parentheses go as well, leaving CREATE VIEW v AS before the query.
  writer.Text(u"CREATE VIEW ").Part(view).Optional(u"(", columns, u")");
  return writer.Text(u" AS ").Part(query).Succeeded();
}

bool SqlDropViewStatement::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  return SqlWriter(out, qualify, helper).Text(u"DROP VIEW ").Part(view).Succeeded();
}

}  // namespace morvath
