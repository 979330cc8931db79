#include "morvath/rules/scripting/engine_pool.h"

#include <utility>

#include "morvath/model/class_ids/services.h"
#include "morvath/platform/services/service_locator.h"

namespace morvath::TamzoKivUtils {
namespace {

/// Kind 0 makes an engine that runs rules; option 1 is the one that rules are run with.
constexpr int16_t kRuleEngine = 0;
constexpr int32_t kRuleCreationOption = 1;

ITamzoScriptEnginePtr MakeEngine() {
  ITamzoScriptEnginePtr engine;
  const auto factory = MivCore::FindService<ITamzoEngineFactory>(kTamzoEngineFactoryService);
  if (!factory || FAILED(factory->CreateEngine(kRuleEngine, &engine)) || !engine) return nullptr;
  engine->SetCreationOption(kRuleCreationOption);
  return engine;
}

}  // namespace

TamzoEnginePool::ScriptEngine::ScriptEngine(std::vector<ITamzoScriptEnginePtr>& idle)
    : idle_(idle) {
  if (idle_.empty()) return;
  engine_ = std::move(idle_.back());
  idle_.pop_back();
}

TamzoEnginePool::ScriptEngine::~ScriptEngine() {
  if (engine_) idle_.push_back(std::move(engine_));
}

TamzoEnginePool::TamzoEnginePool(int32_t capacity) {
  if (capacity <= 0) return;
  idle_.reserve(capacity);
  for (int32_t i = 0; i < capacity; ++i) {
    if (ITamzoScriptEnginePtr engine = MakeEngine()) idle_.push_back(std::move(engine));
  }
}

void TamzoEnginePool::ClearCache() {
  for (const ITamzoScriptEnginePtr& engine : idle_) engine->ClearCache();
}

}  // namespace morvath::TamzoKivUtils
