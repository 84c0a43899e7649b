/*
 * Tests the encoder through its public calls and two of its decisions directly. The fixture
 * creates an encoder for each test and feeds its frames to a decoder of the same mode, which shows
 * that they can be decoded but does not compare the sound. The core tests need no encoder: they
 * pass hand-made residuals to the start block and state choices, mainly to pin down how ties are
 * resolved.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_encoder.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_decoder.h"

namespace {

class IlbcEncoderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, WebRtcIlbcfix_EncoderCreate(&encoder_)); }
  // Also runs when SetUp fails; encoder_ is then null, which delete accepts.
  void TearDown() override { EXPECT_EQ(0, WebRtcIlbcfix_EncoderFree(encoder_)); }

  // Encodes `samples` and decodes each frame with a decoder of the mode;
  // expects every frame to decode, its last bit 0.
  void EncodeAndDecode(const std::vector<int16_t>& samples, int frame_ms) {
    const IlbcFrameMode& mode = *IlbcFrameModeFor(frame_ms);
    IlbcDecoder decoder;
    // The decoder is fresh for each signal, while the encoder keeps its state from one call to the
    // next until a test initialises it again.
    WebRtcIlbcfix_DecoderInitMode(&decoder, mode, 0);
    for (size_t at = 0; at + mode.blockl <= samples.size(); at += mode.blockl) {
      // Fits the larger frame, 50 bytes at 30 ms; a 20 ms frame fills 38.
      uint8_t bytes[50];
      ASSERT_EQ(static_cast<int>(mode.no_of_bytes),
                WebRtcIlbcfix_Encode(encoder_, &samples[at], mode.blockl, bytes));
      EXPECT_EQ(0, bytes[mode.no_of_bytes - 1] & 1);
      uint16_t words[kIlbcMaxFrameWords];
      memcpy(words, bytes, mode.no_of_bytes);
      int16_t out[kIlbcMaxBlockLength];
      ASSERT_EQ(0, WebRtcIlbcfix_DecodeImpl(out, words, &decoder, 1));
      EXPECT_EQ(0, decoder.consPLICount) << "frame at " << at << " was not decodable";
    }
  }

  IlbcEncoderInstance* encoder_ = nullptr;
};

TEST_F(IlbcEncoderTest, InitAcceptsOnlyTwentyAndThirtyMilliseconds) {
  for (int16_t ms : {0, 10, 19, 21, 40, 60}) {
    EXPECT_EQ(-1, WebRtcIlbcfix_EncoderInit(encoder_, ms)) << ms;
    // Creation leaves the encoder in 30 ms mode, so 30 here means the refused call changed
    // nothing.
    EXPECT_EQ(30, encoder_->frame.mode) << "unchanged after " << ms;
  }
  EXPECT_EQ(0, WebRtcIlbcfix_EncoderInit(encoder_, 20));
  EXPECT_EQ(20, encoder_->frame.mode);
  EXPECT_EQ(0, WebRtcIlbcfix_EncoderInit(encoder_, 30));
  EXPECT_EQ(30, encoder_->frame.mode);
}

TEST_F(IlbcEncoderTest, SampleCountsGiveWholeFramesOrMinusOne) {
  struct Case {
    int16_t mode;
    size_t samples;
    int bytes;
  };
  // Covers one to three frames per mode, partial frames, none, and four (640 samples at 20 ms).
  // The same 480 samples are three 20 ms frames or two 30 ms ones, hence 114 or 100 bytes.
  const Case cases[] = {{20, 160, 38},  {20, 320, 76},  {20, 480, 114}, {20, 400, -1},
                        {20, 240, -1},  {20, 0, -1},    {20, 640, -1},  {30, 240, 50},
                        {30, 480, 100}, {30, 720, 150}, {30, 160, -1},  {30, 400, -1}};
  std::vector<int16_t> samples(720, 100);
  for (const Case& c : cases) {
    ASSERT_EQ(0, WebRtcIlbcfix_EncoderInit(encoder_, c.mode));
    // The 0xAB fill makes a write by a refused call visible.
    std::vector<uint8_t> out(200, 0xAB);
    EXPECT_EQ(c.bytes, WebRtcIlbcfix_Encode(encoder_, samples.data(), c.samples, out.data()))
        << c.mode << " ms, " << c.samples << " samples";
    if (c.bytes < 0) {
      EXPECT_EQ(0xAB, out[0]) << "nothing written";
    }
  }
}

TEST_F(IlbcEncoderTest, SilenceAndFullScaleSquareWavesGiveValidFrames) {
  for (int ms : {20, 30}) {
    ASSERT_EQ(0, WebRtcIlbcfix_EncoderInit(encoder_, static_cast<int16_t>(ms)));
    // 2400 and 4800 are multiples of both 160 and 240, so no samples are left over in either mode.
    EncodeAndDecode(std::vector<int16_t>(2400, 0), ms);
    for (size_t period : {8, 40, 101}) {
      std::vector<int16_t> square(4800);
      // The sign flips every half period, for example every 4 samples for period 8, between the
      // two extremes of int16_t.
      for (size_t n = 0; n < square.size(); ++n) square[n] = (n / (period / 2)) % 2 ? 32767 : -32768;
      EncodeAndDecode(square, ms);
    }
  }
}

TEST(IlbcEncoderCoreTest, StartBlockIsTheFirstOfEqualWeightedPairs) {
  // 30 ms: pair weights 0.8, 0.9, 1.0, 0.9, 0.8; 20 ms: 0.9, 1.0, 0.9.
  struct Case {
    const IlbcFrameMode* mode;
    std::vector<int> loud_subframes;
    int16_t start;
  };
  const Case cases[] = {
      {&kIlbcMode30Ms, {}, 1},        // all equal (silent): the first
      {&kIlbcMode30Ms, {0}, 1},
      {&kIlbcMode30Ms, {5}, 5},
      {&kIlbcMode30Ms, {1, 4}, 2},    // pairs 2 and 4 tie at weight 0.9: the first
      {&kIlbcMode30Ms, {0, 1, 2, 3, 4, 5}, 3},  // equal energies: the heaviest weight
      {&kIlbcMode20Ms, {0, 1, 2, 3}, 2},
      {&kIlbcMode20Ms, {3}, 3},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> residual(c.mode->blockl, 0);
    // Subframe s belongs to pairs s and s + 1, where these exist: loud subframe 5 of six raises
    // pair 5 alone, while 1 and 4 raise pairs 1, 2, 4 and 5.
    for (int sub : c.loud_subframes) {
      for (size_t n = 0; n < 40; ++n) residual[sub * 40 + n] = n % 2 ? 1000 : -1000;
    }
    EXPECT_EQ(c.start, WebRtcIlbcfix_StartBlock(residual.data(), *c.mode)) << c.mode->mode;
  }
}

TEST(IlbcEncoderCoreTest, StateTakesTheStrictlyStrongerEndOfTheStartBlock) {
  struct Case {
    int first_level;
    int last_level;
    int16_t state_first;
  };
  const Case cases[] = {{100, 100, 0}, {0, 0, 0}, {101, 100, 1}, {100, 101, 0}};
  for (size_t short_len : {57, 58}) {
    for (const Case& c : cases) {
      int16_t block[80];
      // The level changes at sample 40, so with short_len 57 the first window holds 40 samples of
      // the first level and 17 of the last, and the other window the reverse. Levels 101 and 100
      // give 578040 against 573417, enough for a 1.
      for (size_t n = 0; n < 80; ++n) block[n] = static_cast<int16_t>(n < 40 ? c.first_level : c.last_level);
      EXPECT_EQ(c.state_first, WebRtcIlbcfix_StateFirst(block, short_len))
          << c.first_level << " " << c.last_level << " " << short_len;
    }
  }
}

}  // namespace
