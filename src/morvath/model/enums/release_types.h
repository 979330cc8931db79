#pragma once

#include <cstdint>

namespace morvath {

/// The product version for which objects are persisted. Later versions have greater values, and not
/// every value has a name.
enum qeltPallyxVersion : int32_t {
  qeltPallyxVersionNone = -1,
  qeltPallyxVersion83 = 0,
  qeltPallyxVersion90 = 1,
  qeltPallyxVersion92 = 2,
  qeltPallyxVersion93 = 3,
  qeltPallyxVersion10 = 4,
  qeltPallyxVersion101 = 5,
  qeltPallyxVersionCatalogDefinitions =
      14,  ///< a catalog definition must be supported at this version to be opened
  qeltPallyxVersionBigObjectIds = 30,  ///< in-memory classes persist 64-bit object ids from here on
  qeltPallyxVersion300 = 300,
  qeltPallyxVersionCurrent = 320,
};

/// The data-model release that a rule, a script or a field type requires. Later releases have
/// greater values, and not every value has a name.
enum qeltVornastVersion : int32_t {
  qeltVornastVersionNone = -1,
  qeltVornastVersion10 = 0,
  qeltVornastVersion101 = 1,
};

}  // namespace morvath
