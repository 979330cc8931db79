/*
 * Copies the properties, the editor tracking and the field domains of a class from a source
 * workspace to a target one. Either side may keep its definitions in the catalog or in the older
 * tables, so each copy reads into a common structure by the source's schema and writes from it by
 * the target's. Editor tracking goes from catalog to catalog only. Between reading and writing,
 * field domains are renamed by the caller's name mappings. No step undoes an earlier one, so a
 * failure can leave the target partly updated.
 */
#include "morvath/catalog/copy/class_property_copy.h"

#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/catalog/per_kind/classes/field_records.h"
#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/editor_tracking.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/schema/domain.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/framework/bytes/persistence.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath::KivCopyUtil {
namespace {

/// The three lists by which the domains of a class's fields travel: each domain once, each field
/// that has one, and for each field where its domain stands in the first list.
struct FieldDomains {
  StringArray domainNames;
  StringArray fieldNames;
  // Runs parallel to `fieldNames` and indexes `domainNames`. Fields A, B and C with the domains
  // Color, Size and Color give the names Color and Size and the positions 0, 1, 0.
  BaseArray<int32_t> positions;
};

/// Out pointers that are null are passed over.
void GetText(IDEKivTable& definition, HRESULT (IDEKivTable::*getter)(BSTR*), BSTR* text) {
  if (text) (definition.*getter)(text);
}

// A null text leaves the property as it is, while a text that is empty but not null is written and
// so clears it.
void PutText(IDEKivTable& definition, HRESULT (IDEKivTable::*setter)(TextView), TextView text) {
  if (!text.IsNull()) (definition.*setter)(text);
}

// ---- Properties in the older tables

/// Everything but the property set, which `properties` receives.
struct ClassProperties {
  BString classId;
  BString extensionClassId;
  IPropertySetPtr properties;
  BString subtypeField;
  BString aliasName;
  BString modelName;
};

HRESULT ReadObjectClassProperties(IWorkspace* workspace, int32_t classId, ClassProperties& read) {
  Variant classIdText, extensionClassIdText, stored;
  RETURN_IF_FAILED(KivCoreUtil::ReadObjectClassesRecord(
      workspace, classId, nullptr, &classIdText, &extensionClassIdText, &stored, &read.subtypeField,
      &read.aliasName, &read.modelName, nullptr));
  read.classId = BString(TextOf(classIdText));
  read.extensionClassId = BString(TextOf(extensionClassIdText));
  // A class without stored properties is no failure; `properties` just stays null.
  if (stored.IsNull()) return S_OK;
  const IStreamPtr stream = ObjectOf<IStream>(stored);
  IUnknownPtr loaded;
  // The object is read from the stream's current position, so the stream is first set to its
  // beginning.
  if (!stream || FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)) ||
      FAILED(LoadObject(stream, &loaded))) {
    return kErrorExtensionPropertiesUnreadable;
  }
  // A loaded object that is no property set leaves this null, and the writers then pass it over.
  read.properties = IPropertySetPtr(loaded);
  return S_OK;
}

HRESULT WriteObjectClassProperties(IWorkspace* workspace, int32_t classId,
                                   const ClassProperties& written, bool withClassId) {
  ColumnValues values;
  if (withClassId) {
    // The class id is the one column that can be overwritten with null. The others are left out
    // when there is nothing to write.
    values.push_back({c_fnObjectClassesCLSID,
                      written.classId.IsNull() ? Variant::Null() : Variant(written.classId)});
  }
  // Null and empty texts are both skipped, so a property that the source lacks keeps its old value
  // in the target.
  const auto addIfAny = [&](TextView column, const BString& text) {
    if (!text.IsEmpty()) values.push_back({column, Variant(text)});
  };
  addIfAny(c_fnObjectClassesAliasName, written.aliasName);
  addIfAny(c_fnObjectClassesModelName, written.modelName);
  addIfAny(c_fnObjectClassesEXTCLSID, written.extensionClassId);
  // An empty property set is treated like a missing one and does not replace what the target has
  // stored.
  if (written.properties && ValueOf(written.properties, &IPropertySet::get_Count) > 0) {
    Variant stored;
    if (FAILED(KivCoreUtil::PersistExtensionProperties(workspace, written.properties, stored))) {
      return E_FAIL;
    }
    values.push_back({c_fnObjectClassesEXTPROPS, std::move(stored)});
  }
  addIfAny(c_fnObjectClassesSubtypeField, written.subtypeField);

  const HRESULT updated = SystemTable(workspace, c_tnObjectClasses)
                              .UpdateRow(values, SqlEquals(c_fnObjectClassesID, classId));
  // Only these two failures reach the caller as they are. Any other result but S_OK becomes
  // E_FAIL, other success codes included.
  if (updated == kErrorFieldNotFound || updated == E_NOINTERFACE) return updated;
  return updated == S_OK ? S_OK : E_FAIL;
}

// ---- Editor tracking, which only the catalog holds

HRESULT CopyEditorTrackingProperties(IWorkspace* source, IWorkspace* target, int32_t sourceClassId,
                                     int32_t targetClassId) {
  // S_FALSE is no failure: it tells the caller that there was no tracking to carry over because
  // one side has no catalog.
  if (!KivCatalogUtil::IsCatalogSchema(source) || !KivCatalogUtil::IsCatalogSchema(target)) {
    return S_FALSE;
  }
  ICatalogItemPtr sourceItem, targetItem;
  IDataElementPtr from, to;
  RETURN_IF_FAILED(
      KivCatalogUtil::ReadDefinitionOfDataset(source, sourceClassId, &sourceItem, &from));
  RETURN_IF_FAILED(
      KivCatalogUtil::ReadDefinitionOfDataset(target, targetClassId, &targetItem, &to));
  // Changes only the target's definition in memory; the write that follows stores it.
  RETURN_IF_FAILED(KivCoreUtil::AssignEditorTrackingProperties(from, to));
  return KivCatalogUtil::WriteDefinition(target, targetItem, to);
}

// ---- Field domains

HRESULT ReadFieldDomainsEx(IWorkspace* workspace, int32_t classId, FieldDomains& lists) {
  ICatalogItemPtr item;
  IUnknownPtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinitionOfDataset(workspace, classId, &item, &definition));
  const IDETablePtr table(definition);
  // The item is no table. The lists stay empty, and UpdateFieldDomains then ends with S_OK.
  if (!table) return S_FALSE;
  if (!Supports<IDETableInfo>(definition)) return E_UNEXPECTED;
  return KivCatalogUtil::ForEachFieldDomain(table, [&](TextView fieldName, TextView domainName) {
    KivCoreUtil::AddFieldDomain(fieldName, domainName, lists.domainNames, lists.fieldNames,
                                lists.positions);
  });
}

// Opens the class by the name its item holds, and tries that name in lower case when the first
// attempt fails.
HRESULT OpenClassOfItem(IWorkspace* workspace, ICatalogItem& item, ITable** table) {
  const IFeatureWorkspacePtr tables(workspace);
  if (!tables) return E_NOINTERFACE;
  const String name = TextOf(&item, &ICatalogItem::get_PhysicalName);
  const HRESULT opened = tables->OpenTable(name, table);
  if (SUCCEEDED(opened)) return opened;
  // An item whose name differs from its table's in case alone is put right.
  const String lowered = ToLower(name);
  // If the second attempt fails too, the first error is the one reported, since it belongs to the
  // name the item really has.
  if (FAILED(tables->OpenTable(lowered, table))) return opened;
  // Sets the corrected name on the item object, which WriteFieldDomainsEx goes on to store.
  return item.put_PhysicalName(lowered);
}

HRESULT DomainItemId(ICatalogSearch& search, IDomain& domain, GUID& id) {
  // The item type is part of the search, so the two kinds must be told apart first. Whatever is
  // not a coded value domain is looked up as a range domain.
  const GUID itemType = ValueOf(&domain, &IDomain::get_Type) == qeltDTCodedValue
                            ? kCodedValueDomainItemType
                            : kRangeDomainItemType;
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search.GetItemByName(itemType, NameOf(&domain), &item));
  // The search can succeed without finding an item, so the pointer is tested as well.
  if (!item) return kErrorItemNotFound;
  return item->get_UUID(&id);
}

// Sets the domains on the class's fields, links the class to each domain in the catalog and then
// stores the definition. The domains must already be items of the target's catalog under their
// mapped names, or DomainItemId fails before the definition is stored. Links made up to that point
// remain.
HRESULT WriteFieldDomainsEx(IWorkspace* workspace, int32_t classId, const FieldDomains& lists,
                            const std::vector<IDomainPtr>& domains) {
  ICatalogItemPtr item;
  RETURN_IF_FAILED(KivCatalogUtil::GetItemOfDataset(workspace, classId, &item));
  GUID itemId{};
  RETURN_IF_FAILED(item->get_UUID(&itemId));
  ITablePtr table;
  RETURN_IF_FAILED(OpenClassOfItem(workspace, *item, &table));
  IGPValuePtr definition;
  // The full definition is asked for with the open table, which is why the class has to be opened
  // first.
  RETURN_IF_FAILED(item->GetFullDefinition(table, &definition));
  const IDETablePtr tableDefinition(definition);
  if (!tableDefinition) return S_FALSE;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));

  IFieldsPtr fields;
  RETURN_IF_FAILED(tableDefinition->get_Fields(&fields));
  std::vector<String> handled;
  for (int32_t index = 0; index < lists.fieldNames.GetSize(); ++index) {
    const IFieldEditPtr field(FieldNamed(fields, lists.fieldNames[index]));
    const int32_t position = lists.positions[index];
    // `domains` has one entry for each domain name, in the same order, so a position from the
    // lists fits both. A field that the target lacks, or a position out of range, is skipped
    // without an error.
    if (!field || position < 0 || position >= std::ssize(domains) || !domains[position]) continue;
    RETURN_IF_FAILED(field->putref_Domain(domains[position]));
    const String domainName = NameOf(domains[position]);
    // Fields that share a domain each get it above, but the class is linked to it once. Names are
    // compared without regard to case.
    if (IndexOfNoCase(handled, domainName) >= 0) continue;
    GUID domainId{};
    RETURN_IF_FAILED(DomainItemId(*search, *domains[position], domainId));
    RETURN_IF_FAILED(KivCatalogUtil::LinkClassToDomainOnce(workspace, itemId, domainId));
    handled.push_back(domainName);
  }
  // The edited fields go back into the definition before it is stored, so that the new domains are
  // stored with it.
  RETURN_IF_FAILED(tableDefinition->putref_Fields(fields));
  const ICatalogItemEditPtr editable(item);
  // An item that cannot take a full definition has it written by the general route instead.
  if (!editable) return KivCatalogUtil::WriteDefinition(workspace, item, definition);
  RETURN_IF_FAILED(editable->putref_FullDefinition(definition));
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &edit));
  return edit->UpdateItem(item);
}

/// Renames the domains as the mappings say, and for a catalog target makes the domains under
/// those names, from the mappings' sources.
HRESULT MapDomains(IEnumNameMapping* mappings, bool intoCatalog, FieldDomains& lists,
                   std::vector<IDomainPtr>& domains) {
  // Names are replaced in place, so their order stays the same and the positions in `lists` remain
  // valid.
  for (String& domainName : lists.domainNames) {
    INameMappingPtr mapping;
    // Each domain needs a mapping. The first one without stops the copy before anything is written
    // to the target, and the error carries the domain's name.
    if (!mappings || mappings->FindNameMapping(domainName, &mapping) != S_OK || !mapping) {
      return FdaCoreUtil::ChainError(kErrorDomainNotFound, IEnumNameMapping::kId, domainName);
    }
    const String targetName = TextOf(mapping, &INameMapping::get_TargetName);
    // A mapping that differs in case alone is ignored: Color mapped to COLOR stays Color.
    if (!EqualsNoCase(targetName, domainName)) domainName = targetName;
    // The older tables refer to a domain by name, so they need no domain object.
    if (!intoCatalog) continue;
    IDomainPtr copy;
    // The domain is cloned because it is renamed below, which must not touch the source's own
    // object.
    RETURN_IF_FAILED(CloneObject(ObjectOf(mapping, &INameMapping::get_SourceObject), &copy));
    if (!copy) return E_FAIL;
    RETURN_IF_FAILED(copy->put_Name(domainName));
    domains.push_back(std::move(copy));
  }
  return S_OK;
}

}  // namespace

// Reads the properties from the class's catalog definition. Only a failure to read the definition
// is reported; the result of each single getter is ignored, so a property that cannot be read does
// not stop the others.
HRESULT ReadObjectClassPropertiesEx(IWorkspace* workspace, int32_t classId, BSTR* classIdText,
                                    BSTR* extensionClassIdText, IPropertySet** properties,
                                    BSTR* subtypeField, BSTR* aliasName, BSTR* modelName) {
  // Each that is given is cleared; none has to be.
  ClearOut(classIdText, extensionClassIdText, properties, subtypeField, aliasName, modelName);
  ICatalogItemPtr item;
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinitionOfDataset(workspace, classId, &item, &definition));
  GetText(*definition, &IDEKivTable::get_CLSID, classIdText);
  GetText(*definition, &IDEKivTable::get_EXTCLSID, extensionClassIdText);
  if (properties) definition->get_ExtensionProperties(properties);
  GetText(*definition, &IDEKivTable::get_SubtypeFieldName, subtypeField);
  GetText(*definition, &IDEKivTable::get_AliasName, aliasName);
  GetText(*definition, &IDEKivTable::get_ModelName, modelName);
  return S_OK;
}

// Changes the stored definition and writes it back as a whole, so whatever is not set here is
// kept. Null texts and a null property set leave the target's own values in place.
HRESULT WriteObjectClassPropertiesEx(IWorkspace* workspace, int32_t classId, TextView classIdText,
                                     TextView extensionClassIdText, IPropertySet* properties,
                                     TextView subtypeField, TextView aliasName, TextView modelName,
                                     bool withClassId) {
  ICatalogItemPtr item;
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinitionOfDataset(workspace, classId, &item, &definition));
  PutText(*definition, &IDEKivTable::put_SubtypeFieldName, subtypeField);
  PutText(*definition, &IDEKivTable::put_AliasName, aliasName);
  PutText(*definition, &IDEKivTable::put_ModelName, modelName);
  // Without the flag the target keeps its own class id, whatever the caller passed.
  if (withClassId) PutText(*definition, &IDEKivTable::put_CLSID, classIdText);
  PutText(*definition, &IDEKivTable::put_EXTCLSID, extensionClassIdText);
  if (properties) definition->putref_ExtensionProperties(properties);
  return KivCatalogUtil::WriteDefinition(workspace, item, definition);
}

HRESULT UpdateObjectClassProperties(IWorkspace* source, IWorkspace* target, int32_t sourceClassId,
                                    int32_t targetClassId, bool withClassId) {
  ClassProperties read;
  // Both readers fill the same structure, so each kind of source can be combined with each kind of
  // target.
  RETURN_IF_FAILED(KivCatalogUtil::IsCatalogSchema(source)
                       ? ReadObjectClassPropertiesEx(
                             source, sourceClassId, &read.classId, &read.extensionClassId,
                             &read.properties, &read.subtypeField, &read.aliasName, &read.modelName)
                       : ReadObjectClassProperties(source, sourceClassId, read));
  RETURN_IF_FAILED(KivCatalogUtil::IsCatalogSchema(target)
                       ? WriteObjectClassPropertiesEx(target, targetClassId, read.classId,
                                                      read.extensionClassId, read.properties,
                                                      read.subtypeField, read.aliasName,
                                                      read.modelName, withClassId)
                       : WriteObjectClassProperties(target, targetClassId, read, withClassId));
  // Has to come after the properties are written: it reads the target's definition anew and writes
  // it back whole, and so keeps what was just stored. Its S_FALSE becomes the result when either
  // side has no catalog, although the properties were copied.
  return CopyEditorTrackingProperties(source, target, sourceClassId, targetClassId);
}

// Carries over the editor tracking alone, and so does nothing but answer S_FALSE unless both sides
// have a catalog.
HRESULT UpdateTopologyProperties(IWorkspace* source, IWorkspace* target, int32_t sourceClassId,
                                 int32_t targetClassId) {
  return CopyEditorTrackingProperties(source, target, sourceClassId, targetClassId);
}

HRESULT UpdateFieldDomains(IEnumNameMapping* mappings, IWorkspace* source, IWorkspace* target,
                           int32_t sourceClassId, int32_t targetClassId) {
  FieldDomains lists;
  RETURN_IF_FAILED(KivCatalogUtil::IsCatalogSchema(source)
                       ? ReadFieldDomainsEx(source, sourceClassId, lists)
                       : KivCoreUtil::GetDomainsFromFieldInfo(source, sourceClassId,
                                                              lists.domainNames, lists.fieldNames,
                                                              lists.positions));
  // Without domains in the source nothing is written, so domains that the target's fields already
  // have are not removed.
  if (lists.domainNames.empty()) return S_OK;
  const bool intoCatalog = KivCatalogUtil::IsCatalogSchema(target);
  std::vector<IDomainPtr> domains;
  RETURN_IF_FAILED(MapDomains(mappings, intoCatalog, lists, domains));
  // The catalog route needs the domain objects made by MapDomains; the older tables take the
  // renamed lists alone.
  return intoCatalog ? WriteFieldDomainsEx(target, targetClassId, lists, domains)
                     : KivCoreUtil::UpdateFieldInfoDomains(target, targetClassId, lists.domainNames,
                                                           lists.fieldNames, lists.positions);
}

}  // namespace morvath::KivCopyUtil
