#pragma once

// The classes that use a domain, opened.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ISet;
struct IWorkspace;

namespace KivCoreUtil {

/// For either form of the schema.
HRESULT GetObjectClassesUsingDomain(IWorkspace* workspace, TextView domainName, ISet** classes);

/// Adds the classes that have it as the domain of a field.
HRESULT GetObjectClassesWithoutSubtypesUsingDomain(IWorkspace* workspace, TextView domainName,
                                                   ISet* classes);

/// Adds the classes that have a subtype that gives it to a field. May answer S_FALSE for none.
HRESULT GetObjectClassesWithSubtypesUsingDomain(IWorkspace* workspace, TextView domainName,
                                                ISet* classes);

}  // namespace KivCoreUtil
}  // namespace morvath
