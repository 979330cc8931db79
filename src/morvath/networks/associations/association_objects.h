#pragma once

// The associations of the point features inside an extent, as objects to be shown: each a line of
// two vertices from the to end to the from end.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct IBaseNetworkImpl;
struct IEnvelope;
struct ISpatialReference;

namespace UtilityNetworkAssociationsUtil {

/// The connectivity, attachment and containment flags choose the kinds; at least one must be set.
/// Containment is refused with E_NOTIMPL: its objects are not made. More than `maximum` rows
/// (-1: no limit) give S_OK, `exceeded` true and an empty array. The array is handed out as soon
/// as it is made, and stays with the caller on a later failure.
HRESULT GetAssociationObjects(IBaseNetworkImpl* network, IEnvelope* extent,
                              VARIANT_BOOL connectivity, VARIANT_BOOL attachment,
                              VARIANT_BOOL containment, int32_t maximum,
                              ISpatialReference* outputReference, VARIANT_BOOL* exceeded,
                              IArray** objects);

}  // namespace UtilityNetworkAssociationsUtil
}  // namespace morvath
