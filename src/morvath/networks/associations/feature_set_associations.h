#pragma once

// The features associated with one feature in a named way, for the feature sets of scripts.

#include <cstdint>
#include <tuple>
#include <vector>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/guid.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IDEUtilityNetwork;
struct ITable;
struct IUtilityNetworkCore;

namespace UtilityNetworkAssociationsUtil {

// The kinds of association, compared without regard to case.
inline constexpr const char16_t* c_AssociationTypeString_Connected = u"connected";
inline constexpr const char16_t* c_AssociationTypeString_Container = u"container";
inline constexpr const char16_t* c_AssociationTypeString_Content = u"content";
inline constexpr const char16_t* c_AssociationTypeString_Structure = u"structure";
inline constexpr const char16_t* c_AssociationTypeString_Attached = u"attached";
inline constexpr const char16_t* c_AssociationTypeString_MidSpan = u"midspan";
inline constexpr const char16_t* c_AssociationTypeString_JunctionEdge = u"junctionedge";

/// One associated feature: the association row's object ID, the feature's global ID, its terminal
/// ("connected" only, else -1), the row's content-visible flag ("container" and "content" only),
/// "from" or "to" ("junctionedge" only), the name of the feature's source, and the row's percent
/// along ("midspan" only).
using FeatureSetAssociation = std::tuple<int64_t, GUID, int32_t, bool, String, String, double>;

/// The utility network of which the table is a source, by its memberships, and the network's
/// data element. S_OK and two nulls for a table of no utility network.
HRESULT GetFeatureSetUtilityNetwork(ITable* table, IUtilityNetworkCore** network,
                                    IDEUtilityNetwork** element);

/// Appends the features associated with `feature` in the way `kind` names. `terminalFilter` of 1
/// or more keeps only the connectivity of that terminal of the feature; `sourceFilter` other than
/// -1 only the associated features of that source. E_FAIL for an unknown kind; S_OK without
/// anything for a null feature.
HRESULT GetFeatureSetAssociations(IUtilityNetworkCore* network, IDEUtilityNetwork* element,
                                  const GUID& feature, TextView kind, int32_t terminalFilter,
                                  int32_t sourceFilter, std::vector<FeatureSetAssociation>& result);

}  // namespace UtilityNetworkAssociationsUtil
}  // namespace morvath
