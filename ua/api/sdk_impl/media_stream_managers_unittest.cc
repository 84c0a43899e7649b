/*
 * Tests the input and output stream managers over one shared audio engine, then the SDK calls that
 * hand the managers out and take audio observers and settings. The manager tests build both
 * managers directly on the fixture's engine, so opening, mode changes and closing can be read back
 * from that engine. Because the managers share it, stream handles, the stream limit and the output
 * format are common to them. Many checks compare exact return codes and log text, so rewording a
 * log line or renumbering a result breaks tests here.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/sdk_impl/audio_data_callback.h"
#include "ua/api/sdk_impl/kiv_sdk_test_fixture.h"
#include "ua/api/sdk_impl/media_input_stream_manager.h"
#include "ua/api/sdk_impl/media_output_stream_manager.h"
#include "ua/provider/modules/audio_output_stream_impl.h"
#include "ua/provider/test_support/test_shared_voice_engine.h"
#include "webrtc/api/kiv_global_config.h"

namespace {

// Sets the process-wide engine mode for one test and puts the old one back on destruction. The
// restore also covers further SetEngineMode calls made in the test body, so later tests start from
// the mode this one found.
class ScopedEngineMode {
 public:
  explicit ScopedEngineMode(int mode) : saved_(webrtc::KivGlobalConfig::GetEngineMode()) {
    webrtc::KivGlobalConfig::SetEngineMode(mode);
  }
  ~ScopedEngineMode() { webrtc::KivGlobalConfig::SetEngineMode(saved_); }

 private:
  const int saved_;
};

// Takes the rate first, while AudioStreamConfig declares channels first: Format(48000, 2) builds
// {2, 48000, 1}.
AudioStreamConfig Format(int rate, int channels) { return AudioStreamConfig{channels, rate, 1}; }

// The managers over an engine whose voice engine is a private one, so that
// opening and closing are real.
class MediaStreamManagersTest : public ::testing::Test {
 protected:
  // Must stay declared before engine_, whose initialiser takes its address; members are destroyed
  // in reverse order, so the fixture lets go of the engine before this object dies.
  TestSharedVoiceEngine access_{true};
  std::shared_ptr<audioOutputStreamImpl> engine_ = std::make_shared<audioOutputStreamImpl>(&access_);
};

TEST_F(MediaStreamManagersTest, AcceptTheTenRatesMonoAndStereoOnly) {
  MediaInputStreamManager input(engine_, nullptr);
  MediaOutputStreamManager output(engine_, nullptr);
  kiv_test::CapturingLogSink log;
  struct Case {
    int rate, channels;
    bool accepted;
  };
  // 44000 mono fails on its rate alone and 48000 with three channels on its channel count alone,
  // which is what the two error lines checked below tell apart.
  const Case cases[] = {{44100, 2, true}, {96000, 1, true}, {11025, 2, true}, {44000, 1, false},
                        {48000, 3, false}, {192000, 2, false}, {0, 1, false}};
  for (const Case& c : cases) {
    const int in = input.AddAudioStream(Format(c.rate, c.channels));
    const int out = output.AddAudioStream(Format(c.rate, c.channels));
    EXPECT_EQ(c.accepted, in > 0) << c.rate << "/" << c.channels;
    EXPECT_EQ(c.accepted, out > 0) << c.rate << "/" << c.channels;
    if (!c.accepted) {
      EXPECT_EQ(-1, in);
      EXPECT_EQ(-1, out);
    }
  }
  // Three accepted formats, each added through both managers, give six streams; the refused ones
  // must leave nothing behind in the engine.
  EXPECT_EQ(6u, engine_->stream_count());
  EXPECT_TRUE(log.Contains(
      "MediaInputStreamManager::AddAudioStream, input samplerate not supported!, samplerate: 44000"));
  EXPECT_TRUE(log.Contains(
      "MediaOutputStreamManager::AddAudioStream, input channel not supported!, channel: 3"));
  EXPECT_EQ(3, log.Count("AddAudioStream success, handle = "));
}

// A full engine answers -2 through both managers, without the success line
// and without a stream more.
TEST_F(MediaStreamManagersTest, AFullEngineAnswersWithItsOwnCode) {
  MediaInputStreamManager input(engine_, nullptr);
  MediaOutputStreamManager output(engine_, nullptr);
  // Even turns add through the output manager and odd ones through the input manager, so the limit
  // reached is the engine's total and not a count kept by each manager.
  for (int i = 0; i < audioOutputStreamImpl::kMaxStreams; ++i)
    ASSERT_GT((i % 2 ? input.AddAudioStream(Format(16000, 1)) : output.AddAudioStream(Format(16000, 1))), 0);
  // Created only after the engine is full; the success lines of the filling loop would otherwise
  // make the check for their absence fail.
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-2, input.AddAudioStream(Format(16000, 1)));
  EXPECT_EQ(-2, output.AddAudioStream(Format(16000, 1)));
  EXPECT_EQ(static_cast<size_t>(audioOutputStreamImpl::kMaxStreams), engine_->stream_count());
  EXPECT_FALSE(log.Contains("AddAudioStream success"));
  EXPECT_TRUE(log.Contains("add audio stream error"));
}

// The engine follows the engine mode only while it holds no stream: the
// streams keep the layout they were made for.
TEST_F(MediaStreamManagersTest, AModeChangeReopensTheEngineOnlyWhileItHoldsNoStream) {
  // Mode 0 has to be set before the manager is built, because the engine is opened with the format
  // of the mode current at that moment, here 8 kHz mono.
  ScopedEngineMode mode(0);
  MediaInputStreamManager input(engine_, nullptr);
  EXPECT_EQ(8000, engine_->output_rate());
  EXPECT_EQ(1, input.GetChannels());
  webrtc::KivGlobalConfig::SetEngineMode(16);
  const int first = input.AddAudioStream(Format(16000, 1));
  ASSERT_GT(first, 0);
  EXPECT_EQ(48000, engine_->output_rate()) << "reopened: no stream yet";
  // Mode 1 stands for 16 kHz, so an engine still at 48 kHz after the next add shows that the first
  // stream prevented the reopening.
  webrtc::KivGlobalConfig::SetEngineMode(1);
  ASSERT_GT(input.AddAudioStream(Format(16000, 1)), 0);
  EXPECT_EQ(48000, engine_->output_rate()) << "a stream holds 48 kHz";
  webrtc::KivGlobalConfig::SetEngineMode(17);
  EXPECT_EQ(0, input.RemoveAudioStream(first));
  // Relies on the engine giving out consecutive handles: the second add above is expected to have
  // returned first + 1. With both streams gone the engine is empty, and the next add may follow
  // mode 17.
  EXPECT_EQ(0, input.RemoveAudioStream(first + 1));
  ASSERT_GT(input.AddAudioStream(Format(16000, 1)), 0);
  EXPECT_EQ(48000, engine_->output_rate());
  EXPECT_EQ(1, engine_->output_channels()) << "stereo high publishes mono too";
}

// Both managers are made with new so that the test decides when each lets go of the engine.
// Release only gives up the manager's hold and runs its callback; the objects stay the test's to
// delete. The engine must survive the first release and close at the second, whichever manager
// opened it.
TEST_F(MediaStreamManagersTest, TheEngineClosesAtTheLastManagersRelease) {
  int releases = 0;
  auto* input = new MediaInputStreamManager(engine_, [&] { ++releases; });
  auto* output = new MediaOutputStreamManager(engine_, [&] { ++releases; });
  ASSERT_TRUE(engine_->initialised());
  EXPECT_EQ(-1, input->SetMixedWithMic(true)) << "no stream: the recorder holds no engine";
  const int handle = input->AddAudioStream(Format(48000, 2));
  EXPECT_EQ(0, input->SetMixedWithMic(true));
  input->Release();
  EXPECT_EQ(1, releases);
  EXPECT_TRUE(engine_->initialised()) << "the output manager still holds it";
  output->Release();
  EXPECT_EQ(2, releases);
  EXPECT_FALSE(engine_->initialised());
  // The stream's handle outlives the closed engine here, and freeing it then still answers 0.
  EXPECT_EQ(0, engine_->freeStream(handle));
  delete input;
  delete output;
}

// The manager that comes first opens the engine and with that settles whether the publish recorder
// runs. Here it is the output manager, so mixing with the microphone is refused even though a
// stream exists, whereas the test above gets 0 for the same call with the input manager first.
TEST_F(MediaStreamManagersTest, OutputManagerFirstKeepsThePublishRecorderOff) {
  MediaOutputStreamManager output(engine_, nullptr);
  MediaInputStreamManager input(engine_, nullptr);
  const int handle = input.AddAudioStream(Format(16000, 1));
  ASSERT_GT(handle, 0);
  EXPECT_EQ(-1, input.SetMixedWithMic(true));
  EXPECT_FALSE(engine_->recorder()->Started());
  // Removing a handle that was never given out counts as done and answers 0, not -1.
  EXPECT_EQ(0, output.RemoveAudioStream(12345));
  std::vector<int16_t> block(160, 1);
  // The block is 160 mono samples of two bytes, hence 320 bytes. Only the rate differs between the
  // two calls, so the -1 comes from the rate of 0.
  EXPECT_EQ(-1, output.SendAudioRenderData(handle, 320, block.data(), 0, 1));
  EXPECT_EQ(0, output.SendAudioRenderData(handle, 320, block.data(), 16000, 1));
}

// Pushes use the last accepted format, refuse broken blocks, and report a
// full stream as 0x01070101 with nothing taken.
TEST_F(MediaStreamManagersTest, PushesCheckTheirBlocksAndReportAFullStream) {
  MediaInputStreamManager input(engine_, nullptr);
  std::vector<int16_t> block(320, 1000);
  EXPECT_EQ(-1, input.PushAudioStreamData(1, 640, block.data())) << "no format yet";
  const int handle = input.AddAudioStream(Format(16000, 2));
  ASSERT_GT(handle, 0);
  // A stereo frame of 16-bit samples takes 4 bytes, and 642 / 4 is 160.5. The length is also two
  // bytes more than the vector holds, so the refusal has to come before any sample is read.
  EXPECT_EQ(-1, input.PushAudioStreamData(handle, 642, block.data())) << "half a sample frame";
  int result = 0;
  // Each push is 640 / 4 = 160 frames, 10 ms at 16 kHz, so more than ten accepted pushes mean the
  // stream buffers over 100 ms. Nothing reads from the engine meanwhile; the loop ends only
  // because the stream fills up.
  int accepted = 0;
  while ((result = input.PushAudioStreamData(handle, 640, block.data())) == 0) ++accepted;
  EXPECT_EQ(0x01070101, result);
  EXPECT_GT(accepted, 10);
  EXPECT_EQ(-1, input.EnableSystemAudioRecording(true));
  EXPECT_FALSE(input.IsSystemAudioRecording());
  EXPECT_EQ(0, input.UpdateAudioStreamConfig(handle, Format(16000, 2)));
  EXPECT_EQ(-1, input.UpdateAudioStreamConfig(handle + 1, Format(16000, 2)));
}

// The system recorder's sink opens one published, unplayed stream and feeds
// it in its own format, whatever stream the application added since.
TEST_F(MediaStreamManagersTest, TheRecorderSinkFeedsOneStreamInItsOwnFormat) {
  MediaInputStreamManager input(engine_, nullptr);
  AudioDataCallback* sink = input.audio_data_callback();
  std::vector<int16_t> block(160, 8000);
  EXPECT_EQ(-1, sink->OnRecordedData(block.data(), 320)) << "no stream";
  EXPECT_EQ(-1, sink->CloseEvent());
  EXPECT_EQ(-1, sink->InitEvent(44000, 1, 0));
  const int handle = sink->InitEvent(16000, 1, 0);
  ASSERT_GT(handle, 0);
  // A second InitEvent while the stream is open returns the same handle and leaves its format
  // alone; the pushes below still count as 16 kHz mono.
  EXPECT_EQ(handle, sink->InitEvent(48000, 2, 0)) << "one stream";
  // Makes 48 kHz stereo the manager's last accepted format. If the sink used that one, its 320
  // bytes would be 80 frames or about 1.7 ms, and the 30 pushes would last 50 ms instead of 300
  // ms, too little for the sound count below.
  const int other = input.AddAudioStream(Format(48000, 2));
  ASSERT_GT(other, 0);
  EXPECT_EQ(2u, engine_->stream_count());
  for (int i = 0; i < 30; ++i) ASSERT_EQ(0, sink->OnRecordedData(block.data(), 320)) << i;
  std::vector<int16_t> played(160);
  // These ten reads must be silent, yet they use up 100 ms of the stream: an unplayed stream keeps
  // moving with the engine's reads and does not wait for playout to be switched on.
  for (int i = 0; i < 10; ++i) {
    engine_->Read(played.data(), 320);
    EXPECT_EQ(std::vector<int16_t>(160, 0), played) << "not played: " << i;
  }
  ASSERT_EQ(0, input.SetAudioStreamPlayoutState(handle, true));
  int frames_with_sound = 0;
  // Of 300 ms pushed, 200 ms or 20 blocks can be left. Reading 30 blocks runs the stream dry, so
  // the upper bound of 20 also proves that nothing is played twice; the lower bound of 15 leaves
  // some room for loss in buffering.
  for (int i = 0; i < 30; ++i) {
    engine_->Read(played.data(), 320);
    frames_with_sound += std::any_of(played.begin(), played.end(), [](int16_t s) { return s != 0; });
  }
  EXPECT_GE(frames_with_sound, 15) << "300 ms pushed at 16 kHz mono, 100 ms read";
  EXPECT_LE(frames_with_sound, 20);
  EXPECT_EQ(0, sink->CloseEvent());
  EXPECT_EQ(0, sink->handle());
  // CloseEvent frees the sink's own stream only; the one the application added stays.
  EXPECT_EQ(1u, engine_->stream_count());
}

// Without an engine the managers can still be built and called. Adding a stream and setting a
// volume fail with -1, while reading a volume and removing a stream answer 0.
TEST(MediaStreamManagersWithoutEngineTest, RefuseWithoutTheSuccessLine) {
  kiv_test::CapturingLogSink log;
  MediaInputStreamManager input(nullptr, nullptr);
  MediaOutputStreamManager output(nullptr, nullptr);
  EXPECT_EQ(-1, input.AddAudioStream(Format(16000, 1)));
  EXPECT_EQ(-1, output.AddAudioStream(Format(16000, 1)));
  EXPECT_FALSE(log.Contains("AddAudioStream success"));
  EXPECT_EQ(-1, input.SetStreamVolScal(1, 50));
  EXPECT_EQ(0, input.GetStreamVolScal(1));
  EXPECT_EQ(0, output.RemoveAudioStream(1));
}

// Adds nothing to the SDK fixture; it gives these tests a suite name of their own.
class SdkMediaDataTest : public sdk_test::SdkCoreTest {};

TEST_F(SdkMediaDataTest, StreamInterfacesAreKeptUntilTheirRelease) {
  KivSDKInterfaceImpl* sdk = Create();
  ASSERT_NE(nullptr, sdk);
  MediaInputStreamManager* input = sdk->GetMediaInputStreamInterface();
  EXPECT_EQ(input, sdk->GetMediaInputStreamInterface());
  MediaOutputStreamManager* output = sdk->GetMediaOutputStreamInterface();
  EXPECT_EQ(output, sdk->GetMediaOutputStreamInterface());
  kiv_test::CapturingLogSink log;
  input->Release();
  EXPECT_TRUE(log.Contains("ReleaseMediaInputStreamInterface"));
  output->Release();
  EXPECT_TRUE(log.Contains("ReleaseMediaOutputStreamInterface"));
  // Compared with null only, since a newly made manager may well get the address of the released
  // one.
  EXPECT_NE(nullptr, sdk->GetMediaInputStreamInterface());
}

// Other types: 0 with only the result line; the volume tap without an
// observer: -1; a second observer of a type: -2, the first kept.
TEST_F(SdkMediaDataTest, AudioObserverRegistrationAnswersByType) {
  KivSDKInterfaceImpl* sdk = Create();
  ASSERT_NE(nullptr, sdk);
  // The callback stays empty because registration is all that is tested; two objects are needed to
  // tell a second observer from the first.
  struct Observer : AudioObserver {
    void OnAudioData(int, const int16_t*, int64_t, int64_t, int64_t, int64_t, int32_t) override {}
  } first, second;
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, sdk->RegistAudioObserver(5, &first));
  EXPECT_EQ(1, log.Count("RegistAudioObserver---"));
  EXPECT_TRUE(log.Contains("RegistAudioObserver---ret=0"));
  EXPECT_EQ(-1, sdk->UnRegistAudioObserver(3));
  EXPECT_EQ(0, sdk->RegistAudioObserver(0, &first));
  EXPECT_EQ(-2, sdk->RegistAudioObserver(0, &second));
  EXPECT_TRUE(log.Contains("RegistAudioObserver---PUB_OBSERVER"));
  EXPECT_EQ(0, sdk->UnRegistAudioObserver(0));
  EXPECT_EQ(-1, sdk->RegistAudioObserver(2, nullptr));
}

// The volume tap's type takes no format; bad settings are refused with
// their error lines and leave the tap as it was.
TEST_F(SdkMediaDataTest, AudioConfigAndVolumeIntervalAnswerWithTheirLines) {
  KivSDKInterfaceImpl* sdk = Create();
  ASSERT_NE(nullptr, sdk);
  kiv_test::CapturingLogSink log;
  // Type 3 accepts three channels at 96000, while type 0 answers -1 for the channel count and -2
  // for the rate. Each expected line is unique in the table, so the log needs no clearing between
  // rows.
  const struct {
    int type;
    AudioDataConfig config;
    int expected;
    const char* line;
  } configs[] = {
      {3, {96000, 3, 16}, 0, "SetAudioConfig: samplerate = 96000, channel = 3, bits = 16, ret = 0"},
      {0, {48000, 3, 16}, -1, "SetAudioConfig: samplerate = 48000, channel = 3, bits = 16, ret = -1"},
      {0, {96000, 1, 16}, -2, "SetAudioConfig: samplerate = 96000, channel = 1, bits = 16, ret = -2"},
      {257, {16000, 2, 16}, 0, "SetAudioConfig: samplerate = 16000, channel = 2, bits = 16, ret = 0"},
  };
  for (const auto& c : configs) {
    EXPECT_EQ(c.expected, sdk->SetAudioConfig(c.type, c.config)) << c.line;
    EXPECT_EQ(1, log.Count(c.line)) << c.line;
  }
  const std::string kShortInterval =
      "failed to SetVolumeCallbackIntervalMs, the interval must be bigger than 10 ms.";
  const std::string kBadSmooth =
      "failed to SetVolumeCallbackIntervalMs, the smooth should be keep in [0, 9], and we "
      "recommend to set 3.";
  // The first row sits on both accepted edges, an interval of 10 and a smooth of 9. The others
  // step just outside one limit at a time: 9 ms, then smooth 10 and -1.
  const struct {
    int interval, smooth, vad, expected;
    std::string line;
  } intervals[] = {
      {10, 9, 0, 0, "SetVolumeCallbackIntervalMs, interval = 10, smooth = 9, reptort_vad = 0"},
      {9, 3, 0, -1, kShortInterval},
      {100, 10, 0, -2, kBadSmooth},
      {100, -1, 0, -2, kBadSmooth},
  };
  for (const auto& c : intervals) {
    // Two rows expect the same smooth error, so without clearing the second of them would count
    // two lines instead of one.
    log.Clear();
    EXPECT_EQ(c.expected, sdk->SetVolumeCallbackIntervalMs(c.interval, c.smooth, c.vad))
        << c.line;
    EXPECT_EQ(1, log.Count(c.line)) << c.line;
  }
}

}  // namespace
