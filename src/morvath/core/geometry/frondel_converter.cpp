/*
 * Converts geometries and spatial references between the COM object model and the Frondel kernel.
 * On the way in, a kernel is borrowed through KernelOf and then copied, so that callers own what
 * they get. On the way out, WrapKernel creates an empty object of the wanted type and assigns the
 * kernel geometry to it. The table of type pairs serves both directions, and its order matters for
 * the way back.
 */
#include "morvath/core/geometry/frondel_converter.h"

#include <algorithm>
#include <utility>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/geometry/kernel_access.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/platform/frondel/algorithms/reshaping.h"

namespace morvath {
namespace {

using Frondel::Geometry_type;
using TypePair = std::pair<qeltGeometryType, Geometry_type>;

/// The first pair of a kernel's type is the one that it converts to.
constexpr TypePair kTypes[] = {
    {qeltGeometryPoint, Geometry_type::point},
    {qeltGeometryMultipoint, Geometry_type::multi_point},
    {qeltGeometryPolyline, Geometry_type::polyline},
    {qeltGeometryPolygon, Geometry_type::polygon},
    {qeltGeometryEnvelope, Geometry_type::envelope},
    {qeltGeometryMultiPatch, Geometry_type::multi_patch},
    {qeltGeometryPath, Geometry_type::polyline},
    {qeltGeometryRing, Geometry_type::polyline},
    {qeltGeometryLine, Geometry_type::polyline},
    {qeltGeometryCircularArc, Geometry_type::polyline},
    {qeltGeometryBezier3Curve, Geometry_type::polyline},
    {qeltGeometryEllipticArc, Geometry_type::polyline},
};

}  // namespace

// The holder is released on return, so the pointer relies on the caller's own reference to the
// geometry. An object without the kernel interface gives null just as a null pointer does.
const Frondel::Geometry* KernelOf(IGeometry* geometry) {
  const IKernelGeometryPtr holder(geometry);
  return holder ? &holder->Kernel() : nullptr;
}

const Frondel::Spatial_reference* KernelOf(ISpatialReference* reference) {
  const IKernelSpatialReferencePtr holder(reference);
  return holder ? &holder->Kernel() : nullptr;
}

// The out pointer is cleared first and set last, so a failure in between leaves it null and the
// half-made object is released with `made`.
HRESULT WrapKernel(qeltGeometryType type, const Frondel::Geometry& kernel,
                   ISpatialReference* reference, IGeometry** geometry) {
  RETURN_IF_FAILED(ClearOut(geometry));
  IGeometryPtr made;
  RETURN_IF_FAILED(CreateGeometry(type, reference, &made));
  const IKernelGeometryPtr holder(made);
  // CreateGeometry also has classes for types without a kernel, such as a bag, so the interface
  // has to be checked before use.
  if (!holder) return E_NOINTERFACE;
  RETURN_IF_FAILED(holder->AssignKernel(kernel));
  return Answer(geometry, made);
}

Geometry_type FrondelConverter::ConvertGeometryType(qeltGeometryType type) {
  const auto* found = std::ranges::find(kTypes, type, &TypePair::first);
  return found == std::end(kTypes) ? Geometry_type::unknown : found->second;
}

// The search stops at the first match, so the round trip can change a type: a ring becomes a
// kernel polyline, which comes back as qeltGeometryPolyline because that row precedes the path and
// ring rows.
qeltGeometryType FrondelConverter::ConvertGeometryType(Geometry_type type) {
  const auto* found = std::ranges::find(kTypes, type, &TypePair::second);
  return found == std::end(kTypes) ? qeltGeometryNull : found->first;
}

Frondel::Smart_ptr<Frondel::Geometry> FrondelConverter::GeometryToFrondel(IGeometry* geometry,
                                                                          bool keepCurves,
                                                                          bool dropVertexValues) {
  if (!geometry) return nullptr;
  const Frondel::Geometry* kernel = KernelOf(geometry);
  if (!kernel) {
    throw Frondel::Geometry_exception(Frondel::Failure::wrong_type, "It is not one geometry.");
  }
  // Densifying and dropping the description change the geometry in place, so they are done on a
  // clone and leave the caller's object as it was.
  auto copy = kernel->clone();
  // The cast gives null for points, multipoints and other kernels that are not made of paths, for
  // which keepCurves has no effect.
  auto* paths = dynamic_cast<Frondel::Multi_path*>(copy.get());
  if (paths && !keepCurves) Frondel::densify(*paths);
  if (dropVertexValues) copy->set_description({});
  return copy;
}

HRESULT FrondelConverter::FrondelToGeometry(const Frondel::Smart_ptr<Frondel::Geometry>& kernel,
                                            IGeometry** geometry) {
  RETURN_IF_FAILED(ClearOut(geometry));
  if (!kernel) return E_INVALIDARG;
  // A kernel type outside the table becomes qeltGeometryNull, for which CreateGeometry has no
  // class, so the call ends in E_INVALIDARG.
  return WrapKernel(ConvertGeometryType(kernel->get_geometry_type()), *kernel, nullptr, geometry);
}

Frondel::Smart_ptr<Frondel::Spatial_reference>
FrondelConverter::SpatialReferenceToSpatialReferenceX(ISpatialReference* reference) {
  const Frondel::Spatial_reference* kernel = KernelOf(reference);
  return kernel ? std::make_shared<Frondel::Spatial_reference>(*kernel) : nullptr;
}

}  // namespace morvath
