#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The schema is locked by another user.
inline constexpr HRESULT kErrorSchemaLockConflict = AsResult(0x80040216);
/// No schema lock is held that could be changed.
inline constexpr HRESULT kErrorSchemaLockNotHeld = AsResult(0x80040218);
/// The lock is held by another user.
inline constexpr HRESULT kErrorLockConflict = AsResult(0x8004022D);
/// The workspace cannot be written to.
inline constexpr HRESULT kErrorWorkspaceReadOnly = AsResult(0x80040263);

}  // namespace morvath
