// Two talkers and no echo path through the module configured as the voice
// engine configures it by default (mobile echo control, noise suppression
// extended at level 2, adaptive analog gain control, high-pass filter): the
// far end is the other talker as it arrives, some network delay later and
// raised by the other side's gain control, and nothing of it reaches the near
// end's capture. Whatever the timing of the two, the near talker passes
// (before the echo check weighed where in the spectrum the two move, 16 of
// these cases lost it: in phase 600 Hz under 1000 Hz in none of its blocks).

#include <math.h>
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/whole_chain_module.h"

namespace webrtc {
namespace {

constexpr int kRate = 48000;
constexpr size_t kBlock = kRate / 100;
constexpr double kSeconds = 8;

// The near end's capture after the module, the far end played beside it
// (no delay reported, as the engine's virtual device reports none).
std::vector<int16_t> Process(const std::vector<int16_t>& near, const std::vector<int16_t>& far) {
  rtc::scoped_refptr<AudioProcessing> apm = CreateEngineDefaultModule();
  EXPECT_TRUE(apm);
  if (!apm) return {};
  AudioFrame far_frame, near_frame;
  std::vector<int16_t> out;
  for (size_t b = 0; (b + 1) * kBlock <= near.size() && (b + 1) * kBlock <= far.size(); ++b) {
    far_frame.UpdateFrame(0, &far[b * kBlock], kBlock, kRate, AudioFrame::kNormalSpeech,
                          AudioFrame::kVadUnknown, 1);
    near_frame.UpdateFrame(0, &near[b * kBlock], kBlock, kRate, AudioFrame::kNormalSpeech,
                           AudioFrame::kVadUnknown, 1);
    EXPECT_EQ(0, apm->ProcessReverseStream(&far_frame));
    apm->set_stream_delay_ms(0);
    apm->gain_control()->set_stream_analog_level(apm->gain_control()->analog_level());
    EXPECT_EQ(0, apm->ProcessStream(&near_frame));
    out.insert(out.end(), near_frame.data(), near_frame.data() + kBlock);
  }
  return out;
}

// A -20 dBFS tone (peak -17 dBFS) of each frequency, made once.
const std::vector<int16_t>& Tone(double hz) {
  static std::map<double, std::vector<int16_t>>* tones = new std::map<double, std::vector<int16_t>>;
  std::vector<int16_t>& tone = (*tones)[hz];
  if (tone.empty())
    tone = kiv_test::Sox(kRate, {"synth", std::to_string(kSeconds), "sine", std::to_string(hz),
                                 "gain", "-17"});
  return tone;
}

// The tone on for |on_ms| every |period_ms| from |from_ms| on, scaled by
// |gain_db|.
std::vector<int16_t> Bursts(double hz, int on_ms, int period_ms, int from_ms, double gain_db) {
  std::vector<int16_t> s = Tone(hz);
  const double scale = pow(10, gain_db / 20);
  for (size_t i = 0; i < s.size(); ++i) {
    const long t = static_cast<long>(i * 1000 / kRate) - from_ms;
    s[i] = t < 0 || t % period_ms >= on_ms ? 0 : static_cast<int16_t>(lrint(s[i] * scale));
  }
  return s;
}

// The share of the judged 10 ms blocks (the middle half of each burst after
// the first two seconds, the gain control's settling) that pass no more
// than 3 dB below what was pushed.
double PassedShare(const std::vector<int16_t>& near, const std::vector<int16_t>& out, int on_ms,
                   int period_ms) {
  int judged = 0, passed = 0;
  for (size_t b = 200; (b + 1) * kBlock <= out.size(); ++b) {
    const int in_burst = static_cast<int>(b * 10) % period_ms;
    if (in_burst < on_ms / 4 || in_burst + 10 > on_ms * 3 / 4) continue;
    ++judged;
    passed += kiv_test::RmsDbfs(&out[b * kBlock], kBlock) >=
              kiv_test::RmsDbfs(&near[b * kBlock], kBlock) - 3;
  }
  return judged ? static_cast<double>(passed) / judged : 0;
}

// The near and the far talker's tones: each pair of the speech band, either
// way round. One test each, so that a sanitized build's shards share them.
struct TalkerTones {
  double near_hz, far_hz;
};

class DoubleTalkModuleTest : public ::testing::TestWithParam<TalkerTones> {};

TEST_P(DoubleTalkModuleTest, EachTalkerPassesWhateverTheOthersTiming) {
  struct Case {
    int on_ms;
    // The far end's bursts start this long after the near end's start: in
    // phase (0 plus a network delay), out of phase, or a turn after the
    // near burst's end.
    int far_from_ms;
    int period_ms;
  };
  std::vector<Case> cases;
  for (int on_ms : {150, 300, 600}) {
    for (int delay_ms : {0, 120}) {
      cases.push_back({on_ms, delay_ms, 2 * on_ms});           // in phase
      cases.push_back({on_ms, on_ms + delay_ms, 2 * on_ms});  // out of phase
    }
  }
  // Turns: 300 ms each, the far burst 100, 200 or 400 ms after the near
  // one's end (and the network's delay), a 1.6 s cycle.
  for (int gap_ms : {100, 200, 400}) {
    for (int delay_ms : {0, 120}) cases.push_back({300, 300 + gap_ms + delay_ms, 1600});
  }
  const double near_hz = GetParam().near_hz, far_hz = GetParam().far_hz;
  int failed = 0;
  for (const Case& c : cases) {
    const std::vector<int16_t> near = Bursts(near_hz, c.on_ms, c.period_ms, 0, 0);
    // The other side's gain control raises it up to 6 dB; it arrives through
    // Opus.
    const std::vector<int16_t> far =
        kiv_test::OpusRoundTrip(Bursts(far_hz, c.on_ms, c.period_ms, c.far_from_ms, 6), 32);
    ASSERT_GE(near.size(), kSeconds * kRate) << "sox failed";
    ASSERT_EQ(near.size(), far.size()) << "opusenc or opusdec failed";
    const double share = PassedShare(near, Process(near, far), c.on_ms, c.period_ms);
    const bool ok = share >= 0.95;
    if (!ok) ++failed;
    printf("near %4.0f Hz, far %4.0f Hz, %3d ms bursts every %4d ms, far from %4d ms: %5.1f %%%s\n",
           near_hz, far_hz, c.on_ms, c.period_ms, c.far_from_ms, 100 * share, ok ? "" : "  <- lost");
    EXPECT_GE(share, 0.95) << near_hz << "/" << far_hz << " " << c.on_ms << " ms from "
                           << c.far_from_ms;
  }
  printf("%d of %zu cases lost the near talker\n", failed, cases.size());
}

INSTANTIATE_TEST_SUITE_P(Pairs, DoubleTalkModuleTest,
                         ::testing::Values(TalkerTones{300, 500}, TalkerTones{500, 300},
                                           TalkerTones{600, 1000}, TalkerTones{1000, 600},
                                           TalkerTones{1000, 1500}, TalkerTones{1500, 1000},
                                           TalkerTones{2000, 3000}, TalkerTones{3000, 2000}),
                         [](const ::testing::TestParamInfo<TalkerTones>& info) {
                           return "Near" + std::to_string(static_cast<int>(info.param.near_hz)) +
                                  "Far" + std::to_string(static_cast<int>(info.param.far_hz));
                         });

// Single talk: the far end silent.
TEST(SingleTalkModuleTest, TheNearTalkerPasses) {
  const std::vector<int16_t> near = Bursts(1000, 300, 600, 0, 0);
  EXPECT_GE(PassedShare(near, Process(near, std::vector<int16_t>(near.size())), 300, 600), 0.95);
}

}  // namespace
}  // namespace webrtc
