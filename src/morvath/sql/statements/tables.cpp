/*
 * Builds the nodes of a FROM list and writes them back as SQL. SqlNodeTables writes its first
 * reference and then, join by join, the join text, the next reference and the condition. A
 * reference is a named table or a derived table, which hands its checks and its text to the select
 * statement it owns. After a false result the text in `out` can be incomplete.
 */
#include "morvath/sql/statements/tables.h"

#include "morvath/sql/dialect/writer.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/statements/select.h"

namespace morvath {
namespace {

/// Null for an unknown kind.
const char16_t* JoinText(SqlJoinKind kind) {
  static constexpr const char16_t* kTexts[] = {u",",
                                               u" CROSS JOIN ",
                                               u" INNER JOIN ",
                                               u" LEFT OUTER JOIN ",
                                               u" RIGHT OUTER JOIN ",
                                               u" FULL OUTER JOIN "};
  // The difference is unsigned, so a kind below kComma wraps to a huge index and fails the same
  // test as one above kFullOuter. kInner is 3 and gives index 2, the third text.
  const size_t index = static_cast<size_t>(kind) - static_cast<size_t>(SqlJoinKind::kComma);
  return index < std::size(kTexts) ? kTexts[index] : nullptr;
}

}  // namespace

SqlNodeTable::SqlNodeTable(const std::vector<SqlNamePart>& parts)
    : SqlNodeTableReference(eNodeTable) {
  for (const SqlNamePart& part : parts) {
    // The name from the round before moves into the qualifier before the new part replaces it:
    // parts a, b, c end as qualifier a.b and name c.
    SqlParse::QualifyColumnName(qualifier, name, qualifier);
    SqlParse::QualifyColumnName(writtenForm, part.AsWritten(), writtenForm);
    name = part.text;
  }
}

bool SqlNodeTable::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  String text = writtenForm;
  if (qualify && !qualifier.empty()) {
    String database, owner, table;
    if (!SqlParse::ParseTableName(writtenForm, database, owner, table)) return false;
    if (!writer.Dialect().QualifyTableName(database, owner, table, text)) return false;
  }
  writer.Text(text);
  if (!correlationName.empty()) {
    writer.Text(writer.Dialect().CorrelationNameAllowsASKeyword() ? u" AS " : u" ");
    writer.Name(correlationName);
  }
  return true;
}

bool SqlNodeTable::GetQualifiedName(String& out) const {
  out = writtenForm;
  return true;
}

SqlNodeTableSubquery::SqlNodeTableSubquery() : SqlNodeTableReference(eNodeTableSubquery) {}

// Defined here, where SqlSelectStatement is complete, because unique_ptr can't delete a class that
// is only declared, as in the header.
SqlNodeTableSubquery::~SqlNodeTableSubquery() = default;

SqlReturnCode SqlNodeTableSubquery::BuildSymbolTable() {
  return subquery ? subquery->BuildSymbolTable() : eSymbolTableError;
}

SqlReturnCode SqlNodeTableSubquery::SemanticCheck() {
  return subquery ? subquery->SemanticCheck() : eSymbolTableError;
}

bool SqlNodeTableSubquery::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  SqlWriter writer(out, qualify, helper);
  writer.Text(u"(").Part(subquery).Text(u")");
  if (!correlationName.empty()) {
    writer.Text(writer.Dialect().CorrelationNameAllowsASKeyword() ? u"  AS " : u" ");
    writer.Name(correlationName);
  }
  return writer.Succeeded();
}

bool SqlNodeTables::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  // An empty list fails here too (0 against 1), which keeps front() below valid.
  if (references.size() != joins.size() + 1) return false;
  SqlWriter writer(out, qualify, helper);
  writer.Part(references.front());
  for (size_t i = 0; i < joins.size(); ++i) {
    const char16_t* text = JoinText(joins[i]->kind);
    if (!text) return false;
    const auto& reference = references[i + 1];
    writer.Text(text).Text(reference->opensGroup ? u"(" : u"").Part(reference);
    // A group can close on either side of the condition. Take references a, b, c, a left join
    // without a condition and a cross join that carries y: when b opens a group and c closes it
    // before the condition, the text is a LEFT OUTER JOIN (b CROSS JOIN c) ON y.
    out.append(reference->groupsClosedBeforeCondition, u')');
    writer.Optional(u" ON ", joins[i]->condition);
    out.append(reference->groupsClosedAfterCondition, u')');
  }
  return writer.Succeeded();
}

bool SqlNodeTables::GetTables(std::vector<String>& names) const {
  names.clear();
  for (const auto& reference : references) {
    String& name = names.emplace_back();
    if (reference->nodeType == eNodeTable) {
      static_cast<const SqlNodeTable&>(*reference).GetQualifiedName(name);
    } else if (!reference->Write(name, true, nullptr)) {
      return false;
    }
  }
  return true;
}

}  // namespace morvath
