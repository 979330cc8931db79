/*
 * Turns EPSG codes and well-known text into immutable, shared descriptions of coordinate systems,
 * and compares and identifies them. Codes and texts go through process-wide caches; on a miss PROJ
 * reads the definition, a compound system is split into its horizontal and vertical part, and
 * kind, name, unit and ellipsoid are copied out. Objects of PROJ are tied to a thread, so a system
 * keeps its code or text and rebuilds the object for a thread that asks. Comparisons run on those
 * objects unless two codes settle the matter.
 */
#include "morvath/platform/frondel/projection/coordinate_system.h"

#include <atomic>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "morvath/platform/frondel/projection/proj_bridge.h"

namespace morvath::QELT::Frondel {
namespace {

using Parts = Coordinate_system::Parts;

constexpr int32_t kWebMercator = 3857;
constexpr int32_t kOlderWebMercator = 102100;

/// What `proj_identify` gives a system that is the same but for its names.
constexpr int kConfidenceOfSameSystem = 70;

[[noreturn]] void refuse(const std::string& reason) {
  throw Geometry_exception(Failure::invalid_argument, reason);
}

/// The systems that were read, by their code or text. Reading one takes about a millisecond.
template <class Key, class Read>
Parts remembered(const Key& key, Read read) {
  constexpr size_t kMostRemembered = 1024;
  // Each caller passes a lambda of its own type, so codes and texts get separate statics here.
  static std::mutex mutex;
  static std::unordered_map<Key, Parts> known;
  {
    // The lock ends before `read` runs, because reading a compound code comes back here for the
    // codes of its parts, and one thread must not lock a std::mutex twice.
    const std::lock_guard lock(mutex);
    if (const auto found = known.find(key); found != known.end()) return found->second;
  }
  const Parts parts = read();
  const std::lock_guard lock(mutex);
  // Systems already handed out outlive this, since their holders share ownership.
  if (known.size() >= kMostRemembered) known.clear();
  // Two threads may have read the same key at once. The first entry wins, so both get the same
  // objects.
  return known.try_emplace(key, parts).first->second;
}

/// A system that carries its own way to WGS 84 is described by the system inside.
Proj::Object unbound(const Proj::Object& system) {
  if (proj_get_type(system.get()) != PJ_TYPE_BOUND_CRS) return system;
  return Proj::own(proj_get_source_crs(Proj::context(), system.get()));
}

bool are_equivalent(const Proj::Object& a, const Proj::Object& b) {
  if (!a || !b) return false;
  const auto compare = [](const Proj::Object& first, const Proj::Object& second) {
    return first && second &&
           proj_is_equivalent_to_with_ctx(Proj::context(), first.get(), second.get(),
                                          PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS);
  };
  // The criterion forgives axis order for geographic systems alone. The second try puts the
  // easting first on both sides, so projected systems that differ just in axis order match too.
  return compare(unbound(a), unbound(b)) ||
         compare(Proj::east_first(unbound(a)), Proj::east_first(unbound(b)));
}

Coordinate_system::Kind kind_of(const PJ& system) {
  switch (proj_get_type(&system)) {
    case PJ_TYPE_GEOGRAPHIC_2D_CRS:
    case PJ_TYPE_GEOGRAPHIC_3D_CRS:
      return Coordinate_system::Kind::geographic;
    case PJ_TYPE_PROJECTED_CRS:
      return Coordinate_system::Kind::projected;
    case PJ_TYPE_VERTICAL_CRS:
      return Coordinate_system::Kind::vertical;
    default:
      refuse(Proj::name_of(system) + " is no geographic, projected or vertical system.");
  }
}

Smart_ptr<const Unit> unit_of(const PJ& system, Unit::Kind kind) {
  // `name` and `code` will point into `axes`, which has to live until the Unit is made.
  const auto axes = Proj::own(proj_crs_get_coordinate_system(Proj::context(), &system));
  const char* name = "";
  const char* code = nullptr;
  double factor = 0;
  if (!axes ||
      !proj_cs_get_axis_info(Proj::context(), axes.get(), 0, nullptr, nullptr, nullptr, &factor,
                             &name, nullptr, &code) ||
      !(factor > 0)) {
    refuse(Proj::name_of(system) + " has no unit.");
  }
  // Texts round the degree, and seldom give a unit its code.
  const auto everyday = Unit::create(kind == Unit::Kind::angular ? Unit::kDegree : Unit::kMeter);
  // A degree written as 0.01745329251994 is off by about 2e-13 of itself and still becomes the
  // everyday degree; a foot of 0.3048 metres stays a unit of its own.
  if (std::abs(factor / everyday->get_factor() - 1) < 1e-10) return everyday;
  return std::make_shared<Unit>(kind, code ? std::atoi(code) : 0, name, factor);
}

int32_t identify(const Proj::Object& system) {
  int* confidences = nullptr;
  PJ_OBJ_LIST* found = proj_identify(Proj::context(), unbound(system).get(), Proj::kAuthority,
                                     nullptr, &confidences);
  if (!found) return 0;
  int32_t code = 0;
  for (int i = 0; code == 0 && i < proj_list_get_count(found); ++i) {
    const auto candidate = Proj::own(proj_list_get(Proj::context(), found, i));
    // The score preselects and the comparison confirms. A candidate without an EPSG code leaves
    // `code` at 0, so the search goes on.
    if (confidences[i] >= kConfidenceOfSameSystem && are_equivalent(system, candidate)) {
      code = Proj::code_of(*candidate);
    }
  }
  proj_int_list_destroy(confidences);
  proj_list_destroy(found);
  return code;
}

}  // namespace

Coordinate_system::Coordinate_system(const Proj::Object& object, int32_t code, std::string text)
    : defining_code_(code), text_(text.empty() ? Proj::text_of(*object) : std::move(text)) {
  static std::atomic<uint64_t> made;
  // Keys count up and are not reused, so an entry in a thread's cache cannot be taken for that of
  // another system.
  key_ = std::to_string(++made);

  // `text_` keeps a shift to WGS 84 that came with the definition; the fields below describe the
  // system inside.
  const Proj::Object system = unbound(object);
  kind_ = kind_of(*system);
  name_ = Proj::name_of(*system);
  unit_ = unit_of(*system, kind_ == Kind::geographic ? Unit::Kind::angular : Unit::Kind::linear);
  if (kind_ == Kind::vertical) return;

  // A system may rest on a datum ensemble rather than a single datum, as WGS 84 does in EPSG. The
  // forced call yields a datum for it too.
  const auto datum = Proj::own(proj_crs_get_datum_forced(Proj::context(), system.get()));
  const auto ellipsoid = Proj::own(proj_get_ellipsoid(Proj::context(), system.get()));
  if (!datum || !ellipsoid) refuse(name_ + " has no datum.");
  datum_name_ = Proj::name_of(*datum);
  double inverse_flattening = 0;
  proj_ellipsoid_get_parameters(Proj::context(), ellipsoid.get(), &semi_major_axis_, nullptr,
                                nullptr, &inverse_flattening);
  // PROJ gives 0 for a sphere, which must not be divided by. An inverse of 298.257223563 yields
  // about 0.0033528.
  flattening_ = inverse_flattening > 0 ? 1 / inverse_flattening : 0;
  if (kind_ == Kind::projected) {
    // Going through `describe` lets a base that matches its own code come from the cache.
    base_ = describe(Proj::own(proj_crs_get_geodetic_crs(Proj::context(), system.get())), {})
                .horizontal;
  }
}

Parts Coordinate_system::describe(const Proj::Object& object, std::string text) {
  if (!object || !proj_is_crs(object.get())) refuse("The text is no coordinate system.");
  if (proj_get_type(object.get()) == PJ_TYPE_COMPOUND_CRS) {
    // The text of the whole fits neither part, so each part writes its own.
    const auto part = [&](int index) {
      return describe(Proj::own(proj_crs_get_sub_crs(Proj::context(), object.get(), index)), {});
    };
    return {part(0).horizontal, part(1).vertical};
  }

  // A text may claim a code and yet say something else.
  const int32_t code = Proj::code_of(*object);
  // On a match the text is dropped for the cached system of that code. Otherwise the text stays
  // the definition, and `defining_code` is 0.
  if (code != 0 && are_equivalent(object, Proj::from_code(code, PJ_CATEGORY_CRS))) {
    return from_code(code);
  }
  const Coordinate_system_ptr system(new Coordinate_system(object, 0, std::move(text)));
  return system->kind_ == Kind::vertical ? Parts{nullptr, system} : Parts{system};
}

Parts Coordinate_system::from_code(int32_t code) {
  // Replaced before the lookup, so both codes share one entry and `defining_code` reports 3857.
  if (code == kOlderWebMercator) code = kWebMercator;
  return remembered(code, [code] {
    const Proj::Object object = Proj::from_code(code, PJ_CATEGORY_CRS);
    if (!object) refuse("There is no coordinate system " + std::to_string(code) + ".");
    if (proj_get_type(object.get()) == PJ_TYPE_COMPOUND_CRS) return describe(object, {});
    const Coordinate_system_ptr system(new Coordinate_system(object, code, {}));
    return system->kind_ == Kind::vertical ? Parts{nullptr, system} : Parts{system};
  });
}

Parts Coordinate_system::from_text(std::string_view text) {
  // For blank text the search gives npos, and npos + 1 wraps to 0, which leaves an empty line.
  std::string line(text.substr(0, text.find_last_not_of(" \t\r\n") + 1));
  std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
  return remembered(line, [&] { return describe(Proj::from_text(line), line); });
}

bool Coordinate_system::same(const Coordinate_system_ptr& a, const Coordinate_system_ptr& b) {
  // Two unknown systems count as the same; an unknown and a known one do not.
  if (!a || !b || a == b) return a == b;
  if (a->defining_code_ != 0 && b->defining_code_ != 0) {
    return a->defining_code_ == b->defining_code_;
  }
  // The cache holds objects, so one of the two stands for "yes".
  return a->kind_ == b->kind_ && Proj::cached(a->key_ + "=" + b->key_, [&] {
           return are_equivalent(a->object(), b->object()) ? a->object() : nullptr;
         });
}

int32_t Coordinate_system::code() const {
  if (defining_code_ != 0) return defining_code_;
  // The search runs once for all threads, and a result of 0 is kept too.
  std::call_once(identified_, [this] { identified_code_ = identify(object()); });
  return identified_code_;
}

Proj::Object Coordinate_system::object() const {
  // The first call on a thread reads the definition again, so no object passes between threads.
  Proj::Object object = Proj::cached(key_, [this] {
    return defining_code_ != 0 ? Proj::from_code(defining_code_, PJ_CATEGORY_CRS)
                               : Proj::from_text(text_);
  });
  if (!object) throw Geometry_exception(Failure::projection, name_ + " cannot be set up.");
  return object;
}

int32_t zp_factory_codechange_lookup(int32_t kind, int32_t code, zp_code_record* older,
                                     zp_code_record* current) {
  // Web Mercator is the one pair known here. On -1 both records stay untouched.
  if (kind != zp_kind_projected || (code != kWebMercator && code != kOlderWebMercator)) return -1;
  if (older) *older = {kind, kOlderWebMercator};
  if (current) *current = {kind, kWebMercator};
  return 0;
}

}  // namespace morvath::QELT::Frondel
