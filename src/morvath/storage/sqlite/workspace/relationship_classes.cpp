// Relationship classes: opening each as its kind, and creating them from their data elements.

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/relationships/relationship_records.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/errors/not_built_yet.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/relationships/attributed_relationship_class.h"
#include "morvath/storage/sqlite/relationships/simple_relationship_class.h"
#include "morvath/storage/sqlite/schema/column.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {
namespace {

// The one error for a relationship class that isn't there, whether the item catalog or the older
// tables were searched.
HRESULT NotFound(TextView name) {
  return FdaCoreUtil::ChainError(kErrorDatasetNotFound, IFeatureWorkspace::kId,
                                 KivCoreUtil::GetUnQualifiedNameForServer(name));
}

/// Whether the relationships are rows of a table of their own.
bool KeepsRowsInTable(VARIANT_BOOL isAttributed, qeltRelCardinality cardinality) {
  // A many-to-many relationship needs rows of its own, as one key column can't hold several
  // partners. A one-to-many class without attributes keeps its relationships in the destination's
  // foreign key and needs no table.
  return isAttributed || cardinality == qeltRelCardinalityManyToMany;
}

// An element lists its classes in an array, of which the first is used. A missing or empty list is
// a bad argument.
HRESULT FirstName(IStringArray* names, BString& name) {
  int32_t count = 0;
  if (!names || FAILED(names->get_Count(&count)) || count < 1) return E_INVALIDARG;
  return names->get_Element(0, &name);
}

// A field that isn't there is reported by a negative index and not by a failure, so the index is
// checked as well.
HRESULT RequireField(IObjectClass* objectClass, TextView field) {
  int32_t index = -1;
  RETURN_IF_FAILED(objectClass->FindField(field, &index));
  if (index >= 0) return S_OK;
  return FdaCoreUtil::ChainError(kErrorFieldNotFound, IFeatureWorkspace::kId,
                                 KivCoreUtil::GetUnQualifiedNameForServer(field));
}

/// The stored relationship class names its classes by their ids, or by their items in the catalog,
/// and so only registered classes can be related.
HRESULT RequireRegistered(IObjectClass* objectClass, TextView name) {
  // A table opened without a class record keeps a negative id.
  int32_t id = -1;
  RETURN_IF_FAILED(objectClass->get_ObjectClassID(&id));
  if (id >= 0) return S_OK;
  return FdaCoreUtil::ChainError(
      E_INVALIDARG, IFeatureWorkspace::kId,
      Format(u"%s is not registered as an object class, and only object classes can be related.",
             KivCoreUtil::GetUnQualifiedNameForServer(name)));
}

}  // namespace

// Gives the object that is already open under the name, or finds out from the stored record which
// kind of class it is and makes that. The new object is registered, so that the next opening finds
// it.
HRESULT SqliteWorkspace::OpenRelationshipClass(TextView name,
                                               IRelationshipClass** relationshipClass) {
  RETURN_IF_FAILED(ClearOut(relationshipClass));
  if (name.empty()) return E_INVALIDARG;
  const String bareName = BareName(name);
  IRelationshipClassPtr open;
  // A lookup that fails is treated like one that finds nothing, and the class is then read from
  // storage.
  if (FindRelationshipClass(bareName, &open) == S_OK && open) {
    return Answer(relationshipClass, open);
  }

  // Stays null without the item catalog; the class is then made from its stored name alone.
  ICatalogItemPtr item;
  String storedName;
  VARIANT_BOOL isAttributed = VARIANT_FALSE;
  qeltRelCardinality cardinality = qeltRelCardinalityOneToMany;
  if (FlagOf(this, &SqliteWorkspace::get_CatalogSchemaSupported)) {
    ICatalogSearchPtr search;
    RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(this, &search));
    const HRESULT found = search->GetItemByName(kRelationshipClassItemType, bareName, &item);
    // A missing item can show as an error or as success without an item, and both become the same
    // answer. Other failures are passed on below.
    if (found == kErrorItemNotFound || (SUCCEEDED(found) && !item)) return NotFound(bareName);
    RETURN_IF_FAILED(found);
    IDERelationshipClassPtr definition;
    RETURN_IF_FAILED(KivCatalogUtil::ReadDefinition(item, &definition));
    // These two values are all that is needed here, as they decide which kind of object is made.
    RETURN_IF_FAILED(definition->get_IsAttributed(&isAttributed));
    RETURN_IF_FAILED(definition->get_Cardinality(&cardinality));
    // From here on the stored name is used instead of the one asked for, so that the object is
    // registered under the name that the workspace keeps.
    storedName = TextOf(item, &ICatalogItem::get_Name);
  } else {
    BString stored;
    const HRESULT found =
        KivCoreUtil::GetKivObjectName(this, c_tnRelationshipClasses, bareName, &stored);
    RETURN_IF_FAILED(found);
    // S_FALSE is no failure and passes the check above, so it has to be caught here.
    if (found == S_FALSE) return NotFound(bareName);
    storedName = String(stored);
    RETURN_IF_FAILED(
        KivCoreUtil::ReadRelationshipClassesRecord(this, storedName, &cardinality, &isAttributed));
  }

  IRelationshipClassPtr made;
  RETURN_IF_FAILED(KeepsRowsInTable(isAttributed, cardinality)
                       ? MakeAttributedRelationshipClass(*this, storedName, item, &made)
                       : MakeSimpleRelationshipClass(*this, storedName, item, &made));
  // Registered only after it was made, so that a failed opening leaves nothing under the name.
  RETURN_IF_FAILED(RegisterRelationshipClass(storedName, made));
  RetireOnRollbackIfMadeMeanwhile(storedName, IDatasetPtr(made));
  return Answer(relationshipClass, made);
}

// Checks the element, its two classes and their keys first, then writes the table and the record
// and opens the class in one transaction, and tells the two classes of it last. What is refused
// before the transaction has changed nothing in the database.
HRESULT SqliteWorkspace::CreateRelationshipClassFromElement(
    IDataElement* element, TextView name, VARIANT_BOOL visible, const GUID& parentId,
    IRelationshipClass** relationshipClass) {
  RETURN_IF_FAILED(ClearOut(relationshipClass));
  if (!IDERelationshipClassExPtr(element) || name.empty()) return E_INVALIDARG;
  const String bareName = BareName(name);
  const bool inCatalog = FlagOf(this, &SqliteWorkspace::get_CatalogSchemaSupported);
  // Only the item catalog names a parent by its item; the older tables learn of a feature dataset
  // when the class is moved into it.
  if (parentId != GUID{} && !inCatalog) {
    return FdaCoreUtil::ChainError(kErrorRequiresCatalogSchema, IFeatureWorkspace::kId);
  }
  IDERelationshipClassExPtr definition;
  // PlaceElement writes a name and a path into the definition, which must not show in the caller's
  // element.
  RETURN_IF_FAILED(CloneObject(IDERelationshipClassExPtr(element), &definition));
  if (!definition) return E_INVALIDARG;
  if (inCatalog) RETURN_IF_FAILED(PlaceElement(IDataElementPtr(definition), bareName, parentId));

  BString originName, destinationName;
  IStringArrayPtr names;
  RETURN_IF_FAILED(definition->get_OriginClassNames(&names));
  RETURN_IF_FAILED(FirstName(names, originName));
  // Lets go of the origin's list before the pointer is filled again.
  names = nullptr;
  RETURN_IF_FAILED(definition->get_DestinationClassNames(&names));
  RETURN_IF_FAILED(FirstName(names, destinationName));
  ITablePtr originTable, destinationTable;
  // Both classes have to open, because their fields and ids are checked and used below.
  RETURN_IF_FAILED(OpenTable(originName, &originTable));
  RETURN_IF_FAILED(OpenTable(destinationName, &destinationTable));
  const IObjectClassPtr origin(originTable);
  const IObjectClassPtr destination(destinationTable);
  if (!origin || !destination) return E_INVALIDARG;
  RETURN_IF_FAILED(RequireRegistered(origin, originName));
  RETURN_IF_FAILED(RequireRegistered(destination, destinationName));

  VARIANT_BOOL isAttributed = VARIANT_FALSE, isComposite = VARIANT_FALSE;
  qeltRelCardinality cardinality = qeltRelCardinalityOneToMany;
  qeltRelNotification notification = qeltRelNotificationNone;
  RETURN_IF_FAILED(definition->get_IsAttributed(&isAttributed));
  RETURN_IF_FAILED(definition->get_IsComposite(&isComposite));
  RETURN_IF_FAILED(definition->get_Cardinality(&cardinality));
  RETURN_IF_FAILED(definition->get_Notification(&notification));
  const bool hasTable = KeepsRowsInTable(isAttributed, cardinality);
  // In a composite class each part belongs to one whole, which many-to-many would contradict.
  if (cardinality == qeltRelCardinalityManyToMany && isComposite) return E_INVALIDARG;

  String keys[4];  // origin primary, destination primary, origin foreign, destination foreign
  IArrayPtr originKeys, destinationKeys;
  RETURN_IF_FAILED(definition->get_OriginClassKeys(&originKeys));
  RETURN_IF_FAILED(definition->get_DestinationClassKeys(&destinationKeys));
  // Both lists go into the same four slots: the role of a key picks its slot, and not the list it
  // came in. A key left out leaves its slot empty.
  for (IArray* list : {originKeys.Get(), destinationKeys.Get()}) {
    RETURN_IF_FAILED(ForEachElement<IRelationshipClassKey>(list, [&](IRelationshipClassKey* key) {
      RelationshipKeyRole role{};
      RETURN_IF_FAILED(key->get_KeyRole(&role));
      const int slot = static_cast<int>(role);
      // A role outside the four slots is passed over, which also keeps the index within the array.
      if (slot >= 0 && slot < 4)
        keys[slot] = TextOf(key, &IRelationshipClassKey::get_ObjectKeyName);
      return S_OK;
    }));
  }
  // For one-to-many without attributes, a key PARCEL_ID of Parcels is slot 0 and is looked for in
  // the origin, and the matching field of Buildings is slot 2 and is looked for in the
  // destination.
  RETURN_IF_FAILED(RequireField(origin, keys[0]));
  // With a table, the destination is matched by its own primary key. The foreign keys in slots 2
  // and 3 then belong to the table and are looked for in neither class.
  if (hasTable) RETURN_IF_FAILED(RequireField(destination, keys[1]));
  if (!hasTable) RETURN_IF_FAILED(RequireField(destination, keys[2]));

  if (!inCatalog) {
    BString stored;
    const HRESULT taken =
        KivCoreUtil::GetKivObjectName(this, c_tnRelationshipClasses, bareName, &stored);
    RETURN_IF_FAILED(taken);
    // S_OK means that the name was found and so is taken; S_FALSE means that it is free.
    if (taken == S_OK) {
      return FdaCoreUtil::ChainError(kErrorDatasetAlreadyExists, IFeatureWorkspace::kId);
    }
  }

  // Opened before the records are committed, so that a class that can't be opened is not stored.
  IRelationshipClassPtr made;
  // The order matters: the table comes first, then the record that describes it, and last the
  // opening, which reads both back.
  RETURN_IF_FAILED(database_.Atomically([&]() -> HRESULT {
    if (hasTable) {
      IFieldsPtr fields;
      // The table gets the key fields and the attributes that the definition lists. A class
      // without a table skips all this, as its key is already in the destination.
      RETURN_IF_FAILED(CreateRelationshipTableFieldSet(
          origin, destination, ObjectOf(IDETablePtr(definition), &IDETable::get_Fields), keys[0],
          keys[1], keys[2], keys[3], &fields));
      Columns columns;
      RETURN_IF_FAILED(ColumnsOfFields(fields, columns));
      RETURN_IF_FAILED(tables_.Create(bareName, columns));
    }
    if (inCatalog) {
      RETURN_IF_FAILED(WriteRelationshipInCatalog(definition, bareName, visible, parentId));
    } else {
      // Both ids are known to be valid, since RequireRegistered refused classes without one.
      int32_t originId = -1, destinationId = -1, id = -1;
      RETURN_IF_FAILED(origin->get_ObjectClassID(&originId));
      RETURN_IF_FAILED(destination->get_ObjectClassID(&destinationId));
      RETURN_IF_FAILED(KivCoreUtil::WriteRelationshipClassesRecord(
          this, bareName, originId, destinationId,
          TextOf(definition, &IDERelationshipClass::get_ForwardPathLabel),
          TextOf(definition, &IDERelationshipClass::get_BackwardPathLabel), cardinality,
          notification, isComposite, isAttributed, keys[0], keys[1], keys[2], keys[3], -1, &id));
    }
    // The name was free, so an object still registered under it outlived its class, as one made
    // in a transaction that was rolled back does.
    UnregisterRelationshipClass(bareName);
    // Finds no open object, as the name was just unregistered, and so reads the new record and
    // registers the class made from it.
    return OpenRelationshipClass(bareName, &made);
  }));
  // The two classes are open already, and learn of the new class here rather than on opening.
  if (const IObjectClassImplPtr originSide{origin}) {
    // Comes after the transaction, so that neither class is left with a relationship class that
    // was rolled back. When a class is related to itself, it is told twice, once for each role.
    originSide->AddRelationshipClass(qeltRelRoleOrigin, made);
  }
  if (const IObjectClassImplPtr destinationSide{destination}) {
    destinationSide->AddRelationshipClass(qeltRelRoleDestination, made);
  }
  AnnounceCreated(IDatasetPtr(made));
  return Answer(relationshipClass, made);
}

HRESULT SqliteWorkspace::OpenRelationshipQuery(IRelationshipClass*, VARIANT_BOOL, IQueryFilter*,
                                               ISelectionSet*, TextView, ITable** table) {
  return NotBuiltYet(u"tables joined through relationship classes", table);
}

}  // namespace morvath::sqlite
