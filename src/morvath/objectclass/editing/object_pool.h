#pragma once

#include <cstdint>
#include <vector>

#include "morvath/model/editing/object_pool.h"

namespace morvath {

/// The row objects that a class has handed out while it pools them.
class ObjectPool {
 public:
  /// S_FALSE and null when no cache other than `skip` has the row.
  HRESULT Find(int64_t oid, IObjectCache* skip, IRow** row) const;
  /// S_FALSE when no cache has the row.
  HRESULT Remove(IRow* row);

 private:
  std::vector<IObjectCachePtr> caches_;  // the class's own first; null once merged into that
};

}  // namespace morvath
