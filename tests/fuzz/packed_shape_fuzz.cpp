/*
 * Decodes the input as a packed shape and aborts if the output outgrows its bound, which is 416
 * for ten bytes.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "morvath/formats/shapes/shape91_decoder.h"

using namespace morvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Shape91Decoder decoder({-400, -400, 1e6});
  int32_t length = 0;
  decoder.Decode(data, static_cast<int32_t>(size), &length);
  if (decoder.Output().size() > 256 + 16 * size) std::abort();
  return 0;
}
