#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The table could not be registered as an object class.
inline constexpr HRESULT kErrorClassRegistrationFailed = AsResult(0x8004021C);
/// The table was not found.
inline constexpr HRESULT kErrorTableNotFound = AsResult(0x80040351);
/// The name of the table is not valid.
inline constexpr HRESULT kErrorTableInvalidName = AsResult(0x80040352);
/// A table of that name already exists.
inline constexpr HRESULT kErrorTableAlreadyExists = AsResult(0x80040353);
/// The table has no object-id field.
inline constexpr HRESULT kErrorTableNoObjectIdField = AsResult(0x80040354);
/// The table has no such column in that place.
inline constexpr HRESULT kErrorTableColumnNotFound = AsResult(0x80040358);
/// The versioning of the table does not allow this.
inline constexpr HRESULT kErrorTableVersioning = AsResult(0x8004035B);
/// This is not allowed while the table is archiving.
inline constexpr HRESULT kErrorTableArchiving = AsResult(0x8004035D);
/// The table's changes are not tracked.
inline constexpr HRESULT kErrorTableNotChangeTracked = AsResult(0x8004035E);
/// The table has no attachments.
inline constexpr HRESULT kErrorTableHasNoAttachments = AsResult(0x80040360);
/// The release of the workspace does not support attachments.
inline constexpr HRESULT kErrorAttachmentsNotSupported = AsResult(0x80040361);
/// The table has no global-id field.
inline constexpr HRESULT kErrorTableNoGlobalIdField = AsResult(0x80040363);
/// This is not allowed on an attachment table.
inline constexpr HRESULT kErrorIsAttachmentTable = AsResult(0x80040364);
/// The table must be empty.
inline constexpr HRESULT kErrorTableNotEmpty = AsResult(0x80040365);
/// Only a line or polygon feature class has a split model.
inline constexpr HRESULT kErrorSplitModelNotSupported = AsResult(0x8004036C);
/// The table's object ids are limited to 32 bits.
inline constexpr HRESULT kErrorTableObjectIdTooLarge = AsResult(0x80040370);
/// A table with 64-bit integers or the newer date and time types cannot be compressed.
inline constexpr HRESULT kErrorTableCannotCompress = AsResult(0x80040371);
/// The index already exists.
inline constexpr HRESULT kErrorIndexAlreadyExists = AsResult(0x80040752);
/// The index is damaged.
inline constexpr HRESULT kErrorIndexCorrupt = AsResult(0x80040756);

}  // namespace morvath
