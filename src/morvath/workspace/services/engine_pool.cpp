#include "morvath/rules/scripting/engine_pool.h"

#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

constexpr int32_t kPooledEngines = 5;

}  // namespace

std::shared_ptr<TamzoKivUtils::TamzoEnginePool> FdbWorkspace::GetTamzoEnginePool() {
  if (!enginePool_) enginePool_ = std::make_shared<TamzoKivUtils::TamzoEnginePool>(kPooledEngines);
  return enginePool_;
}

}  // namespace morvath
