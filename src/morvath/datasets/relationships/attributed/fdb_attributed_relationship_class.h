#pragma once

#include <cstdint>
#include <vector>

#include "morvath/datasets/relationships/attributed/key_lists.h"
#include "morvath/datasets/relationships/attributed/relationship_sides.h"
#include "morvath/datasets/relationships/fdb_relationship_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/enums/version_types.h"
#include "morvath/model/relationships/related_queries.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/platform/com/bstring.h"

namespace morvath {

struct IConflictClassImpl;
struct IFeatureWorkspace;
struct IIndexedObjectSet;
struct IAttributedRelClassEnumRowPairsImpl;

/// A relationship class whose relationships are the rows of a table of its own, the intermediate
/// table. Each row holds the origin object's primary key in the origin foreign key, the destination
/// object's in the destination foreign key, and any attributes of the relationship.
///
/// The class is that table: the storage module supplies ITable and ITableWrite2, over the table,
/// and answers the rest of the table's interfaces, IDatasetImpl among them, with the table's.
class FdbAttributedRelationshipClass
    : public Implements<FdbRelationshipClass, ITable, ITableWrite2, ISchemaLock,
                        IAttributedRelationshipChangesImpl, IDBRelatedImpl> {
 public:
  FdbAttributedRelationshipClass();
  /// Shares the tables of a resolve in progress.
  FdbAttributedRelationshipClass(const FdbAttributedRelationshipClass& other);
  FdbAttributedRelationshipClass& operator=(const FdbAttributedRelationshipClass& other);
  ~FdbAttributedRelationshipClass() override;

  // ---- Deletion and renaming -------------------------------------------------------------------

  /// Both refused while an edit session edits the intermediate table, as they are for any table
  /// being edited: the session's undo, redo and pending rows still need the table under its name.
  HRESULT CanDelete(VARIANT_BOOL* can) override;
  HRESULT Delete() override;
  HRESULT CanRename(VARIANT_BOOL* can) override;
  HRESULT Rename(TextView name) override;

  // ---- Relationships: relationship_edits.cpp ----------------------------------------------------

  /// Stores a new row that relates the two, given in either order.
  HRESULT CreateRelationship(IObject* first, IObject* second,
                             IRelationship** relationship) override;
  /// Null, with S_OK, when the two are not related.
  HRESULT GetRelationship(IObject* first, IObject* second, IRelationship** relationship) override;
  /// S_OK, deleting nothing, when the two are not related.
  HRESULT DeleteRelationship(IObject* first, IObject* second) override;
  HRESULT DeleteRelationshipsForObject(IObject* object) override;
  HRESULT DeleteRelationshipsForObjectIds(IFIDSet* ids, qeltRelRole role) override;
  HRESULT DeleteRelationshipsForObjectSetUsingIn(ISet* objects, VARIANT_BOOL keepKeys) override;
  HRESULT DeleteRelationshipsForObjectSetUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                   ISet* objects, VARIANT_BOOL keepKeys) override;

  HRESULT EndResolveProcess() override;
  HRESULT put_DiffType(qeltMergeState type) override;
  HRESULT RegisterAsVersionedSelf(VARIANT_BOOL moveEditsToBase) override;
  HRESULT UnRegisterAsVersionedSelf(VARIANT_BOOL keepEdits) override;
  HRESULT DisableArchivingSelf(VARIANT_BOOL deleteArchive, VARIANT_BOOL includeRelated) override;
  HRESULT DisableArchivingSelfEx(VARIANT_BOOL deleteArchive, VARIANT_BOOL includeRelated,
                                 VARIANT_BOOL force) override;

  // ---- Related objects: related_objects.cpp -----------------------------------------------------

  HRESULT GetObjectsRelatedToObject(IObject* object, ISet** related) override;
  /// One pair for each relationship row whose both objects exist.
  HRESULT GetObjectsMatchingObjectSet(ISet* objects, IRelClassEnumRowPairs** pairs) override;
  HRESULT GetObjectsMatchingObjectSetEx(ISet* objects, IQueryFilter* filter,
                                        VARIANT_BOOL includeUnmatched,
                                        IRelClassEnumRowPairs** pairs) override;
  HRESULT GetObjectsMatchingObjectArray(IArray* objects, IQueryFilter* filter,
                                        VARIANT_BOOL includeUnmatched,
                                        IRelClassEnumRowPairs** pairs) override;
  /// The keys of a relationship are those of its row, which a caller reads itself.
  HRESULT get_RelationshipKeys(IRow* row, BSTR* originKey, BSTR* destinationKey) override;
  /// The object that the relationship row's foreign key names; `key` is not used.
  HRESULT get_OriginObject(IRelationship* relationship, TextView key, IObject** origin) override;
  HRESULT get_DestinationObject(IRelationship* relationship, TextView key,
                                IObject** destination) override;
  /// Runs through the chooser.
  HRESULT GetObjectsRelatedToObjectIds(IFIDSet* ids, qeltRelRole role, VARIANT_BOOL recycling,
                                       ICursor** related) override;
  using FdbRelationshipClass::GetObjectsRelatedToObjectIds;
  HRESULT GetObjectsRelatedToGlobalIds(IStringArray* globalIds, qeltRelRole role,
                                       VARIANT_BOOL recycling, ICursor** related) override;
  HRESULT GetObjectsRelatedToKeys(IVariantArray* keys, qeltRelRole role, IQueryFilter* filter,
                                  VARIANT_BOOL recycling, ICursor** related) override;

  /// All the source keys in one list. S_OK and no cursor when none of the objects has a key.
  HRESULT GetObjectsRelatedToObjectSet(ISet* objects, ICursor** related) override;
  using FdbRelationshipClass::GetObjectsRelatedToObjectSet;
  HRESULT GetFullDefinition(ICatalogItem* item, IGPValue** definition) override;
  HRESULT ReadRelationshipClassMetadata(ICatalogItem* item) override;

  HRESULT GetObjectsRelatedToObjectIdsUsingIn(IFIDSet* ids, qeltRelRole role, TextView subFields,
                                              VARIANT_BOOL recycling, ICursor** related) override;
  HRESULT GetObjectsRelatedToObjectIdsUsingJoin(ITable* keysetTable, int32_t keysetId, IFIDSet* ids,
                                                qeltRelRole role, TextView subFields,
                                                VARIANT_BOOL recycling, ICursor** related) override;
  HRESULT GetObjectsRelatedToGlobalIdsUsingIn(IStringArray* globalIds, qeltRelRole role,
                                              VARIANT_BOOL recycling, ICursor** related) override;
  HRESULT GetObjectsRelatedToGlobalIdsUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                IStringArray* globalIds, qeltRelRole role,
                                                VARIANT_BOOL recycling, ICursor** related) override;
  HRESULT GetObjectsRelatedToObjectSetUsingIn(ISet* objects, ISet** related) override;
  HRESULT GetObjectsRelatedToObjectSetUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                ISet* objects, ISet** related) override;
  HRESULT GetObjectsRelatedToKeysUsingIn(IVariantArray* keys, qeltRelRole role,
                                         IQueryFilter* filter, VARIANT_BOOL recycling,
                                         ICursor** related) override;
  HRESULT GetObjectsRelatedToKeysUsingJoin(ITable* keysetTable, int32_t keysetId,
                                           IVariantArray* keys, qeltRelRole role,
                                           IQueryFilter* filter, VARIANT_BOOL recycling,
                                           ICursor** related) override;

  // ---- Relationship rows: relationship_rows.cpp -------------------------------------------------

  HRESULT GetRelationshipsForObject(IObject* object, IEnumRelationship** relationships) override;
  HRESULT GetRelationshipsForObjectSet(ISet* objects, IEnumRelationship** relationships) override;
  /// The rows of the intermediate table that relate the object.
  HRESULT GetRelationshipsForObject(IObject* object, ICursor** rows) override;
  using FdbRelationshipClass::GetRelationshipsForObjectSet;
  /// Runs through the chooser.
  HRESULT GetRelationshipsForObjectIds(IFIDSet* ids, qeltRelRole role, VARIANT_BOOL recycling,
                                       ICursor** rows) override;
  HRESULT GetRelationshipsForObjectIdsUsingIn(IFIDSet* ids, qeltRelRole role,
                                              VARIANT_BOOL recycling, ICursor** rows) override;
  HRESULT GetRelationshipsForObjectIdsUsingJoin(ITable* keysetTable, int32_t keysetId, IFIDSet* ids,
                                                qeltRelRole role, VARIANT_BOOL recycling,
                                                ICursor** rows) override;
  HRESULT GetRelationshipsForObjectSetUsingIn(ISet* objects, ICursor** rows) override;
  HRESULT GetRelationshipsForObjectSetUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                ISet* objects, ICursor** rows) override;

  // ---- A resolve: difference_augmentation.cpp, new_relationships.cpp, relationship_conflicts.cpp

  /// Carries the changed relationship rows into the change sets of the two classes.
  HRESULT AugumentObjectDifferences() override;
  /// Holds back the changed rows whose objects are in conflict, then has storage copy the rest.
  HRESULT CopyRelationshipChanges() override;

  HRESULT GetRelatedObjectIDsBasic(int32_t classId, const std::vector<int64_t>& ids,
                                   std::vector<int64_t>& related, VARIANT_BOOL flag) override;
  HRESULT GetRelatedObjectIDsUsingJoin(ITable* keysetTable, int32_t keysetId, int32_t classId,
                                       const std::vector<int64_t>& ids,
                                       std::vector<int64_t>& related, VARIANT_BOOL flag) override;
  HRESULT DetectNewRelationshipsExUsingIn(int32_t classId, const std::vector<int64_t>& ids,
                                          std::vector<int64_t>& related,
                                          VARIANT_BOOL flag) override;
  /// Fails when the selected version cannot be joined, so that the chooser runs the IN form.
  HRESULT DetectNewRelationshipsExUsingJoin(ITable* keysetTable, int32_t keysetId, int32_t classId,
                                            const std::vector<int64_t>& ids,
                                            std::vector<int64_t>& related,
                                            VARIANT_BOOL flag) override;

  // ---- schema_locks.cpp: the locks are those of the two related classes -------------------------

  /// Whatever is asked, the two classes keep a shared lock.
  HRESULT ChangeSchemaLock(qeltSchemaLock lock) override;
  /// The locks of the origin class.
  HRESULT GetCurrentSchemaLocks(IEnumSchemaLockInfo** locks) override;

  // ---- What the storage module supplies ---------------------------------------------------------

  /// Told the class id of the rows of the intermediate table, once the definition is read.
  virtual HRESULT SetRowClassID(const GUID& classId) = 0;
  /// Called once the tables of a resolve are open, before the change sets are augmented.
  virtual HRESULT PrepareDifferenceAugmentation() = 0;
  /// Copies the relationship changes that the filters left, pulled when `pull` is non-zero.
  virtual HRESULT CopyFilteredRelationshipChanges(int32_t pull) = 0;

 protected:
  /// A shared lock on both related classes, whatever kind is asked for.
  HRESULT AcquireSchemaLock(qeltSchemaLock lock);
  HRESULT FreeSchemaLock();
  /// Looks the two foreign keys up again in the intermediate table, whose fields moved.
  HRESULT FindForeignKeys();
  /// Has a rollback of the caller's transaction look the foreign keys up again. Register it before
  /// the table's fields change: the put-backs run the latest first, so it then runs once the
  /// table has its fields back.
  void FindForeignKeysOnRollback();

  /// The change sets of a resolve: the intermediate table in the first comparison version, in the
  /// second, and in the edit version. Opened by AugumentObjectDifferences.
  enum ChangeTable { kFirstVersion, kSecondVersion, kEditVersion };
  ITablePtr changeTables_[3];
  qeltMergeState diffType_ = static_cast<qeltMergeState>(2);
  /// When non-zero, pushed changes are copied without being filtered.
  VARIANT_BOOL copyPushedUnfiltered_ = 0;

 private:
  ITable* Intermediate() { return this; }
  IRelationshipClass* Self() { return this; }
  HRESULT ReadOlderRecord(IWorkspace* workspace, TextView name);
  /// Sets the delete protection while an edit session edits the intermediate table.
  void ProtectWhileEdited();
  bool TableIsBeingEdited();

  // ---- related_objects.cpp

  /// The condition " = key" of the object's key; S_FALSE and empty for a null key.
  HRESULT AnalyzeRelationship(IObject* object, RelationshipSides& sides, String& condition);
  /// The rows of the intermediate table for the source keys, read into target keys and looked up
  /// in the target class.
  HRESULT RelatedObjectsByIDList(const RelationshipSides& sides, TextView inClause,
                                 VARIANT_BOOL recycling, ICursor** related);
  HRESULT RelatedObjectsByKeyArray(const RelationshipSides& sides, IVariantArray* keys,
                                   TextView subFields, VARIANT_BOOL recycling, ICursor** related);
  /// The source keys of the ids: the ids themselves when the key is the object id.
  HRESULT KeysOfObjectIds(const RelationshipSides& sides, IFIDSet* ids, IVariantArray** keys);
  /// The key source of a join for ids: the ids, or the cursor of their rows.
  HRESULT KeySourceOfObjectIds(const RelationshipSides& sides, IFIDSet* ids,
                               IUnknownPtr& keySource);
  /// The target objects of the keys of `keySource` through two joins of the keyset table.
  HRESULT GetRelatedTargetObjects(ITable* keysetTable, int32_t keysetId, IUnknown* keySource,
                                  qeltRelRole role, TextView subFields, ICursor** related,
                                  String& targetKey);
  HRESULT CreateUniqueObjectSetFromCursor(int32_t expectedCount, ICursor* cursor, TextView keyField,
                                          ISet** objects);
  HRESULT GetObjectsMatchingObjectSet(ISet* chunk, IAttributedRelClassEnumRowPairsImpl* pairs);
  HRESULT GetTargetObject(IRelationship* relationship, int32_t foreignKeyIndex, TextView primaryKey,
                          IObjectClass* objectClass, IObject** object);
  /// The keyset join of the keys under `keysetId` with `table` on `field`.
  HRESULT MakeKeysetJoin(int32_t keysetId, TextView keyColumn, TextView tableName, TextView field,
                         IKeysetJoinPtr& join);
  /// A dataset's name as the workspace qualifies it.
  HRESULT QualifiedName(TextView name, String& qualified);
  /// The rows of this class's table whose `foreignKey` holds one of the keys under `keysetId` in
  /// `keyColumn`, with `subFields`, through the storage module's keyset search.
  HRESULT SearchRelationshipRowsByKeyset(int32_t keysetId, TextView keyColumn, TextView foreignKey,
                                         TextView subFields, ICursor** rows);
  /// The same for the rows of `table`, through its own keyset search; E_NOINTERFACE without one.
  HRESULT SearchTableByKeyset(ITable* table, int32_t keysetId, TextView keyColumn, TextView field,
                              TextView subFields, ICursor** rows);
  /// Writes the target keys, once each, under a new keyset id, in the column where the type of
  /// `foreignKey` in `intermediate` meets that of `primaryKey` in `target`.
  HRESULT InsertTargetKeys(ITable* keysetTable, const StringHash<Variant>& keys,
                           ITable* intermediate, TextView foreignKey, ITable* target,
                           TextView primaryKey, int32_t& keysetId, BString& column);

  // ---- relationship_edits.cpp

  HRESULT FillRelationshipRow(IRow* row, const VARIANT& originKey, const VARIANT& destinationKey);
  HRESULT FindRelationshipRow(IObject* first, IObject* second, IRowPtr& row);
  /// Hands the rows to RemoveDeletedRows in sets of at most `perSet`, as one step where the rows
  /// reach storage at once; with `INT32_MAX`, in one set, which waits while the class is updated.
  HRESULT RemoveRowsOf(ICursor* rows, int32_t perSet);

  // ---- relationship_rows.cpp

  HRESULT RelationshipsByKeysetJoin(ITable* keysetTable, int32_t keysetId, IUnknown* keySource,
                                    const RelationshipSides& sides, int32_t keyIndex,
                                    ICursor** rows);
  HRESULT EmptyRelationshipCursor(ICursor** rows);

  // ---- new_relationships.cpp

  struct ResolveSides;
  HRESULT ResolveSidesOf(int32_t classId, VARIANT_BOOL flag, bool ownTablesOutsideResolve,
                         ResolveSides& sides);
  /// The IN list of the source keys of `ids`: the ids themselves when the key is the object id,
  /// else the keys of their rows, each mapped back to its row's id. S_FALSE when none has a key.
  HRESULT SourceKeyList(const ResolveSides& sides, const std::vector<int64_t>& ids,
                        bool keyIsObjectId, String& list, KeyFIDMap& idsByKey);
  /// Writes the source keys of `ids` under `keysetId`: the ids, or the keys of their rows. S_FALSE
  /// when none has a key.
  HRESULT InsertSourceKeys(const ResolveSides& sides, const std::vector<int64_t>& ids,
                           bool keyIsObjectId, ITable* keysetTable, int32_t keysetId,
                           BString& column);
  HRESULT DetectNewRelationships(int32_t classId, const std::vector<int64_t>& ids,
                                 std::vector<int64_t>& related, VARIANT_BOOL flag);

  // ---- difference_augmentation.cpp

  HRESULT OpenVersionTables(IFeatureWorkspace* workspace, TextView name, int group);
  HRESULT AugmentObjectDifferences_New();
  HRESULT AugmentObjectDifferences1();
  HRESULT AugmentObjectDifferences2();
  HRESULT AugmentObjectDifferences2(ITable* editTable, ITable* firstTable, ITable* secondTable,
                                    IFIDSet* ids);
  HRESULT TrackRelationshipChanges(const std::vector<int64_t>& rowIds, ITable* intermediate,
                                   ITable* origin, ITable* destination, IFIDSet* originIds,
                                   IFIDSet* destinationIds);
  HRESULT GetExistingRows(ITable* table, IFIDSet* ids, IFIDSet* existing);
  HRESULT GetExistingRows(ITable* table, int32_t count, const int64_t* ids, IFIDSet* existing);

  // ---- relationship_conflicts.cpp

  HRESULT FilterRelationshipChangesForPush();
  HRESULT FilterRelationshipChangesForPull();
  HRESULT FindConflicts(qeltMergeState state, ITable* intermediate, ITable* origin,
                        ITable* destination, const std::vector<int64_t>& rowIds,
                        std::vector<int64_t>& conflicts);
  HRESULT GetRelRowsAndKeyMaps(ITable* intermediate, ITable* origin, ITable* destination,
                               const std::vector<int64_t>& rowIds, IIndexedObjectSet** rows,
                               KeyFIDMap& originKeys, KeyFIDMap& destinationKeys);
};

}  // namespace morvath
