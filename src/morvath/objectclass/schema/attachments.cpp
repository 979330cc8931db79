#include "morvath/objectclass/schema/attachments.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/workspace/release.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/objectclass/schema/class_catalog.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {
namespace {

HRESULT RefuseAttachments(HRESULT code) {
  return FdaCoreUtil::ChainError(code, ITableAttachments::kId);
}

/// S_OK or S_FALSE.
HRESULT SupportsAttachments(FdbClass& table) {
  IVornastReleasePtr release;
  RETURN_IF_FAILED(table.GetWorkspaceAs(&release));
  const int32_t rank =
      KivCoreUtil::GetReleaseIndex(ValueOf(release, &IVornastRelease::get_MajorVersion),
                                   ValueOf(release, &IVornastRelease::get_MinorVersion),
                                   ValueOf(release, &IVornastRelease::get_BugfixVersion));
  return rank >= KivCoreUtil::GetReleaseIndex(2, 4, -3) && table.UsesItemCatalog() ? S_OK : S_FALSE;
}

HRESULT GetAttachmentInfo(FdbClass& table) {
  ClassCatalog catalog(table);
  RETURN_IF_FAILED(catalog.Open());
  CatalogItems items;
  RETURN_IF_FAILED(catalog.GetRelationshipClassItems(&items));

  ClassAttachments& attachments = table.Attachments();
  for (const ICatalogItemPtr& item : items) {
    IUnknownPtr element;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &element));
    const IDERelationshipClassEx2Ptr definition(element);
    if (!FlagOf(definition, &IDERelationshipClassEx2::get_IsAttachmentRelationship)) continue;

    std::vector<String> origins;
    RETURN_IF_FAILED(
        ReadAll(ObjectOf(definition, &IDERelationshipClass::get_OriginClassNames), origins));
    attachments.hasAttachments = IndexOfNoCase(origins, table.Identity().name) >= 0;
    attachments.isAttachmentTable = !attachments.hasAttachments;
    break;
  }
  attachments.infoRead = true;
  return S_OK;
}

/// Refuses a class that can't have attachments. Afterwards its state tells whether it has.
HRESULT CheckCanHaveAttachments(FdbClass& table) {
  const HRESULT supported = SupportsAttachments(table);
  if (supported != S_OK) {
    return FAILED(supported) ? supported : RefuseAttachments(kErrorAttachmentsNotSupported);
  }
  VARIANT_BOOL hasAttachments = VARIANT_FALSE;
  RETURN_IF_FAILED(table.get_HasAttachments(&hasAttachments));
  return table.Attachments().isAttachmentTable ? RefuseAttachments(kErrorIsAttachmentTable) : S_OK;
}

HRESULT ChangeAttachmentsForm(FdbClass& table, HRESULT (IAttachmentManagerUpgrade::*change)()) {
  VARIANT_BOOL hasAttachments = VARIANT_FALSE;
  RETURN_IF_FAILED(table.get_HasAttachments(&hasAttachments));
  if (!hasAttachments) return E_FAIL;
  IAttachmentManagerPtr manager;
  RETURN_IF_FAILED(table.get_AttachmentManager(&manager));
  const IAttachmentManagerUpgradePtr upgrader(manager);
  RETURN_IF_FAILED(upgrader ? (*upgrader.*change)() : E_NOINTERFACE);
  return S_OK;
}

HRESULT SetAttachmentDetails(FdbClass& table, VARIANT_BOOL hasDetails) {
  GetAttachmentInfo(table);
  if (!table.Attachments().isAttachmentTable) return E_FAIL;
  const IDEAttachmentTablePtr definition(table.Identity().catalogDefinition);
  if (!definition) return S_OK;
  SchemaEdit edit(table);
  RETURN_IF_FAILED(definition->put_HasAttachmentDetails(hasDetails));
  return edit.PersistAndCommit();
}

/// Inside a caller's transaction the attachments come or go with it, so on a rollback the class
/// forgets what it knows of them and reads that from the catalog again.
void ForgetAttachmentsOnRollback(FdbClass& table) {
  ITransactionRollbackImplPtr rollback;
  if (FAILED(table.GetWorkspaceAs(&rollback)) || !rollback) return;
  rollback->PutBackOnRollback(table.AsUnknown(), [&attachments = table.Attachments()] {
    attachments = ClassAttachments{};
  });
}

}  // namespace

HRESULT FdbClass::get_HasAttachments(VARIANT_BOOL* hasAttachments) {
  RETURN_IF_FAILED(ClearOut(hasAttachments));
  const HRESULT supported = SupportsAttachments(*this);
  RETURN_IF_FAILED(supported);
  if (supported == S_FALSE || identity_.objectClassId < 0) return S_OK;
  if (!attachments_->infoRead) RETURN_IF_FAILED(GetAttachmentInfo(*this));
  return Answer(hasAttachments, attachments_->hasAttachments);
}

HRESULT FdbClass::get_AttachmentManager(IAttachmentManager** manager) {
  RETURN_IF_FAILED(ClearOut(manager));
  RETURN_IF_FAILED(CheckCanHaveAttachments(*this));
  if (!attachments_->hasAttachments) return RefuseAttachments(kErrorTableHasNoAttachments);
  if (!attachments_->manager) {
    IAttachmentManagerImplPtr made;
    RETURN_IF_FAILED(CreateObject(kAttachmentManagerClass, &made));
    RETURN_IF_FAILED(made->BindToTable(this));
    attachments_->manager = IAttachmentManagerPtr(made);
  }
  return Answer(manager, attachments_->manager);
}

HRESULT FdbClass::AddAttachments() {
  RETURN_IF_FAILED(CheckNotOffline(*this));
  RETURN_IF_FAILED(CheckCanHaveAttachments(*this));
  if (attachments_->hasAttachments) return S_OK;
  RETURN_IF_FAILED(CheckIsRegistered(*this));

  IAttachmentManagerImplPtr manager;
  RETURN_IF_FAILED(CreateObject(kAttachmentManagerClass, &manager));
  RETURN_IF_FAILED(manager->AddAttachmentsToTable(this));
  attachments_->hasAttachments = true;
  attachments_->isAttachmentTable = false;
  ForgetAttachmentsOnRollback(*this);
  return S_OK;
}

HRESULT FdbClass::DeleteAttachments() {
  RETURN_IF_FAILED(CheckNotOffline(*this));
  RETURN_IF_FAILED(CheckCanHaveAttachments(*this));
  if (!attachments_->hasAttachments) return S_OK;

  IAttachmentManagerPtr manager;
  RETURN_IF_FAILED(get_AttachmentManager(&manager));
  const IAttachmentManagerImplPtr deleter(manager);
  RETURN_IF_FAILED(deleter ? deleter->DeleteAttachmentsOfTable(this) : E_NOINTERFACE);
  attachments_->manager.Reset();
  attachments_->hasAttachments = false;
  ForgetAttachmentsOnRollback(*this);
  return S_OK;
}

HRESULT FdbClass::UpgradeAttachments() {
  return ChangeAttachmentsForm(*this, &IAttachmentManagerUpgrade::Upgrade);
}

HRESULT FdbClass::DowngradeAttachments() {
  return ChangeAttachmentsForm(*this, &IAttachmentManagerUpgrade::Downgrade);
}

HRESULT FdbClass::UpgradeAttachmentsTableDefinition() {
  return SetAttachmentDetails(*this, VARIANT_TRUE);
}

HRESULT FdbClass::DowngradeAttachmentsTableDefinition() {
  return SetAttachmentDetails(*this, VARIANT_FALSE);
}

}  // namespace morvath
