#pragma once

#include <cstddef>
#include <cstdint>

namespace morvath {

/// What one script run may use. Scripts come from the database, so they are outside input: a run
/// that goes beyond a limit ends in a script error, and the engine stays usable.
struct ScriptLimits {
  int64_t milliseconds = 5000;
  /// All that an engine holds at once: its compiled scripts, their values and their garbage.
  size_t bytes = size_t{128} << 20;
};

/// The limits of every engine's next run. Any thread may read them; a host sets them at start-up.
ScriptLimits GetScriptLimits();
void SetScriptLimits(const ScriptLimits& limits);

}  // namespace morvath
