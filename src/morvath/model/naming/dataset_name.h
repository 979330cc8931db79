#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataElement;
struct IEnumDatasetName;
struct IWorkspaceName;

/// Names a dataset in a workspace.
struct IDatasetName : IUnknown {
  static constexpr GUID kId = "{89E75917-C287-11D1-AA77-00C04FA33A15}"_guid;

  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT get_Type(qeltDatasetType* type) = 0;
  virtual HRESULT get_Category(BSTR* category) = 0;
  virtual HRESULT put_Category(TextView category) = 0;
  /// A name inside a feature dataset that has none of its own gives the feature dataset's.
  virtual HRESULT get_WorkspaceName(IWorkspaceName** name) = 0;
  virtual HRESULT putref_WorkspaceName(IWorkspaceName* name) = 0;
  /// Null for a kind of dataset that has no subsets.
  virtual HRESULT get_SubsetNames(IEnumDatasetName** names) = 0;
};
using IDatasetNamePtr = ComPtr<IDatasetName>;

struct IEnumDatasetName : IUnknown {
  static constexpr GUID kId = "{5056FED2-AAE1-42F3-8478-C5359947D4DD}"_guid;

  /// S_FALSE and null after the last name.
  virtual HRESULT Next(IDatasetName** name) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumDatasetNamePtr = ComPtr<IEnumDatasetName>;

/// The name of a dataset that can lie in a feature dataset.
struct IFeatureDatasetMemberName : IUnknown {
  static constexpr GUID kId = "{536E3EF4-7569-43CC-9A77-4334DA234B4F}"_guid;

  /// Null for a dataset at the top of its workspace.
  virtual HRESULT get_FeatureDatasetName(IDatasetName** name) = 0;
  virtual HRESULT putref_FeatureDatasetName(IDatasetName* name) = 0;
};
using IFeatureDatasetMemberNamePtr = ComPtr<IFeatureDatasetMemberName>;

/// The datasets that control the named one: the topology and networks of a class, or the toolbox of
/// a tool.
struct IDatasetNameControllers : IUnknown {
  static constexpr GUID kId = "{033D515E-0F94-4C23-8EB8-DAFF16B1F17B}"_guid;

  /// Those of one type (all for qeltDTAny), in the order they were added.
  virtual HRESULT get_ControllerNames(qeltDatasetType type, IEnumDatasetName** names) = 0;
  virtual HRESULT AddControllerName(IDatasetName* name) = 0;
};
using IDatasetNameControllersPtr = ComPtr<IDatasetNameControllers>;

/// The status of the file behind a dataset, as it was when the name was listed.
struct IDatasetNameFileStat : IUnknown {
  static constexpr GUID kId = "{A5C25064-C4BC-481E-9E59-D579EBDE1C7D}"_guid;

  /// Kinds 0, 1 and 2: the last access, the creation and the last change.
  virtual HRESULT get_StatTime(int32_t kind, int32_t* time) = 0;
  virtual HRESULT put_StatTime(int32_t kind, int32_t time) = 0;
  virtual HRESULT get_StatMode(qeltDatasetFileStatAccessMode* mode) = 0;
  virtual HRESULT put_StatMode(qeltDatasetFileStatAccessMode mode) = 0;
  virtual HRESULT get_StatSize(int32_t* size) = 0;
  virtual HRESULT put_StatSize(int32_t size) = 0;
};
using IDatasetNameFileStatPtr = ComPtr<IDatasetNameFileStat>;

/// A name that carries the definition of its dataset, as the names of networks do.
struct IDatasetNameDefinition : IUnknown {
  static constexpr GUID kId = "{EC003A55-9BFE-42FD-8AF9-3F573195852E}"_guid;

  /// Null when none was given.
  virtual HRESULT get_DataElement(IDataElement** element) = 0;
  virtual HRESULT putref_DataElement(IDataElement* element) = 0;
};
using IDatasetNameDefinitionPtr = ComPtr<IDatasetNameDefinition>;

/// A name that knows, without asking its workspace, whether its dataset lies in a vornast.
struct IVornastDatasetName : IUnknown {
  static constexpr GUID kId = "{7561FC25-7E2F-4D96-8A4C-6F3973A3C21E}"_guid;

  virtual HRESULT get_IsVornast(VARIANT_BOOL* vornast) = 0;
};
using IVornastDatasetNamePtr = ComPtr<IVornastDatasetName>;

}  // namespace morvath
