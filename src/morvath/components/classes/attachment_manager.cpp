// The attachments of a class are the rows of a second table, which a composite relationship class
// ties to the class's rows: by global id where the class has one, and otherwise by object id.

#include "morvath/catalog/elements/element_builders.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_paths.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/uids.h"
#include "morvath/core/workspaces/object_class_lookups.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/attachments.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/dataset_columns.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {
namespace {

constexpr TextView kTableSuffix = u"_Attachments";
constexpr TextView kRelationshipSuffix = u"_HasAttachments";

IWorkspacePtr WorkspaceOf(ITable* table) {
  return ObjectOf(IDatasetPtr(table), &IDataset::get_Workspace);
}

/// Whether `item` is an attachment relationship class whose origin is `tableName`.
HRESULT IsAttachmentRelationshipOf(ICatalogItem* item, TextView tableName) {
  IDERelationshipClassEx2Ptr definition;
  RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &definition));
  if (!FlagOf(definition, &IDERelationshipClassEx2::get_IsAttachmentRelationship)) return S_FALSE;
  std::vector<String> origins;
  RETURN_IF_FAILED(
      ReadAll(ObjectOf(definition, &IDERelationshipClass::get_OriginClassNames), origins));
  return IndexOfNoCase(origins, tableName) >= 0 ? S_OK : S_FALSE;
}

// The relationship class is the one that the catalog relates to the table and whose definition
// names the table as its origin, as the class itself finds out whether it has attachments.
HRESULT FindRelationship(ITable* table, IRelationshipClass** found) {
  RETURN_IF_FAILED(ClearOut(found));
  const IWorkspacePtr workspace = WorkspaceOf(table);
  const IFeatureWorkspacePtr opener(workspace);
  if (!opener) return E_INVALIDARG;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  const ICatalogQueryPtr query(search);
  if (!query) return kErrorAttachmentsNotSupported;

  CatalogItems items;
  RETURN_IF_FAILED(query->GetAllRelatedItems(
      ValueOf(IDatasetImplPtr(table), &IDatasetImpl::get_CatalogID), qeltWIRROrigin,
      kDatasetsRelatedThroughRelationship, nullptr, &items));
  const String tableName = NameOf(IDatasetPtr(table));
  for (const ICatalogItemPtr& item : items) {
    const HRESULT matches = IsAttachmentRelationshipOf(item, tableName);
    RETURN_IF_FAILED(matches);
    if (matches == S_OK) return opener->OpenRelationshipClass(NameOf(item), found);
  }
  return kErrorTableHasNoAttachments;
}

HRESULT FindAttachmentTable(ITable* table, ITable** attachments) {
  RETURN_IF_FAILED(ClearOut(attachments));
  IRelationshipClassPtr relationship;
  RETURN_IF_FAILED(FindRelationship(table, &relationship));
  IObjectClassPtr destination;
  RETURN_IF_FAILED(relationship->get_DestinationClass(&destination));
  return Answer(attachments, destination);
}

/// The attachment table of the relationship class. S_FALSE and null when only that table is gone,
/// as a file changed by another program may have it: the class must still be able to lose the
/// relationship class, or it could never be deleted.
HRESULT GetAttachmentDataset(IRelationshipClass& relationship, IDataset** attachments) {
  RETURN_IF_FAILED(ClearOut(attachments));
  IObjectClassPtr destination;
  const HRESULT opened = relationship.get_DestinationClass(&destination);
  if (SUCCEEDED(opened)) return Answer(attachments, destination);

  const IWorkspaceSchemaImplPtr schema(
      ObjectOf(IDatasetPtr(&relationship), &IDataset::get_Workspace));
  const String name = TextOf(IRelationshipClassImpl2Ptr(&relationship),
                             &IRelationshipClassImpl2::get_DestinationClassName);
  VARIANT_BOOL exists = VARIANT_TRUE;
  if (!schema || name.empty() || FAILED(schema->HasTable(name, &exists)) || exists) return opened;
  return S_FALSE;
}

/// The field of the class that an attachment refers to, and the field that holds the reference.
struct Keys {
  String primary;
  IFieldPtr foreign;
  bool byGlobalId;
};

Keys KeysOf(ITable* table) {
  const String globalId = TextOf(IClassExPtr(table), &IClassEx::get_GlobalIDFieldName);
  const FieldOptions options{.nullable = false, .required = true};
  if (!globalId.empty()) {
    return {globalId, MakeField(c_fnAttachmentTableParentGlobalId, qeltFieldTypeGUID, options),
            true};
  }
  const bool has64BitIds = FlagOf(IDatasetImplPtr(table), &IDatasetImpl::get_HasOID64);
  return {TextOf(table, &IClass::get_OIDFieldName),
          MakeField(c_fnAttachmentTableParentObjectId,
                    has64BitIds ? qeltFieldTypeBigInteger : qeltFieldTypeInteger, options),
          false};
}

IFieldsPtr MakeAttachmentFields(const Keys& keys) {
  std::vector<IFieldPtr> fields = {
      MakeOIDField(c_fnAttachmentTableID),
      keys.foreign,
      MakeField(c_fnAttachmentTableContentType, qeltFieldTypeString,
                {.length = 150, .required = true}),
      MakeField(c_fnAttachmentTableName, qeltFieldTypeString, {.length = 250, .required = true}),
      MakeField(c_fnAttachmentTableSize, qeltFieldTypeInteger, {.required = true}),
      MakeField(c_fnAttachmentTableData, qeltFieldTypeBlob, {.required = true})};
  if (keys.byGlobalId) {
    fields.push_back(MakeField(c_fnAttachmentTableGlobalId, qeltFieldTypeGlobalID,
                               {.nullable = false, .editable = false, .required = true}));
  }
  return MakeFields(fields);
}

/// What an upgraded attachment table has besides.
std::vector<IFieldPtr> MakeDetailFields() {
  return {MakeField(c_fnAttachmentTableKeywords, qeltFieldTypeString, {.length = 250}),
          MakeField(c_fnAttachmentTableExifInfo, qeltFieldTypeBlob)};
}

HRESULT Relate(ITable* table, ITable* attachments, const Keys& keys) {
  const IWorkspacePtr workspace = WorkspaceOf(table);
  const ICatalogWorkspaceImplPtr creator(workspace);
  if (!creator) return kErrorAttachmentsNotSupported;
  BString rootPath;
  RETURN_IF_FAILED(KivCatalogUtil::GetRootFolderPath(workspace, &rootPath));

  const String tableName = NameOf(IDatasetPtr(table));
  const String name = tableName + kRelationshipSuffix;
  IDERelationshipClassEx2Ptr element;
  KivCoreUtil::DERelationshipClassFromArgumentList(
      rootPath, name, tableName, NameOf(IDatasetPtr(attachments)), u"attachments", u"belongs to",
      qeltRelCardinalityOneToMany, qeltRelNotificationNone, /*isComposite=*/VARIANT_TRUE,
      /*isAttributed=*/VARIANT_FALSE, /*isAttachment=*/VARIANT_TRUE, nullptr, keys.primary, {},
      NameOf(keys.foreign), {}, &element);
  if (!element) return E_OUTOFMEMORY;
  IRelationshipClassPtr relationship;
  return creator->CreateRelationshipClassFromElement(IDataElementPtr(element), name, VARIANT_TRUE,
                                                     GUID{}, &relationship);
}

class AttachmentManager final
    : public Implements<IAttachmentManager, IAttachmentManagerImpl, IAttachmentManagerUpgrade> {
 public:
  HRESULT BindToTable(ITable* table) override {
    workspace_ = WorkspaceOf(table);
    classId_ = ValueOf(IObjectClassPtr(table), &IObjectClass::get_ObjectClassID, -1);
    return workspace_ && classId_ >= 0 ? S_OK : E_INVALIDARG;
  }

  HRESULT get_AttachmentTable(ITable** attachments) override {
    RETURN_IF_FAILED(ClearOut(attachments));
    ITablePtr table;
    RETURN_IF_FAILED(OpenBoundTable(&table));
    return FindAttachmentTable(table, attachments);
  }

  HRESULT get_AttachmentRelationshipClass(IRelationshipClass** relationshipClass) override {
    RETURN_IF_FAILED(ClearOut(relationshipClass));
    ITablePtr table;
    RETURN_IF_FAILED(OpenBoundTable(&table));
    return FindRelationship(table, relationshipClass);
  }

  HRESULT AddAttachmentsToTable(ITable* table) override {
    const IFeatureWorkspacePtr workspace(WorkspaceOf(table));
    if (!workspace) return E_INVALIDARG;
    const Keys keys = KeysOf(table);
    if (keys.primary.empty()) return kErrorTableNoObjectIdField;

    // The table and its relationship class come together or not at all, in a caller's transaction
    // too: a process that dies between them leaves no table that would refuse the next try.
    const String name = NameOf(IDatasetPtr(table)) + kTableSuffix;
    bool created = false;
    const HRESULT made = AsOneStep(workspace, [&]() -> HRESULT {
      ITablePtr attachments;
      RETURN_IF_FAILED(workspace->CreateTable(name, MakeAttachmentFields(keys),
                                              MakeUID(kObjectClass), nullptr, {}, &attachments));
      created = true;
      return Relate(table, attachments, keys);
    });
    // A workspace that could not take the step back still has the table, which goes again. The
    // failure keeps its own description.
    if (FAILED(made) && created) {
      IErrorInfoPtr why;
      GetErrorInfo(0, &why);
      ITablePtr left;
      if (SUCCEEDED(workspace->OpenTable(name, &left)) && left) IDatasetPtr(left)->Delete();
      SetErrorInfo(0, why);
    }
    return made;
  }

  // The relationship class and the table go together, or neither goes.
  HRESULT DeleteAttachmentsOfTable(ITable* table) override {
    IRelationshipClassPtr relationship;
    RETURN_IF_FAILED(FindRelationship(table, &relationship));
    IDatasetPtr attachments;
    RETURN_IF_FAILED(GetAttachmentDataset(*relationship, &attachments));
    const IDatasetPtr relationshipDataset(relationship);
    if (!relationshipDataset) return E_NOINTERFACE;

    // A step of a caller's transaction, too, so that its commit keeps both or neither.
    return AsOneStep(WorkspaceOf(table), [&] {
      RETURN_IF_FAILED(relationshipDataset->Delete());
      return attachments ? attachments->Delete() : S_OK;
    });
  }

  HRESULT Upgrade() override { return SetHasDetails(true); }
  HRESULT Downgrade() override { return SetHasDetails(false); }

 private:
  HRESULT OpenBoundTable(ITable** table) const {
    const IFeatureWorkspacePtr tables(workspace_);
    if (!tables) return E_UNEXPECTED;
    BString name;
    const HRESULT found = FdaCoreUtil::GetObjectClassName(workspace_, classId_, &name);
    if (found != S_OK) return FAILED(found) ? found : kErrorTableNotFound;
    return tables->OpenTable(name, table);
  }

  HRESULT SetHasDetails(bool hasDetails) {
    ITablePtr attachments;
    RETURN_IF_FAILED(get_AttachmentTable(&attachments));
    const IAttachmentsTableImplPtr definition(attachments);
    if (!definition) return E_NOINTERFACE;
    for (const IFieldPtr& detail : MakeDetailFields()) {
      const IFieldPtr present =
          FieldNamed(ObjectOf(attachments, &IClass::get_Fields), NameOf(detail));
      if (hasDetails && !present) RETURN_IF_FAILED(attachments->AddField(detail));
      if (!hasDetails && present) RETURN_IF_FAILED(attachments->DeleteField(present));
    }
    return hasDetails ? definition->UpgradeAttachmentsTableDefinition()
                      : definition->DowngradeAttachmentsTableDefinition();
  }

  // The class holds its manager, which therefore knows it only by its id.
  IWorkspacePtr workspace_;
  int32_t classId_ = -1;
};

const auto kRegistered = RegisterClass<AttachmentManager>(kAttachmentManagerClass);

}  // namespace
}  // namespace morvath
