/*
 * Resolves column references through a symbol table and writes them back as SQL. BuildSymbolTable
 * finds or adds the entry for a name and keeps its index, and the check and the evaluation then
 * read type and value from that entry. References that find the same entry therefore share one
 * value. The check has to come after the table is built, because it depends on the index.
 */
#include "morvath/sql/tree/column.h"

#include <array>
#include <utility>

#include "morvath/sql/dialect/writer.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/tree/symbol_table.h"
#include "morvath/sql/tree/type_rules.h"

namespace morvath {

SqlNodeColumn::SqlNodeColumn(std::vector<SqlNamePart> parts) : SqlNodeColumn() {
  for (const SqlNamePart& part : parts) {
    // The name of the previous round moves into the qualifier before the next part replaces it.
    // For owner, t and c, the rounds leave the qualifier empty, then "owner", then "owner.t" with
    // the name c.
    SqlParse::QualifyColumnName(qualifier, name, qualifier);
    SqlParse::QualifyColumnName(writtenForm, part.AsDoubleQuoted(), writtenForm);
    name = part.text;
  }
  if (!parts.empty()) parts.pop_back();
  qualifierParts_ = std::move(parts);
}

// The members are listed one by one, so a field added to the class keeps its default in the copy
// until it is named here.
SqlNodeColumn::SqlNodeColumn(const SqlNodeColumn& other)
    : SqlNode(eNodeColumn, other.dataType, other.fieldType, other.length),
      name(other.name),
      qualifier(other.qualifier),
      index(other.index),
      selected(other.selected),
      qualifierParts_(other.qualifierParts_) {}

SqlReturnCode SqlNodeColumn::BuildSymbolTable(SqlSymbolTable& table, bool having) {
  // The flag only accumulates: once a reference with having set has marked it, a later one without
  // does not clear it.
  selected |= having;
  if (SqlNodeColumn* entry = table.LookupColumn(name, qualifier)) {
    entry->selected |= having;
    index = entry->index;
  } else {
    index = table.InsertColumn(std::make_unique<SqlNodeColumn>(*this));
  }
  return eSuccess;
}

SqlReturnCode SqlNodeColumn::SemanticCheck(SqlSymbolTable& table, bool) {
  const SqlNodeColumn* entry = table.ColumnAt(index);
  if (!entry) return eSymbolTableError;
  CopyTypes(*entry);
  // A star stands for no single column, so it alone may stay without a type.
  return dataType == eDataUnknown && !IsStar() ? eUnknownDataType : eSuccess;
}

bool SqlNodeColumn::Evaluate(SqlSymbolTable& table) {
  const SqlNodeColumn* entry = table.ColumnAt(index);
  if (!entry) {
    value.SetNull();
    return false;
  }
  dataType = entry->dataType;
  value = entry->value;
  return true;
}

double SqlNodeColumn::Epsilon() const { return SqlEpsilonOf(fieldType); }

bool SqlNodeColumn::GetQualifiedName(String& out) const {
  return SqlParse::QualifyColumnName(qualifier, name, out);
}

bool SqlNodeColumn::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  String text;
  // A name from the helper is final and gets no qualifier. Otherwise the star is written bare,
  // since spelling it as a name would put it in quotes.
  if (!helper || !helper->GetAlternateColumnName(writtenForm, text)) {
    text = IsStar() ? name : SpellSqlName(name);
    if (qualify && !qualifier.empty() && !Qualify(text, helper)) return false;
  }
  return SqlWriter(out, qualify, helper).Text(text).Succeeded();
}

bool SqlNodeColumn::Qualify(String& text, SqlFormatHelper* helper) const {
  // Database, owner and table. For a dialect quotes may matter, so there they are kept.
  std::array<String, 3> parts;
  // Both sides run from the back, so that missing parts are the leading ones: owner.t.c gives an
  // empty database, then owner, then t.
  auto from = qualifierParts_.rbegin();
  for (auto to = parts.rbegin(); to != parts.rend() && from != qualifierParts_.rend();
       ++to, ++from) {
    *to = helper && from->quote ? from->AsDoubleQuoted() : SpellSqlName(from->text);
  }

  SqlFormatHelper& dialect = DialectOf(helper);
  String table;
  // The result overwrites text, so the bare column is kept apart first.
  const String column = text;
  return dialect.QualifyTableName(parts[0], parts[1], parts[2], table) &&
         dialect.QualifyColumnName(table, column, text);
}

bool AppendResultName(const SqlNode& item, String& out) {
  if (item.nodeType != eNodeColumn) return item.Write(out, true, nullptr);
  // GetQualifiedName replaces its argument, and out may already hold text that has to stay.
  String name;
  static_cast<const SqlNodeColumn&>(item).GetQualifiedName(name);
  out += name;
  return true;
}

SqlReturnCode SqlNodeColumns::BuildSymbolTable(SqlSymbolTable& table, bool having) {
  return BuildEach(items, table, having);
}

SqlReturnCode SqlNodeColumns::SemanticCheck(SqlSymbolTable& table, bool having) {
  return CheckEach(items, table, having);
}

bool SqlNodeColumns::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  return SqlWriter(out, qualify, helper).List(items).Succeeded();
}

bool SqlNodeIdentifier::Write(String& out, bool, SqlFormatHelper*) const {
  out += u' ' + (quoted ? EncloseInQuotes(name, u'"') : SpellSqlName(name));
  return true;
}

}  // namespace morvath
