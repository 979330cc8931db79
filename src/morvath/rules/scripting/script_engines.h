#pragma once

#include <cstdint>

#include "morvath/model/scripting/script_engine.h"
#include "morvath/platform/com/implements.h"

namespace morvath {

namespace TamzoKivUtils {

/// An engine of the engine service, outside any pool, as the service makes it. E_FAIL without the
/// service.
HRESULT CreateTamzoScriptEngine(ITamzoScriptEngine** engine);

}  // namespace TamzoKivUtils

namespace AttributeRuleUtil {

/// Kind 0 makes an engine that runs rules.
inline constexpr int16_t kRuleEngineKind = 0;
/// Kind -1 makes one that only checks their syntax.
inline constexpr int16_t kSyntaxCheckEngineKind = -1;

/// An engine of the kind, set up to run rules. E_FAIL when none can be made.
HRESULT CreateTamzoScriptEngine(int16_t kind, ITamzoScriptEngine** engine);

/// Takes what a rule's script writes to the console into the diagnostic log, and into the log of
/// the hosting server when there is one.
class AttributeRuleTamzoConsoleCallback final : public Implements<ITamzoConsoleCallback> {
 public:
  HRESULT OnMessage(TextView message) override;
};

}  // namespace AttributeRuleUtil
}  // namespace morvath
