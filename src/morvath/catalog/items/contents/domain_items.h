#pragma once

// Domains in the item catalog. Each is one item, whose definition is a description of the domain.

#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/enums/domain_types.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDomain;
struct IGPDomain2;
struct IWorkspace;

namespace KivCatalogUtil {

/// The description has everything of the domain but its id. A code without a name is refused.
HRESULT GetGPDomainFromDomain(IWorkspace* workspace, IDomain* domain, IGPDomain2** description);

/// `id` is not written: the catalog knows a domain by its item's UUID.
HRESULT WriteDomainRecord(IWorkspace* workspace, IDomain* domain, int32_t* id);

/// kErrorDomainNotFound when there is no such domain. Any out pointer may be null.
HRESULT ReadDomainsRecord(IWorkspace* workspace, TextView name, int32_t* id, BSTR* owner,
                          qeltDomainType* type, qeltFieldType* fieldType,
                          qeltMergePolicyType* mergePolicy, qeltSplitPolicyType* splitPolicy);

/// Stores the domain in the place of the one called `storedName`, which may rename it, and carries
/// the change into every class that uses it. The caller's transaction makes that all or nothing.
HRESULT AlterDomainRecord(IWorkspace* workspace, IDomain* domain, TextView storedName);

/// The UUID of the domain's item; kErrorItemNotFound when there is none.
HRESULT GetDomainID(IWorkspace* workspace, TextView name, GUID* id);

/// The items of the classes that are linked to a domain's item.
HRESULT GetItemsUsingDomain(IWorkspace* workspace, const GUID& domainId, CatalogItems& items);

}  // namespace KivCatalogUtil
}  // namespace morvath
