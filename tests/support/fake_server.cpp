/*
 * Serves what a server process would offer out of the public fields of a FakeServer. One class,
 * Host, answers as environment manager, environment, user info and log, and holds no state but a
 * reference to the fake, so a field that a test changes shows at the next call. The fake must
 * therefore outlive the use of every Host given out.
 */
#include "support/fake_server.h"

#include "morvath/core/values/property_sets.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/server/server_environment.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/services/server_logger.h"

namespace morvath {
namespace {

class Host final
    : public Implements<IEnvironmentManager, IServerEnvironment, IServerUserInfo, IServerLog> {
 public:
  explicit Host(FakeServer& server) : server_(server) {}

  HRESULT GetEnvironment(IUID* id, IUnknown** environment) override {
    return GuidOf(id) == IServerEnvironment::kId ? Answer(environment, AsUnknown()) : E_INVALIDARG;
  }

  HRESULT get_Log(IUnknown** log) override { return Answer(log, server_.requestLog); }
  HRESULT get_Properties(IPropertySet** properties) override {
    return Answer(properties, server_.properties);
  }
  HRESULT get_UserInfo(IServerUserInfo** info) override {
    // Nobody signed in shows as a null user info, not as one with an empty name.
    return Answer(info, server_.userName.empty() ? nullptr : this);
  }
  HRESULT get_Name(BSTR* name) override { return Answer(name, server_.userName); }

  HRESULT WillLog(int32_t level, VARIANT_BOOL* wanted) override {
    return Answer(wanted, level <= server_.mostDetailedLevel);
  }
  HRESULT AddMessage(int32_t level, TextView method, int32_t code, double elapsedSeconds,
                     TextView message) override {
    // At a limit of 100 an entry of level 100 is kept and one of 101 dropped; S_FALSE still counts
    // as success.
    if (level > server_.mostDetailedLevel) return S_FALSE;
    server_.log.push_back({level, method, code, elapsedSeconds, message});
    return S_OK;
  }

 private:
  FakeServer& server_;
};

}  // namespace

FakeServer::FakeServer()
    : properties(MakePropertySet()),
      environmentManager_(kEnvironmentManagerClass,
                          [this](IUnknown*, const GUID& iid, void** object) {
                            return MakeObject<Host>(*this)->QueryInterface(iid, object);
                          }),
      serverLog_(IServerLog::kId, MakeObject<Host>(*this)->AsUnknown()) {}

}  // namespace morvath
