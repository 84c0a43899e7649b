#include "codec/test_support/decoded_pictures.h"

#include "codec/decoder/test_frame_md5.h"

namespace wels_test {

DecodedPictures DecodeWithOurDecoder(const std::vector<uint8_t>& stream) {
  const DecodedStream decoded = DecodeStream(stream, true);
  return {decoded.states, decoded.md5};
}

}  // namespace wels_test
