#pragma once

#include <cstdint>
#include <vector>

#include "morvath/model/scripting/script_engine.h"

namespace morvath::TamzoKivUtils {

/// Expression engines made ready in advance, because making one is costly. A pool is full when it
/// is made, and used from one thread at a time.
class TamzoEnginePool {
 public:
  /// One engine, borrowed from the pool for as long as the lease lives. It holds none when the
  /// pool was empty, which its users take for "no engine available". It must not outlive the pool.
  class ScriptEngine {
   public:
    explicit ScriptEngine(std::vector<ITamzoScriptEnginePtr>& idle);
    ScriptEngine(ScriptEngine&& other) noexcept = default;
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;
    ScriptEngine& operator=(ScriptEngine&&) = delete;
    /// Gives the engine back, to be the next one leased.
    ~ScriptEngine();

    ITamzoScriptEngine* operator->() const { return engine_; }
    operator ITamzoScriptEngine*() const { return engine_; }

   private:
    ITamzoScriptEnginePtr engine_;
    std::vector<ITamzoScriptEnginePtr>& idle_;
  };

  /// Makes `capacity` engines through the engine service. When the service is missing or makes no
  /// engine, the pool holds fewer.
  explicit TamzoEnginePool(int32_t capacity);
  TamzoEnginePool(const TamzoEnginePool&) = delete;
  TamzoEnginePool& operator=(const TamzoEnginePool&) = delete;

  /// The engine given back last.
  ScriptEngine GetEngine() { return ScriptEngine(idle_); }

  /// Tells the engines in the pool, and not those on lease, to drop what they cached.
  void ClearCache();

 private:
  std::vector<ITamzoScriptEnginePtr> idle_;
};

}  // namespace morvath::TamzoKivUtils
