#pragma once

#include <span>

#include "morvath/model/streams/blob_stream.h"

namespace morvath {

/// A new memory blob that holds a copy of the bytes, positioned at its start; null when it cannot
/// be made.
IMemoryBlobStreamPtr NewBlob(std::span<const uint8_t> bytes = {});

/// The content of a memory blob, in place; empty for null and for any other object.
std::span<const uint8_t> BlobBytes(IUnknown* blob);

}  // namespace morvath
