// Reading and writing the rows of a table.

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/rows/fields_subset.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/rows/shape_hold.h"
#include "morvath/model/values/clone.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/refusable_writes.h"
#include "morvath/objectclass/editing/rows_being_deleted.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/objectclass/rules/validation_errors.h"
#include "morvath/objectclass/schema/editor_tracking.h"
#include "morvath/objectclass/schema/relationship_lists.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/sqlite/ids_in_order.h"
#include "morvath/platform/sqlite/sql_tokens.h"
#include "morvath/storage/sqlite/cursors/insert_cursor.h"
#include "morvath/storage/sqlite/cursors/sqlite_cursor.h"
#include "morvath/storage/sqlite/cursors/update_cursor.h"
#include "morvath/storage/sqlite/editing/edit_journal.h"
#include "morvath/storage/sqlite/tables/recursive_walks.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"

namespace morvath::sqlite {
namespace {

/// The id that a clause of the form `<id field> = <whole number>` names, which is how a row
/// written by itself is asked for; nothing for any other clause. The field's name may be quoted.
std::optional<int64_t> RowIdNamedBy(TextView clause, const TableSchema& schema) {
  if (schema.idColumn < 0) return std::nullopt;
  const std::string text = ToUtf8(clause);
  const Tokens tokens = Tokenize(text);
  if (tokens.size() != 3 || !tokens[0].IsName() || !tokens[1].Is('=') ||
      tokens[2].kind != Token::Kind::kWord) {
    return std::nullopt;
  }
  if (IndexOfColumn(schema.columns, UnquoteName(FromUtf8(tokens[0].text))) != schema.idColumn) {
    return std::nullopt;
  }
  const std::string_view digits = tokens[2].text;
  int64_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (error != std::errc() || end != digits.data() + digits.size() || digits[0] == '-') {
    return std::nullopt;
  }
  return id;
}

/// Reads the filter's selection. When `bindsRowId`, a clause that names one row by its id becomes
/// a condition on the first parameter, which `rowId` is to fill, so that one statement serves every
/// row written by itself.
HRESULT ReadSelection(IQueryFilter* filter, const TableSchema& schema, bool bindsRowId,
                      Selection& selection, std::optional<int64_t>& rowId) {
  const Columns& columns = schema.columns;
  std::vector<std::string> instants;
  AddInstantColumnNames(columns, instants);
  const String where = TextOf(filter, &IQueryFilter::get_WhereClause);
  // A spatial filter's own conditions bind values of their own.
  if (bindsRowId && !ISpatialFilterPtr(filter)) rowId = RowIdNamedBy(where, schema);
  if (rowId) {
    selection.AddCondition(QuoteName(columns[schema.idColumn].name) + " = ?1");
  } else {
    RETURN_IF_FAILED(selection.AddWhereClause(where, instants));
  }
  if (const IQueryFilterDefinitionPtr clauses{filter}) {
    RETURN_IF_FAILED(
        selection.SetPrefixClause(TextOf(clauses, &IQueryFilterDefinition::get_PrefixClause)));
    RETURN_IF_FAILED(
        selection.AddPostfixClause(TextOf(clauses, &IQueryFilterDefinition::get_PostfixClause)));
  }
  RETURN_IF_FAILED(AddFilterDefinitions(filter, schema, selection));
  if (const IQueryFilterDefinition2Ptr paging{filter}) {
    int32_t offset = 0;
    int32_t count = -1;
    RETURN_IF_FAILED(paging->GetPagination(&offset, &count));
    selection.SetPage(offset, count);
  }
  if (const auto idSet = ObjectOf(IQueryFilterIDSetPtr(filter), &IQueryFilterIDSet::get_FIDSet)) {
    std::vector<int64_t> ids;
    RETURN_IF_FAILED(ReadAll(idSet, ids));
    selection.AddCondition(IdCondition(ids));
  }
  return S_OK;
}

/// Marks the columns that a select list names. False when it holds anything else.
bool MarkColumns(const Columns& columns, std::string_view list, std::vector<bool>& wanted) {
  wanted.assign(columns.size(), list.empty() || list == "*");
  if (list.empty() || list == "*") return true;
  for (const std::string_view item : SplitList(list)) {
    const Tokens tokens = Tokenize(item);
    if (item == "*" || (tokens.size() == 3 && item.ends_with(".*"))) {
      wanted.assign(columns.size(), true);
      continue;
    }
    const int32_t column = IndexOfColumn(columns, BareName(FromUtf8(item)));
    const bool isName = tokens.size() == 1 || EndOfColumnName(tokens, 0) == tokens.size();
    if (column < 0 || !isName) return false;
    wanted[column] = true;
  }
  return true;
}

/// Whether the filter asks for no more than its fields and its where clause: no spatial part, no
/// other clauses or definitions, no page, no set of ids and no spatial reference of its own.
bool AsksOnlyForFieldsAndClause(IQueryFilter* filter, TextView shapeField) {
  if (ISpatialFilterPtr(filter)) return false;
  if (const IQueryFilterDefinitionPtr clauses{filter}) {
    if (!TextOf(clauses, &IQueryFilterDefinition::get_PrefixClause).empty() ||
        !TextOf(clauses, &IQueryFilterDefinition::get_PostfixClause).empty() ||
        CountOf(ObjectOf(clauses, &IQueryFilterDefinition::get_FilterDefs)) > 0) {
      return false;
    }
  }
  if (const IQueryFilterDefinition2Ptr paging{filter}) {
    int32_t offset = 0;
    int32_t count = -1;
    if (FAILED(paging->GetPagination(&offset, &count)) || offset != 0 || count >= 0) return false;
  }
  if (ObjectOf(IQueryFilterIDSetPtr(filter), &IQueryFilterIDSet::get_FIDSet)) return false;
  ISpatialReferencePtr output;
  if (!shapeField.empty()) filter->get_OutputSpatialReference(shapeField, &output);
  return !output;
}

/// How many decimal digits end the text.
size_t TrailingDigits(TextView text) {
  size_t digits = 0;
  while (digits < text.size() && text[text.size() - 1 - digits] >= u'0' &&
         text[text.size() - 1 - digits] <= u'9') {
    ++digits;
  }
  return digits;
}

/// The id that follows `before` in `clause`, when nothing but the digits of a whole number that
/// surely fits does; nothing otherwise.
std::optional<int64_t> IdAfter(TextView clause, TextView before) {
  if (!clause.starts_with(before)) return std::nullopt;
  const TextView digits = clause.substr(before.size());
  if (digits.empty() || digits.size() > 18 || TrailingDigits(digits) != digits.size()) {
    return std::nullopt;
  }
  int64_t id = 0;
  for (const char16_t digit : digits) id = id * 10 + (digit - u'0');
  return id;
}

/// Whether two texts hold the same units. A store by id compares its fields' names with those of
/// the kept plan each time, and the units' own comparison goes one by one.
bool SameUnits(TextView a, TextView b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

/// Whether a row of these fields may lack a field that its write sets, the editor's stamp or what
/// the rules set: a row that carries only some of the class's fields, or one made for the fields as
/// they were before one was added or deleted. Such a row is written through one that holds every
/// field.
bool NeedsWholeRowWrite(FdbClass& table, IFields* fields) {
  if (!HaveSameFieldNames(fields, table.Fields().all)) return true;
  const IFieldsSubsetPtr subset(fields);
  const int32_t* map = nullptr;
  if (!subset || FAILED(subset->get_FieldMap(&map)) || !map) return false;
  return std::any_of(map, map + FieldCountOf(fields), [](int32_t record) { return record == -1; });
}

/// Tells of row after row whether it needs a whole-row write. The rows of a batch mostly share one
/// fields object, whose answer holds for each of them, so it is worked out once for each run of
/// rows that share one.
class WholeRowCheck {
 public:
  explicit WholeRowCheck(FdbClass& table) : table_(table) {}

  bool Needs(IRow* row) {
    const IFieldsPtr fields = ObjectOf(IRowBufferStatePtr(row), &IRowBufferState::get_RowFields);
    if (!fields || fields.Get() == fit_.Get()) return false;
    if (NeedsWholeRowWrite(table_, fields)) return true;
    fit_ = fields;
    return false;
  }

 private:
  FdbClass& table_;
  IFieldsPtr fit_;  // the fields of the last row that needs none
};

}  // namespace

HRESULT CopyChoosingRows(IQueryFilter* filter, TextView subFields, IQueryFilterPtr& copy) {
  copy = nullptr;
  const IClonePtr original(filter);
  if (!original) return E_NOINTERFACE;
  IClonePtr clone;
  RETURN_IF_FAILED(original->Clone(&clone));
  const IQueryFilterPtr chooser(clone);
  if (!chooser) return E_UNEXPECTED;
  RETURN_IF_FAILED(chooser->put_SubFields(subFields));
  if (const IQueryFilterDefinitionPtr clauses{chooser}) {
    RETURN_IF_FAILED(clauses->put_PrefixClause(u""));
    RETURN_IF_FAILED(clauses->put_PostfixClause(u""));
  }
  if (const IQueryFilterDefinition2Ptr paging{chooser}) {
    RETURN_IF_FAILED(paging->SetPagination(0, -1));
  }
  copy = chooser;
  return S_OK;
}

HRESULT SqliteTable::Plan(IQueryFilter* filter, Request& request) {
  RETURN_IF_FAILED(CheckExists());
  std::string subFields;
  if (filter) {
    RETURN_IF_FAILED(
        ReadSelection(filter, schema_, request.bindsRowId, request.selection, request.rowId));
    RETURN_IF_FAILED(AcceptClause(TextOf(filter, &IQueryFilter::get_SubFields), subFields));
  }
  std::vector<bool> wanted;
  if (!MarkColumns(schema_.columns, subFields, wanted)) {
    request.expressions = std::move(subFields);
    return S_OK;
  }
  if (schema_.idColumn >= 0 && request.selection.KeepsRowsApart()) wanted[schema_.idColumn] = true;
  request.sources.reserve(wanted.size());
  for (int32_t i = 0; i < std::ssize(wanted); ++i) {
    if (wanted[i]) request.sources.push_back({schema_.columns[i], i});
  }
  return S_OK;
}

std::unique_ptr<RowWriter> SqliteTable::MakeWriter() {
  return std::make_unique<RowWriter>(Db(), schema_);
}

std::shared_ptr<WriterShelf> SqliteTable::Writers() {
  if (!writers_) writers_ = std::make_shared<WriterShelf>();
  return writers_;
}

std::unique_ptr<LentWriter> SqliteTable::LendWriter(WriterShelf& shelf) {
  std::unique_ptr<LentWriter> lent = shelf.Take();
  return lent ? std::move(lent) : std::make_unique<LentWriter>(MakeWriter());
}

HRESULT SqliteTable::CheckWritable() const {
  RETURN_IF_FAILED(CheckExists());
  return schema_.hasRowIds ? S_OK : Refuse(kErrorNotSupported, ITable::kId);
}

RowShape SqliteTable::WholeRowShape() {
  const FieldCache& fields = Fields();
  return {Identity().instanceClassId,
          this,
          fields.all,
          {fields.oid.index, fields.shape.index, fields.areaIndex, fields.lengthIndex},
          this,
          true};
}

RowShape SqliteTable::ShapeOf(const Request& request) {
  RowShape shape = WholeRowShape();
  shape.whole = !request.projectsShapes;
  if (request.sources.size() == schema_.columns.size()) return shape;
  std::vector<int32_t> recordOfField(schema_.columns.size(), -1);
  int32_t record = 0;
  for (const auto& source : request.sources) recordOfField[source.field] = record++;
  shape.fields = MakeFieldsSubset(shape.fields, std::move(recordOfField));
  shape.whole = false;
  return shape;
}

std::string SqliteTable::SelectList(const Request& request) const {
  std::string list = request.expressions;
  for (const auto& source : request.sources) AppendItem(list, QuoteName(source.column.name));
  return list;
}

std::string SqliteTable::From(const Request& request) const {
  return request.from.empty() ? RowSource() : request.from;
}

// The field of ids is the row id itself, so a select that holds it needs no column more.
int SqliteTable::IdSource(const Request& request) const {
  if (schema_.idColumn < 0 || !request.expressions.empty()) return -1;
  const auto ids = std::ranges::find(request.sources, schema_.idColumn, &ReadCursor::Source::field);
  return ids == request.sources.end() ? -1 : static_cast<int>(ids - request.sources.begin());
}

std::string SqliteTable::IdListOf(const Request& request) const {
  return SelectList(request) + (IdSource(request) < 0 ? ", _rowid_" : "");
}

std::string SqliteTable::FetchById(const Request& request) const {
  return FetchById(IdListOf(request), From(request));
}

std::string SqliteTable::FetchById(std::string_view idList, std::string_view from) {
  std::string select = "SELECT ";
  select.append(idList).append(" FROM ").append(from).append(" WHERE _rowid_ = ?");
  return select;
}

std::string SqliteTable::QualifiedIdListOf(const Request& request) const {
  const std::string table = QuoteName(schema_.name);
  std::string list;
  for (const auto& source : request.sources) {
    AppendItem(list, table + "." + QuoteName(source.column.name));
  }
  if (IdSource(request) < 0) AppendItem(list, table + "._rowid_");
  return list;
}

// The ids come first, so that the rows follow their order. Each column is named after its table,
// since the table of ids has columns of its own.
std::string SqliteTable::FromIdsInOrder() const {
  const std::string table = QuoteName(schema_.name);
  const std::string ids = QuoteName(schema_.name + u"$ids");
  return std::string(kIdsInOrderTable) + "(?1) AS " + ids + " CROSS JOIN " + table + " ON " +
         table + "._rowid_ = " + ids + ".id";
}

const SqliteTable::QueryText& SqliteTable::IdsInOrderStatementsOf(const Request& request) {
  const auto sameFields = [&](const std::vector<int32_t>& fields) {
    return std::ranges::equal(fields, request.sources, {}, {}, &ReadCursor::Source::field);
  };
  if (idsInOrderText_ && idsInOrderText_->table == schema_.name &&
      sameFields(idsInOrderText_->fields)) {
    return idsInOrderText_->text;
  }
  IdsInOrderText made{{}, schema_.name, {}};
  for (const auto& source : request.sources) made.fields.push_back(source.field);
  const std::string list = QualifiedIdListOf(request);
  made.text = {request.selection.Select(list, FromIdsInOrder()),
               std::make_shared<const std::string>(FetchById(list, From(request))),
               IdSource(request)};
  return idsInOrderText_.emplace(std::move(made)).text;
}

SqliteTable::QueryText SqliteTable::StatementsOf(const Request& request) {
  if (!request.idsInOrder.empty()) return IdsInOrderStatementsOf(request);
  const std::string from = From(request);
  if (!schema_.hasRowIds || !request.selection.KeepsRowsApart()) {
    return {request.selection.Select(SelectList(request), from), nullptr};
  }
  const std::string list = IdListOf(request);
  return {request.selection.Select(list, from),
          std::make_shared<const std::string>(FetchById(list, from)), IdSource(request)};
}

HRESULT SqliteTable::RunQuery(const Request& request, ReadCursor& cursor,
                              const std::function<HRESULT(Statement&)>& bind) {
  if (!request.idsInOrder.empty()) {
    return RunQuery(request, IdsInOrderStatementsOf(request), request.rowId, cursor, bind);
  }
  return RunQuery(request, StatementsOf(request), request.rowId, cursor, bind);
}

HRESULT SqliteTable::RunQuery(const Request& request, const QueryText& text,
                              std::optional<int64_t> rowId, ReadCursor& cursor,
                              const std::function<HRESULT(Statement&)>& bind, Statement prepared) {
  Statement query;
  if (!request.idsInOrder.empty()) {
    const auto readIdsInOrder = [&] {
      RETURN_IF_FAILED(Db().Prepare(text.select, query));
      RETURN_IF_FAILED(BindIdsToRead(request, query, cursor));
      if (bind) RETURN_IF_FAILED(bind(query));
      return cursor.Reader().Open(std::move(query), text.fetchById, text.idColumn);
    };
    const HRESULT result = readIdsInOrder();
    if (result != kErrorInvalidSql) return result;
    // A table or view of the file's own may have the name of the table of ids and hide it, and the
    // statement then can't be made. The ids are read through a condition on the rows instead, as
    // any other search reads them. Any other failure, such as that of a damaged tree, is the
    // search's.
    SetErrorInfo(0, nullptr);
    Request general = request;
    general.idsInOrder.clear();
    general.selection.AddCondition("_rowid_ IN (" + request.idsInOrder + ")");
    return RunQuery(general, StatementsOf(general), rowId, cursor, bind);
  }
  if (prepared) {
    query = std::move(prepared);
  } else {
    RETURN_IF_FAILED(Db().PointAtGivenClause(request.selection, Db().Prepare(text.select, query)));
  }
  const int firstReal = rowId ? 2 : 1;
  if (rowId) query.BindInteger(1, *rowId);
  for (size_t i = 0; i < request.parameters.size(); ++i) {
    query.BindReal(static_cast<int>(i) + firstReal, request.parameters[i]);
  }
  if (bind) RETURN_IF_FAILED(bind(query));
  return cursor.Reader().Open(std::move(query), text.fetchById, text.idColumn);
}

// The ids are gathered as the query starts, and the cursor keeps their query for as long as it may
// run again.
HRESULT SqliteTable::BindIdsToRead(const Request& request, Statement& query, ReadCursor& cursor) {
  if (!request.selection.ChoosesEveryRow()) return E_UNEXPECTED;
  Statement source;
  RETURN_IF_FAILED(Db().Prepare(request.idsGathered, source));
  for (size_t i = 0; i < request.parameters.size(); ++i) {
    source.BindReal(static_cast<int>(i) + 2, request.parameters[i]);
  }
  auto ids = std::make_shared<IdsInOrder>(std::move(source));
  BindIdsInOrder(query, 1, *ids);
  cursor.KeepAlive(std::move(ids));
  return S_OK;
}

// ---- Reading

HRESULT SqliteTable::SearchBasic(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  Request request{.readsRows = true};
  RETURN_IF_FAILED(Plan(filter, request));
  if (!request.expressions.empty()) {
    return OpenQueryCursor(*workspace_, {request.expressions, RowSource(), request.selection},
                           recycling, cursor);
  }
  const auto opened =
      MakeObject<ReadCursor>(*workspace_, ShapeOf(request), request.sources, recycling);
  if (request.shapeFilter) opened->FilterShapes(request.shapeFilter, request.shapeSource);
  RETURN_IF_FAILED(RunQuery(request, *opened));
  return Answer(cursor, opened);
}

// A spatial filter tests the shapes as the source has them: the spatial index knows the table's
// shapes as they are now.
HRESULT SqliteTable::SearchSource(IQueryFilter* filter, VARIANT_BOOL recycling,
                                  const std::string& source, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  Request request{.from = source};
  RETURN_IF_FAILED(Plan(filter, request));
  if (!request.expressions.empty()) return Refuse(kErrorCursorInvalidOperation, ITable::kId);
  // The rows are not the class's rows as they stand: none is taken from the class's pool, where
  // the row may wait with its changes or its delete, nor goes into it.
  RowShape shape = ShapeOf(request);
  shape.whole = false;
  const auto opened =
      MakeObject<ReadCursor>(*workspace_, std::move(shape), request.sources, recycling);
  RETURN_IF_FAILED(RunQuery(request, *opened));
  return Answer(cursor, opened);
}

struct SqliteTable::FetchPlan {
  std::vector<ReadCursor::Source> sources;
  std::string text;
  /// Prepared on the first fetch, and again once the connection has been opened anew.
  Statement statement;
  /// Set while a fetch reads with `statement`: a fetch that the making of the row leads to
  /// prepares one of its own.
  bool reading = false;
  /// The values of the row being read.
  std::vector<StoredValue> values;
};

HRESULT SqliteTable::PlanFetchById(std::shared_ptr<FetchPlan>& plan) {
  if (fetchById_) {
    RETURN_IF_FAILED(CheckExists());
    plan = fetchById_;
    return S_OK;
  }
  Request request;
  RETURN_IF_FAILED(Plan(nullptr, request));
  auto made = std::make_shared<FetchPlan>();
  made->text = FetchById(request);
  made->sources = std::move(request.sources);
  fetchById_ = made;
  plan = std::move(made);
  return S_OK;
}

HRESULT SqliteTable::GetRowBasic(int64_t oid, IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  if (schema_.idColumn < 0) return Refuse(kErrorTableNoObjectIdField, ITable::kId);
  std::shared_ptr<FetchPlan> plan;
  RETURN_IF_FAILED(PlanFetchById(plan));
  if (!plan->reading) return FetchWithKeptStatement(*plan, oid, row);

  Statement query;
  RETURN_IF_FAILED(Db().Prepare(plan->text, query));
  query.BindInteger(1, oid);
  const auto cursor = MakeObject<ReadCursor>(*workspace_, WholeRowShape(), plan->sources, false);
  RETURN_IF_FAILED(cursor->Reader().Open(std::move(query)));
  const HRESULT result = cursor->NextRow(row);
  return result == S_FALSE ? kErrorRowNotFound : result;
}

// The id is the table's integer key, so the first step finds the row or finds none, and the
// statement needs no step to its end. It is reset as soon as the values are in the row, before
// anything else can run on the connection.
HRESULT SqliteTable::FetchWithKeptStatement(FetchPlan& plan, int64_t oid, IRow** row) {
  Statement& fetch = plan.statement;
  if (!fetch || !fetch.IsOfOpenConnection()) {
    fetch = {};
    RETURN_IF_FAILED(Db().Prepare(plan.text, fetch));
  }
  fetch.BindInteger(1, oid);
  const HRESULT found = fetch.Step();
  if (found != S_OK) return FAILED(found) ? found : kErrorRowNotFound;

  const RowShape shape = WholeRowShape();
  std::vector<StoredValue>& values = plan.values;
  values.resize(plan.sources.size());
  for (size_t i = 0; i < values.size(); ++i) values[i] = fetch.Column(static_cast<int>(i));
  IRowPtr read;
  plan.reading = true;
  const HRESULT result = ReadCursor::ReadRow(shape, plan.sources, values, read);
  plan.reading = false;
  fetch.Reset();
  RETURN_IF_FAILED(result);
  ReadCursor::PoolWhenPooling(shape, read);
  return Answer(row, read);
}

// SQLite takes a list of any length, so no selection set is needed.
HRESULT SqliteTable::GetRowsFromDatabase(const VARIANT& oids, VARIANT_BOOL recycling,
                                         ISpatialReference* spatialReference, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  if (oids.vt != (VT_ARRAY | VT_I4) && oids.vt != (VT_ARRAY | VT_I8)) return E_INVALIDARG;
  if (schema_.idColumn < 0) return Refuse(kErrorTableNoObjectIdField, ITable::kId);
  const IQueryFilterPtr filter = MakeQueryFilter(
      FromUtf8(oids.vt == (VT_ARRAY | VT_I4) ? IdCondition(ElementsOf<int32_t>(oids))
                                             : IdCondition(ElementsOf<int64_t>(oids))));
  if (!filter) return REGDB_E_CLASSNOTREG;
  RETURN_IF_FAILED(filter->putref_OutputSpatialReference(Fields().shape.name, spatialReference));
  return Search(filter, recycling, cursor);
}

HRESULT SqliteTable::RowCountBasic(IQueryFilter* filter, int64_t* count) {
  RETURN_IF_FAILED(ClearOut(count));
  Request request;
  RETURN_IF_FAILED(Plan(filter, request));
  const Selection& selection = request.selection;
  const std::string table = RowSource();
  const std::string query =
      selection.IsOnlyCondition()
          ? selection.Select("count(*)", table)
          : "SELECT count(*) FROM (" + selection.Select(SelectList(request), table) + ")";
  return Db().PointAtGivenClause(selection, Db().QueryInteger(query, *count));
}

// ---- Writing

HRESULT SqliteTable::CreateRowBuffer(IRowBuffer** buffer) {
  RETURN_IF_FAILED(ClearOut(buffer));
  const RowShape shape = WholeRowShape();
  IRowPtr row;
  RETURN_IF_FAILED(CreateRowObject(shape.rowClassId, this, shape.fields, shape.indexes, &row));
  RETURN_IF_FAILED(SetupRowBuffer(row));
  if (const IRowSubtypesPtr defaults{row}; defaults && !IsPlain()) {
    RETURN_IF_FAILED(defaults->InitDefaultValues());
  }
  return Answer(buffer, row);
}

HRESULT SqliteTable::InsertBasic(VARIANT_BOOL useBuffering, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  RETURN_IF_FAILED(CheckWritable());
  // The cursor stamps its rows with the editor and the time of its opening.
  RETURN_IF_FAILED(CacheEditorTrackingInfo());
  const auto opened =
      MakeObject<InsertCursor>(*workspace_, WholeRowShape(), useBuffering, MakeWriter(),
                               &waitingIdsUpTo_, [this] { return MakeWriter(); });
  RETURN_IF_FAILED(opened->Start());
  return Answer(cursor, opened);
}

HRESULT SqliteTable::ReserveWaitingId(int64_t& id) {
  const Database& database = Db();
  const bool nothingWritten = waitingIdsUpTo_ > 0 &&
                              database.TotalChangedRowCount() == waitingIdsSeen_.changedRows &&
                              database.TransactionEnds() == waitingIdsSeen_.transactionEnds;
  int64_t next = waitingIdsUpTo_ + 1;
  if (!nothingWritten) {
    int64_t unused = 0;
    RETURN_IF_FAILED(NextUnusedId(Db(), schema_, unused));
    next = std::max(next, unused);
  }
  waitingIdsUpTo_ = id = next;
  waitingIdsSeen_ = {database.TotalChangedRowCount(), database.TransactionEnds()};
  return S_OK;
}

HRESULT SqliteTable::CreateRowDeferred(IRow** row) {
  RETURN_IF_FAILED(ClearOut(row));
  if (!EditState().beingEdited || !Journal() || schema_.idColumn < 0) return S_FALSE;
  RETURN_IF_FAILED(EditState().CheckUpdateEnvironment());
  RETURN_IF_FAILED(CheckWritable());
  IRowBufferPtr buffer;
  RETURN_IF_FAILED(CreateRowBuffer(&buffer));
  const IRowBufferImplPtr values(buffer);
  const IRowBufferChangeMarksPtr marks(buffer);
  const IRowBufferStatePtr state(buffer);
  const IRowPtr created(buffer);
  if (!values || !marks || !state || !created) return E_NOINTERFACE;

  int64_t id = 0;
  RETURN_IF_FAILED(ReserveWaitingId(id));
  RETURN_IF_FAILED(values->put_InternalObjectID(id));
  // As the insert cursor gives a row its global id: not marked as set, so that it is kept.
  if (const int32_t globalId = Fields().globalId.index; globalId >= 0) {
    RETURN_IF_FAILED(values->put_InternalGlobalID(globalId, GuidToText(NewGuid())));
    RETURN_IF_FAILED(marks->put_FieldChanged(globalId, VARIANT_FALSE));
  }
  RETURN_IF_FAILED(AddToObjectPool(created));
  RETURN_IF_FAILED(state->put_NeedsStore(VARIANT_TRUE));
  if (const HRESULT queued = WriteNewRowNeedsCreation(created); FAILED(queued)) {
    // The caller is told that no row was made, so the flush that this row started and that failed
    // must leave it neither to a later flush nor, where it got as far, in storage. Its id stays
    // spent, above those of the rows that still wait.
    if (Pending().WithdrawNew(created) == S_FALSE) RemoveRowEx(created);
    RemoveFromObjectPool(created);
    return queued;
  }
  return Answer(row, created);
}

struct SqliteTable::UpdatePlan {
  Request request{.readsRows = true, .bindsRowId = true};
  /// The request's sources, which the plan's cursors share.
  std::shared_ptr<const std::vector<ReadCursor::Source>> sources;
  /// Without its table, which a plan that the table keeps must not hold.
  RowShape shape;
  QueryText text;
  /// Kept plans only: the filter's fields, and its clause up to the id.
  String subFields;
  String beforeId;
  /// Kept plans of a table with row ids only: the clause names the row by the table's key, so the
  /// query gives one row at most.
  bool oneRowAtMost = false;
};

bool SqliteTable::KeptPlanServesRowFilter(IQueryFilter* filter, std::optional<int64_t>& rowId) {
  const RowByIdFilter& own = FilterOfRowBeingWritten();
  if (!filter || filter != own.filter || own.id < 0 || !updateById_) return false;
  // The kept plan was made for a clause "<id field> = <digits>" with these fields, and the class
  // made its filter so.
  const TextView idField = own.idField;
  const TextView beforeId = updateById_->beforeId;
  if (!SameUnits(updateById_->subFields, own.subFields) || beforeId.size() != idField.size() + 3 ||
      !SameUnits(beforeId.substr(0, idField.size()), idField) || !beforeId.ends_with(u" = ")) {
    return false;
  }
  rowId = own.id;
  return true;
}

HRESULT SqliteTable::PlanUpdate(IQueryFilter* filter, std::shared_ptr<const UpdatePlan>& plan,
                                std::optional<int64_t>& rowId) {
  if (KeptPlanServesRowFilter(filter, rowId)) {
    plan = updateById_;
    return S_OK;
  }
  const bool keepable = filter && AsksOnlyForFieldsAndClause(filter, Fields().shape.name);
  const String subFields = keepable ? TextOf(filter, &IQueryFilter::get_SubFields) : String();
  const String where = keepable ? TextOf(filter, &IQueryFilter::get_WhereClause) : String();
  if (keepable && updateById_ && updateById_->subFields == subFields) {
    rowId = IdAfter(where, updateById_->beforeId);
    if (rowId) {
      plan = updateById_;
      return S_OK;
    }
  }

  auto made = std::make_shared<UpdatePlan>();
  RETURN_IF_FAILED(Plan(filter, made->request));
  made->sources = std::make_shared<const std::vector<ReadCursor::Source>>(made->request.sources);
  made->shape = ShapeOf(made->request);
  made->shape.table = nullptr;
  made->text = StatementsOf(made->request);
  rowId = made->request.rowId;
  if (keepable && rowId && made->request.expressions.empty()) {
    const size_t digits = TrailingDigits(where);
    if (IdAfter(TextView(where).substr(where.size() - digits), u"") == rowId) {
      made->subFields = subFields;
      made->beforeId = String(TextView(where).substr(0, where.size() - digits));
      made->oneRowAtMost = schema_.hasRowIds && made->request.from.empty();
      updateById_ = made;
    }
  }
  plan = std::move(made);
  return S_OK;
}

HRESULT SqliteTable::UpdateBasic(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  RETURN_IF_FAILED(CheckWritable());
  RETURN_IF_FAILED(CacheEditorTrackingInfo());
  std::shared_ptr<const UpdatePlan> plan;
  std::optional<int64_t> rowId;
  RETURN_IF_FAILED(PlanUpdate(filter, plan, rowId));
  const Request& request = plan->request;
  if (!request.expressions.empty() || !request.selection.KeepsRowsApart()) {
    return Refuse(kErrorCursorInvalidOperation, ITable::kId);
  }
  // The kept plan's query binds nothing but the row's id, and the cursor that ran it last left it
  // with the writer, as this one leaves it for the next.
  const bool kept = plan == updateById_;
  if (kept && !request.shapeFilter && spareUpdate_ &&
      spareUpdate_->CanServeAgain(plan->sources, recycling != VARIANT_FALSE)) {
    return OpenSpareUpdateCursor(*plan, rowId, cursor);
  }
  RowShape shape = plan->shape;
  shape.table = this;
  std::shared_ptr<WriterShelf> shelf = Writers();
  std::unique_ptr<LentWriter> lent = LendWriter(*shelf);
  Statement query = kept ? lent->TakeSpareQuery(plan->text.select) : Statement();
  const auto opened = MakeObject<UpdateCursor>(*workspace_, std::move(shape), plan->sources,
                                               recycling, std::move(shelf), std::move(lent));
  if (request.shapeFilter) opened->FilterShapes(request.shapeFilter, request.shapeSource);
  if (kept) opened->Reader().KeepEndedQuery();
  // The spare in use stays the caller's, and one that can't serve this plan gives way.
  if (kept && !request.shapeFilter && (!spareUpdate_ || spareUpdate_->IsHeldExactly(1))) {
    LetGoOfSpareUpdateCursor();
    opened->BecomeSpare();
    spareUpdate_ = opened;
  }
  RETURN_IF_FAILED(RunQuery(request, plan->text, rowId, *opened, {}, std::move(query)));
  if (plan->oneRowAtMost) opened->Reader().GivesOneRowAtMost();
  RETURN_IF_FAILED(opened->Start());
  return Answer(cursor, opened);
}

HRESULT SqliteTable::OpenSpareUpdateCursor(const UpdatePlan& plan, std::optional<int64_t> rowId,
                                           ICursor** cursor) {
  const ComPtr<UpdateCursor> opened = spareUpdate_;
  Statement query = opened->Lent().TakeSpareQuery(plan.text.select);
  opened->ServeAgain(this);
  RETURN_IF_FAILED(RunQuery(plan.request, plan.text, rowId, *opened, {}, std::move(query)));
  if (plan.oneRowAtMost) opened->Reader().GivesOneRowAtMost();
  RETURN_IF_FAILED(opened->Start());
  return Answer(cursor, opened);
}

HRESULT SqliteTable::ReadObjectIds(IQueryFilter* filter, std::vector<int64_t>& ids) {
  IQueryFilterPtr onlyIds = MakeQueryFilter();
  if (filter) {
    IClonePtr copy;
    RETURN_IF_FAILED(IClonePtr(filter)->Clone(&copy));
    onlyIds = IQueryFilterPtr(copy);
  }
  if (!onlyIds) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(onlyIds->put_SubFields(FromUtf8(QuoteName(Fields().oid.name))));
  ICursorPtr cursor;
  RETURN_IF_FAILED(Search(onlyIds, VARIANT_TRUE, &cursor));
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    int64_t id = -1;
    RETURN_IF_FAILED(row->get_OID(&id));
    ids.push_back(id);
    return S_OK;
  });
}

HRESULT SqliteTable::DeleteSearchedRowsBasic(IQueryFilter* filter) {
  RETURN_IF_FAILED(CheckWritable());
  Request request;
  RETURN_IF_FAILED(Plan(filter, request));
  const Selection& selection = request.selection;
  if (!selection.KeepsRowsApart()) return Refuse(kErrorCursorInvalidOperation, ITable::kId);

  const std::string table = QuoteName(schema_.name);
  EditJournal* journal = Db().Journal();
  const uint64_t forgetting = journal ? journal->ForgettingWrites() : 0;
  if (journal) {
    RETURN_IF_FAILED(Db().PointAtGivenClause(
        selection, journal->NoteBeforeAll(schema_.name, selection.Select("_rowid_", table))));
  }
  const HRESULT deleted = Db().PointAtGivenClause(
      selection,
      Db().Execute("DELETE FROM " + table +
                   (selection.IsOnlyCondition()
                        ? selection.Where()
                        : " WHERE _rowid_ IN (" + selection.Select("_rowid_", table) + ")")));
  // One statement, which storage refuses whole; one that found nothing to delete wrote nothing
  // either.
  if (journal && (FAILED(deleted) || Db().ChangedRowCount() == 0)) {
    journal->NoteRefused(forgetting);
  } else if (journal) {
    journal->NoteWritten(forgetting);
  }
  return deleted;
}

HRESULT SqliteTable::DeleteSearchedRowsInBatch(IQueryFilter* filter) {
  return DeleteSearchedRowsBasic(filter);
}

namespace {

/// Whether deleting rows of the class takes relationships along: the rows of a relationship class
/// that has a table of its own, or the keys that a simple class's destinations hold of its rows. A
/// simple class's relationships that rows of the class hold go with those rows.
bool DeletionTakesRelationships(const FdbClass& table) {
  const String& name = table.Identity().name;
  for (const IRelationshipClassPtr& relationshipClass : table.Relationships().Existing()) {
    const bool hasTable = FlagOf(relationshipClass, &IRelationshipClass::get_IsAttributed) ||
                          ValueOf(relationshipClass, &IRelationshipClass::get_Cardinality) ==
                              qeltRelCardinalityManyToMany;
    const IRelationshipClassImpl2Ptr named(relationshipClass);
    if (hasTable || !named ||
        EqualsNoCase(TextOf(named, &IRelationshipClassImpl2::get_OriginClassName), name)) {
      return true;
    }
  }
  return false;
}

}  // namespace

HRESULT SqliteTable::DeleteSearchedRows(IQueryFilter* filter) {
  RETURN_IF_FAILED(EditState().CheckUpdateEnvironment());
  // Within a write that may still be refused the deletion goes with the write, as an insert made at
  // once does: the write's step begins before the deletion's own work, which then lies within it,
  // so that a refusal takes back the deletion and all that its listeners wrote meanwhile.
  RETURN_IF_FAILED(RefusableWrite::BeginStepsOver(static_cast<IWorkspace*>(workspace_.Get())));
  if (!Capabilities().storeMethodRequired && !ObjectPoolingEnabled() &&
      !DeletionTakesRelationships(*this)) {
    bool recordsErrors = false;
    RETURN_IF_FAILED(ValidationErrors().WritesErrors(true, recordsErrors));
    if (!recordsErrors) return DeleteSearchedRowsBasic(filter);
    // The errors that batch rules recorded for the rows go with them, and stay when storage
    // refuses the deletion: an error table that pools its rows queues their deletes, which go
    // with the refusal as what a refused write queued does, and the operations undone that the
    // deletion's notes forgot can be redone again. The stores that wait elsewhere are written
    // first, on their own, so that a refused deletion, which takes back what the other classes
    // queued, takes back nothing older than itself.
    std::optional<RefusableWrite> refusable;
    if (workspace_->SomeClassPoolsRows()) {
      RETURN_IF_FAILED(workspace_->FlushPendingRows());
      refusable.emplace(static_cast<IWorkspace*>(workspace_.Get()),
                        static_cast<ITransactionRollbackImpl*>(workspace_.Get()));
    }
    const HRESULT deleted = WriteAtomically(Db(), [&] {
      std::vector<int64_t> ids;
      RETURN_IF_FAILED(ReadObjectIds(filter, ids));
      RETURN_IF_FAILED(ValidationErrors().DeleteErrorFeaturesBySourceObjectIds(ids));
      return DeleteSearchedRowsBasic(filter);
    });
    if (refusable) refusable->End(deleted);
    if (FAILED(deleted) && refusable) workspace_->ForgetRowsOfRollback(true);
    return deleted;
  }
  // Others have a stake in these rows, or relationships go with them, so each deletes itself. The
  // stores that wait are written first, on their own, those of the classes of the parts and of the
  // relationships too: written by a search within the deletion, a refused deletion would take them
  // back with it, after the rows had forgotten them.
  RETURN_IF_FAILED(workspace_->FlushPendingRows());
  // In an edit session and in update mode the deletes wait to be written, which no rollback takes
  // back: a row refused after others had deleted themselves would leave theirs to be written, so
  // would the keys that their relationships cleared in another class that is updated, and a full
  // spatial cache would have let go of them. Wherever a class of the workspace pools its rows, they
  // go as one set, whose events all come before any of them is deleted.
  const bool asOneSet = workspace_->SomeClassPoolsRows();
  // A refused deletion takes back what was queued within it as a refused write does: the rows that
  // the rows' listeners stored, which the caller may still hold, say again what storage holds.
  std::optional<RefusableWrite> refusable;
  if (asOneSet) {
    refusable.emplace(static_cast<IWorkspace*>(workspace_.Get()),
                      static_cast<ITransactionRollbackImpl*>(workspace_.Get()));
  }
  const HRESULT deleted = WriteAtomically(Db(), [&] {
    ICursorPtr cursor;
    RETURN_IF_FAILED(Search(filter, VARIANT_FALSE, &cursor));
    if (!asOneSet) return ForEachRow(cursor, [](IRow* row) { return row->Delete(); });
    const ISetPtr rows = MakeSet();
    if (!rows) return E_OUTOFMEMORY;
    RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) { return rows->Add(row); }));
    return DeleteRows(rows);
  });
  // What the rows' events and listeners queued meanwhile, in any class, goes with the deletion, as
  // storage took back what they wrote.
  if (refusable) refusable->End(deleted);
  if (FAILED(deleted) && asOneSet) workspace_->ForgetRowsOfRollback(true);
  return deleted;
}

HRESULT SqliteTable::Truncate() {
  RETURN_IF_FAILED(CheckCanBeChanged());
  // Emptied by a listener of a write that may still be refused, the table goes with the write, as
  // a searched deletion does: a refusal takes the rows back.
  RETURN_IF_FAILED(RefusableWrite::BeginStepsOver(static_cast<IWorkspace*>(workspace_.Get())));
  RETURN_IF_FAILED(Pending().FlushChanges());
  // Those who empty a table, as a feature cache does, try again after pauses of their own when
  // another process is writing.
  RETURN_IF_FAILED(Db().WithoutWaiting([&] {
    // The errors that batch rules recorded for the rows go with them.
    return WriteAtomically(Db(), [&] {
      RETURN_IF_FAILED(DeleteSearchedRowsBasic(nullptr));
      const HRESULT cleared = ValidationErrors().DeleteErrorFeaturesByTable();
      return FAILED(cleared) ? cleared : S_OK;
    });
  }));
  // The rows that the pool and the spatial cache hold are gone, without events to tell them. A
  // rollback that takes the emptying back gives the pool back the rows that it held.
  Pool().NoteLetGoInTransaction();
  Pool().NoteEveryRowDeletedWhileUpdating();
  return DatabaseStateChanged();
}

// One statement copies the rows of a whole batch into the session's journal, where a copy for each
// row would cost about as much as the write itself. A row without changes writes nothing, and so is
// not noted.
HRESULT SqliteTable::NoteBatchInJournal(const std::vector<BatchRow>& batch, RowWriter& writer) {
  EditJournal* journal = Db().Journal();
  if (!journal) return S_OK;
  std::vector<int64_t> ids;
  ids.reserve(batch.size());
  for (const BatchRow& entry : batch) {
    if (entry.writes) ids.push_back(entry.id);
  }
  RETURN_IF_FAILED(journal->NoteBeforeEach(schema_.name, ids));
  writer.TakeNotedRows(std::move(ids));
  return S_OK;
}

// The batch is committed before an earlier release's loss is told, which fails the flush though
// everything that waited is written.
HRESULT SqliteTable::FlushUpdates() {
  RETURN_IF_FAILED(WritePendingUpdates());
  RETURN_IF_FAILED(Db().Flush());
  return TellUpdatesDroppedOnRelease();
}

// While the class pools rows that a trigger of any table may delete, the workspace has them noted.
HRESULT SqliteTable::StartUpdating() {
  const HRESULT started = FdbClass::StartUpdating();
  workspace_->FollowTriggeredDeletions();
  return started;
}

HRESULT SqliteTable::StopUpdating() {
  const HRESULT stopped = FdbClass::StopUpdating();
  workspace_->FollowTriggeredDeletions();
  return stopped;
}

HRESULT SqliteTable::FillCache(IEnvelope* extent, ITrackCancel* trackCancel) {
  const HRESULT filled = FdbClass::FillCache(extent, trackCancel);
  workspace_->FollowTriggeredDeletions();
  return filled;
}

HRESULT SqliteTable::EmptyCache() {
  const HRESULT emptied = FdbClass::EmptyCache();
  workspace_->FollowTriggeredDeletions();
  return emptied;
}

HRESULT SqliteTable::SuspendCache() {
  const HRESULT suspended = FdbClass::SuspendCache();
  workspace_->FollowTriggeredDeletions();
  return suspended;
}

HRESULT SqliteTable::ResumeCache() {
  const HRESULT resumed = FdbClass::ResumeCache();
  workspace_->FollowTriggeredDeletions();
  return resumed;
}

namespace {

/// Refuses rows of which storage no longer holds some, before the general road, which writes
/// through the storage module's cursor, writes any of them: it would pass over those.
HRESULT RequireStoredRows(FdbClass& table, std::span<IRow* const> rows) {
  std::vector<int64_t> ids;
  ids.reserve(rows.size());
  for (IRow* row : rows) ids.push_back(ValueOf(row, &IRow::get_OID, -1));
  std::ranges::sort(ids);
  ids.erase(std::ranges::unique(ids).begin(), ids.end());
  size_t held = 0;
  RETURN_IF_FAILED(ForEachStoredRow(table, ids, table.Fields().OidQueryName(), [&](IRow*) {
    ++held;
    return S_OK;
  }));
  return held == ids.size() ? S_OK : FdaCoreUtil::ChainError(kErrorRowNotFound, IRow::kId);
}

/// Has a row that a batch wrote, or found gone, forget its changes and the rules that ran on them.
void ForgetChangesWritten(IRow* row) {
  if (const IRowChangeStatePtr changes{row}) changes->ClearChangeState();
  if (const IRowInternalPtr markers{row}) {
    markers->put_CalculationRulesDone(VARIANT_FALSE);
    markers->put_ConstraintRulesDone(VARIANT_FALSE);
  }
}

/// The extent of a deleted feature's shape, for the listeners of the class's cursors; null for a
/// row without a shape. A shape that the row holds as stored by the codec of one of `columns`, not
/// decoded yet, is not decoded where the codec reads the extent from the stored bytes: a large
/// deletion would keep every row's shape decoded, with its extent, until the rows went.
IEnvelopePtr ExtentToTell(IRow* row, const Columns& columns) {
  HeldShape held;
  if (const IFeatureShapeHoldPtr hold{row};
      hold && SUCCEEDED(hold->HoldShape(&held)) && held.shape.decoder) {
    const auto codec = std::ranges::find_if(columns, [&](const Column& column) {
      return column.shapes &&
             static_cast<IShapeDecoder*>(column.shapes.Get()) == held.shape.decoder.Get();
    });
    WKSEnvelope extent;
    if (codec != columns.end() &&
        codec->shapes->ReadExtent(held.shape.storedShape, extent) == S_OK) {
      return MakeEnvelope(extent, codec->shapes->SpatialReference());
    }
  }
  const IGeometryPtr shape = ObjectOf(IFeaturePtr(row), &IFeature::get_Shape);
  return shape ? ObjectOf(shape, &IGeometry::get_Envelope) : nullptr;
}

}  // namespace

HRESULT SqliteTable::FlushWholeRows(IRow* const* rows, size_t count) {
  std::vector<IRow*> gone;
  RETURN_IF_FAILED(UpdateArrayThroughCursor(rows, count, false, &gone));
  ForgetRowsFoundGone(gone);
  return S_OK;
}

// The rows that storage no longer held say that they are deleted, as the objects of a row that a
// cursor deletes say: fetches hand out none of them, and a store of one is refused rather than
// dropped again. In update mode so is a store of another object of the row, which nothing told, as
// after a deletion of the class's own.
void SqliteTable::ForgetRowsFoundGone(std::span<IRow* const> gone) {
  std::ranges::for_each(gone, ForgetChangesWritten);
  if (!ObjectPoolingEnabled()) return;
  for (IRow* row : gone) {
    const int64_t id = ValueOf(row, &IRow::get_OID, -1);
    Pool().NoteRowDeletedWhileUpdating(id);
    // One that says it is deleted, and that the pool no longer hands out, was let go of by the
    // write that deleted it, which noted it for a take-back: letting go of it again would forget
    // that note, and a refusal or an abort would leave it saying so while storage held it again.
    if (FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted)) {
      IRowPtr pooled;
      if (Pool().Find(id, nullptr, &pooled) != S_OK || !IsSameObject(pooled, row)) continue;
    }
    SqliteCursor::TellPooledRowDeleted(*this, *workspace_, id, row);
  }
}

HRESULT SqliteTable::UpdateArray(IRow* const* rows, size_t count, bool remove) {
  if (count == 0) return S_OK;
  if (!rows) return E_POINTER;
  RETURN_IF_FAILED(CheckWritable());
  if (schema_.idColumn < 0) return Refuse(kErrorTableNoObjectIdField, IObjectClass::kId);
  // A set that a listener writes or removes at once, within a write that may still be refused,
  // goes with the write, as a row that an update cursor writes does: the write's step begins
  // first, so that a refusal takes the set back. A flush within the write has begun it already.
  RETURN_IF_FAILED(RefusableWrite::BeginStepsOver(static_cast<IWorkspace*>(workspace_.Get())));
  // Of a class that pools no rows, the rows say what storage holds when the set is taken back.
  if (!remove && !ObjectPoolingEnabled()) {
    RefusableWrite::BeforeSetWrittenAtOnce(*this, std::span(rows, count));
  }

  // A write adds the editor's stamp, and what the rules set, to a row that may not carry those
  // fields: a batch with such a row goes the general way, whose cursor's rows carry every field.
  // The rows of a long batch have gone cold since they were queued, so each is asked this, its id
  // and whether it holds changes at one visit.
  const bool writesMore = !remove && (Tracking().enabled || AttributeRules().enabled);
  // A set written at once with a row that storage no longer holds is refused whole, as one row
  // written at once is, rather than lose its write. A flush writes the others: the stores that it
  // writes were answered as they were queued, and a row deleted since takes its store with it, as
  // a deletion queued after the store does.
  const bool refusesGone = !remove && !Pending().IsBeingFlushed();
  WholeRowCheck check(*this);
  std::vector<BatchRow> batch;
  batch.reserve(count);
  for (IRow* row : std::span(rows, count)) {
    if (writesMore && check.Needs(row)) {
      if (!refusesGone) return FlushWholeRows(rows, count);
      RETURN_IF_FAILED(RequireStoredRows(*this, std::span(rows, count)));
      return FdbClass::UpdateArray(rows, count, remove);
    }
    const bool writes = remove || FlagOf(IRowChangeStatePtr(row), &IRowChangeState::get_HasChanges);
    batch.push_back({ValueOf(row, &IRow::get_OID, -1), row, writes});
  }
  // Two objects of one id write in the order they were queued. A batch queued in the order of its
  // ids, as rows are usually fetched, is in order already.
  if (!std::ranges::is_sorted(batch, {}, &BatchRow::id)) {
    std::ranges::stable_sort(batch, {}, &BatchRow::id);
  }

  const std::shared_ptr<WriterShelf> shelf = Writers();
  std::unique_ptr<LentWriter> lent = LendWriter(*shelf);
  RowWriter* writer = lent->writer.get();
  RowValues& values = lent->values;
  // The rows written, each with the extent that its delete event reports.
  std::vector<std::tuple<int64_t, IRow*, IEnvelopePtr>> written;
  written.reserve(batch.size());
  // The rows to update that storage no longer held.
  std::vector<IRow*> unwritten;
  const auto update = [&](int64_t id, IRow* row) -> HRESULT {
    RETURN_IF_FAILED(FireOnPreCursorUpdate(row, id));
    const IRowChangeStatePtr changes(row);
    RETURN_IF_FAILED(values.Read(*row, [&](int32_t field) {
      int32_t state = kFieldChanged;
      if (changes) changes->get_FieldChangeState(field, &state);
      return state == kFieldChanged;
    }));
    const HRESULT stored = writer->Update(id, values.Values());
    if (stored == kErrorRowNotFound) {  // gone from storage: a cursor would not find it
      if (refusesGone) return FdaCoreUtil::ChainError(kErrorRowNotFound, IRow::kId);
      unwritten.push_back(row);
      return S_OK;
    }
    RETURN_IF_FAILED(stored);
    written.emplace_back(id, row, nullptr);
    return S_OK;
  };
  // Only the listeners of the class's cursors hear of a deleted row's extent. Without them no shape
  // is read for it: a large deletion would keep every row's shape read, and its extent, until the
  // rows went.
  const bool tellsExtents = remove && CursorEventsPoint().HasSinks();
  const auto erase = [&](int64_t id, IRow* row) -> HRESULT {
    const IEnvelopePtr extent = tellsExtents ? ExtentToTell(row, schema_.columns) : nullptr;
    RETURN_IF_FAILED(FireOnPreCursorDelete(extent, id));
    const HRESULT stored = writer->Delete(id);
    if (stored == kErrorRowNotFound) return S_OK;
    RETURN_IF_FAILED(stored);
    written.emplace_back(id, row, extent);
    return S_OK;
  };

  RETURN_IF_FAILED(CacheEditorTrackingInfo());
  RETURN_IF_FAILED(FireOnCursorStart());
  // A row that fails to be written or to go fails the batch, which is taken back whole.
  writer->WriteAsPartsOfOne(true);
  HRESULT result = WriteAtomically(Db(), [&] {
    RETURN_IF_FAILED(NoteBatchInJournal(batch, *writer));
    for (const BatchRow& entry : batch) {
      RETURN_IF_FAILED(remove ? erase(entry.id, entry.row) : update(entry.id, entry.row));
    }
    return S_OK;
  });
  // The writer goes back to the shelf, for rows that no one has noted, each written by itself.
  writer->TakeNotedRows({});
  writer->WriteAsPartsOfOne(false);
  if (FAILED(result)) written.clear();  // rolled back: every change stays for the flush's repeat
  // A row written forgets its changes. As an update cursor's write does: the pooled object of a
  // deleted id, or another object than the one written for its id, no longer holds what storage
  // holds, and fetches must not hand it out. Each row is visited once for both, as it has gone cold
  // again since it was written.
  const bool pooling = ObjectPoolingEnabled();
  const bool forgets = SUCCEEDED(result) && !remove;
  // A flush notes what it wrote of its lists itself.
  const bool notesSet =
      pooling && SUCCEEDED(result) && !EditState().beingEdited && !Pending().IsBeingFlushed();
  std::vector<IRowPtr> removed;
  for (const auto& [id, row, extent] : written) {
    if (forgets) ForgetChangesWritten(row);
    if (!pooling) continue;
    if (remove) Pool().NoteRowDeletedWhileUpdating(id);
    IRowPtr pooled;
    if (FindInObjectPool(id, &pooled) != S_OK || !pooled) continue;
    if (remove || (pooled.Get() != row && !IsSameObject(pooled, row))) {
      RemoveFromObjectPool(pooled);
      if (remove && notesSet) removed.push_back(std::move(pooled));
    }
  }
  if (forgets) ForgetRowsFoundGone(unwritten);
  // What the batch wrote stands whatever the listeners answer, and is noted before they hear of it.
  if (notesSet) NoteSetWritten(batch, removed, remove);
  // Listeners hear of the rows once they are stored, past the batch's atomic step: a failure of
  // the batch undoes nothing that they store and flush meanwhile, and a change that they make to a
  // row of the batch is not taken for written.
  for (const auto& [id, row, extent] : written) {
    result = remove ? FireOnCursorDelete(extent, id) : FireOnCursorUpdate(row, id);
    if (FAILED(result)) break;
  }
  const HRESULT ended = FireOnCursorEnd();
  shelf->PutBack(std::move(lent));
  // A deletion that this batch is part of gives back its rows when it fails, yet storage holds
  // what the batch wrote of them.
  if (remove && (FAILED(result) || FAILED(ended))) {
    for (const auto& [id, row, extent] : written) RowsBeingDeleted::NoteDeletionWritten(row);
    // The deletion stands for now, and the rows say so; a class that does not pool holds none of
    // them, and a rollback of a step around the batch, a write of a listener's refused after, tells
    // them what storage then holds, as after a deletion that succeeded.
    if (!pooling && Pool().NotesWrittenInTransaction()) [[unlikely]] {
      for (const auto& [id, row, extent] : written) {
        Pool().NoteCursorDeletionWrittenInTransaction(row);
      }
    }
  }
  return FAILED(result) ? result : ended;
}

// As an update cursor's write of each row does: a row written is read again by a rollback of the
// caller's that takes the write back, and the object that the class pooled for a row deleted says
// so at once, and is told at once by such a rollback that storage holds it again, whether the class
// still pools then or not, as nothing else holds it for the class.
void SqliteTable::NoteSetWritten(const std::vector<BatchRow>& batch,
                                 const std::vector<IRowPtr>& removed, bool remove) {
  ObjectPool& pool = Pool();
  if (!remove) {
    if (!pool.NotesWrittenInTransaction()) return;
    std::vector<int64_t> ids;
    ids.reserve(batch.size());
    for (const BatchRow& entry : batch) ids.push_back(entry.id);
    pool.NoteWrittenInTransaction(ids);
    return;
  }
  const bool inTransaction = Db().InTransaction();
  for (const IRowPtr& row : removed) {
    const IRowInternalPtr state(row);
    if (state && !FlagOf(IRowBufferStatePtr(row), &IRowBufferState::get_IsDeleted)) {
      state->NotifyDeleted();
    }
    if (inTransaction) pool.NoteCursorDeletionWrittenInTransaction(row);
  }
}

// The module keeps no log of failed rows: all of them are written, or none.
HRESULT SqliteTable::WriteRowsBasicBufferErrors(ISet* rows, VARIANT_BOOL) {
  return WriteAtomically(Db(), [&] { return WriteRowsBasic(rows); });
}

HRESULT SqliteTable::RemoveRowsBasicBufferErrors(ISet* rows, VARIANT_BOOL) {
  return WriteAtomically(Db(), [&] { return RemoveRowsBasic(rows); });
}

}  // namespace morvath::sqlite
