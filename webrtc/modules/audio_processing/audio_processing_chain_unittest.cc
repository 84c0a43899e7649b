// The whole capture chain with every submodule this tree builds, on the made
// echo and noise scenario: no error, finite output, and echo return loss
// enhancement at least that of the echo canceller alone.

#include <math.h>

#include <algorithm>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/echo_scenario.h"
#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_processing/echo_control_mobile.h"
#include "webrtc/modules/audio_processing/noise_suppression.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/echo_cancellation.h"
#include "webrtc/modules/audio_processing/stream_config.h"
#include "webrtc/modules/audio_processing/whole_chain_module.h"

namespace webrtc {
namespace {

// The lag of a noise burst through `apm` (processed as 10 ms frames after
// a second of silence), by cross-correlation of its input and output, in ms.
double CaptureLagMs(AudioProcessing* apm, int rate) {
  const int frame_samples = rate / 100;
  std::vector<int> in, out;
  uint32_t seed = 12345;
  for (int f = 0; f < 200; ++f) {
    AudioFrame frame;
    frame.sample_rate_hz_ = rate;
    frame.num_channels_ = 1;
    frame.samples_per_channel_ = static_cast<size_t>(frame_samples);
    int16_t* data = frame.mutable_data();
    for (int i = 0; i < frame_samples; ++i) {
      seed = seed * 1103515245u + 12345u;
      data[i] = f >= 100 ? static_cast<int16_t>(static_cast<int>((seed >> 16) % 16000) - 8000) : 0;
      in.push_back(data[i]);
    }
    AudioFrame far;
    far.sample_rate_hz_ = rate;
    far.num_channels_ = 1;
    far.samples_per_channel_ = static_cast<size_t>(frame_samples);
    far.mutable_data();
    apm->ProcessReverseStream(&far);
    apm->set_stream_delay_ms(0);
    apm->ProcessStream(&frame);
    for (int i = 0; i < frame_samples; ++i) out.push_back(frame.data()[i]);
  }
  int best_lag = 0;
  double best = -1;
  for (int lag = 0; lag < rate / 20; ++lag) {
    double sum = 0;
    for (int n = 150 * frame_samples; n < 190 * frame_samples; ++n) sum += double(in[n]) * out[n + lag];
    if (sum > best) {
      best = sum;
      best_lag = lag;
    }
  }
  return best_lag * 1000.0 / rate;
}


// Channel 0 of the output through the float interface; `all_ok` turns false
// on any error code or a sample that is not finite.
std::vector<int16_t> RunChain(AudioProcessing* apm, const kiv_test::EchoScenario& s, int rate,
                              size_t channels, bool* all_ok) {
  const size_t n = rate / 100;
  const StreamConfig stream(rate, channels);
  std::vector<std::vector<float>> far(channels, std::vector<float>(n)),
      near(channels, std::vector<float>(n));
  std::vector<float*> far_pointers, near_pointers;
  for (size_t c = 0; c < channels; ++c) {
    far_pointers.push_back(far[c].data());
    near_pointers.push_back(near[c].data());
  }
  std::vector<int16_t> out;
  for (size_t f = 0; (f + 1) * n <= s.far.size(); ++f) {
    for (size_t c = 0; c < channels; ++c) {
      for (size_t i = 0; i < n; ++i) {
        far[c][i] = s.far[f * n + i] / 32768.f;
        near[c][i] = s.near[f * n + i] / 32768.f;
      }
    }
    if (apm->ProcessReverseStream(far_pointers.data(), stream, stream, far_pointers.data()) != 0) {
      *all_ok = false;
    }
    apm->set_stream_delay_ms(60);
    if (apm->ProcessStream(near_pointers.data(), stream, stream, near_pointers.data()) != 0) {
      *all_ok = false;
    }
    for (size_t c = 0; c < channels; ++c) {
      for (float x : near[c]) {
        if (!std::isfinite(x)) *all_ok = false;
      }
    }
    for (float x : near[0]) {
      out.push_back(static_cast<int16_t>(lrintf(std::max(-1.f, std::min(1.f, x)) * 32767.f)));
    }
  }
  return out;
}

// The capture delay the module reports is what a burst through it measures
// (to the millisecond; the band split adds under 1 ms at 32 and 48 kHz), for
// each echo canceller and noise suppressor setting at each rate.
TEST(AudioProcessingChainTest, ReportedCaptureDelayIsTheMeasuredOne) {
  for (int rate : {8000, 16000, 32000, 48000}) {
    for (int echo : {0, 1, 2}) {  // none, the canceller, the mobile canceller
      for (int ns : {0, 1, 2}) {  // off, on, extended
        if (echo == 2 && rate > 16000) continue;
        rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create();
        if (echo == 1) ASSERT_EQ(0, apm->echo_cancellation()->Enable(true));
        if (echo == 2) ASSERT_EQ(0, apm->echo_control_mobile()->Enable(true));
        if (ns > 0) {
          ASSERT_EQ(0, apm->noise_suppression()->SetExtended(ns == 2));
          ASSERT_EQ(0, apm->noise_suppression()->Enable(true));
        }
        const double measured = CaptureLagMs(apm.get(), rate);
        EXPECT_NEAR(measured, apm->capture_delay_ms(), 1.0)
            << rate << " Hz, echo control " << echo << ", noise suppression " << ns;
      }
    }
  }
}

TEST(AudioProcessingChainTest, EverySubmoduleOnKeepsTheEchoCancellersErle) {
  struct Case {
    int rate;
    size_t channels;
  };
  for (const Case& c : {Case{16000, 1}, Case{48000, 2}}) {
    kiv_test::EchoScenarioOptions options;
    options.sample_rate = c.rate;
    options.noise_dbfs = -45;
    const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
    ASSERT_FALSE(s.far.empty());
    bool ok = true;
    rtc::scoped_refptr<AudioProcessing> alone = AudioProcessing::Create();
    ASSERT_EQ(0, alone->echo_cancellation()->Enable(true));
    const std::vector<int16_t> baseline = RunChain(alone.get(), s, c.rate, c.channels, &ok);
    rtc::scoped_refptr<AudioProcessing> everything = CreateWholeChainModule();
    const std::vector<int16_t> chain = RunChain(everything.get(), s, c.rate, c.channels, &ok);
    EXPECT_TRUE(ok) << "no error code, finite output";
    const double erle_alone = kiv_test::Median(
        kiv_test::ErlePerSecond(s.near.data(), baseline.data(), baseline.size(), c.rate, 3));
    const double erle_chain = kiv_test::Median(
        kiv_test::ErlePerSecond(s.near.data(), chain.data(), chain.size(), c.rate, 3));
    printf("%d Hz, %zu channels: ERLE echo canceller alone %.1f dB, whole chain %.1f dB\n",
           c.rate, c.channels, erle_alone, erle_chain);
    EXPECT_GE(erle_chain, erle_alone) << c.rate;
  }
}

}  // namespace
}  // namespace webrtc
