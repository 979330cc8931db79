/*
 * Turns a domain into a description object and stores it as the definition of one catalog item,
 * which later calls find by the domain's name. Writing and altering both start with
 * GetGPDomainFromDomain, so an unsupported type or an unnamed code fails before the catalog is
 * touched. Altering rewrites the domain's own item first, then follows its links to the classes
 * that use it and changes both their stored definitions and those of the opened classes. The
 * functions hold no state between calls.
 */
#include "morvath/catalog/items/contents/domain_items.h"

#include "morvath/catalog/elements/definition_fields.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/domain_descriptions.h"
#include "morvath/model/data_elements/field_descriptions.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCatalogUtil {
namespace {

using FdaCoreUtil::ChainError;

/// In the order in which a name is looked for.
constexpr GUID kDomainItemTypes[] = {kRangeDomainItemType, kCodedValueDomainItemType};

// What is not a range counts as coded values. That holds because the descriptions come from
// GetGPDomainFromDomain, which makes just these two kinds.
const GUID& ItemTypeOf(IGPDomain2* description) {
  return Supports<IGPRangeDomain>(description) ? kRangeDomainItemType : kCodedValueDomainItemType;
}

HRESULT CopyRange(IRangeDomain* domain, IGPRangeDomain* description) {
  if (!domain || !description) return E_NOINTERFACE;
  Variant minimum, maximum;
  RETURN_IF_FAILED(domain->get_MinValue(&minimum));
  RETURN_IF_FAILED(domain->get_MaxValue(&maximum));
  RETURN_IF_FAILED(description->put_MinValue(minimum));
  return description->put_MaxValue(maximum);
}

// Copies the codes in index order; `domainName` serves only the error text. With the code names
// "A", "" and "C" the first is already in the description when the error is returned, and
// GetGPDomainFromDomain then drops the half-filled object.
HRESULT CopyCodes(ICodedValueDomain* domain, TextView domainName,
                  IGPCodedValueDomain* description) {
  if (!domain || !description) return E_NOINTERFACE;
  int32_t count = 0;
  RETURN_IF_FAILED(domain->get_CodeCount(&count));
  for (int32_t index = 0; index < count; ++index) {
    BString name;
    RETURN_IF_FAILED(domain->get_Name(index, &name));
    if (name.empty()) {
      return ChainError(kErrorCodedValueNameEmpty, IDomain::kId,
                        Format(u"domain name: %s", domainName));
    }
    Variant value;
    RETURN_IF_FAILED(domain->get_Value(index, &value));
    RETURN_IF_FAILED(description->AddCode(value, name));
  }
  return S_OK;
}

/// The item of the first of the types that has one of that name.
HRESULT FindDomainItem(IWorkspace* workspace, std::span<const GUID> types, TextView name,
                       ICatalogItem** item) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(GetCatalog(workspace, &search));
  for (const GUID& type : types) {
    // Not found, or success with a null item, moves on to the next type. Any other failure is
    // returned at once, so that a failed lookup isn't reported as a missing domain.
    const HRESULT result = search->GetItemByPhysicalName(type, name, item);
    if (result != kErrorItemNotFound && (FAILED(result) || *item)) return result;
  }
  return ChainError(kErrorDomainNotFound, IDomain::kId, name);
}

// Points each field that has the old domain at the new object. Fields are matched by their
// domain's name, ignoring case, so `oldName` must be the name from before the change.
HRESULT ReplaceDomainOfFields(IDETable* definition, TextView oldName, IDomain* domain) {
  const IFieldsPtr fields = ObjectOf(definition, &IDETable::get_Fields);
  return ForEachField(fields, [&](int32_t, IField* field) {
    const IDomainPtr current = ObjectOf(field, &IField::get_Domain);
    if (!current || !EqualsNoCase(NameOf(current), oldName)) return S_OK;

    const IFieldEditPtr editable(field);
    if (!editable) return E_NOINTERFACE;
    RETURN_IF_FAILED(editable->putref_Domain(domain));
    return UpdateFieldInDefinition(definition, field);
  });
}

// A template because the field infos of a class and of a subtype are separate interfaces with the
// same two accessors. Renaming "Pipe" to "Conduit" also changes an info that says "PIPE". An info
// without a domain name never matches, since AlterDomainRecord refuses an empty stored name.
template <class FieldInfo>
HRESULT RenameDomainIn(IArray* infos, TextView oldName, TextView newName) {
  return ForEachElement<FieldInfo>(infos, [&](FieldInfo* info) {
    const bool uses = EqualsNoCase(TextOf(info, &FieldInfo::get_DomainName), oldName);
    return uses ? info->put_DomainName(newName) : S_OK;
  });
}

/// Field infos and subtypes refer to a domain by its name alone. The lists are changed in place.
HRESULT RenameDomainInDefinition(IDETable* definition, TextView oldName, TextView newName) {
  const IArrayPtr infos = ObjectOf(IDETableInfoPtr(definition), &IDETableInfo::get_FieldInfos);
  RETURN_IF_FAILED(RenameDomainIn<IGPFieldInfoEx>(infos, oldName, newName));

  const IArrayPtr subtypes = ObjectOf(IDEKivTablePtr(definition), &IDEKivTable::get_Subtypes);
  return ForEachElement<IGPSubtype>(subtypes, [&](IGPSubtype* subtype) {
    return RenameDomainIn<IGPSubtypeFieldInfo>(ObjectOf(subtype, &IGPSubtype::get_FieldInfos),
                                               oldName, newName);
  });
}

/// So that whoever has the class open sees the change at once, the class's own definition changes
/// as the stored one did. The stored one is only a record: handed to the class, it would be made
/// whole again with its fields' domains looked up by name, and a renamed domain is not yet known
/// under its new name.
HRESULT ChangeDomainOfOpenClass(IWorkspace* workspace, ICatalogItem* item, TextView oldName,
                                IDomain* domain, bool renamed) {
  const IFeatureWorkspacePtr tables(workspace);
  if (!tables) return E_NOINTERFACE;
  ITablePtr table;
  RETURN_IF_FAILED(tables->OpenTable(TextOf(item, &ICatalogItem::get_PhysicalName), &table));
  const IDatasetImplPtr dataset(table);
  if (!dataset) return E_NOINTERFACE;
  IDataElementPtr held;
  RETURN_IF_FAILED(dataset->get_CatalogDefinition(&held));
  const IDETablePtr definition(held);
  // A definition that is no IDETable has no fields to change here, which is not an error.
  if (!definition) return S_OK;
  RETURN_IF_FAILED(ReplaceDomainOfFields(definition, oldName, domain));
  return renamed ? RenameDomainInDefinition(definition, oldName, NameOf(domain)) : S_OK;
}

}  // namespace

HRESULT GetGPDomainFromDomain(IWorkspace*, IDomain* domain, IGPDomain2** description) {
  RETURN_IF_FAILED(ClearOut(description));
  if (!domain) return E_POINTER;
  const qeltDomainType type = ValueOf(domain, &IDomain::get_Type);
  // Must come before anything is made: the code below treats whatever isn't a range as coded
  // values.
  if (type != qeltDTRange && type != qeltDTCodedValue) return kErrorDomainTypeNotSupported;

  IGPDomain2Ptr made;
  RETURN_IF_FAILED(
      CreateObject(type == qeltDTRange ? kGPRangeDomainClass : kGPCodedValueDomainClass, &made));
  made->put_Name(NameOf(domain));
  made->put_Owner(TextOf(domain, &IDomain::get_Owner));
  made->put_Description(TextOf(domain, &IDomain::get_Description));
  made->put_FieldType(ValueOf(domain, &IDomain::get_FieldType));
  made->put_MergePolicy(ValueOf(domain, &IDomain::get_MergePolicy));
  made->put_SplitPolicy(ValueOf(domain, &IDomain::get_SplitPolicy));
  RETURN_IF_FAILED(type == qeltDTRange ? CopyRange(IRangeDomainPtr(domain), IGPRangeDomainPtr(made))
                                       : CopyCodes(ICodedValueDomainPtr(domain), NameOf(domain),
                                                   IGPCodedValueDomainPtr(made)));
  // Reached only once the range or the codes are copied in full. After an earlier failure the
  // caller's pointer stays cleared.
  return Answer(description, made);
}

HRESULT WriteDomainRecord(IWorkspace* workspace, IDomain* domain, int32_t*) {
  IGPDomain2Ptr description;
  RETURN_IF_FAILED(GetGPDomainFromDomain(workspace, domain, &description));
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(GetCatalog(workspace, &edit));

  ICatalogItemPtr item;
  RETURN_IF_FAILED(CreateObject(kCatalogItemClass, &item));
  const String name = NameOf(domain);
  RETURN_IF_FAILED(item->put_Name(name));
  RETURN_IF_FAILED(item->put_PhysicalName(name));
  // The type has to match the kind of description, because lookups ask for one item type at a
  // time. AlterDomainRecord would miss a range domain filed under coded values.
  RETURN_IF_FAILED(item->put_Type(ItemTypeOf(description)));
  RETURN_IF_FAILED(item->putref_Definition(description));
  return edit->AddItem(item, kPathlessContainerId, nullptr);
}

// The values are written one by one as they are read, so after a failure some of the out
// parameters may already be filled.
HRESULT ReadDomainsRecord(IWorkspace* workspace, TextView name, int32_t* id, BSTR* owner,
                          qeltDomainType* type, qeltFieldType* fieldType,
                          qeltMergePolicyType* mergePolicy, qeltSplitPolicyType* splitPolicy) {
  ICatalogItemPtr item;
  RETURN_IF_FAILED(FindDomainItem(workspace, kDomainItemTypes, name, &item));
  IGPDomain2Ptr description;
  RETURN_IF_FAILED(ReadDefinition(item, &description));

  if (id) RETURN_IF_FAILED(description->get_DomainID(id));
  if (owner) RETURN_IF_FAILED(description->get_Owner(owner));
  if (type) RETURN_IF_FAILED(description->get_Type(type));
  if (fieldType) RETURN_IF_FAILED(description->get_FieldType(fieldType));
  if (mergePolicy) RETURN_IF_FAILED(description->get_MergePolicy(mergePolicy));
  if (splitPolicy) RETURN_IF_FAILED(description->get_SplitPolicy(splitPolicy));
  return S_OK;
}

HRESULT AlterDomainRecord(IWorkspace* workspace, IDomain* domain, TextView storedName) {
  if (!workspace || !domain || storedName.IsNull()) return E_POINTER;
  if (storedName.empty() || storedName.front() == u'\0') return E_INVALIDARG;

  IGPDomain2Ptr description;
  RETURN_IF_FAILED(GetGPDomainFromDomain(workspace, domain, &description));
  ICatalogItemPtr item;
  // Searches only the item type of the new description. A coded-value domain called "Zone" can't
  // be replaced by a range domain this way: the search ends in kErrorDomainNotFound.
  RETURN_IF_FAILED(FindDomainItem(workspace, {&ItemTypeOf(description), 1}, storedName, &item));

  const String newName = NameOf(domain);
  // A change of case alone is no rename. From "zone" to "Zone" the item's names and the field
  // infos stay as they are, while the definition and the fields' domain objects are still
  // replaced.
  const bool renamed = !newName.empty() && !EqualsNoCase(newName, storedName);
  if (renamed) {
    RETURN_IF_FAILED(item->put_Name(newName));
    RETURN_IF_FAILED(item->put_PhysicalName(newName));
  }
  RETURN_IF_FAILED(WriteDefinition(workspace, item, description));

  CatalogItems users;
  // The links go by the item's UUID, not by name, so the classes are still found after the rename
  // above.
  RETURN_IF_FAILED(GetItemsUsingDomain(workspace, ValueOf(item, &ICatalogItem::get_UUID), users));
  for (const ICatalogItemPtr& user : users) {
    IDETablePtr definition;
    RETURN_IF_FAILED(ReadDefinition(user, &definition));
    // Both replacements look for `storedName`, which the class definitions still carry at this
    // point. A failure ends the loop with the earlier classes already changed, hence the need for
    // the caller's transaction.
    RETURN_IF_FAILED(ReplaceDomainOfFields(definition, storedName, domain));
    if (renamed) RETURN_IF_FAILED(RenameDomainInDefinition(definition, storedName, newName));
    RETURN_IF_FAILED(WriteDefinition(workspace, user, definition));
    RETURN_IF_FAILED(ChangeDomainOfOpenClass(workspace, user, storedName, domain, renamed));
  }
  return S_OK;
}

// S_FALSE from the query counts as not found, just like the error code; any other result is
// returned as it is. An unknown name gives kErrorItemNotFound here, not the kErrorDomainNotFound
// of FindDomainItem.
HRESULT GetDomainID(IWorkspace* workspace, TextView name, GUID* id) {
  RETURN_IF_FAILED(ClearOut(id));
  ICatalogQueryPtr query;
  RETURN_IF_FAILED(GetCatalog(workspace, &query));
  for (const GUID& type : kDomainItemTypes) {
    const HRESULT result = query->GetItemIDs(type, name, nullptr, id, nullptr);
    if (result != kErrorItemNotFound && result != S_FALSE) return result;
  }
  return kErrorItemNotFound;
}

// The domain is the destination of such a link and the class its origin, so the id is given in the
// destination role and the classes come back.
HRESULT GetItemsUsingDomain(IWorkspace* workspace, const GUID& domainId, CatalogItems& items) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(GetCatalog(workspace, &search));
  return search->GetRelatedItems(domainId, qeltWIRRDestination, kDomainInDatasetRelationship,
                                 nullptr, &items);
}

}  // namespace morvath::KivCatalogUtil
