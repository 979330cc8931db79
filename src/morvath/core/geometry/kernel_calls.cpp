/*
 * Turns the exception in flight into an HRESULT, which is how CallKernel reports a kernel that
 * throws. The Frondel failure kind picks the code, and ReportError gets the exception's text along
 * with it.
 */
#include "morvath/core/geometry/kernel_calls.h"

#include <new>

#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/frondel/frondel.h"

namespace morvath {
namespace {

HRESULT ResultOf(Frondel::Failure failure) {
  switch (failure) {
    case Frondel::Failure::invalid_argument:
      return E_INVALIDARG;
    case Frondel::Failure::corrupt_shape:
      return kErrorInvalidGeometry;
    case Frondel::Failure::wrong_type:
      return kErrorGeometryTypeNotSupported;
    case Frondel::Failure::projection:
      return kErrorProjectionFailed;
    default:
      return E_FAIL;
  }
}

}  // namespace

HRESULT ResultOfKernelException() {
  try {
    // Rethrows the current exception so that its type selects a handler. With none being handled,
    // a bare throw ends in std::terminate.
    throw;
  } catch (const ResultException& carried) {
    // Must come before the std::exception handler, which would turn the carried code into E_FAIL.
    return carried.Result();
  } catch (const Frondel::Geometry_exception& refusal) {
    return ReportError(ResultOf(refusal.failure()), IGeometry::kId, FromUtf8(refusal.what()));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& other) {
    return ReportError(E_FAIL, IGeometry::kId, FromUtf8(other.what()));
  }
}

}  // namespace morvath
