#pragma once

#include <cstdint>

namespace morvath {

/// How an edit session of a multiuser workspace writes.
enum qeltMultiuserEditSessionMode : int32_t {
  qeltMESMUnspecified = -1,
  qeltMESMVersioned = 0,
  qeltMESMNonVersioned = 1,
};

/// Whether a row event comes before or after the write.
enum qeltDataChangePhaseEnum : int32_t {
  qeltDataChangeBefore = 0,
  qeltDataChangeAfter = 1,
};

/// The span over which edits are reported.
enum qeltEditDataChangesType : int32_t {
  qeltEditDataChangesWithinSession = 0,
  qeltEditDataChangesWithinOperation = 1,
};

}  // namespace morvath
