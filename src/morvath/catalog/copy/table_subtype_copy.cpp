#include "morvath/catalog/copy/table_subtype_copy.h"

#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/catalog/per_kind/classes/attribute_rule_records.h"
#include "morvath/catalog/per_kind/classes/field_records.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/names/name_maps.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCopyUtil {
namespace {

/// The last of the names that FindOrAddDomain tries is the domain's own with this count.
constexpr int32_t kMaxDomainNameCount = 99999;

IWorkspaceDomainsPtr DomainsOf(ITable* table) {
  return IWorkspaceDomainsPtr(ObjectOf(IDatasetPtr(table), &IDataset::get_Workspace));
}

std::vector<String> FieldNamesOf(IFields* fields) {
  std::vector<String> names;
  ForEachField(fields, [&](int32_t, IField* field) { names.push_back(NameOf(field)); });
  return names;
}

HRESULT CheckSubtypeField(IFields* sourceFields, IFields* targetFields, TextView name) {
  const IFieldPtr sourceField = FieldNamed(sourceFields, name);
  const IFieldPtr targetField = FieldNamed(targetFields, name);
  return sourceField && targetField && TypeOf(sourceField) == TypeOf(targetField) ? S_OK : E_FAIL;
}

/// Through the subtype operations of both classes.
HRESULT CopyEachSubtype(ISubtypes& source, ISubtypes& target, IWorkspaceDomains* targetDomains,
                        const std::vector<String>& fieldNames) {
  IEnumSubtypePtr subtypes;
  RETURN_IF_FAILED(source.get_Subtypes(&subtypes));
  if (!subtypes) return S_OK;
  RETURN_IF_FAILED(subtypes->Reset());
  int32_t code = 0;
  BString name;
  for (HRESULT next; (next = subtypes->Next(&code, &name)) == S_OK;) {
    RETURN_IF_FAILED(target.AddSubtype(code, name));
    for (const String& field : fieldNames) {
      Variant value;
      if (source.get_DefaultValue(code, field, &value) == S_OK) {
        RETURN_IF_FAILED(target.put_DefaultValue(code, field, value));
      }
      IDomainPtr domain;
      if (source.get_Domain(code, field, &domain) != S_OK || !domain) continue;
      IDomainPtr copied;
      RETURN_IF_FAILED(FindOrAddDomain(targetDomains, domain, &copied));
      RETURN_IF_FAILED(target.putref_Domain(code, field, copied));
    }
    if (FAILED(next)) return next;
  }
  return S_OK;
}

/// Through the definitions: the target receives clones of the source's subtype descriptions, whose
/// domain names are those of the domains found or added in the target. A name that the source's
/// workspace can't resolve is cleared, since no domain there stands behind it.
HRESULT CopySubtypeDescriptions(IDataElement& definition, IWorkspaceDomains* sourceDomains,
                                IWorkspaceDomains* targetDomains, ISubtypesImpl& target,
                                const std::vector<String>& fieldNames) {
  const IArrayPtr subtypes = ObjectOf(IDEKivTablePtr(&definition), &IDEKivTable::get_Subtypes);
  const IArrayPtr copies = MakeArray();
  if (!copies || !sourceDomains) return E_FAIL;
  SortedNameMap<String> targetNames;
  RETURN_IF_FAILED(ForEachElement<IClone>(subtypes, [&](IClone* subtype) -> HRESULT {
    IGPSubtypePtr copy;
    RETURN_IF_FAILED(CloneObject(subtype, &copy));
    for (const String& field : fieldNames) {
      BString domainName;
      if (FAILED(copy->get_DomainName(field, &domainName)) || domainName.IsEmpty()) continue;
      String& targetName = targetNames[String(domainName)];
      if (targetName.empty()) {
        IDomainPtr domain, found;
        RETURN_IF_FAILED(sourceDomains->get_DomainByName(domainName, &domain));
        if (domain) RETURN_IF_FAILED(FindOrAddDomain(targetDomains, domain, &found));
        targetName = NameOf(found);
      }
      RETURN_IF_FAILED(copy->put_DomainName(field, targetName));
    }
    return copies->Add(copy);
  }));
  return target.SetSubtypes(copies);
}

/// An equal domain of the target, or null when the clone's name is free there. `taken` tells that
/// another domain has that name.
HRESULT FindAmongDomains(IWorkspaceDomains& target, IDomain& clone, IDomain** equal, bool& taken) {
  taken = false;
  IEnumDomainPtr domains;
  RETURN_IF_FAILED(target.get_Domains(&domains));
  const String name = NameOf(&clone);
  const IClonePtr cloneAsClone(&clone);
  return ForEach(domains, [&](IDomain* existing) -> HRESULT {
    VARIANT_BOOL same = VARIANT_FALSE;
    RETURN_IF_FAILED(cloneAsClone->IsEqual(IClonePtr(existing), &same));
    if (same) {
      RETURN_IF_FAILED(Answer(equal, existing));
      return kStopLoop;
    }
    if (EqualsNoCase(NameOf(existing), name)) {
      taken = true;
      return kStopLoop;
    }
    return S_OK;
  });
}

void AddNonEmpty(TextView name, StringArray& names) {
  if (!name.empty()) names.Add(String(name));
}

}  // namespace

HRESULT FindOrAddDomain(IWorkspaceDomains* target, IDomain* source, IDomain** found) {
  RETURN_IF_FAILED(ClearOut(found));
  if (!target || !source) return E_POINTER;
  const String sourceName = NameOf(source);
  IDomainPtr clone;
  if (FAILED(CloneObject(source, &clone)) || !clone) return S_OK;

  for (int32_t count = 0;;) {
    IDomainPtr equal;
    bool taken = false;
    RETURN_IF_FAILED(FindAmongDomains(*target, *clone, &equal, taken));
    if (equal) return Answer(found, clone);
    if (!taken) break;
    if (++count >= kMaxDomainNameCount) return E_FAIL;
    RETURN_IF_FAILED(clone->put_Name(Format(u"%s_%d", sourceName, count)));
  }
  int32_t id = -1;
  RETURN_IF_FAILED(target->AddDomain(clone, &id));
  return Answer(found, clone);
}

HRESULT CopySubtypes(ITable* source, ITable* target) {
  IFieldsPtr sourceFields, targetFields;
  if (!source || !target || FAILED(source->get_Fields(&sourceFields)) ||
      FAILED(target->get_Fields(&targetFields)) || !sourceFields || !targetFields) {
    return E_FAIL;
  }
  const IWorkspaceDomainsPtr sourceDomains = DomainsOf(source);
  const IWorkspaceDomainsPtr targetDomains = DomainsOf(target);

  const ISubtypesPtr from(source);
  if (!from || !FlagOf(from, &ISubtypes::get_HasSubtype)) return S_OK;
  const ISubtypesPtr to(target);
  if (!to) return E_FAIL;
  const String subtypeField = TextOf(from, &ISubtypes::get_SubtypeFieldName);
  RETURN_IF_FAILED(CheckSubtypeField(sourceFields, targetFields, subtypeField));
  RETURN_IF_FAILED(to->put_SubtypeFieldName(subtypeField));

  const std::vector<String> sharedFields = [&] {
    std::vector<String> names;
    for (const String& name : FieldNamesOf(sourceFields)) {
      if (IndexOfField(targetFields, name) >= 0) names.push_back(name);
    }
    return names;
  }();
  const IDataElementPtr definition =
      ObjectOf(IDatasetImplPtr(source), &IDatasetImpl::get_CatalogDefinition);
  const IWorkspacePtr targetWorkspace = ObjectOf(IDatasetPtr(target), &IDataset::get_Workspace);
  const bool throughDefinitions = definition && KivCatalogUtil::IsCatalogSchema(targetWorkspace);
  if (throughDefinitions) {
    const ISubtypesImplPtr edit(target);
    if (!edit) return E_FAIL;
    RETURN_IF_FAILED(CopySubtypeDescriptions(*definition, sourceDomains, targetDomains, *edit,
                                             FieldNamesOf(sourceFields)));
  } else {
    RETURN_IF_FAILED(CopyEachSubtype(*from, *to, targetDomains, sharedFields));
  }

  int32_t defaultCode = 0;
  RETURN_IF_FAILED(from->get_DefaultSubtypeCode(&defaultCode));
  return to->put_DefaultSubtypeCode(defaultCode);
}

HRESULT GetFieldDomains(IWorkspace* workspace, int32_t classId, StringArray& names) {
  StringArray fieldNames;
  BaseArray<int32_t> positions;
  RETURN_IF_FAILED(
      KivCoreUtil::GetDomainsFromFieldInfo(workspace, classId, names, fieldNames, positions));
  return KivCoreUtil::GetDomainNamesFromAttributeRules(workspace, classId, names);
}

HRESULT GetFieldDomainsEx(IWorkspace* workspace, int32_t classId, StringArray& names) {
  ICatalogItemPtr item;
  IUnknownPtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinitionOfDataset(workspace, classId, &item, &definition));
  if (const IDEDefinitionHolderPtr holder(definition); holder) {
    IUnknownPtr held;
    RETURN_IF_FAILED(holder->get_HeldDefinition(&held));
    if (!held) return S_FALSE;
    definition = held;
  }
  const IDEKivTablePtr table(definition);
  if (!table || !Supports<IDETableInfo>(definition)) return E_UNEXPECTED;

  RETURN_IF_FAILED(KivCatalogUtil::ForEachFieldDomain(
      table, [&](TextView, TextView domainName) { names.Add(String(domainName)); }));
  return ForEachElement<IGPSubtype>(
      ObjectOf(table, &IDEKivTable::get_Subtypes), [&](IGPSubtype* subtype) {
        return ForEachElement<IGPSubtypeFieldInfo>(
            ObjectOf(subtype, &IGPSubtype::get_FieldInfos), [&](IGPSubtypeFieldInfo* entry) {
              AddNonEmpty(TextOf(entry, &IGPSubtypeFieldInfo::get_DomainName), names);
            });
      });
}

}  // namespace morvath::KivCopyUtil
