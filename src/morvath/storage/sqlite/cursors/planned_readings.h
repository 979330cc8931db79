#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/storage/sqlite/schema/shape_codec.h"
#include "morvath/storage/sqlite/schema/values.h"

namespace morvath::sqlite {

/// How a cursor reads the values of each of its sources, chosen once for them: the short way of
/// each, and the source whose points are refilled in place.
struct PlannedReadings {
  /// The sources they were chosen for, which they keep alive, as the codecs that they point at
  /// live with them; null for readings not yet chosen, or handed on.
  std::shared_ptr<const void> sources;
  /// The short way to read the values of each source, in their order; null where there is none.
  std::vector<QuickRead> quickReads;
  /// The source whose points are refilled in place; none when its codec can't.
  size_t pointSource = SIZE_MAX;
  /// How that source's points are refilled.
  ShapeCodec::PointRefill pointRefill;
};

}  // namespace morvath::sqlite
