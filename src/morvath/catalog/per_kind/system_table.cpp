#include "morvath/catalog/per_kind/system_table.h"

#include <utility>

#include "morvath/catalog/per_kind/cached_tables.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"

namespace morvath {
namespace {

// Every table of datasets calls the parts of a name as the table of object classes does.
constexpr TextView kDatabaseColumn = c_fnObjectClassesDatabaseName;
constexpr TextView kOwnerColumn = c_fnObjectClassesOwner;
constexpr TextView kNameColumn = c_fnObjectClassesName;

HRESULT PutValues(ITable& table, const ColumnValues& values, IRowBuffer& row) {
  for (const auto& [column, value, ifRefused] : values) {
    if (value.IsEmpty()) continue;
    int32_t index = -1;
    RETURN_IF_FAILED(table.FindField(column, &index));
    if (index < 0) return kErrorFieldNotFound;
    const HRESULT result = row.put_Value(index, value);
    if (FAILED(result)) return ifRefused.value_or(result);
  }
  return S_OK;
}

std::optional<String> LiteralOf(const Variant& value) {
  if (value.IsNull()) return u"NULL";
  if (value.vt == VT_BSTR) return StringLiteral(TextOf(value));
  if (IsInteger(value)) return NumberToText(value.AsInt64());
  return std::nullopt;
}

}  // namespace

String SqlEquals(TextView column, int32_t value) { return Format(u"%s = %d", column, value); }

String SqlEquals(TextView column, TextView text) { return column + u" = " + StringLiteral(text); }

String SqlIn(TextView column, TextView ids) { return Format(u"%s IN (%s)", column, ids); }

String SqlAnd(std::initializer_list<TextView> terms) {
  String clause;
  for (const TextView term : terms) {
    if (!term.empty()) clause.append(clause.empty() ? u"" : u" AND ").append(term);
  }
  return clause;
}

Variant IdOrNull(int32_t id) { return id < 0 ? Variant::Null() : Variant(id); }

Variant TextIfAny(TextView text) { return text.empty() ? Variant() : Variant(text); }

Variant OptionalText(ITable& table, TextView column, TextView text) {
  if (!text.empty()) return Variant(String(text));
  int32_t index = -1;
  IFieldsPtr fields;
  IFieldPtr field;
  const bool takesNull =
      FAILED(table.FindField(column, &index)) || index < 0 || FAILED(table.get_Fields(&fields)) ||
      !fields || FAILED(fields->get_Field(index, &field)) || FlagOf(field, &IField::get_IsNullable);
  return takesNull ? Variant() : Variant(String());
}

Variant OwnerValue(ITable& table, TextView owner) {
  return OptionalText(table, kOwnerColumn, owner);
}

HRESULT CheckHasSystemTables(IWorkspace* workspace) {
  if (!workspace) return E_POINTER;
  VARIANT_BOOL isFolder = VARIANT_FALSE;
  RETURN_IF_FAILED(workspace->IsDirectory(&isFolder));
  return isFolder ? S_FALSE : S_OK;
}

SystemTable::SystemTable(IWorkspace* workspace, TextView baseName)
    : workspace_(workspace), schema_(workspace), syntax_(workspace), baseName_(baseName) {
  BString name;
  Note(schema_ ? schema_->GetSystemTableName(baseName, &name) : E_NOINTERFACE);
  name_ = name;
}

void SystemTable::Note(HRESULT result) {
  if (SUCCEEDED(status_) && FAILED(result)) status_ = result;
}

bool SystemTable::HasSyntax() {
  if (!syntax_) Note(E_NOINTERFACE);
  return SUCCEEDED(status_);
}

// ---- Text

String SystemTable::Column(TextView column) {
  BString qualified;
  if (HasSyntax()) Note(syntax_->QualifyColumnName(name_, column, &qualified));
  return qualified;
}

ColumnList SystemTable::Columns(std::initializer_list<TextView> columns) {
  ColumnList qualified;
  for (const TextView column : columns) qualified.push_back(Column(column));
  return qualified;
}

ColumnList SystemTable::NameColumns(std::initializer_list<TextView> others) {
  ColumnList columns = Columns({kDatabaseColumn, kOwnerColumn, kNameColumn});
  for (const TextView column : others) columns.push_back(Column(column));
  return columns;
}

String SystemTable::Upper(TextView expression) {
  if (SUCCEEDED(status_) && upperCaseFunction_.empty()) {
    Note(schema_->GetUpperCaseFunction(&upperCaseFunction_));
  }
  return Format(u"%s(%s)", upperCaseFunction_, expression);
}

String SystemTable::EqualsFolded(TextView column, TextView text) {
  return SqlEquals(Upper(column), ToUpper(text));
}

String SystemTable::IsNamed(TextView name, NameMatch match) {
  const auto term = [&](TextView column, TextView part) {
    return Equals(Column(column), part, match);
  };
  const NameParts parts = Parse(name);
  const bool hasOwner = !parts.owner.empty();
  const bool hasDatabase = hasOwner && !parts.database.empty();
  return SqlAnd({hasDatabase ? term(kDatabaseColumn, parts.database) : String(),
                 hasOwner ? term(kOwnerColumn, parts.owner) : String(),
                 term(kNameColumn, parts.table)});
}

String SystemTable::HasNameParts(TextView name, NameMatch match, MissingPart missing) {
  const auto optionalTerm = [&](TextView column, TextView part) -> String {
    if (!part.empty()) return Equals(Column(column), part, match);
    if (missing == MissingPart::kAnything) return {};
    return Column(column) + u" IS NULL";
  };
  const NameParts parts = Parse(name);
  return SqlAnd({Equals(Column(kNameColumn), parts.table, match),
                 optionalTerm(kOwnerColumn, parts.owner),
                 optionalTerm(kDatabaseColumn, parts.database)});
}

NameMatch SystemTable::CaselessMatch() {
  VARIANT_BOOL caseSensitive = VARIANT_TRUE;
  if (HasSyntax()) Note(syntax_->GetStringComparisonCase(&caseSensitive));
  return caseSensitive ? NameMatch::kFolded : NameMatch::kExact;
}

String SystemTable::Equals(TextView column, TextView text, NameMatch match) {
  return match == NameMatch::kFolded ? EqualsFolded(column, text) : SqlEquals(column, text);
}

NameParts SystemTable::Parse(TextView name) {
  NameParts parts;
  if (HasSyntax() && !name.empty()) {
    Note(syntax_->ParseTableName(name, &parts.database, &parts.owner, &parts.table));
  }
  return parts;
}

ColumnValues SystemTable::NameValues(TextView name, const ColumnValues& others) {
  const NameParts parts = Parse(name);
  ColumnValues values = {{kDatabaseColumn, TextIfAny(parts.database)},
                         {kOwnerColumn, TextIfAny(parts.owner)},
                         {kNameColumn, String(parts.table)}};
  values.insert(values.end(), others.begin(), others.end());
  return values;
}

HRESULT SystemTable::QualifiedName(const SystemRow& row, BSTR* name) const {
  RETURN_IF_FAILED(ClearOut(name));
  if (!syntax_) return E_NOINTERFACE;
  return syntax_->QualifyTableName(row.Text(kDatabaseColumn), row.Text(kOwnerColumn),
                                   row.Text(kNameColumn), name);
}

HRESULT SystemTable::AppendQualifiedName(const SystemRow& row, std::vector<String>& names) const {
  BString name;
  RETURN_IF_FAILED(QualifiedName(row, &name));
  names.emplace_back(name);
  return S_OK;
}

// ---- Reading

HRESULT SystemTable::Walk(const SystemQuery& query, const SystemRow::Visit& visit) {
  RETURN_IF_FAILED(status_);
  const IFeatureWorkspacePtr workspace(workspace_);
  if (!workspace) return E_NOINTERFACE;
  IQueryDefPtr definition;
  RETURN_IF_FAILED(workspace->CreateQueryDef(&definition));
  RETURN_IF_FAILED(definition->put_Tables(query.from.empty() ? name_ : query.from));
  RETURN_IF_FAILED(definition->put_SubFields(Join(query.columns, u", ")));
  RETURN_IF_FAILED(definition->put_WhereClause(query.where));

  ICursorPtr cursor;
  if (const HRESULT evaluated = definition->Evaluate(&cursor); FAILED(evaluated)) {
    const HRESULT result = query.ifRefused.value_or(evaluated);
    if (SUCCEEDED(result)) SetErrorInfo(0, nullptr);
    return result;
  }
  return SystemRow(query.columns).Walk(cursor, visit);
}

HRESULT SystemTable::SelectFirst(const SystemQuery& query, SystemRow& row) {
  HRESULT found = S_FALSE;
  RETURN_IF_FAILED(Walk(query, [&](const SystemRow& first) {
    row = first;
    found = S_OK;
    return kStopLoop;
  }));
  return found;
}

HRESULT SystemTable::SelectOnly(const SystemQuery& query, SystemRow& row) {
  HRESULT found = S_FALSE;
  RETURN_IF_FAILED(Walk(query, [&](const SystemRow& next) {
    if (found == S_OK) return E_FAIL;
    row = next;
    return found = S_OK;
  }));
  return found;
}

HRESULT SystemTable::HasRow(const SystemQuery& query) {
  SystemRow row;
  return SelectFirst(query, row);
}

HRESULT SystemTable::ListNames(TextView where, std::vector<String>& names,
                               std::vector<int32_t>* ids) {
  return Select({NameColumns({c_fnObjectClassesID}), where}, [&](const SystemRow& row) -> HRESULT {
    RETURN_IF_FAILED(AppendQualifiedName(row, names));
    if (ids) ids->push_back(row.Int(c_fnObjectClassesID));
    return S_OK;
  });
}

// ---- Writing

HRESULT SystemTable::Open(ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  RETURN_IF_FAILED(status_);
  const IFeatureWorkspacePtr workspace(workspace_);
  return workspace ? workspace->OpenTable(name_, table) : E_NOINTERFACE;
}

HRESULT SystemTable::Insert(const ColumnValues& values, int32_t* id) {
  ITablePtr table;
  RETURN_IF_FAILED(Open(&table));
  IRowBufferPtr buffer;
  RETURN_IF_FAILED(table->CreateRowBuffer(&buffer));
  RETURN_IF_FAILED(PutValues(*table, values, *buffer));
  ICursorPtr cursor;
  RETURN_IF_FAILED(table->Insert(VARIANT_FALSE, &cursor));
  Variant objectId;
  RETURN_IF_FAILED(cursor->InsertRow(buffer, &objectId));
  cursor.Reset();
  if (id) *id = objectId.AsInt32(-1);
  RefreshAfterWrite();
  return S_OK;
}

HRESULT SystemTable::Update(const ColumnValues& values, TextView where) {
  std::vector<String> assignments;
  for (const ColumnValue& each : values) {
    if (each.value.IsEmpty()) continue;
    const std::optional<String> literal = LiteralOf(each.value);
    if (!literal) return E_INVALIDARG;
    assignments.push_back(each.column + u" = " + *literal);
  }
  return Execute(Format(u"UPDATE %s SET %s WHERE %s", name_, Join(assignments, u", "), where));
}

HRESULT SystemTable::UpdateRow(const ColumnValues& values, TextView where) {
  ITablePtr table;
  RETURN_IF_FAILED(Open(&table));
  const IQueryFilterPtr filter = MakeQueryFilter(where);
  if (!filter) return REGDB_E_CLASSNOTREG;
  ICursorPtr cursor;
  RETURN_IF_FAILED(table->Update(filter, VARIANT_TRUE, &cursor));
  IRowPtr row;
  RETURN_IF_FAILED(cursor->NextRow(&row));
  if (!row) return S_FALSE;
  RETURN_IF_FAILED(PutValues(*table, values, *row));
  RETURN_IF_FAILED(cursor->UpdateRow(row));
  cursor.Reset();
  RefreshAfterWrite();
  return S_OK;
}

HRESULT SystemTable::Delete(TextView where) {
  return Execute(Format(u"DELETE FROM %s WHERE %s", name_, where));
}

HRESULT SystemTable::DeleteByID(TextView column, int32_t id) {
  return Delete(SqlEquals(Column(column), id));
}

HRESULT SystemTable::Execute(TextView statement) {
  RETURN_IF_FAILED(status_);
  RETURN_IF_FAILED(workspace_->ExecuteSQL(statement));
  RefreshAfterWrite();
  return S_OK;
}

void SystemTable::RefreshAfterWrite() {
  if (!deferRefresh_) RefreshCache();
}

void SystemTable::RefreshCache() {
  const IWorkspaceSchemaCacheImplPtr caches(workspace_);
  if (!caches) return;
  if (const auto table = CacheOfTable(baseName_)) caches->RefreshSchemaCache(*table);
}

}  // namespace morvath
