/*
 * Decides which values of a row a write still has to store, and refuses a row that carries such a
 * value for a field its class no longer has. The refusal walks the row's own fields, looks up each
 * fetched one by name in the class, and asks HoldsValueToStore about those that are missing.
 */
#include "morvath/core/rows/given_values.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/rows/row_internals.h"

namespace morvath {

HRESULT HoldsValueToStore(IRow* row, int32_t index, bool& holds) {
  // A row that can't tell its changes counts as holding a value, so it is refused rather than
  // losing one silently.
  holds = true;
  if (const IRowFieldChangesPtr changes{row}) {
    VARIANT_BOOL changed = VARIANT_TRUE;
    RETURN_IF_FAILED(changes->get_FieldChanged(index, &changed));
    holds = changed != VARIANT_FALSE;
  }
  // The second question matters for changed fields alone: it tells whether a set write has stored
  // the change since.
  if (!holds) return S_OK;
  if (const IRowChangeStatePtr written{row}) {
    int32_t state = kFieldChanged;
    RETURN_IF_FAILED(written->get_FieldChangeState(index, &state));
    holds = state == kFieldChanged;
  }
  return S_OK;
}

HRESULT RefuseValueForFieldNotIn(IFields* own, IRow* row) {
  // Asked first of the row itself, which costs no query for an interface.
  if (ObjectOf(row, &IRow::get_Fields).Get() == own) return S_OK;
  const IFieldsPtr fields = ObjectOf(IRowBufferStatePtr(row), &IRowBufferState::get_RowFields);
  if (!fields || fields.Get() == own) return S_OK;
  const int32_t* map = nullptr;
  if (const IFieldsSubsetPtr subset{fields}) RETURN_IF_FAILED(subset->get_FieldMap(&map));
  const HRESULT checked = ForEachField(fields, [&](int32_t index, IField* field) -> HRESULT {
    // A field that was not fetched has no value record, so there is nothing to lose.
    if (map && map[index] == -1) return S_OK;
    const String name = NameOf(field);
    if (IndexOfField(own, name) >= 0) return S_OK;
    bool given = true;
    RETURN_IF_FAILED(HoldsValueToStore(row, index, given));
    return given ? FdaCoreUtil::ChainError(kErrorFieldNotFound, ITable::kId, name) : S_OK;
  });
  return FAILED(checked) ? checked : S_FALSE;
}

}  // namespace morvath
