// Geometric networks, which a network workspace of their own creates, opens and lists. The
// workspace makes that network workspace on first use and passes each call on to it.

#include "morvath/core/errors/chain_error.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/networks/logical_network.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

/// The network workspace as one of its interfaces; E_NOINTERFACE when it lacks that one.
template <class Interface>
HRESULT As(const INetworkWorkspacePtr& inner, ComPtr<Interface>& wanted) {
  // The conversion asks the object for the interface and leaves `wanted` null when it has none, so
  // the test on the next line covers a missing interface and a null `inner` alike.
  wanted = ComPtr<Interface>(inner);
  return wanted ? S_OK : E_NOINTERFACE;
}

}  // namespace

// Runs before each forwarded call and does its work once. S_FALSE, for a network workspace that is
// there already, is a success code, so RETURN_IF_FAILED in ForwardToNetworkWorkspace lets it pass.
HRESULT FdbWorkspace::CreateNetworkWorkspace() {
  if (networkWorkspace_) return S_FALSE;
  INetworkWorkspacePtr made;
  RETURN_IF_FAILED(CreateObject(kNetworkWorkspaceClass, &made));
  networkWorkspace_ = made;
  // The same object through another interface: the member keeps it as INetworkWorkspace, while the
  // link back to this workspace is set through INetworkWorkspaceImpl.
  const INetworkWorkspaceImplPtr inner(networkWorkspace_);
  return inner ? inner->putref_Workspace(this) : E_NOINTERFACE;
}

/// Makes the network workspace when it is not there yet, and calls `forward` with it as
/// `Interface`.
template <class Interface, class Forward>
HRESULT FdbWorkspace::ForwardToNetworkWorkspace(Forward forward) {
  // Creation has to come first, since As would answer E_NOINTERFACE for a member that is still
  // null.
  RETURN_IF_FAILED(CreateNetworkWorkspace());
  ComPtr<Interface> inner;
  // `Interface` is asked for anew on each call. A network workspace that lacks one of the
  // interfaces therefore fails just the methods that need it, and the others go on working.
  RETURN_IF_FAILED(As(networkWorkspace_, inner));
  // `inner` holds a reference until `forward` has returned, so the object outlives the call. The
  // lambdas below capture their arguments by reference, which is sound because `forward` runs here
  // and is not kept. Its result goes back unchanged.
  return forward(*inner);
}

/// Tells the workspace's listeners of a network that the network workspace created.
HRESULT FdbWorkspace::AnnounceNetwork(HRESULT created, INetwork** network) {
  // Callers write the creating call as the first argument, so it has finished by the time this
  // body runs. A failure returns with its own code and nothing is broadcast. After a success the
  // caller gets the result of the broadcast instead of `created`.
  RETURN_IF_FAILED(created);
  // The network comes in as INetwork** because `*network` is filled by the creating call; passed
  // by value, it could be read before that call had run. A caller that wants no network back may
  // pass null, and the broadcast then gets a null dataset.
  return BroadcastDatasetCreated(IDatasetPtr(network ? *network : nullptr));
}

// ---- INetworkWorkspace2

HRESULT FdbWorkspace::CreateNetwork(TextView name, qeltNetworkType type, VARIANT_BOOL normalized,
                                    INetwork** network) {
  // An empty keyword and format number 0 stand for the two arguments that this shorter form lacks.
  // The catalog check and the announcement both happen in CreateNetworkEx, so neither is repeated
  // here.
  return CreateNetworkEx(name, type, normalized, {}, 0, network);
}

HRESULT FdbWorkspace::OpenNetwork(TextView name, qeltNetworkType type, int32_t access,
                                  INetwork** network) {
  // Opening makes no new dataset, so the listeners are told nothing and the result is returned as
  // it comes.
  return ForwardToNetworkWorkspace<INetworkWorkspace>(
      [&](INetworkWorkspace& inner) { return inner.OpenNetwork(name, type, access, network); });
}

HRESULT FdbWorkspace::GetNetworkNames(IEnumBSTR** names) {
  return ForwardToNetworkWorkspace<INetworkWorkspace>(
      [&](INetworkWorkspace& inner) { return inner.GetNetworkNames(names); });
}

HRESULT FdbWorkspace::get_FormatNumberCount(int32_t* count) {
  // The format numbers belong to INetworkWorkspace2, so this call can answer E_NOINTERFACE where
  // OpenNetwork, which needs just INetworkWorkspace, succeeds.
  return ForwardToNetworkWorkspace<INetworkWorkspace2>(
      [&](INetworkWorkspace2& inner) { return inner.get_FormatNumberCount(count); });
}

HRESULT FdbWorkspace::get_FormatNumber(int32_t index, int32_t* formatNumber) {
  // `index` is passed on unchecked; the network workspace judges its range.
  return ForwardToNetworkWorkspace<INetworkWorkspace2>(
      [&](INetworkWorkspace2& inner) { return inner.get_FormatNumber(index, formatNumber); });
}

HRESULT FdbWorkspace::GetMaxStorableClassID(int32_t formatNumber, int32_t* classId) {
  return ForwardToNetworkWorkspace<INetworkWorkspace2>([&](INetworkWorkspace2& inner) {
    return inner.GetMaxStorableClassID(formatNumber, classId);
  });
}

// The item catalog keeps no geometric networks.
HRESULT FdbWorkspace::CreateNetworkEx(TextView name, qeltNetworkType type, VARIANT_BOOL normalized,
                                      TextView configKeyword, int32_t formatNumber,
                                      INetwork** network) {
  VARIANT_BOOL inCatalog = VARIANT_FALSE;
  // Asked before anything is forwarded, so that a refused call does not make the network workspace
  // as a side effect. If the question itself fails, no network is created either. CreateNetwork is
  // covered too, as it comes through here.
  RETURN_IF_FAILED(get_CatalogSchemaSupported(&inCatalog));
  if (inCatalog) return FdaCoreUtil::ChainError(kErrorNotSupported, INetworkWorkspace::kId);
  return ForwardToNetworkWorkspace<INetworkWorkspace2>([&](INetworkWorkspace2& inner) {
    return AnnounceNetwork(
        inner.CreateNetworkEx(name, type, normalized, configKeyword, formatNumber, network),
        network);
  });
}

// ---- INetworkWorkspaceImpl

HRESULT FdbWorkspace::ExistsNetwork(TextView name, VARIANT_BOOL* exists) {
  return ForwardToNetworkWorkspace<INetworkWorkspaceImpl>(
      [&](INetworkWorkspaceImpl& inner) { return inner.ExistsNetwork(name, exists); });
}

HRESULT FdbWorkspace::GetNetworkTableNames(TextView name, IEnumBSTR** tableNames) {
  return ForwardToNetworkWorkspace<INetworkWorkspaceImpl>(
      [&](INetworkWorkspaceImpl& inner) { return inner.GetNetworkTableNames(name, tableNames); });
}

HRESULT FdbWorkspace::GetNetworkTableNamesEx(IDatasetName* name, IEnumBSTR** tableNames) {
  // The name object is handed on unread, and a null one is not caught here.
  return ForwardToNetworkWorkspace<INetworkWorkspaceImpl>(
      [&](INetworkWorkspaceImpl& inner) { return inner.GetNetworkTableNamesEx(name, tableNames); });
}

HRESULT FdbWorkspace::get_SupportsTurns(VARIANT_BOOL* supported) {
  // Even a question about support makes the network workspace on first use, so it can fail with a
  // creation error, in which case `supported` is not written.
  return ForwardToNetworkWorkspace<INetworkWorkspaceImpl>(
      [&](INetworkWorkspaceImpl& inner) { return inner.get_SupportsTurns(supported); });
}

HRESULT FdbWorkspace::get_SupportsExtendedWeights(VARIANT_BOOL* supported) {
  return ForwardToNetworkWorkspace<INetworkWorkspaceImpl>(
      [&](INetworkWorkspaceImpl& inner) { return inner.get_SupportsExtendedWeights(supported); });
}

HRESULT FdbWorkspace::get_SupportsNullBlobs(VARIANT_BOOL* supported) {
  return ForwardToNetworkWorkspace<INetworkWorkspaceImpl>(
      [&](INetworkWorkspaceImpl& inner) { return inner.get_SupportsNullBlobs(supported); });
}

HRESULT FdbWorkspace::InternalOpenNetwork(TextView name, int32_t access, INetwork** network) {
  return ForwardToNetworkWorkspace<INetworkWorkspaceImpl>([&](INetworkWorkspaceImpl& inner) {
    return inner.InternalOpenNetwork(name, access, network);
  });
}

HRESULT FdbWorkspace::InternalOpenNetworkEx(IDataset* featureDataset, IUnknown* owner,
                                            TextView name, int32_t access, INetwork** network) {
  return ForwardToNetworkWorkspace<INetworkWorkspaceImpl>([&](INetworkWorkspaceImpl& inner) {
    return inner.InternalOpenNetworkEx(featureDataset, owner, name, access, network);
  });
}

HRESULT FdbWorkspace::InternalCreateNetwork(TextView name, qeltNetworkType type,
                                            TextView configKeyword,
                                            const NetworkStorageOptions& options,
                                            INetwork** network) {
  return ForwardToNetworkWorkspace<INetworkWorkspaceImpl>([&](INetworkWorkspaceImpl& inner) {
    // The listeners hear of the network after the inner call has succeeded, and before this method
    // returns to its caller.
    return AnnounceNetwork(inner.InternalCreateNetwork(name, type, configKeyword, options, network),
                           network);
  });
}

HRESULT FdbWorkspace::InternalCreateNetworkEx(IDataset* featureDataset, IUnknown* owner,
                                              TextView name, qeltNetworkType type,
                                              TextView configKeyword,
                                              const NetworkStorageOptions& options,
                                              INetwork** network) {
  return ForwardToNetworkWorkspace<INetworkWorkspaceImpl>([&](INetworkWorkspaceImpl& inner) {
    // `featureDataset` and `owner` go through untouched; the announcement is the same as for
    // InternalCreateNetwork.
    return AnnounceNetwork(inner.InternalCreateNetworkEx(featureDataset, owner, name, type,
                                                         configKeyword, options, network),
                           network);
  });
}

// The caller announces the network itself, once it is complete.
HRESULT FdbWorkspace::InternalCreateNetworkEx2(IDataset* featureDataset, IUnknown* owner,
                                               TextView name, qeltNetworkType type,
                                               TextView configKeyword,
                                               const NetworkStorageOptions& options,
                                               INetwork** network) {
  return ForwardToNetworkWorkspace<INetworkWorkspaceImpl>([&](INetworkWorkspaceImpl& inner) {
    // Returned without AnnounceNetwork, so the caller sees the inner result itself, including a
    // success code other than S_OK.
    return inner.InternalCreateNetworkEx2(featureDataset, owner, name, type, configKeyword, options,
                                          network);
  });
}

HRESULT FdbWorkspace::DeleteNetworkMetadata(int32_t networkId) {
  return ForwardToNetworkWorkspace<INetworkWorkspaceImpl>(
      [&](INetworkWorkspaceImpl& inner) { return inner.DeleteNetworkMetadata(networkId); });
}

// ---- INetworkWorkspaceManageImpl

HRESULT FdbWorkspace::CopyNetwork(IDatasetName* source, TextView newName,
                                  ISimpleDataConverter* converter, IEnumNameMapping* mappings) {
  // The one method here that needs INetworkWorkspaceManageImpl.
  return ForwardToNetworkWorkspace<INetworkWorkspaceManageImpl>(
      [&](INetworkWorkspaceManageImpl& inner) {
        return inner.CopyNetwork(source, newName, converter, mappings);
      });
}

}  // namespace morvath
