#pragma once

#include "morvath/core/names/name_maps.h"
#include "morvath/model/schema/domain.h"

namespace morvath {

class FdbWorkspace;

/// The domains of a workspace by name. While a domain is here, it is bound to the workspace.
class DomainCache {
 public:
  explicit DomainCache(FdbWorkspace& owner) : workspace(owner) {}
  DomainCache(const DomainCache&) = delete;
  ~DomainCache() { Clear(); }

  /// Unbinds the domains, which callers may still hold, and forgets them.
  void Clear() {
    for (const auto& [name, domain] : domains) {
      if (const IDomainBindingPtr binding{domain}) binding->putref_Workspace(nullptr);
    }
    domains.clear();
  }

  FdbWorkspace& workspace;
  NameMap<IDomainPtr> domains;
};

}  // namespace morvath
