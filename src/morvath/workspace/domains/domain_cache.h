#pragma once

#include "morvath/core/names/name_maps.h"
#include "morvath/model/schema/domain.h"

namespace morvath {

class FdbWorkspace;

/// The domains of a workspace by name. While a domain is here, it is bound to the workspace.
///
/// The table counts as read when it is not empty, so a workspace without domains reads them again
/// on each call that needs them.
class DomainCache {
 public:
  explicit DomainCache(FdbWorkspace& owner) : workspace(owner) {}
  DomainCache(const DomainCache&) = delete;
  ~DomainCache() { Clear(); }

  bool IsLoaded() const { return !domains.empty(); }

  /// Binds the domain to the workspace and enters it under its name, unless a domain of that name,
  /// in any case, is there already; that one stays, and the new one is left unbound.
  bool Enter(IDomain* domain);

  /// Null when there is none.
  IDomain* Find(TextView name) const {
    const auto found = domains.find(String(name));
    return found == domains.end() ? nullptr : found->second.Get();
  }

  /// Unbinds the domains, which callers may still hold, and forgets them.
  void Clear() {
    for (const auto& [name, domain] : domains) Unbind(domain);
    domains.clear();
  }

  static void Unbind(IDomain* domain) {
    if (const IDomainBindingPtr binding{domain}) binding->putref_Workspace(nullptr);
  }

  FdbWorkspace& workspace;
  NameMap<IDomainPtr> domains;
};

}  // namespace morvath
