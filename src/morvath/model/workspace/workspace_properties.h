#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

/// The group of the properties of a workspace's tables; see qeltWorkspacePropertyGroupType.
inline constexpr auto kWorkspaceTablePropertyGroup = qeltWorkspacePropertyGroupType{2};

/// Properties of qeltWorkspacePropertyGroup that the library asks for.
inline constexpr int32_t kWorkspacePropertyHighPrecision = 10;
inline constexpr int32_t kWorkspacePropertyServerVersion = 18;

/// Properties of kWorkspaceTablePropertyGroup that the library asks for.
inline constexpr int32_t kTablePropertyMaxFieldNameLength = 7;
inline constexpr int32_t kTablePropertyAttributeRules = 10;

/// One fact about a workspace. It has a value only when it is supported.
struct IWorkspaceProperty : IUnknown {
  static constexpr GUID kId = "{7771B899-02CD-46D1-AAE1-5392B662C8D0}"_guid;

  virtual HRESULT get_PropertyValue(VARIANT* value) = 0;
  virtual HRESULT put_PropertyValue(const VARIANT& value) = 0;
  virtual HRESULT get_IsReadOnly(VARIANT_BOOL* readOnly) = 0;
  virtual HRESULT put_IsReadOnly(VARIANT_BOOL readOnly) = 0;
  virtual HRESULT get_IsSupported(VARIANT_BOOL* supported) = 0;
  virtual HRESULT put_IsSupported(VARIANT_BOOL supported) = 0;
};
using IWorkspacePropertyPtr = ComPtr<IWorkspaceProperty>;

struct IWorkspaceProperties : IUnknown {
  static constexpr GUID kId = "{0F1B2257-E2D8-4046-B749-7FF1B058A943}"_guid;

  /// An unsupported property is handed out too, with S_FALSE.
  virtual HRESULT get_Property(qeltWorkspacePropertyGroupType group, int32_t type,
                               IWorkspaceProperty** property) = 0;
  virtual HRESULT put_Property(qeltWorkspacePropertyGroupType group, int32_t type,
                               IWorkspaceProperty* property) = 0;
};
using IWorkspacePropertiesPtr = ComPtr<IWorkspaceProperties>;

struct IWorkspaceProperties2 : Extends<IWorkspaceProperties> {
  static constexpr GUID kId = "{9BB1D749-5835-57A2-AC54-58CD880C7F62}"_guid;
};
using IWorkspaceProperties2Ptr = ComPtr<IWorkspaceProperties2>;

struct IVornastEnvironmentImpl : IUnknown {
  static constexpr GUID kId = "{029FFB05-CA05-11D3-9F6E-00C04F6BDDD9}"_guid;

  /// A setting of the workspace, such as "EnumSystemTables"; E_FAIL when it has none of that name.
  virtual HRESULT get_ConfigurableParameter(TextView name, VARIANT* value) = 0;
};
using IVornastEnvironmentImplPtr = ComPtr<IVornastEnvironmentImpl>;

}  // namespace morvath
