/*
 * Asks the projection library for the code change of a coordinate system, using the interfaces
 * that the system supports to say which kind of object the code belongs to.
 */
#include "morvath/core/geometry/older_codes.h"

#include "morvath/platform/frondel/projection/coordinate_system.h"

namespace morvath {
namespace {

using namespace QELT::Frondel;

zp_object_kind KindOf(ISpatialReferenceInfo* system) {
  if (Supports<IProjectedCoordinateSystem>(system)) return zp_kind_projected;
  if (Supports<IGeographicCoordinateSystem>(system)) return zp_kind_geographic;
  return Supports<IVerticalCoordinateSystem>(system) ? zp_kind_vertical : zp_kind_unknown;
}

}  // namespace

int32_t NewToOldWKID(int32_t wkid, ISpatialReferenceInfo* system) {
  zp_code_record older;
  // On -1 the record is not read, and wkid comes back unchanged.
  return zp_factory_codechange_lookup(KindOf(system), wkid, &older, nullptr) == -1 ? wkid
                                                                                   : older.code;
}

}  // namespace morvath
