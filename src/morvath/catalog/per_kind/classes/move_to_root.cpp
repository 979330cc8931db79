/*
 * Takes a feature class or a relationship class out of its feature dataset and leaves it at the
 * root of the same workspace. AddDatasetToWorkspace tests the type, the owner and the workspace,
 * takes the exclusive schema lock, calls the mover for the type and then restores a shared lock.
 * Both movers leave a class without a parent alone and make their change in a transaction. For a
 * feature class the object in memory is retired after the commit, so that the class is opened
 * again from its new record.
 */
#include "morvath/catalog/per_kind/classes/move_to_root.h"

#include <algorithm>

#include "morvath/catalog/items/item_placement.h"
#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/names/ownership.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/classes/controller_membership.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KivCoreUtil {
namespace {

/// These keep a feature class in their feature dataset.
constexpr qeltDatasetType kControllerTypes[] = {qeltDTNetworkDataset, qeltDTUtilityNetwork,
                                                qeltDTTraceNetwork, qeltDTTopology};

HRESULT Refuse(HRESULT code) { return FdaCoreUtil::ChainError(code, IDatasetContainer::kId); }

// Network classes show themselves by an interface; membership of the listed types is asked of the
// dataset's name object. One name from any of the lists is enough. A name object without the
// interface, or a call that fails, counts as no controller.
bool HasController(IDataset* featureClass) {
  if (Supports<INetworkClass>(featureClass)) return true;
  const IDatasetNameControllersPtr name(ObjectOf(featureClass, &IDataset::get_FullName));
  return name && std::ranges::any_of(kControllerTypes, [&](qeltDatasetType type) {
           IEnumDatasetNamePtr controllers;
           if (FAILED(name->get_ControllerNames(type, &controllers)) || !controllers) return false;
           controllers->Reset();
           return ObjectOf(controllers, &IEnumDatasetName::Next) != nullptr;
         });
}

HRESULT MoveRelationshipClass(IWorkspace* workspace, IDataset* dataset) {
  const IRelationshipClassPtr relationshipClass(dataset);
  const IRelationshipClassImplPtr internals(dataset);
  if (!relationshipClass || !internals) return E_NOINTERFACE;
  IFeatureDatasetPtr parent;
  RETURN_IF_FAILED(relationshipClass->get_FeatureDataset(&parent));
  if (!parent) return S_OK;

  AutoTransaction transaction{ITransactionsPtr(workspace)};
  RETURN_IF_FAILED(transaction.Start());
  // The empty name and -1 stand for no feature dataset. The object makes this change itself, so it
  // is not retired as a feature class is.
  RETURN_IF_FAILED(internals->put_FeatureDataset(u"", -1));
  RETURN_IF_FAILED(transaction.Commit());
  return S_OK;
}

/// The object that stood for the class in its feature dataset is retired; the workspace must not
/// hand it out again, but open the class anew at the root.
void ForgetRetiredObject(IWorkspace* workspace, IDataset* dataset) {
  const IFeatureWorkspaceImplPtr registry(workspace);
  if (!registry) return;
  const String name = NameOf(dataset);
  ITable* registered = nullptr;  // not counted
  registry->FindTable(kUncountedLookupPrefix + name, &registered);
  // The name may be registered for a different object, which must stay; only the retired one is
  // taken out.
  if (registered && IsSameObject(registered, dataset)) registry->UnregisterTable(name);
}

HRESULT MoveFeatureClass(IWorkspace* workspace, IDataset* dataset) {
  const IFeatureClassPtr featureClass(dataset);
  const IDatasetImplPtr internals(dataset);
  if (!featureClass || !internals) return E_NOINTERFACE;
  IFeatureDatasetPtr parent;
  RETURN_IF_FAILED(featureClass->get_FeatureDataset(&parent));
  if (!parent) return S_OK;
  if (HasController(dataset)) return Refuse(kErrorNotSupported);
  int32_t classId = -1;
  RETURN_IF_FAILED(featureClass->get_ObjectClassID(&classId));

  AutoTransaction transaction{ITransactionsPtr(workspace)};
  RETURN_IF_FAILED(transaction.Start());
  // The two forms of the system tables record the parent differently: the catalog takes a null
  // parent, the per-kind table a dataset id of -1.
  RETURN_IF_FAILED(KivCatalogUtil::IsCatalogSchema(workspace)
                       ? KivCatalogUtil::ChangeParent(workspace, nullptr, internals)
                       : AlterObjectClassesRecord_DatasetID(workspace, classId, -1));
  RETURN_IF_FAILED(transaction.Commit());
  // This waits for the commit: were the object deleted earlier, a failed commit would leave the
  // record in the feature dataset with its object gone. An error from here on does not undo the
  // move.
  RETURN_IF_FAILED(internals->DeleteInMemoryInstance());
  ForgetRetiredObject(workspace, dataset);
  return S_OK;
}

HRESULT CheckMayMove(IWorkspace* workspace, IDataset* dataset) {
  const HRESULT owned = FdaCoreUtil::UserIsOwner(workspace, NameOf(dataset));
  RETURN_IF_FAILED(owned);
  // For a user who is not the owner the call succeeds with a code other than S_OK, so the test for
  // failure alone is not enough.
  if (owned != S_OK) return Refuse(kErrorMustBeOwner);
  IWorkspacePtr home;
  RETURN_IF_FAILED(dataset->get_Workspace(&home));
  return IsSameObject(home.Get(), workspace) ? S_OK : Refuse(kErrorNotSupported);
}

}  // namespace

HRESULT AddDatasetToWorkspace(IWorkspace* workspace, IDataset* dataset) {
  if (!workspace || !dataset) return E_POINTER;
  qeltDatasetType type = qeltDTNone;
  RETURN_IF_FAILED(dataset->get_Type(&type));
  if (type != qeltDTFeatureClass && type != qeltDTRelationshipClass) {
    return Refuse(kErrorNotSupported);
  }
  RETURN_IF_FAILED(CheckMayMove(workspace, dataset));

  // Only S_OK means that the lock was shared before.
  const ISchemaLockPtr lock(dataset);
  // A dataset without schema locks counts as S_FALSE: the move goes ahead, and no lock is put back
  // afterwards.
  const HRESULT locked = lock ? lock->ChangeSchemaLock(qeltExclusiveSchemaLock) : S_FALSE;
  RETURN_IF_FAILED(locked);
  // The result is kept, not returned at once, so that the lock goes back to shared after a failed
  // move too. An error from putting it back is returned in place of `moved`.
  const HRESULT moved = type == qeltDTFeatureClass ? MoveFeatureClass(workspace, dataset)
                                                   : MoveRelationshipClass(workspace, dataset);
  if (locked == S_OK) RETURN_IF_FAILED(lock->ChangeSchemaLock(qeltSharedSchemaLock));
  return moved;
}

}  // namespace morvath::KivCoreUtil
