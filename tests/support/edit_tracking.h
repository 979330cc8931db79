#pragma once

// A class that stamps each row with who made it and who last edited it, and when:
//
//     const ITablePtr table = workspace.CreateTable(
//         u"Parcels", WithEditTrackingFields({MakeOIDField(u"OBJECTID")}), kObjectClass);
//     TrackEdits(table);

#include <vector>

#include "morvath/model/classes/table.h"
#include "morvath/model/schema/field.h"

namespace morvath {

/// `fields`, followed by Creator, Created, Editor and Edited.
std::vector<IFieldPtr> WithEditTrackingFields(std::vector<IFieldPtr> fields);

/// Has `table` track its edits in the fields that `WithEditTrackingFields` adds. Ends the test if
/// the class refuses them.
void TrackEdits(ITable* table);

}  // namespace morvath
