#pragma once

#include <cstdint>

namespace morvath {

/// Which half of a spatial filter is applied first.
enum qeltSearchOrder : int32_t {
  qeltSearchOrderSpatial = 0,
  qeltSearchOrderAttribute = 1,
};

/// How a selection set holds its rows.
enum qeltSelectionType : int32_t {
  qeltSelectionTypeIDSet = 1,     ///< as object ids
  qeltSelectionTypeSnapshot = 2,  ///< as row objects
  qeltSelectionTypeHybrid = 3,    ///< as row objects while they are few, else as ids
  qeltSelectionTypeGlobalID = 4,  ///< filled by the rows' global ids
};

/// Which of the rows that match a filter a new selection set starts with.
enum qeltSelectionOption : int32_t {
  qeltSelectionOptionNormal = 1,   ///< all of them
  qeltSelectionOptionOnlyOne = 2,  ///< the first
  qeltSelectionOptionEmpty = 3,
};

/// How two selection sets are combined.
enum qeltSetOperation : int32_t {
  qeltSetUnion = 1,
  qeltSetIntersection = 2,
  qeltSetDifference = 3,
  qeltSetSymDifference = 4,
};

/// What a class tells its open cursors about their validity.
enum qeltCursorValidationState : int32_t {
  qeltCursorValid = 0,
  qeltCursorInvalidatedByEditOperation = 1,  ///< the edit operation was stopped or aborted
};

}  // namespace morvath
