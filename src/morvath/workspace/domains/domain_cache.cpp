/*
 * Enters a domain into the workspace's name table, binding it to the workspace first; a null
 * domain or a name already present changes nothing and returns false.
 */
#include "morvath/workspace/domains/domain_cache.h"

#include "morvath/core/values/getters.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

bool DomainCache::Enter(IDomain* domain) {
  if (!domain) return false;
  String name = NameOf(domain);
  if (domains.contains(name)) return false;
  if (const IDomainBindingPtr binding{domain}) {
    binding->putref_Workspace(static_cast<IWorkspace*>(&workspace));
  }
  domains.emplace(std::move(name), IDomainPtr(domain));
  return true;
}

}  // namespace morvath
