#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// An edit operation must be open.
inline constexpr HRESULT kErrorNoEditOperation = AsResult(0x80040223);
/// An edit operation is open, and must be stopped or aborted first.
inline constexpr HRESULT kErrorEditOperationInProgress = AsResult(0x80040224);
/// The edit session has no operation to undo, or none to redo.
inline constexpr HRESULT kErrorNothingToUndo = AsResult(0x80040226);
inline constexpr HRESULT kErrorNothingToRedo = AsResult(0x80040227);
/// The dataset does not support editing.
inline constexpr HRESULT kErrorEditingNotSupported = AsResult(0x80040551);
/// This is not allowed while editing.
inline constexpr HRESULT kErrorNotAllowedWhileEditing = AsResult(0x80040556);
/// Not allowed within a write that may still be refused once a search within it has written what
/// waits: its refusal would take back what the call writes or ends.
inline constexpr HRESULT kErrorWithinRefusableWrite = AsResult(0x8000000E);
/// No edit session is open.
inline constexpr HRESULT kErrorNotEditing = AsResult(0x8004055A);
/// The same field cannot serve as both keys.
inline constexpr HRESULT kErrorDuplicateKeyField = AsResult(0x80040565);
/// A class with a unique user index cannot be edited in this session.
inline constexpr HRESULT kErrorEditWithUniqueIndex = AsResult(0x8004056A);
/// The class cannot be changed in a non-versioned edit session.
inline constexpr HRESULT kErrorNonVersionedEditNotAllowed = AsResult(0x8004056E);
/// This is not available in a non-versioned edit session.
inline constexpr HRESULT kErrorNotInNonVersionedSession = AsResult(0x80040572);
/// A class of a topology can be changed only within an edit session.
inline constexpr HRESULT kErrorTopologyEditOutsideSession = AsResult(0x8004197A);
/// An edit session of another kind is already open.
inline constexpr HRESULT kErrorEditSessionInProgress = AsResult(0x80041983);
/// The edit session of the class could not be created.
inline constexpr HRESULT kErrorEditSessionUnavailable = AsResult(0x80041987);
/// A class of a network can be changed only within an edit session.
inline constexpr HRESULT kErrorNetworkEditOutsideSession = AsResult(0x80041991);
/// A table cannot be truncated while an edit session is open.
inline constexpr HRESULT kErrorTruncateWhileEditing = AsResult(0x8004310E);

}  // namespace morvath
