#pragma once

// The association table of a utility network: its rows as records, and cursors on it by the
// global IDs of the features that its rows join. Cursors on the table never recycle their rows.

#include <cstdint>
#include <map>
#include <vector>

#include "morvath/model/enums/network_types.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct ICursor;
struct IRow;
struct ISet;
struct ITable;
struct IUtilityNetworkCore;

namespace UtilityNetworkAssociationsUtil {

/// What the association status filter leaves out: the rows whose STATUS has its lowest bit set.
inline constexpr const char16_t* c_associationStatusFilter =
    u"(STATUS NOT IN (1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, "
    u"41, 43, 45, 47, 49, 51, 53, 55, 57, 59, 61, 63))";

/// The longest list of GUIDs that one query of the table takes.
inline constexpr size_t kMaxGuidsPerQuery = 1000;

/// One end of an association.
struct FeatureAssociation {
  GUID globalID{};
  int32_t networkSourceID = -1;
  int32_t terminalID = 0;  ///< -1 in a query: any terminal

  FeatureAssociation() = default;
  FeatureAssociation(int32_t sourceId, const GUID& id, int32_t terminal)
      : globalID(id), networkSourceID(sourceId), terminalID(terminal) {}

  bool operator==(const FeatureAssociation& other) const = default;
  /// The global ID in its braced form.
  String operator()() const;
  /// The order of the keys of an ordered map: by source, then terminal, then the GUID's bytes.
  bool operator()(const FeatureAssociation& a, const FeatureAssociation& b) const;
};

/// One row of the association table.
struct AssociationRecord {
  qeltUtilityNetworkAssociationType associationType = qeltUNATJunctionJunctionConnectivity;
  GUID globalID{};
  FeatureAssociation fromFeature;
  FeatureAssociation toFeature;
  bool isContentVisible = false;
  int32_t status = 0;
  double percentAlong = 0;
  int64_t objectID = -1;  ///< -1 for a record not read from a row

  AssociationRecord() = default;
  AssociationRecord(qeltUtilityNetworkAssociationType type, const GUID& id,
                    const FeatureAssociation& from, const FeatureAssociation& to,
                    bool contentVisible, int32_t status, double percentAlong)
      : associationType(type),
        globalID(id),
        fromFeature(from),
        toFeature(to),
        isContentVisible(contentVisible),
        status(status),
        percentAlong(percentAlong) {}
};

/// Field name to index; a name that is not there is added with the index 0.
using AssociationFieldMap = std::map<String, int32_t>;

/// The indexes of the table's fields, -1 for one that it lacks, and its global-ID field's under
/// "GLOBALID".
AssociationFieldMap GetAssociationTableFields(ITable* table);
/// A field whose value can't be read keeps its default.
AssociationRecord GetAssociationRecord(IRow* row, AssociationFieldMap& fields);
/// The rows of one association table, in the set's order; empty for a null set.
std::vector<AssociationRecord> BuildAssociationsArray(ISet* rows);
/// The junction-junction connectivity of the end, always with the end on the from side: a row in
/// which it stands on the to side comes back with its ends exchanged and the object ID -1. Empty
/// when the table can't be searched.
std::vector<AssociationRecord> BuildConnectivityAssociationsArray(ITable* table,
                                                                  const FeatureAssociation& end,
                                                                  bool filter);

/// "F = '{...}'" for one GUID, "F IN ( '{...}', '{...}' ) " for more; S_FALSE and the empty text
/// for none.
HRESULT GetInClause(TextView fieldName, const std::vector<GUID>& ids, BSTR* clause);

/// The rows that the where clause selects; all of them for an empty one.
HRESULT GetCursor(ITable* table, TextView whereClause, ICursor** cursor);
/// The rows of a network source by their object IDs.
HRESULT GetCursor(IUtilityNetworkCore* network, int32_t networkSourceId, SAFEARRAY* objectIds,
                  VARIANT_BOOL recycling, ICursor** cursor);

// The association-table cursors. `filter` leaves out the rows that the status filter does, and
// is refused with E_INVALIDARG for a table without STATUS. The lists of GUIDs that a cursor
// compares with one field take 1 to `kMaxGuidsPerQuery` entries.

/// The rows with the GUID on the from side, or on either side.
HRESULT GetAssociationsTableCursor(ITable* table, const GUID& id, bool fromSideOnly,
                                   qeltUtilityNetworkAssociationType type, ICursor** cursor,
                                   bool filter);
HRESULT GetAssociationsTableCursor(ITable* table, const GUID& id, bool fromSideOnly,
                                   ICursor** cursor, bool filter);
/// A null from GUID compares only the to side.
HRESULT GetAssociationsTableCursor(ITable* table, const GUID& fromId,
                                   const std::vector<GUID>& toIds,
                                   qeltUtilityNetworkAssociationType type, ICursor** cursor,
                                   bool filter);
HRESULT GetAssociationsTableCursor(ITable* table, const std::vector<GUID>& toIds,
                                   qeltUtilityNetworkAssociationType type, ICursor** cursor,
                                   bool filter);
HRESULT GetAssociationsTableCursor(ITable* table, const FeatureAssociation& from,
                                   qeltUtilityNetworkAssociationType type, ICursor** cursor,
                                   bool filter);
/// The rows with one of the GUIDs on either side.
HRESULT GetAssociationsTableCursor(ITable* table, const std::vector<GUID>& ids, ICursor** cursor,
                                   bool filter);
/// The rows of the type from one of the from GUIDs or, when there are to GUIDs, to one of them.
HRESULT GetAssociationsTableCursor(ITable* table, const std::vector<GUID>& fromIds,
                                   const std::vector<GUID>& toIds,
                                   qeltUtilityNetworkAssociationType type, ICursor** cursor,
                                   bool filter);
HRESULT GetAssociationsTableCursorForAChild(ITable* table, const GUID& childId,
                                            qeltUtilityNetworkAssociationType type,
                                            ICursor** cursor, bool filter);
/// The junction-junction connectivity in which the end stands on either side.
HRESULT GetConnectivityAssociationsTableCursor(ITable* table, const FeatureAssociation& end,
                                               ICursor** cursor, bool filter);

}  // namespace UtilityNetworkAssociationsUtil
}  // namespace morvath
