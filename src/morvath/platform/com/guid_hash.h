#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "morvath/platform/com/guid.h"

/// The hash of every set and map that is keyed by GUID.
template <>
struct std::hash<morvath::GUID> {
  constexpr size_t operator()(const morvath::GUID& id) const noexcept {
    return id.Data1 ^ (uint32_t{id.Data2} << 16 | id.Data3) ^
           (uint32_t{id.Data4[2]} << 24 | id.Data4[7]);
  }
};
