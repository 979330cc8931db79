#pragma once

#include "morvath/model/classes/table.h"

namespace morvath::KIVReplicationUtil {

/// Whether the table may be edited outside an edit session: true unless it is the origin of a
/// composite relationship class or of one that notifies its destination, or the destination of
/// one that notifies its origin. A table that is no object class may always be. Reads only the
/// schema; a read that fails counts as no composition and no notification.
HRESULT CanByPassEditSession(ITable* table, VARIANT_BOOL* canByPass);

}  // namespace morvath::KIVReplicationUtil
