#pragma once

// A network's system domains carry its dataset ID in their names. When a copied network arrives
// under a new ID, each is renamed, or, where a domain of the new name exists already, the fields
// that use the old one move to the new one and the old one goes.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IClass;
struct IDEBaseNetwork;
struct IDomain;
struct IFeatureDataset;
struct IWorkspace;

namespace UtilityNetworkUtil {

HRESULT SwizzleSystemDomains(IWorkspace* workspace, IDEBaseNetwork* oldNetwork,
                             IDEBaseNetwork* newNetwork);

/// The feature dataset of the element's catalog path.
HRESULT OpenNetworkFeatureDataset(IWorkspace* workspace, IDEBaseNetwork* network,
                                  IFeatureDataset** dataset);
/// Gives one field the domain and, with `perSubtype`, every subtype too, with the default value.
HRESULT AssignDomainToField(IClass* table, TextView fieldName, IDomain* domain, bool perSubtype,
                            int16_t defaultValue);
/// Moves every field and subtype of the class whose domain has the old name to the new domain.
HRESULT ReplaceDomainOnClassFields(IClass* table, TextView oldDomainName, IDomain* domain);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
