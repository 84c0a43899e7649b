#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/allocation_counter/allocation_counter.h"
#include "test/support/audio_material.h"
#include "test/support/echo_scenario.h"
#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/level_estimator.h"
#include "webrtc/modules/audio_processing/noise_suppression.h"
#include "webrtc/modules/audio_processing/option_config.h"
#include "webrtc/modules/audio_processing/voice_detection.h"
#include "webrtc/modules/audio_processing/whole_chain_module.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/option_map.h"

namespace webrtc {
namespace {

void Fill(AudioFrame* frame, int rate, size_t channels, int phase) {
  int16_t* data = frame->mutable_data();
  frame->sample_rate_hz_ = rate;
  frame->num_channels_ = channels;
  frame->samples_per_channel_ = rate / 100;
  for (size_t i = 0; i < channels * (rate / 100); ++i) data[i] = (i * 37 + phase) % 2000 - 1000;
}

TEST(AudioProcessingSteadyStateTest, ThousandFramesAllocateNothing) {
  for (int rate : {16000, 32000, 48000}) {
    rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create();
    AudioProcessing::Config config;
    config.high_pass_filter.enabled = true;
    config.level_controller.enabled = true;
    apm->ApplyConfig(config);
    apm->voice_detection()->Enable(true);
    apm->level_estimator()->Enable(true);
    apm->gain_control()->set_mode(GainControl::kDigitalAdaptive);
    apm->gain_control()->set_enabled(true);
    AudioFrame capture, render;
    // Warm-up frames build the buffers made on first use and pass one level
    // report, so that a test that switched metrics on already holds this
    // material's level values (the test facility allocates for a new value).
    for (int i = 0; i < 1000; ++i) {
      Fill(&render, rate, 2, i % 10);
      Fill(&capture, rate, 2, i % 10);
      ASSERT_EQ(0, apm->ProcessReverseStream(&render));
      ASSERT_EQ(0, apm->ProcessStream(&capture));
    }
    // The echo likelihood takes new values as the detector's reliability
    // grows; while a test has metrics on, their facility already holds them.
    if (metrics::Histogram* likelihood = metrics::HistogramFactoryGetCounts(
            "WebRTC.Audio.ResidualEchoDetector.EchoLikelihood", 0, 100, 100)) {
      for (int value = 0; value <= 100; ++value) metrics::HistogramAdd(likelihood, value);
    }
    // So do the output levels while the adaptive gain settles.
    for (const char* name : {"WebRTC.Audio.ApmCaptureOutputLevelAverageRms",
                             "WebRTC.Audio.ApmCaptureOutputLevelPeakRms"}) {
      if (metrics::Histogram* level = metrics::HistogramFactoryGetCounts(name, 1, 127, 64)) {
        for (int value = 0; value <= 127; ++value) metrics::HistogramAdd(level, value);
      }
    }
    kiv_test::ScopedAllocationCounter counter;
    // The 999 frames between two level controller reports: its report line
    // every 1000 frames goes through the logger, which allocates.
    for (int i = 0; i < 999; ++i) {
      Fill(&render, rate, 2, i % 10);
      Fill(&capture, rate, 2, i % 10);
      apm->ProcessReverseStream(&render);
      apm->ProcessStream(&capture);
      apm->level_estimator()->RMS();
    }
    const long allocations = counter.count();
    EXPECT_EQ(0, allocations) << rate;
  }
}

// The experimental AGC chain (manager, loudness estimate, its detector and
// pitch analysis) allocates nothing per frame either.
TEST(AudioProcessingSteadyStateTest, ExperimentalAgcAllocatesNothing) {
  SetOptionMapValue("enable_new_agc", "true");
  for (int rate : {16000, 48000}) {
    OptionConfig options;
    ExperimentalAgcOption* agc = new ExperimentalAgcOption();
    agc->enabled = true;
    options.Set(agc);
    rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create(options);
    apm->gain_control()->set_enabled(true);
    // Speech, so that the loudness estimate reports and the manager acts.
    const std::vector<int16_t> speech = kiv_test::EspeakSpeech(
        rate, "the level of this talker is measured and the gain follows it");
    ASSERT_GT(speech.size(), static_cast<size_t>(rate));
    const size_t length = rate / 100;
    AudioFrame capture;
    auto speech_frame = [&](int i) {
      const size_t start = (i * length) % (speech.size() - length);
      capture.UpdateFrame(0, &speech[start], length, rate, AudioFrame::kNormalSpeech,
                          AudioFrame::kVadUnknown, 1);
    };
    for (int i = 0; i < 300; ++i) {
      speech_frame(i);
      apm->gain_control()->set_stream_analog_level(apm->gain_control()->analog_level());
      ASSERT_EQ(0, apm->ProcessStream(&capture));
    }
    // While a test has metrics on, their facility allocates for each new
    // value; it already holds every level the manager or the meters can give.
    struct Counts {
      const char* name;
      int max;
      int buckets;
    };
    const Counts histograms[] = {{"WebRTC.Audio.AgcSetLevel", 255, 50},
                                 {"WebRTC.Audio.ApmCaptureInputLevelAverageRms", 127, 64},
                                 {"WebRTC.Audio.ApmCaptureInputLevelPeakRms", 127, 64},
                                 {"WebRTC.Audio.ApmCaptureOutputLevelAverageRms", 127, 64},
                                 {"WebRTC.Audio.ApmCaptureOutputLevelPeakRms", 127, 64}};
    for (const Counts& c : histograms) {
      if (metrics::Histogram* h = metrics::HistogramFactoryGetCounts(c.name, 1, c.max, c.buckets)) {
        for (int value = 0; value <= c.max; ++value) metrics::HistogramAdd(h, value);
      }
    }
    kiv_test::ScopedAllocationCounter counter;
    for (int i = 300; i < 1300; ++i) {
      speech_frame(i);
      apm->gain_control()->set_stream_analog_level(apm->gain_control()->analog_level());
      apm->ProcessStream(&capture);
    }
    const long allocations = counter.count();
    EXPECT_EQ(0, allocations) << rate;
  }
  SetOptionMapValue("enable_new_agc", "");
}

// Every submodule this tree builds on, on the made echo and noise scenario:
// 16 kHz mono and 48 kHz stereo.
TEST(AudioProcessingSteadyStateTest, WholeChainAllocatesNothing) {
  for (int rate : {16000, 48000}) {
    const size_t channels = rate == 48000 ? 2 : 1;
    kiv_test::EchoScenarioOptions scenario_options;
    scenario_options.sample_rate = rate;
    scenario_options.seconds = 21;
    scenario_options.noise_dbfs = -45;
    const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(scenario_options);
    ASSERT_FALSE(s.far.empty());
    rtc::scoped_refptr<AudioProcessing> apm = CreateWholeChainModule();
    AudioFrame capture, render;
    auto frame = [&](size_t f) {
      FillFrameFromMono(s.far, f, rate, channels, &render);
      FillFrameFromMono(s.near, f, rate, channels, &capture);
      apm->ProcessReverseStream(&render);
      apm->set_stream_delay_ms(60);
      apm->set_stream_key_pressed(f % 50 == 0);
      const int result = apm->ProcessStream(&capture);
      apm->level_estimator()->RMS();
      return result;
    };
    for (size_t f = 0; f < 1000; ++f) ASSERT_EQ(0, frame(f));
    if (metrics::Histogram* likelihood = metrics::HistogramFactoryGetCounts(
            "WebRTC.Audio.ResidualEchoDetector.EchoLikelihood", 0, 100, 100)) {
      for (int value = 0; value <= 100; ++value) metrics::HistogramAdd(likelihood, value);
    }
    // As above: the 999 frames between two level controller report lines.
    kiv_test::ScopedAllocationCounter counter;
    int failed_frames = 0;
    for (size_t f = 1000; f < 1999; ++f) failed_frames += frame(f) != 0;
    const long allocations = counter.count();
    EXPECT_EQ(0, failed_frames) << rate;
    EXPECT_EQ(0, allocations) << rate;
  }
}

// Capture, render and configuration from their own threads at once; run
// under TSan to check the locking.
TEST(AudioProcessingSteadyStateTest, CaptureRenderAndConfigurationThreads) {
  rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create();
  std::atomic<bool> failed{false};
  std::thread capture_thread([&] {
    AudioFrame frame;
    for (int i = 0; i < 300; ++i) {
      Fill(&frame, i < 150 ? 16000 : 48000, 1, i);
      apm->set_stream_delay_ms(20);
      if (apm->ProcessStream(&frame) != 0) failed = true;
    }
  });
  std::thread render_thread([&] {
    AudioFrame frame;
    for (int i = 0; i < 300; ++i) {
      Fill(&frame, i < 100 ? 48000 : 32000, 2, i);
      if (apm->ProcessReverseStream(&frame) != 0) failed = true;
    }
  });
  std::thread config_thread([&] {
    for (int i = 0; i < 100; ++i) {
      AudioProcessing::Config config;
      config.high_pass_filter.enabled = i % 2;
      config.level_controller.enabled = i % 4 < 2;
      apm->ApplyConfig(config);
      apm->voice_detection()->Enable(i % 3 == 0);
      apm->level_estimator()->Enable(i % 2 == 0);
      apm->noise_suppression()->Enable(i % 5 < 3);
      apm->noise_suppression()->SetLevel(i % 4);
      apm->noise_suppression()->SetExtended(i % 3 == 1);
      apm->noise_suppression()->SpeechProbability();
      OptionConfig options;
      options.Set(new ExperimentalNsOption{i % 2 == 1});
      apm->SetExtraOptions(options);
      apm->GetStatistics();
    }
  });
  capture_thread.join();
  render_thread.join();
  config_thread.join();
  EXPECT_FALSE(failed);
}

}  // namespace
}  // namespace webrtc
