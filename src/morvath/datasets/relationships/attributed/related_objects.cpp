// The objects related to given objects or ids, by IN lists or by joins of the keyset table: from
// the source keys to the rows of the intermediate table that hold them, and from those rows' target
// keys to the target objects.

#include <algorithm>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/variant_text.h"
#include "morvath/datasets/relationships/attributed/fdb_attributed_relationship_class.h"
#include "morvath/model/class_ids/relationships.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/locale/locale_id.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/workspace/key_values.h"

namespace morvath {
namespace {

/// The key-list cursor over the rows of `table` whose `keyField` holds one of the literals.
HRESULT KeyListCursor(ITable* table, const KeyTexts& literals, TextView keyField,
                      VARIANT_BOOL recycling, TextView subFields, ICursor** cursor) {
  // E_FAIL covers both a string array and a cursor object that could not be made, so neither
  // pointer is used while null.
  const IStringArrayPtr keys = MakeStringArray(literals);
  const auto init = CreateObject<IKeyListCursorInit>(kKeyListCursorClass);
  if (!keys || !init) return E_FAIL;
  // The object is set up through its init interface first and only then handed out as a cursor, so
  // the caller receives one that already has its table, keys and columns.
  RETURN_IF_FAILED(
      init->InitFromTexts(table, keys, keyField, VARIANT_FALSE, recycling, subFields, u""));
  return Answer(cursor, ICursorPtr(init));
}

/// The distinct key literals of `field` in the remaining rows.
HRESULT DistinctKeysOf(ICursor* rows, TextView field, KeyTexts& keys) {
  // The position is looked up in the cursor itself and not in the table, and a negative index
  // means that the cursor lacks the field.
  int32_t index = -1;
  RETURN_IF_FAILED(rows->FindField(field, &index));
  if (index < 0) return E_FAIL;
  // The hash answers whether a key was met, while the vector keeps the order of first meeting:
  // rows holding 4, 7, 4 append 4 and 7. Keys that are already in `keys` on entry are not
  // compared.
  qeltSystem::DynamicStringHash<bool> seen;
  // Only the key text leaves the loop, never the row, which is why callers can pass a recycling
  // cursor here.
  return ForEachRow(rows, [&](IRow* row) -> HRESULT {
    String key;
    RETURN_IF_FAILED(KeyTextAt(row, index, key));
    if (!key.empty() && !seen.Find(key)) {
      // The hash must take the key before the move below, which gives the text away to the vector.
      seen.Insert(key);
      keys.push_back(std::move(key));
    }
    return S_OK;
  });
}

/// The text under which a key value is told apart from the others.
HRESULT TextOfKey(const VARIANT& value, String& text) {
  // A string key is its own text and needs no conversion.
  if (value.vt == VT_BSTR) {
    text = TextOf(value);
    return S_OK;
  }
  Variant converted;
  // The fixed locale keeps the text independent of the user's settings: 1.5 does not become "1,5"
  // on a machine with a decimal comma, so equal values give equal texts.
  RETURN_IF_FAILED(KivCoreUtil::ChangeVariantType(&converted, value, kLocaleEnglishUs, 0, VT_BSTR));
  text = TextOf(converted);
  return S_OK;
}

// Tells whether the primary key is the object id field itself, compared without regard to case.
// When it is, the object ids already are the keys, and KeysOfObjectIds and KeySourceOfObjectIds
// need no query of the source table.
bool IsObjectIdOf(IObjectClass* objectClass, TextView key) {
  return EqualsNoCase(key, TextOf(objectClass, &IClass::get_OIDFieldName));
}

}  // namespace

// ---- The operations of IRelationshipClass
// ---------------------------------------------------------

HRESULT FdbAttributedRelationshipClass::GetObjectsRelatedToObject(IObject* object, ISet** related) {
  if (!object) return E_INVALIDARG;
  if (!related) return E_POINTER;
  // One object is treated as a set of one, so that the single and the set form share one path.
  const ISetPtr objects = MakeSet(std::vector<IUnknown*>{object});
  if (!objects) return E_FAIL;
  // The cast picks the interface method that answers with a set; this class also has an overload
  // of the same name that answers with a cursor.
  return static_cast<IRelationshipClass4*>(this)->GetObjectsRelatedToObjectSet(objects, related);
}

HRESULT FdbAttributedRelationshipClass::GetObjectsRelatedToObjectIds(IFIDSet* ids, qeltRelRole role,
                                                                     VARIANT_BOOL recycling,
                                                                     ICursor** related) {
  if (!related) return E_POINTER;
  // The empty text stands in the place of the subfields, which this form has no parameter for.
  return FdbRelationshipClass::GetObjectsRelatedToObjectIds(ids, role, TextView(), recycling,
                                                            related);
}

// ---- IN forms
// -------------------------------------------------------------------------------------

HRESULT FdbAttributedRelationshipClass::GetObjectsRelatedToObjectSetUsingIn(ISet* objects,
                                                                            ISet** related) {
  // The result is cleared before anything can fail, so a caller who ignores the error does not
  // hold a stale pointer.
  RETURN_IF_FAILED(ClearOut(related));
  // No objects relate nothing: there is no first object to tell the side by.
  if (objects && CountOf(objects) == 0) {
    const ISetPtr none = MakeSet();
    return none ? Answer(related, none) : E_FAIL;
  }
  RelationshipSides sides;
  // The objects themselves tell which end of the relationship is the source; the other end becomes
  // the target. The keys and fields used below all come from this answer.
  RETURN_IF_FAILED(AnalyseRelationship(Self(), objects, sides));
  KeyTexts sourceKeys, targetKeys;
  // Two hops follow: from the objects to their primary key literals, then from the intermediate
  // rows holding those literals to the target keys. The null arguments leave out the key-to-object
  // map and the key pairs, which only the pair enumeration below needs.
  RETURN_IF_FAILED(GetObjectsKeys(objects, sides.sourcePrimaryKey, sourceKeys, nullptr));
  RETURN_IF_FAILED(GetRelatedKeys(Intermediate(), sides.sourceForeignKey, sides.targetForeignKey,
                                  sourceKeys, targetKeys, nullptr));
  return PrimaryKeysToObjectSet(sides.target, sides.targetPrimaryKey, targetKeys, related, nullptr);
}

HRESULT FdbAttributedRelationshipClass::GetObjectsRelatedToObjectSet(ISet* objects,
                                                                     ICursor** related) {
  RETURN_IF_FAILED(ClearOut(related));
  if (!objects) return E_INVALIDARG;
  RelationshipSides sides;
  RETURN_IF_FAILED(AnalyseRelationship(Self(), objects, sides));
  // The keys are read by position, so a source without its primary key field is turned down before
  // the query text is built.
  if (sides.sourcePrimaryKeyIndex < 0) return E_FAIL;
  String inClause;
  const HRESULT keys = KivCoreUtil::ExtractKeyQuery(objects, sides.sourcePrimaryKeyIndex, inClause);
  RETURN_IF_FAILED(keys);
  // S_FALSE means that the objects gave no key to query by. The call then succeeds with `*related`
  // still null, so a caller must test the cursor as well as the result.
  if (keys == S_FALSE) return S_OK;
  // The caller gets rows that are not recycled and may be kept after the cursor moves on.
  return RelatedObjectsByIDList(sides, inClause, VARIANT_FALSE, related);
}

HRESULT FdbAttributedRelationshipClass::RelatedObjectsByIDList(const RelationshipSides& sides,
                                                               TextView inClause,
                                                               VARIANT_BOOL recycling,
                                                               ICursor** related) {
  RETURN_IF_FAILED(ClearOut(related));
  ITable* table = Intermediate();
  // The clause must already carry its operator, since only the field name is put before it: a
  // field F and the clause "IN (3, 7)" give "F IN (3, 7)". The second argument limits the fetched
  // columns to the target key.
  const IQueryFilterPtr filter = MakeQueryFilter(
      Format(u"%s %s", FdaCoreUtil::QueryFieldNameOf(table, sides.sourceForeignKey), inClause),
      FdaCoreUtil::QueryFieldNameOf(table, sides.targetForeignKey));
  if (!filter) return E_FAIL;
  ICursorPtr rows;
  // Recycling is possible here whatever the caller asked for, because DistinctKeysOf takes only
  // text from these rows. The caller's flag applies to the target cursor below.
  RETURN_IF_FAILED(table->Search(filter, VARIANT_TRUE, &rows));
  KeyTexts targetKeys;
  // Several intermediate rows may name the same target; keeping each key once shortens the key
  // list for the target table.
  RETURN_IF_FAILED(DistinctKeysOf(rows, sides.targetForeignKey, targetKeys));
  return KeyListCursor(ITablePtr(sides.target), targetKeys, sides.targetPrimaryKey, recycling, u"*",
                       related);
}

HRESULT FdbAttributedRelationshipClass::RelatedObjectsByKeyArray(const RelationshipSides& sides,
                                                                 IVariantArray* keys,
                                                                 TextView subFields,
                                                                 VARIANT_BOOL recycling,
                                                                 ICursor** related) {
  RETURN_IF_FAILED(ClearOut(related));
  // The filter has no condition of its own and only names the target key column; the choice of
  // rows comes from the key list over the source foreign key.
  const IQueryFilterPtr filter =
      MakeQueryFilter(u"", FdaCoreUtil::QueryFieldNameOf(Intermediate(), sides.targetForeignKey));
  const auto rowsOfKeys = CreateObject<IKeyListCursorInit>(kKeyListCursorClass);
  if (!filter || !rowsOfKeys) return E_FAIL;
  // The keys go in as values and not as literals, unlike in KeyListCursor. This first cursor
  // recycles its row, since only key texts are read from it.
  RETURN_IF_FAILED(rowsOfKeys->InitFromValues(Intermediate(), keys, sides.sourceForeignKey,
                                              VARIANT_FALSE, VARIANT_TRUE, filter));
  KeyTexts targetKeys;
  RETURN_IF_FAILED(DistinctKeysOf(ICursorPtr(rowsOfKeys), sides.targetForeignKey, targetKeys));
  // The caller's columns and recycling flag take effect only here, on the target rows.
  return KeyListCursor(ITablePtr(sides.target), targetKeys, sides.targetPrimaryKey, recycling,
                       subFields, related);
}

HRESULT FdbAttributedRelationshipClass::KeysOfObjectIds(const RelationshipSides& sides,
                                                        IFIDSet* ids, IVariantArray** keys) {
  // Produces the source key values for object ids in one of two ways: the ids themselves when the
  // key is the object id field, otherwise the key column read from the source rows.
  RETURN_IF_FAILED(ClearOut(keys));
  const IVariantArrayPtr values = MakeVariantArray();
  if (!ids || !values) return E_INVALIDARG;

  if (IsObjectIdOf(sides.source, sides.sourcePrimaryKey)) {
    // For ids 3 and 9 the array holds 3 and 9, and the source table is not read. An id is
    // therefore not checked for having a row.
    RETURN_IF_FAILED(ForEach(ids, [&](int64_t id) { return values->Add(Variant(id)); }));
    return Answer(keys, values);
  }
  ICursorPtr rows;
  // The ids must be translated through the source table here, and only the key column is asked
  // for.
  RETURN_IF_FAILED(GetKeysForObjectIDs(
      ids, ITablePtr(sides.source),
      FdaCoreUtil::QueryFieldNameOf(sides.source, sides.sourcePrimaryKey), &rows));
  // The index belongs to the returned cursor, whose columns need not stand where they do in the
  // source table.
  int32_t index = -1;
  RETURN_IF_FAILED(rows->FindField(sides.sourcePrimaryKey, &index));
  if (index < 0) return E_FAIL;
  // The values themselves: the cursor writes each as what the foreign key holds, or leaves it out.
  RETURN_IF_FAILED(ForEachRow(rows, [&](IRow* row) -> HRESULT {
    Variant key;
    RETURN_IF_FAILED(row->get_Value(index, &key));
    // A source row without a key can relate to nothing, so it is passed over and not treated as an
    // error.
    return key.IsNullOrEmpty() ? S_OK : values->Add(key);
  }));
  return Answer(keys, values);
}

HRESULT FdbAttributedRelationshipClass::GetObjectsRelatedToObjectIdsUsingIn(
    IFIDSet* ids, qeltRelRole role, TextView subFields, VARIANT_BOOL recycling, ICursor** related) {
  RETURN_IF_FAILED(ClearOut(related));
  RelationshipSides sides;
  // Bare ids do not say which class they belong to, so the role has to name the source side.
  RETURN_IF_FAILED(AnalyseRelationship(Self(), role, sides));
  IVariantArrayPtr keys;
  RETURN_IF_FAILED(KeysOfObjectIds(sides, ids, &keys));
  return RelatedObjectsByKeyArray(sides, keys, subFields, recycling, related);
}

// ---- Join forms
// -----------------------------------------------------------------------------------

HRESULT FdbAttributedRelationshipClass::GetObjectsRelatedToObjectSetUsingJoin(ITable* keysetTable,
                                                                              int32_t keysetId,
                                                                              ISet* objects,
                                                                              ISet** related) {
  RETURN_IF_FAILED(ClearOut(related));
  ICursorPtr targets;
  String targetKey;
  // The role is left open because the objects tell the side. `targetKey` comes back along with the
  // cursor, as the side is worked out inside that call and the field is needed to tell the targets
  // apart.
  RETURN_IF_FAILED(GetRelatedTargetObjects(keysetTable, keysetId, objects, qeltRelRoleAny, u"",
                                           &targets, targetKey));
  if (!targets) return E_FAIL;
  // A size hint for the hash, not a limit: a null or empty set counts as 1, so the hash is never
  // asked for zero places.
  const int32_t expected = objects ? std::max(CountOf(objects), 1) : 1;
  return CreateUniqueObjectSetFromCursor(expected, targets, targetKey, related);
}

// Chooses the form in which GetRelatedTargetObjects gets the keys: the id set itself when the ids
// are the keys, or else a cursor over the key column. That method tells the two apart by the
// interface it finds.
HRESULT FdbAttributedRelationshipClass::KeySourceOfObjectIds(const RelationshipSides& sides,
                                                             IFIDSet* ids, IUnknownPtr& keySource) {
  if (IsObjectIdOf(sides.source, sides.sourcePrimaryKey)) {
    keySource = ids;
    return S_OK;
  }
  ICursorPtr rows;
  RETURN_IF_FAILED(GetKeysForObjectIDs(
      ids, ITablePtr(sides.source),
      FdaCoreUtil::QueryFieldNameOf(sides.source, sides.sourcePrimaryKey), &rows));
  keySource = rows;
  return S_OK;
}

HRESULT FdbAttributedRelationshipClass::GetObjectsRelatedToObjectIdsUsingJoin(
    ITable* keysetTable, int32_t keysetId, IFIDSet* ids, qeltRelRole role, TextView subFields,
    VARIANT_BOOL, ICursor** related) {
  // A null out pointer is answered with E_FAIL in this method, not with E_POINTER as in the other
  // id form above.
  if (!related) return E_FAIL;
  *related = nullptr;
  RelationshipSides sides;
  RETURN_IF_FAILED(AnalyseRelationship(Self(), role, sides));
  IUnknownPtr keySource;
  RETURN_IF_FAILED(KeySourceOfObjectIds(sides, ids, keySource));
  String targetKey;
  // The unnamed recycling argument has no effect: the search that ends this call asks for rows
  // that are not recycled. The target key field is of no use to a caller who gets a cursor.
  return GetRelatedTargetObjects(keysetTable, keysetId, keySource, role, subFields, related,
                                 targetKey);
}

// Brings a table name to its full form by splitting it into database, owner and table and joining
// these again. Both steps go through the workspace's own SQL syntax, because the form of a full
// name differs between databases. `qualified` is written only on success.
HRESULT FdbAttributedRelationshipClass::QualifiedName(TextView name, String& qualified) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const ISQLSyntaxPtr syntax{workspace};
  if (!syntax) return E_NOINTERFACE;
  BString database, owner, table, full;
  RETURN_IF_FAILED(syntax->ParseTableName(name, &database, &owner, &table));
  RETURN_IF_FAILED(syntax->QualifyTableName(database, owner, table, &full));
  qualified = String(full);
  return S_OK;
}

HRESULT FdbAttributedRelationshipClass::MakeKeysetJoin(int32_t keysetId, TextView keyColumn,
                                                       TextView tableName, TextView field,
                                                       IKeysetJoinPtr& join) {
  // The workspace also serves as the keyset provider, so a workspace without that interface cannot
  // run the join forms.
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const IKeysetProviderPtr provider{workspace};
  const auto keyset = CreateObject<IKeysetReference>(kKeysetReferenceClass);
  join = CreateObject<IKeysetJoin>(kKeysetJoinClass);
  if (!provider || !keyset || !join) return E_FAIL;
  // The keyset reference gets its id and provider before the join is built over it. The join then
  // ties the keyset's key column to one field of the named table. `join` is already assigned when
  // either step fails, so use it only after success.
  RETURN_IF_FAILED(keyset->Init(keysetId, provider));
  return join->Init(keyset, keyColumn, tableName, field);
}

HRESULT FdbAttributedRelationshipClass::SearchRelationshipRowsByKeyset(
    int32_t keysetId, TextView keyColumn, TextView foreignKey, TextView subFields, ICursor** rows) {
  String intermediateName;
  // The relationship class's own dataset name serves as the name of the intermediate table,
  // brought to its full form for the join.
  RETURN_IF_FAILED(QualifiedName(NameOf(static_cast<IDataset*>(this)), intermediateName));
  IKeysetJoinPtr join;
  RETURN_IF_FAILED(MakeKeysetJoin(keysetId, keyColumn, intermediateName, foreignKey, join));
  return SearchRelationshipsByKeyset(join, subFields, VARIANT_FALSE, rows);
}

HRESULT FdbAttributedRelationshipClass::SearchTableByKeyset(ITable* table, int32_t keysetId,
                                                            TextView keyColumn, TextView field,
                                                            TextView subFields, ICursor** rows) {
  String tableName;
  // Does for a given table what the method above does for the intermediate table; the table must
  // offer the keyset search interface itself.
  RETURN_IF_FAILED(QualifiedName(NameOf(IDatasetPtr(table)), tableName));
  IKeysetJoinPtr join;
  RETURN_IF_FAILED(MakeKeysetJoin(keysetId, keyColumn, tableName, field, join));
  const IKeysetSearchPtr search{table};
  if (!search) return E_NOINTERFACE;
  return search->SearchByKeyset(join, subFields, VARIANT_FALSE, rows);
}

HRESULT FdbAttributedRelationshipClass::InsertTargetKeys(ITable* keysetTable,
                                                         const StringHash<Variant>& keys,
                                                         ITable* intermediate, TextView foreignKey,
                                                         ITable* target, TextView primaryKey,
                                                         int32_t& keysetId, BString& column) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const IKeysetProviderPtr provider{workspace};
  if (!provider) return E_NOINTERFACE;
  // The target keys get an id of their own because they go into the same keyset table as the
  // source keys. Under a shared id the second join would also match source keys.
  RETURN_IF_FAILED(provider->NewKeysetID(&keysetId));
  int32_t index = -1;
  qeltFieldType foreignKeyType{}, primaryKeyType{};
  // Only the two field types are wanted; `index` is overwritten by the second call and not read.
  RETURN_IF_FAILED(GetFieldInfo(intermediate, foreignKey, &index, &foreignKeyType));
  RETURN_IF_FAILED(GetFieldInfo(target, primaryKey, &index, &primaryKeyType));
  // The new map points at the values inside `keys` and copies none of them, so `keys` must stay
  // unchanged until the insert below has returned.
  StringHash<const Variant*> values;
  for (const auto& [text, value] : keys) values.emplace(text, &value);
  return InsertKeysFromDynamicStringHash(keysetTable, keysetId, values, foreignKeyType,
                                         primaryKeyType, &column);
}

HRESULT FdbAttributedRelationshipClass::GetRelatedTargetObjects(
    ITable* keysetTable, int32_t keysetId, IUnknown* keySource, qeltRelRole role,
    TextView subFields, ICursor** related, String& targetKey) {
  RETURN_IF_FAILED(ClearOut(related));
  if (!keysetTable || !keySource) return E_INVALIDARG;
  const ICursorPtr sourceRows{keySource};
  // A cursor or an id set does not show which class its keys come from, so the side follows from
  // `role`. For an object or a set of objects `role` is not used, and the side is read from the
  // source itself.
  const bool byRole = sourceRows || IFIDSetPtr(keySource);
  RelationshipSides sides;
  RETURN_IF_FAILED(byRole ? AnalyseRelationship(Self(), role, sides)
                          : AnalyseRelationship(Self(), keySource, sides));
  // Set as soon as the sides are known, so it may hold a name even when a later step fails.
  targetKey = sides.targetPrimaryKey;

  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  const IFeatureWorkspacePtr features{workspace};
  if (!features) return E_NOINTERFACE;

  int32_t keyIndex = -1;
  qeltFieldType keyType{}, foreignKeyType{};
  // Both types are needed because a key is read from the primary key field and must match the
  // foreign key column, and the two fields may differ in type.
  RETURN_IF_FAILED(
      GetFieldInfo(ITablePtr(sides.source), sides.sourcePrimaryKey, &keyIndex, &keyType));
  int32_t foreignKeyIndex = -1;
  RETURN_IF_FAILED(
      GetFieldInfo(Intermediate(), sides.sourceForeignKey, &foreignKeyIndex, &foreignKeyType));

  IUnknownPtr keys = keySource;
  if (sourceRows) {
    // A cursor may carry fewer columns than the source table, so the position found in the table
    // is replaced by the one in the cursor. The field type stays that of the table.
    RETURN_IF_FAILED(sourceRows->FindField(sides.sourcePrimaryKey, &keyIndex));
    if (keyIndex < 0) return E_FAIL;
  } else if (const IObjectPtr object{keySource}) {
    // A single object is wrapped in a set, so the insert below meets a set, an id set or a cursor,
    // but no lone object.
    keys = MakeSet(std::vector<IUnknown*>{object.Get()});
    if (!keys) return E_FAIL;
  }
  BString keyColumn;
  // The insert must come before the first join, and it also reports which column of the keyset
  // table received the keys, which the join needs.
  RETURN_IF_FAILED(InsertKeysInKeysetTable(keysetTable, keysetId, keys, keyIndex, keyType,
                                           foreignKeyType, &keyColumn));

  // The first join: the rows of the intermediate table that hold the source keys.
  String targetName;
  RETURN_IF_FAILED(QualifiedName(NameOf(IDatasetPtr(sides.target)), targetName));
  ICursorPtr rows;
  RETURN_IF_FAILED(SearchRelationshipRowsByKeyset(
      keysetId, keyColumn, sides.sourceForeignKey,
      FdaCoreUtil::QueryFieldNameOf(Intermediate(), sides.targetForeignKey), &rows));
  // Each target key once, so that each target row is fetched once.
  StringHash<Variant> targetKeys;
  // For example, intermediate rows pairing source and target keys as (1, 10), (2, 10) and (2, 11)
  // leave the target keys 10 and 11.
  RETURN_IF_FAILED(DistinctKeyValues(rows, sides.targetForeignKey, targetKeys));

  // The second join: the target rows of those keys, in the target table opened by its name.
  int32_t targetKeysetId = -1;
  BString targetColumn;
  // The caller's keyset id is used for the source keys only; this call fills in a fresh id and
  // column for the second join.
  RETURN_IF_FAILED(InsertTargetKeys(keysetTable, targetKeys, Intermediate(), sides.targetForeignKey,
                                    ITablePtr(sides.target), sides.targetPrimaryKey, targetKeysetId,
                                    targetColumn));
  IKeysetJoinPtr targetJoin;
  RETURN_IF_FAILED(
      MakeKeysetJoin(targetKeysetId, targetColumn, targetName, sides.targetPrimaryKey, targetJoin));
  ITablePtr opened;
  RETURN_IF_FAILED(features->OpenTable(targetName, &opened));
  // The search runs on the opened table, not on `sides.target`, so the rows that reach the caller
  // belong to the opened one.
  const IKeysetSearchPtr search{opened};
  if (!search) return E_POINTER;
  return search->SearchByKeyset(targetJoin, subFields, VARIANT_FALSE, related);
}

HRESULT FdbAttributedRelationshipClass::CreateUniqueObjectSetFromCursor(int32_t expectedCount,
                                                                        ICursor* cursor,
                                                                        TextView keyField,
                                                                        ISet** objects) {
  RETURN_IF_FAILED(ClearOut(objects));
  if (!cursor) return E_POINTER;
  int32_t index = -1;
  RETURN_IF_FAILED(cursor->FindField(keyField, &index));
  if (index < 0) return E_FAIL;
  // The hash starts with ten places for each expected object: 3 objects give 30. More targets than
  // that are still accepted.
  qeltSystem::DynamicStringHash<bool> seen(static_cast<size_t>(expectedCount) * 10);
  const ISetPtr unique = MakeSet();
  if (!unique) return E_FAIL;
  // The first row of each key wins and later ones are dropped; a row without a key is left out
  // altogether. The set keeps the rows themselves, so the cursor must not be a recycling one, or
  // its entries would all be the same row.
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    Variant value;
    RETURN_IF_FAILED(row->get_Value(index, &value));
    if (value.IsNullOrEmpty()) return S_OK;
    String text;
    RETURN_IF_FAILED(TextOfKey(value, text));
    if (seen.Find(text)) return S_OK;
    seen.Insert(text);
    return unique->Add(row);
  }));
  // Rewinds the set so that the caller's first Next yields the first object.
  RETURN_IF_FAILED(unique->Reset());
  return Answer(objects, unique);
}

// ---- Pairs of related objects
// ---------------------------------------------------------------------

HRESULT FdbAttributedRelationshipClass::GetObjectsMatchingObjectSet(ISet* objects,
                                                                    IRelClassEnumRowPairs** pairs) {
  RETURN_IF_FAILED(ClearOut(pairs));
  if (!objects) return E_INVALIDARG;
  const auto matched =
      CreateObject<IAttributedRelClassEnumRowPairsImpl>(kAttributedRowPairEnumeratorClass);
  if (!matched) return E_FAIL;
  // One enumerator collects the pairs of all chunks, so each chunk only adds to it. Working in
  // chunks keeps the key lists of a single query bounded however large the set is.
  RETURN_IF_FAILED(ForEachChunk(objects, [&](ISet* chunk) -> HRESULT {
    RETURN_IF_FAILED(GetObjectsMatchingObjectSet(chunk, matched));
    return S_OK;
  }));
  const IRelClassEnumRowPairsPtr answer{matched};
  if (!answer) return E_NOINTERFACE;
  RETURN_IF_FAILED(answer->Reset());
  return Answer(pairs, answer);
}

HRESULT FdbAttributedRelationshipClass::GetObjectsMatchingObjectSet(
    ISet* chunk, IAttributedRelClassEnumRowPairsImpl* pairs) {
  if (!chunk || !pairs) return E_FAIL;
  // An empty chunk has no object to tell the side by, so it ends here with no pairs.
  if (CountOf(chunk) == 0) return S_OK;
  RelationshipSides sides;
  RETURN_IF_FAILED(AnalyseRelationship(Self(), chunk, sides));
  KeyObjectMap sources(kObjectsPerChunk);
  KeyTexts sourceKeys, targetKeys;
  // This time the map from key to object is filled too, since the pairs are found by key and have
  // to be turned back into objects.
  RETURN_IF_FAILED(GetObjectsKeys(chunk, sides.sourcePrimaryKey, sourceKeys, &sources));
  KeyPairs keyPairs;
  RETURN_IF_FAILED(GetRelatedKeys(Intermediate(), sides.sourceForeignKey, sides.targetForeignKey,
                                  sourceKeys, targetKeys, &keyPairs));
  if (targetKeys.empty()) return S_OK;

  KeyObjectMap targets(targetKeys.size());
  ISetPtr targetObjects;
  RETURN_IF_FAILED(PrimaryKeysToObjectSet(sides.target, sides.targetPrimaryKey, targetKeys,
                                          &targetObjects, &targets));
  // The two lists run in parallel, with one entry for each relationship: a source key 5 related to
  // 8 and 9 gives (5, 8) and (5, 9), hence two pairs. A pair is skipped when either key has no
  // object, as with a target row that no longer exists.
  for (size_t i = 0; i < keyPairs.sources.size(); ++i) {
    const IObjectPtr* source = sources.Find(keyPairs.sources[i]);
    const IObjectPtr* target = targets.Find(keyPairs.targets[i]);
    if (source && target) RETURN_IF_FAILED(pairs->Add(*source, *target));
  }
  return S_OK;
}

// ---- The two ends of one relationship
// -------------------------------------------------------------

HRESULT FdbAttributedRelationshipClass::get_OriginObject(IRelationship* relationship, TextView,
                                                         IObject** origin) {
  IObjectClassPtr originClass;
  RETURN_IF_FAILED(get_OriginClass(&originClass));
  // The intermediate row holds a foreign key for each end; the origin's index goes with the
  // origin's primary key and class. Mixing the ends would look up a key in the wrong table.
  return GetTargetObject(relationship, originForeignKeyIndex_, originPrimaryKey_, originClass,
                         origin);
}

HRESULT FdbAttributedRelationshipClass::get_DestinationObject(IRelationship* relationship, TextView,
                                                              IObject** destination) {
  IObjectClassPtr destinationClass;
  RETURN_IF_FAILED(get_DestinationClass(&destinationClass));
  BString primaryKey;
  RETURN_IF_FAILED(get_DestinationPrimaryKey(&primaryKey));
  return GetTargetObject(relationship, destinationForeignKeyIndex_, primaryKey, destinationClass,
                         destination);
}

HRESULT FdbAttributedRelationshipClass::GetTargetObject(IRelationship* relationship,
                                                        int32_t foreignKeyIndex,
                                                        TextView primaryKey,
                                                        IObjectClass* objectClass,
                                                        IObject** object) {
  RETURN_IF_FAILED(ClearOut(object));
  // The relationship must also be a row, since the key is read from its fields by position.
  const IRowPtr row{relationship};
  const ITablePtr table{objectClass};
  if (!row || !table) return E_INVALIDARG;
  String key;
  const HRESULT read = KeyTextOf(row, foreignKeyIndex, key);
  RETURN_IF_FAILED(read);
  if (read == S_FALSE) return S_OK;  // a null key relates nothing

  // The key text goes into the condition as it is, so it must already be a literal: the field F
  // and the key 42 give "F = 42".
  const IQueryFilterPtr filter =
      MakeQueryFilter(Format(u"%s = %s", FdaCoreUtil::QueryFieldNameOf(table, primaryKey), key));
  if (!filter) return E_FAIL;
  ICursorPtr rows;
  // The row is handed to the caller and outlives this cursor, so it must not be recycled.
  RETURN_IF_FAILED(table->Search(filter, VARIANT_FALSE, &rows));
  IRowPtr found;
  const HRESULT next = rows->NextRow(&found);
  RETURN_IF_FAILED(next);
  // A key without a matching row is not a failure: the cursor's own success code is passed on and
  // `*object` stays null.
  if (!found) return next;
  return Answer(object, IObjectPtr(found));
}

}  // namespace morvath
