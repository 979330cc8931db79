// Writes through a cursor over the rows that a filter selects, and the originals of edited rows.

#include <algorithm>
#include <utility>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/names/name_comparison.h"
#include "morvath/core/names/text_editing.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_hold.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/objectclass/editing/edit_state.h"
#include "morvath/objectclass/editing/pending_changes.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/platform/com/variant.h"

namespace morvath {
namespace {

constexpr char16_t kOriginalRowsPrefix[] = u"ORG_";

/// The names that a searched update must fetch besides the caller's: the object id, and the keys
/// of an attributed relationship, whose rows are told apart by them.
HRESULT NamesToFetch(FdbClass& table, std::vector<String>& names) {
  names.push_back(table.Fields().oid.name);
  if (!table.Identity().holdsRelationshipRows) return S_OK;
  const IRelationshipClassPtr relationships(&table);
  if (!relationships) return E_NOINTERFACE;
  BString origin, destination;
  RETURN_IF_FAILED(relationships->get_OriginForeignKey(&origin));
  RETURN_IF_FAILED(relationships->get_DestinationForeignKey(&destination));
  names.emplace_back(origin);
  names.emplace_back(destination);
  return S_OK;
}

/// The filter with the names it lacks among its subfields; `tokens` gets the subfields it had.
HRESULT CompleteSubFields(FdbClass& table, IQueryFilter* filter, IQueryFilterPtr& completed,
                          std::vector<String>& tokens) {
  completed = filter;
  if (!filter) return S_OK;
  String subFields(Trim(TextOf(filter, &IQueryFilter::get_SubFields)));
  if (subFields.empty() || KivCoreUtil::CompareFoldCase2(subFields, u"*") == 0) return S_OK;

  tokens = KivCoreUtil::Tokenize(subFields, u',', u'"', true, true);
  std::vector<String> needed;
  RETURN_IF_FAILED(NamesToFetch(table, needed));
  for (const String& name : needed) {
    const String spelt = table.Fields().QueryName(name);
    const bool present = std::ranges::any_of(tokens, [&](const String& token) {
      return KivCoreUtil::CompareFoldCase2(token, name) == 0 ||
             KivCoreUtil::CompareFoldCase2(token, spelt) == 0;
    });
    if (!present) subFields += u"," + spelt;
  }
  IQueryFilterPtr clone;
  RETURN_IF_FAILED(CloneObject(filter, &clone));
  RETURN_IF_FAILED(clone->put_SubFields(subFields));
  completed = std::move(clone);
  return S_OK;
}

/// For each field of the cursor, its own index where the update writes it, else -1.
HRESULT MapWrittenFields(ICursor& cursor, const std::vector<String>& tokens,
                         std::vector<int32_t>& map) {
  IFieldsPtr fields;
  RETURN_IF_FAILED(cursor.get_Fields(&fields));
  const int32_t count = FieldCountOf(fields);
  if (!tokens.empty()) {
    map.assign(count, -1);
    for (const String& token : tokens) {
      int32_t index = -1;
      RETURN_IF_FAILED(fields->FindField(token, &index));
      if (index >= 0 && index < count) map[index] = index;
    }
    return S_OK;
  }
  map.resize(count);
  const IFieldsSubsetPtr subset(fields);
  const int32_t* carried = nullptr;
  if (subset) RETURN_IF_FAILED(subset->get_FieldMap(&carried));
  for (int32_t i = 0; i < count; ++i) map[i] = carried && carried[i] == -1 ? -1 : i;
  return S_OK;
}

/// For each field of the cursor, where `buffer` holds it, or -1. A buffer of the class made for
/// its fields as they were before one was added or deleted holds each field at its own place,
/// which is found by the field's name; any other buffer gives each field the value at its index.
HRESULT MapBufferFields(FdbClass& table, ICursor& cursor, IRowBuffer& buffer,
                        std::vector<int32_t>& places) {
  IFieldsPtr fields, held;
  RETURN_IF_FAILED(cursor.get_Fields(&fields));
  RETURN_IF_FAILED(buffer.get_Fields(&held));
  const int32_t count = FieldCountOf(fields);
  places.resize(count);
  const bool byName = held && held.Get() != fields.Get() &&
                      IsSameObject(ObjectOf(IRowPtr(&buffer), &IRow::get_Table), table.AsUnknown());
  for (int32_t i = 0; i < count; ++i) {
    places[i] = byName ? IndexOfField(held, NameOf(FieldAt(fields, i))) : i;
  }
  return S_OK;
}

/// A geometry is copied, so that the rows do not share one object.
HRESULT ValueToWrite(IRowBuffer& buffer, int32_t index, bool isShape, Variant& value) {
  RETURN_IF_FAILED(buffer.get_Value(index, &value));
  if (!isShape || value.vt != VT_UNKNOWN || !value.punkVal) return S_OK;
  IClonePtr copy;
  RETURN_IF_FAILED(CloneObject(IClonePtr(value.punkVal), &copy));
  value = Variant(IUnknownPtr(copy));
  return S_OK;
}

HRESULT ReadIdSet(IPropertySet& sets, TextView key, IFIDSet** ids) {
  Variant value;
  if (FAILED(sets.GetProperty(key, &value)) || value.vt != VT_UNKNOWN) return S_OK;
  return Answer(ids, IFIDSetPtr(value.punkVal));
}

}  // namespace

HRESULT FdbClass::UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) {
  return UpdateSearchedRowsBasic(filter, buffer);
}

HRESULT FdbClass::UpdateSearchedFeatures(IQueryFilter* filter, IFeatureBuffer* buffer) {
  return UpdateSearchedRows(filter, buffer);
}

HRESULT FdbClass::DeleteSearchedFeatures(IQueryFilter* filter) {
  return DeleteSearchedRows(filter);
}

HRESULT FdbClass::FilterOriginalRows(IFIDSet*) { return E_NOTIMPL; }

HRESULT FdbClass::UpdateSearchedRowsBasic(IQueryFilter* filter, IRowBuffer* buffer) {
  if (!buffer) return E_POINTER;
  std::vector<String> tokens;
  IQueryFilterPtr completed;
  RETURN_IF_FAILED(CompleteSubFields(*this, filter, completed, tokens));
  ICursorPtr cursor;
  RETURN_IF_FAILED(Update(completed, VARIANT_TRUE, &cursor));
  std::vector<int32_t> map, places;
  RETURN_IF_FAILED(MapWrittenFields(*cursor, tokens, map));
  RETURN_IF_FAILED(MapBufferFields(*this, *cursor, *buffer, places));

  const int32_t oidIndex = fields_->oid.index;
  const int32_t globalIdIndex = fields_->globalId.index;
  const int32_t shapeIndex = fields_->shape.index;
  const auto update = [&](IRow* row) -> HRESULT {
    for (int32_t i = 0; i < std::ssize(map); ++i) {
      if (map[i] == -1 || i == oidIndex || i == globalIdIndex) continue;
      if (places[i] < 0) continue;  // a field added since the buffer was made
      Variant value;
      RETURN_IF_FAILED(ValueToWrite(*buffer, places[i], i == shapeIndex, value));
      const HRESULT written = row->put_Value(i, value);
      if (FAILED(written) && written != kErrorFieldNotEditable) return written;
    }
    return cursor->UpdateRow(row);
  };
  if (!ObjectPoolingEnabled()) return ForEachRow(cursor, update);
  // The cursor hands out the rows that the pool holds, which the caller and later fetches hold
  // too: a row that refuses the values goes back to what it held before them.
  return ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    const IRowHoldPtr hold(row);
    HeldRow before;
    if (hold) RETURN_IF_FAILED(hold->HoldRow(&before));
    const HRESULT updated = update(row);
    if (FAILED(updated) && hold) hold->PutBackRow(before);
    return updated;
  });
}

HRESULT FdbClass::DeleteSearchedRowsUpdate(bool basic, IQueryFilter* filter) {
  ICursorPtr cursor;
  RETURN_IF_FAILED(basic ? UpdateBasic(filter, VARIANT_TRUE, &cursor)
                         : Update(filter, VARIANT_TRUE, &cursor));
  return ForEachRow(cursor, [&](IRow*) { return cursor->DeleteRow(); });
}

HRESULT FdbClass::LogOriginalUpdatedRows() {
  if (!editState_->beingEdited) return S_FALSE;
  // The edit-session object knows only what storage has seen, and stored rows may still wait.
  RETURN_IF_FAILED(pending_->FlushChanges());
  IClassEditSession* session = editState_->session;
  const IEditSessionChangesPtr changes =
      session ? IEditSessionChangesPtr(session) : IEditSessionChangesPtr(this);
  if (!changes) return E_NOINTERFACE;
  VARIANT_BOOL hasChanges = VARIANT_FALSE;
  RETURN_IF_FAILED(changes->get_HasChanges(qeltEditDataChangesWithinSession, &hasChanges));
  if (!hasChanges) return S_FALSE;

  IPropertySetPtr sets;
  RETURN_IF_FAILED(changes->GetChangedRowsFIDs(qeltEditDataChangesWithinSession, VARIANT_FALSE,
                                               VARIANT_TRUE, VARIANT_TRUE, &sets));
  if (!sets) return S_FALSE;
  IFIDSetPtr updated, deleted, logged;
  RETURN_IF_FAILED(ReadIdSet(*sets, u"UPDATE", &updated));
  RETURN_IF_FAILED(ReadIdSet(*sets, u"DELETE", &deleted));
  // Rows that were only deleted have originals too, so either set alone is logged.
  if (updated && deleted) {
    const IFIDSetOperatorPtr operations(updated);
    if (!operations || FAILED(operations->Union(deleted, &logged))) return S_FALSE;
  } else {
    logged = updated ? updated : deleted;
  }
  if (!logged || ValueOf(logged, &IFIDSet::Count, int64_t{0}) == 0) return S_FALSE;

  std::vector<int64_t> ids;
  RETURN_IF_FAILED(ReadAll(logged, ids));
  const IFIDSetPtr copy = MakeFIDSet(ids);
  if (!copy) return REGDB_E_CLASSNOTREG;
  if (session) {
    session->FilterOriginalRows(copy);
  } else {
    FilterOriginalRows(copy);
  }
  if (ValueOf(copy, &IFIDSet::Count, int64_t{0}) == 0) return S_FALSE;
  RETURN_IF_FAILED(LogOriginalsOf(changes, copy));
  if (!editState_->IsEditOperationInProgress()) return S_OK;
  std::vector<int64_t> kept;
  RETURN_IF_FAILED(ReadAll(copy, kept));
  std::vector<int64_t>& inOperation = editState_->loggedInOperation;
  inOperation.insert(inOperation.end(), kept.begin(), kept.end());
  return S_OK;
}

HRESULT FdbClass::LogOriginalsOf(IEditSessionChanges* changes, IFIDSet* ids) {
  IFeatureWorkspacePtr workspace;
  RETURN_IF_FAILED(GetWorkspaceAs(&workspace));
  if (!workspace) return E_NOINTERFACE;
  const String name = kOriginalRowsPrefix + identity_.name;
  ITablePtr originals;
  if (FAILED(workspace->OpenTable(name, &originals))) {
    RETURN_IF_FAILED(workspace->CreateTable(name, fields_->all, nullptr, nullptr, {}, &originals));
  }
  // The log is no edit of the session's: what it writes is no part of an operation.
  if (editState_->session) RETURN_IF_FAILED(editState_->session->KeepLogApart(originals));
  std::vector<int32_t> fieldMap;
  const IFieldsPtr originalFields = ObjectOf(originals, &ITable::get_Fields);
  if (!originalFields) return E_UNEXPECTED;
  // Outside a check-out the table keeps the fields that it was made with while the class's change:
  // each of its fields takes the class's field of its name, and none a field added since.
  RETURN_IF_FAILED(ForEachIndex(FieldCountOf(originalFields), [&](int32_t i) -> HRESULT {
    IFieldPtr field;
    RETURN_IF_FAILED(originalFields->get_Field(i, &field));
    fieldMap.push_back(IndexOfField(fields_->all, NameOf(field)));
    return S_OK;
  }));
  return CopyOriginalRows(originals, changes, fieldMap, ids);
}

}  // namespace morvath
