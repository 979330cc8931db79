#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"creating and fetching rows";

}  // namespace

HRESULT FdbClass::CreateRow(IRow**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::CreateRowBasic(IRow**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetRow(int64_t, IRow**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetRow(const GUID&, IRow**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetRow(int64_t, ISpatialReference*, IRow**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetRowBasic(int64_t, IRow**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetRows(const VARIANT&, VARIANT_BOOL, ICursor**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetRows(const VARIANT&, VARIANT_BOOL, ISpatialReference*, ICursor**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::GetRowsFromDatabase(const VARIANT&, VARIANT_BOOL, ISpatialReference*, ICursor**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::SetupRowBuffer(IRowBuffer*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::CreateFeature(IFeature**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::CreateFeatureBuffer(IFeatureBuffer**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetFeature(int64_t, IFeature**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetFeature(const GUID&, IFeature**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetFeature(int64_t, ISpatialReference*, IFeature**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetFeatures(const VARIANT&, VARIANT_BOOL, IFeatureCursor**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::GetFeatures(const VARIANT&, VARIANT_BOOL, ISpatialReference*, IFeatureCursor**) {
  return NotBuiltYet(kArea);
}

}  // namespace morvath
