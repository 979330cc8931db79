// Creating relationship classes, and the pieces that a storage module needs to make one.

#include "morvath/catalog/elements/element_builders.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_paths.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/catalog/per_kind/relationships/relationship_records.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/objectclass/schema/own_lock.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/workspace/fdb_workspace.h"
#include "morvath/workspace/schema/deletable_items.h"
#include "morvath/workspace/schema/exclusive_lock.h"

namespace morvath {
namespace {

// Gives an empty string for an object that is no dataset, so callers need no null test.
String NameOf(IObjectClass* objectClass) {
  BString name;
  if (const IDatasetPtr dataset{objectClass}) dataset->get_Name(&name);
  return String(name);
}

// A failed call leaves the text empty, and the result is then an empty field name.
String OidFieldOf(IObjectClass* objectClass) {
  BString name;
  objectClass->get_OIDFieldName(&name);
  return String(name);
}

// Answers false also when the class lacks IClassImpl or the call fails, so a class counts as
// having 32-bit ids unless it says otherwise.
bool HasOid64(IObjectClass* objectClass) {
  const IClassImplPtr internals(objectClass);
  VARIANT_BOOL wide = VARIANT_FALSE;
  return internals && SUCCEEDED(internals->get_HasOID64(&wide)) && wide;
}

/// The only name in the list; E_FAIL unless there is exactly one.
HRESULT OnlyName(IStringArray* names, BString& name) {
  // A null list, an unreadable count, no name and two names all fail alike, because a relationship
  // class has one class at each end.
  int32_t count = 0;
  if (!names || FAILED(names->get_Count(&count)) || count != 1) return E_FAIL;
  return names->get_Element(0, &name);
}

// The related class is the origin of the link and the relationship class its destination, at both
// ends of the relationship. WriteRelationshipInCatalog therefore calls this once for each class
// with the same item id.
HRESULT LinkToClass(ICatalogSearch& search, ICatalogEdit& edit, TextView className,
                    const GUID& relationshipClassItem) {
  ICatalogItemPtr classItem;
  RETURN_IF_FAILED(search.GetItemByName(kAbstractTableItemType, className, &classItem));
  // A lookup may succeed without giving an item, so the pointer is tested apart from the result.
  if (!classItem) return kErrorItemNotFound;
  GUID classId{};
  RETURN_IF_FAILED(classItem->get_UUID(&classId));
  ICatalogItemRelationshipPtr link, stored;
  RETURN_IF_FAILED(CreateObject(kCatalogItemRelationshipClass, &link));
  RETURN_IF_FAILED(link->put_Type(kDatasetsRelatedThroughRelationship));
  RETURN_IF_FAILED(link->put_OriginID(classId));
  RETURN_IF_FAILED(link->put_DestinationID(relationshipClassItem));
  // `stored` receives the relationship as the catalog hands it back; nothing here uses it further.
  return edit.AddRelationship(link, &stored);
}

}  // namespace

HRESULT FdbWorkspace::CreateRelationshipClass(
    TextView name, IObjectClass* originClass, IObjectClass* destinationClass, TextView forwardLabel,
    TextView backwardLabel, qeltRelCardinality cardinality, qeltRelNotification notification,
    VARIANT_BOOL isComposite, VARIANT_BOOL isAttributed, IFields* attributes,
    TextView originPrimaryKey, TextView destinationPrimaryKey, TextView originForeignKey,
    TextView destinationForeignKey, IRelationshipClass** relationshipClass) {
  // Cleared before the arguments are checked, so that no early return leaves an old pointer with
  // the caller.
  RETURN_IF_FAILED(ClearOut(relationshipClass));
  if (!originClass || !destinationClass) return E_INVALIDARG;
  if (name.find(u' ') != TextView::npos) return kErrorInvalidName;

  BString qualified;
  // Qualifying is a best effort: its result is ignored, and the name as given is used when no
  // qualified one comes back.
  if (const IWorkspaceSchemaImplPtr schema{this}) schema->GetFullyQualifiedName(name, &qualified);
  if (qualified.empty()) qualified = BString(name);
  BString rootPath;
  RETURN_IF_FAILED(KivCatalogUtil::GetRootFolderPath(this, &rootPath));

  // An empty primary key means the class's object id field. With an id field `OBJECTID` and no key
  // given, `originPrimary` becomes `OBJECTID`. The foreign keys get no such default and are passed
  // on as they are.
  const String originPrimary =
      originPrimaryKey.empty() ? OidFieldOf(originClass) : String(originPrimaryKey);
  const String destinationPrimary =
      destinationPrimaryKey.empty() ? OidFieldOf(destinationClass) : String(destinationPrimaryKey);
  IDERelationshipClassEx2Ptr element;
  KivCoreUtil::DERelationshipClassFromArgumentList(
      rootPath, qualified, NameOf(originClass), NameOf(destinationClass), forwardLabel,
      backwardLabel, cardinality, notification, isComposite, isAttributed, VARIANT_FALSE,
      attributes, originPrimary, destinationPrimary, originForeignKey, destinationForeignKey,
      &element);
  // The builder's outcome is judged by the element alone, so this test is what stops a failed
  // build.
  if (!element) return E_FAIL;

  // Another interface of this same workspace, which does the actual creation from the element.
  const ICatalogWorkspaceImplPtr storage(this);
  if (!storage) return E_NOINTERFACE;
  return storage->CreateRelationshipClassFromElement(IDataElementPtr(element), qualified,
                                                     VARIANT_TRUE, GUID{}, relationshipClass);
}

// Refuses a name already taken, adds the item, then links it to its two classes. The order
// matters, since the links need the id of the new item.
HRESULT FdbWorkspace::WriteRelationshipInCatalog(IDERelationshipClassEx* element, TextView name,
                                                 VARIANT_BOOL visible, const GUID& parentId) {
  if (!element) return E_POINTER;
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(this, &search));
  const ICatalogEditPtr edit(search);
  if (!edit) return E_UNEXPECTED;

  ICatalogItemPtr existing;
  const HRESULT found = search->GetItemByName(kRelationshipClassItemType, name, &existing);
  // kErrorItemNotFound is the answer hoped for, as it means that the name is free. Another failure
  // says nothing about the name, so it ends the call.
  if (FAILED(found) && found != kErrorItemNotFound) return found;
  if (SUCCEEDED(found) && existing) {
    return FdaCoreUtil::ChainError(kErrorDatasetAlreadyExists, IFeatureWorkspace::kId);
  }

  ICatalogItemPtr item;
  RETURN_IF_FAILED(KivCatalogUtil::AddDataElementToCatalog(this, IDataElementPtr(element), name,
                                                           visible, parentId, &item));
  if (!item) return E_FAIL;
  BString originName, destinationName;
  IStringArrayPtr names;
  RETURN_IF_FAILED(element->get_OriginClassNames(&names));
  RETURN_IF_FAILED(OnlyName(names, originName));
  // Lets go of the origin list before the pointer is used to receive the destination list.
  names = nullptr;
  RETURN_IF_FAILED(element->get_DestinationClassNames(&names));
  RETURN_IF_FAILED(OnlyName(names, destinationName));

  GUID id{};
  // The links refer to items by id and not by name, so the id is read from the item that the
  // catalog gave back.
  RETURN_IF_FAILED(item->get_UUID(&id));
  RETURN_IF_FAILED(LinkToClass(*search, *edit, originName, id));
  return LinkToClass(*search, *edit, destinationName, id);
}

// Builds the field from a copy of the key, so that properties not set below, such as the length of
// a text key, follow the key and its values fit.
HRESULT FdbWorkspace::CreateRelForeignKeyField(IObjectClass* keyClass, TextView keyField,
                                               TextView foreignKeyName, IField** field) {
  RETURN_IF_FAILED(ClearOut(field));
  if (!keyClass) return E_POINTER;
  IFieldsPtr fields;
  RETURN_IF_FAILED(keyClass->get_Fields(&fields));
  int32_t index = -1;
  RETURN_IF_FAILED(fields->FindField(keyField, &index));
  // A key that the class lacks can give no foreign key.
  if (index < 0) return kErrorFieldNotFound;
  IFieldPtr key;
  RETURN_IF_FAILED(fields->get_Field(index, &key));
  IFieldEditPtr copy;
  // The edits below must not reach the field that belongs to `keyClass`, hence a clone.
  RETURN_IF_FAILED(CloneObject(key, &copy));
  if (!copy) return E_FAIL;

  qeltFieldType type = qeltFieldTypeUnknown;
  RETURN_IF_FAILED(key->get_Type(&type));
  // An id type marks a column whose values the database makes itself, while a foreign key stores
  // values made elsewhere and may repeat them. So an object id becomes a plain integer, of 64 bits
  // when the class's ids are that wide, and a global id becomes a GUID. Other types, such as text,
  // are kept.
  if (type == qeltFieldTypeOID) {
    type = HasOid64(keyClass) ? qeltFieldTypeBigInteger : qeltFieldTypeInteger;
  } else if (type == qeltFieldTypeGlobalID) {
    type = qeltFieldTypeGUID;
  }
  RETURN_IF_FAILED(copy->put_Name(foreignKeyName));
  // The alias is replaced too, or the copy would still show that of the key.
  RETURN_IF_FAILED(copy->put_AliasName(foreignKeyName));
  RETURN_IF_FAILED(copy->put_Type(type));
  // The copied key may be required and not editable, as id fields are. These three settings make
  // the foreign key an ordinary column that can be empty, filled in and removed.
  RETURN_IF_FAILED(copy->put_IsNullable(VARIANT_TRUE));
  RETURN_IF_FAILED(copy->put_Editable(VARIANT_TRUE));
  RETURN_IF_FAILED(copy->put_Required(VARIANT_FALSE));
  return Answer(field, IFieldPtr(copy));
}

// Puts together the columns of the relationship table: the attributes first, then the foreign keys
// they lack, then an object id field if there is none yet.
HRESULT FdbWorkspace::CreateRelationshipTableFieldSet(
    IObjectClass* originClass, IObjectClass* destinationClass, IFields* attributes,
    TextView originPrimaryKey, TextView destinationPrimaryKey, TextView originForeignKey,
    TextView destinationForeignKey, IFields** fields) {
  RETURN_IF_FAILED(ClearOut(fields));
  if (!originClass || !destinationClass) return E_POINTER;
  IFieldsEditPtr set;
  if (attributes) {
    // Works on a clone, so that the fields added below do not appear in the caller's own list.
    RETURN_IF_FAILED(CloneObject(attributes, &set));
  } else {
    set = MakeFields();
  }
  if (!set) return E_FAIL;

  const auto addForeignKey = [&](IObjectClass* keyClass, TextView key,
                                 TextView foreignKey) -> HRESULT {
    int32_t index = -1;
    // Looks in the set as it stands now, so a field added by the first call counts for the second.
    // If both foreign keys are named `ROAD_ID`, the origin's call adds the field and the
    // destination's call finds it and adds nothing.
    RETURN_IF_FAILED(set->FindField(foreignKey, &index));
    if (index >= 0) return S_OK;  // the attributes have it already
    IFieldPtr field;
    RETURN_IF_FAILED(CreateRelForeignKeyField(keyClass, key, foreignKey, &field));
    return set->AddField(field);
  };
  RETURN_IF_FAILED(addForeignKey(originClass, originPrimaryKey, originForeignKey));
  RETURN_IF_FAILED(addForeignKey(destinationClass, destinationPrimaryKey, destinationForeignKey));

  IFieldEditPtr oid;
  int32_t count = 0;
  // Counted after the foreign keys went in. They cannot be mistaken for the id field, because
  // CreateRelForeignKeyField never gives a field the object id type.
  RETURN_IF_FAILED(set->get_FieldCount(&count));
  // Stops at the first object id field, which the attributes may have brought along.
  for (int32_t i = 0; i < count && !oid; ++i) {
    IFieldPtr field;
    RETURN_IF_FAILED(set->get_Field(i, &field));
    qeltFieldType type = qeltFieldTypeUnknown;
    RETURN_IF_FAILED(field->get_Type(&type));
    if (type == qeltFieldTypeOID) oid = IFieldEditPtr(field);
  }
  if (!oid) {
    oid = MakeOIDField(u"RID");
    RETURN_IF_FAILED(set->AddField(IFieldPtr(oid)));
  }
  // Eight bytes hold a 64-bit id. This applies to an id field from the attributes as well as to a
  // new `RID`.
  if (HasOid64(originClass) && oid) RETURN_IF_FAILED(oid->put_Length(8));
  return Answer(fields, IFieldsPtr(set));
}

// Reports through `attributed` whether there is a table to drop, and through `found` whether there
// was anything to delete. It leaves the table itself to the caller.
HRESULT FdbWorkspace::DeleteRelationshipClassRecords(TextView name, bool& attributed, bool& found) {
  attributed = false;
  // The branch for the older tables does not touch `found`, so it reports true there; the catalog
  // branch alone can turn it to false.
  found = true;
  if (!KivCatalogUtil::IsCatalogSchema(static_cast<IWorkspace*>(this))) {
    return KivCoreUtil::DeleteRelationshipClassMetadata(this, name, attributed);
  }
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(this, &search));
  const ICatalogEditPtr edit(search);
  if (!edit) return E_UNEXPECTED;
  ICatalogItemPtr item;
  IUnknownPtr definition;
  const HRESULT looked =
      FindDeletableItem(*search, kRelationshipClassItemType, name, item, &definition);
  RETURN_IF_FAILED(looked);
  // S_FALSE means that there is no such item, and it passes the failure test above. A missing item
  // is not an error, so the caller gets S_OK with `found` false.
  if (looked == S_FALSE) {
    found = false;
    return S_OK;
  }
  VARIANT_BOOL isAttributed = VARIANT_FALSE;
  // A definition without this interface leaves the class counted as simple, and the caller then
  // drops no table.
  if (const IDERelationshipClassExPtr element{definition}) {
    RETURN_IF_FAILED(element->get_IsAttributed(&isAttributed));
  }
  // VARIANT_TRUE is -1, so the flag is compared with 0 and not with 1.
  attributed = isAttributed != 0;
  GUID id{};
  RETURN_IF_FAILED(item->get_UUID(&id));
  return edit->DeleteItem(id);
}

HRESULT FdbWorkspace::DeleteRelationshipClassByName(TextView name) {
  // The table of an attributed class that an edit session edits, or has written, is still needed
  // by the session's undo, redo and save; a simple class keeps no table of its own. So it goes
  // also when it is deleted with a class related through it.
  IRelationshipClassPtr edited;
  // The tests run from left to right: `edited` is read after FindRelationshipClass has answered
  // S_OK, and is not looked at otherwise.
  if (EditSessionUsesTable(name) ||
      (FindRelationshipClass(name, &edited) == S_OK &&
       FlagOf(edited, &IRelationshipClass::get_IsAttributed) &&
       FlagOf(IDatasetEditPtr(edited), &IDatasetEdit::IsBeingEdited))) {
    return FdaCoreUtil::ChainError(kErrorNotAllowedWhileEditing, IFeatureWorkspaceManageImpl::kId);
  }
  // The table of an attributed class, which another connection may be using, must be able to go
  // with the records.
  ExclusiveLock lock(*this);
  // Taken before the transaction starts, so a class in use elsewhere fails the call with nothing
  // to roll back.
  RETURN_IF_FAILED(lock.Take(name));
  const ITransactionsPtr transactions(this);
  // A workspace without ITransactions gives S_FALSE, which is treated as a transaction that is not
  // this method's own.
  const HRESULT start = transactions ? transactions->StartTransaction() : S_FALSE;
  RETURN_IF_FAILED(start);
  // Just S_OK makes the transaction this method's to end. After another success code both the
  // commit and the abort are left out, and `abort` merely returns the failure.
  const bool owned = start == S_OK;
  const auto abort = [&](HRESULT failure) {
    if (owned) transactions->AbortTransaction();
    return failure;
  };

  bool attributed = false;
  bool found = true;
  // `attributed` and `found` are filled here and steer the rest: the first decides about the
  // table, the second about the open object and the locks.
  if (const HRESULT deleted = DeleteRelationshipClassRecords(name, attributed, found);
      FAILED(deleted)) {
    return abort(deleted);
  }
  // The table goes inside the transaction, so that a rollback brings it back with the records.
  if (found && attributed) DeleteDBMStable(name);
  // A commit that fails has stored nothing, and says so; the open class then stays registered.
  if (owned) {
    // Committed before the objects in memory are touched, because a rollback would restore the
    // records but not a retired object.
    if (const HRESULT committed = transactions->CommitTransaction(); FAILED(committed)) {
      return abort(committed);
    }
  }
  // When no item was found there is nothing to retire or unregister, and the method still ends
  // with S_OK.
  if (found) {
    // An open object of the class is retired, so that the classes it relates stop using it.
    IRelationshipClassPtr open;
    // The lookup goes by name, so it comes before the name is unregistered below. No open object
    // is a normal case, and the name is unregistered all the same.
    if (FindRelationshipClass(name, &open) == S_OK && open) {
      // The table of an attributed class holds a lock on the class's name.
      GiveUpOwnLockUntilRollback(open);
      if (const IDatasetImplPtr retired{open}) retired->DeleteInMemoryInstance();
    }
    UnregisterRelationshipClass(name);
    // Nothing that this connection held on the name keeps another from a dataset made again
    // under it, as after the class's own deletion.
    lock.Release();
    // Comes after the guard has let go of its own lock, so that what is left on the name is
    // dropped last.
    ForgetSchemaLocks(name);
  }
  return S_OK;
}

}  // namespace morvath
