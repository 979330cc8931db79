/*
 * Runs single layers of a breadth-first walk over an association table and turns the rows into
 * records. Initialize has to come first, because PerformFiltering reads row values by the field
 * positions it finds, without checking them. TraverseNextBFSLayer_INList splits the frontier into
 * batches, queries the table for each and hands the cursor to PerformFiltering, which marks both
 * ends of a row as visited, gathers the new ones as the next frontier and reports the rows that
 * pass the filters. The visited set and the result sets are passed in and grow from call to call,
 * which is what makes repeated layers come to an end.
 */
#include "morvath/networks/associations/association_traversal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/where_clauses.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/enums/network_types.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/networks/associations/association_fields.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {

using namespace AssociationFields;

namespace {

// Matches the even values from 0 to 62, that is, a six-bit status whose lowest bit is clear; an
// even value of 64 or more does not match. The leading space and AND let it be appended to a
// finished condition.
constexpr const char16_t* kEvenStatusList =
    u" AND %s IN (0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, "
    u"42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62)";

// Any nonzero status counts as dirty here, whichever bits are set, and a filter value outside the
// enumeration passes nothing.
bool PassesDirtyFilter(qeltAssociationDirtyStatusFilter filter, int32_t status) {
  switch (filter) {
    case qeltADSFNone:
      return true;
    case qeltADSFDirty:
      return status != 0;
    case qeltADSFNotDirty:
      return status == 0;
  }
  return false;
}

// The code is compared before truncation, so 0.5 counts as an error here although
// TruncatedErrorCode turns it into 0.
bool PassesErrorFilter(qeltAssociationErrorStatusFilter filter, const VARIANT& errorCode) {
  const double code = Variant(errorCode).AsDouble(0);
  switch (filter) {
    case qeltAESFNone:
      return true;
    case qeltAESFInError:
      return code != 0;
    case qeltAESFNotInError:
      return code == 0;
  }
  return false;
}

/// ERRORCODE truncated toward zero; a value beyond 64 bits stays at the nearer end.
int64_t TruncatedErrorCode(const VARIANT& value) {
  const double code = Variant(value).AsDouble(0);
  // NaN compares false with both bounds below and would reach the cast, whose result is then
  // undefined.
  if (std::isnan(code)) return 0;
  if (code >= 9223372036854775808.0) return INT64_MAX;  // 2^63, exact as a double
  // Strictly less, because -2^63 itself fits into an int64_t and may go through the cast.
  if (code < -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(code);
}

// A value that is not a string gives a zero GUID rather than a failure, and the result of the
// parse is not checked.
GUID GuidOf(const VARIANT& value) {
  GUID id{};
  if (value.vt == VT_BSTR) QELT_CLSIDFromString(BstrView(value.bstrVal), &id);
  return id;
}

/// Whether the GUID was new; a new one joins the next frontier.
bool Visit(const GUID& id, GuidSet& visited, std::vector<GUID>& nextFrontier) {
  // A GUID that two rows reach is queued once, and a cycle in the associations cannot bring a
  // feature back into a frontier.
  if (!visited.insert(id).second) return false;
  nextFrontier.push_back(id);
  return true;
}

}  // namespace

HRESULT AssociationTraversal::Initialize() {
  if (!table_) return kErrorTableNotFound;
  // Resets the position to -1 on failure, and treats a successful lookup with a negative position
  // as a missing field, so a position of 0 or more means the field was found.
  const auto find = [&](TextView name, int32_t& index) -> HRESULT {
    const HRESULT found = table_->FindField(name, &index);
    if (FAILED(found)) {
      index = -1;
      return found;
    }
    return index < 0 ? kErrorFieldNotFound : found;
  };
  RETURN_IF_FAILED(find(kStatus, statusIndex_));
  const IClassExPtr globalIds(table_);
  if (!globalIds) return kErrorFieldNotFound;
  // The name must be stored before the next lookup, which uses it; LayerSubFields later puts it
  // into the queries too.
  RETURN_IF_FAILED(globalIds->get_GlobalIDFieldName(&globalIdFieldName_));
  RETURN_IF_FAILED(find(globalIdFieldName_, globalIdIndex_));
  RETURN_IF_FAILED(find(kFromGlobalId, fromGlobalIdIndex_));
  RETURN_IF_FAILED(find(kFromSourceId, fromSourceIndex_));
  RETURN_IF_FAILED(find(kToGlobalId, toGlobalIdIndex_));
  RETURN_IF_FAILED(find(kToSourceId, toSourceIndex_));
  RETURN_IF_FAILED(find(kErrorCode, errorCodeIndex_));
  return find(kAssociationType, associationTypeIndex_);
}

bool AssociationTraversal::IsInitialized() const {
  return table_ && std::ranges::all_of(
                       std::array{globalIdIndex_, fromGlobalIdIndex_, fromSourceIndex_,
                                  toGlobalIdIndex_, toSourceIndex_, statusIndex_, errorCodeIndex_},
                       [](int32_t index) { return index >= 0; });
}

HRESULT AssociationTraversal::GetAttributeFilterWYX(qeltAssociationDirtyStatusFilter dirtyFilter,
                                                    qeltAssociationErrorStatusFilter errorFilter,
                                                    BSTR* clause) const {
  if (!clause) return E_POINTER;
  String dirty;
  if (dirtyFilter == qeltADSFDirty) dirty = Format(u"%s <> 0", kStatus);
  if (dirtyFilter == qeltADSFNotDirty) dirty = Format(u"%s = 0", kStatus);
  String error;
  if (errorFilter == qeltAESFInError) error = Format(u"%s <> 0", kErrorCode);
  if (errorFilter == qeltAESFNotInError) error = Format(u"%s = 0", kErrorCode);
  // With one filter set, the other text is empty and plain concatenation below gives the right
  // clause; AND is needed only when both are set.
  if (dirty.empty() && error.empty()) return S_OK;
  const String text =
      !dirty.empty() && !error.empty() ? Format(u"%s AND %s", dirty, error) : dirty + error;
  // The old string is freed before it is replaced, so the caller must pass in null or a BSTR that
  // it owns.
  SysFreeString(*clause);
  *clause = SysAllocString(text);
  return S_OK;
}

// These are the seven fields that PerformFiltering reads; a field added there has to be added here
// as well.
String AssociationTraversal::LayerSubFields() const {
  return Format(u"%s,%s,%s,%s,%s,%s,%s", globalIdFieldName_, kFromGlobalId, kFromSourceId,
                kToGlobalId, kToSourceId, kStatus, kErrorCode);
}

// The set is unordered, so sources 3 and 7 may come out as "3,7" or "7,3".
String AssociationTraversal::TraversableList() const {
  String list;
  for (const int32_t id : traversable_) list += Format(list.empty() ? u"%d" : u",%d", id);
  return list;
}

// On failure the frontier keeps its old content, but the visited set and the result sets may
// already hold what earlier batches found. `negate` has an effect only together with `restrict`.
HRESULT AssociationTraversal::TraverseNextBFSLayer_INList(
    const char16_t* matchField, const char16_t* sourceField, std::vector<GUID>& frontier,
    GuidSet& visited, qeltAssociationDirtyStatusFilter dirtyFilter,
    qeltAssociationErrorStatusFilter errorFilter, bool restrict, bool withType1, bool spatialEnds,
    NetworkAssociationRecordSet& associations, NetworkRecordSet& records, bool negate) const {
  if (frontier.empty()) return S_OK;
  // Kept apart from the frontier, because the batches are views into that vector and growing it
  // could invalidate them.
  std::vector<GUID> nextFrontier;
  const String subFields = LayerSubFields();
  const String sources = restrict ? TraversableList() : String();
  // With a limit of 1000, a frontier of 2500 GUIDs gives batches of 1000, 1000 and 500.
  for (size_t first = 0; first < frontier.size(); first += kMaxGuidsPerLayerQuery) {
    const auto batch = std::span<const GUID>(frontier).subspan(
        first, std::min(kMaxGuidsPerLayerQuery, frontier.size() - first));
    BString match;
    RETURN_IF_FAILED(KivCoreUtil::GetInClauseWithGlobalIDs(matchField, batch, &match));
    String where(match);
    if (restrict) {
      where += Format(negate ? u"AND %s NOT IN (%s)" : u"AND %s IN (%s)", sourceField, sources);
    }
    if (!withType1) {
      where =
          Format(u"%s<>%ld AND ", kAssociationType, qeltUNATJunctionJunctionConnectivity) + where;
    }
    // On by default; ExpandDirtyAreas switches it off while it runs.
    if (evenStatusOnly_) where += Format(kEvenStatusList, kStatus);

    const IQueryFilterPtr query = MakeQueryFilter(where, subFields);
    if (!query) return E_OUTOFMEMORY;
    ICursorPtr cursor;
    RETURN_IF_FAILED(table_->Search(query, VARIANT_TRUE, &cursor));
    RETURN_IF_FAILED(PerformFiltering(cursor, dirtyFilter, errorFilter, spatialEnds, visited,
                                      nextFrontier, associations, records));
  }
  frontier = std::move(nextFrontier);
  return S_OK;
}

HRESULT AssociationTraversal::PerformFiltering(ICursor* cursor,
                                               qeltAssociationDirtyStatusFilter dirtyFilter,
                                               qeltAssociationErrorStatusFilter errorFilter,
                                               bool spatialEnds, GuidSet& visited,
                                               std::vector<GUID>& nextFrontier,
                                               NetworkAssociationRecordSet& associations,
                                               NetworkRecordSet& records) const {
  if (!cursor) return E_POINTER;
  for (;;) {
    IRowPtr row;
    const HRESULT fetched = cursor->NextRow(&row);
    // S_FALSE is a success code that RETURN_IF_FAILED lets through, so the end of the rows has to
    // be tested first.
    if (fetched == S_FALSE || (SUCCEEDED(fetched) && !row)) return S_OK;
    RETURN_IF_FAILED(fetched);

    Variant globalId, status, fromId, fromSource, toId, toSource, errorCode;
    RETURN_IF_FAILED(row->get_Value(globalIdIndex_, &globalId));
    RETURN_IF_FAILED(row->get_Value(statusIndex_, &status));
    // The status is read straight from lVal below, so a null or differently typed value ends the
    // whole walk with an error.
    if (status.vt != VT_I4) return kErrorFieldInvalidType;
    RETURN_IF_FAILED(row->get_Value(fromGlobalIdIndex_, &fromId));
    RETURN_IF_FAILED(row->get_Value(fromSourceIndex_, &fromSource));
    RETURN_IF_FAILED(row->get_Value(toGlobalIdIndex_, &toId));
    RETURN_IF_FAILED(row->get_Value(toSourceIndex_, &toSource));
    RETURN_IF_FAILED(row->get_Value(errorCodeIndex_, &errorCode));

    const GUID association = GuidOf(globalId);
    const GUID from = GuidOf(fromId);
    const GUID to = GuidOf(toId);
    // Both ends are visited before the filters are tested, so the walk continues through rows that
    // are not reported. Two separate statements make sure that the second end is visited whatever
    // the first call returns.
    const bool newFrom = Visit(from, visited, nextFrontier);
    const bool newTo = Visit(to, visited, nextFrontier);
    if (!PassesDirtyFilter(dirtyFilter, status.lVal) ||
        !PassesErrorFilter(errorFilter, errorCode)) {
      continue;
    }
    const int32_t fromSourceId = fromSource.AsInt32(-1);
    const int32_t toSourceId = toSource.AsInt32(-1);
    const bool fromSpatial = spatial_.contains(fromSourceId);
    const bool toSpatial = spatial_.contains(toSourceId);
    // Ends are recorded one by one, whatever `spatialEnds` says; that flag only limits the
    // associations. A feature already visited, such as a start marked beforehand, is not recorded.
    if (fromSpatial && newFrom) records.insert(BaseNetworkRecord(fromSourceId, from));
    if (toSpatial && newTo) records.insert(BaseNetworkRecord(toSourceId, to));
    if (!spatialEnds || (fromSpatial && toSpatial)) {
      associations.insert(BaseNetworkAssociationRecord(association, fromSourceId, from, toSourceId,
                                                       to, status.lVal,
                                                       TruncatedErrorCode(errorCode)));
    }
  }
}

}  // namespace morvath
