#pragma once

#include <cstdint>
#include <vector>

#include "morvath/core/names/name_maps.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// One feature class, or raster catalog, of the list.
struct FeatureClassNameRecord {
  String name;  ///< qualified; the key of the list
  String modelName;
  String shapeFieldName;
  int32_t id = -1;
  qeltGeometryType geometryType = qeltGeometryNull;
  /// kRasterFeatureType marks a raster catalog or raster dataset.
  qeltFeatureType featureType = qeltFTSimple;
  IDatasetNamePtr topologyName;
  ISetPtr networkDatasetNames;
  ISetPtr utilityNetworkNames;
  ISetPtr traceNetworkNames;
  int32_t fileStat[4] = {0, 0, 0, 0};
  qeltDatasetFileStatAccessMode fileStatMode{};
};

/// The base of a storage module's list of the feature classes of a workspace, or of one feature
/// dataset, as dataset names. The list is built once, when the enumerator is made; a name or a
/// name with its shape field already in the list is not added again.
class FdbFeatureClassEnum : public Implements<IEnumDatasetName, IEnumDataset> {
 public:
  static constexpr auto kRasterFeatureType = static_cast<qeltFeatureType>(14);

  FdbFeatureClassEnum() = default;
  /// Lists the classes of the feature dataset; check Status afterwards.
  FdbFeatureClassEnum(IDatasetName* featureDataset, TextView category, bool flag);
  /// Fills nothing: the storage module calls the fill operations.
  FdbFeatureClassEnum(IWorkspace* workspace, TextView category, bool flag);

  /// The failure of construction, if any.
  HRESULT Status() const { return status_; }

  HRESULT Next(IDatasetName** name) override;
  HRESULT Next(IDataset** dataset) override;
  HRESULT Reset() override;

  const std::vector<FeatureClassNameRecord>& Records() const { return records_; }

 protected:
  /// True for a class that must not be listed.
  virtual bool IsFeatureClassNameFiltered(TextView name, bool inFeatureDataset);

  HRESULT AddQELTFeatureClasses(bool allClasses, bool second);
  HRESULT AddQELTFeatureClassesEx(IFeatureWorkspace* workspace, bool allClasses, bool second);
  HRESULT AddFeatureClassesFromCache(IObjectClassSchemaCacheImpl* objectClasses,
                                     IFeatureClassSchemaCacheImpl* featureClasses,
                                     IFeatureDatasetSchemaCacheImpl* featureDatasets,
                                     ISQLSyntax* syntax);
  HRESULT AddQELTRasterCatalogs(bool rasterDatasets);
  HRESULT AddRasterCatalogsFromCache(IObjectClassSchemaCacheImpl* objectClasses,
                                     IFeatureClassSchemaCacheImpl* featureClasses,
                                     IRasterCatalogsSchemaCacheImpl* rasterCatalogs,
                                     ISQLSyntax* syntax, bool rasterDatasets);
  void AddFeatureClassName(TextView name, TextView shapeFieldName, qeltGeometryType geometryType,
                           qeltFeatureType featureType, TextView modelName, int32_t id,
                           const VARIANT* datasetId);
  void AddFeatureClassName(ICatalogItem* item);
  void RemoveFeatureClassName(size_t position);
  void RemoveRasterCatalogs();
  HRESULT RemovePrivateExtensionFeatureClasses();
  /// Of the record added last; an empty list is left alone.
  void UpdateDatasetNameFileStat(int32_t a, int32_t b, int32_t c, int32_t d,
                                 qeltDatasetFileStatAccessMode mode);

  // Ties the classes of a feature dataset to the controllers that use them.
  HRESULT AddTopologyNames(IFeatureWorkspace* workspace);
  HRESULT AssociateTopologyName(IEnumDatasetName* topologies, int32_t classId, int32_t topologyId);
  HRESULT AddNetworkDatasetNames(IFeatureWorkspace* workspace);
  HRESULT AddUtilityNetworkNames(IFeatureWorkspace* workspace);
  HRESULT AddTraceNetworkNames(IFeatureWorkspace* workspace);
  // Each adds the controller's name to the record of the class, when the list has it.
  HRESULT AssociateNetworkDatasetName(IDatasetName* name, int32_t classId);
  HRESULT AssociateUtilityNetworkName(IDatasetName* name, int32_t classId);
  HRESULT AssociateTraceNetworkName(IDatasetName* name, int32_t classId);
  HRESULT AddTopologyNamesEx(IFeatureWorkspace*, IEnumDatasetName*) { return S_OK; }

 private:
  HRESULT OpenWorkspace(IWorkspace** workspace) const;
  HRESULT AddControllerNames(IFeatureWorkspace* workspace);
  using Associate = HRESULT (FdbFeatureClassEnum::*)(IDatasetName* name, int32_t classId);
  /// `none` is the extension's answer for a feature dataset without such controllers.
  HRESULT AddExtensionControllers(IFeatureWorkspace* workspace, qeltDatasetType type, HRESULT none,
                                  Associate associate);
  static HRESULT SourcesOf(IDatasetName* controller, qeltDatasetType type, IArray** sources);
  HRESULT AddToRecord(ISetPtr FeatureClassNameRecord::*kind, IDatasetName* name, int32_t classId);
  HRESULT QueryFeatureClasses(IWorkspace* workspace, bool allClasses);
  HRESULT QueryRasterCatalogs(IWorkspace* workspace, bool rasterDatasets);
  FeatureClassNameRecord* FindById(int32_t id);
  void Reindex();

  bool flag_ = true;
  int32_t position_ = 0;
  std::vector<FeatureClassNameRecord> records_;
  NameSet names_;
  NameSet namesWithShapeFields_;
  IDatasetNamePtr featureDatasetName_;
  IWorkspaceNamePtr workspaceName_;
  String category_;
  HRESULT status_ = S_OK;
};

}  // namespace morvath
