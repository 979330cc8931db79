#include "morvath/objectclass/editing/spatial_cache.h"

#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"spatial cache of a class";

}  // namespace

HRESULT FdbClass::get_CacheIsFull(VARIANT_BOOL* full) {
  RETURN_IF_FAILED(ClearOut(full));
  return spatialCache_->features ? spatialCache_->features->get_IsFull(full) : S_OK;
}

HRESULT FdbClass::FillCache(IEnvelope*, ITrackCancel*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::EmptyCache() { return NotBuiltYet(kArea); }

HRESULT FdbClass::SuspendCache() { return NotBuiltYet(kArea); }

HRESULT FdbClass::ResumeCache() { return NotBuiltYet(kArea); }

HRESULT FdbClass::AddNewRowsToCache(const VARIANT&) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AddFeature(IFeature*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::UpdateFeature(IFeature*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::DeleteFeature(IFeature*) { return NotBuiltYet(kArea); }

}  // namespace morvath
