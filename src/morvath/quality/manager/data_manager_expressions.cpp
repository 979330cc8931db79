// The rows that need validation and that the query expressions of attribute rules select, staged
// in a table of their own and read back rule by rule.

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/schema/field.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/manager/clause_text.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/check_logging.h"
#include "morvath/quality/utilities/local_store_text.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/tree/roots.h"
#include "morvath/sql/tree/symbol_table.h"

namespace morvath {
namespace {

// Quotes the name as an SQLite identifier, so that dataset field names can go into the SQL text
// built here.
String Name(TextView name) { return FromUtf8(sqlite::QuoteName(name)); }

/// `clause` AND `extra`, each grouped when an OR would otherwise bind it.
String AndClauses(const String& clause, const String& extra) {
  // An empty side drops out, so a rule with just one of its two clauses gets that clause
  // unchanged, and a result is empty only when both are.
  if (clause.empty()) return extra;
  if (extra.empty()) return clause;
  return VettorClauseText::GroupedForAnd(clause) + u" AND " +
         VettorClauseText::GroupedForAnd(extra);
}

/// The staged names of the area and length fields in the clause.
void UseStagedShapeNames(String& clause, TextView area, TextView length, bool* areaUsed,
                         bool* lengthUsed) {
  // Changes the clause in place: with an area field SHAPE.AREA, the text SHAPE.AREA > 10 becomes
  // Shape_Area > 10. An empty field name is skipped, as a dataset may have no such field.
  const bool a = !area.empty() && VettorClauseText::ReplaceWholeName(clause, area, u"Shape_Area");
  const bool l =
      !length.empty() && VettorClauseText::ReplaceWholeName(clause, length, u"Shape_Length");
  // The flags are only ever raised, so a caller passes them in as false. Null pointers suit a
  // caller that needs the renaming alone.
  if (areaUsed) *areaUsed = *areaUsed || a;
  if (lengthUsed) *lengthUsed = *lengthUsed || l;
}

}  // namespace

// Stages into the _DRT table the dirty rows that at least one rule's subtype and expression
// select, with the columns those clauses name. Success does not promise a table: two paths below
// return S_OK before creating one, which is why ReadDRTFeatures checks for it.
HRESULT VettorDataManager::SyncQueryExpressionTable(const BString& name,
                                                    const RuleExpressions& expressions) {
  if (!IsInitialized()) return kErrorNotInitialized;
  const auto record = FindDataManagerRecord(name);
  if (!record) return kErrorTableNotFound;
  // Once the flag is set, the expressions are not looked at again. The first successful call fixes
  // rows and columns, so it has to receive the expressions of all the rules that will be read
  // later.
  if (record->m_IsDRTSynced) return S_OK;
  const int64_t start = SteadyMilliseconds();

  HRESULT filterResult = S_OK;
  const IQueryFilterPtr filter = StagingFilter(*record, filterResult);
  if (FAILED(filterResult)) return filterResult;
  if (!filter) return E_FAIL;
  BString dirty;
  GetDirtyFeaturesWhereClause(&dirty);

  // Two interfaces of the same dataset: the first gives the fields and the object id name, the
  // second the position of the global id.
  const IClassPtr schema(record->m_Dataset);
  const IClassImplPtr internals(record->m_Dataset);
  if (!schema || !internals) return kErrorTableNotFound;
  BString objectIdField;
  schema->get_OIDFieldName(&objectIdField);
  int32_t globalIdIndex = -1;
  internals->get_GlobalIDFieldIndex(&globalIdIndex);
  IFieldsPtr fields;
  schema->get_Fields(&fields);
  IFieldPtr globalId;
  // A dataset without a global id leaves the index negative and the pointer null, which ends in
  // the logged error below.
  if (globalIdIndex >= 0 && fields) fields->get_Field(globalIdIndex, &globalId);
  if (!globalId) {
    VettorUtilities::AddLogMessage(
        Format(u"The table %s does not have a Global ID Field.", String(name.View())), start);
    return kErrorTableNoGlobalIdField;
  }
  BString globalIdName;
  globalId->get_Name(&globalIdName);
  int32_t globalIdLength = 0;
  globalId->get_Length(&globalIdLength);
  const String subtypeField = record->m_SubtypeFieldName;
  BString area, length;
  record->GetAreaAndLengthFieldNames(&area, &length);

  // The rows of the rules: their filters joined. A rule without any filter needs every row, but
  // the columns that the other rules' expressions name are staged all the same.
  String rules;
  // Keeps the joined filters even when some rule needs every row. With A = 1 for one rule and no
  // filter for another, the search is limited by the dirty clause alone, yet column A must still
  // be staged because the first rule is evaluated against it later.
  String named;
  bool everyRow = false;
  for (const auto& [ruleId, expression] : expressions) {
    BString subtype;
    // Subtype TYPE = 2 with expression A = 1 OR B = 2 gives (TYPE = 2 AND (A = 1 OR B = 2)). An
    // expression standing alone needs no grouping, as it is joined to the others by OR, which
    // binds weaker than AND.
    record->GetSubtypeWhereClauseForRule(ruleId, &subtype);
    // An expression with an OR of its own is grouped, or the subtype would bind one side only.
    const String part = subtype.empty() ? String(expression.View())
                        : expression.empty()
                            ? String(subtype.View())
                            : u"(" + String(subtype.View()) + u" AND " +
                                  VettorClauseText::GroupedForAnd(expression.View()) + u")";
    if (part.empty()) {
      everyRow = true;
      continue;
    }
    named += (named.empty() ? u"" : u" OR ") + part;
  }
  if (!everyRow) rules = named;
  const String where = rules.empty() ? u"(" + String(dirty.View()) + u")"
                                     : u"(" + rules + u") AND (" + String(dirty.View()) + u")";

  // Two lists, because names can differ: columns holds the names used in the staged table,
  // subfields the dataset's own names for the search. An area field is Shape_Area in the first and
  // keeps its own name in the second.
  std::vector<String> columns;
  std::vector<String> subfields{String(objectIdField.View()), String(globalIdName.View())};
  if (!subtypeField.empty()) subfields.push_back(subtypeField);
  bool areaUsed = false, lengthUsed = false;
  if (!named.empty()) {
    String staged = named;
    UseStagedShapeNames(staged, area.View(), length.View(), &areaUsed, &lengthUsed);
    SqlParse::Owned<SqlNodeWhere> parsed;
    // The renamed copy is parsed just to collect its column names. The search itself uses the
    // clause with the dataset's names.
    if (SqlParse().ParseWhereClause(staged, parsed) != eSuccess || !parsed) return kErrorInvalidSql;
    std::vector<String> referenced;
    if (!parsed->symbolTable || !parsed->symbolTable->GetColumnNames(referenced)) return S_OK;
    for (const String& column : referenced) {
      // The two id fields already have columns of their own, and SQLite compares column names
      // without case, so Status and STATUS together would make CREATE TABLE fail.
      if (EqualsNoCase(column, objectIdField.View()) || EqualsNoCase(column, globalIdName.View()) ||
          std::ranges::any_of(columns, [&](const String& c) { return EqualsNoCase(c, column); })) {
        continue;
      }
      columns.push_back(column);
      // The search asks for the dataset's own name of an area or length field.
      if (areaUsed && EqualsNoCase(column, u"Shape_Area")) {
        subfields.push_back(String(area.View()));
      } else if (lengthUsed && EqualsNoCase(column, u"Shape_Length")) {
        subfields.push_back(String(length.View()));
      } else {
        subfields.push_back(column);
      }
    }
  }
  // The subtype field gets a column even when no clause names it, unless it is in the list
  // already.
  if (!subtypeField.empty() && std::ranges::none_of(columns, [&](const String& c) {
        return EqualsNoCase(c, subtypeField);
      })) {
    columns.push_back(subtypeField);
  }

  String createSql = u"CREATE TABLE IF NOT EXISTS " + Name(record->m_SQLiteTableName + u"_DRT") +
                     u" (objectid INTEGER PRIMARY KEY NOT NULL, " + Name(globalIdName.View()) +
                     Format(u" VARCHAR(%d)", globalIdLength);
  // Both lists run parallel to columns. Entry 0 belongs to the table's third column, after
  // objectid and the global id, hence the 2 passed to BindRowValues.
  std::vector<int32_t> indexes;
  std::vector<qeltFieldType> types;
  for (const String& column : columns) {
    const bool isArea = areaUsed && EqualsNoCase(column, u"Shape_Area");
    const bool isLength = lengthUsed && EqualsNoCase(column, u"Shape_Length");
    int32_t index = -1;
    schema->FindField(isArea ? area.View() : isLength ? length.View() : TextView(column), &index);
    if (index < 0) return S_OK;  // a column the dataset lacks: no table, as nothing can match
    // Area and length are stored as doubles without asking the field for its type.
    qeltFieldType type = qeltFieldTypeDouble;
    if (!isArea && !isLength) {
      IFieldPtr field;
      fields->get_Field(index, &field);
      if (field) field->get_Type(&type);
    }
    indexes.push_back(index);
    types.push_back(type);
    createSql += u", " + Name(column) + u" " + String(VettorUtilities::GetSQLiteTypeName(type));
  }
  createSql += u");";

  filter->put_WhereClause(where);
  String subfieldText;
  for (const String& subfield : subfields) {
    if (subfield.empty()) continue;
    subfieldText += (subfieldText.empty() ? u"" : u", ") + subfield;
  }
  filter->put_SubFields(subfieldText);
  ICursorPtr cursor;
  RETURN_IF_FAILED(SearchSource(*record, filter, cursor));

  RETURN_IF_FAILED(StageInTransaction(
      record->m_SQLiteTableName + u"_DRT", createSql, [&](VettorInsertCursor& insert) -> HRESULT {
        return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
          int64_t objectId = 0;
          RETURN_IF_FAILED(row->get_OID(&objectId));
          Variant globalIdValue;
          row->get_Value(globalIdIndex, &globalIdValue);
          RETURN_IF_FAILED(insert.BindInteger64(0, objectId));
          // A global id without text is stored as an empty string, which reads back as the null
          // GUID.
          RETURN_IF_FAILED(insert.BindString(1, ToText(globalIdValue).value_or(String()).c_str()));
          if (FAILED(BindRowValues(row, insert, indexes, types, 2))) return E_FAIL;
          return insert.InsertRow();
        });
      }));
  // Set after the staging has succeeded, so a failed attempt is repeated by the next call.
  record->m_IsDRTSynced = true;
  return S_OK;
}

// Runs one query per rule and appends to results without clearing them. A row that satisfies two
// rules gives two entries, and a failure midway leaves the entries of earlier rules in place.
HRESULT VettorDataManager::ReadDRTFeatures(const BString& name, ILongArray* ruleIds,
                                           const RuleExpressions& expressions,
                                           std::vector<VettorRuleRowKey>& results) {
  if (name.empty() || !ruleIds) return E_INVALIDARG;
  int32_t count = 0;
  if (FAILED(ruleIds->get_Count(&count)) || count == 0) return E_INVALIDARG;
  if (!m_SQLiteWrapper || !m_Workspace) return kErrorNotInitialized;
  const auto record = FindDataManagerRecord(name);
  if (!record) return kErrorTableNotFound;
  RETURN_IF_FAILED(SyncQueryExpressionTable(name, expressions));
  const String table = record->m_SQLiteTableName + u"_DRT";
  VARIANT_BOOL exists = VARIANT_FALSE;
  RETURN_IF_FAILED(m_SQLiteWrapper->TableExists(table, &exists));
  if (!exists) return kErrorTableNotFound;
  BString area, length;
  record->GetAreaAndLengthFieldNames(&area, &length);

  for (int32_t i = 0; i < count; ++i) {
    int32_t ruleId = 0;
    ruleIds->get_Element(i, &ruleId);
    BString subtype;
    record->GetSubtypeWhereClauseForRule(ruleId, &subtype);
    // The table mixes the rows of all rules, so each rule's own filter is applied again. The dirty
    // clause is not, since staging has already limited the rows by it.
    String clause(subtype.View());
    if (const auto found = expressions.find(ruleId);
        found != expressions.end() && !found->second.empty()) {
      String expression(found->second.View());
      // An expression whose dates cannot be converted is replaced by a condition that is false for
      // every row: the rule yields nothing, and the other rules are still read.
      if (FAILED(record->SanitizeDateTimeQueries(expression))) expression = u"1 <> 1";
      // Has to rename just as the staging did, because the table knows these columns as Shape_Area
      // and Shape_Length.
      UseStagedShapeNames(expression, area.View(), length.View(), nullptr, nullptr);
      clause = AndClauses(clause, expression);
    }
    String sql = u"Select * FROM " + Name(table);
    if (!clause.empty()) sql += u" WHERE " + clause;
    std::shared_ptr<VettorSelectCursor> cursor;
    RETURN_IF_FAILED(m_SQLiteWrapper->Select(sql, cursor));
    for (;;) {
      const HRESULT step = cursor->Next();
      if (FAILED(step)) return step;
      // A success code other than S_OK marks the end of the rows.
      if (step != S_OK) break;
      int64_t objectId = -1;
      // Positions 0 and 1 rely on the column order of the CREATE TABLE statement, as the query
      // selects *.
      if (cursor->ColumnCount() > 0) cursor->GetInteger64(0, &objectId);
      BString globalIdText;
      cursor->GetString(1, &globalIdText);
      results.push_back({ruleId, objectId, ParseGuid(globalIdText.View()).value_or(GUID{})});
    }
  }
  return S_OK;
}

}  // namespace morvath
