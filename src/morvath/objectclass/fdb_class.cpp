#include "morvath/objectclass/fdb_class.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/logging/server_log.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/release.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/objectclass/editing/cursor_registry.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/object_pool.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/editing/spatial_cache.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/opening/class_metadata.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/objectclass/rules/contingent_values.h"
#include "morvath/objectclass/rules/default_values.h"
#include "morvath/objectclass/rules/subtypes.h"
#include "morvath/objectclass/rules/validation.h"
#include "morvath/objectclass/rules/validation_errors.h"
#include "morvath/objectclass/schema/attachments.h"
#include "morvath/objectclass/schema/class_extensions.h"
#include "morvath/objectclass/schema/editor_tracking.h"
#include "morvath/objectclass/schema/membership.h"
#include "morvath/objectclass/schema/relationship_lists.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/platform/com/declared_ids.h"
#include "morvath/platform/com/error_info.h"

namespace morvath {
namespace {

/// Interfaces that a class offers only when it is of a kind.
template <class... Interfaces>
struct Gated {
  static bool Holds(const GUID& iid) { return ((iid == Interfaces::kId) || ...); }
  /// Sets the bit of the low byte of each id's first part.
  static constexpr void Mark(std::array<uint64_t, 4>& bits) {
    ((bits[(Interfaces::kId.Data1 & 255) >> 6] |= uint64_t{1} << (Interfaces::kId.Data1 & 63)),
     ...);
  }
};

using FeatureClassInterfaces =
    Gated<IGeoDataset, IGeoDatasetSchemaEdit, IGeoDatasetSchemaEdit2, IFeatureClass,
          IFeatureClassUtil, IFeatureClassWrite, IFeatureClassImpl, IFeatureClassImpl2,
          IFeatureClassDrawImpl, IFeatureClassManage, IFeatureClassSpatialIndex,
          ISpatialCacheManagerImpl>;
using SchemaAndRuleInterfaces =
    Gated<IClassSchemaEdit, IClassSchemaEdit2, IClassSchemaEdit3, IClassSchemaEdit4,
          IClassSchemaEdit5, IClassSchemaEditImpl, IOIDColumnRegistration, IValidation,
          IValidation2, IValidationImpl, ISubtypes, ISubtypesImpl, IAttributeRules,
          IAttributeRulesImpl, IAttributeRulesCpp>;
using NetworkClassInterfaces = Gated<INetworkClass, INetworkClassImpl>;
using TopologyClassInterfaces = Gated<ITopologyClass, ITopologyClassImpl>;
using VirtualTableInterfaces = Gated<IVirtualTable>;

/// A bit for the low byte of each gated id, so that most of the ids that every class offers are
/// told at once.
constexpr std::array<uint64_t, 4> kGatedBits = [] {
  std::array<uint64_t, 4> bits{};
  FeatureClassInterfaces::Mark(bits);
  SchemaAndRuleInterfaces::Mark(bits);
  NetworkClassInterfaces::Mark(bits);
  TopologyClassInterfaces::Mark(bits);
  VirtualTableInterfaces::Mark(bits);
  return bits;
}();

/// Replaces each concern by a new one, which is given its owner if it wants one.
template <class... Concerns>
void Renew(FdbClass& owner, std::unique_ptr<Concerns>&... concerns) {
  const auto renew = [&]<class Concern>(std::unique_ptr<Concern>& concern) {
    if constexpr (std::is_default_constructible_v<Concern>) {
      concern = std::make_unique<Concern>();
    } else {
      concern = std::make_unique<Concern>(owner);
    }
  };
  (renew(concerns), ...);
}

}  // namespace

FdbClass::FdbClass() {
  Renew(*this, spatial_, membership_, cursors_, pending_);
  FdbClass::ResetMembers();
  for (const GUID& events :
       {IObjectClassEvents::kId, IObjectClassSchemaEvents::kId, IRelationshipEvents::kId,
        IInternalRowEvents::kId, IInternalCursorEvents::kId}) {
    ConnectionPoint& point = AddConnectionPoint(events);
    if (events == IInternalCursorEvents::kId) cursorEvents_ = &point;
    if (events == IInternalRowEvents::kId) rowEvents_ = &point;
    if (events == IObjectClassEvents::kId) objectEvents_ = &point;
  }
}

FdbClass::~FdbClass() = default;

void FdbClass::FinalRelease() {
  extensions_->FreeExtension();
  pending_->FlushChanges();
  ITransactionRollbackImplPtr rollback;
  if (SUCCEEDED(GetWorkspaceAs(&rollback)) && rollback) {
    rollback->ForgetPutBacks(AsUnknown());
    rollback->ForgetPutBacks(pool_->PutBackOwner());
  }
}

void FdbClass::SetupMembers() {
  identity_ = {.name = identity_.name,
               .aliasName = identity_.aliasName,
               .modelName = identity_.modelName,
               .catalogDefinition = identity_.catalogDefinition};
  parentCount_.Forget();
  queryDef_.Reset();
  lockState_ = ClassLockState::kNotRequested;
  *membership_ = {.rebuildFeatureSet = membership_->rebuildFeatureSet};
  spatial_->splitModel = qeltSMUpdateInsert;
  if (attributeRules_) attributeRules_->enabled = false;
  if (contingentValues_) contingentValues_->values.Reset();
  Renew(*this, fields_, capabilities_, metadata_, extensions_, attachments_, tracking_, editState_,
        pool_, spatialCache_, validation_, validationErrors_, subtypes_);
  pool_->InitObjectPool();  // without its components a class pools nothing, and says so on use
}

void FdbClass::ResetMembers() {
  Renew(*this, relationships_, attributeRules_, defaultValues_, contingentValues_);
  SetupMembers();
}

void FdbClass::ReleaseMembers() {
  fields_->all.Reset();
  queryDef_.Reset();
  editState_->session.Reset();
  editState_->sessionTable.Reset();
  editState_->sessionWriter.Reset();
  validation_->validator.Reset();
  attachments_->manager.Reset();
  Renew(*this, validationErrors_);
}

bool FdbClass::Offers(const GUID& iid) const {
  const uint32_t low = iid.Data1 & 255;
  if (((kGatedBits[low >> 6] >> (low & 63)) & 1) == 0) return true;
  if (FeatureClassInterfaces::Holds(iid)) return identity_.isFeatureClass;
  if (SchemaAndRuleInterfaces::Holds(iid)) return IsVornAst();
  if (NetworkClassInterfaces::Holds(iid)) return IsNetworkFeatureClass();
  if (TopologyClassInterfaces::Holds(iid)) {
    return identity_.isFeatureClass && identity_.featureType == qeltFTSimple;
  }
  return !VirtualTableInterfaces::Holds(iid) || identity_.isVirtualTable;
}

HRESULT FdbClass::InternalQueryInterface(const GUID& iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IUnknown::kId) return FinishQI(AsUnknown(), object);
  if (!Offers(iid)) return NoInterface(object);
  // Most of the queries that a class turns down are for interfaces that it has none of.
  void* found = DeclaredIds<FdbClassInterfaces>::Find(this, iid);
  if (!found) return ConnectionPointContainer::InternalQueryInterface(iid, object);
  return FinishQI(static_cast<IUnknown*>(found), object);
}

HRESULT FdbClass::FinishQI(IUnknown* found, void** object) {
  found->AddRef();
  *object = found;
  return S_OK;
}

uint32_t FdbClass::InternalAddRef() { return parentCount_.AddRef(); }

uint32_t FdbClass::InternalRelease() {
  const uint32_t left = parentCount_.Release();
  // A member of a feature dataset lives as long as the dataset, which hands it out again: their
  // references count on the dataset, which tells when only its members' own rows hold it. Only its
  // own rows can be all that holds a class in update mode, or one whose spatial cache holds
  // features: every other release, nearly all of them, ends here.
  if (left == 0 || Parent()) return left;
  if (!editState_->beingUpdated && !(spatialCache_ && spatialCache_->features)) [[likely]] {
    return left;
  }
  return ReleaseWhileItsOwnRowsMayHoldIt(left);
}

uint32_t FdbClass::ReleaseWhileItsOwnRowsMayHoldIt(uint32_t left) {
  // Rows that wait to be written hold the class, and the class holds them: once nothing else holds
  // it, nobody will stop updating, and they would stay unwritten for good. They are written now, as
  // stopping would write them; in an edit session the session's end writes or drops them.
  if (IsHeldOnlyByItsPendingRows(left)) return WritePendingRowsOfClassLetGo();
  // The features of a full spatial cache hold the class, which holds the cache: once they are all
  // that holds it, nobody reaches the class but through a cached feature that they hold too. The
  // cache lets go of its features then, so that the class goes when nobody holds those either.
  if (!spatialCache_ || !spatialCache_->features) return left;
  if (spatialCache_->ClassReferences() != left) return left;
  return LetGoOfCachedFeatures();
}

bool FdbClass::KeepsUpdatesPending() const {
  return !writingOnRelease_ && editState_ && editState_->beingUpdated && !editState_->beingEdited &&
         pending_ && !pending_->IsEmpty() && !pending_->IsBeingFlushed();
}

bool FdbClass::IsHeldOnlyByItsPendingRows(uint32_t left) {
  return KeepsUpdatesPending() && pending_->HoldsOnly(left);
}

uint32_t FdbClass::WritePendingRowsOfClassLetGo() {
  // The class stays alive until the write is done: the rows that it lets go of release the class.
  parentCount_.AddRef();
  const HRESULT written = WriteUpdatesOfClassLetGo();
  // Pending features that its full cache kept may be all that holds it now. One whose write failed
  // let go of its cache with its rows.
  return SUCCEEDED(written) ? InternalRelease() : parentCount_.Release();
}

uint32_t FdbClass::OwnRowsHoldingIt(bool exact) {
  const size_t cached = spatialCache_ ? spatialCache_->ClassReferences() : 0;
  if (!KeepsUpdatesPending()) return static_cast<uint32_t>(cached);
  return static_cast<uint32_t>(
      cached + (exact ? pending_->HoldersBesideTheCache() : pending_->HoldersAtMost()));
}

void FdbClass::LetGoOfItsOwnRows() {
  if (KeepsUpdatesPending()) WriteUpdatesOfClassLetGo();
  if (spatialCache_) spatialCache_->LetGoOfFeatures();
}

HRESULT FdbClass::WriteUpdatesOfClassLetGo() {
  // A release is no call of the caller's: whatever the write tells, the thread's error information
  // stays the caller's own.
  IErrorInfoPtr callers;
  GetErrorInfo(0, &callers);
  writingOnRelease_ = true;
  const HRESULT flushed = pending_->FlushChanges();
  pool_->GarbageCollectObjectPool();
  if (FAILED(flushed)) KeepUpdatesDroppedOnRelease(flushed);
  writingOnRelease_ = false;
  SetErrorInfo(0, callers);
  return flushed;
}

void FdbClass::KeepUpdatesDroppedOnRelease(HRESULT failure) {
  // Nobody is left to write them again: kept, they would hold the class, its workspace and its
  // schema lock for good, unwritten all the same. They are dropped as a failed stop drops them.
  // The class stays in update mode, and a caller that still reaches it, through a row that it
  // holds, is told by its next flush or stop; the server's log tells it at once.
  const size_t unwritten = pending_->Count(PendingChanges::kNew) +
                           pending_->Count(PendingChanges::kChanged) +
                           pending_->Count(PendingChanges::kDeleted);
  DropPendingUpdates();
  ClassEditState::DroppedUpdates& dropped = editState_->droppedOnRelease;
  if (SUCCEEDED(dropped.failure)) dropped.failure = failure;
  dropped.changes += unwritten;
  KivCoreUtil::AddServerLog(KivCoreUtil::kServerLogError, u"FdbClass::Release",
                            UpdatesDroppedText(unwritten), KivCoreUtil::kNotTimed);
}

uint32_t FdbClass::LetGoOfCachedFeatures() {
  parentCount_.AddRef();  // the features that the cache lets go of release the class
  spatialCache_->LetGoOfFeatures();
  // Pending features that it held too may be all that holds the class now.
  return spatialCache_->ClassReferences() == 0 ? InternalRelease() : parentCount_.Release();
}

HRESULT FdbClass::putref_Parent(IUnknown* parent) { return parentCount_.SetParent(parent); }

HRESULT FdbClass::get_Parent(IUnknown** parent) { return Answer(parent, parentCount_.Parent()); }

HRESULT FdbClass::InterfaceSupportsErrorInfo(const GUID&) { return S_OK; }

HRESULT FdbClass::get_Name(BSTR* name) { return Answer(name, identity_.name); }

HRESULT FdbClass::SetName(TextView name) {
  identity_.name = name;
  return S_OK;
}

HRESULT FdbClass::get_Type(qeltDatasetType* type) {
  return Answer(type, identity_.isFeatureClass ? qeltDTFeatureClass : qeltDTTable);
}

HRESULT FdbClass::get_Subsets(IEnumDataset** datasets) { return ClearOut(datasets); }

HRESULT FdbClass::get_PropertySet(IPropertySet** properties) { return NotImplemented(properties); }

HRESULT FdbClass::get_IsDeleted(VARIANT_BOOL* deleted) {
  return Answer(deleted, !identity_.exists);
}

HRESULT FdbClass::get_CatalogID(GUID* id) { return Answer(id, identity_.catalogId); }

HRESULT FdbClass::put_CatalogID(const GUID& id) {
  identity_.catalogId = id;
  return S_OK;
}

HRESULT FdbClass::get_ID(int32_t* id) { return Answer(id, identity_.objectClassId); }

HRESULT FdbClass::get_ObjectClassID(int32_t* id) { return Answer(id, identity_.objectClassId); }

HRESULT FdbClass::put_ObjectClassID(int32_t id) {
  identity_.objectClassId = id;
  return S_OK;
}

HRESULT FdbClass::get_FeatureClassID(int32_t* id) { return Answer(id, identity_.objectClassId); }

HRESULT FdbClass::put_FeatureClassID(int32_t id) {
  identity_.objectClassId = id;
  return S_OK;
}

HRESULT FdbClass::SetCLSID(const GUID& classId) {
  identity_.instanceClassId = classId;
  if (classId == kAttributedRelationshipClass) identity_.holdsRelationshipRows = true;
  return S_OK;
}

HRESULT FdbClass::RegisterOIDColumn(TextView, TextView) { return E_NOTIMPL; }

HRESULT FdbClass::UnregisterOIDColumn(TextView) { return E_NOTIMPL; }

bool FdbClass::IsNetworkFeatureClass() const {
  const qeltFeatureType type = identity_.featureType;
  return identity_.isFeatureClass &&
         (type == qeltFTSimpleJunction || type == qeltFTSimpleEdge || type == qeltFTComplexEdge);
}

bool FdbClass::IsBeingFlushed() const { return pending_->IsBeingFlushed(); }

bool FdbClass::UsesItemCatalog() {
  IVornastReleaseImplPtr release;
  GetWorkspaceAs(&release);
  return FlagOf(release, &IVornastReleaseImpl::get_CatalogSchemaSupported);
}

HRESULT FdbClass::Refuse(HRESULT code, const GUID& iid) const {
  return FdaCoreUtil::ChainError(code, iid,
                                 KivCoreUtil::GetUnQualifiedNameForServer(identity_.name));
}

HRESULT FdbClass::BroadcastModified() {
  IWorkspaceEventsImplPtr events;
  RETURN_IF_FAILED(GetWorkspaceAs(&events));
  if (events) events->BroadcastDatasetModified(this);
  return S_OK;
}

HRESULT FdbClass::StartTransaction(bool* started) {
  RETURN_IF_FAILED(ClearOut(started));
  ITransactionsPtr transactions;
  RETURN_IF_FAILED(GetWorkspaceAs(&transactions));
  const HRESULT result = transactions ? transactions->StartTransaction() : S_FALSE;
  *started = result == S_OK;
  return result;
}

HRESULT FdbClass::CommitTransaction(bool started) {
  ITransactionsPtr transactions;
  if (started) RETURN_IF_FAILED(GetWorkspaceAs(&transactions));
  return transactions ? transactions->CommitTransaction() : S_FALSE;
}

HRESULT FdbClass::AbortTransaction(bool started) {
  ITransactionsPtr transactions;
  if (started) RETURN_IF_FAILED(GetWorkspaceAs(&transactions));
  return transactions ? transactions->AbortTransaction() : S_FALSE;
}

}  // namespace morvath
