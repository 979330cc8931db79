// The network module's helpers for work on a whole network, made by class id: the domain of
// feature source IDs of a utility network, and the ties of a trace network's sources.

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/networks/network_domains.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/storage/network/network_dataset.h"
#include "morvath/storage/network/source_ties.h"

namespace morvath::network {
namespace {

/// The domain network of that name, or null.
IDomainNetworkPtr FindDomainNetwork(IDEUtilityNetwork* element, TextView name) {
  IDomainNetworkPtr found;
  ForEachElement<IDomainNetwork>(ObjectOf(element, &IDEUtilityNetwork::get_DomainNetworks).Get(),
                                 [&](IDomainNetwork* each) {
                                   if (!EqualsNoCase(NameOf(each), name)) return S_OK;
                                   found = each;
                                   return kStopLoop;
                                 });
  return found;
}

/// The name shown for a source: its class's alias, or the source's name when the class has none or
/// the workspace doesn't hold it.
String ShownName(IWorkspace* workspace, INetworkSource* source) {
  const String name = NameOf(source);
  ITablePtr table;
  const IFeatureWorkspacePtr features(workspace);
  if (!features || FAILED(features->OpenTable(name, &table))) return name;
  const String alias = TextOf(IObjectClassPtr(table), &IObjectClass::get_AliasName);
  return alias.empty() ? name : alias;
}

class NetworkUtilities final : public Implements<INetworkUtilities> {
 public:
  /// Each source of the domain network gets the code of its ID, named as `ShownName` says; codes of
  /// other sources stay. A workspace without the domain gets it, as a domain of small integers.
  HRESULT UpdateFeatureSourceIDDomain(TextView domainNetworkName, IWorkspace* workspace,
                                      IBaseNetwork* network, IDEBaseNetwork* element) override;
  /// E_INVALIDARG for a network of another kind.
  HRESULT UpdateTraceNetworkSources(IWorkspace* workspace, IBaseNetwork* network) override;
};

HRESULT NetworkUtilities::UpdateFeatureSourceIDDomain(TextView domainNetworkName,
                                                      IWorkspace* workspace, IBaseNetwork* network,
                                                      IDEBaseNetwork* element) {
  const IDEUtilityNetworkPtr utility(element);
  if (!workspace || !network || !utility) return E_INVALIDARG;
  const IDomainNetworkPtr domainNetwork = FindDomainNetwork(utility, domainNetworkName);
  if (!domainNetwork) {
    return FdaCoreUtil::ChainError(kErrorDatasetNotFound, INetworkUtilities::kId,
                                   String(domainNetworkName).c_str());
  }
  const IWorkspaceDomains2Ptr domains(workspace);
  if (!domains) return E_NOINTERFACE;
  BString domainName;
  RETURN_IF_FAILED(UtilityNetworkUtil::CreateNetworkDomainName(IDatasetPtr(network),
                                                               u"FeatureSourceID", &domainName));
  IDomainPtr domain;
  const HRESULT found = domains->get_DomainByName(domainName, &domain);
  RETURN_IF_FAILED(found);
  const bool isNew = found == S_FALSE || !domain;
  if (isNew) {
    RETURN_IF_FAILED(CreateObject(kCodedValueDomainClass, &domain));
    RETURN_IF_FAILED(domain->put_Name(domainName));
    RETURN_IF_FAILED(domain->put_FieldType(qeltFieldTypeSmallInteger));
  }
  const ICodedValueDomainPtr codes(domain);
  if (!codes) return E_NOINTERFACE;  // a domain of that name that is no coded domain

  RETURN_IF_FAILED(ForEachElement<INetworkSource>(
      ObjectOf(domainNetwork, &IDomainNetwork::get_Sources).Get(), [&](INetworkSource* source) {
        const Variant code(static_cast<int16_t>(ValueOf(source, &INetworkSource::get_ID, -1)));
        VARIANT_BOOL member = VARIANT_FALSE;
        RETURN_IF_FAILED(domain->MemberOf(code, &member));
        if (member) RETURN_IF_FAILED(codes->DeleteCode(code));
        return codes->AddCode(code, ShownName(workspace, source));
      }));
  if (!isNew) return domains->AlterDomain(domain);
  int32_t id = -1;
  return domains->AddDomain(domain, &id);
}

HRESULT NetworkUtilities::UpdateTraceNetworkSources(IWorkspace* workspace, IBaseNetwork* network) {
  const IDatasetImplPtr dataset(network);
  if (!workspace || !ITraceNetworkCorePtr(network) || !dataset) return E_INVALIDARG;
  IDataElementPtr element;
  RETURN_IF_FAILED(dataset->get_CatalogDefinition(&element));
  GUID item{};
  RETURN_IF_FAILED(dataset->get_CatalogID(&item));
  return TieSources(workspace, kTraceNetworkKind, element, item);
}

const ClassRegistration kUtilitiesRegistered(kNetworkUtilitiesClass, [](IUnknown* outer,
                                                                        const GUID& iid,
                                                                        void** object) {
  if (outer) return CLASS_E_NOAGGREGATION;
  return MakeObject<NetworkUtilities>()->QueryInterface(iid, object);
});

}  // namespace
}  // namespace morvath::network
