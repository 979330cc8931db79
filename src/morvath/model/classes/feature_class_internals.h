#pragma once

#include <cstdint>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnvelope;
struct IFeature;
struct IGeometry;
struct IPropertySet;
struct ISpatialReference;
struct ITransformation;
struct IUID;

struct IFeatureClassImpl : IUnknown {
  static constexpr GUID kId = "{E73D68E0-37A3-11D2-B28F-0000F878229E}"_guid;

  virtual HRESULT get_ShapeFieldIndex(int32_t* index) = 0;
  /// -1 and S_FALSE when the class has no such field.
  virtual HRESULT get_AreaFieldIndex(int32_t* index) = 0;
  virtual HRESULT get_LengthFieldIndex(int32_t* index) = 0;
  virtual HRESULT get_HasZs(VARIANT_BOOL* hasZs) = 0;
  virtual HRESULT get_HasMs(VARIANT_BOOL* hasMs) = 0;
  virtual HRESULT ExpandExtent(IEnvelope* envelope) = 0;
  virtual HRESULT ChangeFeatureType(IUID* instanceClassId, qeltFeatureType type) = 0;

  /// Changes the spatial reference in memory only.
  virtual HRESULT AlterSpatialReferenceVars(ISpatialReference* spatialReference) = 0;
  /// Storage rewrites its shapes for another spatial reference, or for a finer precision.
  virtual HRESULT ChangeSpatialReference(ISpatialReference* spatialReference) = 0;
  virtual HRESULT ChangePrecision(ISpatialReference* spatialReference,
                                  VARIANT_BOOL updateExtent) = 0;
  /// The cached way to project the class's extent from one spatial reference to another.
  virtual HRESULT GetProjectionHintInfo(ISpatialReference* source, ISpatialReference* target,
                                        qeltTransformDirection* direction,
                                        ITransformation** transformation, int32_t* hint) = 0;

  virtual HRESULT GetFeature(const GUID& globalId, IFeature** feature) = 0;
};
using IFeatureClassImplPtr = ComPtr<IFeatureClassImpl>;

struct IFeatureClassImpl2 : IUnknown {
  static constexpr GUID kId = "{97C97E7D-DEA3-4876-93FC-1B625B192DB7}"_guid;

  virtual HRESULT get_RequiresHighIsolationEditSession(VARIANT_BOOL* required) = 0;
  virtual HRESULT put_RequiresHighIsolationEditSession(VARIANT_BOOL required) = 0;
  virtual HRESULT get_ExternClientSelectable(VARIANT_BOOL* selectable) = 0;
  virtual HRESULT put_ExternClientSelectable(VARIANT_BOOL selectable) = 0;
  virtual HRESULT get_EditingSupervisedByDatasetComponent(VARIANT_BOOL* supervised) = 0;
  virtual HRESULT put_EditingSupervisedByDatasetComponent(VARIANT_BOOL supervised) = 0;
};
using IFeatureClassImpl2Ptr = ComPtr<IFeatureClassImpl2>;

/// Answered by tables too.
struct IFeatureClassImpl3 : Extends<IFeatureClassImpl> {
  static constexpr GUID kId = "{3C259299-B90F-44FA-917A-0CC46E224121}"_guid;

  /// Alters the spatial reference without asking whether it can be altered.
  virtual HRESULT AlterSpatialReferenceEx(ISpatialReference* spatialReference) = 0;
  virtual HRESULT AlterExtent(IEnvelope* extent) = 0;
  virtual HRESULT UpdateProjectionHintInfo(ISpatialReference* source,
                                           ISpatialReference* target) = 0;
  virtual HRESULT RereadExtensionProperties(IPropertySet** properties) = 0;
  virtual HRESULT get_SplitModel(qeltSplitModel* model) = 0;
  virtual HRESULT put_SplitModel(qeltSplitModel model) = 0;
  virtual HRESULT get_IsValidateErrorClass(VARIANT_BOOL* isErrorClass) = 0;
  virtual HRESULT put_IsValidateErrorClass(VARIANT_BOOL isErrorClass) = 0;
};
using IFeatureClassImpl3Ptr = ComPtr<IFeatureClassImpl3>;

/// Collects what has to be drawn again after an edit.
struct IInvalidArea : IUnknown {
  static constexpr GUID kId = "{E256E81B-950B-43FE-9BF7-CCA180CA57F0}"_guid;

  virtual HRESULT Add(IGeometry* geometry) = 0;
};
using IInvalidAreaPtr = ComPtr<IInvalidArea>;

struct IFeatureClassDrawImpl : IUnknown {
  static constexpr GUID kId = "{94B340EC-DAFC-4CBF-9561-7B0DD097B47A}"_guid;

  virtual HRESULT get_InvalidArea(IInvalidArea** area) = 0;
  virtual HRESULT putref_InvalidArea(IInvalidArea* area) = 0;
};
using IFeatureClassDrawImplPtr = ComPtr<IFeatureClassDrawImpl>;

}  // namespace morvath
