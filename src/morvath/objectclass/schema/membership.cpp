/*
 * Holds what a class knows of the networks and the topology it belongs to, and answers from one
 * shared `ClassMembership`. The ancillary role and the enabled field are read from the network's
 * schema when first asked for and then kept, and the list of weight fields is built from the
 * weight mapping in the same way. `PushNetworkElementAttributes` makes sure that the enabled field
 * and the weights are there, then passes them to every row it is given. Topology weight and ranks
 * can be set only while a topology is attached. Marking a class as one of dirty areas or topology
 * errors also lifts its need for an edit session.
 */
#include "morvath/objectclass/schema/membership.h"

#include <algorithm>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/errors/topology.h"
#include "morvath/model/networks/geometric_network.h"
#include "morvath/model/networks/logical_network.h"
#include "morvath/model/rows/row_messages.h"
#include "morvath/model/topology/topology.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/capabilities.h"

namespace morvath {
namespace {

// Both ends are allowed: 1 and 10 pass, 0.5 and 10.5 are refused.
constexpr double kMinTopologyWeight = 1;
constexpr double kMaxTopologyWeight = 10;
// One range serves the XY rank and the Z rank: 1 and 63 pass, 0 and 64 are refused.
constexpr int32_t kMinTopologyRank = 1;
constexpr int32_t kMaxTopologyRank = 63;

// On success the caller owns the reference in `schema`. A network that does not offer the schema
// interface gives E_NOINTERFACE.
HRESULT GetNetworkSchema(FdbClass& table, INetSchema** schema) {
  IGeometricNetwork* geometricNetwork = table.Membership().geometricNetwork;
  if (!geometricNetwork) {
    return table.Refuse(kErrorClassNotInGeometricNetwork, INetworkClassImpl::kId);
  }
  INetworkPtr network;
  RETURN_IF_FAILED(geometricNetwork->get_Network(&network));
  *schema = INetSchemaPtr(network).Detach();
  return *schema ? S_OK : E_NOINTERFACE;
}

HRESULT InstantiateAncillaryRoleInfo(FdbClass& table) {
  ClassMembership& membership = table.Membership();
  // A field that is set means that the schema has been read. It is set only at the end, so after a
  // failure the next call reads again.
  if (membership.ancillaryRoleField) return S_OK;
  INetSchemaPtr schema;
  RETURN_IF_FAILED(GetNetworkSchema(table, &schema));
  BString name;
  const HRESULT found =
      schema->GetAncillaryRole(table.Identity().objectClassId, &membership.ancillaryRole, &name);
  RETURN_IF_FAILED(found);

  SpecialField field{String(name)};
  // S_FALSE or the role `qeltNCARNone` means that there is no field to look for. The result is
  // kept all the same, so the schema is not asked again.
  if (found != S_FALSE && membership.ancillaryRole != qeltNCARNone) {
    RETURN_IF_FAILED(table.FindField(name, &field.index));
  }
  membership.ancillaryRoleField = field;
  return S_OK;
}

HRESULT InstantiateEnabledFieldInfo(FdbClass& table) {
  if (table.Membership().enabledField) return S_OK;
  INetSchemaPtr schema;
  RETURN_IF_FAILED(GetNetworkSchema(table, &schema));
  BString name;
  RETURN_IF_FAILED(schema->GetEnabledFieldName(table.Identity().objectClassId, &name));

  SpecialField field{String(name)};
  // Unlike the ancillary role, the enabled field is required. If the class lacks the field that
  // the schema names, the call is refused and nothing is kept.
  if (FAILED(table.FindField(name, &field.index)) || !field.Exists()) {
    return table.Refuse(kErrorFieldNotFound, IRow::kId);
  }
  table.Membership().enabledField = field;
  return S_OK;
}

HRESULT AnswerField(const SpecialField& field, int32_t* index, BSTR* name) {
  RETURN_IF_FAILED(Answer(index, field.index));
  return Answer(name, field.name);
}

/// Answers `none`, and fails, for a class outside a topology; the failure names the class unless
/// told not to.
template <class T>
HRESULT AnswerTopologySetting(FdbClass& table, T* answer, T setting, T none, bool named = true) {
  const bool inTopology = table.Membership().topology;
  // The answer is written before the refusal, so the caller never reads an unset value: outside a
  // topology `get_Weight` gives -1 together with the error.
  RETURN_IF_FAILED(Answer(answer, inTopology ? setting : none));
  if (inTopology) return S_OK;
  return named ? table.Refuse(kErrorClassNotInTopology, ITopologyClass::kId)
               : FdaCoreUtil::ChainError(kErrorClassNotInTopology, ITopologyClass::kId);
}

// `setting` refers to a rank inside the same membership and stays as it was on a refusal. The
// range is checked first, so 64 for a class outside a topology is reported as an invalid rank.
HRESULT SetRank(const ClassMembership& membership, int32_t& setting, int32_t rank) {
  if (rank < kMinTopologyRank || rank > kMaxTopologyRank) return kErrorInvalidTopologyRank;
  if (!membership.topology) return kErrorClassNotInTopology;
  setting = rank;
  return S_OK;
}

}  // namespace

HRESULT FdbClass::get_ControllerDatasetType(qeltDatasetType* type) {
  return Answer(type, membership_->controllerType);
}

// `FdbClass::DeleteField` goes by this type when it decides whether to look for the field among a
// network's attributes.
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
  // Writes -1 before refusing, so a caller that passes over the error does not go on with an old
  // value.
  RETURN_IF_FAILED(Answer(id, -1));
  return E_NOTIMPL;
}

HRESULT FdbClass::put_NetworkSourceID(int32_t) { return E_NOTIMPL; }

// ---- Geometric networks

HRESULT FdbClass::get_GeometricNetwork(IGeometricNetwork** network) {
  return Answer(network, membership_->geometricNetwork);
}

HRESULT FdbClass::putref_GeometricNetwork(IGeometricNetwork* network) {
  membership_->geometricNetwork = network;
  return S_OK;
}

HRESULT FdbClass::get_NetworkAncillaryRole(qeltNetworkClassAncillaryRole* role) {
  if (!role) return E_POINTER;
  RETURN_IF_FAILED(InstantiateAncillaryRoleInfo(*this));
  return Answer(role, membership_->ancillaryRole);
}

HRESULT FdbClass::put_NetworkAncillaryRole(qeltNetworkClassAncillaryRole role) {
  membership_->ancillaryRole = role;
  return S_OK;
}

HRESULT FdbClass::GetAncillaryRoleFieldInfo(int32_t* fieldIndex, BSTR* fieldName) {
  if (!fieldIndex || !fieldName) return E_POINTER;
  RETURN_IF_FAILED(InstantiateAncillaryRoleInfo(*this));
  // The field may be dereferenced only because the call above succeeded. The same goes for the
  // enabled field below.
  return AnswerField(*membership_->ancillaryRoleField, fieldIndex, fieldName);
}

HRESULT FdbClass::GetEnabledFieldInfo(int32_t* fieldIndex, BSTR* fieldName) {
  if (!fieldIndex || !fieldName) return E_POINTER;
  RETURN_IF_FAILED(InstantiateEnabledFieldInfo(*this));
  return AnswerField(*membership_->enabledField, fieldIndex, fieldName);
}

HRESULT FdbClass::AddFieldToWeightMapping(int32_t weightId, TextView fieldName) {
  int32_t index = -1;
  RETURN_IF_FAILED(FindField(fieldName, &index));
  // A field that is not found is refused here, so the mapping holds only positions of real fields.
  if (index == -1) return Refuse(kErrorFieldNotFound, INetworkClassImpl::kId);
  // Pairs are appended without a look for duplicates. For a field added twice,
  // `get_FieldToWeightMapping` goes on answering the first weight.
  membership_->weightMapping.push_back({index, weightId});
  return S_OK;
}

HRESULT FdbClass::get_FieldToWeightMapping(int32_t fieldIndex, int32_t* weightId) {
  RETURN_IF_FAILED(Answer(weightId, -1));
  const std::vector<WeightField>& mapping = membership_->weightMapping;
  const auto found = std::ranges::find(mapping, fieldIndex, &WeightField::fieldIndex);
  // With the single pair of field 3 and weight 7, asking for 3 gives 7, and asking for 4 gives -1
  // with S_FALSE. `get_WeightFieldCount` relies on that difference.
  return found == mapping.end() ? S_FALSE : Answer(weightId, found->weightId);
}

HRESULT FdbClass::get_WeightFieldCount(int32_t* count) {
  RETURN_IF_FAILED(Answer(count, -1));
  if (!membership_->weightFields) {
    // Goes through the fields by position, so the list is in field order, not in the order of the
    // mapping: the pairs (5, 2) and (1, 4) become (1, 4) and (5, 2), and the count is 2. The list
    // is kept only once it is complete, so a failure on the way leaves none behind.
    std::vector<WeightField> weights;
    for (int32_t index = 0; index < FieldCountOf(fields_->all); ++index) {
      int32_t weightId = -1;
      const HRESULT mapped = get_FieldToWeightMapping(index, &weightId);
      RETURN_IF_FAILED(mapped);
      if (mapped == S_OK) weights.push_back({index, weightId});
    }
    membership_->weightFields = std::move(weights);
  }
  return Answer(count, static_cast<int32_t>(membership_->weightFields->size()));
}

// Needs a call of `get_WeightFieldCount` first, which builds the list; before that the answer is
// E_FAIL. Positions run from 0 to the count less 1, and for any other both answers are -1.
HRESULT FdbClass::GetWeightFieldInfo(int32_t position, int32_t* fieldIndex, int32_t* weightId) {
  const auto& weights = membership_->weightFields;
  if (!weights) return E_FAIL;
  if (!fieldIndex || !weightId) return E_POINTER;
  *fieldIndex = *weightId = -1;
  if (position < 0 || position >= std::ssize(*weights)) return E_INVALIDARG;
  *fieldIndex = (*weights)[position].fieldIndex;
  *weightId = (*weights)[position].weightId;
  return S_OK;
}

HRESULT FdbClass::AddToRebuildFeatureSet(int64_t oid) {
  // A class without such a set ignores the id and still succeeds.
  if (membership_->rebuildFeatureSet) membership_->rebuildFeatureSet->Add(oid);
  return S_OK;
}

HRESULT FdbClass::get_RebuildFeatureSet(IFIDSet** ids) {
  return Answer(ids, membership_->rebuildFeatureSet);
}

HRESULT PushNetworkElementAttributes(FdbClass& table, ICursor* features) {
  INetSchemaPtr schema;
  RETURN_IF_FAILED(GetNetworkSchema(table, &schema));
  int32_t weightCount = 0;
  // Called for its effect: it builds `weightFields`, which the loop below dereferences. The count
  // itself is not needed. `InstantiateEnabledFieldInfo` does the same for `enabledField`.
  RETURN_IF_FAILED(table.get_WeightFieldCount(&weightCount));
  RETURN_IF_FAILED(InstantiateEnabledFieldInfo(table));

  const ClassMembership& membership = table.Membership();
  return ForEachRow(features, [&](IRow* row) {
    const INetworkElementAttributesPtr element(row);
    // A row that is no network element ends the run with a failure. The rows before it have been
    // pushed by then.
    if (!element) return E_NOINTERFACE;
    RETURN_IF_FAILED(element->PushEnabledValue(schema, membership.enabledField->index));
    for (const auto [fieldIndex, weightId] : *membership.weightFields) {
      RETURN_IF_FAILED(element->PushWeightValue(schema, table.Identity().objectClassId,
                                                table.Fields().lengthIndex, fieldIndex, weightId));
    }
    return S_OK;
  });
}

// ---- Topologies

HRESULT FdbClass::get_Topology(ITopology** topology) {
  return Answer(topology, membership_->topology);
}

HRESULT FdbClass::putref_Topology(ITopology* topology) {
  membership_->topology = topology;
  return S_OK;
}

HRESULT FdbClass::get_Weight(double* weight) {
  return AnswerTopologySetting(*this, weight, membership_->topologyWeight, -1.0);
}

HRESULT FdbClass::put_Weight(double weight) {
  // Written as a negated range so that NaN, which fails every comparison, is refused as well.
  if (!(weight >= kMinTopologyWeight && weight <= kMaxTopologyWeight)) {
    return kErrorInvalidTopologyWeight;
  }
  if (!membership_->topology) return kErrorClassNotInTopology;
  membership_->topologyWeight = weight;
  return S_OK;
}

HRESULT FdbClass::get_XYRank(int32_t* rank) {
  return AnswerTopologySetting(*this, rank, membership_->xyRank, -1, false);
}

HRESULT FdbClass::put_XYRank(int32_t rank) {
  return SetRank(*membership_, membership_->xyRank, rank);
}

HRESULT FdbClass::get_ZRank(int32_t* rank) {
  return AnswerTopologySetting(*this, rank, membership_->zRank, -1);
}

HRESULT FdbClass::put_ZRank(int32_t rank) {
  return SetRank(*membership_, membership_->zRank, rank);
}

HRESULT FdbClass::get_EventNotificationOnValidate(VARIANT_BOOL* notifies) {
  return AnswerTopologySetting(*this, notifies, membership_->notifiesOnAnalyze, VARIANT_FALSE);
}

// Kept even without a topology, unlike the weight and the ranks, but
// `get_EventNotificationOnValidate` answers it only for a class in a topology.
HRESULT FdbClass::put_EventNotificationOnAnalyze(VARIANT_BOOL notifies) {
  membership_->notifiesOnAnalyze = notifies;
  return S_OK;
}

HRESULT FdbClass::ElevateToTopologyClass() {
  membership_->elevatedToTopology = true;
  return S_OK;
}

HRESULT FdbClass::WriteUpdatedRows(ISet* rows) {
  // Both conditions are needed: with the flag set but no edit under way, the rows go through
  // `WriteRowsEx`.
  const bool notifies = editState_->beingEdited && membership_->notifiesOnAnalyze;
  return notifies ? WriteChangedRows(rows) : WriteRowsEx(rows);
}

HRESULT FdbClass::get_IsDirtyAreaClass(VARIANT_BOOL* isDirtyAreaClass) {
  return Answer(isDirtyAreaClass, membership_->isDirtyAreaClass);
}

// A topology writes its dirty areas and its errors outside edit sessions too.
HRESULT FdbClass::put_IsDirtyAreaClass(VARIANT_BOOL isDirtyAreaClass) {
  membership_->isDirtyAreaClass = isDirtyAreaClass;
  // Works in one direction only: clearing the flag later leaves `editSessionRequired` as it is.
  // The flag for topology errors below behaves the same way.
  if (isDirtyAreaClass) capabilities_->editSessionRequired = false;
  return S_OK;
}

HRESULT FdbClass::get_IsTopologyErrorClass(VARIANT_BOOL* isErrorClass) {
  return Answer(isErrorClass, membership_->isTopologyErrorClass);
}

HRESULT FdbClass::put_IsTopologyErrorClass(VARIANT_BOOL isErrorClass) {
  membership_->isTopologyErrorClass = isErrorClass;
  if (isErrorClass) capabilities_->editSessionRequired = false;
  return S_OK;
}

}  // namespace morvath
