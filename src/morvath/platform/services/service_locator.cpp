/*
 * Keeps the process-wide list of offered services behind one mutex. A registration is found again
 * by its own address when it ends, and an older offer of the same id then holds once more.
 */
#include "morvath/platform/services/service_locator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/services/event_log.h"

namespace morvath::MivCore {
namespace {

struct Offer {
  const ServiceRegistration* registration;
  GUID id;
  IUnknownPtr service;
};

struct Registry {
  std::mutex guard;
  std::vector<Offer> offers;  ///< the latest first
};

/// Never destroyed, so that services can be looked for while the process ends.
Registry& TheRegistry() {
  static auto* registry = new Registry;
  return *registry;
}

}  // namespace

ServiceRegistration::ServiceRegistration(const GUID& serviceId, IUnknown* service) {
  auto& [guard, offers] = TheRegistry();
  const std::lock_guard lock(guard);
  offers.insert(offers.begin(), {this, serviceId, service});
}

ServiceRegistration::~ServiceRegistration() {
  // Declared before the lock and so destroyed after it: a last release may run the service's own
  // code, which could come back to this registry and block on the mutex.
  IUnknownPtr releasedAfterUnlocking;
  auto& [guard, offers] = TheRegistry();
  const std::lock_guard lock(guard);
  const auto offer = std::ranges::find(offers, this, &Offer::registration);
  releasedAfterUnlocking = std::move(offer->service);
  offers.erase(offer);
}

HRESULT FindService(const GUID& serviceId, IUnknown** service) {
  if (!service) return E_POINTER;
  auto& [guard, offers] = TheRegistry();
  const std::lock_guard lock(guard);
  // The search stops at the newest offer of the id, even a null one, which hides older ones. The
  // caller's reference is taken under the lock, before a registration ending elsewhere can drop
  // its own.
  const auto offer = std::ranges::find(offers, serviceId, &Offer::id);
  *service = offer != offers.end() ? IUnknownPtr(offer->service).Detach() : nullptr;
  return *service ? S_OK : E_NOINTERFACE;
}

void FailFast(TextView reason) {
  EventLog::Write(EventLog::kError, reason, true);
  std::fprintf(stderr, "morvath: %s\n", ToUtf8(reason).c_str());
  std::abort();
}

}  // namespace morvath::MivCore
