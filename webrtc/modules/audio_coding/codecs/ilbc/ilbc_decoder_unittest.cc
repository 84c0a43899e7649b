/*
 * Tests the decoder through its public calls and by looking into its state. Frame() packs fixed
 * parameters into a payload whose start block and empty bit can be spoilt, and the fixture decodes
 * such payloads on one instance that keeps its history between calls. The cases cover the choice
 * of mode, concealment of damaged and lost frames, the enhancer history around a loss, and the
 * reset after a frame that cannot be built. The concealment tests work on a bare IlbcDecoder and
 * call the routines directly, with expected values worked out by hand.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_decoder.h"

#include <string.h>

#include <cstdlib>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_bit_stream.h"

namespace {

// A valid frame of moderate parameters, in network byte order.
std::vector<uint8_t> Frame(const IlbcFrameMode& mode, int16_t start = 2, int16_t empty = 0) {
  // The default start block 2 is valid in both modes, so one set of parameters serves 20 ms and 30
  // ms frames.
  IlbcBits bits{};
  for (int i = 0; i < 6; ++i) bits.lsf[i] = static_cast<int16_t>(10 + 7 * i);
  bits.startIdx = start;
  bits.state_first = 1;
  bits.idxForMax = 35;
  // The state samples have 3 bits each; this runs through 0, 3, 6, 1, 4, 7, 2, 5 and so uses all
  // eight levels.
  for (size_t i = 0; i < kIlbcMaxStateSamples; ++i) bits.idxVec[i] = static_cast<int16_t>(i * 3 % 8);
  for (size_t i = 0; i < kIlbcMaxCbIndices; ++i) {
    bits.cb_index[i] = static_cast<int16_t>(3 * i);
    // Gains come in groups of three stages with 5, 4 and 3 bits: 20 fits only the first stage, 5
    // fits them all.
    bits.gain_index[i] = static_cast<int16_t>(i % 3 == 0 ? 20 : 5);
  }
  bits.empty_frame = empty;
  uint16_t words[kIlbcMaxFrameWords], wire[kIlbcMaxFrameWords];
  WebRtcIlbcfix_PackBits(words, &bits, mode);
  WebRtcIlbcfix_SwapBytes(words, mode.no_of_words, wire);
  // The payload is cut to the mode's own byte count, since the length is what tells the decoder
  // which mode it has.
  std::vector<uint8_t> bytes(mode.no_of_bytes);
  memcpy(bytes.data(), wire, bytes.size());
  return bytes;
}

std::vector<uint8_t> Frames(const IlbcFrameMode& mode, int count) {
  std::vector<uint8_t> all;
  for (int i = 0; i < count; ++i) {
    const std::vector<uint8_t> one = Frame(mode);
    all.insert(all.end(), one.begin(), one.end());
  }
  return all;
}

// Owns one decoder per test. It starts in 30 ms mode with the enhancer on, and tests that need
// another start call WebRtcIlbcfix_DecoderInitMode again.
class IlbcDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, WebRtcIlbcfix_DecoderCreate(&decoder_));
    WebRtcIlbcfix_DecoderInit30Ms(decoder_);
  }
  void TearDown() override { EXPECT_EQ(0, WebRtcIlbcfix_DecoderFree(decoder_)); }

  int Decode(const std::vector<uint8_t>& payload) {
    // Cleared before the call, so that a 1 afterwards shows that this call wrote it.
    speech_type_ = 0;
    return WebRtcIlbcfix_Decode(decoder_, payload.data(), payload.size(), out_, &speech_type_);
  }

  IlbcDecoder* decoder_ = nullptr;
  // Room for the longest payload, three frames of 30 ms or 720 samples.
  int16_t out_[3 * kIlbcMaxBlockLength];
  int16_t speech_type_ = 0;
};

TEST_F(IlbcDecoderTest, PayloadLengthChoosesTheModeOrIsRefused) {
  struct Case {
    const IlbcFrameMode* mode;
    int frames;
    int samples;
    int16_t mode_after;
  };
  // The cases run on one decoder without a reset, so the list also switches from 30 ms to 20 ms
  // and back by payload length alone.
  const Case cases[] = {{&kIlbcMode30Ms, 1, 240, 30}, {&kIlbcMode20Ms, 1, 160, 20},
                        {&kIlbcMode20Ms, 2, 320, 20}, {&kIlbcMode20Ms, 3, 480, 20},
                        {&kIlbcMode30Ms, 2, 480, 30}, {&kIlbcMode30Ms, 3, 720, 30}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.samples, Decode(Frames(*c.mode, c.frames))) << c.mode->mode << " x" << c.frames;
    EXPECT_EQ(1, speech_type_);
    EXPECT_EQ(c.mode_after, decoder_->frame.mode);
  }
  // Lengths of neither mode fail and leave the decoder as it was.
  for (size_t length : {0, 1, 37, 40, 49, 152, 200}) {
    // 37 and 49 are one byte short of a frame, while 152 and 200 are four whole frames, one more
    // than a payload may hold.
    IlbcDecoder before;
    memcpy(&before, decoder_, sizeof(before));
    std::vector<uint8_t> payload(length, 0x55);
    EXPECT_EQ(-1, Decode(payload)) << length;
    EXPECT_EQ(0, memcmp(&before, decoder_, sizeof(before))) << length;
  }
}

TEST_F(IlbcDecoderTest, DamagedFramesAreConcealedAtFullLength) {
  struct Case {
    const IlbcFrameMode* mode;
    int16_t start;
    int16_t empty;
  };
  // Start blocks 3 and 2 are valid in their modes, so in those two cases the empty bit alone marks
  // the damage.
  const Case cases[] = {{&kIlbcMode20Ms, 0, 0}, {&kIlbcMode20Ms, 3, 1}, {&kIlbcMode30Ms, 0, 0},
                        {&kIlbcMode30Ms, 6, 0}, {&kIlbcMode30Ms, 7, 0}, {&kIlbcMode30Ms, 2, 1}};
  for (const Case& c : cases) {
    WebRtcIlbcfix_DecoderInitMode(decoder_, *c.mode, 1);
    // A good frame first gives the concealment a real residual to extend and shows that the loss
    // counter starts from 0.
    ASSERT_EQ(static_cast<int>(c.mode->blockl), Decode(Frame(*c.mode)));
    ASSERT_EQ(0, decoder_->consPLICount);
    EXPECT_EQ(static_cast<int>(c.mode->blockl), Decode(Frame(*c.mode, c.start, c.empty)))
        << c.mode->mode << " start " << c.start;
    EXPECT_EQ(1, speech_type_);
    EXPECT_EQ(1, decoder_->consPLICount);
    EXPECT_EQ(1, decoder_->prev_enh_pl);
  }
  // The start block 4 exists only in 30 ms frames.
  WebRtcIlbcfix_DecoderInitMode(decoder_, kIlbcMode20Ms, 1);
  Decode(Frame(kIlbcMode20Ms, 4));
  EXPECT_EQ(1, decoder_->consPLICount);
  WebRtcIlbcfix_DecoderInitMode(decoder_, kIlbcMode30Ms, 1);
  Decode(Frame(kIlbcMode30Ms, 4));
  EXPECT_EQ(0, decoder_->consPLICount);
}

TEST_F(IlbcDecoderTest, DamagedFirstFrameIsSilentAndAdvancesTheNoiseSeed) {
  for (const IlbcFrameMode* mode : {&kIlbcMode20Ms, &kIlbcMode30Ms}) {
    WebRtcIlbcfix_DecoderInitMode(decoder_, *mode, 1);
    // The generator is repeated here on its own: one step per sample, so 160 or 240 steps from the
    // initial seed.
    uint16_t seed = 777;
    for (size_t i = 0; i < mode->blockl; ++i) seed = static_cast<uint16_t>(seed * 31821u + 13849u);
    ASSERT_EQ(static_cast<int>(mode->blockl), Decode(Frame(*mode, 0)));
    // After a reset the stored residual is all zero, so pitch and noise are both zero and every
    // later stage passes the silence on.
    for (size_t i = 0; i < mode->blockl; ++i) ASSERT_EQ(0, out_[i]) << i;
    EXPECT_EQ(static_cast<int16_t>(seed), decoder_->seed);
  }
}

TEST_F(IlbcDecoderTest, ConsecutiveConcealmentKeepsTheFirstLagAndPeriodicity) {
  WebRtcIlbcfix_DecoderInitMode(decoder_, kIlbcMode30Ms, 0);
  // Several good frames fill the history, so that the lag search has a signal to work on.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(240, Decode(Frame(kIlbcMode30Ms)));
  int16_t out[kIlbcMaxBlockLength];
  // With data_present 0 the words are never read, so a null pointer is enough.
  ASSERT_EQ(0, WebRtcIlbcfix_DecodeImpl(out, nullptr, decoder_, 0));
  const size_t lag = decoder_->prevLag;
  const int16_t per = decoder_->per;
  // The loss above counted as the first, hence the start at 2. Lag and per must stay put although
  // prevResidual changes with every concealed frame.
  for (int i = 2; i <= 10; ++i) {
    ASSERT_EQ(0, WebRtcIlbcfix_DecodeImpl(out, nullptr, decoder_, 0));
    EXPECT_EQ(lag, decoder_->prevLag);
    EXPECT_EQ(per, decoder_->per);
    EXPECT_EQ(i, decoder_->consPLICount);
  }
  // A good frame ends the run.
  ASSERT_EQ(240, Decode(Frame(kIlbcMode30Ms)));
  EXPECT_EQ(0, decoder_->consPLICount);
  EXPECT_EQ(0, decoder_->prevPLI);
}

TEST_F(IlbcDecoderTest, GoodFrameAfterAConcealedOneCrossFadesTheHistoryBeforeIt) {
  // Two decoders with the same past, one told the last frame was concealed:
  // the history before the new frame is the same except for the last 80
  // samples (40 in 20 ms), which fade from the concealed residual into the
  // prediction from the new frame.
  for (const IlbcFrameMode* mode : {&kIlbcMode20Ms, &kIlbcMode30Ms}) {
    WebRtcIlbcfix_DecoderInitMode(decoder_, *mode, 1);
    int16_t out[kIlbcMaxBlockLength];
    for (int i = 0; i < 5; ++i) ASSERT_EQ(static_cast<int>(mode->blockl), Decode(Frame(*mode)));
    ASSERT_EQ(0, WebRtcIlbcfix_DecodeImpl(out, nullptr, decoder_, 0));
    ASSERT_EQ(1, decoder_->prev_enh_pl);
    IlbcDecoder unfaded;
    // Copied before the good frame is decoded, so the two decoders differ in prev_enh_pl alone.
    memcpy(&unfaded, decoder_, sizeof(unfaded));
    unfaded.prev_enh_pl = 0;
    const std::vector<uint8_t> good = Frame(*mode);
    int16_t speech_type = 0;
    ASSERT_EQ(static_cast<int>(mode->blockl),
              WebRtcIlbcfix_Decode(decoder_, good.data(), good.size(), out, &speech_type));
    ASSERT_EQ(static_cast<int>(mode->blockl),
              WebRtcIlbcfix_Decode(&unfaded, good.data(), good.size(), out, &speech_type));
    const size_t n = mode->mode == 20 ? 40 : 80;
    // The new frame fills the end of the buffer and the faded part lies just before it: 640 - 160
    // - 40 = 440 in 20 ms, 640 - 240 - 80 = 320 in 30 ms.
    const size_t stretch = kIlbcEnhancerBufferLength - mode->blockl - n;
    for (size_t i = 0; i < stretch; ++i) ASSERT_EQ(unfaded.enh_buf[i], decoder_->enh_buf[i]) << i;
    int differing = 0;
    for (size_t i = stretch; i < stretch + n; ++i) differing += unfaded.enh_buf[i] != decoder_->enh_buf[i];
    // Some faded samples may round to the same value, so more than half must differ, not all.
    EXPECT_GT(differing, static_cast<int>(n) / 2) << mode->mode;
    // The first faded sample keeps the history's weight n x step (Q14; step
    // 400 in 20 ms, 202 in 30 ms): the prediction moves it by at most the rest.
    const int history_weight = static_cast<int>(n) * (mode->mode == 20 ? 400 : 202);
    EXPECT_NEAR(unfaded.enh_buf[stretch], decoder_->enh_buf[stretch],
                1 + (16384 - history_weight) * 32768 / 16384 + std::abs(unfaded.enh_buf[stretch]) * (16384 - history_weight) / 16384)
        << mode->mode;
  }
}

TEST(IlbcConcealmentTest, PeriodicResidualRepeatsAtFullGainThenAtNineTenths) {
  // A residual of period 100 found at the last lag: full periodicity, so the
  // concealment repeats it with the pitch factor 1 and no noise; the first
  // 30 ms frame at gain 1, the next ones at 0.9 (x 0.95 from sample 80, x 0.9
  // from 160).
  IlbcDecoder decoder;
  WebRtcIlbcfix_DecoderInitMode(&decoder, kIlbcMode30Ms, 0);
  for (size_t n = 0; n < 240; ++n) {
    // Each period rises from 8000 to 9960 over 50 samples and then stays at -6000 for 50.
    decoder.prevResidual[n] = static_cast<int16_t>(n % 100 < 50 ? 8000 + 40 * (n % 100) : -6000);
  }
  // Centres the search on lags 97 to 103. A lag of 100 is long enough not to be doubled.
  decoder.last_lag = 100;
  int16_t residual[240], filter[kIlbcLpcLength];
  for (int frame = 1; frame <= 10; ++frame) {
    int16_t before[240];
    // WebRtcIlbcfix_ConcealFrame overwrites prevResidual with its output, so the input is saved
    // for the comparison.
    memcpy(before, decoder.prevResidual, sizeof(before));
    WebRtcIlbcfix_ConcealFrame(&decoder, residual, filter);
    ASSERT_EQ(100u, decoder.prevLag);
    // At lag 100 the correlation equals both energies, so per is capped at 32767 and the noise
    // gets the weight 0.
    ASSERT_EQ(32767, WebRtcIlbcfix_PitchFactor(decoder.per));
    const int32_t gain = frame == 1 ? 32767 : 29491;
    for (size_t i = 0; i < 240; ++i) {
      // The first 100 samples come from the end of the previous block, 240 - 100 + i; later ones
      // repeat this frame's own output, gains included.
      const int32_t pitch = i < 100 ? before[140 + i] : residual[i - 100];
      const int32_t factor = i < 80 ? gain : (gain * (i < 160 ? 31130 : 29491)) >> 15;
      ASSERT_EQ(((pitch * 32767 + 16384) >> 15) * factor >> 15, residual[i]) << frame << " " << i;
    }
  }
}

TEST(IlbcConcealmentTest, PitchFactorFollowsItsPiecewiseLine) {
  struct Case {
    int16_t per;
    int16_t factor;
  };
  // 839 and 840 lie on either side of the lower limit, where the second gives 13. 7868 is still
  // computed and capped, while 7869 takes the early return.
  const Case cases[] = {{0, 0},        {839, 0},     {840, (26667 * 1) >> 11},
                        {1343, 5462},  {2048, 10922}, {5849, 27306},
                        {7868, 32767}, {7869, 32767}, {32767, 32767}};
  for (const Case& c : cases) EXPECT_EQ(c.factor, WebRtcIlbcfix_PitchFactor(c.per)) << c.per;
}

TEST_F(IlbcDecoderTest, NetEqPlcLeavesConcealmentOutsideAndRestartsTheEnhancerHistory) {
  ASSERT_EQ(240, Decode(Frame(kIlbcMode30Ms)));
  // A known nonzero sample makes sure that the check for zeros below cannot pass by accident.
  decoder_->enh_buf[10] = 1234;
  int16_t unused[240] = {};
  EXPECT_EQ(0u, WebRtcIlbcfix_NetEqPlc(decoder_, unused, 1));
  EXPECT_EQ(2, decoder_->prev_enh_pl);
  for (size_t i = 0; i < kIlbcEnhancerBufferLength; ++i) ASSERT_EQ(0, decoder_->enh_buf[i]);
  // The call returns 0 samples and must leave the output buffer alone.
  for (int16_t v : unused) ASSERT_EQ(0, v);
  EXPECT_EQ(240, Decode(Frame(kIlbcMode30Ms)));
  EXPECT_EQ(0, decoder_->prev_enh_pl);
}

TEST_F(IlbcDecoderTest, FrameThatCannotBeBuiltFailsAndResetsTheDecoder) {
  // The 23-sample block of a 20 ms frame has 126 vectors; its 7-bit index can name 127.
  WebRtcIlbcfix_DecoderInitMode(decoder_, kIlbcMode20Ms, 1);
  // Decoding a good frame first moves the state away from its initial values, so the final
  // comparison shows a real reset.
  ASSERT_EQ(160, Decode(Frame(kIlbcMode20Ms)));
  std::vector<uint8_t> bad = Frame(kIlbcMode20Ms);
  IlbcBits bits{};
  uint16_t words[kIlbcMaxFrameWords], host[kIlbcMaxFrameWords];
  memcpy(words, bad.data(), bad.size());
  WebRtcIlbcfix_SwapBytes(words, kIlbcMode20Ms.no_of_words, host);
  WebRtcIlbcfix_UnpackBits(host, &bits, kIlbcMode20Ms);
  // Valid indices end at 125, yet 127 still fits in the 7 bits and survives packing.
  bits.cb_index[0] = 127;
  WebRtcIlbcfix_PackBits(host, &bits, kIlbcMode20Ms);
  WebRtcIlbcfix_SwapBytes(host, kIlbcMode20Ms.no_of_words, words);
  memcpy(bad.data(), words, bad.size());
  // The good frame comes first, so the call must fail even though part of the payload decodes.
  const std::vector<uint8_t> two = [&] {
    std::vector<uint8_t> p = Frame(kIlbcMode20Ms);
    p.insert(p.end(), bad.begin(), bad.end());
    return p;
  }();
  EXPECT_EQ(-1, Decode(two));
  IlbcDecoder fresh;
  WebRtcIlbcfix_DecoderInitMode(&fresh, kIlbcMode20Ms, 1);
  // The reset keeps the mode and the enhancer setting, so the state must equal a fresh 20 ms
  // decoder with the enhancer on.
  EXPECT_EQ(0, memcmp(&fresh, decoder_, sizeof(fresh)));
}

}  // namespace
