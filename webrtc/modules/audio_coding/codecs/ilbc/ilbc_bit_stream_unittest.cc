/*
 * Checks the frame layout from three sides: random parameter sets must survive a round trip,
 * chosen bits must land at fixed places in the payload, and the index folding must match a table
 * of cases. The round trip alone would accept any order that packing and unpacking share, so the
 * layout test pins down actual positions. FieldsOf supplies the parameters and widths for the
 * random sets.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_bit_stream.h"

#include <string.h>

#include <random>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h"

namespace {

// Every parameter of the mode with its bit width, in allocation order.
struct Field {
  // Points into the IlbcBits given to FieldsOf, so that set must outlive the field list.
  int16_t* value;
  int width;
};

// Parameters without bits in the mode are left out: they are not transmitted, so a round trip
// could not restore them.
std::vector<Field> FieldsOf(IlbcBits* bits, const IlbcFrameMode& mode) {
  std::vector<Field> fields;
  for (const auto& row : kIlbcBitAllocation) {
    const uint8_t* classes = row + (mode.mode == 20 ? 2 : 5);
    const int width = classes[0] + classes[1] + classes[2];
    if (width == 0) continue;
    int16_t* value = nullptr;
    switch (row[0]) {
      case 0: value = &bits->lsf[row[1]]; break;
      case 1: value = &bits->startIdx; break;
      case 2: value = &bits->state_first; break;
      case 3: value = &bits->idxForMax; break;
      case 4: value = &bits->idxVec[row[1]]; break;
      case 5: value = &bits->cb_index[row[1]]; break;
      case 6: value = &bits->gain_index[row[1]]; break;
      default: value = &bits->empty_frame; break;
    }
    fields.push_back({value, width});
  }
  return fields;
}

TEST(IlbcBitStreamTest, RandomParameterSetsSurvivePackAndUnpack) {
  // The fixed seed makes each run draw the same sets.
  std::mt19937 random(139);
  for (const IlbcFrameMode* mode : {&kIlbcMode20Ms, &kIlbcMode30Ms}) {
    int total_bits = 0;
    IlbcBits probe{};
    for (const Field& f : FieldsOf(&probe, *mode)) total_bits += f.width;
    // The widths must fill the frame exactly: 38 bytes are 304 bits and 50 bytes are 400.
    EXPECT_EQ(mode->no_of_words * 16, static_cast<size_t>(total_bits));
    for (int round = 0; round < 200; ++round) {
      IlbcBits in{};
      // Values are masked to their width, a 7-bit field to 0..127, because packing drops higher
      // bits and the comparison would then fail.
      for (const Field& f : FieldsOf(&in, *mode)) {
        *f.value = static_cast<int16_t>(random() & ((1u << f.width) - 1));
      }
      // Left uninitialised, so the round trip also depends on PackBits clearing the words.
      uint16_t words[kIlbcMaxFrameWords];
      WebRtcIlbcfix_PackBits(words, &in, *mode);
      IlbcBits out{};
      EXPECT_EQ(in.empty_frame, WebRtcIlbcfix_UnpackBits(words, &out, *mode));
      std::vector<Field> a = FieldsOf(&in, *mode), b = FieldsOf(&out, *mode);
      for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(*a[i].value, *b[i].value) << mode->mode << " " << i;
    }
  }
}

TEST(IlbcBitStreamTest, ClassOneBitsLeadTheFrameInNetworkOrder) {
  // The first LSF index (6 bits, all class 1) opens the payload; the empty-frame
  // bit is the payload's last bit; the start-state samples' class-3 bits (the
  // two low ones) come after every class-1 and class-2 bit.
  for (const IlbcFrameMode* mode : {&kIlbcMode20Ms, &kIlbcMode30Ms}) {
    IlbcBits bits{};
    bits.lsf[0] = 0x3F;
    bits.empty_frame = 1;
    uint16_t words[kIlbcMaxFrameWords], wire[kIlbcMaxFrameWords];
    WebRtcIlbcfix_PackBits(words, &bits, *mode);
    WebRtcIlbcfix_SwapBytes(words, mode->no_of_words, wire);
    uint8_t bytes[2 * kIlbcMaxFrameWords];
    memcpy(bytes, wire, mode->no_of_bytes);
    // Six ones followed by two zero bits of the next parameters: 11111100.
    EXPECT_EQ(0xFC, bytes[0]);
    EXPECT_EQ(0x01, bytes[mode->no_of_bytes - 1]);
    for (size_t i = 1; i + 1 < mode->no_of_bytes; ++i) EXPECT_EQ(0, bytes[i]) << i;

    IlbcBits state{};
    state.idxVec[0] = 4;  // class 2 bit only
    WebRtcIlbcfix_PackBits(words, &state, *mode);
    // Both counts are multiples of 16, so the first class-2 bit is the top bit of word 3 (20 ms)
    // or word 4 (30 ms).
    const size_t class1_bits = mode->mode == 20 ? 48 : 64;
    EXPECT_EQ(0x8000u >> (class1_bits % 16), words[class1_bits / 16]);
  }
}

TEST(IlbcBitStreamTest, FirstSubframeIndicesFoldIntoSevenBits) {
  struct Case {
    int16_t encoder_side;
    int16_t wire;
  };
  // The values sit on both sides of each range limit. 107 and 171 share the wire value 107, and
  // 172 and 235 pass unchanged although they need more than 7 bits.
  const Case cases[] = {{0, 0},     {43, 43},   {107, 107}, {108, 44},  {127, 63},
                        {171, 107}, {172, 172}, {235, 235}, {236, 108}, {255, 127}};
  for (const Case& c : cases) {
    int16_t index[kIlbcMaxCbIndices] = {};
    index[3] = c.encoder_side;
    index[4] = c.encoder_side;
    index[5] = c.encoder_side;
    WebRtcIlbcfix_IndexConvEnc(index);
    EXPECT_EQ(c.encoder_side, index[3]) << "stage 1 is never converted";
    EXPECT_EQ(c.wire, index[4]) << c.encoder_side;
    EXPECT_EQ(c.wire, index[5]) << c.encoder_side;
  }
  // The decoder side: 44..107 and 108..127 unfold, the rest stays.
  const Case decode[] = {{0, 0}, {43, 43}, {108, 44}, {171, 107}, {236, 108}, {255, 127}, {200, 200}};
  // Here wire is the input and encoder_side the expected result. 107 comes back as 171, never as
  // 107.
  for (const Case& c : decode) {
    int16_t index[kIlbcMaxCbIndices] = {};
    index[4] = c.wire;
    WebRtcIlbcfix_IndexConvDec(index);
    EXPECT_EQ(c.encoder_side, index[4]) << c.wire;
  }
}

}  // namespace
