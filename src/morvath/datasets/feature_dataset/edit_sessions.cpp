// The edit session of a feature dataset: started and stopped for all of its members at once, and
// every edit operation handed on to them in a fixed order.

#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/feature_dataset/dataset_members.h"
#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/controller_membership.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/editing/editor_tracking.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/versions/versioned_object.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/services/event_log_timer.h"

namespace morvath {
namespace {

constexpr int32_t kEditingTimedStep = 102003;

/// Stops, without saving, what a failed start had already started.
void StopWithoutSaving(const std::vector<IDatasetEditImplPtr>& started) {
  for (auto member = started.rbegin(); member != started.rend(); ++member) {
    (*member)->StopEditing(VARIANT_FALSE);
  }
}

HRESULT StartMember(IUnknown& member, VARIANT_BOOL withUndoRedo,
                    std::vector<IDatasetEditImplPtr>& started) {
  const IDatasetEditImplPtr edit(&member);
  if (!edit) return E_FAIL;
  RETURN_IF_FAILED(edit->StartEditing(withUndoRedo));
  started.push_back(edit);
  return S_OK;
}

bool IsLoadedAndLive(const IObjectClassPtr& object) {
  return object && !FdbDataset::IsMemberDeleted(object);
}

}  // namespace

// ---- Walking the members that edit --------------------------------------------------------------

HRESULT FdbDataset::ForEachEditableClass(bool skipCompressed,
                                         const std::function<HRESULT(IObjectClass&)>& visit) {
  for (size_t index = 0; index < members_->classes.size(); ++index) {
    // The visit may open classes, so the slot is read afresh each time.
    const IObjectClassPtr object = members_->classes[index].object;
    if (!IsLoadedAndLive(object)) continue;
    bool isPart = false;
    RETURN_IF_FAILED(IsPartOfDatasetComponent(index, &isPart));
    if (isPart || (skipCompressed && IsFileKIVCompressed(object))) continue;
    const HRESULT visited = visit(*object);
    if (visited == kStopLoop) return S_OK;
    RETURN_IF_FAILED(visited);
  }
  return S_OK;
}

HRESULT FdbDataset::ForEachLiveNetwork(const std::function<HRESULT(IUnknown&)>& visit) {
  for (const MemberNetwork& network : members_->networks) {
    if (!network.object || IsMemberDeleted(network.object)) continue;
    const HRESULT visited = visit(*network.object);
    if (visited == kStopLoop) return S_OK;
    RETURN_IF_FAILED(visited);
  }
  return S_OK;
}

HRESULT FdbDataset::ForEachLiveTopology(const std::function<HRESULT(IUnknown&)>& visit) {
  for (const MemberTopology& topology : members_->topologies) {
    if (!topology.object || IsMemberDeleted(topology.object)) continue;
    const HRESULT visited = visit(*topology.object);
    if (visited == kStopLoop) return S_OK;
    RETURN_IF_FAILED(visited);
  }
  return S_OK;
}

// ---- Starting and stopping ----------------------------------------------------------------------

HRESULT FdbDataset::IsBeingEdited(VARIANT_BOOL* editing) {
  return Answer(editing, editState_.beingEdited);
}

HRESULT FdbDataset::StartEditing(VARIANT_BOOL withUndoRedo) {
  if (editState_.beingEdited) return S_OK;
  if (!SupportsEdit()) {
    return FdaCoreUtil::ChainError(kErrorEditingNotSupported, IFeatureDataset::kId);
  }
  const EventLogTimer timer({.type = EventLog::kDebug,
                             .id = kEditingTimedStep,
                             .category = u"Vornast.FeatureDataset.StartEditing",
                             .beginLabel = u"BeginStartEditing",
                             .label = u"EndStartEditing"},
                            Format(u"Starting editing on %lld classes for feature dataset: %s",
                                   static_cast<int64_t>(members_->classes.size()), identity_.name));
  editState_.withUndoRedo = withUndoRedo != VARIANT_FALSE;
  for (size_t index = 0; index < members_->classes.size(); ++index) {
    RETURN_IF_FAILED(OpenClass(index));
  }
  RETURN_IF_FAILED(RefreshEditorTracking());

  bool allEditable = false;
  RETURN_IF_FAILED(StartMembers(withUndoRedo, &allEditable));
  editState_.beingEdited = allEditable;
  return S_OK;
}

HRESULT FdbDataset::StartMembers(VARIANT_BOOL withUndoRedo, bool* allEditable) {
  *allEditable = false;
  std::vector<IDatasetEditImplPtr> started;
  const auto failed = [&](HRESULT failure) {
    StopWithoutSaving(started);
    return failure;
  };

  bool classRefused = false;
  HRESULT result = ForEachEditableClass(true, [&](IObjectClass& member) -> HRESULT {
    RETURN_IF_FAILED(StartMember(member, withUndoRedo, started));
    if (FlagOf(started.back(), &IDatasetEditImpl::IsBeingEdited)) return S_OK;
    classRefused = true;
    return kStopLoop;
  });
  if (FAILED(result)) return failed(result);
  if (classRefused) return ResetClassesEditable(true, kErrorClassNotEditable);

  VARIANT_BOOL classesEditable = VARIANT_FALSE;
  if (FAILED(result = AreAllClassesEditable(&classesEditable))) return failed(result);
  if (!classesEditable) return ResetClassesEditable(true, kErrorClassesNotAllEditable);

  result = ForEachLiveNetwork(
      [&](IUnknown& network) { return StartMember(network, withUndoRedo, started); });
  if (FAILED(result)) return failed(result);
  result = ForwardEditOperation(qeltEditOperationType::StartEditing, {.flag = withUndoRedo});
  if (FAILED(result)) {
    ResetDatasetExtensionsEditable();
    return failed(result);
  }
  result = ForEachLiveTopology(
      [&](IUnknown& topology) { return StartMember(topology, withUndoRedo, started); });
  if (FAILED(result)) {
    ResetDatasetExtensionsEditable();
    return failed(result);
  }

  VARIANT_BOOL networksEditable = VARIANT_FALSE;
  VARIANT_BOOL extensionsEditable = VARIANT_FALSE;
  RETURN_IF_FAILED(AreAllNetworksEditable(&networksEditable));
  RETURN_IF_FAILED(AreAllDatasetExtensionsEditable(&extensionsEditable));
  if (!networksEditable || !extensionsEditable) {
    ResetClassesEditable(false, kErrorClassesNotAllEditable);
    ResetNetworksEditable();
    ResetDatasetExtensionsEditable();
    ResetTopologiesEditable();
    return S_OK;
  }
  *allEditable = true;
  return S_OK;
}

HRESULT FdbDataset::RefreshEditorTracking() {
  for (const MemberClass& member : members_->classes) {
    const IEditorTrackingImplPtr tracking(member.object);
    if (!tracking) continue;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    RETURN_IF_FAILED(tracking->get_IsEditorTrackingEnabled(&enabled));
    if (enabled) RETURN_IF_FAILED(tracking->CacheEditorTrackingInfo());
  }
  return S_OK;
}

HRESULT FdbDataset::StopEditing(VARIANT_BOOL saveEdits) {
  if (!editState_.beingEdited) return S_FALSE;
  if (!SupportsEdit()) return E_FAIL;
  const EventLogTimer timer({.type = EventLog::kDebug,
                             .id = kEditingTimedStep,
                             .category = u"Vornast.FeatureDataset.StopEditing",
                             .beginLabel = u"BeginStopEditing",
                             .label = u"EndStopEditing"},
                            Format(u"Stop editing on %lld classes for feature dataset: %s",
                                   static_cast<int64_t>(members_->classes.size()), identity_.name));
  const auto stop = [&](IUnknown& member) -> HRESULT {
    const IDatasetEditImplPtr edit(&member);
    if (!edit) return E_FAIL;
    return edit->StopEditing(saveEdits);
  };
  RETURN_IF_FAILED(ForEachLiveTopology(stop));
  RETURN_IF_FAILED(ForEachEditableClass(false, stop));
  RETURN_IF_FAILED(ForEachLiveNetwork(stop));
  RETURN_IF_FAILED(ForwardEditOperation(qeltEditOperationType::StopEditing, {.flag = saveEdits}));
  editState_.beingEdited = false;
  editState_.editOperationOpen = false;
  return S_OK;
}

HRESULT FdbDataset::JoinEditSession(IUnknown* member) {
  if (!editState_.beingEdited || !member) return S_OK;
  const IDatasetEditImplPtr edit(member);
  if (!edit) return E_FAIL;
  RETURN_IF_FAILED(edit->StartEditing(ToVariantBool(editState_.withUndoRedo)));
  if (editState_.editOperationOpen) RETURN_IF_FAILED(edit->StartEditOperation());
  return S_OK;
}

// ---- Editability checks and resets --------------------------------------------------------------

HRESULT FdbDataset::AreAllClassesEditable(VARIANT_BOOL* editable) {
  *editable = VARIANT_TRUE;
  return ForEachEditableClass(true, [&](IObjectClass& member) -> HRESULT {
    const IDatasetEditPtr edit(&member);
    if (!edit) return E_FAIL;
    if (FlagOf(edit, &IDatasetEdit::IsBeingEdited)) return S_OK;
    *editable = VARIANT_FALSE;
    return kStopLoop;
  });
}

HRESULT FdbDataset::ResetClassesEditable(bool readReason, HRESULT reason) {
  if (readReason) {
    RETURN_IF_FAILED(ForEachEditableClass(true, [&](IObjectClass& member) -> HRESULT {
      const IDatasetEditExPtr edit(&member);
      VARIANT_BOOL editing = VARIANT_TRUE;
      HRESULT why = S_OK;
      if (!edit || FAILED(edit->IsBeingEdited(&editing, &why)) || editing || SUCCEEDED(why)) {
        return S_OK;
      }
      reason = why;
      return kStopLoop;
    }));
  }
  return ForEachEditableClass(true, [&](IObjectClass& member) -> HRESULT {
    if (const IDatasetEditExImplPtr edit{&member}) edit->put_ReasonNotEditable(reason);
    if (const IDatasetEditImplPtr edit{&member}) edit->StopEditing(VARIANT_FALSE);
    return S_OK;
  });
}

HRESULT FdbDataset::AreAllNetworksEditable(VARIANT_BOOL* editable) {
  *editable = VARIANT_TRUE;
  return ForEachLiveNetwork([&](IUnknown& network) -> HRESULT {
    if (FlagOf(IDatasetEditPtr(&network), &IDatasetEdit::IsBeingEdited)) return S_OK;
    *editable = VARIANT_FALSE;
    return kStopLoop;
  });
}

HRESULT FdbDataset::ResetNetworksEditable() {
  return ForEachLiveNetwork([](IUnknown& network) {
    if (const IDatasetEditImplPtr edit{&network}) edit->StopEditing(VARIANT_FALSE);
    return S_OK;
  });
}

HRESULT FdbDataset::ResetTopologiesEditable() {
  return ForEachLiveTopology([](IUnknown& topology) {
    if (const IDatasetEditImplPtr edit{&topology}) edit->StopEditing(VARIANT_FALSE);
    return S_OK;
  });
}

HRESULT FdbDataset::AreAllDatasetExtensionsEditable(VARIANT_BOOL* editable) {
  *editable = VARIANT_TRUE;
  RETURN_IF_FAILED(LoadFeatureDatasetExtensions(true));
  for (size_t position = 0; position < members_->extensions.size(); ++position) {
    IFeatureDatasetExtensionPtr extension;
    RETURN_IF_FAILED(GetExtensionEx(static_cast<int32_t>(position), true, &extension));
    const IFeatureDatasetExtensionImplPtr impl(extension);
    VARIANT_BOOL takesPart = VARIANT_FALSE;
    if (!impl) continue;
    RETURN_IF_FAILED(impl->get_TakesPartInEditing(&takesPart));
    if (!takesPart) continue;
    const IDatasetEditPtr edit(extension);
    VARIANT_BOOL editing = VARIANT_FALSE;
    if (edit) RETURN_IF_FAILED(edit->IsBeingEdited(&editing));
    if (!editing) {
      *editable = VARIANT_FALSE;
      return S_OK;
    }
  }
  return S_OK;
}

HRESULT FdbDataset::ResetDatasetExtensionsEditable() {
  RETURN_IF_FAILED(LoadFeatureDatasetExtensions(true));
  for (size_t position = 0; position < members_->extensions.size(); ++position) {
    IFeatureDatasetExtensionPtr extension;
    RETURN_IF_FAILED(GetExtensionEx(static_cast<int32_t>(position), true, &extension));
    if (const IDatasetEditImplPtr edit{extension}) edit->StopEditing(VARIANT_FALSE);
  }
  return S_OK;
}

// ---- Edit operations ----------------------------------------------------------------------------

HRESULT FdbDataset::FlushEdits() {
  if (!SupportsEdit()) return E_FAIL;
  return HandleEditOperation(qeltEditOperationType::FlushEdits);
}

HRESULT FdbDataset::StartEditOperation() {
  const HRESULT handled = HandleEditOperation(qeltEditOperationType::StartEditOperation);
  if (handled == S_OK) editState_.editOperationOpen = true;
  return handled;
}

HRESULT FdbDataset::StopEditOperation_FlushChanges() {
  return HandleEditOperation(qeltEditOperationType::StopEditOperation_FlushChanges);
}

HRESULT FdbDataset::StopEditOperation() {
  const HRESULT handled = HandleEditOperation(qeltEditOperationType::StopEditOperation);
  if (handled == S_OK) editState_.editOperationOpen = false;
  return handled;
}

HRESULT FdbDataset::AbortEditOperation() {
  const HRESULT handled = HandleEditOperation(qeltEditOperationType::AbortEditOperation);
  if (handled == S_OK) editState_.editOperationOpen = false;
  return handled;
}

HRESULT FdbDataset::HasUndos(VARIANT_BOOL* hasUndos) { return Answer(hasUndos, true); }
HRESULT FdbDataset::HasRedos(VARIANT_BOOL* hasRedos) { return Answer(hasRedos, true); }

HRESULT FdbDataset::UndoEditOperation() {
  return HandleEditOperation(qeltEditOperationType::UndoEditOperation);
}

HRESULT FdbDataset::RedoEditOperation() {
  return HandleEditOperation(qeltEditOperationType::RedoEditOperation);
}

HRESULT FdbDataset::DisableUndoRedo() {
  return HandleEditOperation(qeltEditOperationType::DisableUndoRedo);
}

HRESULT FdbDataset::EnableUndoRedo() {
  return HandleEditOperation(qeltEditOperationType::EnableUndoRedo);
}

HRESULT FdbDataset::CallEditOperation(IDatasetEditImpl& member, qeltEditOperationType operation,
                                      EditArgument argument) {
  using enum qeltEditOperationType;
  switch (operation) {
    case IsBeingEdited:
      return member.IsBeingEdited(argument.answer);
    case StartEditing:
      return member.StartEditing(argument.flag);
    case StopEditing:
      return member.StopEditing(argument.flag);
    case FlushEdits:
      return member.FlushEdits();
    case StartEditOperation:
      return member.StartEditOperation();
    case StopEditOperation:
      return member.StopEditOperation();
    case StopEditOperation_FlushChanges:
      return member.StopEditOperation_FlushChanges();
    case AbortEditOperation:
      return member.AbortEditOperation();
    case UndoEditOperation:
      return member.UndoEditOperation();
    case RedoEditOperation:
      return member.RedoEditOperation();
    case EnableUndoRedo:
      return member.EnableUndoRedo();
    case DisableUndoRedo:
      return member.DisableUndoRedo();
    case HasUndos:
      return member.HasUndos(argument.answer);
    case HasRedos:
      return member.HasRedos(argument.answer);
  }
  return E_UNEXPECTED;
}

bool FdbDataset::FollowsTheFile(qeltEditOperationType operation) {
  using enum qeltEditOperationType;
  return operation == AbortEditOperation || operation == UndoEditOperation ||
         operation == RedoEditOperation;
}

HRESULT FdbDataset::HandleEditOperation(qeltEditOperationType operation) {
  using enum qeltEditOperationType;
  const bool bracketsOperation = operation == StartEditOperation ||
                                 operation == StopEditOperation || operation == AbortEditOperation;
  if (bracketsOperation) {
    qeltMultiuserEditSessionMode mode = qeltMESMUnspecified;
    const IWorkspaceMultiuserEditPtr multiuser(identity_.workspace);
    if (multiuser && SUCCEEDED(multiuser->get_MultiuserEditSessionMode(&mode)) &&
        mode == qeltMESMVersioned) {
      RETURN_IF_FAILED(RefreshEditorTracking());
    }
  }

  if (!editState_.beingEdited) {
    if (operation == StopEditOperation || operation == AbortEditOperation) {
      for (const MemberClass& member : members_->classes) {
        if (const ITableImplPtr table{member.object}) {
          table->InvalidateCursors(qeltCursorInvalidatedByEditOperation);
        }
      }
    }
    return S_FALSE;
  }
  if (operation < FlushEdits || operation > DisableUndoRedo) return E_UNEXPECTED;

  // Every member follows such a step, whichever fails; the first failure is the answer.
  const bool followsTheFile = FollowsTheFile(operation);
  HRESULT firstFailure = S_OK;
  const auto tell = [&](HRESULT told) -> HRESULT {
    if (!followsTheFile || SUCCEEDED(told)) return told;
    if (SUCCEEDED(firstFailure)) firstFailure = told;
    return S_OK;
  };
  RETURN_IF_FAILED(tell(ForEachEditableClass(false, [&](IObjectClass& member) -> HRESULT {
    if (followsTheFile) {
      // A topology's dirty areas follow what the topology itself takes back.
      const ITopologyClassImplPtr topologyClass(&member);
      if (topologyClass && FlagOf(topologyClass, &ITopologyClassImpl::get_IsDirtyAreaClass)) {
        return S_OK;
      }
    }
    const IDatasetEditImplPtr edit(&member);
    return tell(edit ? CallEditOperation(*edit, operation, {}) : E_FAIL);
  })));
  const auto forward = [&](IUnknown& member) -> HRESULT {
    const IDatasetEditImplPtr edit(&member);
    return tell(edit ? CallEditOperation(*edit, operation, {}) : S_OK);
  };
  RETURN_IF_FAILED(tell(ForEachLiveNetwork(forward)));
  RETURN_IF_FAILED(tell(ForEachLiveTopology(forward)));
  RETURN_IF_FAILED(tell(ForwardEditOperation(operation, {})));
  return firstFailure;
}

HRESULT FdbDataset::ForwardEditOperation(qeltEditOperationType operation, EditArgument argument) {
  using enum qeltEditOperationType;
  if (operation > HasRedos) return E_UNEXPECTED;
  const bool isQuestion =
      operation == IsBeingEdited || operation == HasUndos || operation == HasRedos;
  RETURN_IF_FAILED(LoadFeatureDatasetExtensions(true));
  HRESULT firstFailure = S_OK;
  for (size_t position = 0; position < members_->extensions.size(); ++position) {
    IFeatureDatasetExtensionPtr extension;
    RETURN_IF_FAILED(GetExtensionEx(static_cast<int32_t>(position), true, &extension));
    const IDatasetEditImplPtr edit(extension);
    if (!edit) continue;
    const HRESULT called = CallEditOperation(*edit, operation, argument);
    if (FAILED(called) && !FollowsTheFile(operation)) return called;
    if (FAILED(called) && SUCCEEDED(firstFailure)) firstFailure = called;
    if (isQuestion && argument.answer && *argument.answer) return S_OK;
  }
  return firstFailure;
}

// ---- State changes ------------------------------------------------------------------------------

HRESULT FdbDataset::DatabaseStateChanged() {
  RETURN_IF_FAILED(ForEachEditableClass(true, [](IObjectClass& member) -> HRESULT {
    const IDatasetImplPtr dataset(&member);
    if (!dataset) return E_FAIL;
    return dataset->DatabaseStateChanged();
  }));
  const auto tell = [](IUnknown& member) -> HRESULT {
    const IDatasetImplPtr dataset(&member);
    return dataset ? dataset->DatabaseStateChanged() : S_OK;
  };
  RETURN_IF_FAILED(ForEachLiveNetwork(tell));
  RETURN_IF_FAILED(ForEachLiveTopology(tell));
  RETURN_IF_FAILED(LoadFeatureDatasetExtensions(true));
  for (const IUnknownPtr& extension : members_->extensions) {
    if (const IFeatureDatasetExtensionImplPtr impl{extension}) {
      RETURN_IF_FAILED(impl->DatabaseStateChanged());
    }
  }
  return S_OK;
}

HRESULT FdbDataset::UpdateVersionedStatus() {
  const IWorkspacePtr workspace(identity_.workspace);
  if (!workspace || !KivCatalogUtil::IsCatalogSchema(workspace)) return S_OK;
  const IVersionedObjectPtr versioned(AsUnknown());
  if (!versioned) return S_OK;
  const IDEDatasetStoragePtr storage(identity_.catalogDefinition);
  if (!storage) return E_UNEXPECTED;

  RegistrationState state = RegistrationState::kNotRegistered;
  if (FlagOf(versioned, &IVersionedObject::get_IsRegisteredAsVersioned)) {
    const IVersionedDatasetImplPtr impl(AsUnknown());
    state = impl && FlagOf(impl, &IVersionedDatasetImpl::get_MovesEditsToBase)
                ? RegistrationState::kRegisteredMovingEditsToBase
                : RegistrationState::kRegistered;
  }
  RegistrationState stored = RegistrationState::kNotRegistered;
  RETURN_IF_FAILED(storage->get_RegistrationState(&stored));
  if (stored == state) return S_OK;
  RETURN_IF_FAILED(storage->put_RegistrationState(state));
  return UpdatePersistedCatalogItem();
}

// ---- IDatasetEditInfo ---------------------------------------------------------------------------

HRESULT FdbDataset::get_CanEdit(VARIANT_BOOL* canEdit) { return Answer(canEdit, SupportsEdit()); }

HRESULT FdbDataset::get_CanUndo(VARIANT_BOOL* canUndo) { return Answer(canUndo, true); }

HRESULT FdbDataset::get_CanRedo(VARIANT_BOOL* canRedo) { return Answer(canRedo, true); }

}  // namespace morvath
