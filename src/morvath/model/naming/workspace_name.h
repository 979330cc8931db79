#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IPropertySet;
struct IWorkspaceFactory;

/// Names a workspace by its factory and its path or connection properties.
struct IWorkspaceName : IUnknown {
  static constexpr GUID kId = "{FADD975C-E36F-11D1-AA81-00C04FA33A15}"_guid;

  virtual HRESULT get_PathName(BSTR* path) = 0;
  virtual HRESULT put_PathName(TextView path) = 0;
  /// The factory's ProgID, or its braced class id when it has none.
  virtual HRESULT get_WorkspaceFactoryProgID(BSTR* progId) = 0;
  virtual HRESULT put_WorkspaceFactoryProgID(TextView progId) = 0;
  /// The text shown to users; the path's last part unless one was set.
  virtual HRESULT get_BrowseName(BSTR* name) = 0;
  virtual HRESULT put_BrowseName(TextView name) = 0;
  /// Made from the ProgID on first use.
  virtual HRESULT get_WorkspaceFactory(IWorkspaceFactory** factory) = 0;
  /// The name's own set, not a copy; never null.
  virtual HRESULT get_ConnectionProperties(IPropertySet** properties) = 0;
  virtual HRESULT putref_ConnectionProperties(IPropertySet* properties) = 0;
  virtual HRESULT get_Type(qeltWorkspaceType* type) = 0;
};
using IWorkspaceNamePtr = ComPtr<IWorkspaceName>;

struct IWorkspaceName2 : Extends<IWorkspaceName> {
  static constexpr GUID kId = "{05FC30E9-3007-11D4-8140-00C04F686238}"_guid;

  /// The connection properties as "key=value" pairs joined by ";", with the password protected.
  virtual HRESULT get_ConnectionString(BSTR* text) = 0;
  virtual HRESULT put_ConnectionString(TextView text) = 0;
};
using IWorkspaceName2Ptr = ComPtr<IWorkspaceName2>;

struct IWorkspaceNameInit : IUnknown {
  static constexpr GUID kId = "{5A35000F-E371-11D1-AA82-00C04FA33A15}"_guid;

  /// The properties are copied. Any argument may be null.
  virtual HRESULT Init(TextView path, IPropertySet* properties, IWorkspaceFactory* factory) = 0;
};
using IWorkspaceNameInitPtr = ComPtr<IWorkspaceNameInit>;

}  // namespace morvath
