#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The dataset was not found.
inline constexpr HRESULT kErrorDatasetNotFound = AsResult(0x80040301);
/// The name of the dataset is not valid.
inline constexpr HRESULT kErrorDatasetInvalidName = AsResult(0x80040302);
/// A dataset of that name already exists.
inline constexpr HRESULT kErrorDatasetAlreadyExists = AsResult(0x80040303);
/// The new name of the dataset is already taken.
inline constexpr HRESULT kErrorDatasetNameTaken = AsResult(0x80040304);
/// The range is not written as a minimum and a maximum.
inline constexpr HRESULT kErrorInvalidRangeValue = AsResult(0x80040305);
/// The dataset cannot be deleted.
inline constexpr HRESULT kErrorDatasetCannotDelete = AsResult(0x80040306);
/// No dataset extension serves datasets of that type.
inline constexpr HRESULT kErrorDatasetExtensionNotFound = AsResult(0x80040307);
/// The dataset cannot be renamed.
inline constexpr HRESULT kErrorDatasetCannotRename = AsResult(0x80040309);
/// The names of the network datasets could not be read.
inline constexpr HRESULT kErrorDatasetNamesUnavailable = AsResult(0x80040310);
/// The definition of the dataset is of the wrong kind.
inline constexpr HRESULT kErrorDatasetDefinitionInvalid = AsResult(0x80040311);
/// A dataset cannot be renamed while it is being edited.
inline constexpr HRESULT kErrorDatasetRenameWhileEditing = AsResult(0x80040313);
/// The dataset must have editor tracking enabled.
inline constexpr HRESULT kErrorEditorTrackingRequired = AsResult(0x80040319);
/// The dataset cannot be moved into a feature dataset.
inline constexpr HRESULT kErrorDatasetCannotBeMoved = AsResult(0x80040368);

}  // namespace morvath
