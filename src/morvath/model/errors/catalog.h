#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The item type is not a kind of dataset.
inline constexpr HRESULT kErrorItemTypeIsNotDataset = AsResult(0x80040855);
/// The item was not found in the catalog.
inline constexpr HRESULT kErrorItemNotFound = AsResult(0x80042601);
/// The definition of the catalog item could not be read.
inline constexpr HRESULT kErrorItemDefinitionUnreadable = AsResult(0x80042603);
/// A property of the item cannot be changed.
inline constexpr HRESULT kErrorItemPropertyNotUpdatable = AsResult(0x80042608);
/// The attributes do not suit the item relationship.
inline constexpr HRESULT kErrorInvalidItemRelationshipAttributes = AsResult(0x80042609);
/// The catalog item is not related to the items that it needs.
inline constexpr HRESULT kErrorItemRelationshipsInvalid = AsResult(0x8004260F);
/// The definition of the catalog item is missing or of the wrong kind.
inline constexpr HRESULT kErrorItemDefinitionInvalid = AsResult(0x80042610);
/// The name occurs more than once.
inline constexpr HRESULT kErrorDuplicateName = AsResult(0x80042616);

}  // namespace morvath
