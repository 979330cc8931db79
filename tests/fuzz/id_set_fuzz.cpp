// Any bytes either fail to load as an id set, or load as one that survives being saved again.

#include <boost/crc.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "morvath/core/idsets/fid_set.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/bytes/byte_writer.h"

namespace morvath {
namespace {

void LoadAndSaveAgain(std::span<const uint8_t> form) {
  const auto set = MakeObject<FIDSet>(), again = MakeObject<FIDSet>();
  const HRESULT loaded = set->Load(NewBlob(form));
  SetErrorInfo(0, nullptr);
  if (FAILED(loaded)) return;

  const auto blob = NewBlob();
  if (FAILED(set->Save(blob, true)) || FAILED(again->Load(NewBlob(BlobBytes(blob)))) ||
      set->Members() != again->Members()) {
    std::abort();
  }
}

/// Puts the bytes in the place of the bit set's pages, whose checksum a fuzzer would never guess.
ByteWriter AsPages(std::span<const uint8_t> pages) {
  ByteWriter form;
  form.Write<int16_t>(2);
  form.Write<uint64_t>(pages.size());
  form.WriteBytes(pages);
  boost::crc_32_type crc;
  crc.process_bytes(pages.data(), pages.size());
  form.Write<uint32_t>(crc.checksum());
  return form;
}

}  // namespace
}  // namespace morvath

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morvath::LoadAndSaveAgain({data, size});
  morvath::LoadAndSaveAgain(morvath::AsPages({data, size}).Bytes());
  return 0;
}
