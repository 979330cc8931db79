/*
 * Moves geometries from one coordinate system to another, and finds the datum transformation that
 * suits an extent. A `Projector` holds a chain of PROJ operations: a single step between the two
 * systems, or up to three when a given transformation has to sit in the middle. Points run through
 * the chain in order, with longitude or easting first throughout. Heights have an operation of
 * their own, which works on places in the source system, so they are converted before the points
 * move. Operations come from the calling thread's cache, which ties a projector to the thread that
 * built it.
 */
#include "morvath/platform/frondel/projection/projector.h"

#include <proj_experimental.h>

#include <algorithm>
#include <numbers>

#include "morvath/platform/frondel/algorithms/reshaping.h"
#include "morvath/platform/frondel/projection/proj_bridge.h"

namespace morvath::QELT::Frondel {
namespace {

[[noreturn]] void fail(const std::string& reason) {
  throw Geometry_exception(Failure::projection, reason);
}

// Gives 1 for a system in degrees and 0.9 for one in grads.
double degrees_per_unit(const Coordinate_system& geographic) {
  return geographic.unit()->get_factor() / (std::numbers::pi / 180);
}

// The factor must be positive, or the minimum and maximum would trade places.
Envelope_2D scaled(const Envelope_2D& box, double factor) {
  return {box.xmin * factor, box.ymin * factor, box.xmax * factor, box.ymax * factor};
}

/// An extent of longitudes and latitudes, cut down to one that is on the globe.
Envelope_2D on_globe(Envelope_2D box, const Coordinate_system& geographic) {
  // A quarter circle in the system's own unit: 90 for degrees, 100 for grads.
  const double quarter = 90 / degrees_per_unit(geographic);
  box.ymin = std::clamp(box.ymin, -quarter, quarter);
  box.ymax = std::clamp(box.ymax, -quarter, quarter);
  // More than a full turn becomes -180 to 180 degrees. A narrower box is left alone, even if it
  // runs past the date line, as 170 to 190 does.
  if (box.width() > 4 * quarter) box = {-2 * quarter, box.ymin, 2 * quarter, box.ymax};
  return box;
}

Proj::Object operation_between(const Proj::Object& from, const Proj::Object& to) {
  if (!from || !to) return nullptr;
  // Without this reordering, systems defined with latitude first would take and give y before x.
  return Proj::east_first(Proj::own(
      proj_create_crs_to_crs_from_pj(Proj::context(), from.get(), to.get(), nullptr, nullptr)));
}

Proj::Object operation_of(const Geographic_transformation& transformation) {
  const int32_t code = transformation.code;
  // The "#" keeps the code of an operation apart from the bare numbers that are the keys of
  // systems in the same cache.
  return Proj::cached(code != 0 ? "#" + std::to_string(code) : transformation.text, [&] {
    return Proj::east_first(code != 0 ? Proj::from_code(code, PJ_CATEGORY_COORDINATE_OPERATION)
                                      : Proj::from_text(transformation.text));
  });
}

Geographic_transformation describe(const Proj::Object& operation, int32_t code) {
  const auto side = [&](auto get) {
    // A text may define a system instead of an operation. That has to be ruled out, since PROJ
    // also gives a source for a system bound to WGS 84.
    const auto object = operation && !proj_is_crs(operation.get())
                            ? Proj::own(get(Proj::context(), operation.get()))
                            : nullptr;
    // Passing the text on yields a shared system that does not depend on this thread's object.
    const auto system =
        object ? Coordinate_system::from_text(Proj::text_of(*object)).horizontal : nullptr;
    if (!system || system->kind() != Coordinate_system::Kind::geographic) {
      throw Geometry_exception(Failure::invalid_argument, "There is no such transformation.");
    }
    return system;
  };
  // Fetched ahead of the return, because `side` throws for a null operation, and the next line
  // follows that pointer.
  const Coordinate_system_ptr from = side(proj_get_source_crs);
  return {code, Proj::name_of(*operation), Proj::text_of(*operation), from,
          side(proj_get_target_crs)};
}

/// The operations between two geographic systems that can be run here, the best first.
std::vector<Proj::Object> operations_between(const Coordinate_system& from,
                                             const Coordinate_system& to,
                                             const Envelope_2D& degrees) {
  PJ_CONTEXT* context = Proj::context();
  const std::shared_ptr<PJ_OPERATION_FACTORY_CONTEXT> wishes(
      proj_create_operation_factory_context(context, nullptr),
      proj_operation_factory_context_destroy);
  if (!wishes) fail("Transformations cannot be looked up.");
  // An operation may cover just a part of the area; PROJ's strict criterion would drop it.
  proj_operation_factory_context_set_spatial_criterion(context, wishes.get(),
                                                       PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
  proj_operation_factory_context_set_grid_availability_use(
      context, wishes.get(), PROJ_GRID_AVAILABILITY_DISCARD_OPERATION_IF_MISSING_GRID);
  // A ballpark operation ignores the difference between the datums, so none at all is the more
  // honest answer.
  proj_operation_factory_context_set_allow_ballpark_transformations(context, wishes.get(), false);
  if (!degrees.is_empty()) {
    proj_operation_factory_context_set_area_of_interest(context, wishes.get(), degrees.xmin,
                                                        degrees.ymin, degrees.xmax, degrees.ymax);
  }

  std::vector<Proj::Object> operations;
  PJ_OBJ_LIST* list =
      proj_create_operations(context, from.object().get(), to.object().get(), wishes.get());
  // The list is null when the search fails, which leaves the result empty. Its order is kept,
  // because the caller takes the front.
  for (int i = 0; list && i < proj_list_get_count(list); ++i) {
    operations.push_back(Proj::own(proj_list_get(context, list, i)));
  }
  proj_list_destroy(list);
  return operations;
}

}  // namespace

Geographic_transformation Geographic_transformation::create(int32_t code) {
  return describe(Proj::from_code(code, PJ_CATEGORY_COORDINATE_OPERATION), code);
}

Geographic_transformation Geographic_transformation::create(std::string_view text) {
  const Proj::Object operation = Proj::from_text(std::string(text));
  // This also checks the operation, which is null for unreadable text, before it is followed
  // below.
  Geographic_transformation described = describe(operation, 0);
  if (const int32_t code = Proj::code_of(*operation)) {
    const auto registered = Proj::from_code(code, PJ_CATEGORY_COORDINATE_OPERATION);
    // The code is adopted only when the registered text is identical. With one parameter changed,
    // the text stays the definition, with code 0.
    if (registered && Proj::text_of(*registered) == text) return describe(registered, code);
  }
  return described;
}

std::optional<Datum_shift> find_datum_shift(const Coordinate_system_ptr& from,
                                            const Coordinate_system_ptr& to,
                                            const Envelope_2D& extent) {
  const Coordinate_system_ptr& source = geographic_of(from);
  const Coordinate_system_ptr& target = geographic_of(to);
  // The shift depends on the geographic systems alone, so two projected systems with the same base
  // need none.
  if (!source || !target || Coordinate_system::same(source, target)) return std::nullopt;

  // The search wants degrees, so the extent goes to the source's longitudes and latitudes, is cut
  // to the globe and then scaled.
  const Envelope_2D area = on_globe(Projector(from, source).project(extent), *source);
  const auto operations =
      operations_between(*source, *target, scaled(area, degrees_per_unit(*source)));
  if (operations.empty()) return std::nullopt;

  const Proj::Object& best = operations.front();
  if (const int32_t code = Proj::code_of(*best)) {
    return Datum_shift{Geographic_transformation::create(code)};
  }
  // The best operation may be a registered one run backwards. Then its inverse carries the code,
  // and the `true` below records the direction.
  const auto inverse = Proj::own(proj_coordoperation_create_inverse(Proj::context(), best.get()));
  if (const int32_t code = inverse ? Proj::code_of(*inverse) : 0) {
    return Datum_shift{Geographic_transformation::create(code), true};
  }
  // Neither direction has a code, so the operation is kept by its text.
  return Datum_shift{describe(best, 0)};
}

Projector::Projector(const Coordinate_system_ptr& from, const Coordinate_system_ptr& to,
                     const Geographic_transformation* transformation, bool is_reversed)
    : from_(from) {
  if (!from || !to) fail("A coordinate system is unknown.");
  if (!transformation) {
    add_step(from, to);
    return;
  }
  // From a projected system to another over a transformation, the chain is: to the geographic
  // system where it starts, the transformation, and on from where it ends. Reversal swaps the two
  // ends, and `convert` runs the middle step as an inverse.
  add_step(from, is_reversed ? transformation->to : transformation->from);
  steps_.push_back({operation_of(*transformation), is_reversed});
  if (!steps_.back().operation) fail(transformation->name + " cannot be run.");
  add_step(is_reversed ? transformation->from : transformation->to, to);
}

void Projector::add_step(const Coordinate_system_ptr& from, const Coordinate_system_ptr& to) {
  // Equal systems add no step, so a chain may be shorter or empty.
  if (Coordinate_system::same(from, to)) return;
  // The key is directed: "1>2" and "2>1" are different operations. Making one looks up both
  // systems in the same cache.
  steps_.push_back({Proj::cached(from->key() + ">" + to->key(),
                                 [&] { return operation_between(from->object(), to->object()); })});
  if (!steps_.back().operation) fail("No way leads from " + from->name() + " to " + to->name());
}

void Projector::set_vertical_systems(const Coordinate_system& from, const Coordinate_system& to) {
  // Both heights are paired with the same horizontal system, the source, so that only z changes.
  // The x and y given to `convert_z` must therefore not be projected yet.
  const auto compound = [this](const Coordinate_system& vertical) {
    return Proj::own(proj_create_compound_crs(Proj::context(), "", from_->object().get(),
                                              vertical.object().get()));
  };
  vertical_ = Proj::cached(from_->key() + "+" + from.key() + ">" + to.key(),
                           [&] { return operation_between(compound(from), compound(to)); });
  if (!vertical_) fail("No way leads from " + from.name() + " to " + to.name());
}

Point_2D Projector::convert(Point_2D point) const {
  // HUGE_VAL as the time means that none is given.
  PJ_COORD place = proj_coord(point.x, point.y, 0, HUGE_VAL);
  for (const auto& [operation, is_reversed] : steps_) {
    // When a step fails, PROJ returns infinite coordinates instead of throwing, so callers have to
    // check the result.
    place = proj_trans(operation.get(), is_reversed ? PJ_INV : PJ_FWD, place);
  }
  return {place.xy.x, place.xy.y};
}

double Projector::convert_z(Point_2D point, double z) const {
  // NaN stands for a missing height and stays so.
  if (!vertical_ || std::isnan(z) || !point.is_finite()) return z;
  z = proj_trans(vertical_.get(), PJ_FWD, proj_coord(point.x, point.y, z, HUGE_VAL)).xyz.z;
  if (!std::isfinite(z)) fail("A height lies outside the vertical coordinate system.");
  return z;
}

void Projector::project(std::span<Point_2D> points) const {
  for (Point_2D& point : points) {
    // A point without coordinates is passed over, not treated as a failure.
    if (std::isnan(point.x) || std::isnan(point.y)) continue;
    point = convert(point);
    // Earlier points are already overwritten by now, which is why the callers below hand in
    // copies.
    if (!point.is_finite()) fail("A point lies outside the coordinate system.");
  }
}

Envelope_2D Projector::project(const Envelope_2D& extent) const {
  if (extent.is_empty() || steps_.empty()) return extent;

  // The sides bend, and the inside may reach further than they do.
  constexpr int kSamples = 16;
  // A system without a base is geographic, and its box may reach beyond the poles. A projected
  // extent is taken as it is.
  const Envelope_2D box = from_->base() ? extent : on_globe(extent, *from_);
  Envelope_2D image;
  // The counters are doubles so that i / kSamples is a fraction: 4 / 16 gives 0.25. Both ends are
  // included, which makes 17 by 17 points.
  for (double i = 0; i <= kSamples; ++i) {
    for (double j = 0; j <= kSamples; ++j) {
      const Point_2D point = convert({std::lerp(box.xmin, box.xmax, i / kSamples),
                                      std::lerp(box.ymin, box.ymax, j / kSamples)});
      // Places that the projection cannot show are left out; only when none is left does the
      // extent fail.
      if (point.is_finite()) image.merge(point);
    }
  }
  if (image.is_empty()) fail("The extent lies outside the coordinate system.");
  return image;
}

void Projector::project_envelope(Envelope& envelope) const {
  const Envelope_2D extent = envelope.get_extent();
  const Interval z = envelope.get_z_range();
  // A box has no single place for its heights, so its centre serves, taken before the extent is
  // replaced.
  const Interval converted = Interval::of(
      std::array{convert_z(extent.center(), z.min), convert_z(extent.center(), z.max)});
  envelope.set_extent(project(extent));
  envelope.set_z_range(converted);
}

void Projector::project_vertices(Geometry& geometry) const {
  // All work is done on a copy, so that an exception leaves the caller's geometry as it was.
  const auto copy = std::static_pointer_cast<Multi_vertex_geometry>(geometry.clone());
  auto* paths = dynamic_cast<Multi_path*>(copy.get());
  // This comes before the conversions, so that they cover the vertices of the reshaped paths.
  if (paths) densify(*paths);
  // Heights go first, because `get_xy` must still give places in the source system.
  for (int32_t i = 0; vertical_ && i < copy->get_point_count(); ++i) {
    copy->edit_z()[i] = convert_z(copy->get_xy(i), copy->get_z(i));
  }
  project(copy->edit_xy());

  // Some systems count westward or southward, which mirrors the rings.
  if (copy->calculate_area_2D() * geometry.calculate_area_2D() < 0) {
    for (int32_t ring = 0; ring < paths->get_path_count(); ++ring) paths->reverse_path(ring);
  }
  copy->copy_to(geometry);
}

void Projector::project(Geometry& geometry) const {
  // Empty geometries have nothing to convert, and an identity skips the copying.
  if (geometry.is_empty() || is_identity()) return;
  if (auto* point = dynamic_cast<Point*>(&geometry)) {
    // A copy again: the point is written once both height and place have succeeded.
    Vertex vertex = point->vertex();
    vertex.z = convert_z(vertex.xy, vertex.z);
    project({&vertex.xy, 1});
    point->vertex() = vertex;
  } else if (auto* envelope = dynamic_cast<Envelope*>(&geometry)) {
    project_envelope(*envelope);
  } else {
    project_vertices(geometry);
  }
}

Envelope_2D horizon_of(const Coordinate_system_ptr& projected) {
  Envelope_2D area;
  // PROJ reports unknown bounds as -1000, which the test of the southern edge catches.
  if (!proj_get_area_of_use(Proj::context(), projected->object().get(), &area.xmin, &area.ymin,
                            &area.xmax, &area.ymax, nullptr) ||
      area.ymin < -90) {
    // One degree short of the poles, since projections such as Mercator send the poles to
    // infinity.
    area = {-180, -89, 180, 89};
  }
  // An area from 170 to -170 becomes 170 to 190, so that sampling crosses the date line instead of
  // going round the world.
  if (area.xmax < area.xmin) area.xmax += 360;  // across the date line
  const Coordinate_system_ptr& base = projected->base();
  // The area is in degrees, the base may count in another unit. The system must be a projected
  // one, as the base is null for others.
  return Projector(base, projected).project(scaled(area, 1 / degrees_per_unit(*base)));
}

}  // namespace morvath::QELT::Frondel
