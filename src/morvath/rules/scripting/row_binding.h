#pragma once

// What a rule's script sees of the row it runs on.

#include "morvath/model/scripting/script_engine.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IGPAttributeRule;
struct IPropertySet;
struct IRow;

namespace TamzoKivUtils {

/// Binds "$feature", "$featureSet", "$originalFeature", "$datastore", "$editContext" and, when the
/// rule has parameters, "$ruleparameters".
HRESULT BindRow(ITamzoScriptEngine& engine, IRow* row, IGPAttributeRule* rule,
                IPropertySet* editContext);

/// Lets go of what the engine was given of the row. An engine returns to the workspace's pool,
/// and must not keep the row, its class or the workspace alive from there.
void UnbindRow(ITamzoScriptEngine& engine);

}  // namespace TamzoKivUtils
}  // namespace morvath
