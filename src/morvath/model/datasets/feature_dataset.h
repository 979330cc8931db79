#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/network_types.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataset;
struct IEnumBSTR;
struct IFeatureClass;
struct IFields;
struct IGeometricNetwork;
struct IObjectClass;
struct IUID;

/// Feature classes that share a spatial reference, with the datasets built on them.
struct IFeatureDataset : Extends<IDataset> {
  static constexpr GUID kId = "{D4803EE3-79F4-11D0-97FC-0080C7F79481}"_guid;

  virtual HRESULT CreateFeatureClass(TextView name, IFields* fields, IUID* classId,
                                     IUID* extensionClassId, qeltFeatureType featureType,
                                     TextView shapeFieldName, TextView configKeyword,
                                     IFeatureClass** created) = 0;
};
using IFeatureDatasetPtr = ComPtr<IFeatureDataset>;

/// What the workspace and the member classes need of a feature dataset.
struct IFeatureDatasetImpl : IUnknown {
  static constexpr GUID kId = "{C6288FA9-71CE-11D3-80E5-00C04F686238}"_guid;

  /// Renames the dataset's entry for a class; S_FALSE when it has none.
  virtual HRESULT RenameFeatureClass(TextView oldName, TextView newName) = 0;
  /// Lists the member classes whose spatial reference differs from the dataset's.
  virtual HRESULT ValidateSpatialReference(BSTR* classNames, int32_t* count) = 0;
  /// Also finds a class that was added to the dataset after it was opened.
  virtual HRESULT get_ClassByNameRefreshSchema(TextView name, VARIANT_BOOL hidePrivate,
                                               IFeatureClass** featureClass) = 0;
  virtual HRESULT get_ClassByNameRefreshSchemaEx(TextView name, VARIANT_BOOL hidePrivate,
                                                 IObjectClass** objectClass) = 0;
  /// The classes that extensions declare their own.
  virtual HRESULT get_PrivateExtensionObjectClasses(IEnumBSTR** names) = 0;
  virtual HRESULT get_IsPrivateExtensionObjectClass(IEnumBSTR* privateNames, TextView name,
                                                    VARIANT_BOOL* isPrivate) = 0;
  virtual HRESULT InvalidatePrivateExtensionObjectClassCache() = 0;
  virtual HRESULT CreateGeometricNetworkEx2(TextView name, qeltNetworkType type,
                                            VARIANT_BOOL buildNormalizedTables,
                                            TextView configKeyword, int32_t options,
                                            VARIANT_BOOL snapping, double xyTolerance,
                                            double zTolerance, IGeometricNetwork** created) = 0;
  /// Null when the dataset has no catalog definition.
  virtual HRESULT get_CatalogPath(BSTR* path) = 0;
  virtual HRESULT CreateFeatureClassEx(TextView name, IFields* fields, IUID* classId,
                                       IUID* extensionClassId, qeltFeatureType featureType,
                                       TextView shapeFieldName, TextView configKeyword,
                                       VARIANT_BOOL addToCatalog, IFeatureClass** created) = 0;
  /// Brings the versioning recorded in the catalog definition up to date.
  virtual HRESULT UpdateVersionedStatus() = 0;
  virtual HRESULT ContainsDataset(TextView name, qeltDatasetType type, VARIANT_BOOL* contains) = 0;
  virtual HRESULT get_IsSimpleFeatureDataset(VARIANT_BOOL* value) = 0;
  virtual HRESULT ReacquireSchemaLocks() = 0;
  /// True when no member has 64-bit object ids; S_FALSE when there is no member.
  virtual HRESULT get_HasOID32(VARIANT_BOOL* value) = 0;
  /// The workspace deleted the dataset by its name, with its records and members: it answers that
  /// it is deleted and is handed out no more. A rollback of the caller's transaction that held the
  /// deletion makes it the open dataset again, unless another has taken its name by then.
  virtual HRESULT RetireAfterDeletionByName() = 0;
  /// The member class `member` filled its spatial cache, or started updating: the features that it
  /// keeps, or the rows that wait to be written, hold the class, and so the dataset. From then on
  /// the dataset has its members write and let go of them once nothing else holds it. S_FALSE for
  /// an object that is no member counting on the dataset.
  virtual HRESULT NoteMemberKeepsItsRows(IUnknown* member) = 0;
  /// The member class `member` stopped updating, or emptied its cache, and keeps neither: the
  /// dataset asks it no more at its releases, until it tells that it keeps rows again. S_FALSE for
  /// an object that the dataset did not list.
  virtual HRESULT NoteMemberKeepsNoRows(IUnknown* member) = 0;
};
using IFeatureDatasetImplPtr = ComPtr<IFeatureDatasetImpl>;

}  // namespace morvath
