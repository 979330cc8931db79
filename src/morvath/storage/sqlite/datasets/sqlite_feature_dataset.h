#pragma once

#include "morvath/datasets/feature_dataset/fdb_dataset.h"
#include "morvath/platform/com/com_ptr.h"

namespace morvath::sqlite {

class SqliteWorkspace;

/// A feature dataset of a SQLite workspace. Its record is a row of the older system tables, or an
/// item of the catalog; its member classes are the workspace's own tables.
class SqliteFeatureDataset final : public FdbDataset {
 public:
  explicit SqliteFeatureDataset(SqliteWorkspace& workspace);

  HRESULT get_FullName(IName** name) override;
  HRESULT get_BrowseName(BSTR* name) override;
  HRESULT put_BrowseName(TextView name) override;
  HRESULT get_Category(BSTR* category) override;
  HRESULT CanCopy(VARIANT_BOOL* can) override;
  HRESULT Copy(TextView name, IWorkspace* target, IDataset** copy) override;
  HRESULT CanDelete(VARIANT_BOOL* can) override;
  HRESULT CanRename(VARIANT_BOOL* can) override;

  // The workspace leaves the news of a member created here to the dataset.
  HRESULT CreateFeatureClassEx(TextView name, IFields* fields, IUID* classId,
                               IUID* extensionClassId, qeltFeatureType featureType,
                               TextView shapeFieldName, TextView configKeyword,
                               VARIANT_BOOL addToCatalog, IFeatureClass** created) override;
  HRESULT CreateRelationshipClass(TextView name, IObjectClass* originClass,
                                  IObjectClass* destinationClass, TextView forwardLabel,
                                  TextView backwardLabel, qeltRelCardinality cardinality,
                                  qeltRelNotification notification, VARIANT_BOOL isComposite,
                                  VARIANT_BOOL isAttributed, IFields* attributeFields,
                                  TextView originPrimaryKey, TextView destinationPrimaryKey,
                                  TextView originForeignKey, TextView destinationForeignKey,
                                  IRelationshipClass** created) override;

  /// Keeps the cache in use, so that the member classes opened later fill theirs for the same
  /// extent, until it is emptied. A fill that fails leaves the cache as it was in use before.
  HRESULT FillCache(IEnvelope* extent, ITrackCancel* trackCancel) override;

  HRESULT InitializeDataset() override;
  HRESULT CreateClassFromQueryDef(TextView name, IQueryDef* queryDef,
                                  IObjectClass** objectClass) override;
  HRESULT CreateClassFromRecord(IObjectClassRecord* record, VARIANT_BOOL registered,
                                IObjectClass** objectClass) override;
  HRESULT CreateClassByName(TextView name, VARIANT_BOOL registered,
                            IObjectClass** objectClass) override;
  HRESULT StoreSpatialReference(ISpatialReference* spatialReference, int32_t* newSrid) override;
  HRESULT StoreResolution(ISpatialReference* highPrecision, int32_t* newSrid) override;
  HRESULT ComputeExtent(IEnvelope** extent) override;
  HRESULT ReleaseStorageChildren() override;
  HRESULT GetStoredSpatialReference(ISpatialReference** spatialReference) override;

  const char16_t* GetClassNameW() const override { return u"SqliteFeatureDataset"; }

 protected:
  void FinalRelease() override;

 private:
  /// Gives a member feature class the new reference in storage; a table is passed over.
  HRESULT StoreMemberReference(TextView name, ISpatialReference* spatialReference);

  const ComPtr<SqliteWorkspace> workspace_;
  String browseName_;
};

}  // namespace morvath::sqlite
