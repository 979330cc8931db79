#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The class does not belong to a geometric network.
inline constexpr HRESULT kErrorClassNotInGeometricNetwork = AsResult(0x80041970);
/// No network source fits the elevation model.
inline constexpr HRESULT kErrorNoFittingNetworkSource = AsResult(0x80042261);
/// The network has no such source.
inline constexpr HRESULT kErrorNetworkSourceNotFound = AsResult(0x80042262);
/// An item of the network attributes is not a network attribute.
inline constexpr HRESULT kErrorNotNetworkAttribute = AsResult(0x80042263);
/// The names of the network datasets could not be listed.
inline constexpr HRESULT kErrorNetworkDatasetNamesUnavailable = AsResult(0x80042266);
/// The network source is not of the required kind.
inline constexpr HRESULT kErrorNetworkSourceInvalid = AsResult(0x8004226B);
/// The network has no source of that name.
inline constexpr HRESULT kErrorNetworkSourceNameNotFound = AsResult(0x80042277);
/// The service layer map has no integer entry of that name.
inline constexpr HRESULT kErrorServiceLayerIdNotFound = AsResult(0x80042281);
/// An item of the attribute assignments is not an assignment.
inline constexpr HRESULT kErrorNotAttributeAssignment = AsResult(0x80042283);
/// The global ID of an association is not text.
inline constexpr HRESULT kErrorAssociationGlobalIdInvalid = AsResult(0x8004305F);
/// A network system table lacks the associated object id field.
inline constexpr HRESULT kErrorAssociatedObjectIdMissing = AsResult(0x80043104);
/// The network source has no asset groups.
inline constexpr HRESULT kErrorNoAssetGroups = AsResult(0x8004311D);
/// This is not allowed while the network topology is enabled.
inline constexpr HRESULT kErrorNetworkTopologyEnabled = AsResult(0x8004312D);
/// The class belongs to a utility or trace network.
inline constexpr HRESULT kErrorClassInUtilityNetwork = AsResult(0x80043130);
/// The network does not allow the asset group to be deleted.
inline constexpr HRESULT kErrorAssetGroupCannotDelete = AsResult(0x80043254);
/// The asset type restricts the deletion of a feature that contains or supports others.
inline constexpr HRESULT kErrorDeletionRestrictedByAssociation = AsResult(0x80043257);
/// An association between these features already exists, from another feature.
inline constexpr HRESULT kErrorAssociationExistsWithOther = AsResult(0x8004325C);
/// An association between these features already exists.
inline constexpr HRESULT kErrorAssociationAlreadyExists = AsResult(0x8004325D);
/// The asset group already has its domain of asset types.
inline constexpr HRESULT kErrorAssetTypeDomainAlreadySet = AsResult(0x80043264);
/// The asset group was not found.
inline constexpr HRESULT kErrorAssetGroupNotFound = AsResult(0x80043267);
/// The asset type was not found.
inline constexpr HRESULT kErrorAssetTypeNotFound = AsResult(0x80043268);
/// A network category is missing, repeated or not defined.
inline constexpr HRESULT kErrorNetworkCategoryInvalid = AsResult(0x8004326F);
/// The rule names an asset type that does not take part in it.
inline constexpr HRESULT kErrorRuleAssetTypeNotUsed = AsResult(0x80043273);
/// The new domain leaves out an existing asset type.
inline constexpr HRESULT kErrorAssetTypeMissingFromDomain = AsResult(0x80043276);
/// The code of an asset group must be less than 1024.
inline constexpr HRESULT kErrorAssetGroupCodeTooLarge = AsResult(0x80043279);
/// The code of an asset type must not be above 1023.
inline constexpr HRESULT kErrorAssetTypeCodeTooLarge = AsResult(0x8004327A);
/// The field is assigned to a network attribute.
inline constexpr HRESULT kErrorFieldIsNetworkAttribute = AsResult(0x8004327B);
/// The name holds a character that is not allowed.
inline constexpr HRESULT kErrorNetworkNameHasInvalidCharacter = AsResult(0x80043284);
/// The name is empty, or a colon stands where it is not allowed.
inline constexpr HRESULT kErrorNetworkNameMalformed = AsResult(0x80043285);
/// The tier was not found.
inline constexpr HRESULT kErrorTierNotFound = AsResult(0x8004328A);
/// The terminal configuration has no such terminal.
inline constexpr HRESULT kErrorTerminalNotFound = AsResult(0x80043295);
/// The domain network was not found.
inline constexpr HRESULT kErrorDomainNetworkNotFound = AsResult(0x800432C2);
/// No kind of association was asked for.
inline constexpr HRESULT kErrorNoAssociationKindAsked = AsResult(0x800432C8);
/// A connectivity association between these junctions already exists.
inline constexpr HRESULT kErrorJunctionConnectivityExists = AsResult(0x800432C9);
/// The subnetwork was not found.
inline constexpr HRESULT kErrorSubnetworkNotFound = AsResult(0x800432D4);
/// The text does not name a trace type.
inline constexpr HRESULT kErrorTraceTypeUnknown = AsResult(0x800432D6);
/// A junction already connects to the edge at that point along it.
inline constexpr HRESULT kErrorMidspanAssociationExists = AsResult(0x800432E3);
/// A junction already connects to that end of the edge.
inline constexpr HRESULT kErrorEdgeEndAssociationExists = AsResult(0x800432E5);
/// The geometric network was not found.
inline constexpr HRESULT kErrorGeometricNetworkNotFound = AsResult(0x80044151);
/// A geometric network of that name already exists.
inline constexpr HRESULT kErrorGeometricNetworkAlreadyExists = AsResult(0x80044154);
/// Both junctions lie on the same vertex of the edge.
inline constexpr HRESULT kErrorJunctionsOnSameVertex = AsResult(0x80044155);
/// The name of the network gives another database or owner than its dataset.
inline constexpr HRESULT kErrorGeometricNetworkInvalidName = AsResult(0x8004415D);
/// A junction does not lie on a vertex of the edge.
inline constexpr HRESULT kErrorJunctionNotOnEdge = AsResult(0x80044163);

// Failures of a subnetwork update that only network modules give, known here by their numbers.
inline constexpr HRESULT kErrorSubnetworkUpdate3266 = AsResult(0x80043266);
inline constexpr HRESULT kErrorSubnetworkUpdate3272 = AsResult(0x80043272);
inline constexpr HRESULT kErrorSubnetworkUpdate328F = AsResult(0x8004328F);
inline constexpr HRESULT kErrorSubnetworkUpdate3291 = AsResult(0x80043291);
inline constexpr HRESULT kErrorSubnetworkUpdate3293 = AsResult(0x80043293);
inline constexpr HRESULT kErrorSubnetworkUpdate3294 = AsResult(0x80043294);
inline constexpr HRESULT kErrorSubnetworkUpdate32A1 = AsResult(0x800432A1);
inline constexpr HRESULT kErrorSubnetworkUpdate32C0 = AsResult(0x800432C0);
inline constexpr HRESULT kErrorSubnetworkUpdate32C1 = AsResult(0x800432C1);
inline constexpr HRESULT kErrorSubnetworkUpdate32D1 = AsResult(0x800432D1);
inline constexpr HRESULT kErrorSubnetworkUpdate32DC = AsResult(0x800432DC);
inline constexpr HRESULT kErrorSubnetworkUpdate32DD = AsResult(0x800432DD);
inline constexpr HRESULT kErrorSubnetworkUpdate32DE = AsResult(0x800432DE);
inline constexpr HRESULT kErrorSubnetworkUpdate32F6 = AsResult(0x800432F6);

/// The failures of a subnetwork update after which the edits it made must still be saved.
inline constexpr HRESULT kUpdateSubnetworkFailuresThatKeepEdits[] = {
    kErrorSubnetworkUpdate3266, kErrorSubnetworkUpdate3272, kErrorSubnetworkUpdate328F,
    kErrorSubnetworkUpdate3291, kErrorSubnetworkUpdate3293, kErrorSubnetworkUpdate3294,
    kErrorSubnetworkUpdate32A1, kErrorSubnetworkUpdate32C0, kErrorSubnetworkUpdate32C1,
    kErrorSubnetworkUpdate32D1, kErrorSubnetworkUpdate32DC, kErrorSubnetworkUpdate32DD,
    kErrorSubnetworkUpdate32DE, kErrorSubnetworkUpdate32F6,
};

}  // namespace morvath
