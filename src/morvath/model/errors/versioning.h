#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The operation needs a workspace that is connected to a branch.
inline constexpr HRESULT kErrorBranchRequired = AsResult(0x80041117);
/// The class is not branch versioned.
inline constexpr HRESULT kErrorNotBranchVersioned = AsResult(0x8004111F);
/// A class of the dataset does not support versioning.
inline constexpr HRESULT kErrorClassNotVersionable = AsResult(0x80041971);
/// The replica was not found.
inline constexpr HRESULT kErrorReplicaNotFound = AsResult(0x80042154);
/// The replica cannot be of that type.
inline constexpr HRESULT kErrorInvalidReplicaType = AsResult(0x80042156);
/// The dataset takes part in a replica.
inline constexpr HRESULT kErrorDatasetInReplica = AsResult(0x8004215E);
/// The dataset cannot be added to the replica.
inline constexpr HRESULT kErrorCannotRegisterReplicaDataset = AsResult(0x8004216C);
/// A replica of that name already exists.
inline constexpr HRESULT kErrorReplicaAlreadyExists = AsResult(0x80042176);

}  // namespace morvath
