/*
 * Tells whether a domain belongs to a utility or trace network, and refuses to rename one that
 * does. A domain name isn't taken apart; the name each network would give its domain is built
 * again and compared with it. IsSystemMaintainedDomain goes through the network kinds and their
 * words, and for a likely word searches the networks in the workspace's feature datasets. Nothing
 * is cached, so each check reads the workspace afresh.
 */
#include "morvath/networks/network_domains.h"

#include <span>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {

namespace {

constexpr Message kDomainUsedByNetwork{
    1609, u"The domain is used by a utility network or a trace network."};

constexpr struct {
  qeltDatasetType type;
  std::span<const char16_t* const> words;
} kNetworkKinds[] = {
    {qeltDTUtilityNetwork, UtilityNetworkUtil::kUtilityNetworkDomainWords},
    {qeltDTTraceNetwork, UtilityNetworkUtil::kTraceNetworkDomainWords},
};

/// Null for a feature dataset that can't hold networks of the type.
HRESULT GetNetworks(IDatasetName* featureDataset, qeltDatasetType type, IEnumDataset** networks) {
  IUnknownPtr opened;
  if (const INamePtr name{featureDataset}) RETURN_IF_FAILED(name->Open(&opened));
  const IFeatureDatasetExtensionContainerPtr extensions(opened);
  IFeatureDatasetExtensionPtr extension;
  // A failed lookup just means there are no such networks here, so the thread's COM error info is
  // cleared to keep a stale error from surfacing later.
  if (extensions && FAILED(extensions->FindExtension(type, &extension))) SetErrorInfo(0, nullptr);

  const IExtensionDatasetContainerPtr container(extension);
  return container ? container->get_Datasets(type, networks) : S_OK;
}

bool HasNetworkWithDomain(IWorkspace& workspace, qeltDatasetType type, TextView word,
                          TextView domainName) {
  bool found = false;
  const auto tryNetwork = [&](IDataset* network) -> HRESULT {
    BString name;
    RETURN_IF_FAILED(UtilityNetworkUtil::CreateNetworkDomainName(network, word, &name));
    found = EqualsNoCase(name, domainName);
    // The loop has to stop on a match, because the next network would overwrite found.
    return found ? kStopLoop : S_OK;
  };

  IEnumDatasetNamePtr featureDatasets;
  workspace.get_DatasetNames(qeltDTFeatureDataset, &featureDatasets);
  ForEach(featureDatasets, [&](IDatasetName* featureDataset) -> HRESULT {
    IEnumDatasetPtr networks;
    RETURN_IF_FAILED(GetNetworks(featureDataset, type, &networks));
    RETURN_IF_FAILED(ForEach(networks, tryNetwork));
    // The inner loop's stop ends just that loop, so found is tested again to end the outer one.
    return found ? kStopLoop : S_OK;
  });
  return found;
}

}  // namespace

HRESULT UtilityNetworkUtil::CreateNetworkDomainName(IDataset* network, TextView word, BSTR* name) {
  RETURN_IF_FAILED(ClearOut(name));
  if (!network) return E_POINTER;

  IDatasetNameParserPtr parser;
  RETURN_IF_FAILED(CreateObject(kServerNameParserClass, &parser));
  BString unqualified;
  RETURN_IF_FAILED(parser->GetUnqualifiedName(NameOf(network), &unqualified));
  const int32_t id = ValueOf(IDatasetImplPtr(network), &IDatasetImpl::get_ID, -1);
  // A network "Water" with ID 12 and the word "Kind" gives "Water_12_Kind". The ID is -1 if it
  // can't be read.
  return Answer(name, Format(u"%s_%d_%s", unqualified, id, word));
}

bool UtilityNetworkUtil::IsSystemMaintainedDomain(IWorkspace* workspace, TextView domainName) {
  if (!workspace) return false;

  for (const auto& [type, words] : kNetworkKinds) {
    for (const TextView word : words) {
      // A generated name ends with its word, so a name without the word can't match. Testing the
      // text first avoids opening feature datasets for unrelated domains.
      if (ContainsNoCase(domainName, word) &&
          HasNetworkWithDomain(*workspace, type, word, domainName))
        return true;
    }
  }
  return false;
}

// With a null workspace no domain counts as a network's, so the answer is S_OK.
HRESULT KivCoreUtil::CanRenameDomain(IWorkspace* workspace, TextView domainName) {
  if (!UtilityNetworkUtil::IsSystemMaintainedDomain(workspace, domainName)) return S_OK;
  return FdaCoreUtil::ChainError(kErrorDomainCannotRename, IDomain::kId, kDomainUsedByNetwork);
}

}  // namespace morvath
