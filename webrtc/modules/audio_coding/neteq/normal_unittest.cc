// Normal playout after expansion, after comfort noise and otherwise; and
// comfort-noise playout with its fade into the history.
#include "webrtc/modules/audio_coding/neteq/normal.h"

#include <cmath>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/neteq/comfort_noise.h"

namespace webrtc {
namespace {

std::vector<int16_t> Tone(int fs, double hz, double amplitude, size_t length) {
  std::vector<int16_t> x(length);
  for (size_t i = 0; i < length; ++i)
    x[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / fs)));
  return x;
}

// A sync buffer with a tone history and one expansion played.
struct NormalFixture {
  explicit NormalFixture(int fs_hz, size_t channels = 1)
      : fs(fs_hz),
        db(CreateAudioDecoderFactory()),
        bgn(channels),
        sync(channels, 360 * fs_hz / 1000),
        expand(&bgn, &sync, &random, &stats, fs_hz, channels),
        normal(fs_hz, &db, bgn, &expand) {
    // The tone fills the whole sync buffer, so the expansion has a full periodic history to work
    // from. The background noise is never updated and keeps its initial energy.
    const std::vector<int16_t> tone = Tone(fs, 300, 8000, sync.Size());
    AudioMultiVector history(channels);
    std::vector<int16_t> interleaved;
    for (int16_t v : tone)
      for (size_t c = 0; c < channels; ++c)
        interleaved.push_back(v);
    history.PushBackInterleaved(interleaved.data(), interleaved.size());
    sync.PushBack(history);
    AudioMultiVector out(channels);
    // Puts Expand inside a concealment period, the state that kModeExpand stands for in the tests
    // below.
    expand.Process(&out);
    sync.PushBack(out);
  }
  // Members are built in this order: expand points to bgn, sync, random and stats, and normal to
  // db, bgn and expand, so the users have to come last.
  int fs;
  DecoderDatabase db;
  BackgroundNoise bgn;
  SyncBuffer sync;
  RandomVector random;
  StatisticsCalculator stats;
  Expand expand;
  Normal normal;
};

TEST(NormalTest, RefusesEmptyAndPartialFrames) {
  NormalFixture f(16000, 2);
  AudioMultiVector out(2);
  const int16_t samples[4] = {1, 2, 3, 4};
  int16_t mute[2] = {16384, 16384};
  // Filled beforehand so that the refusal below can be seen to clear it.
  out.PushBackInterleaved(samples, 4);
  // Three samples are one and a half stereo frames.
  EXPECT_EQ(0, f.normal.Process(samples, 3, kModeNormal, mute, &out));
  EXPECT_EQ(0u, out.Size());
  EXPECT_EQ(0, f.normal.Process(samples, 0, kModeNormal, mute, &out));
  // The return value counts interleaved samples (4), while Size() counts samples per channel (2).
  EXPECT_EQ(4, f.normal.Process(samples, 4, kModeNormal, mute, &out));
  EXPECT_EQ(2u, out.Size());
}

TEST(NormalTest, CrossFadesFromTheExpansionOverOneMillisecond) {
  // New audio of zeros after an expansion: the first samples are the
  // expansion weighted by (16384 - w) with w rising by the window slope.
  struct Case {
    int fs;
    size_t window;
    int slope;
  };
  // The window is 1 ms and the slope 16384 / window, which truncates to 341 for 48 samples.
  for (const Case& c : {Case{8000, 8, 2048}, Case{16000, 16, 1024}, Case{48000, 48, 341}}) {
    SCOPED_TRACE(c.fs);
    NormalFixture f(c.fs);
    // Both fixtures go through the same steps from the same start, so their next expansions match
    // sample for sample.
    NormalFixture reference(c.fs);
    // The expansion Normal will blend, produced the same way on a twin.
    reference.expand.SetParametersForNormalAfterExpand();
    AudioMultiVector expanded(1);
    reference.expand.Process(&expanded);

    // With silent input the new audio adds nothing to the blend, whatever its gain, and only the
    // weighted expansion remains.
    const std::vector<int16_t> zeros(static_cast<size_t>(c.fs / 100), 0);
    int16_t mute = 16384;
    AudioMultiVector out(1);
    EXPECT_EQ(static_cast<int>(zeros.size()),
              f.normal.Process(zeros.data(), zeros.size(), kModeExpand, &mute, &out));
    ASSERT_EQ(zeros.size(), out.Size());
    for (size_t i = 0; i < c.window; ++i) {
      const int w = c.slope * static_cast<int>(i + 1);
      EXPECT_EQ(((16384 - w) * expanded[0][i] + 8192) >> 14, out[0][i]) << i;
    }
    // Past the window nothing of the expansion may be left.
    for (size_t i = c.window; i < out.Size(); ++i)
      EXPECT_EQ(0, out[0][i]);
    // The period is over: the next loss analyses afresh.
    EXPECT_EQ(0u, f.expand.max_lag());
  }
}

TEST(NormalTest, AudioAboveTheNoiseStartsAtTheNoiseLevelAndRampsUp) {
  // After a fully muted expansion (caller's factor 0), new audio louder than
  // the noise energy (2500 before any estimate) starts at
  // sqrt(2500 / energy) and rises by 64 / fs_mult per sample; audio at or
  // under the noise starts at full level.
  for (int fs : {8000, 32000}) {
    SCOPED_TRACE(fs);
    const int fs_mult = fs / 8000;
    // 10 ms. The ramp adds 80 * 64 = 5120 at 8000 Hz and 320 * 16 = 5120 at 32000 Hz, so both
    // rates end at about the same gain.
    const size_t n = static_cast<size_t>(fs / 100);
    {
      NormalFixture f(fs);
      const std::vector<int16_t> loud(n, 1000);
      int16_t mute = 0;
      AudioMultiVector out(1);
      f.normal.Process(loud.data(), n, kModeExpand, &mute, &out);
      // About 819. The integer steps in Normal give 809, which the tolerance of 30 below allows
      // for.
      const double start = 16384 * std::sqrt(2500.0 / (1000.0 * 1000.0));
      // The factor comes back as the ramp left it, ready for the next block.
      EXPECT_NEAR(start + n * (64 / fs_mult), mute, 30);
      // Past the cross-fade the samples follow the ramp.
      const double gain = start + (n - 1) * (64 / fs_mult);
      // The gain rises after each sample, so the last one has seen n - 1 steps. At 8000 Hz that is
      // a gain of about 5875 and a sample near 359.
      EXPECT_NEAR(gain * 1000 / 16384, out[0][n - 1], 3);
    }
    {
      NormalFixture f(fs);
      // The mean square is 400, below the noise energy of 2500, so the factor jumps straight to
      // unity.
      const std::vector<int16_t> quiet(n, 20);
      int16_t mute = 0;
      AudioMultiVector out(1);
      f.normal.Process(quiet.data(), n, kModeExpand, &mute, &out);
      EXPECT_EQ(16384, mute);
      EXPECT_EQ(20, out[0][n - 1]);
    }
  }
}

TEST(NormalTest, FinishesAPendingRampInOtherModes) {
  NormalFixture f(8000, 2);
  std::vector<int16_t> input(160, 1000);  // 80 stereo frames.
  int16_t mute[2] = {0, 8192};
  AudioMultiVector out(2);
  f.normal.Process(input.data(), input.size(), kModeNormal, mute, &out);
  // Each channel follows its own factor: the first starts at 0, the second at one half.
  EXPECT_EQ(0, out[0][0]);
  EXPECT_EQ(500, out[1][0]);
  // One step later the gain is 64, which turns 1000 into 4 after rounding.
  EXPECT_EQ((64 * 1000 + 8192) >> 14, out[0][1]);
  EXPECT_EQ(80 * 64, mute[0]);
  // 8192 + 5120 = 13312, still short of unity, so a further block would go on ramping.
  EXPECT_EQ(std::min(16384, 8192 + 80 * 64), mute[1]);
  // Nothing pending: the input passes unchanged.
  int16_t full[2] = {16384, 16384};
  AudioMultiVector out2(2);
  // Merge shares the branch for other modes, where a factor of unity skips the ramp.
  f.normal.Process(input.data(), input.size(), kModeMerge, full, &out2);
  EXPECT_EQ(1000, out2[1][79]);
}

TEST(NormalTest, AfterComfortNoiseCrossFadesFromTheNoise) {
  // Without an active generator the first 8·fs_mult output samples stand in
  // for the noise: a constant then fades into itself.
  NormalFixture f(48000);
  const std::vector<int16_t> input(480, 3000);
  // A low starting gain shows that this mode jumps to unity instead of ramping.
  int16_t mute = 100;
  AudioMultiVector out(1);
  f.normal.Process(input.data(), input.size(), kModeRfc3389Cng, &mute, &out);
  EXPECT_EQ(16384, mute);
  // The two weights add up to 16384 at each sample, so equal inputs must come out as 3000.
  for (size_t i = 0; i < 48; ++i)
    EXPECT_EQ((341 * static_cast<int>(i + 1) * 3000 +
               (16384 - 341 * static_cast<int>(i + 1)) * 3000 + 8192) >> 14,
              out[0][i]);
}

struct CngFixture {
  explicit CngFixture(int fs_hz)
      : db(CreateAudioDecoderFactory()), sync(1, 100), cn(fs_hz, &db, &sync) {
    // 100 samples fill the sync buffer, whose tail the comfort noise blends into.
    const std::vector<int16_t> tone = Tone(fs_hz, 300, 8000, 100);
    AudioMultiVector history(1);
    history.PushBackInterleaved(tone.data(), tone.size());
    sync.PushBack(history);
  }
  // Returns a copy, so a snapshot stays valid when the buffer is changed later.
  std::vector<int16_t> History() {
    std::vector<int16_t> h(sync.Size());
    sync[0].CopyTo(h.size(), 0, h.data());
    return h;
  }
  // cn is given pointers to db and sync and so must be declared after them.
  DecoderDatabase db;
  SyncBuffer sync;
  ComfortNoise cn;
};

// Builds an RFC 3389 payload: the noise level first, then three bytes of spectral coefficients.
NetEqPacket Sid(uint8_t payload_type, uint8_t level) {
  NetEqPacket packet;
  packet.payload_type = payload_type;
  const uint8_t sid[] = {level, 60, 70, 80};
  packet.payload.SetData(sid, sizeof(sid));
  return packet;
}

TEST(ComfortNoiseTest, RefusesStereoAndUnknownTypes) {
  CngFixture f(8000);
  AudioMultiVector stereo(2);
  stereo.PushBackInterleaved(std::vector<int16_t>(4, 9).data(), 4);
  // The refusal comes before the output is touched, so the samples put in above survive.
  EXPECT_EQ(ComfortNoise::kMultiChannelNotSupported, f.cn.Generate(80, &stereo));
  EXPECT_EQ(2u, stereo.Size());
  EXPECT_EQ(9, stereo[1][1]);

  kiv_test::CapturingLogSink log;
  AudioMultiVector mono(1);
  EXPECT_EQ(ComfortNoise::kUnknownPayloadType, f.cn.Generate(80, &mono));
  // The 80 samples asked for plus 5 of overlap: on this error the output keeps its extended size.
  EXPECT_EQ(85u, mono.Size());
  EXPECT_TRUE(log.Contains("Unknwown payload type"));
  EXPECT_EQ(ComfortNoise::kUnknownPayloadType, f.cn.UpdateParameters(Sid(13, 40)));
  // Neither failure came from the decoder itself, so no internal code is stored.
  EXPECT_EQ(0, f.cn.internal_error_code());
}

TEST(ComfortNoiseTest, TheFirstCallOfAPeriodBlendsIntoTheHistory) {
  CngFixture f(8000);
  // The payload type must be registered before the SID update, which fails for an unknown type as
  // the test above shows.
  ASSERT_EQ(0, f.db.RegisterPayload(13, AudioSdpFormat("cn", 8000, 1)));
  ASSERT_EQ(ComfortNoise::kOK, f.cn.UpdateParameters(Sid(13, 40)));
  const std::vector<int16_t> before = f.History();
  AudioMultiVector out(1);
  ASSERT_EQ(ComfortNoise::kOK, f.cn.Generate(80, &out));
  // The 5 overlap samples go into the history and are not returned, so the caller gets exactly
  // what it asked for.
  EXPECT_EQ(80u, out.Size());
  const std::vector<int16_t> after = f.History();
  // Only the last 5 samples of the history may change.
  EXPECT_EQ(std::vector<int16_t>(before.begin(), before.end() - 5),
            std::vector<int16_t>(after.begin(), after.end() - 5));
  EXPECT_NE(std::vector<int16_t>(before.end() - 5, before.end()),
            std::vector<int16_t>(after.end() - 5, after.end()));
  AudioMultiVector second(1);
  ASSERT_EQ(ComfortNoise::kOK, f.cn.Generate(80, &second));
  EXPECT_EQ(80u, second.Size());
  // Within a period the noise simply continues, so the history stays as the first call left it.
  EXPECT_EQ(after, f.History());
  // Reset starts a new period, and the next call blends into the history again.
  f.cn.Reset();
  AudioMultiVector third(1);
  ASSERT_EQ(ComfortNoise::kOK, f.cn.Generate(80, &third));
  EXPECT_NE(after, f.History());
}

TEST(ComfortNoiseTest, NoiseLevelFollowsTheSidLevel) {
  // RFC 3389 levels are -dBov: 20 more is 20 dB quieter.
  double rms[2];
  // The louder level comes first, so the difference checked at the end is positive.
  const uint8_t levels[2] = {30, 50};
  for (int k = 0; k < 2; ++k) {
    // A fresh fixture for each level keeps generator state from carrying over.
    CngFixture f(16000);
    ASSERT_EQ(0, f.db.RegisterPayload(13, AudioSdpFormat("cn", 16000, 1)));
    ASSERT_EQ(ComfortNoise::kOK, f.cn.UpdateParameters(Sid(13, levels[k])));
    std::vector<int16_t> noise;
    for (int call = 0; call < 50; ++call) {
      AudioMultiVector out(1);
      ASSERT_EQ(ComfortNoise::kOK, f.cn.Generate(160, &out));
      // Leaves out the first 20 calls, 200 ms at 160 samples each, so that the start of the noise
      // doesn't affect the measured level.
      if (call >= 20)
        for (size_t i = 0; i < out.Size(); ++i)
          noise.push_back(out[0][i]);
    }
    rms[k] = kiv_test::RmsDbfs(noise.data(), noise.size());
  }
  EXPECT_NEAR(20.0, rms[0] - rms[1], 3.0);
}

}  // namespace
}  // namespace webrtc
