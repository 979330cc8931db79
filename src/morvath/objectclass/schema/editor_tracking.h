#pragma once

#include <cstdint>

#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/string.h"

namespace morvath {

class FdbClass;

/// Records who created and last edited each row, and when.
class ClassEditorTracking {
 public:
  explicit ClassEditorTracking(FdbClass& owner) : owner_(owner) {}

  /// Whether rows are to be stamped now: tracking is on and the workspace has not suspended it.
  bool RecordEditorTrackingData() const;

  bool enabled = false;
  bool timeInUtc = false;
  int32_t creatorIndex = -1;  ///< -1, here and below, for a value that is not tracked
  int32_t createdAtIndex = -1;
  int32_t editorIndex = -1;
  int32_t editedAtIndex = -1;

  String cachedUser;  ///< with the time, read once for a run of writes
  Variant cachedTime;

 private:
  FdbClass& owner_;
};

}  // namespace morvath
