// Searching a table for the rows that join with a keyset of the workspace's keyset table.

#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/relationships/keyset_table.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"

namespace morvath::sqlite {
namespace {

/// "field IN (SELECT column FROM keyset WHERE rowid BETWEEN ...)", over the rows of the group. The
/// join must name a keyset of `workspace`, one of its value columns and a field of `table`.
HRESULT KeysetCondition(IKeysetJoin* join, SqliteWorkspace& workspace, ITable& table,
                        String& condition) {
  if (!join) return E_POINTER;
  IKeysetReferencePtr keyset;
  RETURN_IF_FAILED(join->get_Keyset(&keyset));
  if (!keyset) return E_INVALIDARG;
  int32_t keysetId = -1;
  RETURN_IF_FAILED(keyset->get_KeysetID(&keysetId));
  IKeysetProviderPtr provider;
  RETURN_IF_FAILED(keyset->get_Provider(&provider));
  if (ImplementationOf<SqliteWorkspace>(provider) != &workspace) {
    return E_INVALIDARG;  // the keys are in another workspace's table
  }

  BString column;
  RETURN_IF_FAILED(join->get_KeyColumn(&column));
  BString field;
  RETURN_IF_FAILED(join->get_JoinField(&field));
  int32_t index = -1;
  RETURN_IF_FAILED(table.FindField(field, &index));
  if (keysetId < 0 || !IsKeysetValueColumn(column) || index < 0) return E_INVALIDARG;

  condition = FromUtf8(QuoteName(field) + " IN (SELECT " + QuoteName(column) + " FROM " +
                       std::string(kKeysetTableSql) + " WHERE rowid BETWEEN " +
                       std::to_string(FirstRowIdOfGroup(keysetId)) + " AND " +
                       std::to_string(LastRowIdOfGroup(keysetId)) + ")");
  return S_OK;
}

}  // namespace

HRESULT SqliteTable::SearchByKeyset(IKeysetJoin* join, TextView subFields, VARIANT_BOOL recycling,
                                    ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  String condition;
  RETURN_IF_FAILED(KeysetCondition(join, *workspace_, static_cast<ITable&>(*this), condition));
  const IQueryFilterPtr filter =
      MakeQueryFilter(condition, subFields.empty() ? TextView(u"*") : subFields);
  if (!filter) return REGDB_E_CLASSNOTREG;
  return Search(filter, recycling, cursor);
}

HRESULT SqliteTable::SearchByKeysetAndFilter(IKeysetJoin* join, IQueryFilter* filter,
                                             VARIANT_BOOL recycling, ICursor** cursor) {
  RETURN_IF_FAILED(ClearOut(cursor));
  String condition;
  RETURN_IF_FAILED(KeysetCondition(join, *workspace_, static_cast<ITable&>(*this), condition));
  IQueryFilterPtr joined;
  if (filter) {
    RETURN_IF_FAILED(CloneObject(filter, &joined));
  } else {
    joined = MakeQueryFilter();
    if (!joined) return REGDB_E_CLASSNOTREG;
  }
  BString where;
  RETURN_IF_FAILED(joined->get_WhereClause(&where));
  if (!Trim(where).empty()) condition = Format(u"(%s) AND %s", where, condition);
  RETURN_IF_FAILED(joined->put_WhereClause(condition));
  return Search(joined, recycling, cursor);
}

}  // namespace morvath::sqlite
