#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataset;
struct IEnumBSTR;
struct IEnumDatasetType;
struct IFeature;
struct IFeatureClassName;
struct IFeatureDataset;
struct IGeometry;
struct ISet;
struct ISpatialReference;

/// Serves the datasets of one type inside one feature dataset. It reaches them through
/// IExtensionDatasetContainer.
struct IFeatureDatasetExtension : IUnknown {
  static constexpr GUID kId = "{F0A333BF-B864-4B71-8FF5-086DA66851D8}"_guid;

  virtual HRESULT Init(IFeatureDataset* dataset) = 0;
};
using IFeatureDatasetExtensionPtr = ComPtr<IFeatureDatasetExtension>;

/// What a feature dataset and its classes tell, and ask of, an extension.
struct IFeatureDatasetExtensionImpl : IUnknown {
  static constexpr GUID kId = "{162ED925-3069-4480-85DE-FB44B511EF4D}"_guid;

  virtual HRESULT OnClassOpened(qeltDatasetType type, IFeatureClassName* className) = 0;
  /// The extension's dataset that holds the class; null when none does.
  virtual HRESULT FindDatasetOfClass(qeltDatasetType type, IFeatureClassName* className,
                                     IDataset** dataset) = 0;
  virtual HRESULT get_ContainsClass(qeltDatasetType type, IFeatureClassName* className,
                                    VARIANT_BOOL* contains) = 0;
  virtual HRESULT get_CoversDataset(qeltDatasetType type, TextView name, VARIANT_BOOL* covers) = 0;
  /// Whether editing one of its classes needs all the others to be open.
  virtual HRESULT get_NeedsDeepOpen(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_PrivateDatasetNames(qeltDatasetType type, IEnumBSTR** names) = 0;
  virtual HRESULT get_TakesPartInEditing(VARIANT_BOOL* value) = 0;
  virtual HRESULT SpatialReferenceChanged(ISpatialReference* spatialReference,
                                          VARIANT_BOOL resolutionOnly) = 0;
  virtual HRESULT DatabaseStateChanged() = 0;
  virtual HRESULT RefreshCache(qeltDatasetType type, TextView datasetName, TextView className) = 0;
};
using IFeatureDatasetExtensionImplPtr = ComPtr<IFeatureDatasetExtensionImpl>;

/// Finds the open datasets of an extension when their feature dataset is renamed.
struct IFeatureDatasetExtensionDatasets : IUnknown {
  static constexpr GUID kId = "{1B7498C6-F47B-4AC6-A716-835B702A9CAC}"_guid;

  virtual HRESULT FindDataset(qeltDatasetType type, TextView name, IDataset** dataset) = 0;
  virtual HRESULT get_ServedDatasetTypes(IEnumDatasetType** types) = 0;
};
using IFeatureDatasetExtensionDatasetsPtr = ComPtr<IFeatureDatasetExtensionDatasets>;

/// The extensions of a feature dataset, loaded when they are first needed.
struct IFeatureDatasetExtensionContainer : IUnknown {
  static constexpr GUID kId = "{23869B3A-1AD9-468B-9E52-6FDC3C261FDA}"_guid;

  virtual HRESULT get_ExtensionCount(int32_t* count) = 0;
  virtual HRESULT get_Extension(int32_t index, IFeatureDatasetExtension** extension) = 0;
  /// kErrorDatasetExtensionNotFound when none serves the type.
  virtual HRESULT FindExtension(qeltDatasetType type, IFeatureDatasetExtension** extension) = 0;
};
using IFeatureDatasetExtensionContainerPtr = ComPtr<IFeatureDatasetExtensionContainer>;

/// Keeps the routes and events of a location-referencing dataset right when its lines are split.
struct ILocationReferencingSplitHandler : IUnknown {
  static constexpr GUID kId = "{DC568375-CE39-4E4A-84BA-95EB712C86C1}"_guid;
  static constexpr GUID kAlsoId = "{B57A8080-1B66-42CC-A930-6700CBADF5D5}"_guid;

  virtual HRESULT get_IsSplitHandlingOpen(VARIANT_BOOL* value) = 0;
  virtual HRESULT OpenSplitHandling() = 0;
  virtual HRESULT CloseSplitHandling() = 0;
  virtual HRESULT HandleSplit(IGeometry* splitter, IFeature* feature, ISet* newFeatures) = 0;
};
using ILocationReferencingSplitHandlerPtr = ComPtr<ILocationReferencingSplitHandler>;

}  // namespace morvath
