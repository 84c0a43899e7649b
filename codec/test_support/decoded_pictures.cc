#include "codec/test_support/decoded_pictures.h"

#include "codec/decoder/test_frame_md5.h"

namespace wels_test {

DecodedPictures DecodeWithOurDecoder(const std::vector<uint8_t>& stream) {
  DecodedPictures out;
  out.states = DecodeAccessUnits(stream, true, 0,
                                 [&](unsigned char* const*, const wels::SWelsDecBufferInfo&) { ++out.pictures; });
  return out;
}

}  // namespace wels_test
