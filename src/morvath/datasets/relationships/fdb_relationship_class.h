#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "morvath/datasets/relationships/related_operation.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/enums/field_types.h"
#include "morvath/model/relationships/relationship.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/relationships/relationship_class_impl.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/platform/com/com_ptr.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/text/string_array.h"
#include "morvath/platform/framework/text/string_hash.h"

namespace morvath {

struct CachedRelationshipClass;
struct ICatalogItem;
struct IDERelationshipClass;
struct IConflictClassImpl;
struct IGPValue;
struct IRowBuffer;
struct ISelectionSet;
struct IWorkspace;

using FdbRelationshipClassInterfaces =
    Implements<IDataset, IDatasetImpl, IRelationshipClass4, IRelationshipClassImpl,
               IRelationshipClassImpl2, IRelationshipClassKeyImpl, IRelationshipClassObjectIds,
               IRelationshipChanges, IMetadata, IMetadataEdit, INativeTypeInfo,
               IRelClassSchemaEdit>;

/// The columns of a workspace's keyset table.
inline constexpr char16_t c_keysetID[] = u"KEYSET_ID";
inline constexpr char16_t c_keysetInegerKey[] = u"LONG_VAL";
inline constexpr char16_t c_keysetDoubleKey[] = u"DBL_VAL";
inline constexpr char16_t c_keysetStringKey[] = u"STR_VAL";
inline constexpr char16_t c_keysetDateKey[] = u"DATE_VAL";

/// The kind of keyset column that a key of some field type goes to: qeltFieldTypeInteger,
/// qeltFieldTypeDouble, qeltFieldTypeString or qeltFieldTypeDate.
using KeysetType = qeltFieldType;

/// The base of every relationship class: a named, stored link between an origin object class and a
/// destination object class, described by its keys, cardinality, notification, labels, flags, split
/// policy and rules.
///
/// Two kinds derive from it, the simple and the attributed; the storage modules derive from those
/// and supply the identity (name, category, workspace) and the storage of each. The related-object
/// operations exist in an IN form and a keyset-join form, which the kinds supply; the base's
/// chooser picks one (`RelatedOperationUsingInOrJoinQuery`).
class FdbRelationshipClass : public FdbRelationshipClassInterfaces {
 public:
  FdbRelationshipClass();
  FdbRelationshipClass(const FdbRelationshipClass& other);
  FdbRelationshipClass& operator=(const FdbRelationshipClass& other);
  ~FdbRelationshipClass() override;

  /// Tells the holds that the class takes on its related classes' names apart from those of
  /// others, which it never frees.
  const void* SchemaLockHolder() const { return this; }

  // ---- IDataset ---------------------------------------------------------------------------------

  HRESULT get_Name(BSTR* name) override = 0;
  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(TextView name) override;
  HRESULT get_Type(qeltDatasetType* type) override;
  HRESULT get_Category(BSTR* category) override = 0;
  HRESULT get_Subsets(IEnumDataset** datasets) override;
  HRESULT get_Workspace(IWorkspace** workspace) override = 0;
  HRESULT get_PropertySet(IPropertySet** properties) override;
  HRESULT CanCopy(VARIANT_BOOL* can) override;
  HRESULT Copy(TextView name, IWorkspace* target, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* can) override;
  HRESULT Delete() override;
  HRESULT CanRename(VARIANT_BOOL* can) override;
  HRESULT Rename(TextView name) override;

  // ---- IDatasetImpl -----------------------------------------------------------------------------

  HRESULT DeleteMetadata() override;
  HRESULT DeleteSelf() override = 0;
  HRESULT get_IsDeleted(VARIANT_BOOL* deleted) override;
  HRESULT DatabaseStateChanged() override = 0;
  HRESULT get_ID(int32_t* id) override;
  HRESULT DeleteInMemoryInstance() override;
  HRESULT get_CatalogID(GUID* id) override;
  /// For an attributed or many-to-many class the id also goes to the IDatasetImpl that the object
  /// answers, which is its table's.
  HRESULT put_CatalogID(const GUID& id) override;
  HRESULT get_CatalogDefinition(IDataElement** definition) override;
  HRESULT put_CatalogDefinition(IDataElement* definition) override;
  HRESULT get_HasOID64(VARIANT_BOOL* hasOid64) override = 0;

  // ---- IRelationshipClass4 and its ancestors ----------------------------------------------------

  HRESULT get_OriginPrimaryKey(BSTR* key) override;
  /// Worked out from the destination class when the definition named none.
  HRESULT get_DestinationPrimaryKey(BSTR* key) override;
  HRESULT get_OriginForeignKey(BSTR* key) override;
  HRESULT get_DestinationForeignKey(BSTR* key) override;
  HRESULT get_RelationshipClassID(int32_t* id) override;
  /// Opens the class by name; the key field indexes are looked up the first time.
  HRESULT get_OriginClass(IObjectClass** objectClass) override;
  HRESULT get_DestinationClass(IObjectClass** objectClass) override;
  HRESULT get_FeatureDataset(IFeatureDataset** dataset) override;
  HRESULT get_ForwardPathLabel(BSTR* label) override;
  HRESULT get_BackwardPathLabel(BSTR* label) override;
  HRESULT get_Cardinality(qeltRelCardinality* cardinality) override;
  HRESULT get_Notification(qeltRelNotification* notification) override;
  HRESULT get_IsAttributed(VARIANT_BOOL* value) override;
  HRESULT get_IsComposite(VARIANT_BOOL* value) override;

  HRESULT CreateRelationship(IObject* first, IObject* second,
                             IRelationship** relationship) override = 0;
  HRESULT GetRelationship(IObject* first, IObject* second,
                          IRelationship** relationship) override = 0;
  HRESULT DeleteRelationship(IObject* first, IObject* second) override = 0;
  HRESULT GetObjectsRelatedToObject(IObject* object, ISet** related) override = 0;
  HRESULT GetRelationshipsForObject(IObject* object,
                                    IEnumRelationship** relationships) override = 0;
  HRESULT DeleteRelationshipsForObject(IObject* object) override = 0;
  /// Runs the related-object query of the set's objects through the chooser.
  HRESULT GetObjectsRelatedToObjectSet(ISet* objects, ISet** related) override;
  HRESULT GetRelationshipsForObjectSet(ISet* objects,
                                       IEnumRelationship** relationships) override = 0;
  HRESULT GetObjectsMatchingObjectSet(ISet* objects, IRelClassEnumRowPairs** pairs) override = 0;
  /// DeleteRelationshipsForObjectSet2 with the keys cleared.
  HRESULT DeleteRelationshipsForObjectSet(ISet* objects) override;

  HRESULT get_RelationshipRules(IEnumRule** rules) override;
  HRESULT AddRelationshipRule(IRule* rule) override;
  HRESULT DeleteRelationshipRule(IRule* rule) override;

  HRESULT GetObjectsMatchingObjectSetEx(ISet* objects, IQueryFilter* filter,
                                        VARIANT_BOOL includeUnmatched,
                                        IRelClassEnumRowPairs** pairs) override = 0;
  HRESULT GetObjectsMatchingObjectArray(IArray* objects, IQueryFilter* filter,
                                        VARIANT_BOOL includeUnmatched,
                                        IRelClassEnumRowPairs** pairs) override = 0;
  HRESULT get_IsAttachmentRelationship(VARIANT_BOOL* value) override;
  HRESULT get_SplitPolicy(qeltRelationshipSplitPolicy* policy) override;
  HRESULT put_SplitPolicy(qeltRelationshipSplitPolicy policy) override;

  // ---- IRelationshipClassImpl -------------------------------------------------------------------

  HRESULT UnregisterOriginClass() override;
  HRESULT UnregisterDestinationClass() override;
  HRESULT put_FeatureDataset(TextView name, int32_t datasetId) override;
  HRESULT get_RelationshipKeys(IRow* row, BSTR* originKey, BSTR* destinationKey) override = 0;
  HRESULT get_OriginObject(IRelationship* relationship, TextView key,
                           IObject** origin) override = 0;
  HRESULT get_DestinationObject(IRelationship* relationship, TextView key,
                                IObject** destination) override = 0;
  HRESULT GetRelationshipsForObject(IObject* object, ICursor** rows) override = 0;
  /// Runs through the chooser.
  HRESULT GetRelationshipsForObjectSet(ISet* objects, ICursor** rows) override;
  HRESULT OriginClassRenamed(TextView newName) override;
  HRESULT DestinationClassRenamed(TextView newName) override;

  // ---- IRelationshipClassImpl2 ------------------------------------------------------------------

  HRESULT GetObjectsRelatedToObjectIds(IFIDSet* ids, qeltRelRole role, VARIANT_BOOL recycling,
                                       ICursor** related) override = 0;
  HRESULT GetRelationshipsForObjectIds(IFIDSet* ids, qeltRelRole role, VARIANT_BOOL recycling,
                                       ICursor** rows) override = 0;
  HRESULT DeleteRelationshipsForObjectIds(IFIDSet* ids, qeltRelRole role) override = 0;
  /// Runs through the chooser; `objectsAreBeingDeleted` true keeps the keys.
  HRESULT DeleteRelationshipsForObjectSet2(ISet* objects,
                                           VARIANT_BOOL objectsAreBeingDeleted) override;
  HRESULT get_OriginClassName(BSTR* name) override;
  HRESULT get_DestinationClassName(BSTR* name) override;
  HRESULT GetObjectsRelatedToGlobalIds(IStringArray* globalIds, qeltRelRole role,
                                       VARIANT_BOOL recycling, ICursor** related) override = 0;
  HRESULT AlterKeys(TextView originPrimaryKey, TextView originForeignKey,
                    TextView destinationPrimaryKey, TextView destinationForeignKey) override;
  HRESULT GetObjectsRelatedToKeys(IVariantArray* keys, qeltRelRole role, IQueryFilter* filter,
                                  VARIANT_BOOL recycling, ICursor** related) override = 0;
  HRESULT SelectObjectsRelatedToSelection(ISelectionSet* selection,
                                          ISelectionSet** related) override;
  HRESULT PropagateChangesToRelatedObjects64(int32_t classId, int64_t count, const int64_t* ids,
                                             VARIANT_BOOL flag) override;

  // ---- IRelationshipClassKeyImpl, IRelationshipClassObjectIds -----------------------------------

  HRESULT GetKeyFieldIndexes(int32_t* originPrimaryKey, int32_t* destinationPrimaryKey,
                             int32_t* originForeignKey, int32_t* destinationForeignKey) override;
  /// Runs through the chooser.
  HRESULT GetObjectsRelatedToObjectIds(IFIDSet* ids, qeltRelRole role, TextView subFields,
                                       VARIANT_BOOL recycling, ICursor** related) override;

  // ---- IRelationshipChanges ---------------------------------------------------------------------

  /// Keeps the flag for the related-id queries, and binds the class.
  HRESULT InitResolveProcess(VARIANT_BOOL pull) override;
  HRESULT InitObjectDifferenceAugmentation() override;
  HRESULT AugumentObjectDifferences() override = 0;
  HRESULT EndObjectDifferenceAugmentation() override;
  HRESULT PropagateChangesToRelatedObjects(int32_t classId, int32_t count,
                                           const int32_t* ids) override;
  HRESULT CopyRelationshipChanges() override = 0;
  HRESULT EndResolveProcess() override;

  // ---- IMetadata, IMetadataEdit, INativeTypeInfo, IRelClassSchemaEdit ---------------------------

  HRESULT get_Metadata(IPropertySet** metadata) override;
  HRESULT put_Metadata(IPropertySet* metadata) override;
  HRESULT Synchronize(qeltMetadataSyncAction action, int32_t interval) override;
  HRESULT get_CanEditMetadata(VARIANT_BOOL* can) override;
  HRESULT get_NativeType(INativeType** type) override;
  HRESULT AlterForwardPathLabel(TextView label) override;
  HRESULT AlterBackwardPathLabel(TextView label) override;
  HRESULT AlterIsComposite(VARIANT_BOOL isComposite) override;

  // ---- What a kind or a storage module supplies -------------------------------------------------

  /// Renames the class's storage, and its entry in the registry of open objects.
  virtual HRESULT RenameSelf(TextView oldName, TextView newName) = 0;
  /// The related objects as a cursor.
  virtual HRESULT GetObjectsRelatedToObjectSet(ISet* objects, ICursor** related) = 0;
  /// The definition stored in the catalog item.
  virtual HRESULT GetFullDefinition(ICatalogItem* item, IGPValue** definition) = 0;
  /// Reads the definition from the item, from the catalog by name when `item` is null, or from the
  /// older system tables.
  virtual HRESULT ReadRelationshipClassMetadata(ICatalogItem* item) = 0;
  virtual HRESULT SetName(TextView name) = 0;

  // The two forms of each related-object operation. A join form takes the keyset table and the id
  // of the keyset that it fills; the chooser falls back to the IN form when it fails.

  virtual HRESULT DeleteRelationshipsForObjectSetUsingIn(ISet* objects, VARIANT_BOOL keepKeys) = 0;
  virtual HRESULT DeleteRelationshipsForObjectSetUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                           ISet* objects,
                                                           VARIANT_BOOL keepKeys) = 0;
  virtual HRESULT GetObjectsRelatedToObjectIdsUsingIn(IFIDSet* ids, qeltRelRole role,
                                                      TextView subFields, VARIANT_BOOL recycling,
                                                      ICursor** related) = 0;
  virtual HRESULT GetObjectsRelatedToObjectIdsUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                        IFIDSet* ids, qeltRelRole role,
                                                        TextView subFields, VARIANT_BOOL recycling,
                                                        ICursor** related) = 0;
  virtual HRESULT GetObjectsRelatedToGlobalIdsUsingIn(IStringArray* globalIds, qeltRelRole role,
                                                      VARIANT_BOOL recycling,
                                                      ICursor** related) = 0;
  virtual HRESULT GetObjectsRelatedToGlobalIdsUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                        IStringArray* globalIds, qeltRelRole role,
                                                        VARIANT_BOOL recycling,
                                                        ICursor** related) = 0;
  virtual HRESULT GetObjectsRelatedToObjectSetUsingIn(ISet* objects, ISet** related) = 0;
  virtual HRESULT GetObjectsRelatedToObjectSetUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                        ISet* objects, ISet** related) = 0;
  virtual HRESULT GetRelationshipsForObjectIdsUsingIn(IFIDSet* ids, qeltRelRole role,
                                                      VARIANT_BOOL recycling, ICursor** rows) = 0;
  virtual HRESULT GetRelationshipsForObjectIdsUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                        IFIDSet* ids, qeltRelRole role,
                                                        VARIANT_BOOL recycling, ICursor** rows) = 0;
  virtual HRESULT GetRelationshipsForObjectSetUsingIn(ISet* objects, ICursor** rows) = 0;
  virtual HRESULT GetRelationshipsForObjectSetUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                        ISet* objects, ICursor** rows) = 0;
  virtual HRESULT GetObjectsRelatedToKeysUsingIn(IVariantArray* keys, qeltRelRole role,
                                                 IQueryFilter* filter, VARIANT_BOOL recycling,
                                                 ICursor** related) = 0;
  virtual HRESULT GetObjectsRelatedToKeysUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                   IVariantArray* keys, qeltRelRole role,
                                                   IQueryFilter* filter, VARIANT_BOOL recycling,
                                                   ICursor** related) = 0;

  /// GetRelatedObjectIDsBasic with the flag that InitResolveProcess kept.
  virtual HRESULT GetRelatedObjectIDs(int32_t classId, const std::vector<int64_t>& ids,
                                      std::vector<int64_t>& related);
  /// The ids of the objects related to the objects `ids` of the class `classId`, through the
  /// chooser. The answer is appended to `related`.
  virtual HRESULT GetRelatedObjectIDsBasicEx(int32_t classId, const std::vector<int64_t>& ids,
                                             std::vector<int64_t>& related, VARIANT_BOOL flag);
  /// GetRelatedObjectIDsBasic in batches of 100 ids.
  virtual HRESULT GetRelatedObjectIDsBasicExUsingIn(int32_t classId,
                                                    const std::vector<int64_t>& ids,
                                                    std::vector<int64_t>& related,
                                                    VARIANT_BOOL flag);
  virtual HRESULT GetRelatedObjectIDsBasicExUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                      int32_t classId,
                                                      const std::vector<int64_t>& ids,
                                                      std::vector<int64_t>& related,
                                                      VARIANT_BOOL flag);
  /// Appends to `related`. `flag` picks the versions of a resolve that are compared.
  virtual HRESULT GetRelatedObjectIDsBasic(int32_t classId, const std::vector<int64_t>& ids,
                                           std::vector<int64_t>& related, VARIANT_BOOL flag) = 0;
  virtual HRESULT GetRelatedObjectIDsUsingJoin(ITable* keysetTable, int32_t keysetId,
                                               int32_t classId, const std::vector<int64_t>& ids,
                                               std::vector<int64_t>& related,
                                               VARIANT_BOOL flag) = 0;
  virtual HRESULT DetectNewRelationshipsExUsingIn(int32_t classId, const std::vector<int64_t>& ids,
                                                  std::vector<int64_t>& related,
                                                  VARIANT_BOOL flag) = 0;
  virtual HRESULT DetectNewRelationshipsExUsingJoin(ITable* keysetTable, int32_t keysetId,
                                                    int32_t classId,
                                                    const std::vector<int64_t>& ids,
                                                    std::vector<int64_t>& related,
                                                    VARIANT_BOOL flag) = 0;

 protected:
  void FinalRelease() override;

  // ---- Registration and transactions ------------------------------------------------------------

  /// Moves this object's entry in the workspace's registry of open relationship classes.
  virtual HRESULT ReRegister(TextView oldName, TextView newName);
  /// Removes the entry of `name`, unless another object holds it.
  virtual HRESULT UnRegister(TextView name);
  /// For an object just retired under `name`: inside a transaction still open, it is live and
  /// registered again when that transaction is rolled back.
  void ComeBackOnRollback(TextView name);
  /// Before a schema edit: inside a transaction still open, the class's names, feature dataset,
  /// labels, flags, keys, rules and definition as they are now come back when that transaction is
  /// rolled back.
  void KeepSchemaUntilRollback();
  /// `started` tells whether this call began the transaction, and so whether to end it.
  virtual HRESULT StartTransaction(bool* started);
  virtual HRESULT AbortTransaction(bool started);
  virtual HRESULT CommitTransaction(bool started);
  /// Runs `step` in a transaction and commits it. When the step or the commit fails, the
  /// transaction is aborted, the rules held in memory are put back as they were, and that failure
  /// is the answer.
  HRESULT InTransactionKeepingRules(const std::function<HRESULT()>& step);
  /// Runs `removal`, which deletes or clears the rows that hold relationships, so that a refusal
  /// partway takes back what went before it: it is one step outside an edit session of the class
  /// that holds those rows, unless that class is updated and either the caller has a transaction
  /// open or `oneBatch` tells that the removal writes a single batch, whose rows then wait as every
  /// write in update mode does.
  HRESULT RemoveRelationshipsAsOneStep(const std::function<HRESULT()>& removal,
                                       bool oneBatch = false);

  // ---- The definition ---------------------------------------------------------------------------

  virtual HRESULT ReadRelationshipClassMetadataEx(TextView name);
  virtual HRESULT ReadRelationshipClassMetadataFromItem(ICatalogItem* item);
  /// Takes the definition from a record of the older system tables: its id, labels, cardinality,
  /// notification, flags and keys. Reads nothing.
  void TakeOlderRecord(const CachedRelationshipClass& record);
  /// The name of such a record's feature dataset, read by its id when it has one.
  HRESULT ReadOlderRecordDatasetName(IWorkspace* workspace, const CachedRelationshipClass& record);
  /// The names of such a record's origin and destination classes, read by their ids in that order.
  HRESULT ReadOlderRecordClassNames(IWorkspace* workspace, const CachedRelationshipClass& record);
  /// The destination class's object id field, which is the destination primary key of a
  /// definition that names none.
  HRESULT GetDestPKey(String& key);
  /// Writes the held definition back to the class's catalog item.
  HRESULT UpdatePersistedCatalogItem();

  // ---- The two classes --------------------------------------------------------------------------

  /// Opens both classes, which fills the key field indexes. Every related-object operation calls it
  /// first.
  HRESULT BindRelationshipClass();
  /// The object class id of either class; -1 when it cannot be opened.
  int32_t OriginClassID();
  int32_t DestClassID();
  bool IsOrigin(int32_t classId);
  bool IsDestination(int32_t classId);
  /// By name, ignoring case.
  bool IsOrigin(IObjectClass* objectClass);
  bool IsDestination(IObjectClass* objectClass);
  /// Tells which object is the origin. Each must belong to one side, and the two to both sides;
  /// otherwise kErrorNotInRelationshipClass.
  HRESULT OrientObjects(IObject* first, IObject* second, IObject** origin, IObject** destination);
  /// Binds the class and runs `step` on the change sets of a reconcile of the origin class, then
  /// of the destination class; E_NOINTERFACE when a class has none.
  HRESULT ForBothConflictClasses(const std::function<HRESULT(IConflictClassImpl& conflicts)>& step);
  /// Whether the workspace has an item catalog, which split policies need.
  HRESULT ValidateWorkspace(IWorkspace* workspace);

  // ---- Keys and the keyset table ----------------------------------------------------------------

  /// The keyset column kind of a field type; `keysetType` is left alone for a type without one.
  static HRESULT MapFieldTypeForKeyset(qeltFieldType fieldType, KeysetType* keysetType);
  /// Where keys of the two types meet in the keyset table.
  static HRESULT ComputeKeyColumnInfo(qeltFieldType keyType, qeltFieldType otherKeyType,
                                      ITable* keysetTable, int32_t* keysetIdIndex,
                                      int32_t* valueIndex, KeysetType* valueType,
                                      BSTR* valueColumn);
  /// One row; S_FALSE for a null key, which is not written.
  static HRESULT PopulateKeysetTableRow(IRowBuffer* buffer, ICursor* insertCursor,
                                        const Variant& keysetId, int32_t keysetIdIndex,
                                        const VARIANT& key, int32_t valueIndex,
                                        KeysetType valueType);
  /// The keys of an ISet of objects, an ICursor of rows, an IFIDSet, an IStringArray or an
  /// IVariantArray, under `keysetId`. S_FALSE when there are none.
  static HRESULT InsertKeysInKeysetTable(ITable* keysetTable, int32_t keysetId, IUnknown* keys,
                                         int32_t keyFieldIndex, qeltFieldType keyType,
                                         qeltFieldType otherKeyType, BSTR* valueColumn);
  static HRESULT InsertKeysFromStringArray(ITable* keysetTable, int32_t keysetId,
                                           qeltFieldType keyType, const StringArray& keys,
                                           BSTR* valueColumn);
  static HRESULT InsertKeysFromMap(ITable* keysetTable, int32_t keysetId,
                                   const StringHash<Variant>& keys, qeltFieldType keyType,
                                   qeltFieldType otherKeyType, BSTR* valueColumn);
  /// The entries whose value is null are passed over.
  static HRESULT InsertKeysFromDynamicStringHash(ITable* keysetTable, int32_t keysetId,
                                                 const StringHash<const Variant*>& keys,
                                                 qeltFieldType keyType, qeltFieldType otherKeyType,
                                                 BSTR* valueColumn);
  static HRESULT GetFieldInfo(ITable* table, TextView fieldName, int32_t* index,
                              qeltFieldType* type);
  HRESULT GetOriginPKeyFieldInfo(qeltFieldType* type);
  /// The rows of `table` whose ids are in the set, with `subFields`.
  static HRESULT GetKeysForObjectIDs(IFIDSet* ids, ITable* table, TextView subFields,
                                     ICursor** cursor);

  // ---- Related-object operations ----------------------------------------------------------------

  /// Runs `operation` by its keyset join or its IN form, as the workspace's settings and the size
  /// of the input decide. Only the IN form's failure reaches the caller.
  HRESULT RelatedOperationUsingInOrJoinQuery(qeltRelatedOperation operation,
                                             const RelatedOperationInput& input,
                                             RelatedOperationOutput& output);
  /// Hands an operation whose answer is a cursor to the chooser. `input` names the source (object
  /// ids, global ids or key values), the role and the recycling flag; the source's count is read
  /// here, and one that cannot be read, or is negative, fails the call.
  HRESULT RelatedCursorQuery(qeltRelatedOperation operation, RelatedOperationInput input,
                             ICursor** rows);
  /// The count that the chooser compares with its threshold; -1 when it cannot be read.
  static int64_t RelatedInputCount(qeltRelatedOperation operation,
                                   const RelatedOperationInput& input);
  HRESULT RunUsingIn(qeltRelatedOperation operation, const RelatedOperationInput& input,
                     RelatedOperationOutput& output);
  HRESULT RunUsingJoin(qeltRelatedOperation operation, ITable* keysetTable, int32_t keysetId,
                       const RelatedOperationInput& input, RelatedOperationOutput& output);

  // ---- Object ids from primary keys -------------------------------------------------------------

  HRESULT GetFIDSetFromPrimaryKeys(ITable* table, TextView keyField, const StringArray& keys,
                                   IFIDSet** ids);
  HRESULT GetFIDSetFromPrimaryKeysUsingIn(ITable* table, TextView keyField, const StringArray& keys,
                                          IFIDSet** ids);
  HRESULT GetFIDSetFromPrimaryKeysUsingJoin(ITable* keysetTable, int32_t keysetId, ITable* table,
                                            TextView keyField, const StringArray& keys,
                                            IFIDSet** ids);
  HRESULT GetKeyFIDMapFromPrimaryKeys(ITable* table, TextView keyField, const StringArray& keys,
                                      KeyFIDMap& map);
  HRESULT GetKeyFIDMapFromPrimaryKeysUsingIn(ITable* table, TextView keyField,
                                             const StringArray& keys, KeyFIDMap& map);
  HRESULT GetKeyFIDMapFromPrimaryKeysUsingJoin(ITable* keysetTable, int32_t keysetId, ITable* table,
                                               TextView keyField, const StringArray& keys,
                                               KeyFIDMap& map);
  /// The rows of those ids, searched with `filter`, which may be null.
  static HRESULT GetRows(ITable* table, const std::vector<int64_t>& ids, IQueryFilter* filter,
                         ICursor** cursor);

  // ---- Schema edits and rules -------------------------------------------------------------------

  static bool IsSplittable(IObjectClass* objectClass);
  static HRESULT HasCustomSplitPolicy(IObjectClass* objectClass, VARIANT_BOOL* custom);
  HRESULT SupportsSplitPolicy(qeltRelationshipSplitPolicy policy);

  /// Stores a changed label or flag, whose member already holds the new value: in the catalog
  /// definition, or in the column of the older record. On failure both are put back.
  HRESULT AlterDefinitionMember(
      const std::function<HRESULT(IDERelationshipClass&)>& putOnDefinition,
      const std::function<HRESULT(IDERelationshipClass&)>& putBackOnDefinition, TextView column,
      const Variant& value, const std::function<void()>& putBackMember);
  HRESULT AlterPathLabel(String& member, TextView label, bool forward);
  /// Gives the held definition the path of the class's catalog item, after the item moved.
  HRESULT TakeItemPath(IWorkspace* workspace);
  /// Has the two classes, where they are open, work out again what their edits require once the
  /// composite flag changed, or this class was deleted or came back; a class opened afterwards
  /// works it out as it opens.
  void TellOpenClassesOfChange();

  HRESULT ValidateRelationshipRule(IRule* rule);
  HRESULT DeleteRelationshipRuleEx(int32_t ruleId);
  HRESULT DeleteRelationshipRuleEntry(int32_t ruleId);
  HRESULT AddRelationshipRecord(IRule* rule, ITable* relationshipRules);
  HRESULT AddSystemRecord(IRule* rule, VARIANT* ruleId);
  /// Deletes the stored form of every rule, then empties the list.
  HRESULT DeleteRelationshipRules();

  /// Whether the workspace keeps its schema in the item catalog.
  bool IsCatalogWorkspace();

  /// What a schema edit undoes, last first, when it fails after changing things.
  using PutBackList = std::vector<std::function<void()>>;
  HRESULT CheckNameIsFree(IWorkspace* workspace, bool inCatalog, TextView current,
                          TextView qualified);
  HRESULT CheckTableName(IWorkspace* workspace, TextView qualified);
  HRESULT RenameInCatalog(IWorkspace* workspace, TextView current, TextView qualified,
                          PutBackList& putBacks);
  /// The class's interface id for refusals.
  HRESULT Refuse(HRESULT code, TextView description = {});
  /// kErrorObjectIsDeleted once the class is deleted or retired, whose schema must not be written
  /// again; else S_OK.
  HRESULT CheckNotDeleted() const;

  // ---- The definition, as read ------------------------------------------------------------------

  bool registered_ = true;  ///< cleared by Delete; get_IsDeleted answers its negation
  int32_t relationshipClassId_ = -1;
  GUID catalogId_{};
  IDataElementPtr catalogDefinition_;
  bool deleteProtection_ = false;  ///< a kind may set it; Delete then fails
  String originClassName_;         ///< qualified
  String destinationClassName_;    ///< qualified
  String featureDatasetName_;      ///< empty at the root of the workspace
  String forwardPathLabel_;
  String backwardPathLabel_;
  qeltRelCardinality cardinality_ = qeltRelCardinalityOneToMany;
  qeltRelNotification notification_ = qeltRelNotificationNone;
  VARIANT_BOOL isComposite_ = 0;
  VARIANT_BOOL isAttributed_ = 0;
  VARIANT_BOOL isAttachment_ = 0;
  String originPrimaryKey_;
  String destinationPrimaryKey_;  ///< filled on first use by GetDestPKey when empty
  String originForeignKey_;       ///< in the destination class, or in the intermediate table
  String destinationForeignKey_;  ///< in the intermediate table
  // The key field indexes: the origin primary key in the origin class, the destination primary key
  // in the destination class, and the two foreign keys (in the destination class for a simple
  // class, in the intermediate table for an attributed one). -1 until looked up.
  int32_t originPrimaryKeyIndex_ = -1;
  int32_t destinationPrimaryKeyIndex_ = -1;
  int32_t originForeignKeyIndex_ = -1;
  int32_t destinationForeignKeyIndex_ = -1;
  std::vector<IRulePtr> relationshipRules_;
  VARIANT_BOOL resolveFlag_ = 0;  ///< kept by InitResolveProcess
  // The tables of a resolve: destination and origin in the first comparison version, the same in
  // the second, the same in the edit version. The last two receive the ids that
  // PropagateChangesToRelatedObjects64 marks. Released by EndResolveProcess.
  ITablePtr resolveTables_[6];
  qeltRelationshipSplitPolicy splitPolicy_ = qeltRSPUseDefault;
  bool editing_ = false;  ///< for the simple kind's edit session

  /// An attributed or many-to-many class, which has a table of its own.
  bool HasTable() const {
    return isAttributed_ != 0 || cardinality_ == qeltRelCardinalityManyToMany;
  }
};

}  // namespace morvath
