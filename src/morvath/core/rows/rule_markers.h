#pragma once

#include "morvath/core/values/getters.h"
#include "morvath/model/rows/row_internals.h"

namespace morvath {

/// Tells `copy`, which is written in place of `row`, which of the rules have run on `row`, so that
/// they do not run again on it. Does nothing unless both keep the markers.
inline void CopyRuleMarkers(IUnknown* row, IUnknown* copy) {
  const IRowInternalPtr from(row), to(copy);
  if (!from || !to) return;
  to->put_CalculationRulesDone(ValueOf(from, &IRowInternal::get_CalculationRulesDone));
  to->put_ConstraintRulesDone(ValueOf(from, &IRowInternal::get_ConstraintRulesDone));
}

}  // namespace morvath
