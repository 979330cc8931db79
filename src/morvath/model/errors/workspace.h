#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The workspace, or its item catalog, is not open.
inline constexpr HRESULT kErrorWorkspaceNotConnected = AsResult(0x80040251);
/// A workspace extension could not be created.
inline constexpr HRESULT kErrorExtensionCreateFailed = AsResult(0x8004025B);
/// A workspace extension could not be initialised.
inline constexpr HRESULT kErrorExtensionInitFailed = AsResult(0x8004025C);
/// An extension failed when told that a dataset was created.
inline constexpr HRESULT kErrorExtensionDatasetCreatedFailed = AsResult(0x8004025D);
/// An extension failed when told that a dataset was renamed.
inline constexpr HRESULT kErrorExtensionDatasetRenamedFailed = AsResult(0x8004025E);
/// An extension failed when told that a dataset was deleted.
inline constexpr HRESULT kErrorExtensionDatasetDeletedFailed = AsResult(0x8004025F);
/// Only the administrator of the database may do this.
inline constexpr HRESULT kErrorMustBeAdministrator = AsResult(0x80040262);
/// An extension failed when told that a dataset was modified.
inline constexpr HRESULT kErrorExtensionDatasetModifiedFailed = AsResult(0x8004026A);
/// The schema of an offline mobile database cannot be changed.
inline constexpr HRESULT kErrorOfflineMobileWorkspace = AsResult(0x80040271);
/// An object of that name already exists.
inline constexpr HRESULT kErrorNameAlreadyExists = AsResult(0x80043059);
/// The database sequence was not found.
inline constexpr HRESULT kErrorSequenceNotFound = AsResult(0x80043062);
/// The database server is older than this kind of database requires.
inline constexpr HRESULT kErrorServerVersionTooOld = AsResult(0x80043101);
/// The kind of database is not supported here.
inline constexpr HRESULT kErrorDatabaseKindUnsupported = AsResult(0x80043102);

}  // namespace morvath
