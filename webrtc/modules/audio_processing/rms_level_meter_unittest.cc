/*
 * Compares the meter with the RMS level that the sox program reports, then checks the edges by
 * hand-computed levels: full scale, silence, changed frame length, muted frames, peak and history.
 * Expected values are negated dB, so a louder signal gives a smaller number. Most cases use
 * 160-sample frames, because a change of length restarts the measurement.
 */
#include "webrtc/modules/audio_processing/rms_level_meter.h"

#include <math.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/child_process.h"
#include "test/support/wav_file.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// "RMS lev dB" of `sox <file> -n stats`, or NAN.
double SoxRmsLevel(const std::vector<int16_t>& samples, int rate) {
  // A writable array, because mkstemps replaces the X characters in place; the 4 is the length of
  // the ".wav" suffix after them.
  char path[] = "/tmp/rms_meter_XXXXXX.wav";
  const int fd = mkstemps(path, 4);
  if (fd < 0) return NAN;
  // Only the reserved name is needed from here on; the WAV file is written by path.
  close(fd);
  kiv_test::WavAudio audio{rate, 1, samples};
  double level = NAN;
  if (kiv_test::WriteWavFile(path, audio)) {
    kiv_test::ChildProcess sox({"sox", path, "-n", "stats"}, true);
    std::string rest;
    if (sox.WaitForLine("RMS lev dB", &rest, 20000)) level = atof(rest.c_str());
    sox.Wait();
  }
  unlink(path);
  return level;
}

int MeterAverage(const std::vector<int16_t>& samples) {
  RmsLevelMeter meter;
  // A tail shorter than 160 samples is left out, as its different length would discard everything
  // measured before it.
  for (size_t i = 0; i + 160 <= samples.size(); i += 160) meter.Analyze(&samples[i], 160);
  return meter.Average();
}

TEST(RmsLevelMeterTest, AgreesWithSoxStatsOnTonesAndNoise) {
  struct Case {
    const char* name;
    std::vector<int16_t> samples;
  } cases[] = {
      {"sine -3", kiv_test::SoxSine(16000, 1000, 32767 * 0.999, 1)},
      {"sine -20", kiv_test::SoxSine(16000, 440, 32767 * pow(10, -17 / 20.0), 1)},
      {"sine -46", kiv_test::SoxSine(16000, 3000, 32767 * pow(10, -43 / 20.0), 1)},
      {"pink -10", kiv_test::SoxPinkNoise(16000, -10, 1)},
      {"pink -35", kiv_test::SoxPinkNoise(16000, -35, 1)},
      {"pink -60", kiv_test::SoxPinkNoise(16000, -60, 1)},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(16000u, c.samples.size()) << c.name;
    const double sox_level = SoxRmsLevel(c.samples, 16000);
    ASSERT_FALSE(std::isnan(sox_level)) << c.name;
    // sox reports negative dB and the meter positive, hence the sign. The tolerance of 1 allows
    // for values near a half that round to different sides.
    EXPECT_NEAR(-round(sox_level), MeterAverage(c.samples), 1) << c.name << " sox " << sox_level;
  }
}

TEST(RmsLevelMeterTest, FullScaleZeroAndNothing) {
  RmsLevelMeter meter;
  std::vector<int16_t> full(160, -32768), zeros(160, 0);
  EXPECT_EQ(127, meter.Average());
  meter.Analyze(full.data(), full.size());
  EXPECT_EQ(0, meter.Average());
  EXPECT_EQ(127, meter.Average());  // a read-out restarts
  meter.Analyze(zeros.data(), zeros.size());
  EXPECT_EQ(127, meter.Average());
}

// The logarithm of the level is taken in double precision: on this frame
// (mean square 12047585, 19.50000x dB below full scale) the single-precision
// logarithm rounds the other way and reads 20.
TEST(RmsLevelMeterTest, LevelTakesTheLogarithmInDoublePrecision) {
  RmsLevelMeter meter;
  // 159 samples of 3012 contribute about 9.02 million to the mean square and the single 22026
  // about 3.03 million, which places the level right at the rounding edge.
  std::vector<int16_t> frame(160, 3012);
  frame.back() = 22026;
  meter.Analyze(frame.data(), frame.size());
  EXPECT_EQ(19, meter.Average());
}

TEST(RmsLevelMeterTest, FrameLengthChangeDiscardsEarlierFrames) {
  RmsLevelMeter meter;
  std::vector<int16_t> loud(160, -32768), quiet(80, 328);
  meter.Analyze(loud.data(), 160);
  meter.Analyze(quiet.data(), 80);
  // 328^2 / 32768^2 is about 0.0001, so 40 dB. Had the loud frame stayed in the sum, the result
  // would be 2.
  EXPECT_EQ(40, meter.Average());
}

TEST(RmsLevelMeterTest, MutedFramesCountWithoutEnergy) {
  RmsLevelMeter meter;
  std::vector<int16_t> loud(160, -32768);
  meter.Analyze(loud.data(), 160);
  meter.AnalyzeMuted(160);
  EXPECT_EQ(3, meter.Average());  // half the energy: -3 dB
}

TEST(RmsLevelMeterTest, PeakIsTheLoudestFrame) {
  RmsLevelMeter meter;
  std::vector<int16_t> loud(160, 16384), quiet(160, 1638);
  meter.Analyze(quiet.data(), 160);
  meter.Analyze(loud.data(), 160);
  meter.Analyze(quiet.data(), 160);
  const RmsLevelMeter::Levels levels = meter.AverageAndPeak();
  EXPECT_EQ(6, levels.peak);
  EXPECT_EQ(11, levels.average);  // (16384^2 + 2 x 1638^2) / 3
}

TEST(RmsLevelMeterTest, HistoryKeepsFiftyAndForgetsAfterAPause) {
  // The fake clock must exist before the meter, whose constructor already reads the time.
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(1000);
  RmsLevelMeter meter(Clock::GetRealTimeClock());
  std::vector<int16_t> frame(160, 1000);
  for (int i = 0; i < 60; ++i) {
    meter.Analyze(frame.data(), 160);
    clock.AdvanceTimeMillis(10);
  }
  EXPECT_EQ(50u, meter.history_size());
  // The last frame came at 1590 ms and the next comes at 2200 ms, a gap of 610 ms. Only the
  // history is emptied: the running sum still spans all 61 frames, and their equal amplitude keeps
  // the mean square at 1000000, level 30.
  clock.AdvanceTimeMillis(600);
  meter.Analyze(frame.data(), 160);
  EXPECT_EQ(1u, meter.history_size());
  EXPECT_EQ(30, meter.WeightedAverage());
  EXPECT_EQ(1u, meter.history_size());  // the history outlives a read-out
}

}  // namespace
}  // namespace webrtc
