#include "morvath/networks/associations/association_table.h"

#include <array>
#include <cstring>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/collections.h"
#include "morvath/networks/associations/association_fields.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::UtilityNetworkAssociationsUtil {

using namespace AssociationFields;

namespace {

/// The fields of the map besides "GLOBALID", in their order.
constexpr std::array<TextView, 12> kMappedFields = {
    kFromSourceId, kFromGlobalId, kFromTerminalId,  kToSourceId,
    kToGlobalId,   kToTerminalId, kAssociationType, u"ISCONTENTVISIBLE",
    kPercentAlong, kStatus,       u"ERRORCODE",     u"ERRORMESSAGE"};

String GuidComparison(TextView field, const GUID& id) {
  return Format(u"%s = '%s'", field, GuidToText(id));
}

String TypeComparison(qeltUtilityNetworkAssociationType type) {
  return Format(u"%s = %d", kAssociationType, type);
}

String EndClause(const FeatureAssociation& end, bool fromSide) {
  const TextView idField = fromSide ? kFromGlobalId : kToGlobalId;
  const TextView sourceField = fromSide ? kFromSourceId : kToSourceId;
  const TextView terminalField = fromSide ? kFromTerminalId : kToTerminalId;
  if (end.terminalID == -1) {
    return Format(u"(%s = '%s' AND %s = %d)", idField, GuidToText(end.globalID), sourceField,
                  end.networkSourceID);
  }
  return Format(u"(%s = '%s' AND %s = %d AND %s = %d)", idField, GuidToText(end.globalID),
                sourceField, end.networkSourceID, terminalField, end.terminalID);
}

bool IsQueryableList(const std::vector<GUID>& ids) {
  return !ids.empty() && ids.size() <= kMaxGuidsPerQuery;
}

/// Adds the status filter when asked, refusing a table that has no STATUS, and searches.
HRESULT SearchAssociations(ITable* table, String where, bool filter, ICursor** cursor) {
  int32_t statusIndex = -1;
  RETURN_IF_FAILED(table->FindField(kStatus, &statusIndex));
  if (filter) {
    if (statusIndex < 0) return E_INVALIDARG;
    where += u" AND ";
    where += c_associationStatusFilter;
  }
  return GetCursor(table, where, cursor);
}

HRESULT CheckTableAndCursor(ITable* table, ICursor** cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  return table ? S_OK : E_INVALIDARG;
}

GUID GuidOfText(const VARIANT& value) {
  GUID id{};
  if (value.vt == VT_BSTR) QELT_CLSIDFromString(BstrView(value.bstrVal), &id);
  return id;
}

Variant ValueAt(IRow* row, AssociationFieldMap& fields, TextView field) {
  Variant value;
  if (FAILED(row->get_Value(fields[String(field)], &value))) value = Variant();
  return value;
}

}  // namespace

String FeatureAssociation::operator()() const { return GuidToText(globalID); }

bool FeatureAssociation::operator()(const FeatureAssociation& a,
                                    const FeatureAssociation& b) const {
  if (a.networkSourceID != b.networkSourceID) return a.networkSourceID < b.networkSourceID;
  if (a.terminalID != b.terminalID) return a.terminalID < b.terminalID;
  return std::memcmp(&a.globalID, &b.globalID, sizeof(GUID)) < 0;
}

AssociationFieldMap GetAssociationTableFields(ITable* table) {
  AssociationFieldMap fields;
  for (const TextView name : kMappedFields) {
    int32_t& index = fields[String(name)] = 0;
    if (table) table->FindField(name, &index);
  }
  int32_t& globalIdIndex = fields[String(kGlobalId)] = -1;
  if (const IClassImplPtr impl{table}) impl->get_GlobalIDFieldIndex(&globalIdIndex);
  return fields;
}

AssociationRecord GetAssociationRecord(IRow* row, AssociationFieldMap& fields) {
  AssociationRecord record;
  if (!row) return record;
  const auto value = [&](TextView field) { return ValueAt(row, fields, field); };
  record.globalID = GuidOfText(value(kGlobalId));
  record.associationType =
      static_cast<qeltUtilityNetworkAssociationType>(value(kAssociationType).AsInt32());
  record.fromFeature.networkSourceID = value(kFromSourceId).AsInt32();
  record.toFeature.networkSourceID = value(kToSourceId).AsInt32();
  record.fromFeature.terminalID = value(kFromTerminalId).AsInt32(0);
  record.toFeature.terminalID = value(kToTerminalId).AsInt32(0);
  record.fromFeature.globalID = GuidOfText(value(kFromGlobalId));
  record.toFeature.globalID = GuidOfText(value(kToGlobalId));
  const Variant visible = value(kIsContentVisible);
  record.isContentVisible = !IsNullOrEmpty(visible) && visible.AsInt32() != 0;
  record.status = fields[String(kStatus)] >= 0 ? value(kStatus).AsInt32(0) : 0;
  record.percentAlong = fields[String(kPercentAlong)] >= 0 ? value(kPercentAlong).AsDouble(0) : 0;
  record.objectID = value(kObjectId).AsInt64(0);
  return record;
}

std::vector<AssociationRecord> BuildAssociationsArray(ISet* rows) {
  std::vector<AssociationRecord> records;
  if (!rows || FAILED(rows->Reset())) return records;
  AssociationFieldMap fields;
  for (IUnknownPtr element; rows->Next(&element) == S_OK;) {
    const IRowPtr row(element);
    if (!row) continue;
    if (fields.empty()) {
      ITablePtr table;
      row->get_Table(&table);
      fields = GetAssociationTableFields(table);
    }
    records.push_back(GetAssociationRecord(row, fields));
  }
  return records;
}

std::vector<AssociationRecord> BuildConnectivityAssociationsArray(ITable* table,
                                                                  const FeatureAssociation& end,
                                                                  bool filter) {
  std::vector<AssociationRecord> records;
  ICursorPtr cursor;
  if (!table || FAILED(GetConnectivityAssociationsTableCursor(table, end, &cursor, filter))) {
    return records;
  }
  AssociationFieldMap fields = GetAssociationTableFields(table);
  for (IRowPtr row; cursor->NextRow(&row) == S_OK && row;) {
    AssociationRecord record = GetAssociationRecord(row, fields);
    if (record.toFeature.globalID == end.globalID) {
      record = AssociationRecord(record.associationType, record.globalID, record.toFeature,
                                 record.fromFeature, record.isContentVisible, record.status,
                                 record.percentAlong);
    }
    records.push_back(record);
  }
  return records;
}

HRESULT GetInClause(TextView fieldName, const std::vector<GUID>& ids, BSTR* clause) {
  if (!clause) return E_POINTER;
  if (ids.empty()) {
    *clause = SysAllocString(u"");
    return S_FALSE;
  }
  return KivCoreUtil::GetInClauseWithGlobalIDs(fieldName, std::span<const GUID>(ids), clause);
}

HRESULT GetCursor(ITable* table, TextView whereClause, ICursor** cursor) {
  RETURN_IF_FAILED(CheckTableAndCursor(table, cursor));
  const IQueryFilterPtr query = MakeQueryFilter();
  if (!query) return E_OUTOFMEMORY;
  if (!whereClause.empty()) RETURN_IF_FAILED(query->put_WhereClause(whereClause));
  return table->Search(query, VARIANT_FALSE, cursor);
}

HRESULT GetCursor(IUtilityNetworkCore* network, int32_t networkSourceId, SAFEARRAY* objectIds,
                  VARIANT_BOOL recycling, ICursor** cursor) {
  if (!cursor) return E_POINTER;
  *cursor = nullptr;
  const INetworkSourceLookupPtr sources(network);
  if (!sources || !objectIds) return E_INVALIDARG;
  ITablePtr table;
  RETURN_IF_FAILED(sources->GetSourceTable(networkSourceId, &table));
  if (!table) return E_INVALIDARG;
  VARIANT ids{};
  ids.vt = static_cast<VARTYPE>(objectIds->vt | VT_ARRAY);
  ids.parray = objectIds;  // borrowed: the caller keeps the array
  return table->GetRows(ids, recycling, cursor);
}

HRESULT GetAssociationsTableCursor(ITable* table, const GUID& id, bool fromSideOnly,
                                   qeltUtilityNetworkAssociationType type, ICursor** cursor,
                                   bool filter) {
  RETURN_IF_FAILED(CheckTableAndCursor(table, cursor));
  if (id == GUID{}) return E_INVALIDARG;
  String where = fromSideOnly ? GuidComparison(kFromGlobalId, id) + u" AND "
                              : Format(u"(%s OR %s) AND ", GuidComparison(kFromGlobalId, id),
                                       GuidComparison(kToGlobalId, id));
  where += TypeComparison(type);
  return SearchAssociations(table, where, filter, cursor);
}

HRESULT GetAssociationsTableCursor(ITable* table, const GUID& id, bool fromSideOnly,
                                   ICursor** cursor, bool filter) {
  RETURN_IF_FAILED(CheckTableAndCursor(table, cursor));
  if (id == GUID{}) return E_INVALIDARG;
  const String where = fromSideOnly ? GuidComparison(kFromGlobalId, id)
                                    : Format(u"(%s OR %s)", GuidComparison(kFromGlobalId, id),
                                             GuidComparison(kToGlobalId, id));
  return SearchAssociations(table, where, filter, cursor);
}

HRESULT GetAssociationsTableCursor(ITable* table, const GUID& fromId,
                                   const std::vector<GUID>& toIds,
                                   qeltUtilityNetworkAssociationType type, ICursor** cursor,
                                   bool filter) {
  RETURN_IF_FAILED(CheckTableAndCursor(table, cursor));
  if (!IsQueryableList(toIds)) return E_INVALIDARG;
  String where;
  if (fromId != GUID{}) where = GuidComparison(kFromGlobalId, fromId) + u" AND ";
  BString toClause;
  RETURN_IF_FAILED(GetInClause(kToGlobalId, toIds, &toClause));
  where += TypeComparison(type) + u" AND " + String(toClause);
  return SearchAssociations(table, where, filter, cursor);
}

HRESULT GetAssociationsTableCursor(ITable* table, const std::vector<GUID>& toIds,
                                   qeltUtilityNetworkAssociationType type, ICursor** cursor,
                                   bool filter) {
  return GetAssociationsTableCursor(table, GUID{}, toIds, type, cursor, filter);
}

HRESULT GetAssociationsTableCursor(ITable* table, const FeatureAssociation& from,
                                   qeltUtilityNetworkAssociationType type, ICursor** cursor,
                                   bool filter) {
  RETURN_IF_FAILED(CheckTableAndCursor(table, cursor));
  if (from.globalID == GUID{}) return E_INVALIDARG;
  const String where = Format(u"%s AND %s", TypeComparison(type), EndClause(from, true));
  return SearchAssociations(table, where, filter, cursor);
}

HRESULT GetAssociationsTableCursor(ITable* table, const std::vector<GUID>& ids, ICursor** cursor,
                                   bool filter) {
  RETURN_IF_FAILED(CheckTableAndCursor(table, cursor));
  // An empty list compares nothing. A list of any length is asked in one query: the readers that
  // need batches cut their lists themselves.
  if (ids.empty()) return E_INVALIDARG;
  BString clause;
  RETURN_IF_FAILED(GetInClause(u"", ids, &clause));
  const String where =
      Format(u"(%s %s OR %s %s)", kFromGlobalId, Trim(clause), kToGlobalId, Trim(clause));
  return SearchAssociations(table, where, filter, cursor);
}

HRESULT GetAssociationsTableCursor(ITable* table, const std::vector<GUID>& fromIds,
                                   const std::vector<GUID>& toIds,
                                   qeltUtilityNetworkAssociationType type, ICursor** cursor,
                                   bool filter) {
  RETURN_IF_FAILED(CheckTableAndCursor(table, cursor));
  // Without from GUIDs the clause would have nothing to open.
  if (fromIds.empty()) return E_INVALIDARG;
  BString fromClause;
  RETURN_IF_FAILED(GetInClause(kFromGlobalId, fromIds, &fromClause));
  String where = TypeComparison(type) + u" AND (" + String(fromClause);
  if (!toIds.empty()) {
    BString toClause;
    RETURN_IF_FAILED(GetInClause(kToGlobalId, toIds, &toClause));
    where += u" OR " + String(toClause);
  }
  where += u")";
  return SearchAssociations(table, where, filter, cursor);
}

HRESULT GetAssociationsTableCursorForAChild(ITable* table, const GUID& childId,
                                            qeltUtilityNetworkAssociationType type,
                                            ICursor** cursor, bool filter) {
  RETURN_IF_FAILED(CheckTableAndCursor(table, cursor));
  if (childId == GUID{}) return E_INVALIDARG;
  const String where = GuidComparison(kToGlobalId, childId) + u" AND " + TypeComparison(type);
  return SearchAssociations(table, where, filter, cursor);
}

HRESULT GetConnectivityAssociationsTableCursor(ITable* table, const FeatureAssociation& end,
                                               ICursor** cursor, bool filter) {
  RETURN_IF_FAILED(CheckTableAndCursor(table, cursor));
  if (end.globalID == GUID{}) return E_INVALIDARG;
  const String where =
      Format(u"%s = %d AND (%s OR %s)", kAssociationType, qeltUNATJunctionJunctionConnectivity,
             EndClause(end, true), EndClause(end, false));
  return SearchAssociations(table, where, filter, cursor);
}

}  // namespace morvath::UtilityNetworkAssociationsUtil
