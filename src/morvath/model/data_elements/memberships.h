/*
 * Records by name which dataset controls a class, and tells the kind of that controller by
 * interface id. The interface for each kind derives from the common one, so the name can be read
 * without knowing the kind. No property holds the kind, so a caller that needs it asks with
 * QueryInterface for the derived ids.
 */
#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// A class's membership in a dataset that controls it. The kind of controller is told by which of
/// the interfaces below the membership answers.
struct IGPControllerMembership : IUnknown {
  static constexpr GUID kId = "{7021B6D1-C436-42BC-9D37-6778E60AB2BE}"_guid;

  virtual HRESULT get_ControllerName(BSTR* name) = 0;
  virtual HRESULT put_ControllerName(TextView name) = 0;
};
using IGPControllerMembershipPtr = ComPtr<IGPControllerMembership>;

// Adds no method, so `kId` is all that sets it apart from the base; answering the base id alone
// doesn't make a membership one of this kind.
struct IGPTopologyMembership : Extends<IGPControllerMembership> {
  static constexpr GUID kId = "{E8D97CAE-9362-4E48-AA85-ABA1D8FD628D}"_guid;
};
using IGPTopologyMembershipPtr = ComPtr<IGPTopologyMembership>;

// Carries two field names besides the controller's name, so copying a membership through the base
// interface alone would lose them.
struct IGPGeometricNetworkMembership : Extends<IGPControllerMembership> {
  static constexpr GUID kId = "{D012D66D-49F4-409E-BF48-1DA710A8D414}"_guid;

  virtual HRESULT get_EnabledFieldName(BSTR* name) = 0;
  virtual HRESULT put_EnabledFieldName(TextView name) = 0;
  virtual HRESULT get_AncillaryRoleFieldName(BSTR* name) = 0;
  virtual HRESULT put_AncillaryRoleFieldName(TextView name) = 0;
};
using IGPGeometricNetworkMembershipPtr = ComPtr<IGPGeometricNetworkMembership>;

// Has the same methods as the topology kind, but a cast between them would hide the difference;
// query for this id instead.
struct IGPNetworkDatasetMembership : Extends<IGPControllerMembership> {
  static constexpr GUID kId = "{911AA830-945B-40B7-BD9B-97B451CFBE7A}"_guid;
};
using IGPNetworkDatasetMembershipPtr = ComPtr<IGPNetworkDatasetMembership>;

struct IGPUtilityNetworkMembership : Extends<IGPControllerMembership> {
  static constexpr GUID kId = "{EC451FE1-192F-4487-92B7-83B7EBCC3DB2}"_guid;
};
using IGPUtilityNetworkMembershipPtr = ComPtr<IGPUtilityNetworkMembership>;

struct IGPTraceNetworkMembership : Extends<IGPControllerMembership> {
  static constexpr GUID kId = "{C2B30129-EF36-4075-93F3-4090C1FB1617}"_guid;
};
using IGPTraceNetworkMembershipPtr = ComPtr<IGPTraceNetworkMembership>;

struct IGPParcelDatasetMembership : Extends<IGPControllerMembership> {
  static constexpr GUID kId = "{AA79E156-80FF-4498-A696-4E8EB23FAFBE}"_guid;
};
using IGPParcelDatasetMembershipPtr = ComPtr<IGPParcelDatasetMembership>;

}  // namespace morvath
