#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The primary key of the origin object could not be read.
inline constexpr HRESULT kErrorOriginPrimaryKeyUnreadable = AsResult(0x80042851);
/// The foreign key of the destination object could not be set.
inline constexpr HRESULT kErrorForeignKeyNotSet = AsResult(0x80042852);
/// The foreign key of the destination object could not be read.
inline constexpr HRESULT kErrorForeignKeyUnreadable = AsResult(0x80042854);
/// The related objects could not be queried.
inline constexpr HRESULT kErrorRelatedObjectsQueryFailed = AsResult(0x80042858);
/// The name of the relationship class is not valid.
inline constexpr HRESULT kErrorRelationshipClassInvalidName = AsResult(0x8004285A);
/// A relationship class of that name already exists.
inline constexpr HRESULT kErrorRelationshipClassAlreadyExists = AsResult(0x8004285B);
/// Neither of the related classes is in the feature dataset.
inline constexpr HRESULT kErrorRelationshipClassOutsideDataset = AsResult(0x8004285C);
/// The class is not available as an end of the relationship class.
inline constexpr HRESULT kErrorNotInRelationshipClass = AsResult(0x8004285D);
/// Both related classes have a split policy of their own.
inline constexpr HRESULT kErrorBothClassesHaveCustomSplit = AsResult(0x8004285F);
/// The origin class has a split policy of its own.
inline constexpr HRESULT kErrorOriginHasCustomSplit = AsResult(0x80042860);
/// Neither related class is a line or polygon feature class.
inline constexpr HRESULT kErrorNoSplittableClass = AsResult(0x80042861);
/// The origin class is not a line or polygon feature class.
inline constexpr HRESULT kErrorOriginNotSplittable = AsResult(0x80042862);
/// The primary key of the origin class is not a global id.
inline constexpr HRESULT kErrorOriginKeyNotGlobalId = AsResult(0x80042863);
/// The destination class must be a table.
inline constexpr HRESULT kErrorDestinationIsFeatureClass = AsResult(0x80042864);
/// One related class has 64-bit object ids and the other has not.
inline constexpr HRESULT kErrorObjectIdWidthMismatch = AsResult(0x80042866);
/// The rule was not found.
inline constexpr HRESULT kErrorRuleNotFound = AsResult(0x80042908);

}  // namespace morvath
