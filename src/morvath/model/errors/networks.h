#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The class does not belong to a geometric network.
inline constexpr HRESULT kErrorClassNotInGeometricNetwork = AsResult(0x80041970);
/// The network has no such source.
inline constexpr HRESULT kErrorNetworkSourceNotFound = AsResult(0x80042262);
/// The names of the network datasets could not be listed.
inline constexpr HRESULT kErrorNetworkDatasetNamesUnavailable = AsResult(0x80042266);
/// The network source is not of the required kind.
inline constexpr HRESULT kErrorNetworkSourceInvalid = AsResult(0x8004226B);
/// The network source has no asset groups.
inline constexpr HRESULT kErrorNoAssetGroups = AsResult(0x8004311D);
/// This is not allowed while the network topology is enabled.
inline constexpr HRESULT kErrorNetworkTopologyEnabled = AsResult(0x8004312D);
/// The class belongs to a utility or trace network.
inline constexpr HRESULT kErrorClassInUtilityNetwork = AsResult(0x80043130);
/// The network does not allow the asset group to be deleted.
inline constexpr HRESULT kErrorAssetGroupCannotDelete = AsResult(0x80043254);
/// The asset group already has its domain of asset types.
inline constexpr HRESULT kErrorAssetTypeDomainAlreadySet = AsResult(0x80043264);
/// The asset group was not found.
inline constexpr HRESULT kErrorAssetGroupNotFound = AsResult(0x80043267);
/// The asset type was not found.
inline constexpr HRESULT kErrorAssetTypeNotFound = AsResult(0x80043268);
/// The code of an asset group must be less than 1024.
inline constexpr HRESULT kErrorAssetGroupCodeTooLarge = AsResult(0x80043279);
/// The field is assigned to a network attribute.
inline constexpr HRESULT kErrorFieldIsNetworkAttribute = AsResult(0x8004327B);
/// The tier was not found.
inline constexpr HRESULT kErrorTierNotFound = AsResult(0x8004328A);
/// The terminal configuration has no such terminal.
inline constexpr HRESULT kErrorTerminalNotFound = AsResult(0x80043295);
/// The domain network was not found.
inline constexpr HRESULT kErrorDomainNetworkNotFound = AsResult(0x800432C2);
/// The geometric network was not found.
inline constexpr HRESULT kErrorGeometricNetworkNotFound = AsResult(0x80044151);
/// A geometric network of that name already exists.
inline constexpr HRESULT kErrorGeometricNetworkAlreadyExists = AsResult(0x80044154);
/// The name of the network gives another database or owner than its dataset.
inline constexpr HRESULT kErrorGeometricNetworkInvalidName = AsResult(0x8004415D);

}  // namespace morvath
