#pragma once

#include "morvath/model/enums/relationship_types.h"
#include "morvath/model/enums/version_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICursor;
struct IFIDSet;
struct IObject;
struct IQueryFilter;
struct IRelationship;
struct IRow;
struct ISelectionSet;
struct ISet;
struct IStringArray;
struct IVariantArray;

/// What the related classes, the feature dataset and the relationship objects need of a
/// relationship class.
struct IRelationshipClassImpl : IUnknown {
  static constexpr GUID kId = "{77B01B81-963F-11D2-8916-0000F877762D}"_guid;

  /// Forgets what is known of the class's key field.
  virtual HRESULT UnregisterOriginClass() = 0;
  virtual HRESULT UnregisterDestinationClass() = 0;
  /// Moves the class. An empty name, with the id -1, means the root of the workspace.
  virtual HRESULT put_FeatureDataset(TextView name, int32_t datasetId) = 0;
  virtual HRESULT get_RelationshipKeys(IRow* row, BSTR* originKey, BSTR* destinationKey) = 0;
  /// `key` is an SQL literal.
  virtual HRESULT get_OriginObject(IRelationship* relationship, TextView key, IObject** origin) = 0;
  virtual HRESULT get_DestinationObject(IRelationship* relationship, TextView key,
                                        IObject** destination) = 0;
  /// The rows that hold the relationships: of the intermediate table, else of the destination
  /// class.
  virtual HRESULT GetRelationshipsForObject(IObject* object, ICursor** rows) = 0;
  virtual HRESULT GetRelationshipsForObjectSet(ISet* objects, ICursor** rows) = 0;
  virtual HRESULT OriginClassRenamed(TextView newName) = 0;
  virtual HRESULT DestinationClassRenamed(TextView newName) = 0;
};
using IRelationshipClassImplPtr = ComPtr<IRelationshipClassImpl>;

/// Finds related objects without objects to start from. `role` is the end to which the given ids or
/// keys belong.
struct IRelationshipClassImpl2 : IUnknown {
  static constexpr GUID kId = "{A01CCFF4-ADAD-42BE-9014-64DF5774FAA4}"_guid;

  virtual HRESULT GetObjectsRelatedToObjectIds(IFIDSet* ids, qeltRelRole role,
                                               VARIANT_BOOL recycling, ICursor** related) = 0;
  virtual HRESULT GetRelationshipsForObjectIds(IFIDSet* ids, qeltRelRole role,
                                               VARIANT_BOOL recycling, ICursor** rows) = 0;
  virtual HRESULT DeleteRelationshipsForObjectIds(IFIDSet* ids, qeltRelRole role) = 0;
  virtual HRESULT DeleteRelationshipsForObjectSet2(ISet* objects,
                                                   VARIANT_BOOL objectsAreBeingDeleted) = 0;
  virtual HRESULT get_OriginClassName(BSTR* name) = 0;
  virtual HRESULT get_DestinationClassName(BSTR* name) = 0;
  virtual HRESULT GetObjectsRelatedToGlobalIds(IStringArray* globalIds, qeltRelRole role,
                                               VARIANT_BOOL recycling, ICursor** related) = 0;
  /// An empty name keeps that key; S_FALSE when nothing changes.
  virtual HRESULT AlterKeys(TextView originPrimaryKey, TextView originForeignKey,
                            TextView destinationPrimaryKey, TextView destinationForeignKey) = 0;
  virtual HRESULT GetObjectsRelatedToKeys(IVariantArray* keys, qeltRelRole role,
                                          IQueryFilter* filter, VARIANT_BOOL recycling,
                                          ICursor** related) = 0;
  virtual HRESULT SelectObjectsRelatedToSelection(ISelectionSet* selection,
                                                  ISelectionSet** related) = 0;
  virtual HRESULT PropagateChangesToRelatedObjects64(int32_t classId, int64_t count,
                                                     const int64_t* ids, VARIANT_BOOL flag) = 0;
};
using IRelationshipClassImpl2Ptr = ComPtr<IRelationshipClassImpl2>;

struct IRelationshipClassKeyImpl : IUnknown {
  static constexpr GUID kId = "{24C2EA28-87DB-5427-A96D-D3350D2D0941}"_guid;

  /// Any pointer may be null. An index is -1 until its class has been opened.
  virtual HRESULT GetKeyFieldIndexes(int32_t* originPrimaryKey, int32_t* destinationPrimaryKey,
                                     int32_t* originForeignKey, int32_t* destinationForeignKey) = 0;
};
using IRelationshipClassKeyImplPtr = ComPtr<IRelationshipClassKeyImpl>;

struct IRelationshipClassObjectIds : IUnknown {
  static constexpr GUID kId = "{A74B34CD-F5E6-53B4-A57B-A89FD499AF3C}"_guid;

  virtual HRESULT GetObjectsRelatedToObjectIds(IFIDSet* ids, qeltRelRole role, TextView subFields,
                                               VARIANT_BOOL recycling, ICursor** related) = 0;
};
using IRelationshipClassObjectIdsPtr = ComPtr<IRelationshipClassObjectIds>;

/// The steps that a reconcile takes a relationship class through, in this order.
struct IRelationshipChanges : IUnknown {
  static constexpr GUID kId = "{74A79FD3-399A-579D-A9BF-EC3B22B8C8BF}"_guid;

  virtual HRESULT InitResolveProcess(VARIANT_BOOL pull) = 0;
  virtual HRESULT InitObjectDifferenceAugmentation() = 0;
  /// Carries changed relationships into the change sets of the related classes.
  virtual HRESULT AugumentObjectDifferences() = 0;
  virtual HRESULT EndObjectDifferenceAugmentation() = 0;
  virtual HRESULT PropagateChangesToRelatedObjects(int32_t classId, int32_t count,
                                                   const int32_t* ids) = 0;
  virtual HRESULT CopyRelationshipChanges() = 0;
  virtual HRESULT EndResolveProcess() = 0;
};
using IRelationshipChangesPtr = ComPtr<IRelationshipChanges>;

/// Versioning of the intermediate table alone, without the related classes.
struct IAttributedRelationshipChangesImpl : IUnknown {
  static constexpr GUID kId = "{BA5B960B-E52F-5968-A499-2D50C1F54439}"_guid;

  virtual HRESULT put_DiffType(qeltMergeState type) = 0;
  virtual HRESULT RegisterAsVersionedSelf(VARIANT_BOOL moveEditsToBase) = 0;
  virtual HRESULT UnRegisterAsVersionedSelf(VARIANT_BOOL keepEdits) = 0;
  virtual HRESULT DisableArchivingSelf(VARIANT_BOOL deleteArchive, VARIANT_BOOL includeRelated) = 0;
  virtual HRESULT DisableArchivingSelfEx(VARIANT_BOOL deleteArchive, VARIANT_BOOL includeRelated,
                                         VARIANT_BOOL force) = 0;
};
using IAttributedRelationshipChangesImplPtr = ComPtr<IAttributedRelationshipChangesImpl>;

}  // namespace morvath
