#pragma once

// The description of a coded value, and the domain that governs a field of a class, by subtype
// where the class has subtypes.

#include <cstdint>
#include <unordered_map>

#include "morvath/model/schema/domain.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IWorkspace;

namespace UtilityNetworkUtil {

/// Domains by the key of `GetDomainInfoKey`, owned by the caller; entries are only ever added.
using DomainCache = std::unordered_map<String, IDomainPtr>;

// The name of the code whose value, converted to the type of `value`, equals it; S_FALSE for an
// empty or null value, a domain that has no codes, or no such code. `value` is the function's copy.
HRESULT GetCodedValueDomainDescription(IWorkspace* workspace, TextView domainName, Variant value,
                                       BSTR* description);
HRESULT GetCodedValueDomainDescription(IDomain* domain, Variant value, BSTR* description);

/// The domain of the field, for the subtype only where the class has subtypes. S_FALSE for none.
HRESULT GetDomain(IWorkspace* workspace, TextView className, int32_t subtypeCode,
                  TextView fieldName, IDomain** domain);
HRESULT GetDomainName(IWorkspace* workspace, TextView className, int32_t subtypeCode,
                      TextView fieldName, BSTR* domainName);
/// As GetCodedValueDomainDescription, finding the field's domain once for each key in `cache`.
HRESULT GetDomainDescription(Variant value, IWorkspace* workspace, TextView className,
                             int32_t subtypeCode, TextView fieldName, DomainCache& cache,
                             BSTR* description);

/// "Device-1ASSETTYPE" for the class Device, the subtype -1 and the field ASSETTYPE.
String GetDomainInfoKey(TextView className, int32_t subtypeCode, TextView fieldName);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
