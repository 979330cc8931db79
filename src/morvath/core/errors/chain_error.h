#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFeature;

namespace FdaCoreUtil {

/// The one way to report a failure: `return ChainError(code, ITable::kId, description);`. The
/// description joins the calling thread's error information; without one, the code's standard text
/// does. The caller must return the result, not its own code.
HRESULT ChainError(HRESULT code, const GUID& iid, TextView description = {});

/// As ChainError, described by the feature's class name and object id.
HRESULT ChainErrorWithClassNameOID(HRESULT code, const GUID& iid, IFeature* feature);

}  // namespace FdaCoreUtil
}  // namespace morvath
