#pragma once

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDomain;
struct IEnumDomain;

/// The attribute domains of a workspace.
struct IWorkspaceDomains : IUnknown {
  static constexpr GUID kId = "{D80957F0-8883-11D2-AABB-00C04FA37B82}"_guid;

  virtual HRESULT AddDomain(IDomain* domain, int32_t* id) = 0;
  virtual HRESULT get_CanDeleteDomain(TextView name, VARIANT_BOOL* can) = 0;
  virtual HRESULT DeleteDomain(TextView name) = 0;
  virtual HRESULT get_Domains(IEnumDomain** domains) = 0;
  /// S_FALSE and null when no domain has the name.
  virtual HRESULT get_DomainByName(TextView name, IDomain** domain) = 0;
  virtual HRESULT get_DomainsByFieldType(qeltFieldType type, IEnumDomain** domains) = 0;
};
using IWorkspaceDomainsPtr = ComPtr<IWorkspaceDomains>;

struct IWorkspaceDomains2 : Extends<IWorkspaceDomains> {
  static constexpr GUID kId = "{2D091D37-FC72-5E9D-9360-BB160AAAFE37}"_guid;

  virtual HRESULT AlterDomain(IDomain* domain) = 0;
};
using IWorkspaceDomains2Ptr = ComPtr<IWorkspaceDomains2>;

struct IWorkspaceDomains3 : Extends<IWorkspaceDomains2> {
  static constexpr GUID kId = "{7FD9B83C-76C0-4998-B9D3-AFE9600B5D36}"_guid;

  /// Alters, and may rename, the domain that is stored under `name`.
  virtual HRESULT AlterDomainWithName(IDomain* domain, TextView name) = 0;
};
using IWorkspaceDomains3Ptr = ComPtr<IWorkspaceDomains3>;

struct IWorkspaceDomainsImpl : Extends<IWorkspaceDomains3> {
  static constexpr GUID kId = "{42A273DE-15D2-5300-9970-EEB61AAF2E21}"_guid;

  /// As AlterDomainWithName; also names the utility network that uses the domain, if one does.
  virtual HRESULT AlterDomainEx(IDomain* domain, TextView name, BSTR* utilityNetworkName) = 0;
};
using IWorkspaceDomainsImplPtr = ComPtr<IWorkspaceDomainsImpl>;

}  // namespace morvath
