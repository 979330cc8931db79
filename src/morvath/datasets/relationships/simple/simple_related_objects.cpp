// The related objects, relationships and matching pairs of objects and object sets.

#include <algorithm>
#include <utility>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/workspaces/editor_tracking.h"
#include "morvath/datasets/relationships/simple/fdb_simple_relationship_class.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/workspace/key_values.h"

namespace morvath {
namespace {

/// Objects whose related rows are asked for in one IN query.
constexpr int32_t kObjectsPerQuery = 100;

/// The first object of a set, which decides the end to which all of them belong. The set is reset
/// afterwards. A failing read gives its own code; no object, or one that is no object, E_FAIL.
HRESULT FirstObjectOf(ISet* objects, IObjectClassPtr& objectClass) {
  RETURN_IF_FAILED(objects->Reset());
  IUnknownPtr member;
  // A set with no members may answer with a success code other than S_OK, which this test lets
  // through; the null member is then caught below.
  RETURN_IF_FAILED(objects->Next(&member));
  const IObjectPtr first(member);
  if (!first) return E_FAIL;
  // The rewind comes before the class is read, so the set is back at its start even if get_Class
  // fails.
  RETURN_IF_FAILED(objects->Reset());
  return first->get_Class(&objectClass);
}

}  // namespace

// Makes a cursor that has the table's fields but yields no rows, so that callers can treat "no
// key" like a search that found nothing. The caller owns the cursor it receives.
HRESULT FdbSimpleRelationshipClass::EmptyCursor(ITable* table, TextView subFields, ICursor** rows) {
  auto empty = CreateObject<IEmptyCursorInit>(kEmptyCursorClass);
  if (!empty) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(empty->Init(table, subFields));
  return Answer(rows, ICursorPtr(empty));
}

/// The members are those that the set hands out with S_OK.
HRESULT FdbSimpleRelationshipClass::NextBatch(ISet* objects, int32_t size, ISet* batch) {
  // Goes on from wherever the object set stands: the caller resets that set once before the first
  // batch and must not move it between batches. The batch set is emptied here, so one set can
  // serve all calls.
  RETURN_IF_FAILED(batch->RemoveAll());
  RETURN_IF_FAILED(batch->Reset());
  for (int32_t i = 0; i < size; ++i) {
    IUnknownPtr member;
    const HRESULT next = objects->Next(&member);
    if (FAILED(next)) return next;
    // A step that gives no member still counts towards size, so the batch can hold fewer objects
    // than were asked for, and the loop ends in any case.
    if (next == S_OK && member) RETURN_IF_FAILED(batch->Add(member.Get()));
  }
  return S_OK;
}

// ---- Key-condition queries ----------------------------------------------------------------------

/// With `empty` the answer is a cursor without rows: a null key relates to nothing.
HRESULT FdbSimpleRelationshipClass::SearchByKeyCondition(IObjectClass* objectClass,
                                                         TextView keyField, bool empty,
                                                         TextView keyCondition,
                                                         VARIANT_BOOL recycling, ICursor** rows) {
  // The condition is the part after the field name. With a key field spelt FK and the condition
  // "IN ( 5, 7 )", the where clause is "FK IN ( 5, 7 )". When empty is set, the condition is not
  // looked at.
  const ITablePtr table(objectClass);
  if (!table) return E_NOINTERFACE;
  if (empty) return EmptyCursor(table.Get(), u"*", rows);
  const auto filter = MakeQueryFilter(Format(u"%s %s", SpeltKey(table, keyField), keyCondition));
  if (!filter) return E_OUTOFMEMORY;
  // The search's own error code is dropped: callers see E_FAIL for any failure, and S_OK for any
  // success.
  return FAILED(table->Search(filter.Get(), recycling, rows)) ? E_FAIL : S_OK;
}

// Finds origins by their primary key. Callers that start from destinations pass a condition built
// from foreign key values.
HRESULT FdbSimpleRelationshipClass::GetOriginObjects(bool empty, TextView keyCondition,
                                                     VARIANT_BOOL recycling, ICursor** rows) {
  if (!rows) return E_POINTER;
  *rows = nullptr;
  IObjectClassPtr originClass;
  RETURN_IF_FAILED(get_OriginClass(&originClass));
  return SearchByKeyCondition(originClass.Get(), originPrimaryKey_, empty, keyCondition, recycling,
                              rows);
}

// Finds destinations by their own primary key, where FindDestinationObjects finds them by the
// foreign key that points to their origin. The two take the same kind of condition, so the choice
// of method decides what the values mean.
HRESULT FdbSimpleRelationshipClass::GetDestinationObjects(bool empty, TextView keyCondition,
                                                          ICursor** rows) {
  if (!rows) return E_POINTER;
  *rows = nullptr;
  IObjectClassPtr destinationClass;
  RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
  String key;
  RETURN_IF_FAILED(DestinationPrimaryKey(key));
  return SearchByKeyCondition(destinationClass.Get(), key, empty, keyCondition, VARIANT_FALSE,
                              rows);
}

// Finds the destinations that belong to given origins: the condition holds values of the origins'
// primary key and is applied to the foreign key field.
HRESULT FdbSimpleRelationshipClass::FindDestinationObjects(bool empty, TextView keyCondition,
                                                           VARIANT_BOOL recycling, ICursor** rows) {
  if (!rows) return E_POINTER;
  *rows = nullptr;
  IObjectClassPtr destinationClass;
  RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
  return SearchByKeyCondition(destinationClass.Get(), originForeignKey_, empty, keyCondition,
                              recycling, rows);
}

HRESULT FdbSimpleRelationshipClass::DestinationPrimaryKey(String& key) {
  // The key is looked up on first use and kept. The result of the lookup can be ignored because an
  // empty key is reported as E_FAIL below, and as long as the member stays empty the next call
  // tries again.
  if (destinationPrimaryKey_.IsEmpty()) (void)GetDestPKey(destinationPrimaryKey_);
  key = destinationPrimaryKey_;
  return key.IsEmpty() ? E_FAIL : S_OK;
}

// ---- Related objects ----------------------------------------------------------------------------

HRESULT FdbSimpleRelationshipClass::GetObjectsRelatedToObject(IObject* object, ISet** related) {
  // Reads the key from the object, turns it into a condition on the other end, and collects the
  // rows found. Each kind of failure to read the object gets its own chained error, so that the
  // caller can tell a missing class from an unreadable key.
  if (!object) return E_INVALIDARG;
  if (!related) return E_POINTER;
  *related = nullptr;
  if (FAILED(BindRelationshipClass())) return E_FAIL;

  IObjectClassPtr objectClass;
  if (FAILED(object->get_Class(&objectClass)) || !objectClass) {
    return FdaCoreUtil::ChainError(kErrorRowHasNoClass, IRelationshipClass::kId);
  }
  String condition;
  ICursorPtr rows;
  if (IsOrigin(objectClass.Get())) {
    // S_FALSE is not an error: the object has no usable key. It is passed on as the empty
    // argument, and the caller gets an empty set.
    const HRESULT key = KivCoreUtil::ExtractKeyQuery(object, originPrimaryKeyIndex_, condition);
    if (FAILED(key)) {
      return FdaCoreUtil::ChainError(kErrorOriginPrimaryKeyUnreadable, IRelationshipClass::kId);
    }
    // The rows are kept in the result set after the cursor has moved on, so the cursor must not
    // recycle them; otherwise the members could all end up as one reused row.
    RETURN_IF_FAILED(FindDestinationObjects(key == S_FALSE, condition, VARIANT_FALSE, &rows));
  } else if (IsDestination(objectClass.Get())) {
    const HRESULT key = KivCoreUtil::ExtractKeyQuery(object, originForeignKeyIndex_, condition);
    if (FAILED(key)) {
      return FdaCoreUtil::ChainError(kErrorForeignKeyUnreadable, IRelationshipClass::kId);
    }
    RETURN_IF_FAILED(GetOriginObjects(key == S_FALSE, condition, VARIANT_FALSE, &rows));
  } else {
    return FdaCoreUtil::ChainError(kErrorNotInRelationshipClass, IRelationshipClass::kId);
  }

  const auto result = MakeSet();
  if (!result) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(ForEachRow(rows.Get(), [&](IRow* row) { return result->Add(row); }));
  // Rewinds the set, so that the caller's first Next gives the first member.
  RETURN_IF_FAILED(result->Reset());
  return Answer(related, result);
}

HRESULT FdbSimpleRelationshipClass::GetObjectsRelatedToObjectSet(ISet* objects, ICursor** related) {
  if (!related) return E_FAIL;
  *related = nullptr;
  if (!objects) return E_INVALIDARG;
  if (FAILED(BindRelationshipClass())) return E_FAIL;
  // The class of the first object stands for the whole set. A set that mixes origins and
  // destinations is not detected here: all its members would be read with the key index of the
  // first one's end.
  IObjectClassPtr objectClass;
  if (FAILED(FirstObjectOf(objects, objectClass))) return E_FAIL;
  if (!objectClass) return kErrorNotInRelationshipClass;

  String condition;
  if (IsOrigin(objectClass.Get())) {
    // The keys of all the objects go into one condition, so the query grows with the set.
    // GetObjectsRelatedToObjectSetUsingIn keeps it bounded by calling this method with batches.
    const HRESULT key = KivCoreUtil::ExtractKeyQuery(objects, originPrimaryKeyIndex_, condition);
    if (FAILED(key)) return E_FAIL;
    // The caller receives the cursor itself and may keep its rows, as
    // GetObjectsRelatedToObjectSetUsingIn does, so recycling stays off.
    return FindDestinationObjects(key == S_FALSE, condition, VARIANT_FALSE, related);
  }
  if (IsDestination(objectClass.Get())) {
    const HRESULT key = KivCoreUtil::ExtractKeyQuery(objects, originForeignKeyIndex_, condition);
    if (FAILED(key)) return E_FAIL;
    return GetOriginObjects(key == S_FALSE, condition, VARIANT_FALSE, related);
  }
  return kErrorNotInRelationshipClass;
}

// Splits the objects into batches, runs one query for each and merges the rows into a single set.
// An empty input set runs no query and gives an empty result.
HRESULT FdbSimpleRelationshipClass::GetObjectsRelatedToObjectSetUsingIn(ISet* objects,
                                                                        ISet** related) {
  if (!related) return E_POINTER;
  *related = nullptr;
  if (!objects) return E_INVALIDARG;
  RETURN_IF_FAILED(objects->Reset());
  int32_t count = 0;
  RETURN_IF_FAILED(objects->get_Count(&count));
  const auto batch = MakeSet();
  const auto result = MakeSet();
  // Batches are queried apart from each other, so a row can come back more than once: destinations
  // in two batches may share an origin. The ids seen so far keep such a row from being added
  // twice.
  const auto taken = MakeFIDSet();
  if (!batch || !result || !taken) return E_OUTOFMEMORY;

  for (int32_t done = 0; done < count;) {
    // The last batch takes what is left: 250 objects are asked for as 100, 100 and 50.
    const int32_t size = std::min(kObjectsPerQuery, count - done);
    RETURN_IF_FAILED(NextBatch(objects, size, batch.Get()));
    // Progress is counted by the steps asked for and not by the members received, so the loop ends
    // even if the set hands out fewer objects than its count.
    done += size;

    ICursorPtr rows;
    // This call resets the batch and works on that set alone, so the position in the full object
    // set is still right for the next batch.
    RETURN_IF_FAILED(GetObjectsRelatedToObjectSet(batch.Get(), &rows));
    RETURN_IF_FAILED(ForEachRow(rows.Get(), [&](IRow* row) -> HRESULT {
      int64_t id = -1;
      RETURN_IF_FAILED(row->get_OID(&id));
      // The id is recorded before the row is added, and the answer of Add tells in one step
      // whether it is new. A real failure is passed on; a repeat is skipped as success.
      const HRESULT added = taken->Add(id);
      if (added != S_OK) return FAILED(added) ? added : S_OK;  // S_FALSE: listed already
      return result->Add(row);
    }));
  }
  RETURN_IF_FAILED(Answer(related, result));
  return (*related)->Reset();
}

// ---- The keyset join ----------------------------------------------------------------------------

/// Writes the keys into the keyset table and describes the join of the related class with them.
/// S_FALSE when there was no key to write; the join is made all the same.
HRESULT FdbSimpleRelationshipClass::KeysetJoin(ITable* keysetTable, int32_t keysetId,
                                               IUnknown* keys, int32_t keyIndex,
                                               qeltFieldType inputType, IObjectClass* relatedClass,
                                               TextView relatedKey, IKeysetJoin** join) {
  const ITablePtr relatedTable(relatedClass);
  if (!relatedTable) return E_NOINTERFACE;
  int32_t relatedIndex = -1;
  qeltFieldType relatedType{};
  // The types of both key fields are needed: the values come from the input field but are compared
  // with this one.
  RETURN_IF_FAILED(GetFieldInfo(relatedTable.Get(), relatedKey, &relatedIndex, &relatedType));

  BString column;
  // The keys have to be inserted before the join is described, because the insertion also tells
  // which column of the keyset table holds them.
  const HRESULT inserted = InsertKeysInKeysetTable(keysetTable, keysetId, keys, keyIndex, inputType,
                                                   relatedType, &column);
  RETURN_IF_FAILED(inserted);

  const ISQLSyntaxPtr syntax(workspace_);
  const IKeysetProviderPtr provider(workspace_);
  if (!syntax || !provider) return E_NOINTERFACE;
  BString name, database, owner, table, qualified;
  // The class name is taken apart and put together again by the workspace's own syntax object, so
  // that the join names the table with database and owner in the form this workspace uses.
  RETURN_IF_FAILED(IDatasetPtr(relatedClass)->get_Name(&name));
  RETURN_IF_FAILED(syntax->ParseTableName(name, &database, &owner, &table));
  RETURN_IF_FAILED(syntax->QualifyTableName(database, owner, table, &qualified));

  auto reference = CreateObject<IKeysetReference>(kKeysetReferenceClass);
  auto made = CreateObject<IKeysetJoin>(kKeysetJoinClass);
  if (!reference || !made) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(reference->Init(keysetId, provider.Get()));
  RETURN_IF_FAILED(made->Init(reference.Get(), column, qualified, relatedKey));
  RETURN_IF_FAILED(Answer(join, made));
  // Returns the result of the insertion rather than a plain S_OK, so that S_FALSE reaches the
  // caller. GetRelatedObjectIDsUsingJoin relies on it to answer without a search.
  return inserted;
}

/// The rows of the related class that join with the keys, with `subFields`, or with `filter` when
/// one is given.
HRESULT FdbSimpleRelationshipClass::SearchByKeysetJoin(
    ITable* keysetTable, int32_t keysetId, IUnknown* keys, int32_t keyIndex, ITable* inputTable,
    TextView inputKey, IObjectClass* relatedClass, TextView relatedKey, TextView subFields,
    IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** rows) {
  // The input table supplies the type of the key field and, when the caller has no index of its
  // own, its position too.
  int32_t inputIndex = -1;
  qeltFieldType inputType{};
  RETURN_IF_FAILED(GetFieldInfo(inputTable, inputKey, &inputIndex, &inputType));
  IKeysetJoinPtr join;
  // A negative keyIndex means that the keys are read at the field's position in the input table.
  // Callers with a set of whole objects pass -1 for this; an index of 0 or more is used as it is.
  RETURN_IF_FAILED(KeysetJoin(keysetTable, keysetId, keys, keyIndex < 0 ? inputIndex : keyIndex,
                              inputType, relatedClass, relatedKey, &join));
  const IKeysetSearchPtr search(relatedClass);
  if (!search) return E_POINTER;
  // A filter takes the place of subFields, which are then ignored, so a caller that passes one
  // must name the fields it wants in the filter.
  return filter ? search->SearchByKeysetAndFilter(join.Get(), filter, recycling, rows)
                : search->SearchByKeyset(join.Get(), subFields, recycling, rows);
}

// Gives the same kind of answer as GetObjectsRelatedToObjectSetUsingIn with a single query: the
// keys go through the keyset table, so there are no batches to merge and no ids to compare.
HRESULT FdbSimpleRelationshipClass::GetObjectsRelatedToObjectSetUsingJoin(ITable* keysetTable,
                                                                          int32_t keysetId,
                                                                          ISet* objects,
                                                                          ISet** related) {
  if (!related) return E_FAIL;
  *related = nullptr;
  if (!objects) return E_INVALIDARG;
  if (FAILED(BindRelationshipClass())) return E_FAIL;
  IObjectClassPtr objectClass;
  if (FAILED(FirstObjectOf(objects, objectClass))) return E_FAIL;

  IObjectClassPtr originClass, destinationClass;
  RETURN_IF_FAILED(get_OriginClass(&originClass));
  RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
  if (!objectClass) return kErrorNotInRelationshipClass;

  ICursorPtr rows;
  if (IsOrigin(objectClass.Get())) {
    // From the origins, primary key values are matched with the destinations' foreign key. The
    // next branch is the mirror image, with table, class and both keys exchanged together; a
    // change to one of these arguments needs the matching change there.
    RETURN_IF_FAILED(SearchByKeysetJoin(
        keysetTable, keysetId, objects, -1, ITablePtr(originClass).Get(), originPrimaryKey_,
        destinationClass.Get(), originForeignKey_, u"", nullptr, VARIANT_FALSE, &rows));
  } else if (IsDestination(objectClass.Get())) {
    RETURN_IF_FAILED(SearchByKeysetJoin(
        keysetTable, keysetId, objects, -1, ITablePtr(destinationClass).Get(), originForeignKey_,
        originClass.Get(), originPrimaryKey_, u"", nullptr, VARIANT_FALSE, &rows));
  } else {
    return kErrorNotInRelationshipClass;
  }
  // A search may report success and still give no cursor; this test keeps the loop below from
  // reading a null one.
  if (!rows) return kErrorRelatedObjectsQueryFailed;

  const auto result = MakeSet();
  if (!result) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(ForEachRow(rows.Get(), [&](IRow* row) { return result->Add(row); }));
  RETURN_IF_FAILED(Answer(related, result));
  return (*related)->Reset();
}

// Looks the field name up in speltKeys_ and asks QueryFieldNameOf only on a miss. The result is a
// reference into the map, so a caller that wants to keep the text copies it, as RelationshipFields
// does.
const String& FdbSimpleRelationshipClass::SpeltKey(IUnknown* objectClass, TextView key) {
  String name(key);
  if (const auto known = speltKeys_.find(name); known != speltKeys_.end()) return known->second;
  String spelt = FdaCoreUtil::QueryFieldNameOf(objectClass, key);
  return speltKeys_.emplace(std::move(name), std::move(spelt)).first->second;
}

// ---- Relationships of an object set -------------------------------------------------------------

/// The key fields of the destination rows, and their editor-tracking fields when asked.
HRESULT FdbSimpleRelationshipClass::RelationshipFields(bool withEditorTracking, String& subFields) {
  // A relationship of this class is held in the destination row itself, as the pair of that row's
  // primary key and foreign key, so these two fields are enough to describe it.
  String destinationKey;
  RETURN_IF_FAILED(DestinationPrimaryKey(destinationKey));
  IObjectClassPtr destinationClass;
  RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
  destinationKey = SpeltKey(destinationClass, destinationKey);
  const String foreignKey = SpeltKey(destinationClass, originForeignKey_);
  subFields = Format(u"%s, %s", destinationKey, foreignKey);
  if (!withEditorTracking) return S_OK;
  BString tracking;
  RETURN_IF_FAILED(KivCoreUtil::GetEditorTrackingFieldsForSubFields(
      IDatasetPtr(destinationClass).Get(), &tracking));
  // Without tracking fields the shorter list stands; adding an empty text would leave a comma at
  // the end of the field list.
  if (!tracking.IsEmpty())
    subFields = Format(u"%s, %s, %s", destinationKey, foreignKey, tracking.View());
  return S_OK;
}

// Finds the destination rows that carry the relationships of the given objects, whichever end the
// objects are on. For origins these are the rows that point to them; for destinations, their own
// rows.
HRESULT FdbSimpleRelationshipClass::GetRelationshipsForObjectSetUsingIn(ISet* objects,
                                                                        ICursor** rows) {
  if (!rows) return E_POINTER;
  *rows = nullptr;
  if (!objects) return E_INVALIDARG;
  RETURN_IF_FAILED(BindRelationshipClass());
  IObjectClassPtr objectClass;
  RETURN_IF_FAILED(FirstObjectOf(objects, objectClass));
  IObjectClassPtr destinationClass;
  RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
  if (!objectClass) return kErrorNotInRelationshipClass;

  const bool isOrigin = IsOrigin(objectClass.Get());
  if (!isOrigin && !IsDestination(objectClass.Get())) return kErrorNotInRelationshipClass;
  // Two keys are in play: keyIndex tells where to read the value in an input object, keyField
  // which destination field to compare it with. Origins are read at their primary key and compared
  // with the foreign key; destinations use their primary key for both.
  const int32_t keyIndex = isOrigin ? originPrimaryKeyIndex_ : destinationPrimaryKeyIndex_;
  String keyField;
  if (isOrigin) {
    keyField = originForeignKey_;
  } else {
    RETURN_IF_FAILED(DestinationPrimaryKey(keyField));
  }

  // A null key relates to nothing, so it is left out rather than written as an empty literal.
  const auto keys = MakeStringArray();
  if (!keys) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(ForEachMember<IRow>(objects, [&](IRow* row) -> HRESULT {
    String key;
    const HRESULT read = KivCoreUtil::ExtractKeyValue(row, keyIndex, true, key);
    // S_FALSE stands for a null key and skips the object, while a failure ends the walk with its
    // own code.
    if (read != S_OK) return FAILED(read) ? read : S_OK;
    return keys->Add(key);
  }));

  String subFields;
  RETURN_IF_FAILED(RelationshipFields(true, subFields));
  auto cursor = CreateObject<IKeyListCursorInit>(kKeyListCursorClass);
  if (!cursor) return E_OUTOFMEMORY;
  // The cursor gets the complete key list at once, so this method does no batching of its own.
  RETURN_IF_FAILED(cursor->InitFromTexts(ITablePtr(destinationClass).Get(), keys.Get(), keyField,
                                         VARIANT_FALSE, VARIANT_FALSE, subFields, u""));
  return Answer(rows, ICursorPtr(cursor));
}

// The counterpart of GetRelationshipsForObjectSetUsingIn with the keys in the keyset table. Here
// too the rows returned are destination rows, so the related class passed to the join is the
// destination class for both ends.
HRESULT FdbSimpleRelationshipClass::GetRelationshipsForObjectSetUsingJoin(ITable* keysetTable,
                                                                          int32_t keysetId,
                                                                          ISet* objects,
                                                                          ICursor** rows) {
  if (!rows) return E_POINTER;
  *rows = nullptr;
  if (!objects) return E_INVALIDARG;
  RETURN_IF_FAILED(BindRelationshipClass());
  IObjectClassPtr objectClass;
  RETURN_IF_FAILED(FirstObjectOf(objects, objectClass));
  if (!objectClass) return kErrorNotInRelationshipClass;

  IObjectClassPtr inputClass;
  String inputKey, relatedKey;
  if (IsOrigin(objectClass.Get())) {
    RETURN_IF_FAILED(get_OriginClass(&inputClass));
    inputKey = originPrimaryKey_;
    relatedKey = originForeignKey_;
  } else if (IsDestination(objectClass.Get())) {
    RETURN_IF_FAILED(get_DestinationClass(&inputClass));
    RETURN_IF_FAILED(DestinationPrimaryKey(inputKey));
    // For destination objects the destination class is joined with keys of its own primary key:
    // the input rows are found again in their table, this time with the relationship fields.
    relatedKey = inputKey;
  } else {
    return kErrorNotInRelationshipClass;
  }
  IObjectClassPtr destinationClass;
  RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
  String subFields;
  RETURN_IF_FAILED(RelationshipFields(true, subFields));
  RETURN_IF_FAILED(SearchByKeysetJoin(keysetTable, keysetId, objects, -1,
                                      ITablePtr(inputClass).Get(), inputKey, destinationClass.Get(),
                                      relatedKey, subFields, nullptr, VARIANT_FALSE, rows));
  // Success without a cursor is turned into an error, so S_OK guarantees the caller a cursor to
  // read.
  return *rows ? S_OK : kErrorRelatedObjectsQueryFailed;
}

HRESULT FdbSimpleRelationshipClass::GetRelationshipsForObjectSet(
    ISet* objects, IEnumRelationship** relationships) {
  if (!objects) return E_INVALIDARG;
  if (!relationships) return E_POINTER;
  *relationships = nullptr;
  auto builder = CreateObject<IRelationshipEnumeratorBuilder>(kRelationshipEnumeratorClass);
  if (!builder) return E_OUTOFMEMORY;
  // The enumerator is built from this relationship class and the object set; no binding or key
  // handling takes place here.
  return builder->ForObjectSet(this, objects, relationships);
}

// ---- Matching pairs -----------------------------------------------------------------------------

HRESULT FdbSimpleRelationshipClass::GetObjectsMatchingObjectSet(ISet* objects,
                                                                IRelClassEnumRowPairs** pairs) {
  // The plain form is the extended one without a filter and with unmatched objects included.
  return GetObjectsMatchingObjectSetEx(objects, nullptr, VARIANT_TRUE, pairs);
}

// The frame shared by the matching methods: it checks the output, binds, creates a matcher and
// lets the callback fill it. What differs between a set and an array of objects is left to the
// callback.
HRESULT FdbSimpleRelationshipClass::MatchPairs(
    const std::function<HRESULT(IRowPairMatcher& matcher)>& match, IRelClassEnumRowPairs** pairs) {
  if (!pairs) return E_POINTER;
  *pairs = nullptr;
  // Binding has to come before the callback runs. The callbacks read the key index members when
  // they are called and not when they are created, so they see the values as they are after
  // binding.
  RETURN_IF_FAILED(BindRelationshipClass());
  auto matcher = CreateObject<IRowPairMatcher>(kRowPairMatcherClass);
  if (!matcher) return E_POINTER;
  RETURN_IF_FAILED(match(*matcher));
  // The matcher object is itself the answer: once filled, it is asked for its enumerator interface
  // and handed to the caller.
  const IRelClassEnumRowPairsPtr answer(matcher);
  if (!answer) return E_POINTER;
  return Answer(pairs, answer);
}

HRESULT FdbSimpleRelationshipClass::GetObjectsMatchingObjectSetEx(ISet* objects,
                                                                  IQueryFilter* filter,
                                                                  VARIANT_BOOL includeUnmatched,
                                                                  IRelClassEnumRowPairs** pairs) {
  if (!objects) return E_INVALIDARG;
  // The callback captures its arguments by reference, which holds because MatchPairs calls it
  // before returning. To keep it for later, the captures would have to own what they refer to.
  return MatchPairs(
      [&](IRowPairMatcher& matcher) {
        // The four indexes go in a fixed order: origin primary, destination primary, origin
        // foreign, destination foreign. All are plain field positions, so the compiler would not
        // notice two of them exchanged.
        return matcher.MatchSet(this, objects, originPrimaryKeyIndex_, destinationPrimaryKeyIndex_,
                                originForeignKeyIndex_, destinationForeignKeyIndex_,
                                includeUnmatched, filter);
      },
      pairs);
}

HRESULT FdbSimpleRelationshipClass::GetObjectsMatchingObjectArray(IArray* objects,
                                                                  IQueryFilter* filter,
                                                                  VARIANT_BOOL includeUnmatched,
                                                                  IRelClassEnumRowPairs** pairs) {
  if (!objects) return E_INVALIDARG;
  return MatchPairs(
      [&](IRowPairMatcher& matcher) {
        // Same index order and options as for a set; just the container of the input objects
        // differs, so a change to one of the two calls most likely belongs in the other as well.
        return matcher.MatchArray(this, objects, originPrimaryKeyIndex_,
                                  destinationPrimaryKeyIndex_, originForeignKeyIndex_,
                                  destinationForeignKeyIndex_, includeUnmatched, filter);
      },
      pairs);
}

}  // namespace morvath
