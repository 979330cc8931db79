#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

class FdbClass;
struct IRow;

/// The rows that a class's batch rules have written into the workspace's error tables.
class ClassValidationErrors {
 public:
  explicit ClassValidationErrors(FdbClass& owner) : owner_(owner) {}

  HRESULT DeleteErrorFeaturesBySourceFeature(IRow* row);
  HRESULT DeleteErrorFeaturesByTable();

 private:
  FdbClass& owner_;
};

}  // namespace morvath
