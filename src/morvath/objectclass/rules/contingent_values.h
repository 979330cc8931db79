#pragma once

#include "morvath/model/classes/contingent_values.h"
#include "morvath/model/classes/field_groups.h"

namespace morvath {

class FdbClass;

/// The field groups of a class and the combinations of values that they allow.
class ClassContingentValues {
 public:
  explicit ClassContingentValues(FdbClass& owner);

  /// Reads `values`, unless they are held.
  HRESULT ReadContingentValues();
  HRESULT WriteContingentValues();

  IFieldGroupListPtr groups;      ///< null when its class is not available
  IContingentValueSetPtr values;  ///< read on first need

 private:
  FdbClass& owner_;
};

}  // namespace morvath
