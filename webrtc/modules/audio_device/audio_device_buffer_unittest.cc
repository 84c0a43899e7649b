/*
 * Drives an AudioDeviceBuffer by hand, standing in for the capture and playout pumps, and checks
 * what reaches the transport, the taps, the log, the metrics and the anomaly listener. In the
 * fixture, capture goes through StoreCapturedAudio and then DeliverCapturedAudio, playout through
 * PullPlayoutAudio, and the recording taps share one log so that the order between them can be
 * compared. Mute settings and the Opus activity value are process-wide, so the fixture resets them
 * before each of its tests. The silence and statistics tests build their own buffer under a fake
 * clock; the statistics tests also let the task queue settle before they move time.
 */
#include "webrtc/modules/audio_device/audio_device_buffer.h"

#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/audio_codecs/opus_speech_activity.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_device/recording_data_observer.h"
#include "webrtc/modules/audio_device/scripted_audio_transport.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

// One 10 ms block per channel at the fixture's rates: 48000 / 100 = 480 for capture, 16000 / 100 =
// 160 for playout.
constexpr size_t kCaptureSamples = 480;
constexpr size_t kPlayoutSamples = 160;
constexpr uint32_t kTapSsrc = 0x5eed;

// Connects a 48 kHz mono capture side and a 16 kHz mono playout side to a scripted transport. No
// tap is registered here; each test registers the ones it needs, so the log holds calls from those
// alone.
class AudioDeviceBufferTest : public ::testing::Test {
 protected:
  AudioDeviceBufferTest()
      : pub_("pub", &log_),
        sub_("sub", &log_),
        raw_("raw", &log_),
        volume_("volume", &log_),
        inner_capture_("inner_capture", &log_),
        inner_render_("inner_render", &log_) {
    // Both values outlive a test, so a mute or an activity left by an earlier one would change the
    // samples, level and speech flag expected here.
    KivGlobalConfig::ResetStatus();
    OpusSpeechActivityGlobal = 0.0f;
    buffer_.SetRecordingSampleRate(48000);
    buffer_.SetRecordingChannels(1);
    buffer_.SetPlayoutSampleRate(16000);
    buffer_.SetPlayoutChannels(1);
    EXPECT_EQ(0, buffer_.RegisterAudioCallback(&transport_));
    std::vector<int16_t> processed(kCaptureSamples);
    // The subtraction is done in size_t and wraps for remainders 0 to 2; the cast brings it back,
    // so the samples cycle through -3 to 3.
    for (size_t i = 0; i < processed.size(); ++i) processed[i] = static_cast<int16_t>(i % 7 - 3);
    // The one large sample, and a negative one: the volume tap must report 1234, which shows that
    // the level is a peak of absolute values.
    processed[100] = -1234;
    frame_.UpdateFrame(0, processed.data(), kCaptureSamples, 48000, AudioFrame::kNormalSpeech,
                       AudioFrame::kVadActive, 1);
    frame_.ssrc_ = kTapSsrc;
    // Serves as the processed audio. It differs from device_block_, so a test can tell which of
    // the two a tap was given.
    transport_.tap_frame = &frame_;
    transport_.playout_source = [](int16_t* samples, size_t count) {
      // Sample 1 is therefore 101, the value the mute test looks for in the playout taps.
      for (size_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(100 + i);
    };
    for (size_t i = 0; i < kCaptureSamples; ++i) device_block_[i] = static_cast<int16_t>(i);
  }
  ~AudioDeviceBufferTest() override { KivGlobalConfig::ResetStatus(); }

  void RegisterAllTaps() {
    buffer_.RegistDataOberver(PUB_OBSERVER, &pub_, false);
    buffer_.RegistDataOberver(SUB_OBSERVER, &sub_, false);
    buffer_.RegistDataOberver(RAW_DATA_OBSERVER, &raw_, false);
    buffer_.RegistDataOberver(VOLUME_DATA_OBSERVER, &volume_, false);
    buffer_.RegistDataOberver(CAPTURE_DATA_OBSERVER_INNER, &inner_capture_, false);
    buffer_.RegistDataOberver(RENDER_DATA_OBSERVER_INNER, &inner_render_, false);
  }

  // The ASSERTs sit in a void helper, so a failure leaves this function but not the calling test.
  void CaptureOneBlock() {
    ASSERT_EQ(0, buffer_.StoreCapturedAudio(device_block_, kCaptureSamples));
    ASSERT_EQ(0, buffer_.DeliverCapturedAudio());
  }

  std::vector<std::string> TapOrder() {
    std::vector<std::string> order;
    for (const auto& call : log_.Calls()) order.push_back(call.tap);
    return order;
  }

  // Declared ahead of the recorders, which take its address in the constructor's initializer list.
  RecordingDataObserver::Log log_;
  RecordingDataObserver pub_, sub_, raw_, volume_, inner_capture_, inner_render_;
  ScriptedAudioTransport transport_;
  AudioFrame frame_;
  int16_t device_block_[kCaptureSamples];
  // Declared last and so destroyed first, while the transport and the taps it points to still
  // exist.
  AudioDeviceBuffer buffer_;
};

TEST_F(AudioDeviceBufferTest, DeliveryServesRawInnerPublishThenVolume) {
  RegisterAllTaps();
  OpusSpeechActivityGlobal = 0.5f;
  CaptureOneBlock();
  EXPECT_EQ(1, transport_.recorded_blocks);
  EXPECT_EQ(kCaptureSamples, transport_.recorded_samples_per_channel);
  EXPECT_EQ((std::vector<std::string>{"raw", "inner_capture", "pub", "volume"}), TapOrder());

  const auto calls = log_.Calls();
  // The raw tap gets the block as the device supplied it, not the processed frame.
  EXPECT_EQ(std::vector<int16_t>(device_block_, device_block_ + kCaptureSamples),
            calls[0].samples);
  EXPECT_EQ(48000u, calls[0].sample_rate);
  EXPECT_EQ(2u, calls[0].bytes_per_sample);
  // Calls 1 and 2 are the inner capture and publish taps, by the order checked above; both carry
  // the processed frame.
  for (int i : {1, 2}) {
    EXPECT_EQ(std::vector<int16_t>(frame_.data(), frame_.data() + kCaptureSamples),
              calls[i].samples);
    EXPECT_EQ(kCaptureSamples, calls[i].samples_per_channel);
  }
  EXPECT_EQ(1234, calls[3].level);
  EXPECT_EQ(kTapSsrc, calls[3].ssrc);
  EXPECT_TRUE(calls[3].speech);
}

TEST_F(AudioDeviceBufferTest, SpeechFlagFollowsTheOpusActivityValue) {
  buffer_.RegistDataOberver(VOLUME_DATA_OBSERVER, &volume_, false);
  struct Case {
    float activity;
    // The flag depends on distance from zero, not on sign: 0.0000005 still counts as zero, 0.00001
    // does not, and -0.2 is speech.
    bool speech;
  } cases[] = {{0.0f, false}, {0.0000005f, false}, {0.00001f, true}, {-0.2f, true}};
  for (const Case& c : cases) {
    OpusSpeechActivityGlobal = c.activity;
    CaptureOneBlock();
    // The volume tap is the sole one registered, so the last call in the log belongs to the block
    // just delivered.
    EXPECT_EQ(c.speech, log_.Calls().back().speech) << c.activity;
  }
}

TEST_F(AudioDeviceBufferTest, LocalMuteSilencesInnerAndPublishButNotRaw) {
  RegisterAllTaps();
  OpusSpeechActivityGlobal = 0.5f;
  KivGlobalConfig::SetLocalAudioMuted(true);
  CaptureOneBlock();
  const auto calls = log_.Calls();
  ASSERT_EQ(4u, calls.size());
  // Muting leaves the raw tap's device samples untouched; the silence starts with the processed
  // frame's taps.
  EXPECT_EQ(std::vector<int16_t>(device_block_, device_block_ + kCaptureSamples),
            calls[0].samples);
  EXPECT_EQ(std::vector<int16_t>(kCaptureSamples, 0), calls[1].samples);
  EXPECT_EQ(std::vector<int16_t>(kCaptureSamples, 0), calls[2].samples);
  // The volume tap is still called while muted and keeps the stream's ssrc, but the level is 0 and
  // the speech flag is off even though the activity value is 0.5.
  EXPECT_EQ(0, calls[3].level);
  EXPECT_EQ(kTapSsrc, calls[3].ssrc);
  EXPECT_FALSE(calls[3].speech);
}

TEST_F(AudioDeviceBufferTest, RecordingDisabledCountsAsMuted) {
  buffer_.RegistDataOberver(VOLUME_DATA_OBSERVER, &volume_, false);
  buffer_.RegistDataOberver(CAPTURE_DATA_OBSERVER_INNER, &inner_capture_, false);
  // Local mute stays off, so the zeros below come from the disabled recording setting alone.
  KivGlobalConfig::SetAudioRecordEnabled(false);
  CaptureOneBlock();
  const auto calls = log_.Calls();
  EXPECT_EQ(std::vector<int16_t>(kCaptureSamples, 0), calls[0].samples);
  EXPECT_EQ(0, calls[1].level);
}

TEST_F(AudioDeviceBufferTest, OneMuteLineEvery602MutedDeliveries) {
  buffer_.RegistDataOberver(CAPTURE_DATA_OBSERVER_INNER, &inner_capture_, false);
  KivGlobalConfig::SetLocalAudioMuted(true);
  kiv_test::CapturingLogSink sink(rtc::LS_INFO);
  // The line comes with the 602nd muted delivery, although its text says 600. The count then
  // starts again: deliveries 603 to 1203 add no line and the 1204th writes the second.
  for (int i = 0; i < 601; ++i) CaptureOneBlock();
  EXPECT_EQ(0, sink.Count("Mute 600 frames"));
  CaptureOneBlock();
  EXPECT_EQ(1, sink.CountExact("Mute 600 frames: isLocalAudioMuted = 1, isAudioRecordEnabled = 1"));
  for (int i = 0; i < 601; ++i) CaptureOneBlock();
  EXPECT_EQ(1, sink.Count("Mute 600 frames"));
  CaptureOneBlock();
  EXPECT_EQ(2, sink.Count("Mute 600 frames"));
}

TEST_F(AudioDeviceBufferTest, InnerCaptureTapLogsItsFirstFrameAgainAfterReRegistering) {
  kiv_test::CapturingLogSink sink(rtc::LS_INFO);
  buffer_.RegistDataOberver(CAPTURE_DATA_OBSERVER_INNER, &inner_capture_, false);
  CaptureOneBlock();
  CaptureOneBlock();
  EXPECT_EQ(1, sink.Count("capture_observer_inner_ first frame captured!"));
  buffer_.UnRegistDataOberver(CAPTURE_DATA_OBSERVER_INNER);
  // Delivered with no inner tap, so it must neither log a first frame nor reach the observer. That
  // leaves two calls before it and one after, the 3 counted at the end.
  CaptureOneBlock();
  buffer_.RegistDataOberver(CAPTURE_DATA_OBSERVER_INNER, &inner_capture_, false);
  CaptureOneBlock();
  EXPECT_EQ(2, sink.Count("capture_observer_inner_ first frame captured!"));
  EXPECT_EQ(3u, log_.Count("inner_capture"));
}

TEST_F(AudioDeviceBufferTest, RegistrationLinesNameEachTapsMember) {
  const struct {
    int type;
    const char* member;
  } taps[] = {{PUB_OBSERVER, "audio_pub_observer_"},
              {SUB_OBSERVER, "audio_sub_observer_"},
              {RAW_DATA_OBSERVER, "audio_rawdata_observer_"},
              {VOLUME_DATA_OBSERVER, "audio_volume_observer_"},
              {CAPTURE_DATA_OBSERVER_INNER, "capture_observer_inner_"},
              {RENDER_DATA_OBSERVER_INNER, "render_observer_inner_"}};
  for (const auto& tap : taps) {
    // A new sink per tap, so each count covers the lines of this pass alone.
    kiv_test::CapturingLogSink sink(rtc::LS_INFO);
    EXPECT_EQ(0, buffer_.RegistDataOberver(tap.type, &pub_, false));
    EXPECT_EQ(1, sink.Count(std::string("RegistDataOberver ") + tap.member + ": 0x"));
    EXPECT_EQ(0, buffer_.UnRegistDataOberver(tap.type));
    EXPECT_EQ(1, sink.CountExact(std::string("UnRegistDataOberver ") + tap.member));
  }
  kiv_test::CapturingLogSink sink(rtc::LS_INFO);
  // Type 4 belongs to no tap: both calls still return 0, but log nothing and store nothing, so the
  // capture and the pull below reach no observer.
  EXPECT_EQ(0, buffer_.RegistDataOberver(4, &pub_, false));
  EXPECT_EQ(0, buffer_.UnRegistDataOberver(4));
  EXPECT_EQ(0, sink.Count("DataOberver"));
  CaptureOneBlock();
  buffer_.PullPlayoutAudio(kPlayoutSamples);
  EXPECT_TRUE(log_.Calls().empty());
}

TEST_F(AudioDeviceBufferTest, InnerCaptureRegistrationSwitchesExternalPcmOnce) {
  buffer_.RegistDataOberver(CAPTURE_DATA_OBSERVER_INNER, &inner_capture_, true);
  // Registering the inner capture tap with enable set passes the switch on to the transport.
  EXPECT_EQ(1, transport_.external_pcm_calls);
  EXPECT_TRUE(transport_.external_pcm);
  // Neither the same flag on another tap nor removing the inner tap reaches the transport again,
  // so external PCM stays on after the unregistration.
  buffer_.RegistDataOberver(PUB_OBSERVER, &pub_, true);
  buffer_.UnRegistDataOberver(CAPTURE_DATA_OBSERVER_INNER);
  EXPECT_EQ(1, transport_.external_pcm_calls);
  EXPECT_TRUE(transport_.external_pcm);
}

TEST_F(AudioDeviceBufferTest, PullServesSubThenRenderInnerAndRemoteMuteZeroesOnlyAfterwards) {
  RegisterAllTaps();
  KivGlobalConfig::MuteAllRemoteAudio(true);
  EXPECT_EQ(static_cast<int32_t>(kPlayoutSamples), buffer_.PullPlayoutAudio(kPlayoutSamples));
  EXPECT_EQ((std::vector<std::string>{"sub", "inner_render"}), TapOrder());
  const auto calls = log_.Calls();
  for (const auto& call : calls) {
    EXPECT_EQ(16000u, call.sample_rate);
    EXPECT_EQ(1u, call.channels);
    EXPECT_EQ(101, call.samples[1]);  // unmuted: the taps come first
  }
  int16_t copy[kPlayoutSamples];
  // The block is zeroed in the buffer once the taps have had it, so the copy taken for the device
  // is silent while the taps recorded real samples.
  EXPECT_EQ(static_cast<int32_t>(kPlayoutSamples), buffer_.CopyPlayoutAudio(copy));
  EXPECT_EQ(std::vector<int16_t>(kPlayoutSamples, 0),
            std::vector<int16_t>(copy, copy + kPlayoutSamples));
}

TEST_F(AudioDeviceBufferTest, FailuresAndMissingPiecesTable) {
  RegisterAllTaps();
  kiv_test::CapturingLogSink sink(rtc::LS_INFO);

  // Zero recording channels: refused before the transport.
  buffer_.SetRecordingChannels(0);
  buffer_.StoreCapturedAudio(device_block_, kCaptureSamples);
  EXPECT_EQ(-1, buffer_.DeliverCapturedAudio());
  EXPECT_EQ(1, sink.CountExact("Incorrect parametres!"));
  EXPECT_EQ(0, transport_.recorded_blocks);

  // A failing transport is logged and the taps are served all the same.
  buffer_.SetRecordingChannels(1);
  transport_.record_result = -1;
  transport_.playout_result = -1;
  CaptureOneBlock();
  buffer_.PullPlayoutAudio(kPlayoutSamples);
  EXPECT_TRUE(sink.Contains("RecordedDataIsAvailable() failed"));
  EXPECT_TRUE(sink.Contains("NeedMorePlayData() failed"));
  // Four capture taps and two playout taps, once each. The refused delivery above added none, or
  // the total would be higher.
  EXPECT_EQ(6u, log_.Calls().size());

  // No transport: nothing is delivered.
  AudioDeviceBuffer bare;
  bare.SetRecordingChannels(1);
  bare.SetRecordingSampleRate(48000);
  bare.RegistDataOberver(RAW_DATA_OBSERVER, &raw_, false);
  bare.StoreCapturedAudio(device_block_, kCaptureSamples);
  // An absent transport is not an error to the caller: delivery returns 0, unlike the -1 for an
  // unset format, and the pull reports 0 samples.
  EXPECT_EQ(0, bare.DeliverCapturedAudio());
  EXPECT_EQ(0, bare.PullPlayoutAudio(kPlayoutSamples));
  // One line for each direction.
  EXPECT_EQ(2, sink.Count("Invalid audio transport"));
  // Still 6, although raw_ is registered with this buffer too: without a transport the capture
  // taps are skipped as well.
  EXPECT_EQ(6u, log_.Calls().size());
}

TEST_F(AudioDeviceBufferTest, AFrameHeaderLongerThanItsArrayReachesNoTap) {
  RegisterAllTaps();
  // 1921 samples on 2 channels make 3842, two more than the 3840 an AudioFrame holds. A tap
  // trusting this header would read past the array.
  frame_.samples_per_channel_ = 1921;
  frame_.num_channels_ = 2;
  CaptureOneBlock();
  // The raw tap is still served because its samples come from the device block, not from the
  // frame.
  EXPECT_EQ((std::vector<std::string>{"raw"}), TapOrder());
}

TEST_F(AudioDeviceBufferTest, NoTransportChangeWhileMediaRuns) {
  buffer_.StartRecording();
  ScriptedAudioTransport other;
  // Running one direction is enough to refuse the change; the same call succeeds once recording
  // has stopped.
  EXPECT_EQ(-1, buffer_.RegisterAudioCallback(&other));
  buffer_.StopRecording();
  EXPECT_EQ(0, buffer_.RegisterAudioCallback(&other));
}

TEST_F(AudioDeviceBufferTest, RecordingBufferSizeIsLoggedWhenItChanges) {
  kiv_test::CapturingLogSink sink(rtc::LS_INFO);
  CaptureOneBlock();
  CaptureOneBlock();
  EXPECT_EQ(1, sink.CountExact("Size of recording buffer: 480"));
  // A smaller block is logged too, so the line follows the block size and not a reallocation,
  // which happens just when a block outgrows the array.
  buffer_.StoreCapturedAudio(device_block_, 160);
  EXPECT_EQ(1, sink.CountExact("Size of recording buffer: 160"));
}

TEST(AudioDeviceBufferSilenceTest, RecordedOnlyZerosByTheTenSecondRule) {
  metrics::Enable();
  const int16_t silence[kCaptureSamples] = {0};
  int16_t tone[kCaptureSamples] = {0};
  // A single non-zero sample is enough for the recording not to count as silent.
  tone[17] = 5;
  struct Case {
    int64_t recording_ms;
    const int16_t* block;
    int expected_zeros;  // -1: no sample
  } cases[] = {{10001, silence, 1}, {10001, tone, 0}, {10000, silence, -1}};
  for (const Case& c : cases) {
    // Drops the sample of the previous case, so each count below starts from zero.
    metrics::Reset();
    rtc::ScopedFakeClock clock(1000000000);
    AudioDeviceBuffer buffer;
    buffer.SetRecordingChannels(1);
    buffer.StartRecording();
    buffer.StoreCapturedAudio(c.block, kCaptureSamples);
    clock.AdvanceTimeMillis(c.recording_ms);
    buffer.StopRecording();
    if (c.expected_zeros < 0) {
      EXPECT_EQ(0, metrics::NumSamples("WebRTC.Audio.RecordedOnlyZeros"));
    } else {
      EXPECT_EQ(1, metrics::NumEvents("WebRTC.Audio.RecordedOnlyZeros", c.expected_zeros))
          << c.recording_ms;
    }
  }
}

// A sub tap that holds the pull until the test releases it.
class BlockingObserver : public AudioDeviceDataObserver {
 public:
  void OnCaptureData(const int16_t*, size_t, size_t, size_t, uint32_t) override {}
  void OnRenderData(const int16_t*, size_t, size_t, size_t, uint32_t) override {
    ++calls;
    // Signalled before blocking, so the test knows that the pull is inside the tap when it starts
    // to unregister.
    entered.Set();
    release.Wait(rtc::Event::kForever);
  }
  void OnVolumeData(int, uint32_t, bool) override {}
  std::atomic<int> calls{0};
  // Both events reset themselves, so one Set lets one Wait through; each pass of the test creates
  // a new observer with fresh events.
  rtc::Event entered{false, false};
  rtc::Event release{false, false};
};

TEST_F(AudioDeviceBufferTest, UnregisteringAPlayoutTapWaitsForTheRunningPull) {
  // Both playout taps must give the same guarantee, so each is tried in turn.
  for (int type : {SUB_OBSERVER, RENDER_DATA_OBSERVER_INNER}) {
    auto observer = std::make_unique<BlockingObserver>();
    buffer_.RegistDataOberver(type, observer.get(), false);
    std::thread pump([this] { buffer_.PullPlayoutAudio(kPlayoutSamples); });
    ASSERT_TRUE(observer->entered.Wait(10000));
    std::atomic<bool> unregistered{false};
    std::thread worker([this, type, &unregistered] {
      buffer_.UnRegistDataOberver(type);
      unregistered = true;
    });
    // The worker cannot return while the tap runs; give it the chance to.
    rtc::Event never(false, false);
    // Nothing sets this event, so the wait is a plain 50 ms pause. Without it the check below
    // could pass merely because the worker had not started yet.
    never.Wait(50);
    EXPECT_FALSE(unregistered) << type;
    // Must come before the joins: the worker waits for the pull, and the pull waits for this
    // event.
    observer->release.Set();
    worker.join();
    pump.join();
    EXPECT_TRUE(unregistered);
    observer.reset();  // the caller may free it once unregistered
    // The observer is gone by now, so a pointer still held by the buffer would be used after the
    // free here.
    buffer_.PullPlayoutAudio(kPlayoutSamples);
  }
}

}  // namespace
}  // namespace webrtc

namespace webrtc {
namespace {

// Collects the codes and periods the detector reports, keeping record and playout apart so that a
// stall can be pinned to one direction.
class RecordingAnomalyListener : public AudioDeviceAnomalyListener {
 public:
  void onRecordErrorReported(int code) override { record_codes.push_back(code); }
  void onPlayoutErrorReported(int code) override { playout_codes.push_back(code); }
  void onDevicePeriodReported(int kind, int result, int64_t cost) override {
    // The cost is narrowed to int so that a whole report fits in one vector and can be compared in
    // a single expectation.
    periods.push_back({kind, result, static_cast<int>(cost)});
  }
  // Written on the statistics thread, read once it has been waited for.
  std::vector<int> record_codes;
  std::vector<int> playout_codes;
  std::vector<std::vector<int>> periods;
};

TEST(AudioDeviceBufferStatisticsTest, ReportsEachPumpsRateEveryFiveSecondsAndAStalledPump) {
  rtc::ScopedFakeClock clock(1000000000);
  kiv_test::CapturingLogSink sink(rtc::LS_INFO);
  ScriptedAudioTransport transport;
  AudioDeviceBuffer buffer;
  RecordingAnomalyListener listener;
  buffer.ConnectAudioDeviceAnomalySlot(&listener);
  buffer.SetRecordingSampleRate(48000);
  buffer.SetRecordingChannels(1);
  buffer.SetPlayoutSampleRate(16000);
  buffer.SetPlayoutChannels(1);
  buffer.RegisterAudioCallback(&transport);
  buffer.StartRecording();
  buffer.StartPlayout();
  // Lets the tasks posted by the two starts run at the start time, so that the first periodic run
  // is due 5 s from here and not from a later clock value.
  buffer.WaitForStatisticsTasks();

  int16_t block[480] = {0};
  // The one non-zero sample in the block, which becomes the level in the capture line.
  block[3] = 300;
  // One period at the nominal rates: 500 blocks each way.
  for (int i = 0; i < 500; ++i) {
    buffer.StoreCapturedAudio(block, 480);
    buffer.PullPlayoutAudio(160);
  }
  clock.AdvanceTimeMillis(5000);
  ASSERT_TRUE(sink.WaitFor("[PLAY: ", 10000));
  // The task logs before it posts its next run: the clock moves only once
  // that run is queued, or it would be due 5 s after the move.
  buffer.WaitForStatisticsTasks();
  // 500 blocks of 480 samples make 240000, and over 5 s that is a rate of 48000. Playout likewise:
  // 500 x 160 = 80000, or 16000 per second.
  EXPECT_EQ(1, sink.CountExact(
                   "[REC : 5000msec, 48kHz] callbacks: 500, samples: 240000, rate: 48000, level: 300"));
  EXPECT_EQ(1, sink.CountExact(
                   "[PLAY: 5000msec, 16kHz] callbacks: 500, samples: 80000, rate: 16000, level: 0"));

  // Then the capture pump stalls while playout goes on: after 10 s without
  // a callback the capture side reports code 0, once.
  for (int period = 0; period < 3; ++period) {
    for (int i = 0; i < 500; ++i) buffer.PullPlayoutAudio(160);
    clock.AdvanceTimeMillis(5000);
    // The first period already wrote one playout line, so pass 0 waits for the second, pass 1 for
    // the third and pass 2 for the fourth.
    ASSERT_TRUE(sink.WaitForCount("[PLAY: ", period + 2, 10000));
    buffer.WaitForStatisticsTasks();
  }
  buffer.WaitForStatisticsTasks();
  // Three periods give 15 s without a capture callback, which runs past the limit, yet the code
  // appears once and is not repeated in the later period.
  EXPECT_EQ((std::vector<int>{0}), listener.record_codes);
  EXPECT_TRUE(listener.playout_codes.empty());
  EXPECT_TRUE(sink.Contains("Audio Device Anomaly, REC :0"));
  // Contains and not an exact count, since each stalled period writes such a line.
  EXPECT_TRUE(sink.Contains("[REC : 5000msec, 48kHz] callbacks: 0, samples: 0, rate: 0"));

  buffer.ReportAudioDevicePeriod(5, 0, 12);
  // Read straight after the call with no wait for the task queue, so the report has to reach the
  // listener before ReportAudioDevicePeriod returns.
  EXPECT_EQ((std::vector<std::vector<int>>{{5, 0, 12}}), listener.periods);
  buffer.DisconnectAudioDeviceAnomalySlot(&listener);
  buffer.ReportAudioDevicePeriod(4, 0, 1);
  // Still the one period from before: a disconnected listener gets no more reports.
  EXPECT_EQ(1u, listener.periods.size());
  buffer.StopPlayout();
  buffer.StopRecording();
}

TEST(AudioDeviceBufferStatisticsTest, NothingIsLoggedWhileNoDirectionRuns) {
  rtc::ScopedFakeClock clock(1000000000);
  kiv_test::CapturingLogSink sink(rtc::LS_INFO);
  AudioDeviceBuffer buffer;
  buffer.StartRecording();
  // Makes sure the start has been handled before the stop, so that the case covers a recording
  // that really began and ended within one 5 s period.
  buffer.WaitForStatisticsTasks();
  buffer.StopRecording();
  // Moves past several 5 s periods, so a periodic run left over from the start falls due while
  // nothing runs; it must write no capture line.
  clock.AdvanceTimeMillis(20000);
  buffer.WaitForStatisticsTasks();
  EXPECT_EQ(0, sink.Count("[REC : "));
}

}  // namespace
}  // namespace webrtc
