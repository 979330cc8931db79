#include "morvath/objectclass/schema/membership.h"

#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"network and topology membership";

}  // namespace

HRESULT FdbClass::get_ControllerDatasetType(qeltDatasetType* type) {
  return Answer(type, membership_->controllerType);
}

HRESULT FdbClass::put_ControllerDatasetType(qeltDatasetType type) {
  membership_->controllerType = type;
  return S_OK;
}

HRESULT FdbClass::get_SecondaryControllerDatasetType(qeltDatasetType* type) {
  return Answer(type, membership_->secondaryControllerType);
}

HRESULT FdbClass::put_SecondaryControllerDatasetType(qeltDatasetType type) {
  membership_->secondaryControllerType = type;
  return S_OK;
}

HRESULT FdbClass::get_NetworkID(int32_t* id) { return Answer(id, membership_->networkId); }

HRESULT FdbClass::get_TopologyID(int32_t* id) { return Answer(id, membership_->topologyId); }

HRESULT FdbClass::put_TopologyID(int32_t id) {
  membership_->topologyId = id;
  return S_OK;
}

HRESULT FdbClass::get_IsInTopology(VARIANT_BOOL* inTopology) {
  return Answer(inTopology, membership_->topology != nullptr);
}

HRESULT FdbClass::get_NetworkSourceID(int32_t* id) {
  RETURN_IF_FAILED(Answer(id, -1));
  return E_NOTIMPL;
}

HRESULT FdbClass::put_NetworkSourceID(int32_t) { return E_NOTIMPL; }

HRESULT FdbClass::get_GeometricNetwork(IGeometricNetwork**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_FieldToWeightMapping(int32_t, int32_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_NetworkAncillaryRole(qeltNetworkClassAncillaryRole*) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::AddFieldToWeightMapping(int32_t, TextView) { return NotBuiltYet(kArea); }

HRESULT FdbClass::putref_GeometricNetwork(IGeometricNetwork*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_NetworkAncillaryRole(qeltNetworkClassAncillaryRole) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::get_WeightFieldCount(int32_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetAncillaryRoleFieldInfo(int32_t*, BSTR*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetEnabledFieldInfo(int32_t*, BSTR*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::GetWeightFieldInfo(int32_t, int32_t*, int32_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AddToRebuildFeatureSet(int64_t) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_RebuildFeatureSet(IFIDSet**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_Topology(ITopology**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_Weight(double*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_XYRank(int32_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_ZRank(int32_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_EventNotificationOnValidate(VARIANT_BOOL*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::putref_Topology(ITopology*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_Weight(double) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_XYRank(int32_t) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_ZRank(int32_t) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_EventNotificationOnAnalyze(VARIANT_BOOL) { return NotBuiltYet(kArea); }

HRESULT FdbClass::ElevateToTopologyClass() { return NotBuiltYet(kArea); }

HRESULT FdbClass::WriteUpdatedRows(ISet*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_IsDirtyAreaClass(VARIANT_BOOL*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_IsDirtyAreaClass(VARIANT_BOOL) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_IsTopologyErrorClass(VARIANT_BOOL*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::put_IsTopologyErrorClass(VARIANT_BOOL) { return NotBuiltYet(kArea); }

}  // namespace morvath
