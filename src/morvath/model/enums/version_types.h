#pragma once

#include <cstdint>

namespace morvath {

/// Who may see and edit a version.
enum qeltVersionAccess : int32_t {
  qeltVersionAccessPrivate = 0,
  qeltVersionAccessPublic = 1,
  qeltVersionAccessProtected = 2,
  qeltVersionAccessHidden = 3,
};

/// The direction in which a reconcile moves changes.
enum qeltMergeState : int32_t {
  qeltMergeStatePull = 0,
  qeltMergeStatePush = 1,
  qeltMergeStateNone = 2,
};

/// How a row differs between two versions.
enum qeltDifferenceType : int32_t {
  qeltDifferenceTypeInsert = 0,
  qeltDifferenceTypeDelete = 1,
  qeltDifferenceTypeUpdate = 2,

  // Conflicts: what this version did to the row, then what the other did.
  qeltDifferenceTypeUpdateUpdate = 3,
  qeltDifferenceTypeUpdateDelete = 4,
  qeltDifferenceTypeDeleteUpdate = 5,
};

/// The form in which the differences of a version are reported.
enum qeltDifferencesResultType : int32_t {
  qeltDifferencesObjectIds = 0,
  qeltDifferencesFeatures = 1,
};

}  // namespace morvath
