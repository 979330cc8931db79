// Creating, finding and deleting the relationships of a simple class: writing and clearing the
// foreign keys of destination rows.

#include <algorithm>
#include <utility>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/value_equality.h"
#include "morvath/datasets/relationships/simple/fdb_simple_relationship_class.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/row_hold.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/schema/rules.h"
#include "morvath/objectclass/editing/rows_being_deleted.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/workspace/key_values.h"

namespace morvath {
namespace {

/// Destination rows written per call when many relationships are cleared at once.
constexpr int32_t kRowsPerWrite = 1000;
/// Objects whose relationships are asked for in one IN query.
constexpr int32_t kObjectsPerQuery = 100;

HRESULT ChainRelationshipError(HRESULT code) {
  return FdaCoreUtil::ChainError(code, IRelationshipClass::kId);
}

/// Hands out the cursor's first row, and leaves `object` as it is when there is none. A cursor
/// that fails has not ended: its failure is the answer.
HRESULT AnswerFirstRow(ICursor* rows, IObject** object) {
  IRowPtr row;
  const HRESULT next = rows->NextRow(&row);
  RETURN_IF_FAILED(next);
  if (next == S_OK && row) return Answer(object, IObjectPtr(row));
  return S_OK;
}

}  // namespace

// ---- Keys and end objects -----------------------------------------------------------------------

namespace {

// A refused write hands out nothing: what it made for the caller is let go of.
template <typename T>
void LetGoOfOut(T** out) {
  if (*out) (*out)->Release();
  *out = nullptr;
}

}  // namespace

HRESULT FdbSimpleRelationshipClass::get_RelationshipKeys(IRow* row, BSTR* originKey,
                                                         BSTR* destinationKey) {
  if (!originKey || !destinationKey) return E_POINTER;
  // A relationship object may outlive the binding that its class had when it was made.
  if (originForeignKeyIndex_ < 0 || destinationPrimaryKeyIndex_ < 0) {
    if (FAILED(BindRelationshipClass())) return E_FAIL;
  }
  String key;
  const HRESULT origin = KivCoreUtil::ExtractKeyValue(row, originForeignKeyIndex_, true, key);
  if (FAILED(origin)) return E_FAIL;
  RETURN_IF_FAILED(Answer(originKey, origin == S_OK ? BString(key) : BString()));
  const HRESULT destination =
      KivCoreUtil::ExtractKeyValue(row, destinationPrimaryKeyIndex_, true, key);
  if (FAILED(destination)) return E_FAIL;
  return Answer(destinationKey, destination == S_OK ? BString(key) : BString());
}

HRESULT FdbSimpleRelationshipClass::get_OriginObject(IRelationship* relationship, TextView key,
                                                     IObject** origin) {
  if (!relationship || !origin) return E_POINTER;
  ICursorPtr rows;
  const String condition = key.empty() ? String() : Format(u"= %s", key);
  if (FAILED(GetOriginObjects(key.empty(), condition, VARIANT_FALSE, &rows))) return E_FAIL;
  return AnswerFirstRow(rows, origin);
}

HRESULT FdbSimpleRelationshipClass::get_DestinationObject(IRelationship* relationship, TextView key,
                                                          IObject** destination) {
  if (!relationship || !destination) return E_POINTER;
  ICursorPtr rows;
  const String condition = key.empty() ? String() : Format(u"= %s", key);
  if (FAILED(GetDestinationObjects(key.empty(), condition, &rows))) return E_FAIL;
  return AnswerFirstRow(rows, destination);
}

// ---- One relationship ---------------------------------------------------------------------------

/// The steps that creating, finding and deleting share. The base's orienting refuses a pair of
/// which either object belongs to neither class, before anything is read or written.
HRESULT FdbSimpleRelationshipClass::OrientAndReadOriginKey(IObject* first, IObject* second,
                                                           IObjectPtr& origin,
                                                           IObjectPtr& destination,
                                                           String& originKey) {
  RETURN_IF_FAILED(OrientObjects(first, second, &origin, &destination));
  RETURN_IF_FAILED(BindRelationshipClass());
  const HRESULT read =
      KivCoreUtil::ExtractKeyValue(origin.Get(), originPrimaryKeyIndex_, false, originKey);
  return read == S_OK ? S_OK : ChainRelationshipError(kErrorOriginPrimaryKeyUnreadable);
}

HRESULT FdbSimpleRelationshipClass::ForeignKeyHolds(IObject* destination, TextView originKey) {
  String foreignKey;
  const HRESULT read =
      KivCoreUtil::ExtractKeyValue(destination, originForeignKeyIndex_, false, foreignKey);
  if (FAILED(read)) return ChainRelationshipError(kErrorForeignKeyNotSet);
  return read == S_FALSE || foreignKey != originKey ? S_FALSE : S_OK;
}

HRESULT FdbSimpleRelationshipClass::MakeRelationship(IObject* destination,
                                                     IRelationship** relationship) {
  auto init = CreateObject<ISimpleRelationshipInit>(kSimpleRelationshipClass);
  if (!init) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(init->Init(this, destination));
  return Answer(relationship, IRelationshipPtr(init));
}

HRESULT FdbSimpleRelationshipClass::MakeChangeRecord(IObject* origin, IObject* destination,
                                                     const VARIANT& previousKey,
                                                     IRelationship** record) {
  auto init = CreateObject<IRelationshipChangeInit>(kRelationshipChangeClass);
  const IRelationshipChangeKeyPtr key(init);
  if (!init || !key) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(init->Init(this, origin, destination));
  RETURN_IF_FAILED(key->put_PreviousForeignKey(previousKey));
  return Answer(record, IRelationshipPtr(init));
}

/// The destination's foreign key changed: its rules run again as for an update, and the row is
/// stored once more with what they wrote.
HRESULT FdbSimpleRelationshipClass::EvaluateDestinationRules(IObject* destination) {
  IObjectClassPtr destinationClass;
  RETURN_IF_FAILED(destination->get_Class(&destinationClass));
  const IAttributeRulesImplPtr rules(destinationClass);
  if (!rules) return S_OK;
  // Without rules there is nothing to evaluate, nor anything new to store.
  IEnumRulePtr ordered;
  IRulePtr first;
  if (SUCCEEDED(rules->get_AttributeRulesByEvaluationOrder(&ordered)) && ordered &&
      ordered->Next(&first) == S_FALSE) {
    return S_OK;
  }
  const IRowInternalPtr internal(destination);
  if (!internal) return E_NOINTERFACE;
  RETURN_IF_FAILED(internal->put_CalculationRulesDone(VARIANT_FALSE));
  RETURN_IF_FAILED(internal->put_ConstraintRulesDone(VARIANT_FALSE));
  RETURN_IF_FAILED(rules->EvaluateAttributeRulesEx(destination, qeltARTEUpdate, VARIANT_FALSE));
  return internal->StoreInternal(VARIANT_FALSE);
}

namespace {

/// Whether the class may keep its stored rows pending rather than write them at once.
bool QueuesWrites(IUnknown* objectClass) {
  return FlagOf(IDatasetEditPtr(objectClass), &IDatasetEdit::IsBeingEdited) ||
         FlagOf(ITableUpdatePtr(objectClass), &ITableUpdate::IsBeingUpdated);
}

/// The places of the fields whose values `row` holds now in place of those `held`.
std::vector<int32_t> FieldsChangedSince(IObject* row, const HeldRow& held) {
  std::vector<int32_t> changed;
  for (const HeldField& field : held.fields) {
    if (field.index < 0) continue;
    Variant now;
    VARIANT_BOOL equal = VARIANT_FALSE;
    if (FAILED(row->get_Value(field.index, &now)) ||
        FAILED(FdaCoreUtil::IsValueEqual(now, field.value, &equal)) || !equal) {
      changed.push_back(field.index);
    }
  }
  return changed;
}

/// Puts back what `held` holds of `row`, whose write was refused. With `rewrite`, for a row that
/// its class has stored, or keeps pending, the values it had are stored again over the others,
/// without the rules that refused those: the marks stay for a write that waits.
HRESULT PutBackRefused(IObject* row, const HeldRow& held, bool rewrite) {
  const IRowHoldPtr hold(row);
  if (!hold) return E_NOINTERFACE;
  const std::vector<int32_t> changed = FieldsChangedSince(row, held);
  RETURN_IF_FAILED(hold->PutBackRow(held));
  if (!rewrite || changed.empty()) return S_OK;
  const IRowBufferChangeMarksPtr marks(row);
  const IRowInternalPtr internal(row);
  if (!marks || !internal) return E_NOINTERFACE;
  for (const int32_t index : changed)
    RETURN_IF_FAILED(marks->put_FieldChanged(index, VARIANT_TRUE));
  return internal->StoreInternal(VARIANT_TRUE);
}

/// Puts back the fields of `row` whose values differ from those `held`, with the marks and the
/// rule markers that it had then. A row whose values are as held, put back by another since, is
/// left as it is.
void PutBackChangedFields(IObject* row, HeldRow held) {
  const std::vector<int32_t> changed = FieldsChangedSince(row, held);
  if (changed.empty()) return;
  for (HeldField& field : held.fields) {
    if (std::ranges::find(changed, field.index) == changed.end()) field.index = -1;
  }
  if (const IRowHoldPtr hold{row}) hold->PutBackRow(held);
}

}  // namespace

/// A destination whose new key, or whose key's clearing, the destination's own rules or storage
/// refuse keeps the values it had, and so does its stored row: the rules run once the key is
/// stored, as they would see it. Outside an edit session and update mode the write is a step that
/// a refusal takes back; otherwise the row is stored again with the values it had.
HRESULT FdbSimpleRelationshipClass::WriteKeyOrLeaveRow(
    IObject* destination, const std::function<HRESULT(bool& stored)>& write) {
  const IRowHoldPtr hold(destination);
  HeldRow held;
  if (hold) RETURN_IF_FAILED(hold->HoldRow(&held));
  IObjectClassPtr destinationClass;
  RETURN_IF_FAILED(destination->get_Class(&destinationClass));
  const bool queues = QueuesWrites(destinationClass);
  bool stored = false;
  HRESULT result = S_OK;
  if (queues) {
    result = write(stored);
  } else {
    IWorkspacePtr workspace;
    RETURN_IF_FAILED(get_Workspace(&workspace));
    result = AsOneStep(workspace, [&] { return write(stored); });
  }
  if (SUCCEEDED(result) || !hold) return result;
  const HRESULT putBack = PutBackRefused(destination, held, queues && stored);
  return FAILED(putBack) ? putBack : result;
}

HRESULT FdbSimpleRelationshipClass::CreateRelationship(IObject* first, IObject* second,
                                                       IRelationship** relationship) {
  IRelationshipPtr previous;
  return CreateRelationship(first, second, relationship, &previous);
}

HRESULT FdbSimpleRelationshipClass::CreateRelationship(IObject* first, IObject* second,
                                                       IRelationship** relationship,
                                                       IRelationship** previous) {
  if (!first || !second) return E_INVALIDARG;
  if (!relationship) return E_POINTER;
  *relationship = nullptr;
  // The key would relate the two through a class that is no longer there.
  RETURN_IF_FAILED(CheckNotDeleted());

  IObjectPtr origin, destination;
  String originKey;
  RETURN_IF_FAILED(OrientAndReadOriginKey(first, second, origin, destination, originKey));

  // A row made for the fields as they were before one was added or deleted holds the keys at
  // places of its own.
  const int32_t foreignKeyPlace = PlaceInRow(destination, originForeignKeyIndex_);
  Variant previousKey;
  if (FAILED(destination->get_Value(foreignKeyPlace, &previousKey))) {
    return ChainRelationshipError(kErrorForeignKeyNotSet);
  }
  // The key goes in as text, which the row turns into the field's type. A date's text is a literal
  // of SQL, not a date, so a date goes in as the origin's own value.
  Variant newKey(originKey);
  Variant originValue;
  RETURN_IF_FAILED(KivCoreUtil::ReadKeyValue(origin, originPrimaryKeyIndex_, originValue));
  if (originValue.vt == VT_DATE) newKey = originValue;

  const IRowBufferImplPtr buffer(destination);
  const IRowInternalPtr internal(destination);
  if (!buffer || !internal) return E_NOINTERFACE;
  const HRESULT written = WriteKeyOrLeaveRow(destination.Get(), [&](bool& stored) -> HRESULT {
    RETURN_IF_FAILED(buffer->put_InternalValue(foreignKeyPlace, newKey));
    RETURN_IF_FAILED(internal->StoreInternal(VARIANT_FALSE));
    stored = true;
    RETURN_IF_FAILED(MakeRelationship(destination.Get(), relationship));
    if (previous) {
      RETURN_IF_FAILED(MakeChangeRecord(origin.Get(), destination.Get(), previousKey, previous));
    }
    return EvaluateDestinationRules(destination.Get());
  });
  if (FAILED(written)) {
    LetGoOfOut(relationship);
    if (previous) LetGoOfOut(previous);
  }
  return written;
}

HRESULT FdbSimpleRelationshipClass::GetRelationship(IObject* first, IObject* second,
                                                    IRelationship** relationship) {
  if (!first || !second) return E_INVALIDARG;
  if (!relationship) return E_POINTER;
  *relationship = nullptr;

  IObjectPtr origin, destination;
  RETURN_IF_FAILED(OrientObjects(first, second, &origin, &destination));
  if (FAILED(BindRelationshipClass())) return E_FAIL;
  String originKey;
  if (KivCoreUtil::ExtractKeyValue(origin.Get(), originPrimaryKeyIndex_, false, originKey) !=
      S_OK) {
    return ChainRelationshipError(kErrorOriginPrimaryKeyUnreadable);
  }

  const HRESULT holds = ForeignKeyHolds(destination.Get(), originKey);
  if (holds != S_OK) return holds;
  return MakeRelationship(destination.Get(), relationship);
}

HRESULT FdbSimpleRelationshipClass::DeleteRelationship(IObject* first, IObject* second) {
  if (!first || !second) return E_INVALIDARG;
  IRelationshipPtr previous;
  return DeleteRelationship(first, second, &previous);
}

HRESULT FdbSimpleRelationshipClass::DeleteRelationship(IObject* first, IObject* second,
                                                       IRelationship** previous) {
  if (!first || !second) return E_INVALIDARG;
  RETURN_IF_FAILED(CheckNotDeleted());
  if (FAILED(BindRelationshipClass())) return E_FAIL;
  IObjectPtr origin, destination;
  String originKey;
  RETURN_IF_FAILED(OrientAndReadOriginKey(first, second, origin, destination, originKey));

  const int32_t foreignKeyPlace = PlaceInRow(destination, originForeignKeyIndex_);
  Variant previousKey;
  if (FAILED(destination->get_Value(foreignKeyPlace, &previousKey))) {
    return ChainRelationshipError(kErrorForeignKeyNotSet);
  }
  const HRESULT holds = ForeignKeyHolds(destination.Get(), originKey);
  if (holds != S_OK) return holds;

  const IRowBufferImplPtr buffer(destination);
  const IRowInternalPtr internal(destination);
  if (!buffer || !internal) return E_NOINTERFACE;
  const HRESULT written = WriteKeyOrLeaveRow(destination.Get(), [&](bool& stored) -> HRESULT {
    if (FAILED(buffer->put_InternalValue(foreignKeyPlace, Variant::Null()))) return E_FAIL;
    RETURN_IF_FAILED(internal->StoreInternal(VARIANT_FALSE));
    stored = true;
    if (previous) {
      RETURN_IF_FAILED(MakeChangeRecord(origin.Get(), destination.Get(), previousKey, previous));
    }
    return EvaluateDestinationRules(destination.Get());
  });
  if (FAILED(written) && previous) LetGoOfOut(previous);
  return written;
}

HRESULT FdbSimpleRelationshipClass::OnDelete(IRelationship*) { return S_OK; }

// ---- Relationships of one object ----------------------------------------------------------------

HRESULT FdbSimpleRelationshipClass::GetRelationshipsForObject(IObject* object, ICursor** rows) {
  if (!object) return E_INVALIDARG;
  if (!rows) return E_POINTER;
  *rows = nullptr;
  if (FAILED(BindRelationshipClass())) return E_FAIL;

  IObjectClassPtr objectClass;
  RETURN_IF_FAILED(object->get_Class(&objectClass));
  if (!objectClass) return kErrorNotInRelationshipClass;
  // Origin first, so that a class related to itself treats every object as an origin.
  const bool isOrigin = IsOrigin(objectClass.Get());
  if (!isOrigin && !IsDestination(objectClass.Get())) return kErrorNotInRelationshipClass;

  String condition;
  const int32_t keyIndex = isOrigin ? originPrimaryKeyIndex_ : destinationPrimaryKeyIndex_;
  const HRESULT key = KivCoreUtil::ExtractKeyQuery(object, keyIndex, condition);
  if (FAILED(key)) return E_FAIL;
  return isOrigin ? GetRelCursorByOrigKey(key == S_FALSE, condition, rows)
                  : GetRelCursorByDestKey(key == S_FALSE, condition, rows);
}

HRESULT FdbSimpleRelationshipClass::GetRelationshipsForObject(IObject* object,
                                                              IEnumRelationship** relationships) {
  if (!object) return E_FAIL;
  if (!relationships) return E_POINTER;
  *relationships = nullptr;
  auto builder = CreateObject<IRelationshipEnumeratorBuilder>(kRelationshipEnumeratorClass);
  if (!builder) return E_OUTOFMEMORY;
  return builder->ForObject(this, object, relationships);
}

HRESULT FdbSimpleRelationshipClass::GetRelCursorByOrigKey(bool nullKey, TextView condition,
                                                          ICursor** rows) {
  if (!rows) return E_POINTER;
  *rows = nullptr;
  IObjectClassPtr destinationClass;
  RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
  return SearchByKeyCondition(destinationClass.Get(), originForeignKey_, nullKey, condition,
                              VARIANT_FALSE, rows);
}

HRESULT FdbSimpleRelationshipClass::GetRelCursorByDestKey(bool nullKey, TextView condition,
                                                          ICursor** rows) {
  // A destination's relationship is the destination row itself.
  return GetDestinationObjects(nullKey, condition, rows);
}

// ---- Deleting relationships ---------------------------------------------------------------------

HRESULT FdbSimpleRelationshipClass::OnDelete(IRow* destinationRow) {
  const IObjectPtr destination(destinationRow);
  if (!destination) return E_NOINTERFACE;
  IRelationshipPtr relationship;
  RETURN_IF_FAILED(MakeRelationship(destination.Get(), &relationship));
  return OnDelete(relationship.Get());
}

/// Only clears foreign keys, and deletes no row: a relationship of a simple class ends when the
/// destination's key becomes null. The rows go to storage in batches of a thousand. A refusal, of
/// the hook, of a row or of storage, leaves every row as it was: outside an edit session and update
/// mode the whole is a step that the refusal takes back; otherwise the rows, which the class holds
/// and its callers share, get their values back, and those handed to storage are stored again.
/// Within a deletion of rows, whose part further on may still refuse to go, the cleared rows wait
/// with what the deletion queued, and are put back with it.
HRESULT FdbSimpleRelationshipClass::DeleteRelationships(ICursor* relationships,
                                                        VARIANT_BOOL notifyOnly) {
  IObjectClassPtr destinationClass;
  RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
  const ITableWritePtr writer(destinationClass);
  const ITableImplPtr tracking(destinationClass);
  const auto batch = MakeSet();
  if (!batch || (!writer && !notifyOnly)) return E_FAIL;
  const bool queues = QueuesWrites(destinationClass);

  std::vector<std::pair<IObjectPtr, HeldRow>> cleared;  // kept only where the rows are shared
  size_t handedOver = 0;
  int32_t pending = 0;
  const auto writeBatch = [&]() -> HRESULT {
    if (pending == 0) return S_OK;
    // A batch that storage refuses may have been written in part.
    handedOver = cleared.size();
    if (FAILED(writer->WriteRows(batch.Get()))) return E_FAIL;
    pending = 0;
    return batch->RemoveAll();
  };

  const auto clear = [&]() -> HRESULT {
    HRESULT told = S_OK;
    const HRESULT walked = ForEachRow(relationships, [&](IRow* row) -> HRESULT {
      told = OnDelete(row);
      RETURN_IF_FAILED(told);
      if (notifyOnly) return S_OK;
      const IRowBufferImplPtr buffer(row);
      if (!buffer) return E_FAIL;
      if (queues) {
        const IRowHoldPtr hold(row);
        if (!hold) return E_FAIL;
        auto& [object, held] = cleared.emplace_back(IObjectPtr(row), HeldRow{});
        RETURN_IF_FAILED(hold->HoldRow(&held));
      }
      if (FAILED(buffer->put_InternalValue(originForeignKeyIndex_, Variant::Null()))) return E_FAIL;
      if (tracking) (void)tracking->SetEditorTrackingValues(row, VARIANT_FALSE);
      RETURN_IF_FAILED(batch->Add(row));
      return ++pending == kRowsPerWrite ? writeBatch() : S_OK;
    });
    // A refusal of the hook ends the deletion there; an end of the rows, or a failing read of
    // them, first writes what was cleared.
    if (FAILED(told)) return told;
    RETURN_IF_FAILED(writeBatch());
    return FAILED(walked) ? walked : S_OK;
  };
  if (notifyOnly) return clear();
  if (!queues) {
    IWorkspacePtr workspace;
    RETURN_IF_FAILED(get_Workspace(&workspace));
    return AsOneStep(workspace, clear);
  }
  RowsBeingDeleted::Write within(destinationClass);
  const HRESULT result = clear();
  if (SUCCEEDED(result)) {
    within.Keep([cleared = std::move(cleared)] {
      for (const auto& [row, held] : cleared) PutBackChangedFields(row, held);
    });
    return result;
  }
  for (size_t index = 0; index < cleared.size(); ++index) {
    const auto& [row, held] = cleared[index];
    PutBackRefused(row, held, index < handedOver);
  }
  return result;
}

HRESULT FdbSimpleRelationshipClass::DeleteRelationshipsForObject(IObject* object) {
  if (!object) return E_INVALIDARG;
  RETURN_IF_FAILED(CheckNotDeleted());
  ICursorPtr rows;
  const HRESULT found = GetRelationshipsForObject(object, &rows);
  if (FAILED(found)) return E_FAIL;
  if (found == S_FALSE) return S_FALSE;
  return FAILED(DeleteRelationships(rows.Get(), VARIANT_FALSE)) ? E_FAIL : S_OK;
}

HRESULT FdbSimpleRelationshipClass::DeleteRelationshipsForObjectSetUsingIn(ISet* objects,
                                                                           VARIANT_BOOL keepKeys) {
  if (!objects) return E_INVALIDARG;
  RETURN_IF_FAILED(objects->Reset());
  int32_t count = 0;
  RETURN_IF_FAILED(objects->get_Count(&count));
  const auto batch = MakeSet();
  if (!batch) return E_OUTOFMEMORY;

  for (int32_t done = 0; done < count;) {
    const int32_t size = std::min(kObjectsPerQuery, count - done);
    RETURN_IF_FAILED(NextBatch(objects, size, batch.Get()));
    done += size;

    ICursorPtr rows;
    const HRESULT found = GetRelationshipsForObjectSetUsingIn(batch.Get(), &rows);
    if (FAILED(found)) return E_FAIL;
    if (found == S_FALSE) return S_FALSE;
    if (FAILED(DeleteRelationships(rows.Get(), keepKeys))) return E_FAIL;
  }
  return S_OK;
}

HRESULT FdbSimpleRelationshipClass::DeleteRelationshipsForObjectSetUsingJoin(
    ITable* keysetTable, int32_t keysetId, ISet* objects, VARIANT_BOOL keepKeys) {
  ICursorPtr rows;
  const HRESULT found =
      GetRelationshipsForObjectSetUsingJoin(keysetTable, keysetId, objects, &rows);
  if (FAILED(found)) return E_FAIL;
  if (found == S_FALSE) return S_FALSE;
  return FAILED(DeleteRelationships(rows.Get(), keepKeys)) ? E_FAIL : S_OK;
}

}  // namespace morvath
