#include "morvath/core/errors/chain_error.h"

#include "morvath/platform/com/error_info.h"

namespace morvath::FdaCoreUtil {

HRESULT ChainError(HRESULT code, const GUID& iid, TextView description) {
  return ReportError(code, iid, description);
}

}  // namespace morvath::FdaCoreUtil
