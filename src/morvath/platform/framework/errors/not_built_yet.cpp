/*
 * Puts the area's name into a sentence and reports it with E_NOTIMPL through ReportError.
 */
#include "morvath/platform/framework/errors/not_built_yet.h"

#include <string>

#include "morvath/platform/com/error_info.h"

namespace morvath {

HRESULT NotBuiltYet(TextView area) {
  return ReportError(E_NOTIMPL, IUnknown::kId, u"Not built yet: " + std::u16string(area) + u".");
}

}  // namespace morvath
