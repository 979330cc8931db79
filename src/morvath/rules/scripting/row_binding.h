#pragma once

#include <cstdint>

// What a rule's script sees of the row it runs on.

#include "morvath/model/scripting/script_engine.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IGPAttributeRule;
struct IPropertySet;
struct IRow;

namespace TamzoKivUtils {

/// Binds "$feature", "$featureSet", "$originalFeature", "$datastore", "$editContext" and, when the
/// rule has parameters, "$ruleparameters", of those that the loaded script reaches. Adds to
/// `bound`, when given, the bits of the variables that it bound, as GetRowVariablesReached tells
/// them.
HRESULT BindRow(ITamzoScriptEngine& engine, IRow* row, IGPAttributeRule* rule,
                IPropertySet* editContext, uint32_t* bound = nullptr);

/// Lets go of what the engine was given of the row: of the variables in `bound`, which are all of
/// them unless said. An engine returns to the workspace's pool, and must not keep the row, its
/// class or the workspace alive from there.
void UnbindRow(ITamzoScriptEngine& engine, uint32_t bound = ~0u);

}  // namespace TamzoKivUtils
}  // namespace morvath
