#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"adding and deleting fields and indexes";

}  // namespace

HRESULT FdbClass::AddField(IField*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::DeleteField(IField*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::RecreateSpatialIndex(TextView, double, double, double) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::DeleteSpatialIndex() { return NotBuiltYet(kArea); }

HRESULT FdbClass::FindSpatialIndex(IIndex**) { return NotBuiltYet(kArea); }

}  // namespace morvath
