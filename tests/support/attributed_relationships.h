#pragma once

// Attributed relationship classes of a SQLite workspace for tests, made and opened through the
// workspace, in whichever schema form it has.

#include <utility>
#include <vector>

#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/values/collections.h"
#include "support/temp_workspace.h"

namespace morvath {

struct AttributedClassKeys {
  const char16_t* originPrimaryKey;
  const char16_t* destinationPrimaryKey;
  const char16_t* originForeignKey;
  const char16_t* destinationForeignKey;
};

/// Creates the class between the two registered classes. Its table has the fields given, a "Share"
/// attribute when none are, and the foreign keys and object id that it lacks.
IRelationshipClassPtr MakeAttributedClass(const TempWorkspace& workspace, TextView name,
                                          TextView origin, TextView destination,
                                          qeltRelCardinality cardinality,
                                          const AttributedClassKeys& keys,
                                          const std::vector<IFieldPtr>& attributes = {});

/// Owners, keyed by the text "OwnerKey", and parcels, keyed by the integer "ParcelNo": two new
/// object classes for an attributed class to relate by their keys, in that order.
std::pair<ITablePtr, ITablePtr> CreateOwnersAndParcels(const TempWorkspace& workspace);

/// The rows that the where clause selects, all of them for an empty one, as a set.
ISetPtr RowsAsSet(ITable* table, TextView where = {});

/// Opens the class through the workspace.
IRelationshipClassPtr OpenAttributedClass(const TempWorkspace& workspace, TextView name);

}  // namespace morvath
