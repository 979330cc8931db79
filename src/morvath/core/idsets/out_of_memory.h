#pragma once

#include <new>

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// Runs a step whose size the caller chose, and answers E_OUTOFMEMORY when it was too large.
template <class Step>
HRESULT UnlessOutOfMemory(Step step) {
  try {
    step();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace morvath
