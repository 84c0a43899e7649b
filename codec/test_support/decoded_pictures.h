#ifndef CODEC_TEST_SUPPORT_DECODED_PICTURES_H_
#define CODEC_TEST_SUPPORT_DECODED_PICTURES_H_

// Our decoder's reading of an Annex B stream, behind a header without the
// decoder's records, for tests whose own records share their names (the
// encoder's).

#include <stdint.h>

#include <vector>

namespace wels_test {

struct DecodedPictures {
  std::vector<int32_t> states;  // the decoder's result per access unit
  int32_t pictures = 0;         // pictures output
};

// The stream decoded access unit by access unit under this processor's word.
DecodedPictures DecodeWithOurDecoder(const std::vector<uint8_t>& stream);

}  // namespace wels_test

#endif  // CODEC_TEST_SUPPORT_DECODED_PICTURES_H_
