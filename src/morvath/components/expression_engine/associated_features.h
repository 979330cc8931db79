#pragma once

// The features that a utility network associates with one feature, as the rows of a table in
// memory that a script can count, filter and read like any other feature set.

#include "morvath/model/classes/table.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// Whether `kind` is one of the kinds of association that a script may ask for: "connected",
/// "container", "content", "structure", "attached", "junctionedge" or "midspan", in any case.
bool IsAssociationKind(TextView kind);

/// The features associated with `row` in the way `kind` names, one row of `table` each, in the
/// order in which the network's association table gives them. Each row has the fields
/// "associationObjectId" (of the association), "globalId", "className" (the feature's network
/// source), "terminalId" (of the feature, for "connected"; -1 otherwise), "isContentVisible" (0 or
/// 1, for "container" and "content"), "side" ("from" or "to": the end of the edge, for
/// "junctionedge") and "percentAlong" (for "midspan"). A non-empty `terminal` names a terminal of
/// the feature's own asset type: "connected" then keeps only the associations through it; the other
/// kinds ignore it.
///
/// A row that no utility network has as a source, or whose class has no global-id field, is
/// refused with a description that says so. `keeper` holds the workspace of `table`, which lives
/// only as long as something holds it.
HRESULT FindAssociatedFeatures(IRow* row, TextView kind, TextView terminal, ITablePtr& table,
                               IUnknownPtr& keeper);

}  // namespace morvath
