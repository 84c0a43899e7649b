/*
 * Tests the audio processing module through its public interface, covering format negotiation,
 * result codes, step order, render queues, statistics, configuration, recording and tracing. Many
 * tests build the module over recording submodules, whose shared script logs the calls they get
 * and sets the results they return. Others use AudioProcessing::Create, where the threads, the
 * effect log or the trace events matter more than the single steps. With the echo canceller on, a
 * test has to set the stream delay before each capture frame it expects to succeed. Histograms and
 * the effect log sink are process-wide, so the tests that use them reset them.
 */
#include "webrtc/modules/audio_processing/audio_processing_impl.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/common_audio/effect_log.h"
#include "webrtc/modules/audio_processing/option_config.h"
#include "webrtc/modules/audio_processing/recording_submodules.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

// In place before any frame operation looks its trace category up.
const bool kApmTraceHooks = kiv_test::InstallTraceRecordingHooks();

// Makes a 10 ms interleaved frame: 48000 Hz stereo gives 480 x 2 = 960 samples. The values cycle
// from value to value + 6, so a changed or shifted frame shows up in a comparison, and the first
// sample equals value.
void FillFrame(AudioFrame* frame, int rate, size_t channels, int16_t value = 1000) {
  std::vector<int16_t> samples(rate / 100 * channels);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(value + i % 7);
  frame->UpdateFrame(0, samples.data(), rate / 100, rate, AudioFrame::kNormalSpeech,
                     AudioFrame::kVadUnknown, channels);
}

// Gives each test a fresh module over recording submodules. Members are destroyed in reverse
// order, so apm_ goes before the script_ its submodules write to; keep it declared last.
class ApmTest : public ::testing::Test {
 protected:
  ApmTest() { apm_ = AudioProcessingImpl::Create(options_, RecordingSubmodules(&script_)); }

  SubmoduleScript script_;
  OptionConfig options_;
  rtc::scoped_refptr<AudioProcessing> apm_;
};

TEST(AudioProcessingCreateTest, CreateGivesAWorkingModule) {
  rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create();
  ASSERT_TRUE(apm);
  AudioFrame frame;
  FillFrame(&frame, 48000, 2);
  EXPECT_EQ(0, apm->ProcessReverseStream(&frame));
  EXPECT_EQ(0, apm->ProcessStream(&frame));
  // The frame form takes both the input and the output rate from the frame, so a 48 kHz frame is
  // processed at 48 kHz.
  EXPECT_EQ(48000, apm->proc_sample_rate_hz());
  EXPECT_EQ(-12, apm->level_estimator()->RMS());
}

// The transmit mixer reads the capture delay on the capture thread after
// each frame, while the playout thread may reinitialise the module for a new
// render format (a race under ThreadSanitizer before the read took the
// capture side's lock).
TEST(AudioProcessingThreadsTest, CaptureDelayHoldsWhileTheRenderSideChangesItsFormat) {
  rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create();
  ASSERT_EQ(0, apm->echo_cancellation()->Enable(true));
  AudioFrame capture;
  FillFrame(&capture, 48000, 1);
  // With the echo canceller on, the capture frame would be refused with -11 without this, even for
  // a delay of 0.
  ASSERT_EQ(0, apm->set_stream_delay_ms(0));
  ASSERT_EQ(0, apm->ProcessStream(&capture));
  const int delay_ms = apm->capture_delay_ms();
  // 112 / 16000 s is 7 ms. Render format changes must not alter the value, so it serves as the
  // reference for the polling loop.
  EXPECT_EQ(7, delay_ms);  // 112 samples of the 16 kHz band
  // Atomic because the render thread writes it while this thread polls it.
  std::atomic<bool> rendered{false};
  std::thread render([&] {
    AudioFrame frame;
    for (int i = 0; i < 200; ++i) {
      // Alternating between 48000 and 16000 makes every render call differ in format from the one
      // before, so the module is renegotiated throughout the loop.
      FillFrame(&frame, i % 2 ? 16000 : 48000, 1);
      // Has to stay an EXPECT: an ASSERT would return from the lambda before rendered is set, and
      // the main thread would poll without end.
      EXPECT_EQ(0, apm->ProcessReverseStream(&frame));
    }
    rendered = true;
  });
  while (!rendered) EXPECT_EQ(delay_ms, apm->capture_delay_ms());
  // Nothing between starting the thread and this join may return early, since destroying a
  // joinable std::thread ends the process. That is why the polling loop uses EXPECT as well.
  render.join();
}

// Formats and enabled submodules decide the processing rates, bands and the
// render format.
TEST(AudioProcessingNegotiationTest, FormatTable) {
  struct Case {
    int capture_in, capture_out;
    size_t in_channels, out_channels;
    int render_rate;
    size_t render_channels;
    bool aec, ec3;
    // A refused row lists the 16 kHz mono values that the module already had, because a failed
    // Initialize changes nothing.
    int expected_code;
    int proc_rate, split_rate;
    // Processing rate divided by split rate: 48000 / 16000 is 3 and 32000 / 16000 is 2. At 16000
    // and 8000 there is a single band and no split.
    size_t bands;
    int render_proc_rate;
    // With an echo canceller on, stereo render is mixed down to one channel, as in the 16 kHz
    // capture row. With both off, the 44100 Hz stereo row keeps its two.
    size_t render_proc_channels;
  } cases[] = {
      {48000, 48000, 2, 2, 48000, 2, false, false, 0, 48000, 16000, 3, 48000, 2},
      {48000, 16000, 1, 1, 16000, 1, false, false, 0, 16000, 16000, 1, 16000, 1},
      {44100, 44100, 1, 1, 16000, 1, false, false, 0, 48000, 16000, 3, 16000, 1},
      {16000, 16000, 1, 1, 48000, 2, true, false, 0, 16000, 16000, 1, 16000, 1},
      {32000, 32000, 1, 1, 48000, 1, false, true, 0, 32000, 16000, 2, 32000, 1},
      {8000, 8000, 1, 1, 48000, 1, true, false, 0, 8000, 8000, 1, 8000, 1},
      {32000, 32000, 1, 1, 44100, 2, false, false, 0, 32000, 16000, 2, 44100, 2},
      {16000, 16000, 1, 2, 16000, 1, false, false, -9, 16000, 16000, 1, 16000, 1},
      {0, 16000, 1, 1, 16000, 1, false, false, -7, 16000, 16000, 1, 16000, 1},
  };
  for (const Case& c : cases) {
    // Declared before apm, so it is still alive when the module's submodules are destroyed.
    SubmoduleScript script;
    OptionConfig options;
    rtc::scoped_refptr<AudioProcessing> apm =
        AudioProcessingImpl::Create(options, RecordingSubmodules(&script));
    // The switches are set before Initialize because the render processing format depends on which
    // echo canceller is on.
    apm->echo_cancellation()->Enable(c.aec);
    AudioProcessing::Config config;
    config.echo_canceller3.enabled = c.ec3;
    apm->ApplyConfig(config);
    ProcessingConfig formats;
    formats.input_stream() = StreamConfig(c.capture_in, c.in_channels);
    formats.output_stream() = StreamConfig(c.capture_out, c.out_channels);
    formats.reverse_input_stream() = StreamConfig(c.render_rate, c.render_channels);
    // Equal render input and output formats keep render conversion out of this test.
    formats.reverse_output_stream() = formats.reverse_input_stream();
    SCOPED_TRACE(testing::Message() << c.capture_in << " " << c.in_channels << "->"
                                    << c.out_channels << " render " << c.render_rate);
    ASSERT_EQ(c.expected_code, apm->Initialize(formats));
    EXPECT_EQ(c.proc_rate, apm->proc_sample_rate_hz());
    EXPECT_EQ(c.split_rate, apm->proc_split_sample_rate_hz());
    EXPECT_EQ(c.render_proc_channels, apm->num_reverse_channels());
    // Nothing can be processed at a refused format, so the check of the getters ends the row.
    if (c.expected_code != 0) {
      EXPECT_EQ(1u, apm->num_input_channels());  // nothing changed
      continue;
    }
    EXPECT_EQ(c.out_channels, apm->num_output_channels());
    // Capture is processed in as many channels as it puts out, or in one with echo canceller 3 on.
    EXPECT_EQ(c.ec3 ? 1u : c.out_channels, apm->num_proc_channels());
    // The band count shows in the buffer a capture stage receives.
    script.saw_split_audio = false;
    // One buffer of 10 ms per channel; 44100 / 100 gives 441 samples.
    std::vector<std::vector<float>> in(c.in_channels, std::vector<float>(c.capture_in / 100));
    std::vector<std::vector<float>> out(c.out_channels, std::vector<float>(c.capture_out / 100));
    std::vector<const float*> src;
    std::vector<float*> dst;
    // The pointers stay valid because neither the outer nor the inner vectors are resized after
    // this.
    for (auto& ch : in) src.push_back(ch.data());
    for (auto& ch : out) dst.push_back(ch.data());
    // Switched on in every row so that a capture stage runs and can note whether its buffer was
    // split. The capture rates and bands do not depend on it.
    apm->echo_cancellation()->Enable(true);
    apm->set_stream_delay_ms(0);
    ASSERT_EQ(0, apm->ProcessStream(src.data(), formats.input_stream(), formats.output_stream(),
                                    dst.data()));
    // With one band there is nothing to split, so the 16000 and 8000 Hz rows expect false.
    EXPECT_EQ(c.bands > 1, script.saw_split_audio);
  }
}

TEST_F(ApmTest, ResultCodes) {
  AudioFrame frame;
  EXPECT_EQ(-5, apm_->ProcessStream(static_cast<AudioFrame*>(nullptr)));
  EXPECT_EQ(-5, apm_->ProcessReverseStream(static_cast<AudioFrame*>(nullptr)));
  FillFrame(&frame, 44100, 1);
  // A frame has to come at one of the processing rates, so 44100 is refused here, although the
  // float form accepts it through conversion.
  EXPECT_EQ(-7, apm_->ProcessStream(&frame));
  FillFrame(&frame, 16000, 1);
  // The frame still claims 16000 Hz, which needs 160 samples per channel, so 80 contradicts the
  // rate.
  frame.samples_per_channel_ = 80;
  EXPECT_EQ(-8, apm_->ProcessStream(&frame));

  FillFrame(&frame, 16000, 1);
  apm_->echo_cancellation()->Enable(true);
  // No delay has been set since the canceller was switched on.
  EXPECT_EQ(-11, apm_->ProcessStream(&frame));
  EXPECT_EQ(0, apm_->set_stream_delay_ms(50));
  EXPECT_EQ(0, apm_->ProcessStream(&frame));
  // The frame before used up the delay, so the same call is refused again.
  EXPECT_EQ(-11, apm_->ProcessStream(&frame));

  // The stored value is offset plus delay, clamped to 0..500. The bound itself is in range, so 500
  // returns 0 while 600 is cut to 500 with the warning -13. A warning still leaves a usable delay
  // behind.
  struct Delay {
    int offset, delay, stored, code;
  } delays[] = {{0, 600, 500, -13}, {0, -20, 0, -13}, {100, 50, 150, 0}, {0, 500, 500, 0}};
  for (const Delay& d : delays) {
    // Set for every row, because the offset persists: the 100 of the third row would otherwise
    // turn the last row's 500 into 600 and trigger the warning.
    apm_->set_delay_offset_ms(d.offset);
    EXPECT_EQ(d.code, apm_->set_stream_delay_ms(d.delay)) << d.delay;
    EXPECT_EQ(d.stored, apm_->stream_delay_ms()) << d.delay;
  }

  // Float forms.
  float samples[160] = {};
  float* channels[] = {samples};
  // 16000 Hz needs 160 samples per channel, so 80 is refused before the buffers matter.
  EXPECT_EQ(-8, apm_->ProcessStream(channels, 80, 16000, AudioProcessing::kMono, 16000,
                                    AudioProcessing::kMono, channels));
  EXPECT_EQ(-5, apm_->ProcessReverseStream(channels, StreamConfig(16000, 1), StreamConfig(16000, 1),
                                           nullptr));
  EXPECT_EQ(-9, apm_->ProcessReverseStream(channels, StreamConfig(16000, 0), StreamConfig(16000, 1),
                                           channels));
  // A layout value the module does not know is reported with the same code as a stream without
  // channels.
  EXPECT_EQ(-9, apm_->AnalyzeReverseStream(channels, 160, 16000,
                                           static_cast<AudioProcessing::ChannelLayout>(7)));
}

// The capture steps in their order, and which stop the frame. Submodules
// without a condition are called whether enabled or not (they check their
// own switch); mobile echo control runs only while the echo canceller is off.
TEST(AudioProcessingCaptureTest, StepsRunInOrderAndAFailureStopsThere) {
  using Steps = std::vector<std::string>;
  // The two lists differ in aecm.process alone, which comes after noise suppression. aec.process
  // is in both, since the canceller is called even when it is off.
  const Steps with_aec = {"hpf.process", "ns.analyze",  "aec.process", "ns.process",
                          "vad.process", "agc.analyze", "agc.process", "red.analyze",
                          "lc.process",  "le.process"};
  const Steps with_aecm = {"hpf.process",  "ns.analyze",  "aec.process", "ns.process",
                           "aecm.process", "vad.process", "agc.analyze", "agc.process",
                           "red.analyze",  "lc.process",  "le.process"};
  struct Case {
    const char* name;
    // Selects the script field to fail with -1; null means that every step succeeds.
    int SubmoduleScript::*result;
    bool aec;
    // For a failing step the list is cut just after that step, because a submodule records its
    // call before it returns the error. The first 3 entries end with aec.process, and the first 6
    // end with agc.analyze.
    Steps expected;
  } cases[] = {
      {"aec", nullptr, true, with_aec},
      {"aecm", nullptr, false, with_aecm},
      {"aec fails", &SubmoduleScript::aec_result, true, Steps(with_aec.begin(), with_aec.begin() + 3)},
      {"aecm fails", &SubmoduleScript::aecm_result, false,
       Steps(with_aecm.begin(), with_aecm.begin() + 5)},
      {"agc analysis fails", &SubmoduleScript::agc_analyze_result, true,
       Steps(with_aec.begin(), with_aec.begin() + 6)},
      {"agc processing fails", &SubmoduleScript::agc_process_result, true,
       Steps(with_aec.begin(), with_aec.begin() + 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SubmoduleScript script;
    OptionConfig options;
    rtc::scoped_refptr<AudioProcessing> apm =
        AudioProcessingImpl::Create(options, RecordingSubmodules(&script));
    AudioProcessing::Config config;
    config.high_pass_filter.enabled = true;
    config.level_controller.enabled = true;
    apm->ApplyConfig(config);
    apm->echo_cancellation()->Enable(c.aec);
    // The opposite of the echo canceller's switch, so that one of the two is on in each case.
    apm->echo_control_mobile()->Enable(!c.aec);
    apm->noise_suppression()->Enable(true);
    apm->gain_control()->set_enabled(true);
    apm->voice_detection()->Enable(true);
    apm->level_estimator()->Enable(true);
    // The dot binds tighter than the .* operator, so this reads as script.*(c.result) and sets the
    // field that the case selected.
    if (c.result) script.*c.result = -1;
    AudioFrame frame;
    FillFrame(&frame, 32000, 1);
    // 10 ms at 32 kHz mono is 320 samples.
    std::vector<int16_t> before(frame.data(), frame.data() + 320);
    apm->set_stream_delay_ms(10);
    // Drops the calls made during set-up. The switches above still cause a re-initialisation
    // within ProcessStream, which is why the .init calls are filtered out below.
    script.calls.clear();
    EXPECT_EQ(c.result ? -1 : 0, apm->ProcessStream(&frame));
    Steps processing;  // without the re-initialisation calls
    for (const std::string& call : script.calls) {
      if (call.find(".init") == std::string::npos) processing.push_back(call);
    }
    EXPECT_EQ(c.expected, processing);
    // A failed frame is not written back, so not even the steps that did run show in the caller's
    // samples.
    if (c.result) EXPECT_TRUE(std::equal(before.begin(), before.end(), frame.data()));
  }
}

TEST_F(ApmTest, VoiceDetectionAloneSplitsButLeavesTheSamples) {
  apm_->voice_detection()->Enable(true);
  AudioFrame frame;
  // 32 kHz is the lowest rate with two bands, so there is something to split.
  FillFrame(&frame, 32000, 1);
  std::vector<int16_t> before(frame.data(), frame.data() + 320);
  ASSERT_EQ(0, apm_->ProcessStream(&frame));
  EXPECT_TRUE(script_.saw_split_audio);
  // The samples must match exactly, so the split bands are not merged and written back over the
  // input.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), frame.data()));
  // FillFrame leaves the activity unknown, so this value can only come from the voice detection
  // step.
  EXPECT_EQ(AudioFrame::kVadActive, frame.vad_activity_);
}

TEST_F(ApmTest, RenderQueuesDrainInOrderWithTheirItemSizes) {
  apm_->echo_cancellation()->Enable(true);
  apm_->echo_control_mobile()->Enable(true);
  apm_->gain_control()->set_enabled(true);
  AudioFrame render, capture;
  FillFrame(&render, 32000, 2);
  // 640 is 320 samples for each of two interleaved channels.
  std::vector<int16_t> before(render.data(), render.data() + 640);
  FillFrame(&capture, 16000, 2);
  // The first capture frame settles the formats.
  apm_->set_stream_delay_ms(0);
  ASSERT_EQ(0, apm_->ProcessStream(&capture));
  // Each render call adds one item to each of the four queues, so the next capture call finds two
  // in each.
  ASSERT_EQ(0, apm_->ProcessReverseStream(&render));
  ASSERT_EQ(0, apm_->ProcessReverseStream(&render));
  // The frame form only hands the render audio to the queues here; the caller's stereo samples
  // stay untouched by the mix to mono.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), render.data()));
  // From here the list holds just what the next capture call drains.
  script_.render_items.clear();
  // Needed again, because the first capture frame used up the delay.
  apm_->set_stream_delay_ms(0);
  ASSERT_EQ(0, apm_->ProcessStream(&capture));
  // Render at 32 kHz stereo is processed at 32 kHz mono in two bands; capture is
  // stereo, so an echo item holds 160 x 2 x 1 samples.
  const std::vector<std::pair<std::string, size_t>> expected = {
      {"aec", 320}, {"aec", 320}, {"aecm", 320}, {"aecm", 320},
      {"agc", 160}, {"agc", 160}, {"red", 320},  {"red", 320}};
  // The queues are emptied one after another, not frame by frame. An agc item is 160 samples, 10
  // ms of one 16 kHz band, and does not grow with the capture channels.
  EXPECT_EQ(expected, script_.render_items);
}

TEST_F(ApmTest, RenderWithoutCaptureDrainsItselfWhenAQueueIsFull) {
  AudioFrame render;
  FillFrame(&render, 16000, 1);
  // A queue holds 100 items, so these calls fill it without a drain.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(0, apm_->ProcessReverseStream(&render));
  EXPECT_TRUE(script_.render_items.empty());
  ASSERT_EQ(0, apm_->ProcessReverseStream(&render));
  // The 101st call finds the queue full, hands over the 100 waiting items and then queues its own,
  // hence 100 and not 101. With no submodule switched on, each render frame accounts for one
  // recorded item.
  EXPECT_EQ(100u, script_.render_items.size());
}

TEST_F(ApmTest, FloatRenderOutputCopiesOrConverts) {
  // 10 ms is 480 samples at the 48 kHz input and 160 at the 16 kHz output.
  std::vector<float> in(480, 0.25f), out(160, 0.f);
  const float* src[] = {in.data()};
  float* dst[] = {out.data()};
  ASSERT_EQ(0, apm_->ProcessReverseStream(src, StreamConfig(48000, 1), StreamConfig(16000, 1),
                                          dst));
  // The converter carries state from call to call, so a few more frames of the constant input let
  // its start-up transient pass before the output is checked.
  for (int i = 0; i < 10; ++i) {
    apm_->ProcessReverseStream(src, StreamConfig(48000, 1), StreamConfig(16000, 1), dst);
  }
  // A constant input should come out at the same level; the tolerance allows for the ripple of the
  // conversion filter.
  EXPECT_NEAR(0.25f, out[100], 0.01f);
  std::vector<float> same(160, 0.5f), copy(160);
  const float* same_src[] = {same.data()};
  float* copy_dst[] = {copy.data()};
  ASSERT_EQ(0, apm_->ProcessReverseStream(same_src, StreamConfig(16000, 1),
                                          StreamConfig(16000, 1), copy_dst));
  // With equal formats the samples are copied without conversion, so exact equality is expected.
  EXPECT_EQ(same, copy);
}

TEST_F(ApmTest, DelayJumpsAndLevelHistograms) {
  // Histograms outlive a single module, so samples from earlier tests are cleared first.
  metrics::Reset();
  metrics::Enable();
  apm_->echo_cancellation()->Enable(true);
  script_.stream_has_echo = true;
  AudioFrame frame;
  // One jump is expected here: 100 to 200 counts with the size 100. The repeated 100 and the drop
  // to 150 do not, and neither does the first delay against the initial 0.
  for (int delay : {100, 100, 200, 150}) {
    FillFrame(&frame, 16000, 1);
    apm_->set_stream_delay_ms(delay);
    ASSERT_EQ(0, apm_->ProcessStream(&frame));
  }
  EXPECT_EQ(1, metrics::NumSamples("WebRTC.Audio.PlatformReportedStreamDelayJump"));
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Audio.PlatformReportedStreamDelayJump", 100));
  apm_->UpdateHistogramsOnCallEnd();
  // The second call must find nothing to report; otherwise the sample counts below would be 2.
  apm_->UpdateHistogramsOnCallEnd();
  EXPECT_EQ(1, metrics::NumSamples("WebRTC.Audio.NumOfPlatformReportedStreamDelayJumps"));
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Audio.NumOfPlatformReportedStreamDelayJumps", 1));
  // The canceller's own delay is reported too, in a separate histogram with its own count.
  EXPECT_EQ(1, metrics::NumSamples("WebRTC.Audio.NumOfAecSystemDelayJumps"));

  // With the canceller off, the long loop needs no stream delay for each frame.
  apm_->echo_cancellation()->Enable(false);
  // Starts at 4 because the four delay frames already count towards the interval; 996 more make
  // 1000. Switching the canceller off re-initialises the module but must not restart the count.
  for (int i = 4; i < 1000; ++i) {
    // 16384 is half of the 16-bit full scale, so the level is well above silence.
    FillFrame(&frame, 16000, 1, 16384);
    ASSERT_EQ(0, apm_->ProcessStream(&frame));
  }
  for (const char* name :
       {"WebRTC.Audio.ApmCaptureInputLevelAverageRms", "WebRTC.Audio.ApmCaptureInputLevelPeakRms",
        "WebRTC.Audio.ApmCaptureOutputLevelAverageRms",
        "WebRTC.Audio.ApmCaptureOutputLevelPeakRms"}) {
    // One closed interval gives one average and one peak sample, both for the capture input and
    // for the output.
    EXPECT_EQ(1, metrics::NumSamples(name)) << name;
  }
  // Leaves no samples behind for other tests in the same process.
  metrics::Reset();
}

TEST_F(ApmTest, AStatisticsResetForgetsTheJumpsAndRestartsTheLevelInterval) {
  metrics::Reset();
  metrics::Enable();
  apm_->echo_cancellation()->Enable(true);
  script_.stream_has_echo = true;
  AudioFrame frame;
  // 100 to 200 would be reported as one jump if the statistics were not reset.
  for (int delay : {100, 200}) {
    FillFrame(&frame, 16000, 1);
    apm_->set_stream_delay_ms(delay);
    ASSERT_EQ(0, apm_->ProcessStream(&frame));
  }
  apm_->ResetStatistics();
  apm_->UpdateHistogramsOnCallEnd();
  // No sample at all is expected, not a sample with the value 0.
  EXPECT_EQ(0, metrics::NumSamples("WebRTC.Audio.NumOfPlatformReportedStreamDelayJumps"));
  EXPECT_EQ(0, metrics::NumSamples("WebRTC.Audio.NumOfAecSystemDelayJumps"));

  // 999 frames, a reset, then 999 more: no level interval has closed.
  apm_->echo_cancellation()->Enable(false);
  for (int i = 0; i < 2 * 999; ++i) {
    // Runs after 999 frames, one short of an interval. The remaining 999 stay one short as well,
    // although 1998 frames have passed in all.
    if (i == 999) apm_->ResetStatistics();
    FillFrame(&frame, 16000, 1, 16384);
    ASSERT_EQ(0, apm_->ProcessStream(&frame));
  }
  EXPECT_EQ(0, metrics::NumSamples("WebRTC.Audio.ApmCaptureInputLevelAverageRms"));
  // The 1000th frame since the reset closes the interval.
  FillFrame(&frame, 16000, 1, 16384);
  ASSERT_EQ(0, apm_->ProcessStream(&frame));
  EXPECT_EQ(1, metrics::NumSamples("WebRTC.Audio.ApmCaptureInputLevelAverageRms"));
  metrics::Reset();
}

TEST_F(ApmTest, ApplyConfigRevertsAnInvalidLevelControllerAndLogsTheSwitches) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  AudioProcessing::Config config;
  config.level_controller.enabled = true;
  // An initial peak of 0 dBFS is not accepted, while the -10 used further down is.
  config.level_controller.initial_peak_level_dbfs = 0.f;
  apm_->ApplyConfig(config);
  EXPECT_TRUE(log.Contains("AudioProcessing module config error\nlevel_controller: {enabled: "
                           "true, initial_peak_level_dbfs: 0}\nReverting to default parameter set"));
  // The whole level controller block goes back to its defaults, so the requested switch is lost
  // along with the bad peak level.
  EXPECT_FALSE(apm_->GetConfig().level_controller.enabled);
  // The default is half of full scale: 20 * log10(0.5) = -6.0206.
  EXPECT_FLOAT_EQ(-6.0206f, apm_->GetConfig().level_controller.initial_peak_level_dbfs);
  // The log shows the configuration after the revert, so the value is 0 although the caller asked
  // for 1.
  EXPECT_TRUE(log.Contains("Level controller activated: 0"));
  EXPECT_TRUE(log.Contains("Highpass filter activated: 0"));

  // A valid change re-initialises on the next frame.
  config.level_controller.initial_peak_level_dbfs = -10.f;
  apm_->ApplyConfig(config);
  EXPECT_TRUE(log.Contains("Level controller activated: 1"));
  AudioFrame frame;
  FillFrame(&frame, 16000, 1);
  // Leaves just the calls of the next frame, so the first entry tells whether that frame began
  // with a re-initialisation.
  script_.calls.clear();
  ASSERT_EQ(0, apm_->ProcessStream(&frame));
  // The changed switch must take effect before any processing step runs.
  EXPECT_EQ("aec.init", script_.calls.front());
  EXPECT_NE(script_.calls.end(), std::find(script_.calls.begin(), script_.calls.end(),
                                           "lc.process"));
  // Switching the filter through its own interface gives the same log line as ApplyConfig, and the
  // state can be read back there.
  EXPECT_TRUE(apm_->high_pass_filter()->Enable(true) == 0 &&
              apm_->high_pass_filter()->is_enabled());
  EXPECT_TRUE(log.Contains("Highpass filter activated: 1"));
}

// Counts the entries of /proc/self/fd, which exists on Linux. The total includes the "." and ".."
// entries and the descriptor that opendir uses, so it is good for comparing two calls but not as
// an exact number.
size_t OpenDescriptors() {
  size_t count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (readdir(dir)) ++count;
  closedir(dir);
  return count;
}

TEST_F(ApmTest, DebugRecordingIsRefusedAndOpensNothing) {
  EXPECT_EQ(-5, apm_->StartDebugRecording(static_cast<const char*>(nullptr), -1));
  // A usable name is refused with -4, while a null one gives -5, so the argument check comes
  // first.
  EXPECT_EQ(-4, apm_->StartDebugRecording("/tmp/never-written", -1));
  EXPECT_EQ(-5, apm_->StartDebugRecording(static_cast<FILE*>(nullptr)));
  const int fd = open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  const size_t before = OpenDescriptors();
  EXPECT_EQ(-4, apm_->StartDebugRecordingForPlatformFile(fd));
  // The count would rise if the call left a stream open and drop if it closed the caller's
  // descriptor.
  EXPECT_EQ(before, OpenDescriptors());
  // close succeeds just once per open descriptor, so a 0 shows that the refused call did not take
  // it over.
  EXPECT_EQ(0, close(fd));  // still the caller's
  // No write stream opens on a closed or a read-only descriptor.
  EXPECT_EQ(-5, apm_->StartDebugRecordingForPlatformFile(fd));
  // Opening a write stream needs a descriptor with write access, so this one fails like a bad
  // argument.
  const int read_only = open("/dev/null", O_RDONLY);
  ASSERT_GE(read_only, 0);
  EXPECT_EQ(-5, apm_->StartDebugRecordingForPlatformFile(read_only));
  EXPECT_EQ(0, close(read_only));
  // Stopping gives the same -4 even though no recording was running.
  EXPECT_EQ(-4, apm_->StopDebugRecording());
}

// A recorder that writes one line per call.
class LineAecDump : public AecDump {
 public:
  // Both pointers belong to the test and must outlive the recorder, since the destructor still
  // writes through destroyed.
  LineAecDump(std::vector<std::string>* lines, bool* destroyed)
      : lines_(lines), destroyed_(destroyed) {}
  // Lets a test see the moment when the module lets go of the recorder.
  ~LineAecDump() override { *destroyed_ = true; }
  // Writes the few settings the tests switch, so the expected lines stay short.
  void WriteSettings(const ApmConfigRecord& s) override {
    lines_->push_back(std::string("settings aec=") + (s.aec_enabled ? "1" : "0") +
                      " ns=" + (s.ns_enabled ? "1" : "0") + " hpf=" + (s.hpf_enabled ? "1" : "0") +
                      " experiments=" + s.experiments_description);
  }
  void WriteFormats(const Formats& f) override {
    // The rates come first, then the channel counts, both in the order capture input, capture
    // output, render input, render output.
    lines_->push_back("formats " + std::to_string(f.capture_input_rate) + " " +
                      std::to_string(f.capture_output_rate) + " " +
                      std::to_string(f.render_input_rate) + " " +
                      std::to_string(f.render_output_rate) + " " +
                      std::to_string(f.capture_input_channels) + " " +
                      std::to_string(f.capture_output_channels) + " " +
                      std::to_string(f.render_input_channels) + " " +
                      std::to_string(f.render_output_channels));
  }
  void AddCaptureInput(const AudioFrame& frame) override { Frame("input", frame); }
  void AddCaptureInput(const float* const* channels, size_t num_channels,
                       size_t num_frames) override {
    Floats("input", channels, num_channels, num_frames);
  }
  void AddCaptureState(const CaptureState& state) override {
    lines_->push_back("state delay=" + std::to_string(state.stream_delay_ms) +
                      " drift=" + std::to_string(state.drift_samples) +
                      " level=" + std::to_string(state.analog_level) +
                      " key=" + (state.key_pressed ? "1" : "0"));
  }
  void AddCaptureOutput(const AudioFrame& frame) override { Frame("output", frame); }
  void AddCaptureOutput(const float* const* channels, size_t num_channels,
                        size_t num_frames) override {
    Floats("output", channels, num_channels, num_frames);
  }
  // Marks the end of a capture frame's record, after its input, state and output.
  void WriteCaptureMessage() override { lines_->push_back("capture"); }
  void WriteRenderFrame(const AudioFrame& frame) override { Frame("render", frame); }
  void WriteRenderFrame(const float* const* channels, size_t num_channels,
                        size_t num_frames) override {
    Floats("render", channels, num_channels, num_frames);
  }

 private:
  void Frame(const std::string& what, const AudioFrame& frame) {
    // The first sample is enough to tell input from output without listing the whole frame.
    lines_->push_back(what + " frame " + std::to_string(frame.sample_rate_hz_) + " " +
                      std::to_string(frame.num_channels_) + " first=" +
                      std::to_string(frame.data()[0]));
  }
  void Floats(const std::string& what, const float* const* channels, size_t num_channels,
              size_t num_frames) {
    // The first sample is written in thousandths and cut to an integer, so 0.25 shows as 250.
    lines_->push_back(what + " floats " + std::to_string(num_channels) + "x" +
                      std::to_string(num_frames) + " first=" +
                      std::to_string(static_cast<int>(channels[0][0] * 1000)));
  }
  std::vector<std::string>* const lines_;
  bool* const destroyed_;
};

// An attached recorder gets the settings and formats at once, then each
// frame: capture input with its state, output and message; render frames
// before processing; the formats again after each re-initialisation and the
// settings only when they changed. Stopping the debug recording detaches it.
TEST_F(ApmTest, AttachedRecorderSeesEveryFrame) {
  using Lines = std::vector<std::string>;
  Lines lines;
  bool destroyed = false;
  apm_->echo_cancellation()->Enable(true);
  // Appears as level=77 in each capture state line below.
  script_.agc_analog_level = 77;
  apm_->AttachAecDump(std::unique_ptr<AecDump>(new LineAecDump(&lines, &destroyed)));
  EXPECT_EQ((Lines{"settings aec=1 ns=0 hpf=0 experiments=", "formats 16000 16000 16000 16000 1 1 1 1"}),
            lines);

  lines.clear();
  AudioFrame frame;
  FillFrame(&frame, 16000, 1);
  apm_->set_stream_delay_ms(40);
  apm_->set_stream_key_pressed(true);
  ASSERT_EQ(0, apm_->ProcessStream(&frame));  // the states changed: re-initialised
  // The render format matches the current one, so no second formats line is expected.
  ASSERT_EQ(0, apm_->ProcessReverseStream(&frame));
  // The formats line comes first and repeats the old numbers, because it is written for each
  // re-initialisation, not just for a change of format. The render line comes last because that
  // call was made last.
  EXPECT_EQ((Lines{"formats 16000 16000 16000 16000 1 1 1 1", "input frame 16000 1 first=1000",
                   "state delay=40 drift=0 level=77 key=1", "output frame 16000 1 first=1000",
                   "capture", "render frame 16000 1 first=1000"}),
            lines);

  // A changed switch is written before the next frame's input; a refused
  // frame (no stream delay) records its input but no output.
  lines.clear();
  apm_->noise_suppression()->Enable(true);
  // The delay was used up by the frame above. The state line still says 40, since the value is
  // kept and only its one-time validity is gone.
  EXPECT_EQ(-11, apm_->ProcessStream(&frame));
  // The new switch re-initialises the module, so formats are written before the settings, and both
  // come before the input. The refusal happens after the input and state have been recorded, and
  // no output or capture line follows.
  EXPECT_EQ((Lines{"formats 16000 16000 16000 16000 1 1 1 1",
                   "settings aec=1 ns=1 hpf=0 experiments=", "input frame 16000 1 first=1000",
                   "state delay=40 drift=0 level=77 key=1"}),
            lines);

  // Float forms, at a new format.
  lines.clear();
  // 320 samples are 10 ms at 32 kHz.
  std::vector<float> left(320, 0.25f), right(320, 0.25f), out_left(320), out_right(320);
  float* src[] = {left.data(), right.data()};
  float* dest[] = {out_left.data(), out_right.data()};
  apm_->set_stream_delay_ms(40);
  ASSERT_EQ(0, apm_->ProcessStream(src, StreamConfig(32000, 2), StreamConfig(32000, 2), dest));
  // What the capture wrote (the render call below writes over it).
  const int capture_output = static_cast<int>(out_left[0] * 1000);
  // The first render call in stereo at 32 kHz, so it renegotiates the render side.
  ASSERT_EQ(0, apm_->AnalyzeReverseStream(src, 320, 32000, AudioProcessing::kStereo));
  ASSERT_EQ(0, apm_->ProcessReverseStream(src, StreamConfig(32000, 2), StreamConfig(32000, 2),
                                          dest));
  // Each side renegotiates by itself. The capture call leaves render at 16000 mono, the first
  // render call raises it to 32000 stereo, and the second finds nothing to change and adds no
  // formats line. No switch changed, so there is no settings line either.
  EXPECT_EQ((Lines{"formats 32000 32000 16000 16000 2 2 1 1", "input floats 2x320 first=250",
                   "state delay=40 drift=0 level=77 key=1",
                   "output floats 2x320 first=" + std::to_string(capture_output),
                   "capture", "formats 32000 32000 32000 32000 2 2 2 2",
                   "render floats 2x320 first=250", "render floats 2x320 first=250"}),
            lines);

  lines.clear();
  EXPECT_FALSE(destroyed);
  // The recorder has to go before the test ends: apm_ belongs to the fixture and outlives lines
  // and destroyed.
  EXPECT_EQ(-4, apm_->StopDebugRecording());
  EXPECT_TRUE(destroyed);
  apm_->set_stream_delay_ms(40);
  ASSERT_EQ(0, apm_->ProcessStream(src, StreamConfig(32000, 2), StreamConfig(32000, 2), dest));
  // The frame was processed normally, but nothing was attached to record it.
  EXPECT_TRUE(lines.empty());
}

// A second recorder replaces the first; the experiments text names the level
// controller and a clipped level other than 170; detaching destroys the
// recorder.
TEST(AudioProcessingAecDumpTest, ReplaceAndDetach) {
  SubmoduleScript script;
  OptionConfig options;
  ExperimentalAgcOption* agc = new ExperimentalAgcOption;
  // 100 differs from the default of 170, so the settings text names the clipping level experiment.
  agc->clipped_level_min = 100;
  options.Set(agc);
  rtc::scoped_refptr<AudioProcessing> apm =
      AudioProcessingImpl::Create(options, RecordingSubmodules(&script));
  AudioProcessing::Config config;
  config.level_controller.enabled = true;
  config.high_pass_filter.enabled = true;
  apm->ApplyConfig(config);
  std::vector<std::string> first_lines, second_lines;
  bool first_destroyed = false, second_destroyed = false;
  apm->AttachAecDump(std::unique_ptr<AecDump>(new LineAecDump(&first_lines, &first_destroyed)));
  apm->AttachAecDump(std::unique_ptr<AecDump>(new LineAecDump(&second_lines, &second_destroyed)));
  // Attaching the second recorder must destroy the first, not keep both.
  EXPECT_TRUE(first_destroyed);
  ASSERT_FALSE(second_lines.empty());
  // Each experiment name ends with a semicolon, including the last one.
  EXPECT_EQ("settings aec=0 ns=0 hpf=1 experiments=LevelController;AgcClippingLevelExperiment;",
            second_lines[0]);
  apm->DetachAecDump();
  EXPECT_TRUE(second_destroyed);
  // Clears what was written on attaching, so any line found later would come from the frame.
  second_lines.clear();
  AudioFrame frame;
  FillFrame(&frame, 16000, 1);
  EXPECT_EQ(0, apm->ProcessStream(&frame));
  EXPECT_TRUE(second_lines.empty());
}

void TestSink(const char*, int) {}

TEST(AudioProcessingEffectLogTest, DefaultSinkComesBackOnlyWithTheLastModule) {
  // Starts from the default sink, whatever an earlier test left installed.
  EffectLogResetCallback();
  rtc::scoped_refptr<AudioProcessing> first = AudioProcessing::Create();
  // The first module installs its own sink, which is kept here to compare with after the second
  // module has gone.
  EffectLogCallback module_sink = EffectLogCurrentCallback();
  EXPECT_NE(&EffectLogDefaultCallback, module_sink);
  rtc::scoped_refptr<AudioProcessing> second = AudioProcessing::Create();
  // Drops the sole reference and so destroys that module; with the first still alive, the module
  // sink has to stay.
  second = nullptr;
  EXPECT_EQ(module_sink, EffectLogCurrentCallback());
  first = nullptr;
  EXPECT_EQ(&EffectLogDefaultCallback, EffectLogCurrentCallback());
  (void)&TestSink;
}

TEST_F(ApmTest, StatisticsCarryTheResidualEchoLikelihood) {
  // No frame has run and the echo canceller is off, so its figures are still -100 and -1, while
  // the residual echo values are filled in regardless.
  const ApmStatistics stats = apm_->GetStatistics();
  EXPECT_FLOAT_EQ(0.25f, stats.residual_echo_likelihood);
  EXPECT_FLOAT_EQ(0.5f, stats.residual_echo_likelihood_recent_max);
  EXPECT_FLOAT_EQ(-100.f, stats.echo_return_loss.instant);
  EXPECT_EQ(-1, stats.delay_median);
}

}  // namespace
}  // namespace webrtc

namespace webrtc {
namespace {

// Each frame operation spans its work with a begin and an end event in the
// "webrtc" category, refused frames included; the layout form of the float
// capture call runs inside its own event.
TEST(AudioProcessingTraceTest, EveryFrameOperationOpensAndClosesItsEvent) {
  // Tracing depends on hooks installed during static initialisation, ahead of any frame call.
  // Without them the event list would stay empty.
  ASSERT_TRUE(kApmTraceHooks);
  rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create();
  // Made after the module, so the expected list starts with the first frame call.
  kiv_test::RecordedTraceEvents events;
  AudioFrame frame;
  FillFrame(&frame, 16000, 1);
  std::vector<float> samples(160, 100.f);
  float* channels[1] = {samples.data()};
  const StreamConfig mono(16000, 1);
  EXPECT_EQ(0, apm->ProcessReverseStream(&frame));
  EXPECT_EQ(0, apm->ProcessStream(&frame));
  EXPECT_EQ(0, apm->AnalyzeReverseStream(channels, 160, 16000, AudioProcessing::kMono));
  EXPECT_EQ(0, apm->ProcessReverseStream(channels, mono, mono, channels));
  EXPECT_EQ(0, apm->ProcessStream(channels, 160, 16000, AudioProcessing::kMono, 16000,
                                  AudioProcessing::kMono, channels));
  // The frame overload is the one that takes a single argument, so nullptr selects it. The refused
  // call still has to give a begin and an end event.
  EXPECT_EQ(AudioProcessing::kNullPointerError, apm->ProcessStream(nullptr));

  const std::vector<std::string> expected = {
      "B webrtc AudioProcessing::ProcessReverseStream_AudioFrame",
      "E webrtc AudioProcessing::ProcessReverseStream_AudioFrame",
      "B webrtc AudioProcessing::ProcessStream_AudioFrame",
      "E webrtc AudioProcessing::ProcessStream_AudioFrame",
      "B webrtc AudioProcessing::AnalyzeReverseStream_ChannelLayout",
      "E webrtc AudioProcessing::AnalyzeReverseStream_ChannelLayout",
      "B webrtc AudioProcessing::ProcessReverseStream_StreamConfig",
      "E webrtc AudioProcessing::ProcessReverseStream_StreamConfig",
      "B webrtc AudioProcessing::ProcessStream_ChannelLayout",
      "B webrtc AudioProcessing::ProcessStream_StreamConfig",
      "E webrtc AudioProcessing::ProcessStream_StreamConfig",
      "E webrtc AudioProcessing::ProcessStream_ChannelLayout",
      "B webrtc AudioProcessing::ProcessStream_AudioFrame",
      "E webrtc AudioProcessing::ProcessStream_AudioFrame"};
  // Compares the whole sequence, so a missing end, an extra event or a wrong nesting fails the
  // test.
  EXPECT_EQ(expected, events.Texts());
}

}  // namespace
}  // namespace webrtc
