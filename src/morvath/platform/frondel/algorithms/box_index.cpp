#include "morvath/platform/frondel/algorithms/box_index.h"

#include <span>
#include <utility>

namespace morvath::QELT::Frondel {
namespace {

/// Brings near rectangles together by halving them at their middle centre along one axis after the
/// other, so that each node of the tree covers a small area.
void gather(std::span<uint32_t> order, const std::vector<Envelope_2D>& boxes, bool by_x) {
  if (order.size() <= 4) return;
  const size_t half = order.size() / 2;
  std::ranges::nth_element(order, order.begin() + half, {}, [&](uint32_t position) {
    const Envelope_2D& box = boxes[position];
    return by_x ? box.xmin + box.xmax : box.ymin + box.ymax;
  });
  gather(order.first(half), boxes, !by_x);
  gather(order.subspan(half), boxes, !by_x);
}

}  // namespace

Box_index::Box_index(std::vector<Envelope_2D> boxes) : boxes_(std::move(boxes)) {
  for (uint32_t i = 0; i < boxes_.size(); ++i) {
    if (!boxes_[i].is_empty()) order_.push_back(i);
  }
  if (order_.empty()) return;
  gather(order_, boxes_, true);

  const auto add_level = [this](size_t count, auto extent_of) {
    std::vector<Envelope_2D> level((count + kFanOut - 1) / kFanOut);
    for (size_t i = 0; i < count; ++i) level[i / kFanOut].merge(extent_of(i));
    levels_.push_back(std::move(level));
  };
  add_level(order_.size(), [&](size_t i) { return boxes_[order_[i]]; });
  while (levels_.back().size() > 1) {
    add_level(levels_.back().size(), [&](size_t i) { return levels_.back()[i]; });
  }
}

}  // namespace morvath::QELT::Frondel
