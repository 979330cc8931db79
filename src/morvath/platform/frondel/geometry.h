#pragma once

#include <cstdint>

#include "morvath/platform/frondel/coordinates.h"

namespace morvath::QELT::Frondel {

class Envelope;

/// Bit 13 marks the geometries of many vertices, bit 14 those of paths.
enum class Geometry_type : int32_t {
  unknown = 0,
  point = 0x0201,
  envelope = 0x0C05,
  multi_point = 0x2206,
  polyline = 0x6407,
  polygon = 0x6C08,
  multi_patch = 0x2C09,
};

constexpr bool is_multi_vertex(Geometry_type type) { return static_cast<int32_t>(type) & 1 << 13; }
constexpr bool is_multi_path(Geometry_type type) { return static_cast<int32_t>(type) & 1 << 14; }

/// Which values of its vertices a geometry is aware of. It keeps the others too, but does not
/// export or compare them.
struct Vertex_description {
  bool has_z = false;
  bool has_m = false;
  bool has_id = false;

  bool operator==(const Vertex_description&) const = default;
};

/// The base of the geometries. They are values: copy them freely, and share only constant ones
/// between threads.
class Geometry {
 public:
  virtual ~Geometry() = default;

  /// A new, empty geometry.
  static Smart_ptr<Geometry> create(Geometry_type type, Vertex_description description = {});

  virtual Geometry_type get_geometry_type() const = 0;
  /// 0 for points, 1 for lines, 2 for areas.
  int get_dimension() const;

  const Vertex_description& get_description() const { return description_; }
  void set_description(Vertex_description description) { description_ = description; }

  virtual bool is_empty() const = 0;
  /// Keeps the description.
  virtual void set_empty() = 0;
  /// The vertex that closes a ring does not count.
  virtual int32_t vertex_count() const = 0;

  /// Takes in the bulges of curves.
  virtual Envelope_2D get_extent() const = 0;
  virtual Interval get_z_range() const = 0;
  virtual Interval get_m_range() const = 0;
  /// Gives the envelope the three ranges and the description.
  void query_envelope(Envelope& envelope) const;

  /// Clockwise rings count positive.
  virtual double calculate_area_2D() const { return 0; }
  virtual double calculate_length_2D() const { return 0; }

  virtual void apply_transformation(const Transformation_2D& transformation) = 0;

  Smart_ptr<Geometry> clone() const;
  /// Throws when the target is of another type.
  void copy_to(Geometry& target) const;
  /// The same type, description and vertices, exactly and in the same order.
  bool equals(const Geometry& other) const;

 protected:
  Geometry() = default;
  Geometry(const Geometry&) = default;
  Geometry& operator=(const Geometry&) = default;

  /// `other` has this geometry's type and description.
  virtual bool has_same_content(const Geometry& other) const = 0;
  /// Compares the values that the description names.
  bool same_vertex(const Vertex& a, const Vertex& b) const;

 private:
  Vertex_description description_;
};

class Point final : public Geometry {
 public:
  Point() = default;
  Point(double x, double y) : vertex_{{x, y}} {}
  /// A point that is aware of Z.
  Point(double x, double y, double z) : Point({{x, y}, z}, {.has_z = true}) {}
  Point(const Vertex& vertex, Vertex_description description) : vertex_(vertex) {
    set_description(description);
  }

  const Vertex& vertex() const { return vertex_; }
  Vertex& vertex() { return vertex_; }
  double get_x() const { return vertex_.xy.x; }
  double get_y() const { return vertex_.xy.y; }
  double get_z() const { return vertex_.z; }
  double get_m() const { return vertex_.m; }
  Point_2D get_xy() const { return vertex_.xy; }
  bool is_equal_xy(const Point& other) const { return get_xy() == other.get_xy(); }

  Geometry_type get_geometry_type() const override { return Geometry_type::point; }
  bool is_empty() const override { return std::isnan(get_x()) || std::isnan(get_y()); }
  void set_empty() override { vertex_ = {}; }
  int32_t vertex_count() const override { return is_empty() ? 0 : 1; }
  Envelope_2D get_extent() const override { return Envelope_2D::of({&vertex_.xy, 1}); }
  Interval get_z_range() const override { return {get_z(), get_z()}; }
  Interval get_m_range() const override { return {get_m(), get_m()}; }
  void apply_transformation(const Transformation_2D& transformation) override;

 private:
  bool has_same_content(const Geometry& other) const override;

  Vertex vertex_;
};

class Envelope final : public Geometry {
 public:
  Envelope() = default;
  explicit Envelope(const Envelope_2D& extent) { set_extent(extent); }

  /// Bounds in the wrong order are swapped; a NaN among them empties the extent.
  void set_extent(const Envelope_2D& extent);
  void set_z_range(Interval range) { z_ = range; }
  void set_m_range(Interval range) { m_ = range; }
  /// Grows to hold the other's three ranges too.
  void merge(const Envelope& other);

  Geometry_type get_geometry_type() const override { return Geometry_type::envelope; }
  bool is_empty() const override { return extent_.is_empty(); }
  void set_empty() override;
  int32_t vertex_count() const override { return is_empty() ? 0 : 4; }
  Envelope_2D get_extent() const override { return extent_; }
  Interval get_z_range() const override { return z_; }
  Interval get_m_range() const override { return m_; }
  double calculate_area_2D() const override;
  double calculate_length_2D() const override;
  /// Becomes the extent of its transformed corners.
  void apply_transformation(const Transformation_2D& transformation) override;

 private:
  bool has_same_content(const Geometry& other) const override;

  Envelope_2D extent_;
  Interval z_;
  Interval m_;
};

}  // namespace morvath::QELT::Frondel
