#pragma once

// A domain in the older tables: its row of KIV_Domains, and one of KIV_RangeDomains or of
// KIV_CodedDomains. Names are matched exactly. Nothing here opens a transaction.

#include <cstdint>

#include "morvath/model/enums/domain_types.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDomain;
struct IWorkspace;

namespace KivCoreUtil {

// A new domain, with both its rows. These two also serve a workspace with an item catalog.
HRESULT WriteRangeDomainRecord(IWorkspace* workspace, IDomain* domain, int32_t* id);
HRESULT WriteCodedValueDomainRecord(IWorkspace* workspace, IDomain* domain, int32_t* id);

// One row each.
HRESULT WriteDomainsRecord(IWorkspace* workspace, IDomain* domain, int32_t* id);
HRESULT WriteRangeDomainValues(IWorkspace* workspace, IDomain* domain, int32_t id);
HRESULT WriteCodedValueDomainValues(IWorkspace* workspace, IDomain* domain, int32_t id);

/// Rewrites the description, the policies and, unless it is empty, the name.
HRESULT Alter9XDomainsRecord(IWorkspace* workspace, IDomain* domain, int32_t id);
// The same, and the values.
HRESULT Alter9XRangeDomainRecord(IWorkspace* workspace, IDomain* domain, int32_t id);
HRESULT Alter9XCodedValueDomainRecord(IWorkspace* workspace, IDomain* domain, int32_t id);

/// Every out pointer may be null. An unknown name is kErrorDomainValuesNotFound.
HRESULT ReadDomainsRecord(IWorkspace* workspace, TextView name, int32_t* id, BSTR* owner,
                          qeltDomainType* type, qeltFieldType* fieldType,
                          qeltMergePolicyType* mergePolicy, qeltSplitPolicyType* splitPolicy);

// An unknown name is E_FAIL. S_FALSE, with nothing done, when there is no table of domains.
HRESULT GetDomainID(IWorkspace* workspace, TextView name, int32_t* id);
HRESULT GetDomainType(IWorkspace* workspace, TextView name, int32_t* type);
/// Deletes the row of KIV_Domains only, and tells its id.
HRESULT DeleteDomainsRecord(IWorkspace* workspace, TextView name, int32_t* id);

/// Deletes the row that holds the values. S_FALSE for a type of domain that has none.
HRESULT DeleteDomainValues(IWorkspace* workspace, qeltDomainType type, int32_t id);

}  // namespace KivCoreUtil

}  // namespace morvath
