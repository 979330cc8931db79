/*
 * Splits feature sets by object id, works out where geometries meet, overlap or leave gaps, and
 * turns unit names into codes. The functions don't call one another and share no state. Both
 * geometry functions hand their input to an operator as a cursor, then read the result cursor
 * until it gives null and gather what it yields in a container of their own.
 */
#include "morvath/quality/utilities/feature_sets.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/platform/frondel/algorithms/polygon_utils.h"
#include "morvath/platform/frondel/geometry_cursor.h"

namespace morvath::VettorUtilities {

std::pair<VettorFeatureCollection, VettorFeatureCollection> set_intersection_with_hash_table(
    const VettorFeatureCollection& features, const std::vector<VettorFeatureKey>& keys,
    bool matchOnce) {
  if (keys.empty()) return {VettorFeatureCollection(), VettorFeatureCollection(features)};
  std::pair<VettorFeatureCollection, VettorFeatureCollection> split;
  std::unordered_set<uint64_t> ids;
  // Only the object id counts, and repeated ids fold into one. With keys 7 and 7, features 7, 7
  // and 9 and matchOnce set, the first 7 goes to the first set, and the second 7 goes with 9 to
  // the other.
  for (const auto& key : keys) ids.insert(std::get<0>(key));
  for (const auto& feature : features.features) {
    const auto found = ids.find(feature->objectId);
    if (found == ids.end()) {
      split.second.AddFeature(feature.get());
      continue;
    }
    split.first.AddFeature(feature.get());
    if (matchOnce) ids.erase(found);
  }
  return split;
}

HRESULT GenerateIntersectionGeometry(
    const Frondel::Smart_ptr<Frondel::Geometry>& first,
    const Frondel::Smart_ptr<Frondel::Geometry>& second,
    const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference,
    Frondel::Smart_ptr<Frondel::Multi_point>& points) {
  if (!first || first->is_empty() || !second || second->is_empty()) return E_INVALIDARG;
  points = std::make_shared<Frondel::Multi_point>();
  const auto boundary = Frondel::Operator_boundary::local();
  // A polygon gives way to its outline, so the meeting points are looked for along its edge and
  // not in its area. The second geometry is handled differently, staying whole just as a polyline,
  // so the order of the arguments matters.
  const auto a = first->get_geometry_type() == Frondel::Geometry_type::polygon
                     ? boundary->execute(*first)
                     : first;
  const auto b = second->get_geometry_type() == Frondel::Geometry_type::polyline
                     ? second
                     : boundary->execute(*second);
  Frondel::Simple_geometry_cursor inputs(a), intersector(b);
  const auto results = Frondel::Operator_intersection::local()->execute(
      inputs, intersector, reference.get(), Frondel::Operator_intersection::kPoints);
  while (const auto result = results->next()) {
    if (result->is_empty()) continue;
    // A result may hold many vertices or be a single point, and each is read in its own way;
    // results of another type are passed over.
    const auto* found = dynamic_cast<const Frondel::Multi_vertex_geometry*>(result.get());
    if (found) {
      for (int32_t i = 0; i < found->get_point_count(); ++i) {
        const Frondel::Vertex& vertex = found->get_vertex(i);
        points->add(vertex.xy.x, vertex.xy.y, vertex.z);
      }
    } else if (const auto* point = dynamic_cast<const Frondel::Point*>(result.get())) {
      points->add(point->get_x(), point->get_y(), point->get_z());
    }
  }
  return S_OK;
}

std::vector<Frondel::Smart_ptr<Frondel::Geometry>> GetGapsOrOverlaps(
    const VettorFeatureCollection& features, Frondel::Operator_polygon_overlay::Option_flags mode) {
  if (mode != Frondel::Operator_polygon_overlay::overlaps &&
      mode != Frondel::Operator_polygon_overlay::gaps) {
    throw std::invalid_argument("function can only be used for gaps or overlaps");
  }
  std::vector<Frondel::Smart_ptr<Frondel::Geometry>> polygons;
  for (const auto& feature : features.features) {
    // Features without a geometry drop out here, so positions in this list need not match those in
    // the collection.
    if (auto geometry = feature->GetGeometry()) polygons.push_back(std::move(geometry));
  }
  const auto reference =
      FrondelConverter::SpatialReferenceToSpatialReferenceX(features.spatialReference);
  Frondel::Simple_geometry_cursor cursor(std::move(polygons));
  const auto results =
      Frondel::Operator_polygon_overlay::local()->execute(cursor, reference.get(), mode);
  std::vector<Frondel::Smart_ptr<Frondel::Geometry>> found;
  while (auto result = results->next()) found.push_back(std::move(result));
  return found;
}

int32_t GetLinearUnitCode(TextView name, double* factor) {
  struct Code {
    TextView name;
    int32_t code;
    double factor;
  };
  // The US survey foot goes as metres with its length in them, as the checks have always written
  // it.
  constexpr Code kCodes[] = {{u"kilometer", 10, 0.0}, {u"meter", 9, 0.0},
                             {u"mile", 5, 0.0},       {u"yard", 4, 0.0},
                             {u"foot", 3, 0.0},       {u"foot_us", 9, 0.3048006096}};
  if (name.empty()) return 0;
  if (factor) *factor = 0.0;
  const auto found = std::ranges::find(kCodes, name, &Code::name);
  if (found == std::end(kCodes)) return 0;
  // A factor of 0 comes with the plain units as well as with an unknown name, so the code is what
  // tells success. "meter" and "foot_us" share code 9 and differ just in the factor; a caller that
  // passes null can't tell them apart.
  if (factor) *factor = found->factor;
  return found->code;
}

}  // namespace morvath::VettorUtilities
