// Related objects and relationships by object ids, global ids and key values.

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_types.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/datasets/relationships/simple/fdb_simple_relationship_class.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/workspace/key_values.h"

namespace morvath {
namespace {

/// Up to this many ids a selection keeps row objects, above it only ids.
constexpr int64_t kSnapshotSelectionLimit = 100;

// Opens a cursor over the rows of `table` whose `keyField` matches one of the texts in `keys`.
// `quote` says whether the texts still need quoting: it is false for the finished SQL literals of
// KeyTextsOfIds and true for raw global ids. The cursor is handed out after its setup succeeded,
// so a failure leaves the caller's pointer as it was.
HRESULT OpenKeyListCursor(ITable* table, IStringArray* keys, TextView keyField, bool quote,
                          VARIANT_BOOL recycling, TextView subFields, ICursor** rows) {
  auto cursor = CreateObject<IKeyListCursorInit>(kKeyListCursorClass);
  if (!cursor) return E_OUTOFMEMORY;
  RETURN_IF_FAILED(cursor->InitFromTexts(table, keys, keyField, ToVariantBool(quote), recycling,
                                         subFields, u""));
  return Answer(rows, ICursorPtr(cursor));
}

// Decides whether object ids can stand in for key values, which saves reading the rows. The empty
// test matters for a table without an object id field: its empty name would otherwise equal an
// empty `field`. Case is ignored, so "ObjectID" matches "OBJECTID".
bool IsObjectIdField(IUnknown* table, TextView field) {
  const String oidField = TextOf(ITablePtr(table), &ITable::get_OIDFieldName);
  return !oidField.IsEmpty() && EqualsNoCase(oidField, field);
}

// Keeps the same guard as IsObjectIdField: a class without a global id field must not match an
// empty key name.
bool IsGlobalIdField(IObjectClass* objectClass, TextView field) {
  const String globalIdField = TextOf(IClassExPtr(objectClass), &IClassEx::get_GlobalIDFieldName);
  return !globalIdField.IsEmpty() && EqualsNoCase(globalIdField, field);
}

/// No field list means all fields.
TextView FieldsOrAll(TextView subFields) { return subFields.empty() ? u"*" : subFields; }

// A negative count is turned into E_FAIL, so callers can compare the count with 1 or with the
// selection limit without thinking of values below zero.
HRESULT CountOf(IFIDSet* ids, int64_t& count) {
  RETURN_IF_FAILED(ids->Count(&count));
  return count < 0 ? E_FAIL : S_OK;
}

}  // namespace

// ---- The public operations, through the chooser -------------------------------------------------

HRESULT FdbSimpleRelationshipClass::GetObjectsRelatedToObjectIds(IFIDSet* ids, qeltRelRole role,
                                                                 VARIANT_BOOL recycling,
                                                                 ICursor** related) {
  if (!ids) return E_INVALIDARG;
  if (!related) return E_FAIL;
  *related = nullptr;
  // The arguments travel as one request whose kind names the operation. `flag` carries the
  // recycling choice, and the fields not named here keep their defaults.
  return RelatedCursorQuery(qeltGetObjectsRelatedToObjectIds,
                            {.objectIds = ids, .role = role, .flag = recycling}, related);
}

HRESULT FdbSimpleRelationshipClass::GetRelationshipsForObjectIds(IFIDSet* ids, qeltRelRole role,
                                                                 VARIANT_BOOL recycling,
                                                                 ICursor** rows) {
  if (!ids) return E_INVALIDARG;
  if (!rows) return E_POINTER;
  *rows = nullptr;
  return RelatedCursorQuery(qeltGetRelationshipsForObjectIds,
                            {.objectIds = ids, .role = role, .flag = recycling}, rows);
}

HRESULT FdbSimpleRelationshipClass::GetObjectsRelatedToGlobalIds(IStringArray* globalIds,
                                                                 qeltRelRole role,
                                                                 VARIANT_BOOL recycling,
                                                                 ICursor** related) {
  if (!globalIds) return E_INVALIDARG;
  if (!related) return E_POINTER;
  *related = nullptr;
  return RelatedCursorQuery(qeltGetObjectsRelatedToGlobalIds,
                            {.role = role, .flag = recycling, .globalIds = globalIds}, related);
}

HRESULT FdbSimpleRelationshipClass::GetObjectsRelatedToKeys(IVariantArray* keys, qeltRelRole role,
                                                            IQueryFilter* filter,
                                                            VARIANT_BOOL recycling,
                                                            ICursor** related) {
  // The filter is required along with the keys. It remains the caller's own object, and the Using
  // methods for keys write to it when the key list is empty.
  if (!keys || !filter) return E_INVALIDARG;
  if (!related) return E_POINTER;
  *related = nullptr;
  return RelatedCursorQuery(qeltGetObjectsRelatedToKeys,
                            {.role = role, .flag = recycling, .keyValues = keys, .filter = filter},
                            related);
}

HRESULT FdbSimpleRelationshipClass::DeleteRelationshipsForObjectIds(IFIDSet* ids,
                                                                    qeltRelRole role) {
  RETURN_IF_FAILED(CheckNotDeleted());
  ICursorPtr rows;
  // Recycling is off so that the rows about to be changed are separate objects and not one object
  // refilled for each row. A null `ids` is refused inside this call and reaches the caller as
  // E_FAIL.
  const HRESULT found = GetRelationshipsForObjectIds(ids, role, VARIANT_FALSE, &rows);
  if (FAILED(found)) return E_FAIL;
  // S_FALSE is a success code, so the FAILED test above lets it through. It has to be caught here,
  // before `rows` is used.
  if (found == S_FALSE) return S_FALSE;
  // The parts of a composite class go with their origin: they are only told.
  return FAILED(DeleteRelationships(rows.Get(), isComposite_)) ? E_FAIL : S_OK;
}

// ---- Related rows of values ---------------------------------------------------------------------

/// The values of role 2 are origin keys; those of any other role destination keys.
HRESULT FdbSimpleRelationshipClass::RouteForValues(qeltRelRole role, KeyRoute& route) {
  RETURN_IF_FAILED(BindRelationshipClass());
  IObjectClassPtr originClass, destinationClass;
  // Both directions use the same two fields, originPrimaryKey_ and originForeignKey_, with input
  // and related side swapped. An origin row with primary key 7 leads to the destination rows whose
  // foreign key is 7; a destination row with foreign key 7 leads back to the origin row whose
  // primary key is 7. A role other than qeltRelRoleOrigin takes the second way.
  if (role == qeltRelRoleOrigin) {
    RETURN_IF_FAILED(get_OriginClass(&originClass));
    RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
    route = {originClass, originPrimaryKey_, destinationClass, originForeignKey_};
  } else {
    RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
    RETURN_IF_FAILED(get_OriginClass(&originClass));
    route = {destinationClass, originForeignKey_, originClass, originPrimaryKey_};
  }
  // Both ends are checked to be tables here, so the callers can convert either class to ITablePtr
  // without testing the result.
  return ITablePtr(route.inputClass) && ITablePtr(route.relatedClass) ? S_OK : E_POINTER;
}

/// The keys of the rows of `ids` as SQL literals. Ids that are the keys themselves are written as
/// they are, without reading a row. A null key relates to nothing and is left out.
HRESULT FdbSimpleRelationshipClass::KeyTextsOfIds(IFIDSet* ids, ITable* inputTable,
                                                  TextView inputKey, IStringArray** keys) {
  const auto texts = MakeStringArray();
  if (!texts) return E_OUTOFMEMORY;
  if (IsObjectIdField(inputTable, inputKey)) {
    // The id 42 becomes the text "42". No row is read, so an id without a row is listed as well.
    RETURN_IF_FAILED(ForEach(ids, [&](int64_t id) { return texts->Add(Format(u"%lld", id)); }));
    return Answer(keys, texts);
  }
  ICursorPtr rows;
  // The rows are asked for by the key's query name, but the column is then looked up in the cursor
  // by its plain name, so the two must not be mixed up.
  RETURN_IF_FAILED(GetKeysForObjectIDs(ids, inputTable,
                                       FdaCoreUtil::QueryFieldNameOf(inputTable, inputKey), &rows));
  int32_t keyIndex = -1;
  RETURN_IF_FAILED(rows->FindField(inputKey, &keyIndex));
  if (keyIndex < 0) return E_FAIL;
  RETURN_IF_FAILED(ForEachRow(rows.Get(), [&](IRow* row) -> HRESULT {
    String key;
    const HRESULT read = KivCoreUtil::ExtractKeyValue(row, keyIndex, true, key);
    // A success code other than S_OK means that the row has no key. The row is skipped and the
    // loop goes on, while a real failure ends it. Rows with the keys 5, null and 5 give the texts
    // "5" and "5": duplicates are kept.
    if (read != S_OK) return FAILED(read) ? read : S_OK;
    return texts->Add(key);
  }));
  return Answer(keys, texts);
}

/// The keys of the rows of `ids` for a keyset: the ids themselves when they are the keys, else a
/// cursor of the rows with the index of the key in it.
HRESULT FdbSimpleRelationshipClass::KeySourceOfIds(IFIDSet* ids, ITable* inputTable,
                                                   TextView inputKey, IUnknownPtr& keys,
                                                   int32_t& keyIndex) {
  // The index stays -1 when the ids are the keys, because an id set has no column to point to.
  // Whoever takes `keys` from here has to pass `keyIndex` along with it, since the index tells the
  // two kinds of source apart.
  keyIndex = -1;
  if (IsObjectIdField(inputTable, inputKey)) {
    keys = IUnknownPtr(ids);
    return S_OK;
  }
  ICursorPtr rows;
  RETURN_IF_FAILED(GetKeysForObjectIDs(ids, inputTable,
                                       FdaCoreUtil::QueryFieldNameOf(inputTable, inputKey), &rows));
  RETURN_IF_FAILED(rows->FindField(inputKey, &keyIndex));
  // FindField can succeed without finding the field, so the index is tested too; otherwise a
  // cursor would go out with the -1 that marks an id set.
  if (keyIndex < 0) return E_FAIL;
  keys = IUnknownPtr(rows);
  return S_OK;
}

// Works in two steps: the ids are turned into key texts of the input class, and those texts are
// then looked up in the related class. All keys are held in memory as text, while the join variant
// below passes them through a keyset table.
HRESULT FdbSimpleRelationshipClass::GetObjectsRelatedToObjectIdsUsingIn(
    IFIDSet* ids, qeltRelRole role, TextView subFields, VARIANT_BOOL recycling, ICursor** related) {
  if (!ids) return E_INVALIDARG;
  if (!related) return E_POINTER;
  *related = nullptr;
  KeyRoute route;
  RETURN_IF_FAILED(RouteForValues(role, route));
  const ITablePtr relatedTable(route.relatedClass);
  int64_t count = 0;
  RETURN_IF_FAILED(CountOf(ids, count));
  // Without ids there are no keys to look up, so the caller gets a cursor without rows over the
  // related table, and the input table isn't read.
  if (count < 1) return EmptyCursor(relatedTable.Get(), subFields, related);

  IStringArrayPtr keys;
  RETURN_IF_FAILED(KeyTextsOfIds(ids, ITablePtr(route.inputClass).Get(), route.inputKey, &keys));
  // No quoting here: KeyTextsOfIds has already written the keys as literals, and quoting them
  // again would change their values.
  return OpenKeyListCursor(relatedTable.Get(), keys.Get(), route.relatedKey, false, recycling,
                           FieldsOrAll(subFields), related);
}

// Follows the same route as the variant above, but the keys go into the keyset under `keysetId`
// and are joined to the related class there. KeySourceOfIds delivers them as the id set itself or
// as a cursor of key rows, so no list of texts is built.
HRESULT FdbSimpleRelationshipClass::GetObjectsRelatedToObjectIdsUsingJoin(
    ITable* keysetTable, int32_t keysetId, IFIDSet* ids, qeltRelRole role, TextView subFields,
    VARIANT_BOOL recycling, ICursor** related) {
  if (!ids) return E_INVALIDARG;
  if (!related) return E_POINTER;
  *related = nullptr;
  KeyRoute route;
  RETURN_IF_FAILED(RouteForValues(role, route));
  const ITablePtr inputTable(route.inputClass);

  IUnknownPtr keys;
  int32_t keyIndex = -1;
  RETURN_IF_FAILED(KeySourceOfIds(ids, inputTable.Get(), route.inputKey, keys, keyIndex));
  return SearchByKeysetJoin(keysetTable, keysetId, keys.Get(), keyIndex, inputTable.Get(),
                            route.inputKey, route.relatedClass.Get(), route.relatedKey,
                            FieldsOrAll(subFields), nullptr, recycling, related);
}

HRESULT FdbSimpleRelationshipClass::GetObjectsRelatedToGlobalIdsUsingIn(IStringArray* globalIds,
                                                                        qeltRelRole role,
                                                                        VARIANT_BOOL recycling,
                                                                        ICursor** related) {
  if (!globalIds) return E_INVALIDARG;
  if (!related) return E_POINTER;
  *related = nullptr;
  KeyRoute route;
  RETURN_IF_FAILED(RouteForValues(role, route));
  const ITablePtr relatedTable(route.relatedClass);
  int32_t count = 0;
  RETURN_IF_FAILED(globalIds->get_Count(&count));
  // Tested before the key field is looked at, so an empty list gives an empty cursor for either
  // kind of key.
  if (count < 1) return EmptyCursor(relatedTable.Get(), u"*", related);

  // Global ids are keys only when the input key is the class's global id field.
  const bool byGlobalId = IsGlobalIdField(route.inputClass.Get(), route.inputKey);
  const auto keys = MakeStringArray();
  if (!keys) return E_OUTOFMEMORY;
  // With another key field the list stays empty on purpose: the given global ids say nothing about
  // that field's values and must not be compared with them.
  if (byGlobalId) {
    RETURN_IF_FAILED(ForEachIndex(count, [&](int32_t index) -> HRESULT {
      BString globalId;
      RETURN_IF_FAILED(globalIds->get_Element(index, &globalId));
      return keys->Add(globalId);
    }));
  }
  // byGlobalId also decides the quoting. Global ids come in as plain text and need quotes, unlike
  // the literals made by KeyTextsOfIds.
  return OpenKeyListCursor(relatedTable.Get(), keys.Get(), route.relatedKey, byGlobalId, recycling,
                           u"*", related);
}

HRESULT FdbSimpleRelationshipClass::GetObjectsRelatedToGlobalIdsUsingJoin(
    ITable* keysetTable, int32_t keysetId, IStringArray* globalIds, qeltRelRole role,
    VARIANT_BOOL recycling, ICursor** related) {
  if (!globalIds) return E_INVALIDARG;
  if (!related) return E_POINTER;
  *related = nullptr;
  KeyRoute route;
  RETURN_IF_FAILED(RouteForValues(role, route));
  int32_t count = 0;
  RETURN_IF_FAILED(globalIds->get_Count(&count));
  if (count < 1) return EmptyCursor(ITablePtr(route.relatedClass).Get(), u"*", related);

  IUnknownPtr keys(globalIds);
  // The join counterpart of the empty key list above: global ids are of use just when the input
  // key is the global id field.
  if (!IsGlobalIdField(route.inputClass.Get(), route.inputKey)) {
    keys = IUnknownPtr(MakeStringArray());  // no keys, so that the join finds no row
    if (!keys) return E_OUTOFMEMORY;
  }
  return SearchByKeysetJoin(keysetTable, keysetId, keys.Get(), 0, ITablePtr(route.inputClass).Get(),
                            route.inputKey, route.relatedClass.Get(), route.relatedKey, u"",
                            nullptr, recycling, related);
}

/// The caller's values converted to the type of a key field that does not hold text, so that no
/// value can be taken for a piece of SQL. A value that does not convert is refused.
HRESULT FdbSimpleRelationshipClass::TypedKeys(IVariantArray* keys, VARTYPE varType,
                                              IVariantArray** typed) {
  // Text keys go back as the caller's own array, unconverted. They are quoted by the cursor
  // instead, which is why GetObjectsRelatedToKeysUsingIn asks for quoting with exactly this type.
  if (varType == VT_BSTR) return Answer(typed, keys);

  std::vector<Variant> values;
  // The conversion works on this local list and fills a new array, so the caller's array keeps its
  // values and types.
  RETURN_IF_FAILED(ReadAll(keys, values));
  const auto converted = MakeVariantArray();
  if (!converted) return E_OUTOFMEMORY;
  for (Variant& value : values) {
    // Null and empty values are passed on without conversion. For a key field of type VT_I4 the
    // text "12" becomes the number 12, while "abc" can't be converted and makes the whole call
    // fail with E_INVALIDARG, even if the other values are good.
    if (!value.IsNullOrEmpty() && FAILED(value.TryChangeType(varType))) return E_INVALIDARG;
    RETURN_IF_FAILED(converted->Add(value));
  }
  return Answer(typed, converted);
}

// The caller gives key values directly, so no input row is read. The input class serves just to
// find the type of the key, and the values are then matched against the related key together with
// the caller's filter.
HRESULT FdbSimpleRelationshipClass::GetObjectsRelatedToKeysUsingIn(IVariantArray* keys,
                                                                   qeltRelRole role,
                                                                   IQueryFilter* filter,
                                                                   VARIANT_BOOL recycling,
                                                                   ICursor** related) {
  if (!keys || !filter) return E_INVALIDARG;
  if (!related) return E_POINTER;
  *related = nullptr;
  KeyRoute route;
  RETURN_IF_FAILED(RouteForValues(role, route));
  const ITablePtr relatedTable(route.relatedClass);
  int32_t count = 0;
  RETURN_IF_FAILED(keys->get_Count(&count));
  if (count < 1) {
    // This changes the caller's filter: after a call without keys its field list is empty. A
    // caller that uses the filter again has to set the fields anew.
    RETURN_IF_FAILED(filter->put_SubFields(u""));
    return EmptyCursor(relatedTable.Get(), u"", related);
  }

  const ITablePtr inputTable(route.inputClass);
  int32_t index = -1;
  qeltFieldType type{};
  // The type is taken from the input key, since the caller's values are values of that field.
  RETURN_IF_FAILED(GetFieldInfo(inputTable.Get(), route.inputKey, &index, &type));
  VARTYPE varType = VT_EMPTY;
  RETURN_IF_FAILED(FdaCoreUtil::FieldTypeToVarType(type, &varType));
  IVariantArrayPtr values;
  RETURN_IF_FAILED(TypedKeys(keys, varType, &values));

  auto cursor = CreateObject<IKeyListCursorInit>(kKeyListCursorClass);
  if (!cursor) return E_OUTOFMEMORY;
  // Quoting is asked for with text keys alone. Values of other types have been converted by
  // TypedKeys and go in unquoted.
  RETURN_IF_FAILED(cursor->InitFromValues(relatedTable.Get(), values.Get(), route.relatedKey,
                                          ToVariantBool(varType == VT_BSTR), recycling, filter));
  return Answer(related, ICursorPtr(cursor));
}

HRESULT FdbSimpleRelationshipClass::GetObjectsRelatedToKeysUsingJoin(
    ITable* keysetTable, int32_t keysetId, IVariantArray* keys, qeltRelRole role,
    IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** related) {
  if (!keys || !filter) return E_INVALIDARG;
  if (!related) return E_POINTER;
  *related = nullptr;
  KeyRoute route;
  RETURN_IF_FAILED(RouteForValues(role, route));
  int32_t count = 0;
  RETURN_IF_FAILED(keys->get_Count(&count));
  if (count < 1) {
    // The field list is emptied here too, so both variants leave the caller's filter in the same
    // state when there are no keys.
    RETURN_IF_FAILED(filter->put_SubFields(u""));
    return EmptyCursor(ITablePtr(route.relatedClass).Get(), u"", related);
  }
  return SearchByKeysetJoin(keysetTable, keysetId, keys, -1, ITablePtr(route.inputClass).Get(),
                            route.inputKey, route.relatedClass.Get(), route.relatedKey, u"", filter,
                            recycling, related);
}

// ---- Relationships of object ids ----------------------------------------------------------------

/// The destination class, which must be a table, and the fields of its relationship rows.
HRESULT FdbSimpleRelationshipClass::RelationshipDestination(IObjectClassPtr& destinationClass,
                                                            String& subFields) {
  RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
  // Checked here so that both callers can use the destination as a table without a test of their
  // own.
  if (!ITablePtr(destinationClass)) return E_POINTER;
  return RelationshipFields(false, subFields);
}

/// The destination rows of the ids themselves, through a selection.
HRESULT FdbSimpleRelationshipClass::DestinationRowsOfIds(IFIDSet* ids, TextView subFields,
                                                         VARIANT_BOOL recycling, ICursor** rows) {
  IObjectClassPtr destinationClass;
  RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
  const ITablePtr table(destinationClass);
  if (!table) return E_POINTER;
  // The count is needed before the ids are read, because it settles the kind of selection: 100 ids
  // still give a snapshot, 101 an id set.
  int64_t count = 0;
  RETURN_IF_FAILED(CountOf(ids, count));
  ISelectionSetPtr selection;
  // The selection is created empty and the ids are added afterwards, so the search below runs over
  // just these rows.
  RETURN_IF_FAILED(table->Select(
      nullptr,
      count <= kSnapshotSelectionLimit ? qeltSelectionTypeSnapshot : qeltSelectionTypeIDSet,
      qeltSelectionOptionEmpty, nullptr, &selection));
  std::vector<int64_t> idList;
  RETURN_IF_FAILED(ForEach(ids, [&](int64_t id) { idList.push_back(id); }));
  const ISelectionSet64Ptr selection64(selection);
  if (!selection64) return E_NOINTERFACE;
  // An empty vector may have a null data pointer, so AddList is called just when there are ids.
  // Without ids the selection stays empty and the search runs over no rows.
  if (!idList.empty()) {
    RETURN_IF_FAILED(selection64->AddList(static_cast<int64_t>(idList.size()), idList.data()));
  }
  // The filter carries just the field list; which rows come back is settled by the selection.
  const auto filter = MakeQueryFilter({}, subFields);
  if (!filter) return E_OUTOFMEMORY;
  return selection->Search(filter.Get(), recycling, rows);
}

HRESULT FdbSimpleRelationshipClass::GetRelationshipsForObjectIdsUsingIn(IFIDSet* ids,
                                                                        qeltRelRole role,
                                                                        VARIANT_BOOL recycling,
                                                                        ICursor** rows) {
  if (!ids) return E_INVALIDARG;
  if (!rows) return E_POINTER;
  *rows = nullptr;
  IObjectClassPtr destinationClass;
  String subFields;
  RETURN_IF_FAILED(RelationshipDestination(destinationClass, subFields));
  const ITablePtr destinationTable(destinationClass);
  // A relationship of a simple class is a destination row, so destination ids already name the
  // wanted rows and no key is needed. Any other role is treated as the origin, whose keys have to
  // be matched first.
  if (role == qeltRelRoleDestination) return DestinationRowsOfIds(ids, subFields, recycling, rows);

  IObjectClassPtr originClass;
  RETURN_IF_FAILED(get_OriginClass(&originClass));
  IStringArrayPtr keys;
  // Origin ids lead to origin primary keys, and the destination rows holding those as foreign key
  // are the relationships. Origin id 3 with primary key 7 gives the destination rows whose
  // originForeignKey_ is 7.
  RETURN_IF_FAILED(KeyTextsOfIds(ids, ITablePtr(originClass).Get(), originPrimaryKey_, &keys));
  return OpenKeyListCursor(destinationTable.Get(), keys.Get(), originForeignKey_, false, recycling,
                           subFields, rows);
}

// Gives the same relationships as the variant above, but joins through the keyset table. The
// destination role doesn't touch `keysetTable` or `keysetId`, because its rows are picked by a
// selection.
HRESULT FdbSimpleRelationshipClass::GetRelationshipsForObjectIdsUsingJoin(
    ITable* keysetTable, int32_t keysetId, IFIDSet* ids, qeltRelRole role, VARIANT_BOOL recycling,
    ICursor** rows) {
  if (!ids) return E_INVALIDARG;
  if (!rows) return E_POINTER;
  *rows = nullptr;
  IObjectClassPtr destinationClass;
  String subFields;
  RETURN_IF_FAILED(RelationshipDestination(destinationClass, subFields));
  const ITablePtr destinationTable(destinationClass);
  if (role == qeltRelRoleDestination) return DestinationRowsOfIds(ids, subFields, recycling, rows);

  IObjectClassPtr originClass;
  RETURN_IF_FAILED(get_OriginClass(&originClass));
  const ITablePtr originTable(originClass);
  IUnknownPtr keys;
  int32_t keyIndex = -1;
  RETURN_IF_FAILED(KeySourceOfIds(ids, originTable.Get(), originPrimaryKey_, keys, keyIndex));
  int32_t originIndex = -1;
  qeltFieldType originType{};
  // The join is told the type of the origin's primary key, because the keys in the keyset are
  // values of that field.
  RETURN_IF_FAILED(GetFieldInfo(originTable.Get(), originPrimaryKey_, &originIndex, &originType));
  IKeysetJoinPtr join;
  const HRESULT joined = KeysetJoin(keysetTable, keysetId, keys.Get(), keyIndex, originType,
                                    destinationClass.Get(), originForeignKey_, &join);
  RETURN_IF_FAILED(joined);
  // S_FALSE passes RETURN_IF_FAILED as a success, so it needs its own test. The answer is then an
  // empty cursor, and `join` is not used.
  if (joined == S_FALSE) return EmptyCursor(destinationTable.Get(), subFields, rows);
  // The destination class has to offer IKeysetSearch; being a table, as checked at the start,
  // isn't enough for this search.
  const IKeysetSearchPtr search(destinationClass);
  if (!search) return E_POINTER;
  // Success codes of the search are flattened to S_OK, so a caller can't learn anything from an
  // S_FALSE given here.
  RETURN_IF_FAILED(search->SearchByKeyset(join.Get(), subFields, recycling, rows));
  return S_OK;
}

}  // namespace morvath
