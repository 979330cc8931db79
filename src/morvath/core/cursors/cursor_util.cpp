/*
 * Copies query filters and builds the SQL conditions on object ids that narrow them. The two
 * clause builders fill a string, which `AddIDWhereClause` then joins to a filter. That changes the
 * filter in place, so a caller that must keep its own filter as it was clones it first.
 */
#include "morvath/core/cursors/cursor_util.h"

#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::CursorUtil {
namespace {

String IdFieldOf(ITable* table) {
  return FdaCoreUtil::QueryFieldNameOf(table, TextOf(table, &IClass::get_OIDFieldName).Trim());
}

}  // namespace

HRESULT CloneFilter(IQueryFilter* filter, IQueryFilter** clone) {
  RETURN_IF_FAILED(ClearOut(clone));
  if (!filter) return CreateObject(kQueryFilterClass, clone);
  // Whatever code the clone failed with, the caller sees E_FAIL.
  return SUCCEEDED(CloneObject(filter, clone)) ? S_OK : E_FAIL;
}

HRESULT CreateIDWhereClause(ITable* table, ITable* related, TextView column, TextView keyField,
                            int32_t key, VARIANT_BOOL negate, String& clause) {
  if (!table || !related) return E_POINTER;
  clause = IdFieldOf(table) + (negate ? u" NOT " : u"");
  AppendFormat(clause, u" IN ( SELECT %s FROM %s WHERE %s = %d ) ", column,
               FdaCoreUtil::QueryTableNameOf(related), keyField, key);
  return S_OK;
}

HRESULT CreateIDWhereClause(ITable* table, int64_t count, const int64_t* ids, VARIANT_BOOL negate,
                            String& clause) {
  if (!table || (count > 0 && !ids)) return E_POINTER;
  clause = IdFieldOf(table) + (negate ? u" NOT IN ( " : u" IN ( ");
  // The first id goes without a comma: 4 and 7 give ` IN (  4, 7 ) `.
  for (int64_t i = 0; i < count; ++i) AppendFormat(clause, i == 0 ? u" %lld" : u", %lld", ids[i]);
  // An empty list still needs something between the parentheses; NULL equals no id.
  clause += count > 0 ? u" ) " : u" NULL  ) ";
  return S_OK;
}

HRESULT AddIDWhereClause(IQueryFilter* filter, TextView clause) {
  if (clause.empty()) return S_OK;
  if (!filter) return E_POINTER;
  BString present;
  RETURN_IF_FAILED(filter->get_WhereClause(&present));
  if (present.empty()) return filter->put_WhereClause(clause);
  // AND binds more tightly than OR, so without the parentheses `a OR b` joined with `c` would mean
  // `a OR (b AND c)`.
  return filter->put_WhereClause(Format(u" ( %s ) AND ( %s )", present, clause));
}

}  // namespace morvath::CursorUtil
