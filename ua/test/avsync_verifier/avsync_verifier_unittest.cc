/*
 * Checks the verifier that pairs colour marks in the video with tones in the audio and reports the
 * time between them. Code and Sine build the inputs for its three steps: reading a colour, finding
 * a tone's lag, and matching the two reports. Offsets and examined lags show only in the log, so
 * some tests capture it and count exact texts. The last test covers the command-line flags.
 */
#include "ua/test/avsync_verifier/avsync_verifier.h"

#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_field_trials.h"
#include "ua/test/avsync_verifier/avsync_test_flags.h"
#include "webrtc/rtc_base/flags.h"

namespace {

// Packs a code as the log prints it: Code(200, 128, 0) is 200 * 65536 + 128 * 256 = 13139968.
int32_t Code(int y, int u, int v) { return y << 16 | u << 8 | v; }

// A period is rate / frequency samples, so 300 Hz at 48000 repeats every 160; the peak of 10000
// fits int16_t.
std::vector<int16_t> Sine(double frequency, int rate, size_t count) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i)
    samples[i] =
        static_cast<int16_t>(std::lround(10000 * std::sin(2 * M_PI * frequency * i / rate)));
  return samples;
}

TEST(AvsyncVerifierTest, TheTrialTurnsItOnOnlyForEnabledGroups) {
  struct Case {
    const char* trials;
    bool enabled;
  };
  // In these cases the group may carry a suffix after Enabled, but its letter case has to match.
  const Case cases[] = {{"", false},
                        {"Avsync-Verifier/Enabled/", true},
                        {"Avsync-Verifier/Enabled-120/", true},
                        {"Avsync-Verifier/Disabled/", false},
                        {"Avsync-Verifier/enabled/", false},
                        {"Other/Enabled/", false}};
  for (const Case& c : cases) {
    kiv_test::ScopedFieldTrials trials(c.trials);
    EXPECT_EQ(c.enabled, IsAvsyncVerifierEnabled()) << c.trials;
  }
}

TEST(AvsyncVerifierTest, ColourMarksQuantiseEachPlane) {
  struct Case {
    uint8_t y, u, v;
    int32_t code;
  };
  // Luma goes to the nearest multiple of 50: 24 gives 0, 25 and 74 give 50, 75 gives 100. Chroma
  // gives 128 from 64 to 191 and 0 on either side, so 63 and 192 both give 0.
  const Case cases[] = {{24, 63, 192, Code(0, 0, 0)},     {25, 64, 191, Code(50, 128, 128)},
                        {254, 192, 0, Code(250, 0, 0)},   {200, 128, 10, Code(200, 128, 0)},
                        {74, 255, 127, Code(50, 0, 128)}, {75, 0, 64, Code(100, 0, 128)}};
  for (const Case& c : cases) {
    // The mark sits at stride / 2 of the first row; the rest of the row differs.
    std::vector<uint8_t> y(40, 1), u(20, 1), v(20, 1);
    y[20] = c.y;
    u[10] = c.u;
    v[10] = c.v;
    EXPECT_EQ(c.code, YuvColorCode(y.data(), 40, u.data(), 20, v.data(), 20)) << int{c.y};
  }
}

TEST(AvsyncVerifierTest, PairsAVideoAndAnAudioReport) {
  kiv_test::CapturingLogSink log;
  AvsyncVerifier verifier;
  verifier.OnYuvColorPicked(Code(200, 128, 0), 1000);
  EXPECT_EQ(1u, verifier.pending_video());
  // The offset is audio time minus video time, 1040 - 1000 = 40, and the match uses up the waiting
  // mark.
  verifier.OnBaseFrequencyTracked(350, 1040);
  EXPECT_EQ(1, log.Count("OnBaseFrequencyTracked offset 40 c 13139968 bf 350"));
  EXPECT_EQ(0u, verifier.pending_video());
  EXPECT_EQ(0u, verifier.pending_audio());

  // The mirror order; a repeated report replaces the time of the first.
  verifier.OnBaseFrequencyTracked(210, 500);
  verifier.OnBaseFrequencyTracked(210, 600);
  EXPECT_EQ(1u, verifier.pending_audio());
  // 600 - 720 = -120; the first time, 500, would have given -220.
  verifier.OnYuvColorPicked(Code(50, 0, 0), 720);
  EXPECT_EQ(1, log.Count("OnYuvColorPicked offset -120 c 3276800 bf 210"));
  EXPECT_EQ(0u, verifier.pending_audio());

  // Codes and frequencies outside the pairs are ignored.
  verifier.OnYuvColorPicked(Code(0, 0, 0), 1);
  // 64 is not a quantised chroma value, 215 falls between two pairs, and 410 lies past the last
  // pair at 400.
  verifier.OnYuvColorPicked(Code(50, 64, 0), 1);
  verifier.OnBaseFrequencyTracked(215, 1);
  verifier.OnBaseFrequencyTracked(410, 1);
  EXPECT_EQ(0u, verifier.pending_video());
  EXPECT_EQ(0u, verifier.pending_audio());
}

TEST(AvsyncVerifierTest, PendingMarksStayWithinThePairs) {
  AvsyncVerifier verifier;
  for (int round = 0; round < 3; ++round) {
    for (int n = 0; n < AvsyncVerifier::kPairs; ++n) {
      // n / 4 picks the luma step and the two low bits the chroma: n = 14 gives 200, 128, 0, the
      // partner of 210 + 10 * 14 = 350 Hz.
      verifier.OnYuvColorPicked(Code(50 * (n / 4 + 1), (n & 2) ? 128 : 0, (n & 1) ? 128 : 0),
                                round * 100 + n);
    }
  }
  EXPECT_EQ(20u, verifier.pending_video());
  for (int f = 200; f <= 420; f += 5) verifier.OnBaseFrequencyTracked(f, 0);
  // Every pair frequency met its video mark; the others were ignored.
  EXPECT_EQ(0u, verifier.pending_video());
  EXPECT_EQ(0u, verifier.pending_audio());
}

TEST(AvsyncVerifierTest, TracksEachPairsFrequency) {
  for (int rate : {16000, 48000}) {
    for (int n = 0; n < AvsyncVerifier::kPairs; ++n) {
      const int frequency = 210 + 10 * n;
      const std::vector<int16_t> block = Sine(frequency, rate, rate / 100 * 2);
      int bound = static_cast<int>(block.size());
      // Lags are whole samples, so the result is rounded to tens: 370 Hz at 16000 has a period of
      // 43.2, and lag 43 gives 372, then 370.
      EXPECT_EQ(frequency,
                AvsyncVerifier::TrackAudioBaseFrequency(block.data(), block.size(), rate, &bound))
          << rate;
    }
  }
}

TEST(AvsyncVerifierTest, The300HzBoundaries) {
  const std::vector<int16_t> sine = Sine(300, 48000, 400);
  // The bound is exclusive, so 161 is the smallest that lets the 160-sample period be tried; the
  // chosen lag is written back.
  int bound = 161;
  EXPECT_EQ(300, AvsyncVerifier::TrackAudioBaseFrequency(sine.data(), 322, 48000, &bound));
  EXPECT_EQ(160, bound);
  // With the bound at 160 the lag 160 is not examined.
  bound = 160;
  AvsyncVerifier::TrackAudioBaseFrequency(sine.data(), 322, 48000, &bound);
  EXPECT_EQ(159, bound);
  // Fewer than 240 samples examine no lag; the bound stays.
  bound = 1000;
  EXPECT_EQ(-1, AvsyncVerifier::TrackAudioBaseFrequency(sine.data(), 239, 48000, &bound));
  EXPECT_EQ(1000, bound);
  EXPECT_EQ(300, AvsyncVerifier::TrackAudioBaseFrequency(sine.data(), 322, 48000, &bound));
}

TEST(AvsyncVerifierTest, LagRangesAndTheSmallerLagOnEqualValues) {
  struct Case {
    int rate, lb, ub;
  };
  // The rows fit lb = rate / 400 - 1 and ub = rate / 210 in whole numbers: 48000 gives 119 and
  // 228.
  for (const Case c : {Case{48000, 119, 228}, Case{16000, 39, 76}, Case{8000, 19, 38}}) {
    kiv_test::CapturingLogSink log;
    // Silence: every lag correlates equally, the first one stays.
    const std::vector<int16_t> silence(2000, 0);
    int bound = 100000;
    EXPECT_EQ((c.rate / c.lb + 5) / 10 * 10, AvsyncVerifier::TrackAudioBaseFrequency(
                                                 silence.data(), silence.size(), c.rate, &bound));
    EXPECT_EQ(c.lb, bound);
    // One line fewer than there are lags from lb to ub: 109 lines for the 110 lags at 48000.
    EXPECT_EQ(c.ub - c.lb, log.Count("acfv "));
    // The last lag examined is the upper one.
    EXPECT_EQ(1, log.Count(" lag " + std::to_string(c.ub) + " max_lag " + std::to_string(c.lb)));
    EXPECT_EQ(0, log.Count(" lag " + std::to_string(c.ub + 1) + " max_lag"));
    EXPECT_EQ(1, log.Count(" lb " + std::to_string(c.lb) + " ub " + std::to_string(c.ub)));
  }
}

TEST(AvsyncVerifierTest, RatesBelow800HzExamineNoLag) {
  const std::vector<int16_t> samples = Sine(100, 1000, 500);
  // By the fit of the range table, 800 is the first rate with a lower lag of 1; 799 gives 0, which
  // cannot divide the rate.
  for (int rate : {0, 1, 399, 400, 799, -48000}) {
    int bound = 1000;
    EXPECT_EQ(-1,
              AvsyncVerifier::TrackAudioBaseFrequency(samples.data(), samples.size(), rate, &bound))
        << rate;
    EXPECT_EQ(1000, bound);
  }
  int bound = 1000;
  EXPECT_GT(AvsyncVerifier::TrackAudioBaseFrequency(samples.data(), samples.size(), 800, &bound),
            0);
}

}  // namespace

namespace {

TEST(AvsyncTestFlagsTest, DeclaredWithTheirDefaultsAndParsed) {
  EXPECT_EQ(nullptr, FLAG_wav_file);
  EXPECT_EQ(15, FLAG_yuv_fps);
  EXPECT_STREQ("", FLAG_force_avsv_trials);
  ASSERT_NE(nullptr, rtc::FlagList::Lookup("wav_file"));
  EXPECT_STREQ("the full path of WAV file used as the audio source",
               rtc::FlagList::Lookup("wav_file")->comment());
  char program[] = "service", wav[] = "--wav_file=/tmp/in.wav", fps[] = "--yuv_fps=30";
  char* argv[] = {program, wav, fps};
  int argc = 3;
  EXPECT_EQ(0, rtc::FlagList::SetFlagsFromCommandLine(&argc, argv, false));
  EXPECT_STREQ("/tmp/in.wav", FLAG_wav_file);
  EXPECT_EQ(30, FLAG_yuv_fps);
  // The flags are globals that outlive the test, so the defaults are put back for later tests.
  FLAG_wav_file = nullptr;
  FLAG_yuv_fps = 15;
}

}  // namespace
