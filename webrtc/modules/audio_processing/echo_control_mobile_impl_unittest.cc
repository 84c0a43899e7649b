#include "webrtc/modules/audio_processing/echo_control_mobile_impl.h"

#include <algorithm>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/echo_scenario.h"
#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_processing/audio_buffer.h"
#include "webrtc/modules/audio_processing/audio_processing.h"

namespace webrtc {
namespace {

class EchoControlMobileImplTest : public ::testing::Test {
 protected:
  EchoControlMobileImplTest() : aecm_(&render_lock_, &capture_lock_) {}

  rtc::CriticalSection render_lock_;
  rtc::CriticalSection capture_lock_;
  EchoControlMobileImpl aecm_;
};

TEST_F(EchoControlMobileImplTest, SettingsAreCheckedAndKept) {
  aecm_.Initialize(16000, 1, 1);
  EXPECT_EQ(AudioProcessing::kBadParameterError, aecm_.SetRoutingMode(5));
  EXPECT_EQ(EchoControlMobile::kSpeakerphone, aecm_.GetRoutingMode());
  EXPECT_EQ(0, aecm_.SetRoutingMode(0));
  EXPECT_EQ(0, aecm_.GetRoutingMode());
  EXPECT_EQ(0, aecm_.EnableComfortNoise(false));
  EXPECT_FALSE(aecm_.IsComfortNoiseEnabled());
  EXPECT_EQ(0, aecm_.ReapplyConfig());
}

TEST_F(EchoControlMobileImplTest, EchoPathRoundTrips) {
  std::vector<int16_t> path(65);
  for (size_t i = 0; i < path.size(); ++i) path[i] = static_cast<int16_t>(500 + 3 * i);
  // Before any initialisation the path is only stored.
  EXPECT_EQ(0, aecm_.SetEchoPath(path.data(), 130));
  aecm_.Initialize(16000, 1, 1);
  EXPECT_EQ(AudioProcessing::kBadParameterError, aecm_.SetEchoPath(path.data(), 129));
  EXPECT_EQ(AudioProcessing::kNullPointerError, aecm_.SetEchoPath(nullptr, 130));
  std::vector<int16_t> back(65);
  EXPECT_EQ(AudioProcessing::kNotEnabledError, aecm_.GetEchoPath(back.data(), 130));
  ASSERT_EQ(0, aecm_.Enable(true));
  ASSERT_EQ(0, aecm_.GetEchoPath(back.data(), 130));
  EXPECT_EQ(path, back);  // the stored path reached the controller at its start
  path[7] = 1234;
  ASSERT_EQ(0, aecm_.SetEchoPath(path.data(), 130));
  ASSERT_EQ(0, aecm_.GetEchoPath(back.data(), 130));
  EXPECT_EQ(path, back);
  EXPECT_EQ(AudioProcessing::kBadParameterError, aecm_.GetEchoPath(back.data(), 129));
}

TEST_F(EchoControlMobileImplTest, RatesAboveSixteenKilohertzAreRefused) {
  aecm_.Initialize(32000, 1, 1);
  EXPECT_EQ(AudioProcessing::kBadSampleRateError, aecm_.Enable(true));
  EXPECT_FALSE(aecm_.is_enabled());
  aecm_.Initialize(16000, 1, 1);
  ASSERT_EQ(0, aecm_.Enable(true));
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  aecm_.Initialize(32000, 1, 1);
  EXPECT_EQ(1, log.Count("AECM only supports 16 kHz or lower sample rates"));
  // The running controller keeps its rate; a new one stays uninitialised.
  AudioBuffer audio(160, 1, 160, 1, 160);
  EXPECT_EQ(0, aecm_.ProcessCaptureAudio(&audio, 40));
  aecm_.Initialize(32000, 1, 2);
  AudioBuffer stereo(160, 2, 160, 2, 160);
  EXPECT_EQ(AudioProcessing::kUnspecifiedError, aecm_.ProcessCaptureAudio(&stereo, 40));
}

TEST(EchoControlMobileErrorsTest, InstanceCodesMapToModuleCodes) {
  const struct {
    int instance;
    int module;
  } cases[] = {{12001, -4}, {12003, -5}, {12004, -6}, {12100, -13}, {12000, -1}, {12002, -1}};
  for (const auto& c : cases) EXPECT_EQ(c.module, EchoControlMobileImpl::MapError(c.instance));
}

// Through the module: the canceller off, mobile echo control on, the stream
// delay reported as |delay_ms|.
std::vector<int16_t> RunModule(const kiv_test::EchoScenario& s, int rate, int delay_ms = 60) {
  rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create();
  EXPECT_EQ(0, apm->echo_control_mobile()->Enable(true));
  const size_t n = rate / 100;
  AudioFrame far, near;
  std::vector<int16_t> out;
  for (size_t frame = 0; (frame + 1) * n <= s.far.size(); ++frame) {
    far.UpdateFrame(0, &s.far[frame * n], n, rate, AudioFrame::kNormalSpeech,
                    AudioFrame::kVadUnknown, 1);
    near.UpdateFrame(0, &s.near[frame * n], n, rate, AudioFrame::kNormalSpeech,
                     AudioFrame::kVadUnknown, 1);
    EXPECT_EQ(0, apm->ProcessReverseStream(&far));
    apm->set_stream_delay_ms(delay_ms);
    EXPECT_EQ(0, apm->ProcessStream(&near));
    out.insert(out.end(), near.data(), near.data() + n);
  }
  return out;
}

TEST(EchoControlMobileModuleTest, CancelsTheEchoAndSilencesTheUpperBands) {
  for (int rate : {16000, 32000, 48000}) {
    kiv_test::EchoScenarioOptions options;
    options.sample_rate = rate;
    options.seconds = rate == 16000 ? 20 : 8;
    const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
    ASSERT_FALSE(s.far.empty());
    const std::vector<int16_t> out = RunModule(s, rate);
    const double median = kiv_test::Median(
        kiv_test::ErlePerSecond(s.near.data(), out.data(), out.size(), rate, 3));
    const size_t skip = rate * 3;
    const double upper = kiv_test::BandEnergyDb(out.data() + skip, out.size() - skip, rate, 9000,
                                                rate / 2 - 500);
    const double upper_in = kiv_test::BandEnergyDb(s.near.data() + skip, out.size() - skip, rate,
                                                   9000, rate / 2 - 500);
    printf("mobile echo control in the module at %d Hz: ERLE median %.1f dB, above 9 kHz "
           "%.1f dB of %.1f dB\n",
           rate, median, upper, upper_in);
    EXPECT_GE(median, 10) << rate;
    if (rate > 16000) EXPECT_LT(upper, upper_in - 40) << rate;
  }
}

// Full duplex with no echo path: nothing of the far end reaches the near
// end, and whatever the near end says passes within 3 dB, from the first
// second on and during the controller's startup phase too (its first 512
// blocks, some 2 s at 16 kHz, when the channel is learnt with the largest
// step). Two cases: the near end bursts a 1 kHz tone, the far end a 600 Hz
// one half a burst later (both -20 dBFS, sox, 300 ms on and off; before
// the echo presence check the burst at 1.8 s went 36 dB down with the far
// end from 0.5 s); and two espeak-ng voices at once, each near 300 ms
// window with speech in it (before: the worst 46 dB down, all 11 dB).
TEST(EchoControlMobileModuleTest, WithoutAnEchoPathTheNearEndPassesInDoubleTalk) {
  constexpr int kRate = 16000;
  constexpr double kSeconds = 8;
  const std::vector<int16_t> near_tone =
      kiv_test::Sox(kRate, {"synth", "8", "sine", "1000", "gain", "-17"});
  const std::vector<int16_t> far_tone =
      kiv_test::Sox(kRate, {"synth", "8", "sine", "600", "gain", "-17"});
  ASSERT_GE(near_tone.size(), kSeconds * kRate) << "sox failed";
  ASSERT_GE(far_tone.size(), kSeconds * kRate) << "sox failed";
  const size_t burst = kRate * 3 / 10;
  for (double far_from_seconds : {3.0, 0.5}) {
    kiv_test::EchoScenario s;
    s.near.assign(near_tone.begin(), near_tone.begin() + kSeconds * kRate);
    s.far.assign(far_tone.begin(), far_tone.begin() + kSeconds * kRate);
    for (size_t i = 0; i < s.near.size(); ++i) {
      if ((i / burst) % 2 == 1) s.near[i] = 0;
      if (i < far_from_seconds * kRate || ((i + burst / 2) / burst) % 2 == 1) s.far[i] = 0;
    }
    // No delay reported, as the engine's virtual device reports none.
    const std::vector<int16_t> out = RunModule(s, kRate, 0);
    // Each near burst from the far end's start on, its first 20 ms left out
    // (the controller's framing delays it by 16 samples).
    double worst_db = 0;
    for (size_t start = 2 * burst * static_cast<size_t>(far_from_seconds * kRate / (2 * burst));
         start + 2 * burst <= out.size(); start += 2 * burst) {
      const size_t from = start + kRate / 50;
      const double loss = kiv_test::RmsDbfs(&s.near[from], burst - kRate / 50) -
                          kiv_test::RmsDbfs(&out[from], burst - kRate / 50);
      worst_db = std::max(worst_db, loss);
    }
    printf("tones, far end from %.1f s: the worst near burst %.1f dB down\n", far_from_seconds,
           worst_db);
    EXPECT_LE(worst_db, 3.0) << far_from_seconds;
  }

  kiv_test::EchoScenarioOptions options;
  options.near_voice_from_seconds = 0;
  kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
  ASSERT_FALSE(s.far.empty());
  s.near = s.near_voice;  // no echo path
  const std::vector<int16_t> out = RunModule(s, kRate, 0);
  double worst_db = 0;
  for (size_t from = 0; from + burst <= out.size(); from += burst) {
    const double level = kiv_test::RmsDbfs(&s.near[from], burst);
    if (level < -35) continue;  // a pause of the near talker
    worst_db = std::max(worst_db, level - kiv_test::RmsDbfs(&out[from], burst));
  }
  printf("two voices: the worst near 300 ms %.1f dB down, all of it %.1f dB\n", worst_db,
         kiv_test::RmsDbfs(s.near.data(), out.size()) - kiv_test::RmsDbfs(out.data(), out.size()));
  EXPECT_LE(worst_db, 3.0);
}

}  // namespace
}  // namespace webrtc
