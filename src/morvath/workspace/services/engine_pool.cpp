#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

std::shared_ptr<TamzoKivUtils::TamzoEnginePool> FdbWorkspace::GetTamzoEnginePool() {
  if (!enginePool_) static_cast<void>(NotBuiltYet(u"expression engine pool"));
  return enginePool_;
}

}  // namespace morvath
