#include "morvath/core/persistence/blobs.h"

#include <utility>

#include "morvath/model/class_ids/serialization.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

IMemoryBlobStreamPtr NewBlob(std::span<const uint8_t> bytes) {
  auto blob = CreateObject<IMemoryBlobStream>(kMemoryBlobStreamClass);
  if (!blob || !std::in_range<uint32_t>(bytes.size())) return nullptr;
  const HRESULT filled = blob->ImportFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return SUCCEEDED(filled) ? blob : nullptr;
}

std::span<const uint8_t> BlobBytes(IUnknown* blob) {
  const IMemoryBlobStreamPtr memoryBlob(blob);
  uint8_t* memory = nullptr;
  uint32_t size = 0;
  if (!memoryBlob || FAILED(memoryBlob->get_Memory(&memory, &size))) return {};
  return {memory, size};
}

}  // namespace morvath
