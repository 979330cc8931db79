/*
 * Lifts and restores a table's id column registrations as a pair: Unregister records the column
 * names that Register later hands back, so both depend on the same held table and names.
 */
#include "morvath/replication/id_columns_registration.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/class_schema_edit.h"

namespace morvath::KIVReplicationUtil {

HRESULT AutoIDColumnsRegistration::Init(ITable* table) {
  if (!table) return E_POINTER;

  // Has to come before table_ is replaced, because Register works on the held table and its
  // recorded names. On a fresh guard table_ is null, so nothing is registered and S_OK comes back.
  RETURN_IF_FAILED(Register());  // of the table held before, if any
  table_ = table;
  return Unregister();
}

HRESULT AutoIDColumnsRegistration::Unregister() {
  objectIdField_ = TextOf(table_, &IClass::get_OIDFieldName);
  const IClassExPtr globalIds(table_);
  const bool hasGlobalIds = FlagOf(globalIds, &IClassEx::get_HasGlobalID);
  // An empty name tells Register to leave the global-id column alone.
  globalIdField_ = hasGlobalIds ? TextOf(globalIds, &IClassEx::get_GlobalIDFieldName) : String();

  if (const IOIDColumnRegistrationPtr objectId{table_})
    RETURN_IF_FAILED(objectId->UnregisterOIDColumn(objectIdField_));
  const IGlobalIDColumnRegistrationPtr globalId(table_);
  return globalId && hasGlobalIds ? globalId->UnregisterGlobalIDColumn(globalIdField_) : S_OK;
}

HRESULT AutoIDColumnsRegistration::Register() {
  if (const IOIDColumnRegistrationPtr objectId{table_})
    RETURN_IF_FAILED(objectId->RegisterOIDColumn(objectIdField_, {}));
  const IGlobalIDColumnRegistrationPtr globalId(table_);
  return globalId && !globalIdField_.empty() ? globalId->RegisterGlobalIDColumn(globalIdField_)
                                             : S_OK;
}

}  // namespace morvath::KIVReplicationUtil
