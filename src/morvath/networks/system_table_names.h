#pragma once

// The private tables that a utility network or a trace network keeps, such as UN_12_Associations
// and TN_7_TmpEdges: their names, and the open tables of an open network.

#include <cstdint>
#include <vector>

#include "morvath/platform/com/com_ptr.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IBaseNetwork;
struct IDEBaseNetwork;
struct IName;
struct ITable;

namespace UtilityNetworkUtil {

/// Which of a network's tables an export or a deletion takes.
enum qeltExportType : int32_t {
  qeltExportAll = 0,
  qeltExportConfiguration = 1,  ///< trace configurations, diagram templates, rules
  qeltExportContent = 2,        ///< associations, diagram contents, subnetworks, overrides
};

/// -1 for a null element.
int32_t GetSchemaGeneration(IDEBaseNetwork* network);

/// The tables of the network that `name` or `network` stands for, unqualified, in the order in
/// which they are dropped. `withNetworkIndex` adds the tables of the network index, whatever the
/// kind. The name is used when both are given and it reports the network's dataset id; a name
/// knows no schema generation, so it names the trace configurations whatever the generation.
/// Neither gives none.
std::vector<String> GetBaseNetworkSystemTableNames(qeltExportType kind, IName* name,
                                                   IDEBaseNetwork* network, bool withNetworkIndex);

/// Appends the network's tables that the export kind takes, in the order of their names above;
/// `withBuildingTables` adds the diagram tables of the second group for the content. A network of
/// another kind appends nothing. The first table that can't be opened ends the call with its
/// failure; the tables appended before it stay.
HRESULT GetBaseNetworkSystemTables(qeltExportType kind, IBaseNetwork* network,
                                   std::vector<ComPtr<ITable>>& tables, bool withBuildingTables);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
