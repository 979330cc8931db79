#pragma once

#include <cstdint>

#include "morvath/model/classes/object_class.h"
#include "morvath/model/enums/relationship_types.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IRelationshipClass;
struct IUnknown;

/// The two ends of an attributed relationship class as one query sees them: the source, whose keys
/// are given, and the target, whose objects are sought. The foreign keys are fields of the
/// intermediate table.
struct RelationshipSides {
  qeltRelRole sourceRole = qeltRelRoleAny;
  IObjectClassPtr source;
  IObjectClassPtr target;
  String sourcePrimaryKey;
  String sourceForeignKey;
  String targetPrimaryKey;
  String targetForeignKey;
  /// Of the source primary key in the source class, as the relationship class found it.
  int32_t sourcePrimaryKeyIndex = -1;
};

/// The sides with the source at `role`. E_POINTER for qeltRelRoleAny, E_FAIL for a role that is
/// no end. Both classes are opened first, which fills the class's key field indexes.
HRESULT AnalyseRelationship(IRelationshipClass* relationshipClass, qeltRelRole role,
                            RelationshipSides& sides);

/// The sides with the source where `data`, an object or a set of objects, belongs: E_INVALIDARG
/// for anything else or an empty set. The first object decides; a class that is both ends is
/// taken as the origin, and a class that is neither gives kErrorNotInRelationshipClass.
HRESULT AnalyseRelationship(IRelationshipClass* relationshipClass, IUnknown* data,
                            RelationshipSides& sides);

}  // namespace morvath
