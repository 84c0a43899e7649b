/*
 * Checks the fixed-point voice activity detector from its public calls down to its inner steps,
 * against numbers worked out by hand and against synthetic speech. Small tests pin the refusals,
 * the mode table, the band offsets, the minimum tracker and the hangover; one rebuilds the 48 kHz
 * path from the resampler and the 8 kHz decision; the parameterised test measures hit and false
 * alarm rates. Frames change a detector's state, so tests that compare states copy the instance
 * first or run two side by side.
 */
#include "webrtc/common_audio/vad/vad_core.h"

#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "webrtc/common_audio/resampler/fixed_ratio_resamplers.h"
#include "webrtc/common_audio/sig_proc_random.h"
#include "webrtc/common_audio/vad/vad_internal.h"

namespace webrtc {
namespace {

// Lets unique_ptr release through VadFree, also when a failed ASSERT leaves the test early.
struct VadDeleter {
  void operator()(VadInstance* vad) const { VadFree(vad); }
};
using Vad = std::unique_ptr<VadInstance, VadDeleter>;

// The order matters: WebRtcVad_set_mode refuses an instance that WebRtcVad_Init has not prepared,
// and Init itself goes back to mode 0. EXPECT is used because ASSERT needs a function returning
// void.
Vad MakeVad(int mode) {
  Vad vad(VadCreate());
  EXPECT_TRUE(vad);
  EXPECT_EQ(0, WebRtcVad_Init(vad.get()));
  EXPECT_EQ(0, WebRtcVad_set_mode(vad.get(), mode));
  return vad;
}

TEST(VadCoreTest, RefusesWhatItCannotProcess) {
  Vad vad(VadCreate());
  // 1440 samples are 30 ms at 48 kHz, the longest length in the table, so one buffer serves each
  // case.
  std::vector<int16_t> frame(1440, 100);
  EXPECT_EQ(-1, VadProcess(vad.get(), 8000, frame.data(), 80));  // before Init
  EXPECT_EQ(-1, WebRtcVad_set_mode(vad.get(), 3));
  EXPECT_EQ(-1, WebRtcVad_Init(nullptr));
  ASSERT_EQ(0, WebRtcVad_Init(vad.get()));
  struct Case {
    int rate;
    size_t length;
    bool with_frame;
    bool accepted;
  };
  const Case cases[] = {
      {8000, 120, true, false},    // 15 ms
      {44100, 441, true, false},   // unsupported rate
      {16000, 160, false, false},  // no frame
      {8000, 80, true, true},      {8000, 240, true, true},   {16000, 320, true, true},
      {32000, 960, true, true},    {48000, 1440, true, true}, {48000, 480, true, true},
  };
  for (const Case& c : cases) {
    // Copied anew for each case, since an accepted frame may change the instance.
    const VadInstance before = *vad;
    const int result =
        VadProcess(vad.get(), c.rate, c.with_frame ? frame.data() : nullptr, c.length);
    SCOPED_TRACE(testing::Message() << c.rate << " " << c.length);
    if (c.accepted) {
      EXPECT_TRUE(result == 0 || result == 1);
    } else {
      EXPECT_EQ(-1, result);
      // The whole struct is compared, so even the stored last decision has to survive a refused
      // call.
      EXPECT_EQ(0, memcmp(&before, vad.get(), sizeof(before)));  // nothing changed
    }
  }
  EXPECT_EQ(-1, VadProcess(nullptr, 8000, frame.data(), 80));
}

TEST(VadCoreTest, ModeOutsideTheTableKeepsTheModeInForce) {
  Vad vad = MakeVad(2);
  const VadInstance before = *vad;
  EXPECT_EQ(-1, WebRtcVad_set_mode(vad.get(), 4));
  EXPECT_EQ(-1, WebRtcVad_set_mode(vad.get(), -1));
  EXPECT_EQ(0, memcmp(before.total, vad->total, sizeof(before.total)));
  EXPECT_EQ(0, memcmp(before.individual, vad->individual, sizeof(before.individual)));
  // The comparisons above show only that nothing moved; this value shows that the thresholds in
  // force are those of mode 2.
  EXPECT_EQ(285, vad->total[0]);
  EXPECT_EQ(-1, WebRtcVad_set_mode(nullptr, 0));
}

// A band without energy takes the early return in LogOfEnergy, so its feature is the bare channel
// offset and the total stays 0. Index 0 is the lowest band.
TEST(VadCoreTest, ZeroBandsGiveTheirOffsets) {
  Vad vad = MakeVad(0);
  int16_t frame[240] = {0};
  int16_t features[6];
  EXPECT_EQ(0, VadCalculateFeatures(vad.get(), frame, 240, features));
  const int16_t offsets[6] = {368, 368, 272, 176, 176, 176};
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(offsets[c], features[c]) << c;
}

TEST(VadCoreTest, SilenceLeavesTheModelsAlone) {
  Vad vad = MakeVad(0);
  const VadInstance before = *vad;
  int16_t frame[80] = {0};
  EXPECT_EQ(0, VadProcess(vad.get(), 8000, frame, 80));
  // A silent frame is not counted, so the minimum tracker still sees the next frame as its first.
  EXPECT_EQ(0, vad->frame_counter);
  EXPECT_EQ(0, memcmp(before.noise_means, vad->noise_means, sizeof(before.noise_means)));
  EXPECT_EQ(0, memcmp(before.speech_means, vad->speech_means, sizeof(before.speech_means)));
}

TEST(VadCoreTest, FirstMinimumIsTheInitialMean) {
  Vad vad = MakeVad(0);
  // With the counter at 0, alpha is 0 and the median is the constant 1600. The old mean then
  // weighs 1/32768, and the feature 500 is stored without showing in the result.
  EXPECT_EQ(1600, VadFindMinimum(vad.get(), 500, 0));
  // VadFindMinimum reads the counter but does not advance it, so the test steps it by hand. At 1
  // the tracker uses the smallest stored value, here 400.
  vad->frame_counter = 1;
  // From the second frame on the mean moves toward the smallest value.
  const int16_t next = VadFindMinimum(vad.get(), 400, 0);
  EXPECT_LT(next, 1600);
  // Falling values take the smaller weight for the old mean: 6554 * 1600 + 26214 * 400 + 16384,
  // shifted right by 15, is 640.
  EXPECT_EQ(((6553 + 1) * 1600 + (32767 - 6553) * 400 + 16384) >> 15, next);
}

// A loud noise frame the detector calls speech from its initial models.
std::vector<int16_t> LoudNoise(size_t length, uint32_t seed) {
  // The seed is taken by value, so the generator updates a local copy and the caller's number
  // stays as it was.
  std::vector<int16_t> frame(length);
  for (int16_t& s : frame)
    s = SigProcRandN(&seed);
  return frame;
}

TEST(VadCoreTest, HangoverAfterLongAndShortSpeechInModeZero) {
  struct Case {
    int speech_frames;
    int flagged_silent_frames;
  };
  // 7 is the first count above the limit of 6 used below, and 10 shows that longer speech does not
  // lengthen the hangover further. A single speech frame earns the shorter one of 8.
  const Case cases[] = {{7, 14}, {10, 14}, {1, 8}};
  for (const Case& c : cases) {
    Vad vad = MakeVad(0);
    for (int i = 0; i < c.speech_frames; ++i) {
      // A different seed for each frame keeps the noise from repeating.
      const std::vector<int16_t> noise = LoudNoise(80, 100 + i);
      ASSERT_EQ(1, VadProcess(vad.get(), 8000, noise.data(), 80)) << i;
    }
    // The band filters' memory is cleared so that the frames are silent from
    // their first sample (total energy indicator 0).
    memset(vad->upper_state, 0, sizeof(vad->upper_state));
    memset(vad->lower_state, 0, sizeof(vad->lower_state));
    memset(vad->hp_filter_state, 0, sizeof(vad->hp_filter_state));
    int16_t silence[80] = {0};
    for (int i = 0; i < c.flagged_silent_frames; ++i) {
      ASSERT_EQ(1, VadProcess(vad.get(), 8000, silence, 80)) << c.speech_frames << " " << i;
      // VadCalc8khz reports 2 plus the hangover left, so the stored decision runs from 16 (14
      // left) down to 3 (1 left), while VadProcess still returns 1.
      if (c.speech_frames > 6)
        EXPECT_EQ(16 - i, vad->vad);
    }
    // One frame past the hangover the decision must drop to 0, which fixes its length from above
    // as the loop fixed it from below.
    EXPECT_EQ(0, VadProcess(vad.get(), 8000, silence, 80)) << c.speech_frames;
  }
}

TEST(VadCoreTest, A48kHzFrameIsThreeBlocksThroughOneResamplerState) {
  const std::vector<int16_t> speech = kiv_test::EspeakSpeech(48000, "one two three");
  // At least 20 frames of 30 ms, so that state carried from frame to frame is really exercised.
  ASSERT_GE(speech.size(), 1440u * 20);
  Vad whole = MakeVad(0);
  Vad by_hand = MakeVad(0);
  // Lives outside the frame loop, as the resampler's memory must run on across blocks and frames.
  SigProcResampleState48To8 state;
  SigProcResampleReset(&state);
  for (size_t f = 0; f + 1440 <= speech.size(); f += 1440) {
    const int16_t* frame = &speech[f];
    const int decision = VadProcess(whole.get(), 48000, frame, 1440);
    int16_t at_8khz[240];
    int32_t scratch[496];
    // Each 480 samples become 80, so a 1440 sample frame fills at_8khz with 240.
    for (int b = 0; b < 3; ++b)
      SigProcResample48To8(frame + 480 * b, at_8khz + 80 * b, &state, scratch);
    // The inner decision can be above 1 during speech and hangover, so it is reduced to 0 or 1
    // before comparing.
    EXPECT_EQ(decision, VadCalc8khz(by_hand.get(), at_8khz, 240) > 0 ? 1 : 0);
    ASSERT_EQ(0, memcmp(&state, &whole->state_48_to_8, sizeof(state)));
    // Equal decisions could hide small differences in the input; equal adapted means are a much
    // stricter check.
    ASSERT_EQ(0, memcmp(by_hand->noise_means, whole->noise_means, sizeof(whole->noise_means)));
    ASSERT_EQ(0, memcmp(by_hand->speech_means, whole->speech_means, sizeof(whole->speech_means)));
  }
}

// Sentences spoken by espeak-ng with pauses of digital silence, alone and in
// sox pink noise; the truth is the clean signal's 10 ms frames above -45 dBFS.
class VadAccuracyTest : public ::testing::TestWithParam<int> {};

TEST_P(VadAccuracyTest, FlagsSpeechAndKeepsPausesQuiet) {
  const int rate = GetParam();
  // 10 ms: 80 samples at 8 kHz, 480 at 48 kHz.
  const size_t frame = static_cast<size_t>(rate / 100);
  // Begins with one second of silence and gets another after each sentence, so there are always
  // pause frames to divide by.
  std::vector<int16_t> clean(static_cast<size_t>(rate), 0);
  for (const char* sentence : {"The quick brown fox jumps over the lazy dog.",
                               "Please call me back after the meeting.",
                               "Seven hundred and forty two."}) {
    const std::vector<int16_t> spoken = kiv_test::EspeakSpeech(rate, sentence);
    ASSERT_FALSE(spoken.empty());
    clean.insert(clean.end(), spoken.begin(), spoken.end());
    clean.insert(clean.end(), static_cast<size_t>(rate), 0);
  }
  const size_t frames = clean.size() / frame;
  std::vector<bool> truth(frames);
  // Power is averaged over the speech frames alone; counting the pauses would lower the level and
  // make the added noise weaker than the named ratio.
  double speech_power = 0;
  int speech_frames = 0;
  for (size_t f = 0; f < frames; ++f) {
    truth[f] = kiv_test::RmsDbfs(&clean[f * frame], frame) > -45;
    if (truth[f]) {
      const double rms = kiv_test::Rms(&clean[f * frame], frame);
      speech_power += rms * rms;
      ++speech_frames;
    }
  }
  ASSERT_GT(speech_frames, 100);
  // Relative to full scale: an rms of 3276.8 gives -20 dBFS, and the 15 dB condition then asks for
  // noise at -35 dBFS.
  const double speech_dbfs = 10 * log10(speech_power / speech_frames / (32768.0 * 32768.0));

  struct Condition {
    const char* name;
    double snr_db;  // none for the clean signal
  };
  const Condition conditions[] = {{"clean", 0}, {"15 dB", 15}, {"5 dB", 5}};
  for (const Condition& condition : conditions) {
    std::vector<int16_t> input = clean;
    if (condition.snr_db > 0) {
      // One extra second of noise leaves room for rounding in the generated length, which the next
      // line checks.
      const std::vector<int16_t> noise = kiv_test::SoxPinkNoise(
          rate, speech_dbfs - condition.snr_db, static_cast<double>(clean.size()) / rate + 1);
      ASSERT_GE(noise.size(), clean.size());
      for (size_t i = 0; i < input.size(); ++i) {
        // Added as int, then clipped: 30000 + 10000 gives 32767 instead of wrapping to a negative
        // sample.
        const int sum = input[i] + noise[i];
        input[i] = static_cast<int16_t>(sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum));
      }
    }
    // 1 is the highest possible rate, so mode 0 passes and each later mode is held to the one
    // before it.
    double previous_false_alarms = 1;
    for (int mode = 0; mode <= 3; ++mode) {
      // A fresh detector per mode, so no mode profits from models adapted by the previous one.
      Vad vad = MakeVad(mode);
      int hits = 0, false_alarms = 0, pauses = 0;
      for (size_t f = 0; f < frames; ++f) {
        const int decision = VadProcess(vad.get(), rate, &input[f * frame], frame);
        // Must hold before the sums below, where a -1 would lower the counts.
        ASSERT_GE(decision, 0);
        if (truth[f])
          hits += decision;
        else {
          false_alarms += decision;
          ++pauses;
        }
      }
      const double hit_rate = static_cast<double>(hits) / speech_frames;
      const double false_alarm_rate = static_cast<double>(false_alarms) / pauses;
      printf("%d Hz %s mode %d: %.1f %% of speech frames flagged, %.1f %% of pause frames\n",
             rate, condition.name, mode, 100 * hit_rate, 100 * false_alarm_rate);
      // The hit rate is bound for the most permissive mode only; stricter modes may miss speech in
      // exchange for fewer false alarms.
      if (mode == 0)
        EXPECT_GE(hit_rate, 0.9) << condition.name;
      EXPECT_LE(false_alarm_rate, previous_false_alarms + 1e-9) << condition.name << " " << mode;
      previous_false_alarms = false_alarm_rate;

      if (condition.snr_db == 0) {
        // The final second is digital silence: once the hangover has run
        // out (at most 14 frames) it gives 0.
        for (size_t f = frames - 80; f < frames; ++f) {
          // These frames follow the complete signal, so the detector has already been through the
          // closing silence.
          std::vector<int16_t> zeros(frame, 0);
          EXPECT_EQ(0, VadProcess(vad.get(), rate, zeros.data(), frame));
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, VadAccuracyTest, ::testing::Values(8000, 16000, 32000, 48000));

}  // namespace
}  // namespace webrtc
