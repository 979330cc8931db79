/*
 * Finds the rows related to given ones in two steps: it reads the key values of the given rows,
 * then searches the other table for rows whose key is in that list. For attachments it runs no
 * search but builds two filters, one for the origin rows and one for the attachments. Both roads
 * take their tables and key fields from GetSides and their filters from MakeFilter, which reads an
 * empty where clause as every row. Bounds are checked to be numbers, and other values are made
 * string literals, before they enter a condition.
 */
#include "morvath/core/queries/related_queries.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/queries/sql_literals.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/schema_predicates.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/framework/text/number_text.h"

namespace morvath::KivCoreUtil {

namespace {

constexpr char16_t kEveryRow[] = u"1 = 1";
constexpr char16_t kNoRow[] = u"1 = 0";

/// One of the two related tables, with the field by which it is related.
struct Side {
  ITablePtr table;
  BString key;
};

HRESULT GetSides(IRelationshipClass& relationshipClass, Side& origin, Side& destination) {
  IObjectClassPtr originClass, destinationClass;
  RETURN_IF_FAILED(relationshipClass.get_OriginClass(&originClass));
  RETURN_IF_FAILED(relationshipClass.get_DestinationClass(&destinationClass));
  origin.table = ITablePtr(originClass);
  destination.table = ITablePtr(destinationClass);
  if (!origin.table || !destination.table) return E_NOINTERFACE;

  // The origin is joined by its primary key and the destination by the foreign key that refers to
  // it.
  RETURN_IF_FAILED(relationshipClass.get_OriginPrimaryKey(&origin.key));
  return relationshipClass.get_OriginForeignKey(&destination.key);
}

/// `ids` may be null.
HRESULT MakeFilter(TextView whereClause, TextView subFields, IFIDSet* ids,
                   IQueryFilterPtr& filter) {
  filter = MakeQueryFilter(whereClause.empty() ? kEveryRow : whereClause,
                           subFields.empty() ? u"*" : subFields);
  // MakeQueryFilter may give null; this pointer is then null too and ends in the error below. Null
  // ids set no limit.
  const IQueryFilterIDSetPtr limit(filter);
  return limit ? limit->putref_FIDSet(ids) : REGDB_E_CLASSNOTREG;
}

HRESULT AppendKey(IRow& row, int32_t keyIndex, std::vector<String>& keys) {
  Variant key;
  RETURN_IF_FAILED(row.get_Value(keyIndex, &key));
  if (key.vt == VT_R8) key = NumberToText(key.dblVal);  // with all its digits
  RETURN_IF_FAILED(key.TryChangeType(VT_BSTR));
  keys.emplace_back(TextOf(key));
  return S_OK;
}

/// Sorted, and each once.
HRESULT ReadKeys(const Side& side, IFIDSet* ids, std::vector<String>& keys) {
  IQueryFilterPtr filter;
  RETURN_IF_FAILED(
      MakeFilter({}, FdaCoreUtil::QueryFieldNameOf(side.table, side.key), ids, filter));
  ICursorPtr cursor;
  RETURN_IF_FAILED(side.table->Search(filter, VARIANT_TRUE, &cursor));
  int32_t keyIndex = -1;
  RETURN_IF_FAILED(side.table->FindField(side.key, &keyIndex));
  if (keyIndex < 0) return kErrorFieldNotFound;

  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) { return AppendKey(*row, keyIndex, keys); }));
  // Unique drops only equal neighbours, so the sort has to come first: 7, 3, 7 becomes 3, 7, 7 and
  // then 3, 7. The order is that of text, so 10 comes before 9.
  std::ranges::sort(keys);
  keys.erase(std::ranges::unique(keys).begin(), keys.end());
  return S_OK;
}

/// As the table's SQL spells it.
HRESULT GetFieldName(ITable& table, int32_t index, String& name) {
  IFieldsPtr fields;
  RETURN_IF_FAILED(table.get_Fields(&fields));
  IFieldPtr field;
  RETURN_IF_FAILED(fields->get_Field(index, &field));
  BString bare;
  RETURN_IF_FAILED(field->get_Name(&bare));
  name = FdaCoreUtil::QueryFieldNameOf(&table, bare.View());
  return S_OK;
}

/// The text goes into SQL as it stands, so it must be a number and nothing else.
bool IsBound(TextView text) {
  const std::optional<double> number = ParseDouble(text);
  // Infinity and NaN are refused even if they parse. The last test compares the texts and not the
  // numbers.
  return number && std::isfinite(*number) && CompareNoCase(text, u"0") >= 0;
}

/// Collects the conditions on the attachments.
class AttachmentConditions {
 public:
  AttachmentConditions(ITable& table, TextView first) : table_(table), conditions_{first} {}

  HRESULT AddRange(int32_t index, TextView minimum, TextView maximum) {
    String field;
    RETURN_IF_FAILED(GetFieldName(table_, index, field));
    // The name is read first, so a bad index fails even when no bound is given. Without a usable
    // minimum the maximum is not looked at. With 5 and 10 on a field F the conditions are F >= 5
    // and F <= 10.
    if (!IsBound(minimum)) return S_OK;
    conditions_.insert(field + u" >= " + minimum);
    if (IsBound(maximum)) conditions_.insert(field + u" <= " + maximum);
    return S_OK;
  }

  HRESULT AddValue(int32_t index, TextView value) {
    String field;
    RETURN_IF_FAILED(GetFieldName(table_, index, field));
    // An empty value sets no condition rather than asking for empty text.
    if (!value.empty()) conditions_.insert(field + u" = " + StringLiteral(value));
    return S_OK;
  }

  HRESULT AddList(int32_t index, IStringArray* list) {
    String field;
    BString anyOf;
    RETURN_IF_FAILED(GetFieldName(table_, index, field));
    std::vector<String> values;
    RETURN_IF_FAILED(ReadAll(list, values));
    // The values of the list are alternatives and go in as a single condition: a and b on a field
    // F give two comparisons with F, joined by OR.
    std::unordered_set<String> alternatives;
    for (const String& value : values) alternatives.insert(field + u" = " + StringLiteral(value));
    RETURN_IF_FAILED(CombineWhereClausesByORCondition(alternatives, &anyOf));
    conditions_.emplace(anyOf);
    return S_OK;
  }

  HRESULT ToFilter(IQueryFilterPtr& filter) const {
    BString clause;
    RETURN_IF_FAILED(CombineWhereClausesByANDCondition(conditions_, &clause));
    return MakeFilter(clause, {}, nullptr, filter);
  }

 private:
  ITable& table_;
  // A set, so equal conditions count once; their order in the clause is not fixed.
  std::unordered_set<String> conditions_;
};

HRESULT MakeOriginFilter(ITable* origin, IFIDSet& objectIds, bool byGlobalIds, TextView whereClause,
                         IQueryFilterPtr& filter) {
  if (byGlobalIds && TextOf(IClassExPtr(origin), &IClassEx::get_GlobalIDFieldName).empty())
    return kErrorTableNoGlobalIdField;

  int64_t count = 0;
  RETURN_IF_FAILED(objectIds.Count(&count));
  // Object ids limit the rows only when there are some and no global ids were given. An empty set
  // is left off the filter and so puts no limit on it.
  return MakeFilter(whereClause, {}, !byGlobalIds && count > 0 ? &objectIds : nullptr, filter);
}

}  // namespace

HRESULT QueryRelatedUsingObjectIDs(IRelationshipClass* relationshipClass, IFIDSet* ids,
                                   qeltRelRole role, TextView subFields, VARIANT_BOOL recycling,
                                   ICursor** cursor) {
  if (!relationshipClass || !ids) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(cursor));

  Side given, related;
  RETURN_IF_FAILED(GetSides(*relationshipClass, given, related));
  // For the origin role the ids belong to the origin. Otherwise they name destination rows, and
  // the search goes from the foreign key back to the primary key.
  if (role != qeltRelRoleOrigin) std::swap(given, related);

  std::vector<String> keys;
  RETURN_IF_FAILED(ReadKeys(given, ids, keys));
  BString condition;
  RETURN_IF_FAILED(GetInClauseWithStrings(FdaCoreUtil::QueryFieldNameOf(related.table, related.key),
                                          keys, GetNationalStringPrefix(related.table, related.key),
                                          &condition));
  IQueryFilterPtr filter;
  // No keys means no related rows, which has to be said outright: an empty condition would be read
  // by MakeFilter as every row.
  RETURN_IF_FAILED(
      MakeFilter(keys.empty() ? kNoRow : condition.View(), subFields, nullptr, filter));
  return related.table->Search(filter, recycling, cursor);
}

HRESULT BuildQueryAttachmentsFilters(IRelationshipClass* relationshipClass, IFIDSet* objectIds,
                                     IStringArray* globalIds, TextView originWhere,
                                     TextView attachmentWhere, IStringArray* listValues,
                                     TextView minimum, TextView maximum, TextView singleValue,
                                     int32_t rangeField, int32_t listField,
                                     int32_t singleValueField, IQueryFilter** originFilter,
                                     IQueryFilter** attachmentFilter) {
  // ClearOut comes first in the chain, so both outputs are cleared even when another argument is
  // refused.
  if (FAILED(ClearOut(originFilter, attachmentFilter)) || !relationshipClass || !objectIds ||
      !globalIds || !listValues) {
    return E_INVALIDARG;
  }

  Side origin, attachments;
  RETURN_IF_FAILED(GetSides(*relationshipClass, origin, attachments));
  IQueryFilterPtr forOrigin, forAttachments;
  RETURN_IF_FAILED(
      MakeOriginFilter(origin.table, *objectIds, CountOf(globalIds) > 0, originWhere, forOrigin));

  AttachmentConditions conditions(*attachments.table, attachmentWhere);
  RETURN_IF_FAILED(conditions.AddRange(rangeField, minimum, maximum));
  RETURN_IF_FAILED(conditions.AddList(listField, listValues));
  // A negative index leaves this condition out. The range and list fields have no such way out:
  // their names are read in either case, so both indexes must be valid.
  if (singleValueField >= 0) RETURN_IF_FAILED(conditions.AddValue(singleValueField, singleValue));
  RETURN_IF_FAILED(conditions.ToFilter(forAttachments));

  // Handed over only when both are made, so a failure above leaves neither filter with the caller.
  Answer(originFilter, forOrigin);
  return Answer(attachmentFilter, forAttachments);
}

}  // namespace morvath::KivCoreUtil
