#pragma once

#include <span>
#include <vector>

#include "morvath/model/geometry/transformation.h"
#include "morvath/platform/frondel/projection/projector.h"

namespace morvath {

IGeoTransformationPtr NewGeoTransformation(Frondel::Geographic_transformation kernel);

/// The kernel's form of one of this library's transformations; null for any other.
const Frondel::Geographic_transformation* KernelOf(IGeoTransformation* transformation);
const Frondel::Transformation_2D* AffineOf(ITransformation* transformation);

/// Lets `change` work on copies of the points as another type of point, and takes them back unless
/// it fails or throws.
template <class Other, class Point, class Change>
HRESULT WithPointsAs(std::span<Point> points, Change change) {
  std::vector<Other> copies;
  copies.reserve(points.size());
  for (const auto [x, y] : points) copies.push_back({x, y});
  RETURN_IF_FAILED(change(std::span(copies)));
  for (size_t i = 0; const auto [x, y] : copies) points[i++] = {x, y};
  return S_OK;
}

}  // namespace morvath
