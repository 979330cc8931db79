#pragma once

// Which classes use a domain. The item of such a class is linked to the domain's item.

#include <functional>
#include <set>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string_hash.h"

namespace morvath {

struct IDETable;
struct ISet;
struct IWorkspace;

namespace KivCatalogUtil {

/// Opens the linked classes.
HRESULT GetObjectClassesUsingDomain(IWorkspace* workspace, TextView domainName, ISet** classes);

/// Counts the linked classes. `knownNames`, which may be null, is keyed by lower-cased class names;
/// `someUnknown` tells that one of the classes is not among them.
HRESULT GetCountOfObjectClassesUsingDomain(IWorkspace* workspace, TextView domainName,
                                           const StringHash<bool>* knownNames,
                                           VARIANT_BOOL* someUnknown, int32_t* count);

/// Links the item of a new class to each domain of its fields and subtypes, once.
HRESULT AssociateObjectClassWithDomains(IWorkspace* workspace, IDETable* definition,
                                        const GUID& classItemId);

/// Links a class's item to the item of the domain of that name.
HRESULT LinkClassToDomain(IWorkspace* workspace, const GUID& classItemId, TextView domainName);
/// Links a class's item to a domain's item unless they are linked already, which is S_FALSE.
HRESULT LinkClassToDomainOnce(IWorkspace* workspace, const GUID& classItemId, const GUID& domainId);
/// Removes that link; S_FALSE when there was none.
HRESULT UnlinkClassFromDomain(IWorkspace* workspace, const GUID& classItemId, TextView domainName);
/// Removes every link of a class's item to a domain that the definition does not use, whether or
/// not it used it before.
HRESULT UnlinkUnusedDomains(IWorkspace* workspace, const GUID& classItemId, IDETable* definition);

using VisitFieldDomain = std::function<void(TextView fieldName, TextView domainName)>;

/// Calls `visit` for each field of the definition that has a domain: from the field infos of an
/// info record, and else from the fields. A null definition has none.
HRESULT ForEachFieldDomain(IDETable* definition, const VisitFieldDomain& visit);

/// The names of the domains that a definition's fields and subtypes use, each once as written.
std::set<String> CollectUsedDomainNames(IDETable* definition);

/// The definition may be a full element, an info record or null. Either out pointer may be null.
bool DataElementUsesDomain(IDETable* definition, TextView domainName, bool* byField,
                           bool* bySubtype);

/// Fails, and says why, unless the connected user may delete the domain and no class uses it. Links
/// from classes that no longer use it are removed on the way. `domainId` may be null.
HRESULT CanDeleteDomain(IWorkspace* workspace, TextView domainName, VARIANT_BOOL* can,
                        GUID* domainId);

/// Without `check` the domain goes even though classes use it.
HRESULT DeleteDomain(IWorkspace* workspace, TextView domainName, bool check);

}  // namespace KivCatalogUtil
}  // namespace morvath
