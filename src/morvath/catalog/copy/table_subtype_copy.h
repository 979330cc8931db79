#pragma once

// The subtypes of one open table copied onto another, with the domains that they use, and the
// names of the domains that an object class uses.

#include <cstdint>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {

struct IDomain;
struct ITable;
struct IWorkspace;
struct IWorkspaceDomains;

namespace KivCopyUtil {

/// Copies the subtype field, the subtypes with their default values and domains, and the default
/// subtype code. A domain that the target's workspace lacks is added to it, under a new name when
/// a different domain has its name. S_OK without a change when the source has no subtypes; E_FAIL
/// when the target lacks the subtype field or has it of another type. What was written before a
/// failure stays.
HRESULT CopySubtypes(ITable* source, ITable* target);

/// The domain of the target that is equal to `source`, or else a copy of it added to the target,
/// named after it with "_1", "_2" and so on when its name is taken. A copy that the target refuses
/// is its failure.
HRESULT FindOrAddDomain(IWorkspaceDomains* target, IDomain* source, IDomain** found);

/// Appends the names of the domains of the class's fields and attribute rules, as the older tables
/// hold them. A name may come more than once.
HRESULT GetFieldDomains(IWorkspace* workspace, int32_t classId, StringArray& names);
/// The same from the item catalog: the domains of the fields and of the subtypes. S_FALSE for a
/// wrapped definition that holds none.
HRESULT GetFieldDomainsEx(IWorkspace* workspace, int32_t classId, StringArray& names);

}  // namespace KivCopyUtil
}  // namespace morvath
