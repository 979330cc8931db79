#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "morvath/datasets/relationships/fdb_relationship_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/editing/dataset_edit.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/schema_lock.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/com_ptr.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct ICursor;
struct IKeysetJoin;
struct IRowPairMatcher;
struct ITable;

/// A relationship class whose relationships are the destination rows themselves: a destination row
/// is related to the origin row whose origin primary key its origin foreign-key field holds.
/// Creating a relationship writes that key into the destination row, deleting one writes null. Such
/// a class is never many-to-many.
///
/// A storage module makes one, calls `SecondStageInit` and registers it in the workspace. From then
/// until it is destroyed the object holds a shared schema lock on each related class.
class FdbSimpleRelationshipClass
    : public Implements<FdbRelationshipClass, IDatasetEditInfo, IDatasetEditImpl, ISchemaLock> {
 public:
  /// `workspace` may be null; it is held for the life of the object.
  FdbSimpleRelationshipClass(IWorkspace* workspace, TextView name, TextView category);
  FdbSimpleRelationshipClass(const FdbSimpleRelationshipClass& other);
  FdbSimpleRelationshipClass& operator=(const FdbSimpleRelationshipClass& other);
  ~FdbSimpleRelationshipClass() override;

  /// Reads the definition and takes the shared schema locks on both classes.
  HRESULT SecondStageInit(ICatalogItem* item);

  static TextView GetProgID() { return u"qelt.SimpleRelationship.1"; }
  static TextView GetHelpFile() { return u"VornAstErrors.hlp"; }

  // ---- Identity ---------------------------------------------------------------------------------

  HRESULT get_Name(BSTR* name) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT get_Workspace(IWorkspace** workspace) override;
  HRESULT RenameSelf(TextView oldName, TextView newName) override;
  HRESULT DeleteSelf() override;
  HRESULT DatabaseStateChanged() override { return S_OK; }
  /// Whether the origin class has 64-bit object ids.
  HRESULT get_HasOID64(VARIANT_BOOL* hasOid64) override;

  // ---- Edit session: a flag, without undo history -----------------------------------------------

  HRESULT get_CanEdit(VARIANT_BOOL* canEdit) override;
  HRESULT get_CanUndo(VARIANT_BOOL* canUndo) override;
  HRESULT get_CanRedo(VARIANT_BOOL* canRedo) override;
  HRESULT IsBeingEdited(VARIANT_BOOL* editing) override;
  HRESULT StartEditing(VARIANT_BOOL withUndoRedo) override;
  HRESULT StopEditing(VARIANT_BOOL saveEdits) override;
  HRESULT FlushEdits() override { return EditStep(); }
  HRESULT StartEditOperation() override { return EditStep(); }
  HRESULT StopEditOperation_FlushChanges() override { return EditStep(); }
  HRESULT StopEditOperation() override { return EditStep(); }
  HRESULT AbortEditOperation() override { return EditStep(); }
  HRESULT HasUndos(VARIANT_BOOL* hasUndos) override;
  HRESULT UndoEditOperation() override { return EditStep(); }
  HRESULT HasRedos(VARIANT_BOOL* hasRedos) override;
  HRESULT RedoEditOperation() override { return EditStep(); }
  HRESULT DisableUndoRedo() override { return EditStep(); }
  HRESULT EnableUndoRedo() override { return EditStep(); }

  // ---- Schema locks -----------------------------------------------------------------------------

  /// Changes the lock on the origin class, then on the destination class.
  HRESULT ChangeSchemaLock(qeltSchemaLock lock) override;
  /// S_FALSE and null: the class holds no locks of its own.
  HRESULT GetCurrentSchemaLocks(IEnumSchemaLockInfo** locks) override;

  // ---- One relationship -------------------------------------------------------------------------

  HRESULT get_RelationshipKeys(IRow* row, BSTR* originKey, BSTR* destinationKey) override;
  /// `key` is an SQL literal; an empty key finds nothing. The out pointer stays null without a row.
  HRESULT get_OriginObject(IRelationship* relationship, TextView key, IObject** origin) override;
  HRESULT get_DestinationObject(IRelationship* relationship, TextView key,
                                IObject** destination) override;

  HRESULT CreateRelationship(IObject* first, IObject* second,
                             IRelationship** relationship) override;
  /// S_FALSE and null when the two are not related.
  HRESULT GetRelationship(IObject* first, IObject* second, IRelationship** relationship) override;
  /// S_FALSE when the two are not related.
  HRESULT DeleteRelationship(IObject* first, IObject* second) override;

  // ---- Relationships and related objects of objects ---------------------------------------------

  /// The destination rows that hold the object's relationships, whole.
  HRESULT GetRelationshipsForObject(IObject* object, ICursor** rows) override;
  HRESULT GetRelationshipsForObject(IObject* object, IEnumRelationship** relationships) override;
  HRESULT DeleteRelationshipsForObject(IObject* object) override;
  HRESULT GetObjectsRelatedToObject(IObject* object, ISet** related) override;
  /// The related rows of all the set's objects, with one where clause.
  HRESULT GetObjectsRelatedToObjectSet(ISet* objects, ICursor** related) override;
  using FdbRelationshipClass::GetObjectsRelatedToObjectSet;
  HRESULT GetRelationshipsForObjectSet(ISet* objects, IEnumRelationship** relationships) override;
  using FdbRelationshipClass::GetRelationshipsForObjectSet;
  HRESULT GetObjectsMatchingObjectSet(ISet* objects, IRelClassEnumRowPairs** pairs) override;
  HRESULT GetObjectsMatchingObjectSetEx(ISet* objects, IQueryFilter* filter,
                                        VARIANT_BOOL includeUnmatched,
                                        IRelClassEnumRowPairs** pairs) override;
  HRESULT GetObjectsMatchingObjectArray(IArray* objects, IQueryFilter* filter,
                                        VARIANT_BOOL includeUnmatched,
                                        IRelClassEnumRowPairs** pairs) override;

  // ---- By ids, global ids and keys --------------------------------------------------------------

  HRESULT GetObjectsRelatedToObjectIds(IFIDSet* ids, qeltRelRole role, VARIANT_BOOL recycling,
                                       ICursor** related) override;
  using FdbRelationshipClass::GetObjectsRelatedToObjectIds;
  HRESULT GetRelationshipsForObjectIds(IFIDSet* ids, qeltRelRole role, VARIANT_BOOL recycling,
                                       ICursor** rows) override;
  /// For a composite class the destination rows are only told; otherwise their keys are cleared.
  HRESULT DeleteRelationshipsForObjectIds(IFIDSet* ids, qeltRelRole role) override;
  HRESULT GetObjectsRelatedToGlobalIds(IStringArray* globalIds, qeltRelRole role,
                                       VARIANT_BOOL recycling, ICursor** related) override;
  HRESULT GetObjectsRelatedToKeys(IVariantArray* keys, qeltRelRole role, IQueryFilter* filter,
                                  VARIANT_BOOL recycling, ICursor** related) override;

  // ---- Reconcile --------------------------------------------------------------------------------

  /// Carries changed foreign keys into the change sets of both classes.
  HRESULT AugumentObjectDifferences() override;
  HRESULT CopyRelationshipChanges() override { return S_OK; }

  // ---- The two forms of the related-object operations -------------------------------------------

  HRESULT DeleteRelationshipsForObjectSetUsingIn(ISet* objects, VARIANT_BOOL keepKeys) override;
  HRESULT DeleteRelationshipsForObjectSetUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                   ISet* objects, VARIANT_BOOL keepKeys) override;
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
  /// In batches of 100 objects; each related row once, at its first place.
  HRESULT GetObjectsRelatedToObjectSetUsingIn(ISet* objects, ISet** related) override;
  HRESULT GetObjectsRelatedToObjectSetUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                ISet* objects, ISet** related) override;
  HRESULT GetRelationshipsForObjectIdsUsingIn(IFIDSet* ids, qeltRelRole role,
                                              VARIANT_BOOL recycling, ICursor** rows) override;
  HRESULT GetRelationshipsForObjectIdsUsingJoin(ITable* keysetTable, int32_t keysetId, IFIDSet* ids,
                                                qeltRelRole role, VARIANT_BOOL recycling,
                                                ICursor** rows) override;
  HRESULT GetRelationshipsForObjectSetUsingIn(ISet* objects, ICursor** rows) override;
  HRESULT GetRelationshipsForObjectSetUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                ISet* objects, ICursor** rows) override;
  HRESULT GetObjectsRelatedToKeysUsingIn(IVariantArray* keys, qeltRelRole role,
                                         IQueryFilter* filter, VARIANT_BOOL recycling,
                                         ICursor** related) override;
  HRESULT GetObjectsRelatedToKeysUsingJoin(ITable* keysetTable, int32_t keysetId,
                                           IVariantArray* keys, qeltRelRole role,
                                           IQueryFilter* filter, VARIANT_BOOL recycling,
                                           ICursor** related) override;

  HRESULT GetRelatedObjectIDsBasic(int32_t classId, const std::vector<int64_t>& ids,
                                   std::vector<int64_t>& related, VARIANT_BOOL flag) override;
  HRESULT GetRelatedObjectIDsUsingJoin(ITable* keysetTable, int32_t keysetId, int32_t classId,
                                       const std::vector<int64_t>& ids,
                                       std::vector<int64_t>& related, VARIANT_BOOL flag) override;
  HRESULT DetectNewRelationshipsExUsingIn(int32_t, const std::vector<int64_t>&,
                                          std::vector<int64_t>&, VARIANT_BOOL) override {
    return S_OK;
  }
  HRESULT DetectNewRelationshipsExUsingJoin(ITable*, int32_t, int32_t, const std::vector<int64_t>&,
                                            std::vector<int64_t>&, VARIANT_BOOL) override {
    return S_OK;
  }

  const char16_t* GetClassNameW() const override { return u"FdbSimpleRelationshipClass"; }

 protected:
  HRESULT SetName(TextView name) override;
  HRESULT GetFullDefinition(ICatalogItem* item, IGPValue** definition) override;
  HRESULT ReadRelationshipClassMetadata(ICatalogItem* item) override;

  /// Creates the relationship; `previous` records what the destination was related to before.
  HRESULT CreateRelationship(IObject* first, IObject* second, IRelationship** relationship,
                             IRelationship** previous);
  HRESULT DeleteRelationship(IObject* first, IObject* second, IRelationship** previous);
  /// Told of each relationship that a deletion of related rows meets; S_OK here.
  virtual HRESULT OnDelete(IRelationship* relationship);

  /// The held workspace, not counted.
  IWorkspace* Workspace() const { return workspace_.Get(); }

 private:
  /// Where the keys of one end are read, and where they are looked for on the other.
  struct KeyRoute {
    IObjectClassPtr inputClass;
    String inputKey;
    IObjectClassPtr relatedClass;
    String relatedKey;
  };

  HRESULT EditStep() const { return editing_ ? S_OK : S_FALSE; }

  /// Empties `batch` and fills it with the next `size` members of `objects`.
  static HRESULT NextBatch(ISet* objects, int32_t size, ISet* batch);
  /// A cursor over no rows of `table`.
  static HRESULT EmptyCursor(ITable* table, TextView subFields, ICursor** rows);
  /// Binds the class, so that the key field indexes are known, has `match` run a new matcher of
  /// pairs with them, and answers the matcher.
  HRESULT MatchPairs(const std::function<HRESULT(IRowPairMatcher& matcher)>& match,
                     IRelClassEnumRowPairs** pairs);
  HRESULT FreeSchemaLocks();

  // One relationship.
  HRESULT OrientAndReadOriginKey(IObject* first, IObject* second, IObjectPtr& origin,
                                 IObjectPtr& destination, String& originKey);
  /// S_OK when the destination's foreign key holds `originKey`; S_FALSE when it holds another key
  /// or none.
  HRESULT ForeignKeyHolds(IObject* destination, TextView originKey);
  HRESULT MakeRelationship(IObject* destination, IRelationship** relationship);
  HRESULT MakeChangeRecord(IObject* origin, IObject* destination, const VARIANT& previousKey,
                           IRelationship** record);
  HRESULT EvaluateDestinationRules(IObject* destination);
  /// Runs `write`, which changes the destination's key, stores it (setting `stored`) and runs its
  /// rules; when it fails, the destination is left as it was, in memory and in storage.
  HRESULT WriteKeyOrLeaveRow(IObject* destination,
                             const std::function<HRESULT(bool& stored)>& write);
  HRESULT GetRelCursorByOrigKey(bool nullKey, TextView condition, ICursor** rows);
  HRESULT GetRelCursorByDestKey(bool nullKey, TextView condition, ICursor** rows);
  HRESULT OnDelete(IRow* destinationRow);
  HRESULT DeleteRelationships(ICursor* relationships, VARIANT_BOOL notifyOnly);

  // Key-condition queries.
  HRESULT GetOriginObjects(bool empty, TextView keyCondition, VARIANT_BOOL recycling,
                           ICursor** rows);
  HRESULT GetDestinationObjects(bool empty, TextView keyCondition, ICursor** rows);
  HRESULT FindDestinationObjects(bool empty, TextView keyCondition, VARIANT_BOOL recycling,
                                 ICursor** rows);
  HRESULT SearchByKeyCondition(IObjectClass* objectClass, TextView keyField, bool empty,
                               TextView keyCondition, VARIANT_BOOL recycling, ICursor** rows);
  HRESULT DestinationPrimaryKey(String& key);
  HRESULT RelationshipFields(bool withEditorTracking, String& subFields);
  /// A key's name as the SQL of the related classes' workspace spells it.
  const String& SpeltKey(IUnknown* objectClass, TextView key);

  // The keyset join.
  HRESULT KeysetJoin(ITable* keysetTable, int32_t keysetId, IUnknown* keys, int32_t keyIndex,
                     qeltFieldType inputType, IObjectClass* relatedClass, TextView relatedKey,
                     IKeysetJoin** join);
  HRESULT SearchByKeysetJoin(ITable* keysetTable, int32_t keysetId, IUnknown* keys,
                             int32_t keyIndex, ITable* inputTable, TextView inputKey,
                             IObjectClass* relatedClass, TextView relatedKey, TextView subFields,
                             IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** rows);

  // By ids, global ids and keys.
  HRESULT RouteForValues(qeltRelRole role, KeyRoute& route);
  HRESULT KeyTextsOfIds(IFIDSet* ids, ITable* inputTable, TextView inputKey, IStringArray** keys);
  HRESULT KeySourceOfIds(IFIDSet* ids, ITable* inputTable, TextView inputKey, IUnknownPtr& keys,
                         int32_t& keyIndex);
  HRESULT RelationshipDestination(IObjectClassPtr& destinationClass, String& subFields);
  HRESULT DestinationRowsOfIds(IFIDSet* ids, TextView subFields, VARIANT_BOOL recycling,
                               ICursor** rows);
  static HRESULT TypedKeys(IVariantArray* keys, VARTYPE varType, IVariantArray** typed);

  // Related ids of id lists.
  void ResolveTables(VARIANT_BOOL flag, ITablePtr& origin, ITablePtr& destination) const;
  HRESULT TablesToSearch(VARIANT_BOOL flag, ITablePtr& origin, ITablePtr& destination,
                         VARIANT_BOOL& recycling);

  // Reconcile.
  HRESULT AugmentObjectDifferences1(VARIANT_BOOL withSets20And21);
  HRESULT AugmentObjectDifferences2();
  HRESULT AugmentObjectDifferences2(IFIDSet* origins);
  HRESULT TrackRelationshipChanges(const std::vector<int64_t>& destinationIds,
                                   ITable* destinationsA, ITable* destinationsB, ITable* originsA,
                                   IFIDSet* origins);

  String name_;
  String category_;
  IWorkspacePtr workspace_;
  /// The keys that `SpeltKey` spelt, by name: a name is spelt alike in both related classes, which
  /// share a workspace, and a key that changes has a new name.
  std::unordered_map<String, String> speltKeys_;
  // The shared locks that this object took. The locks of a connection are counted, so freeing one
  // that was never taken would free another holder's.
  bool originLocked_ = false;
  bool destinationLocked_ = false;
};

}  // namespace morvath
