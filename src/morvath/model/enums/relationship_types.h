#pragma once

#include <cstdint>

namespace morvath {

/// How many destination objects go with how many origin objects.
enum qeltRelCardinality : int32_t {
  qeltRelCardinalityOneToOne = 1,
  qeltRelCardinalityOneToMany = 2,
  qeltRelCardinalityManyToMany = 3,
};

/// The end of a relationship class at which a class stands.
enum qeltRelRole : int32_t {
  qeltRelRoleAny = 1,
  qeltRelRoleOrigin = 2,
  qeltRelRoleDestination = 3,
};

/// The direction in which related objects are told of changes.
enum qeltRelNotification : int32_t {
  qeltRelNotificationNone = 1,
  qeltRelNotificationForward = 2,   ///< from origin to destination
  qeltRelNotificationBackward = 3,  ///< from destination to origin
  qeltRelNotificationBoth = 4,
};

/// What becomes of related objects when a feature is split.
enum qeltRelationshipSplitPolicy : int32_t {
  qeltRSPUseDefault = 1,
  qeltRSPDefaultSimple = 2,            ///< only for a class that is not composite
  qeltRSPDefaultComposite = 6,         ///< only for a composite class
  qeltRSPDuplicateRelatedObjects = 7,  ///< needs a global-id origin key and a table as destination
};

}  // namespace morvath
