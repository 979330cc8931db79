#include "morvath/catalog/per_kind/relationships/relationship_keys.h"

#include <algorithm>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KivCoreUtil {
namespace {

String PrimaryKeyOf(IObjectClass* objectClass, TextView given) {
  return given.empty() ? TextOf(objectClass, &IClass::get_OIDFieldName) : String(given);
}

String ForeignKeyTo(IObjectClass* objectClass, ISQLSyntax& syntax, TextView primaryKey,
                    TextView given) {
  if (!given.empty()) return given;
  BString table;
  syntax.ParseTableName(NameOf(IDatasetPtr(objectClass)), nullptr, nullptr, &table);
  return ToUpper(table + u"_" + primaryKey);
}

bool HasField(IObjectClass* objectClass, TextView name) {
  int32_t index = -1;
  return objectClass && !name.empty() && SUCCEEDED(objectClass->FindField(name, &index)) &&
         index >= 0;
}

int32_t IdOf(IObjectClass* objectClass) {
  return ValueOf(objectClass, &IObjectClass::get_ObjectClassID, -1);
}

bool IsComposite(IRelationshipClass* relationshipClass) {
  return FlagOf(relationshipClass, &IRelationshipClass::get_IsComposite);
}

bool HasWideIds(IObjectClass* objectClass) {
  return FlagOf(IClassImplPtr(objectClass), &IClassImpl::get_HasOID64);
}

/// Whether a relationship class between the two, in either direction, clashes with a new one.
HRESULT FindClashBetween(IObjectClass* origin, IObjectClass* destination, bool isComposite,
                         bool& clashes) {
  IEnumRelationshipClassPtr existing;
  RETURN_IF_FAILED(origin->get_RelationshipClasses(qeltRelRoleAny, &existing));
  return ForEach(existing, [&](IRelationshipClass* other) -> HRESULT {
    IObjectClassPtr from, to;
    RETURN_IF_FAILED(other->get_OriginClass(&from));
    RETURN_IF_FAILED(other->get_DestinationClass(&to));
    const bool joinsTheSame =
        std::minmax({IdOf(from), IdOf(to)}) == std::minmax({IdOf(origin), IdOf(destination)});
    clashes = joinsTheSame && (isComposite || IsComposite(other));
    return clashes ? kStopLoop : S_OK;
  });
}

HRESULT FindCompositeOwner(IObjectClass* destination, bool& isOwned) {
  IEnumRelationshipClassPtr existing;
  RETURN_IF_FAILED(destination->get_RelationshipClasses(qeltRelRoleDestination, &existing));
  return ForEach(existing, [&](IRelationshipClass* other) { isOwned |= IsComposite(other); });
}

}  // namespace

HRESULT GetFieldType(ITable* table, TextView fieldName, qeltFieldType* type) {
  RETURN_IF_FAILED(Answer(type, qeltFieldTypeUnknown));
  if (!table) return E_INVALIDARG;
  IFieldsPtr fields;
  RETURN_IF_FAILED(table->get_Fields(&fields));
  const IFieldPtr field = FieldNamed(fields, fieldName);
  return field ? field->get_Type(type) : kErrorFieldNotFound;
}

HRESULT GetRelClassKeyNames(IWorkspace* workspace, IObjectClass* origin, IObjectClass* destination,
                            TextView originPrimaryKey, TextView destinationPrimaryKey,
                            TextView originForeignKey, TextView destinationForeignKey,
                            BSTR* settledOriginPrimaryKey, BSTR* settledDestinationPrimaryKey,
                            BSTR* settledOriginForeignKey, BSTR* settledDestinationForeignKey) {
  RETURN_IF_FAILED(ClearOut(settledOriginPrimaryKey, settledDestinationPrimaryKey,
                            settledOriginForeignKey, settledDestinationForeignKey));
  if (!origin || !destination) return E_INVALIDARG;
  const String originKey = PrimaryKeyOf(origin, originPrimaryKey);
  const String destinationKey = PrimaryKeyOf(destination, destinationPrimaryKey);
  if (originKey.empty() || destinationKey.empty()) return E_FAIL;

  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_NOINTERFACE;
  const String toOrigin = ForeignKeyTo(origin, *syntax, originKey, originForeignKey);
  const String toDestination =
      ForeignKeyTo(destination, *syntax, destinationKey, destinationForeignKey);
  if (EqualsNoCase(toOrigin, toDestination)) return kErrorDuplicateKeyField;

  Answer(settledOriginPrimaryKey, originKey);
  Answer(settledDestinationPrimaryKey, destinationKey);
  Answer(settledOriginForeignKey, toOrigin);
  return Answer(settledDestinationForeignKey, toDestination);
}

HRESULT VerifyKeysExistAsFields(IObjectClass* origin, IObjectClass* destination,
                                TextView originPrimaryKey, TextView destinationPrimaryKey,
                                TextView originForeignKey, qeltRelCardinality cardinality,
                                VARIANT_BOOL isAttributed, bool& exist) {
  const bool hasOwnTable = isAttributed || cardinality == qeltRelCardinalityManyToMany;
  exist = HasField(origin, originPrimaryKey) &&
          (hasOwnTable || HasField(destination, originForeignKey)) &&
          HasField(destination, destinationPrimaryKey);
  return exist ? S_OK : S_FALSE;
}

HRESULT IsCompatibleRelationship(IWorkspace*, IObjectClass* origin, IObjectClass* destination,
                                 VARIANT_BOOL isComposite, qeltFieldType primaryKeyType,
                                 qeltFieldType foreignKeyType, VARIANT_BOOL* compatible) {
  RETURN_IF_FAILED(Answer(compatible, true));
  if (!origin || !destination) return E_INVALIDARG;
  bool clashes = false;
  RETURN_IF_FAILED(FindClashBetween(origin, destination, isComposite, clashes));
  if (!clashes && isComposite && foreignKeyType != qeltFieldTypeGUID) {
    RETURN_IF_FAILED(FindCompositeOwner(destination, clashes));
  }
  if (clashes) return Answer(compatible, false);

  if (primaryKeyType == qeltFieldTypeOID && HasWideIds(origin) != HasWideIds(destination)) {
    return FdaCoreUtil::ChainError(kErrorObjectIdWidthMismatch, ITable::kId);
  }
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
