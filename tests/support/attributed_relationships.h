#pragma once

// Attributed relationship classes of a SQLite workspace for tests: an intermediate table stored
// under the class's name, the class's record in the older system tables, and the class opened
// over them.

#include "morvath/model/relationships/relationship_class.h"
#include "support/temp_workspace.h"

namespace morvath {

struct AttributedClassKeys {
  const char16_t* originPrimaryKey;
  const char16_t* destinationPrimaryKey;
  const char16_t* originForeignKey;
  const char16_t* destinationForeignKey;
};

/// Makes the table `name` with an object id "RID", the two foreign keys of the types given and a
/// "Share" attribute, records the class, and opens it. Both classes must be registered.
IRelationshipClassPtr MakeAttributedClass(
    const TempWorkspace& workspace, TextView name, TextView origin, TextView destination,
    qeltRelCardinality cardinality, const AttributedClassKeys& keys, qeltFieldType originKeyType,
    qeltFieldType destinationKeyType, bool nullableForeignKeys = true);

/// Opens the class again, as a new object.
IRelationshipClassPtr OpenAttributedClass(const TempWorkspace& workspace, TextView name);

}  // namespace morvath
