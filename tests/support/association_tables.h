#pragma once

// Association tables of utility networks, in real SQLite workspaces, for tests.

#include <cstdint>

#include "morvath/model/classes/table.h"
#include "morvath/model/enums/network_types.h"
#include "morvath/platform/com/guid.h"
#include "support/temp_workspace.h"

namespace morvath {

/// "UN_5_Associations" with the fields of the generation and a global-ID field.
ITablePtr CreateAssociationTable(const TempWorkspace& workspace, int32_t generation = 6);

/// A GUID that tests can tell apart by a number.
GUID TestGuid(uint32_t number);

struct AssociationRow {
  qeltUtilityNetworkAssociationType type;
  uint32_t from;  ///< of TestGuid
  uint32_t to;
  int32_t fromSource = 3;
  int32_t toSource = 4;
  int32_t status = 0;
  int32_t fromTerminal = 0;
  int32_t toTerminal = 0;
  double percentAlong = 0;
  double errorCode = 0;
};

/// Gives the row's global ID, which the table makes.
GUID InsertAssociation(ITable* table, const AssociationRow& row);

}  // namespace morvath
