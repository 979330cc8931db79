// Searches of a table that are compiled once and run again for each set of values.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/values/clone.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/engine/stored_dates.h"
#include "morvath/storage/sqlite/schema/values.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"

namespace morvath::sqlite {
namespace {

HRESULT BindFailed() {
  return FdaCoreUtil::ChainError(kErrorParameterBindFailed, IBindCursorImpl::kId);
}

/// Whether a value that is compared with no column of the table can be bound by its own type.
bool IsBindableAlone(const VARIANT& value) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_BSTR:
    case VT_BOOL:
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_INT:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
      return true;
    default:
      return false;
  }
}

/// Binds a value by its own type, as the module stores values of that type.
void BindAlone(const VARIANT& value, Statement& statement, int parameter, std::string& buffer) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return statement.BindNull(parameter);
    case VT_BSTR:
      buffer = ToUtf8(TextOf(value));
      return statement.BindText(parameter, buffer);
    case VT_BOOL:
      return statement.BindInteger(parameter, value.boolVal ? 1 : 0);
    case VT_R4:
    case VT_R8:
      return statement.BindReal(parameter, ToDouble(value).value_or(0));
    case VT_DATE:
      return statement.BindReal(parameter, ToJulianDay(value.date));
    default:
      return statement.BindInteger(parameter, ToInt64(value).value_or(0));
  }
}

}  // namespace

/// A search of one table whose condition has parameters. It holds its table, and is compiled
/// once: each execution binds the values given since the last reset and runs the same statement.
class PreparedSearch final : public Implements<IBindCursorImpl> {
 public:
  PreparedSearch(SqliteTable& table, bool recycling) : table_(&table), recycling_(recycling) {}

  HRESULT Prepare(IQueryFilter* filter);

  /// kErrorParameterBindFailed for a parameter that the condition does not have, or a value that
  /// can't be bound to it.
  HRESULT Bind(TextView parameter, const VARIANT& value) override;
  /// Writes the rows that wait to be stored first, so that the search finds them.
  /// kErrorParameterBindFailed while a parameter has no value.
  HRESULT Execute() override;
  HRESULT get_Cursor(ICursor** cursor) override;
  HRESULT Reset() override;

 private:
  struct Parameter {
    ParameterMarker marker;
    Variant value;
    bool bound = false;
  };

  /// Plans the search for the table's fields as they are now. The values bound stay bound to the
  /// parameters of their names.
  HRESULT PlanForFieldsNow();
  /// Whether the plan still reads the table's fields as they are: none was added, deleted or
  /// renamed since, nor given another type.
  bool PlanStands() const;
  /// The table's column that a parameter is compared with; -1 when none.
  int32_t ColumnOf(const Parameter& parameter) const;
  HRESULT BindAll(Statement& statement, std::vector<std::string>& buffers) const;

  const ComPtr<SqliteTable> table_;
  const bool recycling_;
  /// The filter's copy without its where clause, and that clause.
  IQueryFilterPtr choosing_;
  String where_;
  SqliteTable::Request request_{.readsRows = true};
  /// The table's fields that `request_` reads rows into: once they change, the search is planned
  /// again.
  IFieldsPtr plannedFor_;
  int firstNumber_ = 1;
  std::vector<Parameter> parameters_;
  ICursorPtr cursor_;
};

HRESULT PreparedSearch::Prepare(IQueryFilter* filter) {
  const IClonePtr original(filter);
  if (!original) return E_NOINTERFACE;
  IClonePtr copy;
  RETURN_IF_FAILED(original->Clone(&copy));
  choosing_ = IQueryFilterPtr(copy);
  if (!choosing_) return E_NOINTERFACE;
  where_ = TextOf(filter, &IQueryFilter::get_WhereClause);
  RETURN_IF_FAILED(choosing_->put_WhereClause(u""));
  return PlanForFieldsNow();
}

HRESULT PreparedSearch::PlanForFieldsNow() {
  SqliteTable::Request request{.readsRows = true};
  RETURN_IF_FAILED(table_->Plan(choosing_, request));
  if (!request.expressions.empty()) {
    return table_->Refuse(kErrorCursorInvalidOperation, ITableBindCursor::kId);
  }
  // The statement's own parameters come first, so the caller's are numbered after them.
  const int firstNumber = static_cast<int>(request.parameters.size()) + 1;
  std::vector<std::string> instants;
  AddInstantColumnNames(table_->schema_.columns, instants);
  std::vector<ParameterMarker> markers;
  RETURN_IF_FAILED(
      request.selection.AddParameterizedWhereClause(where_, firstNumber, instants, markers));
  std::vector<Parameter> parameters;
  for (ParameterMarker& marker : markers) {
    Parameter& parameter = parameters.emplace_back(Parameter{std::move(marker)});
    const auto bound = std::ranges::find(parameters_, parameter.marker.name,
                                         [](const Parameter& each) { return each.marker.name; });
    if (bound == parameters_.end()) continue;
    parameter.value = Variant(bound->value);
    parameter.bound = bound->bound;
  }
  request_ = std::move(request);
  firstNumber_ = firstNumber;
  parameters_ = std::move(parameters);
  plannedFor_ = table_->Fields().all;
  return S_OK;
}

bool PreparedSearch::PlanStands() const {
  if (table_->Fields().all.Get() != plannedFor_.Get()) return false;
  const Columns& columns = table_->schema_.columns;
  return std::ranges::all_of(request_.sources, [&](const ReadCursor::Source& source) {
    return source.field >= 0 && source.field < std::ssize(columns) &&
           columns[source.field].name == source.column.name &&
           columns[source.field].type == source.column.type;
  });
}

int32_t PreparedSearch::ColumnOf(const Parameter& parameter) const {
  if (parameter.marker.column.empty()) return -1;
  return IndexOfColumn(table_->schema_.columns, BareName(FromUtf8(parameter.marker.column)));
}

HRESULT PreparedSearch::Bind(TextView parameter, const VARIANT& value) {
  const std::string name = ToUtf8(parameter);
  const auto found =
      std::ranges::find(parameters_, name, [](const Parameter& each) { return each.marker.name; });
  if (found == parameters_.end()) return BindFailed();
  if (ColumnOf(*found) < 0 && !IsBindableAlone(value)) return BindFailed();
  found->value = Variant(value);
  found->bound = true;
  return S_OK;
}

HRESULT PreparedSearch::BindAll(Statement& statement, std::vector<std::string>& buffers) const {
  for (size_t i = 0; i < parameters_.size(); ++i) {
    const Parameter& parameter = parameters_[i];
    const int number = firstNumber_ + static_cast<int>(i);
    const int32_t column = ColumnOf(parameter);
    if (column < 0) {
      BindAlone(parameter.value, statement, number, buffers[i]);
    } else if (FAILED(BindValue(table_->schema_.columns[column], parameter.value, statement, number,
                                buffers[i]))) {
      return BindFailed();
    }
  }
  return S_OK;
}

HRESULT PreparedSearch::Execute() {
  cursor_ = nullptr;
  // A table made since under the name of one deleted is another table.
  RETURN_IF_FAILED(table_->CheckExists());
  for (const Parameter& parameter : parameters_) {
    if (!parameter.bound) return BindFailed();
  }
  RETURN_IF_FAILED(table_->Pending().FlushChanges());
  table_->Pool().GarbageCollectObjectPool();
  if (!PlanStands()) RETURN_IF_FAILED(PlanForFieldsNow());

  // The statement points into the texts that it was given, so the cursor keeps them.
  const auto buffers = std::make_shared<std::vector<std::string>>(parameters_.size());
  const auto opened = MakeObject<ReadCursor>(*table_->workspace_, table_->ShapeOf(request_),
                                             request_.sources, recycling_);
  if (request_.shapeFilter) opened->FilterShapes(request_.shapeFilter, request_.shapeSource);
  opened->KeepAlive(buffers);
  RETURN_IF_FAILED(table_->RunQuery(
      request_, *opened, [&](Statement& statement) { return BindAll(statement, *buffers); }));
  cursor_ = opened;
  return S_OK;
}

HRESULT PreparedSearch::get_Cursor(ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  if (!cursor_) return E_UNEXPECTED;
  return Answer(cursor, cursor_);
}

HRESULT PreparedSearch::Reset() {
  cursor_ = nullptr;
  for (Parameter& parameter : parameters_) {
    parameter.value = Variant();
    parameter.bound = false;
  }
  return S_OK;
}

HRESULT SqliteTable::PrepareBindCursor(IQueryFilter* filter, VARIANT_BOOL recycling,
                                       IUnknown** prepared) {
  RETURN_IF_FAILED(ClearOut(prepared));
  if (!filter) return E_POINTER;
  RETURN_IF_FAILED(CheckExists());
  if (const ISpatialFilterPtr spatial{filter}) {
    if (ObjectOf(spatial, &ISpatialFilter::get_Geometry)) {
      return Refuse(kErrorNotSupported, ITableBindCursor::kId);
    }
  }
  const auto search = MakeObject<PreparedSearch>(*this, recycling != VARIANT_FALSE);
  RETURN_IF_FAILED(search->Prepare(filter));
  return Answer(prepared, static_cast<IBindCursorImpl*>(search.Get()));
}

}  // namespace morvath::sqlite
