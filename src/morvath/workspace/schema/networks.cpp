// Logical networks, which a network workspace looks after.

#include "morvath/model/class_ids/datasets.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::CreateNetworkWorkspace() {
  if (networkWorkspace_) return S_FALSE;
  RETURN_IF_FAILED(CreateObject(kNetworkWorkspaceClass, &networkWorkspace_));
  const INetworkWorkspaceImplPtr inner(networkWorkspace_);
  return inner ? inner->putref_Workspace(this) : E_NOINTERFACE;
}

HRESULT FdbWorkspace::CreateNetwork(TextView, qeltNetworkType, VARIANT_BOOL, INetwork**) {
  return NotBuiltYet(u"network workspace");
}

HRESULT FdbWorkspace::OpenNetwork(TextView, qeltNetworkType, int32_t, INetwork**) {
  return NotBuiltYet(u"network workspace");
}

HRESULT FdbWorkspace::GetNetworkNames(IEnumBSTR**) { return NotBuiltYet(u"network workspace"); }

HRESULT FdbWorkspace::get_FormatNumberCount(int32_t*) { return NotBuiltYet(u"network workspace"); }

HRESULT FdbWorkspace::get_FormatNumber(int32_t, int32_t*) {
  return NotBuiltYet(u"network workspace");
}

HRESULT FdbWorkspace::GetMaxStorableClassID(int32_t, int32_t*) {
  return NotBuiltYet(u"network workspace");
}

HRESULT FdbWorkspace::CreateNetworkEx(TextView, qeltNetworkType, VARIANT_BOOL, TextView, int32_t,
                                      INetwork**) {
  return NotBuiltYet(u"network workspace");
}

HRESULT FdbWorkspace::ExistsNetwork(TextView, VARIANT_BOOL*) {
  return NotBuiltYet(u"network workspace");
}

HRESULT FdbWorkspace::GetNetworkTableNames(TextView, IEnumBSTR**) {
  return NotBuiltYet(u"network workspace");
}

HRESULT FdbWorkspace::GetNetworkTableNamesEx(IDatasetName*, IEnumBSTR**) {
  return NotBuiltYet(u"network workspace");
}

HRESULT FdbWorkspace::get_SupportsTurns(VARIANT_BOOL*) { return NotBuiltYet(u"network workspace"); }

HRESULT FdbWorkspace::get_SupportsExtendedWeights(VARIANT_BOOL*) {
  return NotBuiltYet(u"network workspace");
}

HRESULT FdbWorkspace::get_SupportsNullBlobs(VARIANT_BOOL*) {
  return NotBuiltYet(u"network workspace");
}

HRESULT FdbWorkspace::InternalOpenNetwork(TextView, int32_t, INetwork**) {
  return NotBuiltYet(u"network workspace");
}

HRESULT FdbWorkspace::InternalOpenNetworkEx(IDataset*, IUnknown*, TextView, int32_t, INetwork**) {
  return NotBuiltYet(u"network workspace");
}

HRESULT FdbWorkspace::InternalCreateNetwork(TextView, qeltNetworkType, TextView,
                                            const NetworkStorageOptions&, INetwork**) {
  return NotBuiltYet(u"network workspace");
}

HRESULT FdbWorkspace::InternalCreateNetworkEx(IDataset*, IUnknown*, TextView, qeltNetworkType,
                                              TextView, const NetworkStorageOptions&, INetwork**) {
  return NotBuiltYet(u"network workspace");
}

HRESULT FdbWorkspace::InternalCreateNetworkEx2(IDataset*, IUnknown*, TextView, qeltNetworkType,
                                               TextView, const NetworkStorageOptions&, INetwork**) {
  return NotBuiltYet(u"network workspace");
}

HRESULT FdbWorkspace::DeleteNetworkMetadata(int32_t) { return NotBuiltYet(u"network workspace"); }

HRESULT FdbWorkspace::CopyNetwork(IDatasetName*, TextView, ISimpleDataConverter*,
                                  IEnumNameMapping*) {
  return NotBuiltYet(u"network workspace");
}

}  // namespace morvath
