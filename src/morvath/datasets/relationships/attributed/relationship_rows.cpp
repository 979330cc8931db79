// The rows of the intermediate table that relate given objects or ids.

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/datasets/relationships/attributed/fdb_attributed_relationship_class.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/workspace/key_values.h"

namespace morvath {

// Yields the sides and the part of a where clause that follows the foreign key's name. The success
// code matters too: S_FALSE from ExtractKeyQuery goes back to the caller, and
// GetRelationshipsForObject then builds a clause that does not use `condition`.
HRESULT FdbAttributedRelationshipClass::AnalyzeRelationship(IObject* object,
                                                            RelationshipSides& sides,
                                                            String& condition) {
  condition.clear();
  if (!object) return E_POINTER;
  RETURN_IF_FAILED(AnalyseRelationship(Self(), object, sides));
  // The index keeps its default of -1 when the relationship class offers no key field indexes, and
  // there is then no field to read the key from.
  if (sides.sourcePrimaryKeyIndex < 0) return E_FAIL;
  return KivCoreUtil::ExtractKeyQuery(object, sides.sourcePrimaryKeyIndex, condition);
}

HRESULT FdbAttributedRelationshipClass::GetRelationshipsForObject(IObject* object, ICursor** rows) {
  if (!object) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(rows));
  RelationshipSides sides;
  String condition;
  const HRESULT analysed = AnalyzeRelationship(object, sides, condition);
  // S_FALSE passes this check and selects the clause below.
  RETURN_IF_FAILED(analysed);
  ITable* table = Intermediate();
  // For S_FALSE the clause asks for object ids below zero, such as `OBJECTID < 0`, so the caller
  // still gets a working cursor on the intermediate table, but one that finds nothing among
  // ordinary ids. Otherwise the condition follows the field name directly: ORIG_ID and ` = 12`
  // give `ORIG_ID = 12`. No blank is added between them, so the condition has to bring its own.
  const String clause =
      analysed == S_FALSE
          ? Format(u"%s < 0",
                   FdaCoreUtil::QueryFieldNameOf(table, TextOf(table, &IClass::get_OIDFieldName)))
          : Format(u"%s%s", FdaCoreUtil::QueryFieldNameOf(table, sides.sourceForeignKey),
                   condition);
  const IQueryFilterPtr filter = MakeQueryFilter(clause);
  if (!filter) return E_FAIL;
  return table->Search(filter, VARIANT_FALSE, rows);
}

// Leaves the search to an enumerator builder, which is given this class and the object, and so
// differs from the cursor form above, which builds its own filter.
HRESULT FdbAttributedRelationshipClass::GetRelationshipsForObject(
    IObject* object, IEnumRelationship** relationships) {
  if (!object) return E_FAIL;
  RETURN_IF_FAILED(ClearOut(relationships));
  const auto builder = CreateObject<IRelationshipEnumeratorBuilder>(kRelationshipEnumeratorClass);
  if (!builder) return E_FAIL;
  RETURN_IF_FAILED(builder->ForAttributedObject(Self(), object, relationships));
  // Any success code of the builder is reported as plain S_OK.
  return S_OK;
}

// The set counterpart of the enumerator form for one object. The set goes to the builder whole;
// neither its side nor its keys are worked out here.
HRESULT FdbAttributedRelationshipClass::GetRelationshipsForObjectSet(
    ISet* objects, IEnumRelationship** relationships) {
  if (!objects) return E_FAIL;
  RETURN_IF_FAILED(ClearOut(relationships));
  const auto builder = CreateObject<IRelationshipEnumeratorBuilder>(kRelationshipEnumeratorClass);
  if (!builder) return E_FAIL;
  RETURN_IF_FAILED(builder->ForAttributedObjectSet(Self(), objects, relationships));
  return S_OK;
}

// Only describes the request: the query kind, the ids, the role, and `recycling` carried as the
// flag. RelatedCursorQuery does the rest, and members not named in the braces keep their defaults.
HRESULT FdbAttributedRelationshipClass::GetRelationshipsForObjectIds(IFIDSet* ids, qeltRelRole role,
                                                                     VARIANT_BOOL recycling,
                                                                     ICursor** rows) {
  if (!ids) return E_INVALIDARG;
  return RelatedCursorQuery(qeltGetRelationshipsForObjectIds,
                            {.objectIds = ids, .role = role, .flag = recycling}, rows);
}

// Answers queries that have no key to look for, so that finding nothing is a success with a real
// cursor instead of an error. The cursor is tied to the intermediate table before it is handed
// out.
HRESULT FdbAttributedRelationshipClass::EmptyRelationshipCursor(ICursor** rows) {
  const auto empty = CreateObject<IEmptyCursorInit>(kEmptyCursorClass);
  if (!empty) return E_FAIL;
  RETURN_IF_FAILED(empty->Init(Intermediate(), u""));
  return Answer(rows, ICursorPtr(empty));
}

// ---- IN forms
// -------------------------------------------------------------------------------------

HRESULT FdbAttributedRelationshipClass::GetRelationshipsForObjectSetUsingIn(ISet* objects,
                                                                            ICursor** rows) {
  if (!objects) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(rows));
  // No objects relate no rows: there is no first object to tell the side by.
  if (CountOf(objects) == 0) return EmptyRelationshipCursor(rows);
  RelationshipSides sides;
  // The first object decides the side for the whole set, and its key index is then applied to
  // every member, so the objects should all be of one class.
  RETURN_IF_FAILED(AnalyseRelationship(Self(), objects, sides));
  if (sides.sourcePrimaryKeyIndex < 0) return E_FAIL;

  KeyTexts keys;
  // Members without a key are passed over, while a key that fails to be read ends the call. Keys
  // 5, empty and 9 leave the list 5, 9; equal keys are not merged here.
  RETURN_IF_FAILED(ForEachMember<IRow>(objects, [&](IRow* object) -> HRESULT {
    String key;
    RETURN_IF_FAILED(KeyTextOf(object, sides.sourcePrimaryKeyIndex, key));
    if (!key.empty()) keys.push_back(std::move(key));
    return S_OK;
  }));
  // A set can have members and still yield no key, so this second test keeps an empty list from
  // reaching the key list cursor.
  if (keys.empty()) return EmptyRelationshipCursor(rows);

  const IStringArrayPtr literals = MakeStringArray(keys);
  const auto init = CreateObject<IKeyListCursorInit>(kKeyListCursorClass);
  if (!literals || !init) return E_FAIL;
  // The keys come from the related class, but they are compared with its foreign key in the
  // intermediate table.
  RETURN_IF_FAILED(init->InitFromTexts(Intermediate(), literals, sides.sourceForeignKey,
                                       VARIANT_FALSE, VARIANT_FALSE, u"*", u""));
  return Answer(rows, ICursorPtr(init));
}

HRESULT FdbAttributedRelationshipClass::GetRelationshipsForObjectIdsUsingIn(IFIDSet* ids,
                                                                            qeltRelRole role,
                                                                            VARIANT_BOOL recycling,
                                                                            ICursor** rows) {
  RETURN_IF_FAILED(ClearOut(rows));
  RelationshipSides sides;
  // There is no object to tell the side by, so the role must name one end: qeltRelRoleAny is
  // refused by AnalyseRelationship.
  RETURN_IF_FAILED(AnalyseRelationship(Self(), role, sides));
  IVariantArrayPtr keys;
  // The foreign key holds values of the source's primary key, which need not be the object id, so
  // the ids are first turned into keys.
  RETURN_IF_FAILED(KeysOfObjectIds(sides, ids, &keys));
  const IQueryFilterPtr filter = MakeQueryFilter();
  const auto init = CreateObject<IKeyListCursorInit>(kKeyListCursorClass);
  if (!filter || !init) return E_FAIL;
  RETURN_IF_FAILED(init->InitFromValues(Intermediate(), keys, sides.sourceForeignKey, VARIANT_FALSE,
                                        recycling, filter));
  return Answer(rows, ICursorPtr(init));
}

// ---- Join forms
// -----------------------------------------------------------------------------------

HRESULT FdbAttributedRelationshipClass::RelationshipsByKeysetJoin(
    ITable* keysetTable, int32_t keysetId, IUnknown* keySource, const RelationshipSides& sides,
    int32_t keyIndex, ICursor** rows) {
  // Takes up the field positions, which are not needed here: `keyIndex` already says where the key
  // lies in `keySource`. Only the two types are wanted from the lookups.
  int32_t index = -1;
  qeltFieldType keyType{}, foreignKeyType{};
  RETURN_IF_FAILED(GetFieldInfo(ITablePtr(sides.source), sides.sourcePrimaryKey, &index, &keyType));
  RETURN_IF_FAILED(GetFieldInfo(Intermediate(), sides.sourceForeignKey, &index, &foreignKeyType));
  BString keyColumn;
  // The keys have to be in the keyset table before the search that joins to it. The insertion also
  // reports the name of the column they went into, which the search needs.
  const HRESULT inserted = InsertKeysInKeysetTable(keysetTable, keysetId, keySource, keyIndex,
                                                   keyType, foreignKeyType, &keyColumn);
  RETURN_IF_FAILED(inserted);
  // S_FALSE from the insertion ends in an empty cursor, and no join is run.
  if (inserted == S_FALSE) return EmptyRelationshipCursor(rows);

  RETURN_IF_FAILED(
      SearchRelationshipRowsByKeyset(keysetId, keyColumn, sides.sourceForeignKey, u"", rows));
  return S_OK;
}

HRESULT FdbAttributedRelationshipClass::GetRelationshipsForObjectSetUsingJoin(ITable* keysetTable,
                                                                              int32_t keysetId,
                                                                              ISet* objects,
                                                                              ICursor** rows) {
  RETURN_IF_FAILED(ClearOut(rows));
  if (!objects) return E_INVALIDARG;
  RelationshipSides sides;
  RETURN_IF_FAILED(AnalyseRelationship(Self(), objects, sides));
  int32_t keyIndex = -1;
  qeltFieldType keyType{};
  // For a set, `sides.source` is the class of the first object itself, so the position found here
  // fits the rows of the set. The type is only a by-product; RelationshipsByKeysetJoin looks it up
  // again.
  RETURN_IF_FAILED(
      GetFieldInfo(ITablePtr(sides.source), sides.sourcePrimaryKey, &keyIndex, &keyType));
  return RelationshipsByKeysetJoin(keysetTable, keysetId, objects, sides, keyIndex, rows);
}

HRESULT FdbAttributedRelationshipClass::GetRelationshipsForObjectIdsUsingJoin(
    ITable* keysetTable, int32_t keysetId, IFIDSet* ids, qeltRelRole role, VARIANT_BOOL,
    ICursor** rows) {
  RETURN_IF_FAILED(ClearOut(rows));
  RelationshipSides sides;
  RETURN_IF_FAILED(AnalyseRelationship(Self(), role, sides));
  IUnknownPtr keySource;
  RETURN_IF_FAILED(KeySourceOfObjectIds(sides, ids, keySource));
  int32_t keyIndex = -1;
  // When the keys come from a cursor, their position is looked up in that cursor, whose fields
  // need not be laid out as in the class. Any other key source goes on with an index of -1.
  if (const ICursorPtr sourceRows{keySource}) {
    RETURN_IF_FAILED(sourceRows->FindField(sides.sourcePrimaryKey, &keyIndex));
    if (keyIndex < 0) return E_FAIL;
  }
  return RelationshipsByKeysetJoin(keysetTable, keysetId, keySource, sides, keyIndex, rows);
}

}  // namespace morvath
