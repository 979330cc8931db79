#include "morvath/networks/source_classes.h"

#include "morvath/catalog/items/contents/class_memberships.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/platform/framework/errors/not_built_yet.h"

namespace morvath::UtilityNetworkUtil {
namespace {

constexpr TextView kArea = u"utility networks";

}  // namespace

HRESULT RenameTable(IWorkspace* workspace, ITable*, TextView, TextView newName) {
  VARIANT_BOOL inNetwork = VARIANT_FALSE;
  BString network;
  qeltDatasetType type = qeltDTAny;
  RETURN_IF_FAILED(KivCatalogUtil::ClassInNetwork(workspace, newName, &inNetwork, &network, &type));
  if (!inNetwork || (type != qeltDTUtilityNetwork && type != qeltDTTraceNetwork)) return S_OK;
  return NotBuiltYet(kArea);
}

HRESULT AdoptTableIntoUtilityNetwork(ITable*) { return NotBuiltYet(kArea); }

HRESULT AlterFeatureSourceIDDomain(IWorkspace*, TextView, TextView) { return NotBuiltYet(kArea); }

bool IsFieldAssignedToNetworkAttribute(IWorkspace*, IDataElement* table, TextView) {
  std::vector<IGPUtilityNetworkMembershipPtr> networks;
  ReadAll(ObjectOf(IDEKivTablePtr(table), &IDEKivTable::get_ControllerMemberships), networks);
  return !networks.empty() && FAILED(NotBuiltYet(kArea));
}

}  // namespace morvath::UtilityNetworkUtil
