// Adding, deleting and replacing the subtypes of a class, with what each takes along.

#include <vector>

#include "morvath/catalog/controllers/network_sources.h"
#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/catalog/per_kind/classes/field_info_records.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/dataset_extensions.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/networks/network_definition_elements.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/topology/topology.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/rules/default_values.h"
#include "morvath/objectclass/rules/rules_rollback.h"
#include "morvath/objectclass/rules/subtypes.h"
#include "morvath/objectclass/rules/validation.h"
#include "morvath/objectclass/schema/membership.h"
#include "morvath/objectclass/schema/relationship_lists.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

// Adds, deletes and replaces the subtypes of a class in storage, then brings what the class holds
// in memory into line. A class that uses the item catalog keeps its subtypes in its catalog
// definition, which is changed inside a SchemaEdit; for other classes AddSubtype2 and
// DeleteSubtype write to the c_tnSubtypes system table. AddSubtype2, DeleteSubtype and SetSubtypes
// call KeepRulesUntilRollback before their first write, because the snapshot must show the class
// as it was before the edit. Adding and deleting first ask the workspace's dataset extensions, and
// a refusal there stops the edit with nothing written.
enum class SubtypeChange { kAdd, kDelete };

/// Asks each dataset extension of the workspace, in order, whether the change may go ahead.
HRESULT AskExtensions(FdbClass& table, SubtypeChange change) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  const IFeatureClassPtr asFeatureClass(&table);
  return ForEachDatasetExtension(workspace, [&](IWorkspaceDatasetExtension& datasets) -> HRESULT {
    // Starts as true, so an extension that succeeds without setting the flag raises no objection.
    VARIANT_BOOL can = VARIANT_TRUE;
    if (change == SubtypeChange::kAdd) {
      RETURN_IF_FAILED(datasets.CanAddSubtype(asFeatureClass, &can));
      // A refusal becomes an error code and not a plain false, so callers can end the edit with
      // RETURN_IF_FAILED alone.
      if (!can) return FdaCoreUtil::ChainError(kErrorSubtypeCannotAdd, ISubtypes::kId);
      return S_OK;
    }
    RETURN_IF_FAILED(datasets.CanDeleteSubtype(asFeatureClass, &can));
    if (can) return S_OK;
    // Where the refusing extension is the utility network's, the error speaks of an asset group,
    // since that is what a subtype is to the network.
    const bool network = Supports<IUtilityNetworkWorkspaceExtension>(&datasets);
    return FdaCoreUtil::ChainError(
        network ? kErrorAssetGroupCannotDelete : kErrorSubtypeCannotDelete, ISubtypes::kId);
  });
}

/// Whether a rule of the class's topology names the subtype; a failing question counts as yes.
bool AssociatedTopologyRule(FdbClass& table, int32_t code) {
  const ClassMembership& membership = table.Membership();
  // A class that belongs to no topology has no rule to protect, so the answer is no. Past this
  // line a topology is known, and whatever keeps its rules from being read blocks the deletion.
  if (membership.topologyId < 1 || !membership.topology) return false;
  const ITopologyRuleContainerPtr container(membership.topology);
  if (!container) return true;
  IEnumRulePtr rules;
  if (FAILED(container->get_RulesByClassAndSubtype(table.Identity().objectClassId, code, &rules)) ||
      !rules) {
    return true;
  }
  IRulePtr first;
  // One rule is enough to decide, so the enumeration goes no further. An enumerator with nothing
  // in it succeeds with a null rule, which gives false.
  return FAILED(rules->Next(&first)) || first;
}

/// Gives the new subtype the class-level domain and default of each field, as the field
/// information records hold them.
HRESULT CarryOverFieldSettings(FdbClass& table, IWorkspace* workspace, int32_t code,
                               VARIANT_BOOL checkCodes) {
  // May be null, and is tested further down where a field does record a domain. Defaults can thus
  // be carried over even when the workspace offers no domains.
  const IWorkspaceDomainsPtr domains(workspace);
  return ForEachField(table.Fields().all, [&](int32_t, IField* field) -> HRESULT {
    const qeltFieldType type = TypeOf(field);
    if (type == qeltFieldTypeOID || type == qeltFieldTypeGeometry) return S_OK;
    const String name = NameOf(field);
    VARIANT_BOOL exists = VARIANT_FALSE;
    Variant domainName, value;
    RETURN_IF_FAILED(KivCoreUtil::FieldInfoRecordExists(workspace, table.Identity().objectClassId,
                                                        name, &exists, &domainName, &value));
    // No record means the field has no class-level settings, and the new subtype gets none for it.
    if (!exists) return S_OK;
    if (domainName.vt == VT_BSTR && !TextOf(domainName).empty()) {
      if (!domains) return E_NOINTERFACE;
      IDomainPtr domain;
      RETURN_IF_FAILED(domains->get_DomainByName(TextOf(domainName), &domain));
      // The domain is set for this subtype code alone. checkCodes is passed on unchanged from
      // AddSubtype2.
      RETURN_IF_FAILED(table.SetDomain2(code, name, domain, checkCodes));
    }
    // An empty string counts as no default, just as null does. A recorded 0 is a real default and
    // is carried over.
    if (value.IsNullOrEmpty() || (value.vt == VT_BSTR && TextOf(value).empty())) return S_OK;
    return table.put_DefaultValue(code, name, value);
  });
}

/// A subtype of a class in a utility network is one of its source's asset groups, whose codes are
/// below this.
constexpr int32_t kMaxAssetGroupCode = 1024;

/// The first of the network's own sources, other than its association, system-junction and
/// object-association sources, named as the class is; null when there is none.
INetworkSourcePtr SourceNamed(IDEBaseNetwork* network, TextView className) {
  INetworkSourcePtr found;
  ForEachElement<INetworkSource>(
      ObjectOf(network, &IDEBaseNetwork::get_Sources).Get(), [&](INetworkSource* source) {
        const int32_t kind = ValueOf(source, &INetworkSource::get_SourceType, -1);
        // These kinds are passed over before the names are compared, so a source of such a kind is
        // not returned even if it is named as the class is.
        if (kind == 1 || kind == 7 || kind == 8) return S_OK;
        if (!EqualsNoCase(NameOf(source), className)) return S_OK;
        found = source;
        // The first match wins; a later source of the same name is not looked at.
        return kStopLoop;
      });
  return found;
}

/// Appends the group to the source's asset groups and sets them back.
HRESULT AppendAssetGroup(INetworkSource* source, IAssetGroup* group) {
  const IUtilityNetworkSourcePtr utility(source);
  if (!utility) return E_NOINTERFACE;
  IArrayPtr groups;
  RETURN_IF_FAILED(utility->get_AssetGroups(&groups));
  // A source that has no asset groups yet starts with an empty array. Null after that means the
  // array could not be made.
  if (!groups) groups = MakeArray();
  if (!groups) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(groups->Add(group));
  return utility->putref_AssetGroups(groups);
}

/// The network keeps each source in its own list and again in its domain network's: the group
/// goes to every copy of the source that is not the same object as `done`.
HRESULT AppendToDomainNetworkSources(IDEUtilityNetwork* network, int32_t sourceId,
                                     INetworkSource* done, IAssetGroup* group) {
  return ForEachElement<IDomainNetwork>(
      ObjectOf(network, &IDEUtilityNetwork::get_DomainNetworks).Get(), [&](IDomainNetwork* dn) {
        return ForEachElement<INetworkSource>(
            ObjectOf(dn, &IDomainNetwork::get_Sources).Get(), [&](INetworkSource* source) {
              // The ID finds the copies of the source, and the IUnknown comparison leaves out the
              // one already served. Two interface pointers to one COM object may differ, but their
              // IUnknown pointers are equal by COM's identity rule. Without this test a source
              // shared between the two lists would get the group twice.
              if (ValueOf(source, &INetworkSource::get_ID, -1) != sourceId ||
                  IUnknownPtr(source).Get() == IUnknownPtr(done).Get())
                return S_OK;
              return AppendAssetGroup(source, group);
            });
      });
}

/// Adds the subtype as an asset group of the class's source in the utility network that controls
/// it. S_FALSE when no network has the class as a source.
HRESULT AddSubtypeToUtilityNetwork(IWorkspace*, ITable* table, int32_t code, TextView name) {
  IUtilityNetworkCorePtr network;
  RETURN_IF_FAILED(KivCoreUtil::GetUtilityNetworkForSource(table, &network));
  // S_FALSE is a success code, so AddSubtypeEx goes on and adds the subtype to the class alone.
  if (!network) return S_FALSE;
  // The limit itself is refused: code 1023 passes and 1024 does not.
  if (code >= kMaxAssetGroupCode) return kErrorAssetGroupCodeTooLarge;
  const INetworkTopologyStatePtr state(network);
  if (!state) return E_NOINTERFACE;
  VARIANT_BOOL enabled = VARIANT_FALSE;
  RETURN_IF_FAILED(state->get_IsTopologyEnabled(&enabled));
  // Asset groups are added only while the network topology is disabled. The check comes before the
  // data element is fetched, so nothing has been changed when it refuses.
  if (enabled) return kErrorNetworkTopologyEnabled;

  const String className = NameOf(IDatasetPtr(table));
  const IDatasetDefinitionElementPtr definition(network);
  if (!definition) return E_NOINTERFACE;
  IDataElementPtr element;
  RETURN_IF_FAILED(definition->get_DataElement(&element));
  const IDEUtilityNetworkPtr utility(element);
  if (!utility) return E_NOINTERFACE;
  // The same data element is read through two interfaces: as a base network for the list of all
  // sources, and as a utility network for the domain networks. Changes made through either one
  // land in the same object.
  const INetworkSourcePtr source = SourceNamed(IDEBaseNetworkPtr(element), className);
  // A network was found for this class, so a missing source is an error here and not the S_FALSE
  // of a class outside any network.
  if (!source) return kErrorNetworkSourceNotFound;

  IAssetGroupPtr group;
  RETURN_IF_FAILED(CreateObject(kAssetGroupClass, &group));
  RETURN_IF_FAILED(group->put_Code(code));
  RETURN_IF_FAILED(group->put_Name(name));
  RETURN_IF_FAILED(AppendAssetGroup(source, group));
  // The source just changed is passed as the one already done, so that the group reaches its other
  // copies and is not appended to it again.
  RETURN_IF_FAILED(AppendToDomainNetworkSources(
      utility, ValueOf(source, &INetworkSource::get_ID, -1), source, group));

  const INetworkSourceLookupPtr sources(network);
  if (!sources) return E_NOINTERFACE;
  // The element is handed over once, after the source and its copies in the domain networks hold
  // the group. Handing it over earlier would store lists that disagree with one another.
  return sources->UpdateDataElement(element);
}

// Adds the subtype to the catalog definition, with an entry for each field that has a default or a
// domain of its own. It relies on AddSubtype2 having checked that the class has a subtype field,
// that the code is free and that the snapshot for a rollback is taken.
HRESULT AddSubtypeEx(FdbClass& table, int32_t code, TextView name) {
  RETURN_IF_FAILED(CheckNotOffline(table));
  qeltDatasetType controller = qeltDTAny;
  table.get_ControllerDatasetType(&controller);
  // The network goes first: when it refuses, for instance because of a code of 1024 or an enabled
  // topology, the class's own definition has not been touched.
  if (controller == qeltDTUtilityNetwork) {
    IWorkspacePtr workspace;
    RETURN_IF_FAILED(table.get_Workspace(&workspace));
    RETURN_IF_FAILED(AddSubtypeToUtilityNetwork(workspace, ITablePtr(&table), code, name));
  }
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(GetDefinitionPart(table, &definition));

  const FieldCache& fields = table.Fields();
  std::vector<IUnknownPtr> entries;
  std::vector<IAttributeRulePtr> rules;
  RETURN_IF_FAILED(ForEachField(fields.all, [&](int32_t index, IField* field) -> HRESULT {
    // The object ID, shape, subtype, area and length fields get no entry, whatever default or
    // domain they carry.
    if (index == fields.oid.index || index == fields.shape.index || index == fields.subtype.index ||
        index == fields.areaIndex || index == fields.lengthIndex) {
      return S_OK;
    }
    Variant value;
    RETURN_IF_FAILED(field->get_DefaultValue(&value));
    const IDomainPtr domain = ObjectOf(field, &IField::get_Domain);
    // A field with a default of 5 and no domain gives an entry but no rule. A field with a domain
    // gives both, even without a default. A field with neither adds nothing.
    if (value.IsNullOrEmpty() && !domain) return S_OK;
    IGPSubtypeFieldInfoPtr entry;
    RETURN_IF_FAILED(CreateObject(kGPSubtypeFieldInfoClass, &entry));
    RETURN_IF_FAILED(entry->put_FieldName(NameOf(field)));
    if (!value.IsNullOrEmpty()) RETURN_IF_FAILED(entry->put_DefaultValue(value));
    if (domain) {
      RETURN_IF_FAILED(entry->put_DomainName(NameOf(domain)));
      // The domain is written down twice: by name in the subtype's entry, which is stored, and as
      // a rule for this code, which is meant for the validator. The rules are merely gathered
      // here.
      IAttributeRulePtr rule;
      RETURN_IF_FAILED(CreateObject(kAttributeRuleClass, &rule));
      RETURN_IF_FAILED(rule->put_DomainName(NameOf(domain)));
      RETURN_IF_FAILED(rule->put_FieldName(NameOf(field)));
      RETURN_IF_FAILED(rule->put_SubtypeCode(code));
      rules.push_back(rule);
    }
    entries.emplace_back(entry);
    return S_OK;
  }));

  IGPSubtypePtr subtype;
  RETURN_IF_FAILED(CreateObject(kGPSubtypeClass, &subtype));
  RETURN_IF_FAILED(subtype->put_SubtypeCode(code));
  RETURN_IF_FAILED(subtype->put_SubtypeName(name));
  RETURN_IF_FAILED(subtype->putref_FieldInfos(MakeArray(entries)));
  IArrayPtr subtypes = ObjectOf(definition, &IDEKivTable::get_Subtypes);
  // A class that gets its first subtype may have no array yet.
  if (!subtypes) RETURN_IF_FAILED(CreateObject(kArrayClass, &subtypes));

  // The entries, the rules and the subtype are built before the edit opens, so a failure among
  // them leaves the definition as it was. The definition is changed from here on.
  SchemaEdit edit(table);
  RETURN_IF_FAILED(subtypes->Add(subtype));
  RETURN_IF_FAILED(definition->putref_Subtypes(subtypes));
  RETURN_IF_FAILED(edit.PersistAndCommit());

  // The validator learns of the new subtype's domains only once the description is stored, and
  // the cached defaults are read again from the definition, which now holds the new subtype's.
  table.DefaultValues().ReleaseDefaultValues();
  for (const IAttributeRulePtr& rule : rules) RETURN_IF_FAILED(table.AddRuleToCache(rule));
  Subtypes& list = table.SubtypeList();
  // SubtypeExists, called by AddSubtype2, has already loaded the list, so appending one record
  // keeps it complete without another read.
  list.list.push_back({String(name), code});
  list.loaded = true;
  table.BroadcastModified();
  return S_OK;
}

// Takes the subtype out of the catalog definition and lets go of domains that are no longer used.
// The list in memory, the defaults and the rules are left to DeleteSubtype.
HRESULT DeleteSubtypeEx(FdbClass& table, int32_t code) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(GetDefinitionPart(table, &definition));

  const IArrayPtr subtypes = ObjectOf(definition, &IDEKivTable::get_Subtypes);
  int32_t found = -1;
  RETURN_IF_FAILED(ForEachIndex(ValueOf(subtypes, &IArray::get_Count), [&](int32_t index) {
    IUnknownPtr element;
    RETURN_IF_FAILED(subtypes->get_Element(index, &element));
    if (ValueOf(IGPSubtypePtr(element), &IGPSubtype::get_SubtypeCode, -1) != code) return S_OK;
    // Only the position is noted. The removal waits until the loop is over, so the indexes do not
    // shift while they are being walked, and until the edit is open.
    found = index;
    return kStopLoop;
  }));
  SchemaEdit edit(table);
  // With a code that the definition does not hold, found stays -1 and the array is stored
  // unchanged.
  if (found >= 0) RETURN_IF_FAILED(subtypes->Remove(found));
  RETURN_IF_FAILED(definition->putref_Subtypes(subtypes));
  RETURN_IF_FAILED(table.UpdatePersistedCatalogItem());
  // Runs after the subtype is gone from the definition, and is given that definition. Run earlier,
  // it would still find the domains named by the deleted subtype in use.
  RETURN_IF_FAILED(KivCatalogUtil::UnlinkUnusedDomains(workspace, table.Identity().catalogId,
                                                       IDETablePtr(definition)));
  return edit.Commit();
}

// Deletes the rules that name the code on one side of the relationship. With code 3 and origin
// true, a rule from subtype 3 to subtype 7 is deleted, while a rule from 7 to 3 is kept.
HRESULT DeleteRulesFromRelationshipClassBySubtype(IRelationshipClass* relationshipClass,
                                                  int32_t code, bool origin) {
  if (!relationshipClass) return E_INVALIDARG;
  IEnumRulePtr rules;
  RETURN_IF_FAILED(relationshipClass->get_RelationshipRules(&rules));
  return ForEach(rules, [&](IRule* rule) -> HRESULT {
    // Rules of another kind have no subtype on either side and are passed over.
    const IRelationshipRulePtr relationship(rule);
    if (!relationship) return S_OK;
    int32_t subtype = 0;
    RETURN_IF_FAILED(origin ? relationship->get_OriginSubtypeCode(&subtype)
                            : relationship->get_DestinationSubtypeCode(&subtype));
    return subtype == code ? relationshipClass->DeleteRelationshipRule(rule) : S_OK;
  });
}

/// The relationship rules that name the subtype on this class's side.
HRESULT DeleteRelationshipRulesBySubtype(FdbClass& table, int32_t code) {
  // Both roles are walked because the class can be the origin of one relationship and the
  // destination of another, and the code has to be compared on the class's own side.
  for (const qeltRelRole role : {qeltRelRoleOrigin, qeltRelRoleDestination}) {
    for (const IRelationshipClassPtr& relationshipClass : table.Relationships().InRole(role)) {
      RETURN_IF_FAILED(DeleteRulesFromRelationshipClassBySubtype(relationshipClass, code,
                                                                 role == qeltRelRoleOrigin));
    }
  }
  return S_OK;
}

}  // namespace

// Adds with checkCodes on. The flag matters for classes kept in system tables, where it reaches
// SetDomain2; AddSubtypeEx does not take it.
HRESULT FdbClass::AddSubtype(int32_t code, TextView name) {
  const ISubtypesImplPtr self(this);
  return self->AddSubtype2(code, name, VARIANT_TRUE);
}

HRESULT FdbClass::AddSubtype2(int32_t code, TextView name, VARIANT_BOOL checkCodes) {
  RETURN_IF_FAILED(CheckNotOffline(*this));
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  // Must come before the question whether the code exists. For a class without a subtype field
  // SubtypeExists knows code 0 alone, so a code of 3 would pass as free.
  if (!fields_->subtype.Exists()) return Refuse(kErrorNoSubtypeField, ISubtypes::kId);
  VARIANT_BOOL exists = VARIANT_FALSE;
  // This also loads the list, to which both ways of storing the subtype append later.
  RETURN_IF_FAILED(subtypes_->SubtypeExists(code, &exists));
  if (exists) return Refuse(kErrorSubtypeAlreadyExists, ISubtypes::kId);
  RETURN_IF_FAILED(AskExtensions(*this, SubtypeChange::kAdd));
  RETURN_IF_FAILED(CheckUserIsOwner(*this, IValidation2::kId));
  // Taken after the common refusals and before the first write. Taken later, the snapshot would
  // already hold part of the change.
  KeepRulesUntilRollback(*this);
  if (UsesItemCatalog()) return AddSubtypeEx(*this, code, name);

  if (!Supports<ISQLSyntax>(workspace) || !Supports<IWorkspaceSchemaImpl>(workspace)) {
    return E_NOINTERFACE;
  }
  const qeltFieldType type = TypeOf(FieldAt(fields_->all, fields_->subtype.index));
  // A small integer field holds 16 bits. Code 32767 fits and 32768 is refused here, while the
  // wider integer types skip this test.
  if (type == qeltFieldTypeSmallInteger && (code < -32768 || code > 32767)) {
    return Refuse(kErrorSubtypeCodeInvalid, ISubtypes::kId);
  }
  SystemTable subtypes(workspace, c_tnSubtypes);
  RETURN_IF_FAILED(subtypes.Insert({{c_fnSubtypesClassID, Variant(identity_.objectClassId)},
                                    {c_fnSubtypesSubtypeCode, Variant(code)},
                                    {c_fnSubtypesSubtypeName, Variant(name)}}));
  // The list gets the code before the field settings are carried over, so SubtypeExists and
  // CheckCode already accept it while domains and defaults are set for it.
  subtypes_->list.push_back({String(name), code});
  RETURN_IF_FAILED(CarryOverFieldSettings(*this, workspace, code, checkCodes));
  BroadcastModified();
  return S_OK;
}

// Deletes from storage first, then from the list, and last removes the defaults, rules and
// relationship rules that name the code. put_SubtypeFieldName calls this once per subtype when the
// subtype field is taken away.
HRESULT FdbClass::DeleteSubtype(int32_t code) {
  RETURN_IF_FAILED(CheckNotOffline(*this));
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  // Without a subtype field there is nothing to delete. S_FALSE tells the caller so without
  // counting as a failure.
  if (!fields_->subtype.Exists()) return S_FALSE;
  RETURN_IF_FAILED(subtypes_->Load());
  if (AssociatedTopologyRule(*this, code)) {
    return Refuse(kErrorSubtypeInTopologyRule, IFeatureWorkspace::kId);
  }
  RETURN_IF_FAILED(AskExtensions(*this, SubtypeChange::kDelete));
  KeepRulesUntilRollback(*this);

  if (UsesItemCatalog()) {
    RETURN_IF_FAILED(DeleteSubtypeEx(*this, code));
  } else {
    SystemTable subtypes(workspace, c_tnSubtypes);
    // Both conditions are needed: subtype codes are unique within a class, and other classes may
    // use the same code in this table.
    RETURN_IF_FAILED(subtypes.Delete(
        SqlAnd({SqlEquals(subtypes.Column(c_fnSubtypesSubtypeCode), code),
                SqlEquals(subtypes.Column(c_fnSubtypesClassID), identity_.objectClassId)})));
  }
  if (subtypes_->list.empty()) return BroadcastModified();
  // Remove answers S_FALSE for a code it does not find. That is a success code, so
  // RETURN_IF_FAILED would let it through; hence the comparison with S_OK.
  if (subtypes_->Remove(code) != S_OK) return E_FAIL;

  RETURN_IF_FAILED(defaultValues_->DeleteDefaultValuesBySubtype(code));
  RETURN_IF_FAILED(DeleteRulesBySubtype(code));
  RETURN_IF_FAILED(DeleteRelationshipRulesBySubtype(*this, code));
  return BroadcastModified();
}

// Replaces the whole set of subtypes at once, for classes in the item catalog. Links between class
// and domains are adjusted by comparing the names in use before and after: with A and B before and
// B and C after, A is unlinked, C is linked and B is left alone.
HRESULT FdbClass::SetSubtypes(IArray* descriptions) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  if (!workspace || !UsesItemCatalog()) return E_UNEXPECTED;
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(GetDefinitionPart(*this, &definition));
  // Collected before the new subtypes are set, because the same definition object is changed below
  // and would then show the new names.
  const std::set<String> usedBefore = KivCatalogUtil::CollectUsedDomainNames(definition);

  KeepRulesUntilRollback(*this);
  SchemaEdit edit(*this);
  RETURN_IF_FAILED(definition->putref_Subtypes(descriptions));
  RETURN_IF_FAILED(UpdatePersistedCatalogItem());
  const std::set<String> usedAfter = KivCatalogUtil::CollectUsedDomainNames(definition);
  for (const String& name : usedBefore) {
    if (usedAfter.contains(name)) continue;
    RETURN_IF_FAILED(KivCatalogUtil::UnlinkClassFromDomain(workspace, identity_.catalogId, name));
  }
  for (const String& name : usedAfter) {
    if (usedBefore.contains(name)) continue;
    RETURN_IF_FAILED(KivCatalogUtil::LinkClassToDomain(workspace, identity_.catalogId, name));
  }
  // The links are changed before the commit, so the definition and its domain links belong to the
  // same edit.
  RETURN_IF_FAILED(edit.Commit());

  // What was read of the old subtypes no longer holds.
  subtypes_->ReleaseSubtypes();
  defaultValues_->ReleaseDefaultValues();
  // The validator goes together with the lists it was set up beside, and is set up again for the
  // new subtypes.
  validation_->validator.Reset();
  return validation_->InitValidator();
}

}  // namespace morvath
