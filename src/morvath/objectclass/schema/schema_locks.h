#pragma once

namespace morvath {

/// What came of a class's request for its schema lock.
enum class ClassLockState {
  kNotRequested,
  kNotNeeded,  ///< the workspace answered S_FALSE
  kHeld,
};

}  // namespace morvath
