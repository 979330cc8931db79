#pragma once

// What the network modules ask while they validate, edit and update subnetworks: the utility
// network of a table, readable validation errors, the dirty-area status to write, the failures of
// an update after which the edits must still be saved, system network attributes in trace
// configurations, vertices within the cluster tolerance, service layer IDs, and the texts of the
// association status.

#include <cstdint>
#include <map>

#include "morvath/model/enums/utility_network_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IArray;
struct IDEBaseNetwork;
struct IGeometry;
struct IPropertySet;
struct ITable;
struct ITraceConfiguration;
struct IUtilityNetworkCore;

namespace UtilityNetworkUtil {

/// Leaves `network` as it was when the table belongs to no utility network.
HRESULT GetUtilityNetworkController(ITable* table, IUtilityNetworkCore** network);

/// "0: The field has invalid data type.; 8: Invalid connectivity - No junction edge rule." for a
/// code with bits 0 and 8; bits without a message are passed over.
HRESULT GetDecodedErrorMessage(double errorCode, BSTR* message);

/// From schema generation 4 on, with `flag`, the update types 0 and 1 write 1, 2 writes 2 and any
/// other 0; otherwise the update type itself.
int32_t GetDirtyAreaStatusValue(IDEBaseNetwork* network, bool flag,
                                qeltDirtyObjectUpdateType updateType);

bool IsSaveEditRequiredOnUpdateSubnetworkFailure(HRESULT failure);

/// One of the eight attributes that every network has, such as "Flow direction", in any case.
bool IsSystemNetworkAttribute(TextView name);
bool ConditionsHaveSystemNetworkAttributes(IArray* conditions);
bool FunctionBarriersHaveSystemNetworkAttributes(IArray* barriers);
/// Whether any attribute that the configuration names is a system attribute.
bool HasSystemNetworkAttributes(ITraceConfiguration* configuration);

/// Whether two neighbouring vertices of a line, or of a polygon's ring, lie closer than the
/// cluster tolerance. Every adjacent pair counts, the last one too; sequences of fewer than three
/// vertices are not tested.
bool AreVerticesWithinClusterTolerance(IGeometry* geometry);

/// Through the map of feature class names to service layer IDs that `properties` holds under
/// "featureclassNameServiceLayerIdMap"; a name is looked up after its last ".".
HRESULT GetLayerIDByNetworkSourceName(IPropertySet* properties, TextView sourceName,
                                      int32_t* layerId);
/// The first name of that layer ID, or the empty text.
HRESULT GetNetworkSourceNameByLayerID(IPropertySet* properties, int32_t layerId, BSTR* name);

/// Each value of the association status that the schema generation offers, with its words.
std::map<int32_t, String> GetAssociationStatusDomainValues(int32_t generation);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
