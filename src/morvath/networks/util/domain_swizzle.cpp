/*
 * Moves a network's system domains from the names of one dataset ID to those of another.
 * SwizzleSystemDomains goes through a fixed list of words, builds the old and the new domain name
 * for each, and either rewrites the domain under its new name or, if that name is taken, calls
 * MoveToExisting. That path first sets the fields known for the word, then turns to the classes
 * reported as users of the old domain, and deletes the domain last. Nothing is remembered between
 * words: state lives in the workspace, and a failure that is passed up ends the run with earlier
 * changes left in place.
 */
#include "morvath/networks/util/domain_swizzle.h"
#include "morvath/networks/util/unqualified_name.h"

#include <span>

#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/catalog/per_kind/domains/domain_administration.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/networks/definitions/trace_network_definition.h"
#include "morvath/networks/definitions/utility_network_definition.h"
#include "morvath/networks/network_domains.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::UtilityNetworkUtil {
namespace {

// False for a null domain, so the result of a lookup can be passed in unchecked. Case is ignored:
// "water_5_isdirty" matches "Water_5_IsDirty".
bool NamedLike(IDomain* domain, TextView name) {
  return domain && EqualsNoCase(NameOf(domain), name);
}

// The new name goes on a clone, so a refusal on the way leaves the loaded domain object with its
// old name.
HRESULT RenameInPlace(IWorkspace* workspace, IDomain* old, TextView oldName, TextView newName) {
  IClonePtr cloned;
  if (FAILED(IClonePtr(old)->Clone(&cloned)) || !cloned || newName.empty()) return E_POINTER;
  const IDomainPtr clone(cloned);
  if (const IDomainBindingPtr binding{clone}) binding->putref_Workspace(workspace);
  const ISchemaLockPtr lock(clone);
  RETURN_IF_FAILED(clone->put_Name(newName));
  // Ownership is judged by the old domain's owner and before AlterDomain, so a user who does not
  // own it gets kErrorMustBeOwner with the record still unwritten.
  VARIANT_BOOL owns = VARIANT_FALSE;
  RETURN_IF_FAILED(
      KivCoreUtil::IsConnectedUserOwner(workspace, TextOf(old, &IDomain::get_Owner), &owns));
  if (!owns) return FdaCoreUtil::ChainError(kErrorMustBeOwner, IWorkspaceDomains2::kId, nullptr);
  // The clone already carries the new name, so the old one is passed along to tell which record is
  // meant.
  RETURN_IF_FAILED(KivCoreUtil::AlterDomain(workspace, clone, oldName, lock, false));
  // The record is rewritten underneath the workspace, whose own domains must be read again.
  const IWorkspaceSchemaImplPtr schema(workspace);
  return schema ? schema->RefreshDomains() : S_OK;
}

ITablePtr OpenTable(IWorkspace* workspace, TextView name) {
  ITablePtr table;
  if (const IFeatureWorkspacePtr features{workspace}) features->OpenTable(name, &table);
  return table;
}

/// The tables that the new element names.
String AssociationsTableOf(IDEBaseNetwork* network) {
  // For the dataset ID 5 this gives "UN_5_Associations" if the element offers IDEUtilityNetwork,
  // and "TN_5_Associations" if not.
  return Format(u"%s%d_Associations", IDEUtilityNetworkPtr(network) ? u"UN_" : u"TN_",
                ValueOf(IDEDatasetPtr(network), &IDEDataset::get_DSID, -1));
}

std::vector<String> SubnetworkTablesOf(IDEBaseNetwork* network) {
  std::vector<String> names;
  ForEachElement<IDomainNetwork>(
      ObjectOf(IDEUtilityNetworkPtr(network), &IDEUtilityNetwork::get_DomainNetworks).Get(),
      [&](IDomainNetwork* domain) {
        // A domain network without a subnetwork table name adds nothing, so no caller tries to
        // open a table with an empty name.
        const String name = TextOf(domain, &IDomainNetwork::get_SubnetworkTableName);
        if (!name.empty()) names.push_back(name);
      });
  return names;
}

// The word decides which fields take the domain. A word with no branch here changes nothing and is
// left to the class search in MoveToExisting.
HRESULT MoveWordFields(IWorkspace* workspace, TextView word, IDEBaseNetwork* newNetwork,
                       TextView oldName, IDomain* domain) {
  // A table that does not open or a field that is absent counts as nothing to do; only a failed
  // assignment is returned. As perSubtype is false, AssignDomainToField does not write the value.
  const auto assignOn = [&](TextView tableName, TextView field, int16_t value) -> HRESULT {
    const IClassPtr table(OpenTable(workspace, tableName));
    int32_t index = -1;
    IFieldsPtr fields;
    if (!table || FAILED(table->get_Fields(&fields)) || FAILED(fields->FindField(field, &index)) ||
        index < 0)
      return S_OK;
    return AssignDomainToField(table, field, domain, false, value);
  };

  if (EqualsNoCase(word, u"IsDirty")) {
    IFeatureDatasetPtr featureDataset;
    // Opening the feature dataset serves only as a test: if it fails, the line classes are
    // skipped, but the subnetwork tables below are still handled.
    if (SUCCEEDED(OpenNetworkFeatureDataset(workspace, newNetwork, &featureDataset))) {
      const UtilityNetworkDefinition definition{IDEDatasetPtr(newNetwork)};
      for (const auto& source : definition.get_NetworkSources()) {
        // Subnetwork lines take the new domain whatever domain ISDIRTY has now, and the default of
        // each of their subtypes becomes 1.
        if (source.get_UsageType() != qeltUNFCUTSubnetLine) continue;
        const IClassPtr lines(OpenTable(workspace, source.get_Name()));
        if (lines) RETURN_IF_FAILED(AssignDomainToField(lines, u"ISDIRTY", domain, true, 1));
      }
    }
    for (const String& subnetworks : SubnetworkTablesOf(newNetwork)) {
      const IClassPtr table(OpenTable(workspace, subnetworks));
      IFieldsPtr fields;
      int32_t index = -1;
      if (!table || FAILED(table->get_Fields(&fields)) ||
          FAILED(fields->FindField(u"ISDIRTY", &index)) || index < 0)
        continue;
      IFieldPtr field;
      fields->get_Field(index, &field);
      // Unlike on the lines, the field must still carry the old domain here; an ISDIRTY field with
      // another domain keeps it.
      if (NamedLike(ObjectOf(field, &IField::get_Domain), oldName))
        RETURN_IF_FAILED(AssignDomainToField(table, u"ISDIRTY", domain, false, 0));
    }
    return S_OK;
  }
  if (EqualsNoCase(word, u"IsContentVisible"))
    return assignOn(AssociationsTableOf(newNetwork), u"ISCONTENTVISIBLE", 0);
  const struct {
    TextView word;
    TextView field;
  } subnetworkFields[] = {{u"IsDeleted", u"ISDELETED"},
                          {u"FeatureSourceID", u"FEATURESOURCEID"},
                          {u"TierTopologyType", u"TIERTOPOLOGYTYPE"}};
  // At most one entry matches. After its tables, control runs on past the FlowDirection test,
  // which cannot match as well, to the final S_OK.
  for (const auto& [fieldWord, field] : subnetworkFields) {
    if (!EqualsNoCase(word, fieldWord)) continue;
    for (const String& subnetworks : SubnetworkTablesOf(newNetwork))
      RETURN_IF_FAILED(assignOn(subnetworks, field, 0));
  }
  if (EqualsNoCase(word, u"FlowDirection")) {
    IFeatureDatasetPtr featureDataset;
    // Without the feature dataset the fields are left to the class search in MoveToExisting, which
    // keeps each subtype's default instead of setting it to 0.
    if (FAILED(OpenNetworkFeatureDataset(workspace, newNetwork, &featureDataset))) return S_OK;
    const TraceNetworkDefinition definition{IDEDatasetPtr(newNetwork)};
    for (const auto& source : definition.get_NetworkSources()) {
      const auto geometry = source.get_GeometryType();
      if (geometry != qeltGeometryPolyline && geometry != qeltGeometryLine) continue;
      const IClassPtr lines(OpenTable(workspace, source.get_Name()));
      if (!lines) continue;
      IFieldsPtr fields;
      RETURN_IF_FAILED(lines->get_Fields(&fields));
      for (int32_t index = 0; index < ValueOf(fields, &IFields::get_FieldCount); ++index) {
        IFieldPtr field;
        RETURN_IF_FAILED(fields->get_Field(index, &field));
        // Fields are picked by their current domain and not by name, so a line class may have
        // several that change, or none.
        if (NamedLike(ObjectOf(field, &IField::get_Domain), oldName))
          RETURN_IF_FAILED(AssignDomainToField(lines, NameOf(field), domain, true, 0));
      }
    }
  }
  return S_OK;
}

// The order matters. The fields of the word go first, because that step also sets the subtype
// defaults for some words. The search then moves what still uses the old name, and only after that
// is the old domain deleted, so that no field moved here is left with a domain that is gone.
HRESULT MoveToExisting(IWorkspace* workspace, TextView word, IDEBaseNetwork* newNetwork,
                       TextView oldName, IDomain* domain) {
  RETURN_IF_FAILED(MoveWordFields(workspace, word, newNetwork, oldName, domain));
  ISetPtr users;
  RETURN_IF_FAILED(KivCatalogUtil::GetObjectClassesUsingDomain(workspace, oldName, &users));
  RETURN_IF_FAILED(ForEachMember<IClass>(
      users, [&](IClass* table) { return ReplaceDomainOnClassFields(table, oldName, domain); }));
  // SwizzleSystemDomains has already obtained this interface from the same workspace, so the
  // pointer is not null here.
  return IWorkspaceDomainsPtr(workspace)->DeleteDomain(oldName);
}

}  // namespace

HRESULT SwizzleSystemDomains(IWorkspace* workspace, IDEBaseNetwork* oldNetwork,
                             IDEBaseNetwork* newNetwork) {
  if (!workspace || !oldNetwork || !newNetwork) return E_INVALIDARG;
  const int32_t oldId = ValueOf(IDEDatasetPtr(oldNetwork), &IDEDataset::get_DSID, -1);
  const int32_t newId = ValueOf(IDEDatasetPtr(newNetwork), &IDEDataset::get_DSID, -1);
  // Equal IDs give equal names. Without this return the lookup of the new name would find the old
  // domain itself, and MoveToExisting would end by deleting it.
  if (oldId == newId) return S_OK;
  const IWorkspaceDomainsPtr domains(workspace);
  if (!domains) return E_NOINTERFACE;
  const bool isUtility = IDEUtilityNetworkPtr(oldNetwork) != nullptr;
  const std::span<const char16_t* const> words =
      isUtility ? std::span<const char16_t* const>(kUtilityNetworkDomainWords)
                : std::span<const char16_t* const>(kTraceNetworkDomainWords);
  const String network = UnqualifiedName(NameOf(IDataElementPtr(oldNetwork)));

  for (const TextView word : words) {
    // For the network Water with the old ID 5 and the new ID 9, the word IsDirty gives
    // Water_5_IsDirty and Water_9_IsDirty. Both names are built on the old network's name; only
    // the ID differs.
    const String oldName = Format(u"%s_%d_%s", network, oldId, word);
    const String newName = Format(u"%s_%d_%s", network, newId, word);
    IDomainPtr old, current;
    RETURN_IF_FAILED(domains->get_DomainByName(oldName, &old));
    // No old domain means that there is nothing to move for this word, for instance because an
    // earlier run has renamed it.
    if (!old) continue;
    RETURN_IF_FAILED(domains->get_DomainByName(newName, &current));
    if (!current) {
      RETURN_IF_FAILED(RenameInPlace(workspace, old, oldName, newName));
    } else {
      RETURN_IF_FAILED(MoveToExisting(workspace, word, newNetwork, oldName, current));
    }
  }
  return S_OK;
}

HRESULT OpenNetworkFeatureDataset(IWorkspace* workspace, IDEBaseNetwork* network,
                                  IFeatureDataset** dataset) {
  if (!workspace || !network) return E_INVALIDARG;
  if (!dataset) return E_POINTER;
  String name = GPCatalogPath(TextOf(IDataElementPtr(network), &IDataElement::get_CatalogPath))
                    .GetPath(false);
  // One separator is taken off each end: "\Owner.Networks\" becomes "Owner.Networks". A lone
  // backslash leaves the empty text, as the second test sees the result of the first.
  if (name.starts_with(u'\\')) name.erase(0, 1);
  if (name.ends_with(u'\\')) name.pop_back();
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_NOINTERFACE;
  return features->OpenFeatureDataset(name, dataset);
}

HRESULT AssignDomainToField(IClass* table, TextView fieldName, IDomain* domain, bool perSubtype,
                            int16_t defaultValue) {
  if (!table || fieldName.empty() || !domain) return E_INVALIDARG;
  const IClassSchemaEditPtr schema(table);
  if (!schema) return E_NOINTERFACE;
  // The field itself is set first and keeps the domain even if a subtype fails later. The default
  // value is meant for subtypes alone.
  RETURN_IF_FAILED(schema->AlterDomain(fieldName, domain));
  if (!perSubtype) return S_OK;
  const ISubtypesPtr subtypes(table);
  IEnumSubtypePtr list;
  // A class without subtypes is no error, since its field has the domain by now.
  if (!subtypes || FAILED(subtypes->get_Subtypes(&list)) || !list) return S_OK;
  list->Reset();
  int32_t code = 0;
  BString name;
  while (list->Next(&code, &name) == S_OK) {
    RETURN_IF_FAILED(subtypes->putref_Domain(code, fieldName, domain));
    RETURN_IF_FAILED(subtypes->put_DefaultValue(code, fieldName, Variant(defaultValue)));
  }
  return S_OK;
}

HRESULT ReplaceDomainOnClassFields(IClass* table, TextView oldDomainName, IDomain* domain) {
  if (!table || !domain || oldDomainName.empty()) return E_INVALIDARG;
  IFieldsPtr fields;
  RETURN_IF_FAILED(table->get_Fields(&fields));
  const ISubtypesPtr subtypes(table);
  const IClassSchemaEditPtr schema(table);
  if (!schema) return E_NOINTERFACE;
  for (int32_t index = 0; index < ValueOf(fields, &IFields::get_FieldCount); ++index) {
    IFieldPtr field;
    RETURN_IF_FAILED(fields->get_Field(index, &field));
    const String name = NameOf(field);
    // The field's own domain and those of its subtypes are tested apart, because a subtype can
    // have the old domain while the field has another.
    if (NamedLike(ObjectOf(field, &IField::get_Domain), oldDomainName))
      RETURN_IF_FAILED(schema->AlterDomain(name, domain));
    // The subtypes are fetched anew for each field, as the loop below runs the enumeration to its
    // end.
    IEnumSubtypePtr list;
    if (!FlagOf(subtypes, &ISubtypes::get_HasSubtype) || FAILED(subtypes->get_Subtypes(&list)) ||
        !list)
      continue;
    list->Reset();
    int32_t code = 0;
    BString subtypeName;
    while (list->Next(&code, &subtypeName) == S_OK) {
      IDomainPtr used;
      if (FAILED(subtypes->get_Domain(code, name, &used)) || !NamedLike(used, oldDomainName))
        continue;
      // The default is read before the domain is replaced and written back afterwards, so the
      // subtype keeps its value whatever putref_Domain does to it.
      Variant value;
      RETURN_IF_FAILED(subtypes->get_DefaultValue(code, name, &value));
      RETURN_IF_FAILED(subtypes->putref_Domain(code, name, domain));
      RETURN_IF_FAILED(subtypes->put_DefaultValue(code, name, value));
    }
  }
  return S_OK;
}

}  // namespace morvath::UtilityNetworkUtil
