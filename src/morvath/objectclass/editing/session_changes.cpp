// What an edit session changed in the class, as its edit-session object tells it.

#include "morvath/model/errors/editing.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/fdb_class.h"

namespace morvath {
namespace {

/// The edit-session object's answers; it must give them while the class is edited.
HRESULT SessionChangesOf(const FdbClass& table, IEditSessionChanges** changes) {
  const ClassEditState& state = table.EditState();
  if (!state.beingEdited) return table.Refuse(kErrorNotEditing, IEditSessionChanges::kId);
  if (!state.session) return kErrorEditSessionUnavailable;
  *changes = IEditSessionChangesPtr(state.session).Detach();
  return *changes ? S_OK : E_NOINTERFACE;
}

}  // namespace

HRESULT FdbClass::GetChangedRowsFIDs(qeltEditDataChangesType type, VARIANT_BOOL inserts,
                                     VARIANT_BOOL updates, VARIANT_BOOL deletes,
                                     IPropertySet** idSets) {
  IEditSessionChangesPtr changes;
  RETURN_IF_FAILED(SessionChangesOf(*this, &changes));
  return changes->GetChangedRowsFIDs(type, inserts, updates, deletes, idSets);
}

HRESULT FdbClass::get_HasChanges(qeltEditDataChangesType type, VARIANT_BOOL* hasChanges) {
  IEditSessionChangesPtr changes;
  RETURN_IF_FAILED(SessionChangesOf(*this, &changes));
  return changes->get_HasChanges(type, hasChanges);
}

HRESULT FdbClass::GetReadonlyBaseTableRow(int64_t oid, ICursor** cursor, IRow** row) {
  IEditSessionChangesPtr changes;
  RETURN_IF_FAILED(SessionChangesOf(*this, &changes));
  return changes->GetReadonlyBaseTableRow(oid, cursor, row);
}

HRESULT FdbClass::SearchBaseTableUnPooled(IQueryFilter* filter, VARIANT_BOOL recycling,
                                          ICursor** cursor) {
  IEditSessionChangesPtr changes;
  RETURN_IF_FAILED(SessionChangesOf(*this, &changes));
  return changes->SearchBaseTableUnPooled(filter, recycling, cursor);
}

}  // namespace morvath
