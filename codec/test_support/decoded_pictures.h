#ifndef CODEC_TEST_SUPPORT_DECODED_PICTURES_H_
#define CODEC_TEST_SUPPORT_DECODED_PICTURES_H_

// Our decoder's reading of an Annex B stream, behind a header without the
// decoder's records, for tests whose own records share their names (the
// encoder's).

#include <stdint.h>

#include <string>
#include <vector>

namespace wels_test {

// What the decoder parsed of one macroblock.
struct DecodedMb {
  // Type bits: intra 4x4 0x1, intra 16x16 0x2, 16x16 0x8, 16x8 0x10, 8x16
  // 0x20, 8x8 0x40 (also for P_8x8ref0), skip 0x100.
  uint16_t type;
  uint8_t cbp;
  int8_t qp;
  int8_t ref[4];         // of each 8x8 quadrant
  uint8_t sub_type[4];   // 8x8 0x1, 8x4 0x2, 4x8 0x4, 4x4 0x8
  bool transform_8x8;
  int32_t coefficients;  // the non-zero counts of the 16 luma and 8 chroma AC blocks, summed
  int32_t luma_coded;         // luma 4x4 blocks with levels
  int32_t transform_skipped;  // of them, those coded without transform (screen content)
};

// What the decoder parsed of one slice's header.
struct DecodedSlice {
  int32_t type;        // 0 P, 2 I
  int32_t references;  // num_ref_idx_l0_active (the picture itself not counted)
};

struct DecodedPictures {
  std::vector<int32_t> states;  // the decoder's result per access unit
  int32_t pictures = 0;         // pictures output
  std::vector<std::string> md5;  // of each picture output, as ffmpeg's framemd5 writes it
  std::vector<std::vector<DecodedMb>> slices;  // per slice parsed, every macroblock of its picture
  std::vector<DecodedSlice> headers;           // per slice parsed
};

// The stream decoded access unit by access unit under this processor's word;
// with `screen_content` taking the encoder's intra block copy.
DecodedPictures DecodeWithOurDecoder(const std::vector<uint8_t>& stream, bool screen_content = false);

}  // namespace wels_test

#endif  // CODEC_TEST_SUPPORT_DECODED_PICTURES_H_
