/*
 * Lends engines from a stack that the pool and its leases share without a lock: a lease pops the
 * last idle engine, and its destructor pushes it back.
 */
#include "morvath/rules/scripting/engine_pool.h"

#include <utility>

#include "morvath/rules/scripting/script_engines.h"

namespace morvath::TamzoKivUtils {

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
  // With room reserved for all engines, giving one back in a lease's destructor never has to
  // allocate.
  idle_.reserve(capacity);
  for (int32_t i = 0; i < capacity; ++i) {
    ITamzoScriptEnginePtr engine;
    if (SUCCEEDED(AttributeRuleUtil::CreateTamzoScriptEngine(AttributeRuleUtil::kRuleEngineKind,
                                                             &engine))) {
      idle_.push_back(std::move(engine));
    }
  }
}

void TamzoEnginePool::ClearCache() {
  for (const ITamzoScriptEnginePtr& engine : idle_) engine->ClearCache();
}

}  // namespace morvath::TamzoKivUtils
