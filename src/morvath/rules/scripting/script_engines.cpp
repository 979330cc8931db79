/*
 * Gets script engines from the engine factory service and passes on what scripts write to their
 * console. The two creators look the service up anew at each call and keep no engine; they differ
 * in how much they set up and in how they report failure.
 */
#include "morvath/rules/scripting/script_engines.h"

#include "morvath/model/class_ids/services.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/platform/services/server_logger.h"
#include "morvath/platform/services/service_locator.h"

namespace morvath {
namespace {

/// The option that rules are run with.
constexpr int32_t kRuleCreationOption = 1;

constexpr TextView kConsoleCategory = u"Vornast.AttributeRule";
constexpr TextView kConsoleOperation = u"TamzoConsole";
constexpr TextView kConsoleMethod =
    u"AttributeRuleUtil::AttributeRuleTamzoConsoleCallback::OnMessage";
constexpr int32_t kConsoleServerLevel = 100;
constexpr int32_t kConsoleMessageCode = 102003;

ITamzoEngineFactoryPtr EngineFactory() {
  return MivCore::FindService<ITamzoEngineFactory>(kTamzoEngineFactoryService);
}

}  // namespace

// The factory's own result code reaches the caller, and no creation option is set on the engine.
HRESULT TamzoKivUtils::CreateTamzoScriptEngine(ITamzoScriptEngine** engine) {
  const ITamzoEngineFactoryPtr factory = EngineFactory();
  if (!factory) return E_FAIL;
  return factory->CreateEngine(AttributeRuleUtil::kRuleEngineKind, engine);
}

// The output is cleared first, so a failure leaves no engine in it. A missing service, a failing
// factory and a factory that succeeds without an engine all come back as E_FAIL.
HRESULT AttributeRuleUtil::CreateTamzoScriptEngine(int16_t kind, ITamzoScriptEngine** engine) {
  RETURN_IF_FAILED(ClearOut(engine));
  const ITamzoEngineFactoryPtr factory = EngineFactory();
  ITamzoScriptEnginePtr created;
  if (!factory || FAILED(factory->CreateEngine(kind, &created)) || !created) return E_FAIL;
  created->SetCreationOption(kRuleCreationOption);
  return Answer(engine, created);
}

// Returns S_OK whatever becomes of the log entries, so the script is not told of a logging
// problem.
HRESULT AttributeRuleUtil::AttributeRuleTamzoConsoleCallback::OnMessage(TextView message) {
  EventLog::Write(EventLog::kDebug, message, kConsoleCategory, kConsoleOperation, 0, true);
  const ServerLogger server;
  if (server.IsRunningInServer()) {
    server.LogMessage(kConsoleServerLevel, kConsoleMethod, kConsoleMessageCode, -1.0, message);
  }
  return S_OK;
}

}  // namespace morvath
