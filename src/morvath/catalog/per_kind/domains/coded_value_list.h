#pragma once

// The codes of a domain as KIV_CodedDomains stores them, little-endian and without padding: their
// count (32 bits), the VARTYPE of the values (16 bits), and then each value and its name. A text is
// UTF-8 and a zero byte; a date is written as a double.

#include <cstdint>
#include <vector>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICodedValueDomain;

namespace KivCoreUtil {

/// S_FALSE when a value cannot be converted to the domain's type. The bytes are then zero from that
/// value on, and must not be stored.
HRESULT EncodeCodedValueDomainInfo(ICodedValueDomain* domain, std::vector<uint8_t>& bytes);

/// Adds the codes of a stored blob to the domain. A value that holds no blob is E_FAIL; a list
/// that runs past its bytes is kErrorCodedValueListTruncated and one of a value type that no list
/// is written with kErrorCodedValueListInvalidType. A damaged list adds no code.
HRESULT DecodeCodedValueDomainInfo(const VARIANT& stored, ICodedValueDomain* domain);

}  // namespace KivCoreUtil

}  // namespace morvath
