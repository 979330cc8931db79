#pragma once

#include "morvath/model/catalog/item_catalog.h"

namespace morvath {

class FdbWorkspace;

/// A workspace's hold on its item catalog.
class WorkspaceCatalog {
 public:
  explicit WorkspaceCatalog(FdbWorkspace& workspace) : workspace_(workspace) {}

  /// Null until the catalog is hydrated.
  const ICatalogSearchPtr& Search() const { return catalog_; }
  const GUID& Id() const { return id_; }

  /// Whether the workspace is known to keep its schema in the catalog.
  bool HoldsSchema() const { return holdsSchema_; }
  void SetHoldsSchema(bool holdsSchema) { holdsSchema_ = holdsSchema; }

  /// Opens the catalog unless it is open. `source`, if any, is a workspace of the same schema.
  HRESULT Hydrate(IWorkspace* source);
  void Dehydrate() { catalog_.Reset(); }

 private:
  FdbWorkspace& workspace_;
  ICatalogSearchPtr catalog_;
  GUID id_{};
  bool holdsSchema_ = false;
};

}  // namespace morvath
