#pragma once

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// The domain was not found.
inline constexpr HRESULT kErrorDomainNotFound = AsResult(0x80043001);
/// An attribute rule uses the domain.
inline constexpr HRESULT kErrorDomainUsedByRule = AsResult(0x80043002);
/// The domain is the default domain of a field.
inline constexpr HRESULT kErrorDomainUsedByField = AsResult(0x80043003);
/// A domain of that name already exists.
inline constexpr HRESULT kErrorDomainAlreadyExists = AsResult(0x80043004);
/// A value of the domain is longer than the field allows.
inline constexpr HRESULT kErrorDomainValueTooLong = AsResult(0x80043005);
/// The field type of a domain cannot be changed.
inline constexpr HRESULT kErrorDomainFieldTypeChanged = AsResult(0x80043007);
/// The domain is neither a range nor a coded-value domain.
inline constexpr HRESULT kErrorDomainTypeNotSupported = AsResult(0x80043008);
/// The stored domain is damaged.
inline constexpr HRESULT kErrorDomainCorrupt = AsResult(0x80043009);
/// The domain already belongs to a workspace.
inline constexpr HRESULT kErrorDomainOwnedByWorkspace = AsResult(0x8004300B);
/// The field type of the domain differs from that of the field.
inline constexpr HRESULT kErrorDomainFieldTypeMismatch = AsResult(0x8004300C);
/// The values of the domain were not found.
inline constexpr HRESULT kErrorDomainValuesNotFound = AsResult(0x8004300F);
/// The kind of a domain cannot be changed.
inline constexpr HRESULT kErrorDomainTypeChanged = AsResult(0x80043010);
/// A code of the domain has no name.
inline constexpr HRESULT kErrorCodedValueNameEmpty = AsResult(0x80043011);
/// The stored codes of the domain are incomplete.
inline constexpr HRESULT kErrorCodedValueListTruncated = AsResult(0x80043012);
/// The stored codes of the domain are of an unknown type.
inline constexpr HRESULT kErrorCodedValueListInvalidType = AsResult(0x80043013);
/// A stored code of the domain cannot be read.
inline constexpr HRESULT kErrorCodedValueListInvalidEntry = AsResult(0x80043014);
/// The domain is not damaged.
inline constexpr HRESULT kErrorDomainNotCorrupt = AsResult(0x80043015);
/// The name of the domain is not valid.
inline constexpr HRESULT kErrorDomainInvalidName = AsResult(0x80043016);
/// The value is not a member of the domain.
inline constexpr HRESULT kErrorValueNotInDomain = AsResult(0x80043018);
/// The domain is maintained by the system and cannot be renamed.
inline constexpr HRESULT kErrorDomainCannotRename = AsResult(0x8004301B);
/// A subtype uses the domain.
inline constexpr HRESULT kErrorDomainUsedBySubtype = AsResult(0x80043277);

}  // namespace morvath
