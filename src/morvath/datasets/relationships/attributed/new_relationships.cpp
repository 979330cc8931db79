// Two questions asked with object ids: which objects have relationships in a comparison version
// that the edit version's change sets do not record yet, and which objects on the other side are
// related to given ones. Ids are 64 bits wide everywhere.

#include <algorithm>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/variant_text.h"
#include "morvath/datasets/relationships/attributed/fdb_attributed_relationship_class.h"
#include "morvath/model/errors/relationships.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/model/versions/conflict_class.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/locale/locale_id.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/sql/workspace/key_values.h"

namespace morvath {

/// The tables and names of one id query, with the given ids' side as the source.
struct FdbAttributedRelationshipClass::ResolveSides {
  // The three tables come from one version. ResolveSidesOf fills the struct, swapping origin and
  // destination as needed, so that the queries below need no case for the direction.
  ITablePtr source;
  ITablePtr target;
  ITablePtr intermediate;
  String sourcePrimaryKey;
  String targetPrimaryKey;
  String sourceForeignKey;
  String targetForeignKey;
  // This index counts in rows of `source`, while the two foreign key indexes below count in rows
  // of `intermediate`.
  int32_t sourcePrimaryKeyIndex = -1;
  int32_t sourceForeignKeyIndex = -1;
  int32_t targetForeignKeyIndex = -1;
  // When this name equals sourcePrimaryKey, the source's object ids are themselves the keys that
  // the relationship rows hold, and the queries can skip reading the source table. The target pair
  // of names works the same way.
  String sourceObjectId;
  String targetObjectId;
  String intermediateObjectId;
};

namespace {

constexpr size_t kIdsPerBatch = 100;

/// "IN ( 1, 2 )".
String IdList(const std::vector<int64_t>& ids) {
  String list = u"IN ( ";
  for (size_t i = 0; i < ids.size(); ++i) {
    list.append(i ? u", " : u"").append(Format(u"%lld", static_cast<long long>(ids[i])));
  }
  return list.append(u" )");
}

// Converts to 64 bits under a fixed locale, so an id kept as text or as a floating point number
// reads the same for each user. `id` is not touched on failure.
HRESULT IdOf(const VARIANT& value, int64_t& id) {
  Variant converted;
  RETURN_IF_FAILED(KivCoreUtil::ChangeVariantType(&converted, value, kLocaleEnglishUs, 0, VT_I8));
  id = converted.llVal;
  return S_OK;
}

// S_FALSE for a null leaves `id` as it was, so callers must test for S_OK before using it.
HRESULT ValueIdAt(IRow* row, int32_t index, int64_t& id) {
  Variant value;
  RETURN_IF_FAILED(row->get_Value(index, &value));
  if (value.IsNullOrEmpty()) return S_FALSE;
  return IdOf(value, id);
}

/// The change sets of the edit version that hold relationship rows already accounted for.
struct RecordedRows {
  IFIDSetPtr deleted;  // change set 3
  IFIDSetPtr updated;  // change set 8

  // The qualification is needed: inside this member, a plain Holds would name the member itself
  // and hide the free function.
  bool Holds(int64_t id) const {
    return morvath::Holds(deleted.Get(), id) || morvath::Holds(updated.Get(), id);
  }
};

HRESULT RecordedRowsOf(ITable* editIntermediate, RecordedRows& recorded) {
  const IConflictClassImplPtr conflicts{editIntermediate};
  if (!conflicts) return E_NOINTERFACE;
  RETURN_IF_FAILED(conflicts->get_ChangeSet(ChangeSet::kDeleteNoChange, &recorded.deleted));
  return conflicts->get_ChangeSet(ChangeSet::kDeleteUpdate, &recorded.updated);
}

HRESULT WorkspaceOf(ITable* table, IWorkspacePtr& workspace) {
  const IDatasetPtr dataset{table};
  if (!dataset) return E_NOINTERFACE;
  return dataset->get_Workspace(&workspace);
}

}  // namespace

// Chooses the tables by `flag` and the direction by `classId`. Ids of a destination class, for
// example, make the destination table the source and destinationForeignKey_ the source foreign
// key, with the origin as target.
HRESULT FdbAttributedRelationshipClass::ResolveSidesOf(int32_t classId, VARIANT_BOOL flag,
                                                       bool ownTablesOutsideResolve,
                                                       ResolveSides& sides) {
  IObjectClassPtr originClass, destinationClass;
  RETURN_IF_FAILED(get_OriginClass(&originClass));
  RETURN_IF_FAILED(get_DestinationClass(&destinationClass));

  // VARIANT_TRUE is -1, so the flag is first made 0 or 1. In resolveTables_ each group holds the
  // destination, then the origin: group 1 reads entries 2 and 3, and changeTables_ entry 1.
  const int group = flag ? 1 : 0;
  ITablePtr destination = resolveTables_[2 * group];
  ITablePtr origin = resolveTables_[2 * group + 1];
  ITablePtr intermediate = changeTables_[group];
  // The three tables are replaced together, so that a query does not mix the class's own tables
  // with those of a version. Callers that pass false get E_UNEXPECTED instead when no resolve
  // tables are set.
  if (!origin && ownTablesOutsideResolve) {
    destination = ITablePtr(destinationClass);
    origin = ITablePtr(originClass);
    intermediate = Intermediate();
  }
  if (!origin || !destination || !intermediate) return E_UNEXPECTED;

  BString destinationKey;
  RETURN_IF_FAILED(get_DestinationPrimaryKey(&destinationKey));
  // The object id names come from the relationship class's own classes and table, also when the
  // query runs on the tables of a version.
  const String originObjectId = TextOf(originClass, &IClass::get_OIDFieldName);
  const String destinationObjectId = TextOf(destinationClass, &IClass::get_OIDFieldName);
  sides.intermediateObjectId = TextOf(Intermediate(), &IClass::get_OIDFieldName);

  // A class that is both origin and destination counts as the origin, since that test comes first.
  // An id of neither is refused before any side is set.
  const bool fromOrigin = IsOrigin(classId);
  if (!fromOrigin && !IsDestination(classId)) return kErrorNotInRelationshipClass;
  sides.source = fromOrigin ? origin : destination;
  sides.target = fromOrigin ? destination : origin;
  sides.intermediate = intermediate;
  sides.sourcePrimaryKey = fromOrigin ? originPrimaryKey_ : String(destinationKey);
  sides.targetPrimaryKey = fromOrigin ? String(destinationKey) : originPrimaryKey_;
  sides.sourceForeignKey = fromOrigin ? originForeignKey_ : destinationForeignKey_;
  sides.targetForeignKey = fromOrigin ? destinationForeignKey_ : originForeignKey_;
  sides.sourcePrimaryKeyIndex = fromOrigin ? originPrimaryKeyIndex_ : destinationPrimaryKeyIndex_;
  sides.sourceForeignKeyIndex = fromOrigin ? originForeignKeyIndex_ : destinationForeignKeyIndex_;
  sides.targetForeignKeyIndex = fromOrigin ? destinationForeignKeyIndex_ : originForeignKeyIndex_;
  sides.sourceObjectId = fromOrigin ? originObjectId : destinationObjectId;
  sides.targetObjectId = fromOrigin ? destinationObjectId : originObjectId;
  return S_OK;
}

HRESULT FdbAttributedRelationshipClass::SourceKeyList(const ResolveSides& sides,
                                                      const std::vector<int64_t>& ids,
                                                      bool keyIsObjectId, String& list,
                                                      KeyFIDMap& idsByKey) {
  // The ids can stand in the list as they are: 4 and 9 give "IN ( 4, 9 )". idsByKey stays empty
  // then, and the caller must read the id from the foreign key itself.
  if (keyIsObjectId) {
    list = IdList(ids);
    return S_OK;
  }
  const IQueryFilterPtr filter = MakeQueryFilter(
      u"", Format(u"%s , %s", FdaCoreUtil::QueryFieldNameOf(sides.source, sides.sourceObjectId),
                  FdaCoreUtil::QueryFieldNameOf(sides.source, sides.sourcePrimaryKey)));
  const ISetPtr rows = MakeSet();
  if (!filter || !rows) return E_FAIL;
  ICursorPtr cursor;
  RETURN_IF_FAILED(FdbRelationshipClass::GetRows(sides.source, ids, filter, &cursor));
  RETURN_IF_FAILED(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
    String key;
    const HRESULT extracted =
        KivCoreUtil::ExtractKeyValue(row, sides.sourcePrimaryKeyIndex, false, key);
    RETURN_IF_FAILED(extracted);
    int64_t id = -1;
    RETURN_IF_FAILED(row->get_OID(&id));
    // Lets a caller get from a relationship row's foreign key back to the source id. A row without
    // a key gets no entry, and on a repeated key the later row's id replaces the earlier.
    if (extracted == S_OK) idsByKey[key] = id;
    return rows->Add(row);
  }));
  // The answer is passed on whole, because callers take S_FALSE to mean that there is no key to
  // ask for. `list` must bring its own operator, as they put just the field name and a space
  // before it.
  return KivCoreUtil::ExtractKeyQuery(rows, sides.sourcePrimaryKeyIndex, list);
}

// ---- New relationships
// ----------------------------------------------------------------------------

HRESULT FdbAttributedRelationshipClass::DetectNewRelationshipsExUsingIn(
    int32_t classId, const std::vector<int64_t>& ids, std::vector<int64_t>& related,
    VARIANT_BOOL flag) {
  // With 250 ids the batches hold 100, 100 and 50, which bounds the length of the IN lists. The
  // batches append to the same `related`, so after a failure it still holds what earlier batches
  // found.
  for (size_t first = 0; first < ids.size(); first += kIdsPerBatch) {
    const auto begin = ids.begin() + static_cast<ptrdiff_t>(first);
    const std::vector<int64_t> batch(
        begin, begin + static_cast<ptrdiff_t>(std::min(kIdsPerBatch, ids.size() - first)));
    RETURN_IF_FAILED(DetectNewRelationships(classId, batch, related, flag));
  }
  return S_OK;
}

// Searches the relationship rows of the version chosen by `flag` for the given ids' keys, drops
// the rows recorded in the edit version, and appends the source id of each row left. An id thus
// appears once for each new relationship, not once in total.
HRESULT FdbAttributedRelationshipClass::DetectNewRelationships(int32_t classId,
                                                               const std::vector<int64_t>& ids,
                                                               std::vector<int64_t>& related,
                                                               VARIANT_BOOL flag) {
  if (ids.empty()) return S_OK;
  if (FAILED(BindRelationshipClass())) return E_FAIL;
  ResolveSides sides;
  RETURN_IF_FAILED(ResolveSidesOf(classId, flag, false, sides));
  RecordedRows recorded;
  // The change sets come from the edit version's table whatever `flag` says, since they are what
  // the rows found are compared with.
  RETURN_IF_FAILED(RecordedRowsOf(changeTables_[kEditVersion], recorded));

  const bool keyIsObjectId = sides.sourcePrimaryKey == sides.sourceObjectId;
  String list;
  KeyFIDMap idsByKey;
  // Kept in a variable because S_FALSE passes RETURN_IF_FAILED and is needed again to choose the
  // clause.
  const HRESULT listed = SourceKeyList(sides, ids, keyIsObjectId, list, idsByKey);
  RETURN_IF_FAILED(listed);

  const String rowId =
      FdaCoreUtil::QueryFieldNameOf(sides.intermediate, sides.intermediateObjectId);
  const String foreignKey =
      FdaCoreUtil::QueryFieldNameOf(sides.intermediate, sides.sourceForeignKey);
  // Without keys there is no list to put after the foreign key, so the clause asks for negative
  // row ids, which stands for no match. The search and the row walk then run as usual.
  const String clause =
      listed == S_FALSE ? Format(u"%s < 0", rowId) : Format(u"%s %s", foreignKey, list);
  const IQueryFilterPtr filter = MakeQueryFilter(clause, Format(u"%s , %s", rowId, foreignKey));
  if (!filter) return E_FAIL;
  ICursorPtr rows;
  RETURN_IF_FAILED(sides.intermediate->Search(filter, VARIANT_FALSE, &rows));
  return ForEachRow(rows, [&](IRow* row) -> HRESULT {
    // This is the row's number; inside the lambda it hides the column name of the same name.
    int64_t rowId = -1;
    RETURN_IF_FAILED(row->get_OID(&rowId));
    if (recorded.Holds(rowId)) return S_OK;
    // The foreign key holds the source object's id here, so its value is the answer and no map is
    // needed. A null foreign key adds nothing.
    if (keyIsObjectId) {
      int64_t id = -1;
      const HRESULT read = ValueIdAt(row, sides.sourceForeignKeyIndex, id);
      RETURN_IF_FAILED(read);
      if (read == S_OK) related.push_back(id);
      return S_OK;
    }
    String key;
    // Must pass the same `false` as SourceKeyList does, so that both ends spell a key alike. If
    // object 7 has the key ABC, a row whose foreign key is ABC adds 7; a key that is not in the
    // map is passed over.
    RETURN_IF_FAILED(KivCoreUtil::ExtractKeyValue(row, sides.sourceForeignKeyIndex, false, key));
    if (const auto found = idsByKey.find(key); found != idsByKey.end()) {
      related.push_back(found->second);
    }
    return S_OK;
  });
}

// Fills the keyset table under `keysetId` and gives back in `column` the name of the column that
// holds the values, which callers need for the comparison. The answer of InsertKeysInKeysetTable
// is passed on, S_FALSE included.
HRESULT FdbAttributedRelationshipClass::InsertSourceKeys(const ResolveSides& sides,
                                                         const std::vector<int64_t>& ids,
                                                         bool keyIsObjectId, ITable* keysetTable,
                                                         int32_t keysetId, BString& column) {
  const IFIDSetPtr idSet = MakeFIDSet(ids);
  if (!idSet) return E_FAIL;
  // `keys` is either the id set or a cursor over the source's key values. keyIndex tells the two
  // apart: -1 goes with the ids, a position in the row with the cursor.
  IUnknownPtr keys = idSet;
  int32_t keyIndex = -1;
  if (!keyIsObjectId) {
    ICursorPtr sourceRows;
    RETURN_IF_FAILED(GetKeysForObjectIDs(
        idSet, sides.source, FdaCoreUtil::QueryFieldNameOf(sides.source, sides.sourcePrimaryKey),
        &sourceRows));
    RETURN_IF_FAILED(sourceRows->FindField(sides.sourcePrimaryKey, &keyIndex));
    if (keyIndex < 0) return E_FAIL;
    keys = sourceRows;
  }
  int32_t index = -1;
  qeltFieldType keyType{}, foreignKeyType{};
  // Both types are handed on, because the values come from the primary key but are compared with
  // the foreign key, and the two fields may differ in type. The positions written to `index` are
  // not used.
  RETURN_IF_FAILED(GetFieldInfo(sides.source, sides.sourcePrimaryKey, &index, &keyType));
  RETURN_IF_FAILED(
      GetFieldInfo(sides.intermediate, sides.sourceForeignKey, &index, &foreignKeyType));
  return InsertKeysInKeysetTable(keysetTable, keysetId, keys, keyIndex, keyType, foreignKeyType,
                                 &column);
}

// Asks the same question as DetectNewRelationships, but with one query that joins the keyset
// table, so the ids need no batches. The steps that can rule the join out early, such as opening
// the keyset table in the version, come before any key is inserted.
HRESULT FdbAttributedRelationshipClass::DetectNewRelationshipsExUsingJoin(
    ITable* keysetTable, int32_t keysetId, int32_t classId, const std::vector<int64_t>& ids,
    std::vector<int64_t>& related, VARIANT_BOOL flag) {
  if (ids.empty()) return S_OK;
  if (!keysetTable) return E_INVALIDARG;
  if (FAILED(BindRelationshipClass())) return E_FAIL;
  ResolveSides sides;
  RETURN_IF_FAILED(ResolveSidesOf(classId, flag, false, sides));
  RecordedRows recorded;
  RETURN_IF_FAILED(RecordedRowsOf(changeTables_[kEditVersion], recorded));

  // The query runs where the selected version is, and must see the keyset table there; otherwise
  // it fails, and the chooser asks the IN form.
  IWorkspacePtr version;
  RETURN_IF_FAILED(WorkspaceOf(sides.intermediate, version));
  const IFeatureWorkspacePtr versionTables{version};
  const ISQLSyntaxPtr syntax{version};
  if (!versionTables || !syntax) return E_NOINTERFACE;
  const String keysetName = NameOf(IDatasetPtr(keysetTable));
  ITablePtr keysetThere;
  // Just the success of this call matters; the table it opens is not read. The query below reaches
  // the keyset by its name.
  RETURN_IF_FAILED(versionTables->OpenTable(keysetName, &keysetThere));

  const bool keyIsObjectId = sides.sourcePrimaryKey == sides.sourceObjectId;
  BString valueColumn;
  // S_FALSE is kept apart from S_OK, since it selects the clause that matches nothing.
  const HRESULT inserted =
      InsertSourceKeys(sides, ids, keyIsObjectId, keysetTable, keysetId, valueColumn);
  RETURN_IF_FAILED(inserted);

  const String relationshipName = NameOf(IDatasetPtr(sides.intermediate));
  const String sourceName = NameOf(IDatasetPtr(sides.source));
  // Each field's part is delimited as it would be alone, since a reserved word after a table's
  // name is still read as that word.
  const auto column = [&](TextView table, TextView field, String& qualified) -> HRESULT {
    // Works on a copy, because CheckStoredFieldName takes a String it can change, and the names in
    // `sides` must stay as they are.
    String name(field);
    RETURN_IF_FAILED(FdaCoreUtil::CheckStoredFieldName(syntax, name));
    BString full;
    RETURN_IF_FAILED(syntax->QualifyColumnName(table, name, &full));
    qualified = String(full);
    return S_OK;
  };
  String keyValue, keysetIdColumn, foreignKey, primaryKey, rowId, sourceId;
  RETURN_IF_FAILED(column(keysetName, valueColumn, keyValue));
  RETURN_IF_FAILED(column(keysetName, c_keysetID, keysetIdColumn));
  RETURN_IF_FAILED(column(relationshipName, sides.sourceForeignKey, foreignKey));
  RETURN_IF_FAILED(column(sourceName, sides.sourcePrimaryKey, primaryKey));
  RETURN_IF_FAILED(column(relationshipName, sides.intermediateObjectId, rowId));
  RETURN_IF_FAILED(column(sourceName, sides.sourceObjectId, sourceId));

  // With keysetId 5 and object ids as keys, the clause reads "keysetIdColumn = 5 AND keyValue =
  // foreignKey", in qualified names. With another key it goes through the source table: keyValue =
  // primaryKey AND primaryKey = foreignKey.
  String where, subFields, tables;
  if (inserted == S_FALSE) {
    where = Format(u"%s < 0", keysetIdColumn);
  } else if (keyIsObjectId) {
    where = Format(u"%s = %d AND %s = %s", keysetIdColumn, keysetId, keyValue, foreignKey);
  } else {
    where = Format(u"%s = %d AND %s = %s AND %s = %s", keysetIdColumn, keysetId, keyValue,
                   primaryKey, primaryKey, foreignKey);
  }
  // Must follow the same choice as the clause above: the source table is listed just when the key
  // is not the object id, as its own id column is then the one to return.
  if (keyIsObjectId) {
    subFields = Format(u"%s, %s", rowId, foreignKey);
    tables = Format(u"%s, %s", keysetName, relationshipName);
  } else {
    subFields = Format(u"%s, %s", rowId, sourceId);
    tables = Format(u"%s, %s, %s", keysetName, relationshipName, sourceName);
  }
  IQueryDefPtr query;
  RETURN_IF_FAILED(versionTables->CreateQueryDef(&query));
  RETURN_IF_FAILED(query->put_Tables(tables));
  RETURN_IF_FAILED(query->put_SubFields(subFields));
  RETURN_IF_FAILED(query->put_WhereClause(where));
  ICursorPtr rows;
  RETURN_IF_FAILED(query->Evaluate(&rows));
  int32_t first = -1, second = -1;
  // The fields are looked up by the same qualified names that were put in the subfields. A
  // position of -1 with a success code is caught below, before a row is read.
  RETURN_IF_FAILED(rows->FindField(rowId, &first));
  RETURN_IF_FAILED(rows->FindField(keyIsObjectId ? foreignKey : sourceId, &second));
  if (first < 0 || second < 0) return E_FAIL;
  return ForEachRow(rows, [&](IRow* row) -> HRESULT {
    int64_t relationshipRow = -1, objectId = -1;
    const HRESULT rowRead = ValueIdAt(row, first, relationshipRow);
    RETURN_IF_FAILED(rowRead);
    // A row without an id can't be compared with the change sets and is dropped, as is one they
    // hold.
    if (rowRead != S_OK || recorded.Holds(relationshipRow)) return S_OK;
    // Whichever column was chosen, it holds the source object's id, so this form needs no map from
    // key to id.
    const HRESULT idRead = ValueIdAt(row, second, objectId);
    RETURN_IF_FAILED(idRead);
    if (idRead == S_OK) related.push_back(objectId);
    return S_OK;
  });
}

// ---- Related ids
// ----------------------------------------------------------------------------------

HRESULT FdbAttributedRelationshipClass::GetRelatedObjectIDsBasic(int32_t classId,
                                                                 const std::vector<int64_t>& ids,
                                                                 std::vector<int64_t>& related,
                                                                 VARIANT_BOOL flag) {
  if (FAILED(BindRelationshipClass())) return E_FAIL;
  ResolveSides sides;
  // With true, the class's own tables serve when no resolve tables are set, so this also answers
  // outside a resolve. The test for empty ids comes after it, so a class id that is not in the
  // relationship is an error even without ids.
  RETURN_IF_FAILED(ResolveSidesOf(classId, flag, true, sides));
  if (ids.empty()) return S_OK;

  String list;
  // SourceKeyList needs a map to fill, but it is not read here: the answer is the ids of the other
  // side.
  KeyFIDMap idsByKey;
  const HRESULT listed =
      SourceKeyList(sides, ids, sides.sourcePrimaryKey == sides.sourceObjectId, list, idsByKey);
  RETURN_IF_FAILED(listed);
  ITable* intermediate = sides.intermediate;
  const String clause =
      listed == S_FALSE
          ? Format(u"%s < 0",
                   FdaCoreUtil::QueryFieldNameOf(intermediate, sides.intermediateObjectId))
          : Format(u"%s %s", FdaCoreUtil::QueryFieldNameOf(intermediate, sides.sourceForeignKey),
                   list);
  const IQueryFilterPtr filter =
      MakeQueryFilter(clause, FdaCoreUtil::QueryFieldNameOf(intermediate, sides.targetForeignKey));
  if (!filter) return E_FAIL;
  ICursorPtr rows;
  RETURN_IF_FAILED(sides.intermediate->Search(filter, VARIANT_FALSE, &rows));

  // The foreign keys are already the target's ids in this case, so the target table is not
  // searched and an id is listed without a check that its object exists.
  if (sides.targetPrimaryKey == sides.targetObjectId) {
    // Each relationship row gives its one id, however many rows name the same object.
    return ForEachRow(rows, [&](IRow* row) -> HRESULT {
      int64_t id = -1;
      const HRESULT read = ValueIdAt(row, sides.targetForeignKeyIndex, id);
      RETURN_IF_FAILED(read);
      if (read == S_OK) related.push_back(id);
      return S_OK;
    });
  }
  // The rows are gathered first, because ExtractKeyQuery builds one list from a whole set. That
  // list then selects the target rows by their primary key.
  const ISetPtr relationshipRows = MakeSet();
  if (!relationshipRows) return E_FAIL;
  RETURN_IF_FAILED(ForEachRow(rows, [&](IRow* row) { return relationshipRows->Add(row); }));
  String targetList;
  const HRESULT targets =
      KivCoreUtil::ExtractKeyQuery(relationshipRows, sides.targetForeignKeyIndex, targetList);
  RETURN_IF_FAILED(targets);
  const String targetId = FdaCoreUtil::QueryFieldNameOf(sides.target, sides.targetObjectId);
  // Same rule as for the source: S_FALSE means that no relationship row gave a key, and the search
  // is made to match nothing.
  const String targetClause =
      targets == S_FALSE
          ? Format(u"%s < 0", targetId)
          : Format(u"%s %s", FdaCoreUtil::QueryFieldNameOf(sides.target, sides.targetPrimaryKey),
                   targetList);
  const IQueryFilterPtr targetFilter = MakeQueryFilter(targetClause, targetId);
  if (!targetFilter) return E_FAIL;
  ICursorPtr targetRows;
  RETURN_IF_FAILED(sides.target->Search(targetFilter, VARIANT_FALSE, &targetRows));
  // One id for each target row found. An object named by three relationship rows is listed once
  // here, but three times on the shorter path above.
  return ForEachRow(targetRows, [&](IRow* row) -> HRESULT {
    int64_t id = -1;
    RETURN_IF_FAILED(row->get_OID(&id));
    related.push_back(id);
    return S_OK;
  });
}

// Goes through the keyset table twice: source keys lead to relationship rows, and the distinct
// target keys from those lead to target rows. Unlike GetRelatedObjectIDsBasic it answers E_FAIL
// for empty ids, and it passes a binding failure on unchanged.
HRESULT FdbAttributedRelationshipClass::GetRelatedObjectIDsUsingJoin(
    ITable* keysetTable, int32_t keysetId, int32_t classId, const std::vector<int64_t>& ids,
    std::vector<int64_t>& related, VARIANT_BOOL flag) {
  RETURN_IF_FAILED(BindRelationshipClass());
  if (ids.empty() || !keysetTable) return E_FAIL;
  ResolveSides sides;
  RETURN_IF_FAILED(ResolveSidesOf(classId, flag, true, sides));

  BString keyColumn;
  RETURN_IF_FAILED(InsertSourceKeys(sides, ids,
                                    EqualsNoCase(sides.sourcePrimaryKey, sides.sourceObjectId),
                                    keysetTable, keysetId, keyColumn));

  ICursorPtr rows;
  RETURN_IF_FAILED(SearchTableByKeyset(
      sides.intermediate, keysetId, keyColumn, sides.sourceForeignKey,
      FdaCoreUtil::QueryFieldNameOf(sides.intermediate, sides.targetForeignKey), &rows));
  // Repeats are removed here, before the second keyset is filled, so a target named by several
  // relationship rows is inserted once.
  StringHash<Variant> targetKeys;
  RETURN_IF_FAILED(DistinctKeyValues(rows, sides.targetForeignKey, targetKeys));

  if (EqualsNoCase(sides.targetPrimaryKey, sides.targetObjectId)) {
    // The ids come in the order of the map, not of the rows, so callers can't pair them with the
    // ids they gave.
    for (const auto& [text, value] : targetKeys) {
      int64_t id = -1;
      RETURN_IF_FAILED(IdOf(value, id));
      related.push_back(id);
    }
    return S_OK;
  }

  // The target keys get a keyset id of their own, set by InsertTargetKeys. The second search must
  // use it and targetColumn, not the id and column of the source keys, which are in the same
  // table.
  int32_t targetKeysetId = -1;
  BString targetColumn;
  RETURN_IF_FAILED(InsertTargetKeys(keysetTable, targetKeys, sides.intermediate,
                                    sides.targetForeignKey, sides.target, sides.targetPrimaryKey,
                                    targetKeysetId, targetColumn));
  ICursorPtr targetRows;
  RETURN_IF_FAILED(SearchTableByKeyset(
      sides.target, targetKeysetId, targetColumn, sides.targetPrimaryKey,
      FdaCoreUtil::QueryFieldNameOf(sides.target, sides.targetObjectId), &targetRows));
  const IFIDSetPtr seen = MakeFIDSet();
  if (!seen) return E_FAIL;
  return ForEachRow(targetRows, [&](IRow* row) -> HRESULT {
    int64_t id = -1;
    RETURN_IF_FAILED(row->get_OID(&id));
    const HRESULT added = seen->Add(id);
    RETURN_IF_FAILED(added);
    // Just S_OK from Add counts as a new id; any other success code leaves it out, so an id that
    // turns up in two rows is listed once.
    if (added == S_OK) related.push_back(id);
    return S_OK;
  });
}

}  // namespace morvath
