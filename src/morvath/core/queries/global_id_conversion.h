#pragma once

#include <cstdint>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/text_view.h"

// Rows named by object id and by global id, the one turned into the other by querying the table.
// Both add to the result and leave a given filter's where clause as it was; the sub-fields they
// set stay. Without the field's name the class's global-id field is taken. S_FALSE for an empty
// input set, E_ABORT when the operation is cancelled, with what was found so far kept.

namespace morvath {

struct IFIDSet;
struct IGUIDSet;
struct IQueryFilter;
struct ITable;

namespace KivCoreUtil {

HRESULT QueryGlobalIDsUsingObjectIDs(ITable* table, IQueryFilter* filter, const char16_t* fieldName,
                                     IFIDSet* objectIds, IGUIDSet* globalIds);

/// A parameterised search for each global id where the table offers one and `allowBindCursors`
/// says so, otherwise searches with IN lists of `batchSize` ids, which must not be 0.
HRESULT QueryObjectIDsUsingGlobalIDs(ITable* table, IQueryFilter* filter, const char16_t* fieldName,
                                     IGUIDSet* globalIds, IFIDSet* objectIds, bool allowBindCursors,
                                     uint64_t batchSize);

}  // namespace KivCoreUtil
}  // namespace morvath
