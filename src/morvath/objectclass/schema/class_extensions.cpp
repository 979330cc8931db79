#include "morvath/objectclass/schema/class_extensions.h"

#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/workspace/release.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/opening/capabilities.h"
#include "morvath/objectclass/schema/class_catalog.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/bytes/persistence.h"

namespace morvath {
namespace {

/// An upgrade must get through classes whose extensions are not installed.
bool ToleratesMissingExtensions(FdbClass& table) {
  IVornastReleaseImplPtr release;
  table.GetWorkspaceAs(&release);
  return FlagOf(release, &IVornastReleaseImpl::get_CurrentlyUpgrading);
}

HRESULT StoreInstanceClass(FdbClass& table, IWorkspace* workspace, IUID* classId) {
  if (!table.UsesItemCatalog()) {
    return KivCoreUtil::AlterObjectClassesRecord_CLSID(workspace, table.Identity().objectClassId,
                                                       classId);
  }
  // As in the older tables: a class whose rows can't be made would be unusable once stored.
  if (!CreateObject<IUnknown>(GuidOf(classId))) return kErrorInstanceClassUnavailable;
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(GetDefinitionPart(table, &definition));
  RETURN_IF_FAILED(definition->put_CLSID(GuidToText(GuidOf(classId))));
  return table.UpdatePersistedCatalogItem();
}

HRESULT StoreExtension(FdbClass& table, IUID* classId, IPropertySet* properties) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  if (!table.UsesItemCatalog()) {
    RETURN_IF_FAILED(CheckIsRegistered(table));
    return KivCoreUtil::AlterObjectClassesRecord_EXTCLSID(workspace, table.Identity().objectClassId,
                                                          classId, properties);
  }
  IDEKivTablePtr definition;
  RETURN_IF_FAILED(GetDefinitionPart(table, &definition));
  RETURN_IF_FAILED(definition->put_EXTCLSID(classId ? GuidToText(GuidOf(classId)) : String()));
  RETURN_IF_FAILED(definition->putref_ExtensionProperties(properties));
  return table.UpdatePersistedCatalogItem();
}

/// The old extension is shut down before the new one starts.
HRESULT ReplaceExtension(ClassExtensions& extensions, const GUID& classId,
                         IPropertySet* properties) {
  RETURN_IF_FAILED(extensions.FreeExtension());
  extensions.SetClassId(classId);
  extensions.properties = properties;
  return extensions.LoadExtension();
}

HRESULT AlterExtension(FdbClass& table, IUID* classId, IPropertySet* properties) {
  KeepExtensionsUntilRollback(table);
  SchemaEdit edit(table);
  RETURN_IF_FAILED(edit.StartTransaction());
  RETURN_IF_FAILED(StoreExtension(table, classId, properties));

  // An extension that can't be loaded must not stay stored: the class could not be opened again.
  ClassExtensions& extensions = table.Extensions();
  edit.OnFailure([&extensions, oldId = extensions.classId, oldProperties = extensions.properties] {
    ReplaceExtension(extensions, oldId, oldProperties);
  });
  RETURN_IF_FAILED(ReplaceExtension(extensions, GuidOf(classId), classId ? properties : nullptr));
  return edit.Commit();
}

HRESULT RereadPropertiesFromCatalog(FdbClass& table) {
  ClassCatalog catalog(table);
  RETURN_IF_FAILED(catalog.Open());
  ICatalogItemPtr item;
  RETURN_IF_FAILED(
      catalog.search->GetItemByName(kAbstractTableItemType, table.Identity().name, &item));
  IDataElementPtr element;
  RETURN_IF_FAILED(catalog.ReadFullDefinition(*item, &element));
  table.Identity().catalogDefinition = element;

  const IDEKivTablePtr definition(element);
  IPropertySetPtr properties;
  if (!definition || FAILED(definition->get_ExtensionProperties(&properties))) return E_FAIL;
  table.Extensions().properties = properties;
  return S_OK;
}

HRESULT RereadPropertiesFromOlderTables(FdbClass& table) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(table.get_Workspace(&workspace));
  Variant stored;
  RETURN_IF_FAILED(KivCoreUtil::ReadObjectClassesRecord(workspace, table.Identity().objectClassId,
                                                        nullptr, nullptr, nullptr, &stored, nullptr,
                                                        nullptr, nullptr, nullptr));
  if (IsNullOrEmpty(stored)) {
    return table.Refuse(kErrorExtensionPropertiesUnreadable, IFeatureClassImpl3::kId);
  }
  return table.Extensions().LoadProperties(stored, IFeatureClassImpl3::kId);
}

HRESULT SetActivation(FdbClass& table, const GUID& classId, bool active) {
  if (table.EditState().beingEdited) {
    return table.Refuse(kErrorEditSessionInProgress, IActivationExtensions::kId);
  }
  IDEActivationExtensionsPtr definition;
  RETURN_IF_FAILED(GetDefinitionPart(table, &definition));

  KeepExtensionsUntilRollback(table);
  SchemaEdit edit(table);
  std::set<GUID>& classIds = edit.Remember(table.Extensions().activationExtensions);
  if (active) {
    classIds.insert(classId);
  } else {
    classIds.erase(classId);
  }
  IStringArrayPtr texts;
  RETURN_IF_FAILED(table.GetActivationExtensions(&texts));
  RETURN_IF_FAILED(definition->putref_ActivationExtensions(texts));
  return edit.PersistAndCommit();
}

}  // namespace

// What a rollback of the caller's transaction puts back of the class ids, the extension
// properties and the activation extensions; the extension is made again when another was loaded.
// A row class of relationships makes the table one that holds them, and that goes back too.
void KeepExtensionsUntilRollback(FdbClass& table) {
  const ClassExtensions& extensions = table.Extensions();
  PutBackOnRollback(
      table, [&table, instanceClassId = table.Identity().instanceClassId,
              holdsRelationshipRows = table.Identity().holdsRelationshipRows,
              extensionClassId = extensions.classId, properties = extensions.properties,
              extension = extensions.extension, activation = extensions.activationExtensions] {
        table.Identity().instanceClassId = instanceClassId;
        table.Identity().holdsRelationshipRows = holdsRelationshipRows;
        ClassExtensions& now = table.Extensions();
        if (now.classId != extensionClassId || now.extension != extension) {
          ReplaceExtension(now, extensionClassId, properties);
        }
        now.properties = properties;
        now.activationExtensions = activation;
        table.Capabilities().WorkOutRequirements();
      });
}

HRESULT ClassExtensions::CoCreateExtension(IClassExtension** made) const {
  if (SUCCEEDED(CreateObject(classId, made))) return S_OK;
  return FdaCoreUtil::ChainError(kErrorClassExtensionCreateFailed, IObjectClass::kId,
                                 owner_.Identity().name);
}

HRESULT ClassExtensions::LoadExtension() {
  if (host_) host_->ShutdownExtension();
  host_.Reset();
  extension.Reset();
  if (classId == kNoExtensionClass) return S_FALSE;

  if (const HRESULT made = CoCreateExtension(&extension); FAILED(made)) {
    if (!ToleratesMissingExtensions(owner_)) return made;
    SetErrorInfo(0, nullptr);
    return S_OK;
  }
  host_ = CreateObject<IClassExtensionHostInit>(kClassExtensionHostClass);
  if (host_ &&
      SUCCEEDED(host_->InitExtension(static_cast<ITable*>(&owner_), extension, properties))) {
    return S_OK;
  }
  host_.Reset();
  extension.Reset();
  return owner_.Refuse(kErrorClassExtensionInitFailed, IObjectClass::kId);
}

HRESULT ClassExtensions::LoadProperties(const VARIANT& stored, const GUID& iid) {
  IUnknownPtr loaded;
  if (!IsNullOrEmpty(stored)) {
    const IStreamPtr stream = ObjectOf<IStream>(stored);
    // The blob may be a schema cache's, and so have been read before.
    if (!stream || FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)) ||
        FAILED(LoadObject(stream, &loaded))) {
      return owner_.Refuse(kErrorExtensionPropertiesUnreadable, iid);
    }
  }
  properties = IPropertySetPtr(loaded);
  return S_OK;
}

HRESULT ClassExtensions::FreeExtension() {
  if (host_) host_->ShutdownExtension();
  extension.Reset();
  properties.Reset();
  host_.Reset();
  classId = kNoExtensionClass;
  return S_OK;
}

HRESULT FdbClass::get_Extension(IUnknown** extension) {
  return Answer(extension, extensions_->extension);
}

HRESULT FdbClass::get_ExtensionProperties(IPropertySet** properties) {
  return Answer(properties, extensions_->properties);
}

HRESULT FdbClass::get_CLSID(IUID** classId) {
  return Answer(classId, MakeUID(identity_.instanceClassId));
}

HRESULT FdbClass::get_EXTCLSID(IUID** classId) {
  RETURN_IF_FAILED(ClearOut(classId));
  if (extensions_->classId == kNoExtensionClass) return S_OK;
  return Answer(classId, MakeUID(extensions_->classId));
}

HRESULT FdbClass::AlterInstanceCLSID(IUID* classId) {
  if (!classId) return E_INVALIDARG;
  RETURN_IF_FAILED(CheckNotOffline(*this));
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  RETURN_IF_FAILED(CheckIsRegistered(*this));

  KeepExtensionsUntilRollback(*this);
  SchemaEdit edit(*this);
  const HRESULT stored = StoreInstanceClass(*this, workspace, classId);
  if (FAILED(stored)) return Refuse(stored, IClassSchemaEdit::kId);
  RETURN_IF_FAILED(edit.Commit());
  RETURN_IF_FAILED(SetCLSID(GuidOf(classId)));
  // The older tables keep no extension with a new row class, and the class holds what they hold.
  if (!UsesItemCatalog()) RETURN_IF_FAILED(extensions_->FreeExtension());
  RETURN_IF_FAILED(capabilities_->WorkOutRequirements());
  AnnounceBehaviorChange(*this);
  return BroadcastModified();
}

HRESULT FdbClass::AlterClassExtensionCLSID(IUID* classId, IPropertySet* properties) {
  RETURN_IF_FAILED(CheckNotOffline(*this));
  RETURN_IF_FAILED(
      ChainIfFailed(AlterExtension(*this, classId, properties), IClassSchemaEdit::kId));
  // What the row class and the new extension demand of edits holds at once, not after reopening.
  RETURN_IF_FAILED(capabilities_->WorkOutRequirements());
  if (classId) AnnounceBehaviorChange(*this);
  return BroadcastModified();
}

HRESULT FdbClass::AlterClassExtensionProperties(IPropertySet* properties) {
  RETURN_IF_FAILED(CheckNotOffline(*this));
  IUIDPtr classId;
  RETURN_IF_FAILED(get_EXTCLSID(&classId));

  KeepExtensionsUntilRollback(*this);
  SchemaEdit edit(*this);
  RETURN_IF_FAILED(
      ChainIfFailed(StoreExtension(*this, classId, properties), IClassSchemaEdit2::kId));
  RETURN_IF_FAILED(edit.Commit());
  extensions_->properties = properties;
  AnnounceBehaviorChange(*this);
  return BroadcastModified();
}

HRESULT FdbClass::RereadExtensionProperties(IPropertySet** properties) {
  RETURN_IF_FAILED(ClearOut(properties));
  RETURN_IF_FAILED(UsesItemCatalog() ? RereadPropertiesFromCatalog(*this)
                                     : RereadPropertiesFromOlderTables(*this));
  return Answer(properties, extensions_->properties);
}

HRESULT FdbClass::AddActivationExtension(const GUID& classId) {
  return SetActivation(*this, classId, true);
}

HRESULT FdbClass::RemoveActivationExtension(const GUID& classId) {
  return SetActivation(*this, classId, false);
}

HRESULT FdbClass::HasActivationExtension(const GUID& classId, VARIANT_BOOL* has) {
  return Answer(has, extensions_->activationExtensions.contains(classId));
}

HRESULT FdbClass::GetActivationExtensions(IStringArray** classIds) {
  std::vector<String> texts;
  for (const GUID& id : extensions_->activationExtensions) texts.push_back(GuidToText(id));
  RETURN_IF_FAILED(Answer(classIds, MakeStringArray(texts)));
  return *classIds ? S_OK : E_OUTOFMEMORY;
}

}  // namespace morvath
