/*
 * Rewrites the names held in a utility network's data element so that they fit another workspace,
 * then adds the rewritten element to that workspace's catalog. The source's SQL syntax takes each
 * name apart and the target's puts the table part, or the table and column, together again. The
 * writer clones the element first and works on the clone alone, passing its sources, domain
 * networks, attribute assignments and service territory class through one mapper. The catalog
 * entry is written last, so a name that can't be converted ends the work before anything is added
 * to the target.
 */
#include "morvath/networks/util/dataset_mapper.h"

#include <unordered_set>

#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/networks/util/network_lookups.h"

namespace morvath {
namespace {

/// The class ID of a source whose class the target lacks.
constexpr int32_t kNoClass = 2147483647;

}  // namespace

DatasetMapper::DatasetMapper(const IWorkspacePtr& source, const IWorkspacePtr& target)
    : sourceSyntax(source), targetSyntax(target), targetConnection(target) {
  // The connection view is null for a target that doesn't offer it; both texts then stay empty and
  // the mapper still works.
  if (targetConnection) {
    targetConnection->get_ConnectionDatabase(&targetText1);
    targetConnection->get_ConnectionUser(&targetText2);
  }
}

// The target's connection texts are kept but used by no conversion, so a target that is no server
// connection, such as a SQLite workspace, is converted all the same.
HRESULT DatasetMapper::CheckReady(const BString& text, BSTR* converted) const {
  // The gate of the three text conversions. The out is set before the text and the syntaxes are
  // looked at, so a refused call still leaves it defined. An empty text gives E_INVALIDARG, a
  // workspace without SQL syntax E_POINTER.
  if (!converted) return E_POINTER;
  *converted = nullptr;
  RETURN_IF_FAILED(Answer(converted, TextView()));
  if (text.View().empty()) return E_INVALIDARG;
  return sourceSyntax && targetSyntax ? S_OK : E_POINTER;
}

HRESULT DatasetMapper::ConvertDataset(const BString& name, BSTR* converted) {
  RETURN_IF_FAILED(CheckReady(name, converted));
  BString database, owner, table;
  // Database and owner are parsed only to be dropped: they belong to the source, and the target
  // supplies its own qualification for the bare table name.
  RETURN_IF_FAILED(sourceSyntax->ParseTableName(name, &database, &owner, &table));
  const IWorkspaceSchemaImplPtr schema{targetSyntax};
  if (!schema) return E_POINTER;
  // CheckReady has already put a text into the out. It is freed here because the call below writes
  // a new string over the pointer.
  SysFreeString(*converted);
  *converted = nullptr;
  return schema->GetFullyQualifiedName(table, converted);
}

HRESULT DatasetMapper::ConvertField(const BString& name, BSTR* converted) {
  RETURN_IF_FAILED(CheckReady(name, converted));
  BString database, owner, table, column;
  RETURN_IF_FAILED(sourceSyntax->ParseColumnName(name, &database, &owner, &table, &column));
  BString qualified;
  // Unlike ConvertDataset, this hands the parsed table part to the target together with the
  // column, so the result stays tied to its table.
  RETURN_IF_FAILED(targetSyntax->QualifyColumnName(table, column, &qualified));
  return Answer(converted, qualified.View());
}

HRESULT DatasetMapper::ConvertCatalogPath(const BString& path, BSTR* converted) {
  RETURN_IF_FAILED(CheckReady(path, converted));
  BString name;
  // Only the last part of the path is converted. Any container in front of it, such as a feature
  // dataset, is left out of the new path.
  RETURN_IF_FAILED(ConvertDataset(BString(GPCatalogPath(path).GetFile()), &name));
  GPCatalogPath result;
  result.AppendFile(name);
  return Answer(converted, result.GetText());
}

HRESULT DatasetMapper::ConvertNetworkSource(const INetworkSourcePtr& source) {
  if (!source) return E_POINTER;
  const BString name(NameOf(source));
  if (name.View().empty()) return S_FALSE;
  BString converted;
  RETURN_IF_FAILED(ConvertDataset(name, &converted));
  // The rename comes before the class lookup, so a lookup that fails leaves the source with its
  // new name and its old class ID.
  RETURN_IF_FAILED(source->put_Name(converted));

  const IWorkspacePtr target(targetSyntax);
  if (!target) return E_POINTER;
  int32_t classId = -1;
  // The target is searched under the converted name, first among feature classes and then among
  // tables, since a source can be either. S_FALSE means that there is no such item and leads on to
  // the next step; a real failure ends the conversion.
  HRESULT found =
      KivCatalogUtil::GetDatasetID(target, converted, kFeatureClassItemType, nullptr, &classId);
  RETURN_IF_FAILED(found);
  if (found == S_FALSE) {
    found = KivCatalogUtil::GetDatasetID(target, converted, kTableItemType, nullptr, &classId);
    RETURN_IF_FAILED(found);
    if (found == S_FALSE) classId = kNoClass;
  }
  const INetworkSourceDefinitionPtr classView(source);
  if (!classView) return E_POINTER;
  return classView->put_ObjectClassID(classId);
}

HRESULT UNDataElementSqliteHelper::WriteMappedUNDataElement(const IWorkspacePtr& source,
                                                            const BString& networkName,
                                                            const IWorkspacePtr& target,
                                                            int32_t* id) {
  // The out ID is checked first, so that a call that can't answer leaves the target alone.
  if (!source || !target || !id) return E_POINTER;
  *id = -1;
  if (networkName.View().empty()) return E_INVALIDARG;
  IBaseNetworkPtr network;
  RETURN_IF_FAILED(
      UtilityNetworkUtil::GetBaseNetwork(source, qeltDTUtilityNetwork, networkName, &network));
  IDataElementPtr element;
  // The result of the call isn't looked at; an element that stays null covers both a failed call
  // and a network without the dataset interface.
  if (const IDatasetImplPtr dataset{network}) dataset->get_CatalogDefinition(&element);
  if (!element) return E_POINTER;
  IClonePtr copy;
  RETURN_IF_FAILED(IClonePtr(element)->Clone(&copy));
  // Three views of one and the same copy, so a change made through any of them is in the element
  // that goes to the catalog at the end.
  const IDataElementPtr clone(copy);
  const IDEUtilityNetworkPtr utility(copy);
  const IDEServiceTerritoryPtr territory(copy);
  if (!clone || !utility || !territory) return E_POINTER;

  DatasetMapper mapper(source, target);
  BString name;
  RETURN_IF_FAILED(mapper.ConvertDataset(BString(NameOf(clone)), &name));
  RETURN_IF_FAILED(clone->put_Name(name));
  // An element that has no path yet keeps none; the catalog gives it one.
  if (const BString path(TextOf(clone, &IDataElement::get_CatalogPath)); !path.View().empty()) {
    BString converted;
    RETURN_IF_FAILED(mapper.ConvertCatalogPath(path, &converted));
    RETURN_IF_FAILED(clone->put_CatalogPath(converted));
  }

  // The network's own list holds every source, those that belong to no domain network (the
  // association source) among them, and it is the list that the network's definition reads. A
  // source that appears in both lists is converted once.
  std::unordered_set<IUnknown*> converted;
  // COM gives one IUnknown pointer per object, whichever interface it was reached through, so that
  // pointer tells whether a source was met before. Without the check a shared source would go
  // through the source's parser again with a name already in the target's form.
  const auto convertSource = [&](INetworkSource* each) -> HRESULT {
    const IUnknownPtr identity(each);
    if (!converted.insert(identity.Get()).second) return S_OK;
    const HRESULT result = mapper.ConvertNetworkSource(INetworkSourcePtr(each));
    // A source without a name answers S_FALSE; it is turned into S_OK so that the loop gets
    // nothing but success or failure from here.
    return FAILED(result) ? result : S_OK;
  };
  RETURN_IF_FAILED(ForEachElement<INetworkSource>(
      ObjectOf(IDEBaseNetworkPtr(copy), &IDEBaseNetwork::get_Sources).Get(), convertSource));

  IArrayPtr domainNetworks;
  RETURN_IF_FAILED(utility->get_DomainNetworks(&domainNetworks));
  if (!domainNetworks) return E_POINTER;
  RETURN_IF_FAILED(ForEachElement<IDomainNetwork>(domainNetworks, [&](IDomainNetwork* domain) {
    // Unset names are passed over here and below, because the mapper refuses an empty text with
    // E_INVALIDARG and that would end the whole copy.
    const BString subnetworks(TextOf(domain, &IDomainNetwork::get_SubnetworkTableName));
    if (!subnetworks.View().empty()) {
      BString converted;
      RETURN_IF_FAILED(mapper.ConvertDataset(subnetworks, &converted));
      RETURN_IF_FAILED(domain->put_SubnetworkTableName(converted));
    }
    const BString label(TextOf(domain, &IDomainNetwork::get_SubnetworkLabelFieldName));
    if (!label.View().empty()) {
      BString converted;
      RETURN_IF_FAILED(mapper.ConvertField(label, &converted));
      RETURN_IF_FAILED(domain->put_SubnetworkLabelFieldName(converted));
    }
    // A source that can't be converted would leave the copy naming the source's tables and
    // classes: the first such failure ends the copy.
    return ForEachElement<INetworkSource>(ObjectOf(domain, &IDomainNetwork::get_Sources).Get(),
                                          convertSource);
  }));

  const IDENetworkCoreImplPtr core(copy);
  const IArrayPtr attributes = ObjectOf(core, &IDENetworkCoreImpl::get_Attributes);
  if (!attributes) return E_POINTER;
  RETURN_IF_FAILED(ForEachElement<IUtilityNetworkAttributeWeights>(
      attributes, [&](IUtilityNetworkAttributeWeights* attribute) -> HRESULT {
        const IArrayPtr assignments =
            ObjectOf(attribute, &IUtilityNetworkAttributeWeights::get_Assignments);
        if (!assignments) return E_POINTER;
        return ForEachElement<IUtilityNetworkAssignment>(
            assignments, [&](IUtilityNetworkAssignment* assignment) -> HRESULT {
              // Assignments refer to their source by name, so they must go through the same
              // conversion as the sources themselves; otherwise they would point at names the copy
              // no longer has.
              const BString sourceName(
                  TextOf(assignment, &IUtilityNetworkAssignment::get_NetworkSourceName));
              if (sourceName.View().empty()) return S_OK;
              BString converted;
              RETURN_IF_FAILED(mapper.ConvertDataset(sourceName, &converted));
              return assignment->put_NetworkSourceName(converted);
            });
      }));

  const BString territoryName(
      TextOf(territory, &IDEServiceTerritory::get_ServiceTerritoryFeatureClassName));
  if (!territoryName.View().empty()) {
    BString converted;
    RETURN_IF_FAILED(mapper.ConvertDataset(territoryName, &converted));
    RETURN_IF_FAILED(territory->put_ServiceTerritoryFeatureClassName(converted));
  }

  ICatalogItemPtr item;
  // The first step that adds to the target. The ID stays -1 for the caller if this call fails.
  RETURN_IF_FAILED(KivCatalogUtil::AddDataElementToCatalog(target, clone, name, -1, VARIANT_FALSE,
                                                           GUID{}, &item));
  return item ? item->get_DatasetID(id) : E_POINTER;
}

}  // namespace morvath
