#include "morvath/formats/shapefile/shape_records.h"

#include <cmath>
#include <cstring>

#include "morvath/platform/frondel/shapes/shape_type.h"

namespace morvath::ShapeRecords {
namespace {

using Frondel::Geometry_type;
using Frondel::Interval;
using Frondel::Shape_type;

constexpr size_t kBlockHead = 2 * sizeof(double);

/// Where the parts of a shape buffer are. An offset of 0 stands for a part that is not there.
struct Layout {
  Shape_type type;
  uint64_t count = 1;  ///< of vertices
  uint64_t xy = 0;
  uint64_t z = 0;  ///< a block's range, or a point's value
  uint64_t m = 0;
};

class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint64_t size() const { return bytes_.size(); }
  bool has(uint64_t offset, uint64_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }

  template <class T>
  T at(uint64_t offset) const {
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof value);
    return value;
  }

 private:
  std::span<const uint8_t> bytes_;
};

/// The blocks of Z and M of `layout.count` vertices from `at` on, and whether they fit.
bool PlaceBlocks(const Bytes& bytes, Layout& layout, uint64_t at, bool hasSections) {
  const uint64_t block = kBlockHead + sizeof(double) * layout.count;
  if (layout.type.has_z() || hasSections) {
    layout.z = at;
    at += block;
  }
  if (hasSections) {
    if (!bytes.has(at, sizeof(uint32_t))) return false;
    if (bytes.at<uint32_t>(at) == 0) return true;
    at += sizeof(uint32_t);
  } else if (!layout.type.has_m() || (layout.type.has_optional_m() && at == bytes.size())) {
    return bytes.has(0, at);
  }
  layout.m = at;
  return bytes.has(at, block);
}

std::optional<Layout> LayoutOf(const Bytes& bytes) {
  if (!bytes.has(0, sizeof(uint32_t))) return std::nullopt;
  Layout layout{{bytes.at<uint32_t>(0)}};
  const Geometry_type kind = layout.type.geometry_type();
  if (kind == Geometry_type::unknown) return std::nullopt;

  if (kind == Geometry_type::point) {
    layout.xy = sizeof(uint32_t);
    const uint64_t at = layout.xy + 2 * sizeof(double);
    if (layout.type.has_z()) layout.z = at;
    const uint64_t m = at + (layout.type.has_z() ? sizeof(double) : 0);
    const bool lacksM = layout.type.has_optional_m() && m == bytes.size();
    if (layout.type.has_m() && !lacksM) layout.m = m;
    return bytes.has(0, layout.m ? m + sizeof(double) : m) ? std::optional(layout) : std::nullopt;
  }

  constexpr uint64_t kCounts = 4 + 32;  // behind the type and the box
  const bool isMultipoint = kind == Geometry_type::multi_point;
  const uint64_t heads = isMultipoint ? 1 : 2;
  if (!bytes.has(kCounts, 4 * heads)) return std::nullopt;
  const int32_t parts = isMultipoint ? 0 : bytes.at<int32_t>(kCounts);
  const int32_t count = bytes.at<int32_t>(kCounts + 4 * (heads - 1));
  if (parts < 0 || count < 0) return std::nullopt;

  const bool isPatches = kind == Geometry_type::multi_patch;
  layout.count = static_cast<uint64_t>(count);
  layout.xy = kCounts + 4 * heads + uint64_t{4} * parts * (isPatches ? 2 : 1);
  const uint64_t blocks = layout.xy + 2 * sizeof(double) * layout.count;
  const bool hasSections = isPatches && !layout.type.is_plain_multi_patch();
  if (!PlaceBlocks(bytes, layout, blocks, hasSections)) return std::nullopt;
  return layout;
}

/// Missing measures are NaN in a shape buffer, and below -1e38 in a shapefile.
bool IsMeasure(double value) { return !std::isnan(value) && value >= -1e38; }

void MergeValues(const Bytes& bytes, uint64_t at, uint64_t count, bool isM, Interval& range) {
  for (uint64_t i = 0; i < count; ++i) {
    const auto value = bytes.at<double>(at + sizeof(double) * i);
    if (!isM || IsMeasure(value)) range.merge(value);
  }
}

}  // namespace

std::optional<Bounds> BoundsOf(std::span<const uint8_t> record) {
  const Bytes bytes(record);
  const auto layout = LayoutOf(bytes);
  if (!layout || layout->count == 0) return std::nullopt;

  Bounds bounds{};
  const bool isPoint = layout->type.geometry_type() == Geometry_type::point;
  if (isPoint) {
    bounds.xmin = bounds.xmax = bytes.at<double>(layout->xy);
    bounds.ymin = bounds.ymax = bytes.at<double>(layout->xy + sizeof(double));
  } else {
    bounds.xmin = bytes.at<double>(4);
    bounds.ymin = bytes.at<double>(12);
    bounds.xmax = bytes.at<double>(20);
    bounds.ymax = bytes.at<double>(28);
  }
  if (std::isnan(bounds.xmin) || std::isnan(bounds.ymin)) return std::nullopt;

  const uint64_t values = isPoint ? 0 : kBlockHead;
  if (layout->z) MergeValues(bytes, layout->z + values, layout->count, false, bounds.z);
  if (layout->m) MergeValues(bytes, layout->m + values, layout->count, true, bounds.m);
  return bounds;
}

bool MakeStoredForm(std::span<uint8_t> record, int32_t fileType) {
  const Bytes bytes(record);
  const auto layout = LayoutOf(bytes);
  if (!layout) return false;

  // The types with Z and without measures, each beside its sibling with measures.
  constexpr std::pair<uint32_t, int32_t> kSiblings[] = {
      {9, 11}, {20, 18}, {10, 13}, {19, 15}, {32, 31}};
  bool changed = false;
  for (const auto& [type, withMeasures] : kSiblings) {
    if (layout->type.word == type && fileType == withMeasures) {
      std::memcpy(record.data(), &fileType, sizeof fileType);
      changed = true;
    }
  }
  if (!layout->m) return changed;

  const bool isPoint = layout->type.geometry_type() == Geometry_type::point;
  const uint64_t values = isPoint ? 1 : 2 + layout->count;
  for (uint64_t i = 0; i < values; ++i) {
    uint8_t* const place = record.data() + layout->m + sizeof(double) * i;
    double value;
    std::memcpy(&value, place, sizeof value);
    if (!std::isnan(value)) continue;
    std::memcpy(place, &kNoMeasure, sizeof kNoMeasure);
    changed = true;
  }
  return changed;
}

}  // namespace morvath::ShapeRecords
