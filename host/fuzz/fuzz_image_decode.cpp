// The image decoders on any bytes, through the public decoding function.
#include "image_adapter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pennaro::fuzzing::decode_picture({data, size});
  return 0;
}
