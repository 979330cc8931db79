#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The row was not found.
inline constexpr HRESULT kErrorRowNotFound = AsResult(0x80040952);
/// The row does not belong to an object class.
inline constexpr HRESULT kErrorRowHasNoClass = AsResult(0x80040954);
/// A value of the row cannot be stored.
inline constexpr HRESULT kErrorRowBadValue = AsResult(0x80040955);
/// A row with that object id already exists.
inline constexpr HRESULT kErrorRowAlreadyExists = AsResult(0x80040956);
/// An object id or a count does not fit in 32 bits.
inline constexpr HRESULT kErrorObjectIdOverflow = AsResult(0x80040959);
/// The listeners could not be told of the deletion.
inline constexpr HRESULT kErrorOnDeleteMessageFailed = AsResult(0x80041006);
/// The parts of a composite object could not be deleted.
inline constexpr HRESULT kErrorDeletePartObjectsFailed = AsResult(0x80041007);
/// The relationships of the object could not be deleted.
inline constexpr HRESULT kErrorDeleteRelationshipsFailed = AsResult(0x80041008);
/// The listeners could not be told of the change.
inline constexpr HRESULT kErrorOnChangedMessageFailed = AsResult(0x80041009);
/// The related features could not be moved.
inline constexpr HRESULT kErrorMoveRelatedFailed = AsResult(0x8004100A);
/// The related features could not be rotated or transformed.
inline constexpr HRESULT kErrorRotateRelatedFailed = AsResult(0x8004100B);
/// The value cannot be converted to the type of the field.
inline constexpr HRESULT kErrorValueTypeMismatch = AsResult(0x8004100D);
/// The feature was not found.
inline constexpr HRESULT kErrorFeatureNotFound = AsResult(0x8004100F);
/// The kind of the cursor does not allow the operation.
inline constexpr HRESULT kErrorCursorInvalidOperation = AsResult(0x80041051);
/// The value of a field that accepts no nulls is null.
inline constexpr HRESULT kErrorNullValueNotAllowed = AsResult(0x80041801);
/// The value is not a subtype code of the class.
inline constexpr HRESULT kErrorInvalidSubtypeValue = AsResult(0x80041802);

}  // namespace morvath
