#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The operation needs a workspace that is connected to a branch.
inline constexpr HRESULT kErrorBranchRequired = AsResult(0x80041117);
/// The class is not branch versioned.
inline constexpr HRESULT kErrorNotBranchVersioned = AsResult(0x8004111F);
/// The version does not exist.
inline constexpr HRESULT kErrorVersionNotFound = AsResult(0x80041583);
/// A class of the dataset does not support versioning.
inline constexpr HRESULT kErrorClassNotVersionable = AsResult(0x80041971);
/// The replica was not found.
inline constexpr HRESULT kErrorReplicaNotFound = AsResult(0x80042154);
/// The replica cannot be of that type.
inline constexpr HRESULT kErrorInvalidReplicaType = AsResult(0x80042156);
/// A replica of this kind and access needs a versioned workspace or a newer release.
inline constexpr HRESULT kErrorReplicaNeedsNewerRelease = AsResult(0x8004215A);
/// The dataset takes part in a replica.
inline constexpr HRESULT kErrorDatasetInReplica = AsResult(0x8004215E);
/// A replica with this access needs a versioned workspace.
inline constexpr HRESULT kErrorReplicaAccessNeedsVersioning = AsResult(0x80042164);
/// The dataset cannot be added to the replica.
inline constexpr HRESULT kErrorCannotRegisterReplicaDataset = AsResult(0x8004216C);
/// The workspace already holds a replica with this GUID.
inline constexpr HRESULT kErrorReplicaAlreadyRegistered = AsResult(0x80042173);
/// A replica of that name already exists.
inline constexpr HRESULT kErrorReplicaAlreadyExists = AsResult(0x80042176);
/// A replica that uses archiving must be made from the default version.
inline constexpr HRESULT kErrorArchivingNeedsDefaultVersion = AsResult(0x8004217B);
/// A replica that uses archiving needs a versioned workspace.
inline constexpr HRESULT kErrorArchivingNeedsVersioning = AsResult(0x8004217C);

}  // namespace morvath
