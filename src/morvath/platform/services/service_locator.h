#pragma once

#include "morvath/platform/com/interface.h"

/// Services are the objects that a host, or a component, offers to the whole process under an id.
/// Everything here may be called from any thread.
namespace morvath::MivCore {

/// Offers a service for as long as it lives. The latest registration of an id holds.
class [[nodiscard]] ServiceRegistration {
 public:
  /// A null service makes the id unavailable meanwhile.
  ServiceRegistration(const GUID& serviceId, IUnknown* service);
  ServiceRegistration(const ServiceRegistration&) = delete;
  ServiceRegistration& operator=(const ServiceRegistration&) = delete;
  ~ServiceRegistration();
};

/// E_NOINTERFACE when no service has the id.
HRESULT FindService(const GUID& serviceId, IUnknown** service);

template <class Interface>
HRESULT FindService(const GUID& serviceId, Interface** service) {
  if (!service) return E_POINTER;
  *service = nullptr;
  IUnknownPtr found;
  RETURN_IF_FAILED(FindService(serviceId, &found));
  return found->QueryInterface(Interface::kId, reinterpret_cast<void**>(service));
}

/// Null when the service is absent. Most services go by the id of their interface.
template <class Interface>
ComPtr<Interface> FindService(const GUID& serviceId = Interface::kId) {
  ComPtr<Interface> service;
  FindService(serviceId, &service);
  return service;
}

/// Ends the process, for a state in which going on would damage data.
[[noreturn]] void FailFast(TextView reason);

}  // namespace morvath::MivCore
