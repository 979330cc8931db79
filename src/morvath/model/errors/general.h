#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The position lies outside the list.
inline constexpr HRESULT kErrorIndexOutOfRange = CONNECT_E_CANNOTCONNECT;
/// The operation is not supported by this implementation.
inline constexpr HRESULT kErrorNotSupported = AsResult(0x80040203);
/// The user does not have permission to do this.
inline constexpr HRESULT kErrorNoPermission = AsResult(0x80040205);
/// The object has been deleted.
inline constexpr HRESULT kErrorObjectIsDeleted = AsResult(0x8004020A);
/// The workspace does not offer what the operation needs.
inline constexpr HRESULT kErrorWorkspaceNotCompatible = AsResult(0x8004020B);
/// A file could not be read or written.
inline constexpr HRESULT kErrorFileIO = AsResult(0x80040211);
/// The object is in use.
inline constexpr HRESULT kErrorObjectInUse = AsResult(0x80040212);
/// The database reported an error.
inline constexpr HRESULT kErrorDatabaseError = AsResult(0x80040213);
/// Only the owner of the object may do this.
inline constexpr HRESULT kErrorMustBeOwner = AsResult(0x80040217);
/// The release number is not valid.
inline constexpr HRESULT kErrorInvalidRelease = AsResult(0x8004021B);
/// The workspace does not accept the class id.
inline constexpr HRESULT kErrorClassIdNotAccepted = AsResult(0x80040220);
/// The dataset cannot be registered with the workspace.
inline constexpr HRESULT kErrorCannotRegisterDataset = AsResult(0x80040221);
/// The object has not been initialised.
inline constexpr HRESULT kErrorNotInitialized = AsResult(0x80040225);
/// The name is not valid.
inline constexpr HRESULT kErrorInvalidName = AsResult(0x8004022C);
/// An object id must not be negative.
inline constexpr HRESULT kErrorNegativeObjectId = AsResult(0x8004022F);
/// The dataset needs a newer version of the client.
inline constexpr HRESULT kErrorIncompatibleClientVersion = AsResult(0x80040230);
/// The operation needs a workspace that keeps its schema in the item catalog.
inline constexpr HRESULT kErrorRequiresCatalogSchema = AsResult(0x80040231);
/// A required property is missing.
inline constexpr HRESULT kErrorPropertyNotFound = AsResult(0x80040602);
/// The XML could not be parsed.
inline constexpr HRESULT kErrorXmlParse = AsResult(0x80041901);
/// The JSON does not have the expected form.
inline constexpr HRESULT kErrorInvalidJson = AsResult(0x8004326B);

}  // namespace morvath
