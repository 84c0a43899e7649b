/*
 * Drives the capture mixer one 10 ms block at a time and checks what reaches the sending channels,
 * the inner tap, the recorder, the error state and the capture time stamps. The base fixture wires
 * a mixer to one scripted channel; a test sets switches, pushes blocks through PrepareDemux and
 * DistributeToChannels, then reads the copy the channel kept or the frame the mixer publishes. A
 * derived fixture attaches a real audio processing module, so that cleaning, its delay and its
 * allocations can be measured. Blocks depend on the ones before them, because the filters, the
 * effects and the position in a played stream carry over. The engine mode is global state, so a
 * scoped guard sets it and puts it back.
 */
#include "webrtc/voice_engine/transmit_mixer.h"

#include <math.h>

#include <functional>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/allocation_counter/allocation_counter.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/echo_scenario.h"
#include "test/support/recorded_trace.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_processing/echo_control_mobile.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/noise_suppression.h"
#include "webrtc/modules/media_file/media_file_test_streams.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// Stands in for a sending channel: its public fields answer the mixer's questions, and it keeps
// the last frame handed over for encoding together with a count of such frames.
class ScriptedChannel : public CaptureChannel {
 public:
  bool Sending() const override { return sending; }
  bool InputMute() const override { return input_mute; }
  int GetSendCodec(CodecInst* out) const override {
    // Without a codec the call reports -1 and leaves `out` untouched, so the frame format has to
    // come from the engine mode alone.
    if (!has_codec) return -1;
    *out = codec;
    return 0;
  }
  void EncodeCapturedFrame(const AudioFrame& frame) override {
    ++frames;
    // A copy, not a pointer: the mixer reuses its frame for the next block, and tests read `last`
    // after the call has returned.
    last.CopyFrom(frame);
  }
  bool sending = true;
  bool input_mute = false;
  bool has_codec = false;
  CodecInst codec = {};
  int frames = 0;
  AudioFrame last;
};

// Walks the channels in insertion order and stops as soon as the visitor returns false, which lets
// the mixer end its search early. The pointers are not owned.
class ScriptedChannels : public CaptureChannelList {
 public:
  void ForEachCaptureChannel(const std::function<bool(CaptureChannel&)>& visit) const override {
    for (ScriptedChannel* channel : channels) {
      if (!visit(*channel)) return;
    }
  }
  std::vector<ScriptedChannel*> channels;
};

// Sets the global engine mode for one scope. Guards nest: one inside a test body returns to the
// fixture's mode 1 when it ends, and the fixture's guard returns to whatever was set before the
// test.
class ScopedEngineMode {
 public:
  explicit ScopedEngineMode(int mode) : previous_(KivGlobalConfig::GetEngineMode()) {
    KivGlobalConfig::SetEngineMode(mode);
  }
  ~ScopedEngineMode() { KivGlobalConfig::SetEngineMode(previous_); }

 private:
  const int previous_;
};

class TransmitMixerTest : public ::testing::Test {
 protected:
  TransmitMixerTest() : statistics_(4), mixer_(TransmitMixer::Create(4)) {
    manager_.channels.push_back(&channel_);
    // Runs in the constructor body, after the members are built, so the addresses of `statistics_`
    // and `manager_` refer to live objects even though `manager_` is declared after the mixer. No
    // process thread is given.
    mixer_->SetEngineInformation(nullptr, &statistics_, &manager_);
  }

  // One block of `value` (or per-channel values) at the rate.
  void Capture(std::vector<int16_t> per_channel, int rate = 16000) {
    // The vector's size is the channel count: {1000} is mono, {1000, -1000} would be interleaved
    // stereo with a constant value on each side. At the default rate a block is 16000 / 100 = 160
    // samples per channel.
    const size_t channels = per_channel.size();
    const size_t samples = static_cast<size_t>(rate / 100);
    std::vector<int16_t> block(samples * channels);
    for (size_t i = 0; i < block.size(); ++i) block[i] = per_channel[i % channels];
    // A fatal assertion leaves only this helper, so after a failure here the frame is not
    // distributed but the calling test goes on.
    ASSERT_EQ(0, mixer_->PrepareDemux(block.data(), samples, channels, rate, 0, 0, 0, false));
    mixer_->DistributeToChannels();
  }
  // Feeds a sine with a gain for each channel and appends the processed output to the vectors. It
  // reads the published frame directly, so nothing is distributed to the channels. Pass `right`
  // only when the published frame is stereo: with one channel the index + 1 would point at the
  // next sample in time.
  void CaptureTone(double frequency, int rate, size_t channels, std::vector<double> gains,
                   int blocks, std::vector<int16_t>* left, std::vector<int16_t>* right) {
    const size_t samples = static_cast<size_t>(rate / 100);
    for (int b = 0; b < blocks; ++b) {
      std::vector<int16_t> block(samples * channels);
      for (size_t i = 0; i < samples; ++i) {
        // The phase counts from the first block of the call, so the tone has no jumps at block
        // borders; a second call starts again at phase zero.
        const double v = 10000 * sin(2 * M_PI * frequency * (b * samples + i) / rate);
        for (size_t ch = 0; ch < channels; ++ch)
          block[i * channels + ch] = static_cast<int16_t>(v * gains[ch]);
      }
      mixer_->PrepareDemux(block.data(), samples, channels, rate, 0, 0, 0, false);
      const AudioFrame& frame = mixer_->GetPublishAudioFrame();
      for (size_t i = 0; i < frame.samples_per_channel_; ++i) {
        left->push_back(frame.data()[i * frame.num_channels_]);
        if (right) right->push_back(frame.data()[i * frame.num_channels_ + 1]);
      }
    }
  }

  // Declared first, so the mode is already set when the mixer is created and is restored only
  // after the mixer is gone.
  ScopedEngineMode mode_{1};
  VoiceStatistics statistics_;
  std::unique_ptr<TransmitMixer> mixer_;
  ScriptedChannel channel_;
  ScriptedChannels manager_;
};

// Checks the gain at the edges of its range. -1, 100 and 401 leave 10000 as it is; 0 is not full
// silence, as 10000 * 13 / 32768 = 3.97 is cut to 3; 200 gives 10000 + 9482.7, cut to 19482; 400
// would exceed 16 bits and is held at 32767.
TEST_F(TransmitMixerTest, CaptureVolumeTable) {
  struct Case {
    int percent;
    int16_t expected;
  } cases[] = {{-1, 10000},  {100, 10000}, {401, 10000}, {0, 3},  // 13 / 32768
               {200, 19482},                                      // 1 + 31073 / 32768
               {400, 32767}};
  for (const Case& c : cases) {
    mixer_->SetRecordingVolumePercent(c.percent);
    Capture({10000});
    // Any index below 160 would do, as the input is constant over the block.
    EXPECT_EQ(c.expected, channel_.last.data()[50]) << c.percent;
  }
}

TEST_F(TransmitMixerTest, AnyChannelsInputMuteMutesTheFrame) {
  ScriptedChannel quiet;
  // The second channel does not send, yet its input mute still counts: the mute is taken over all
  // listed channels, while encoding is for sending ones only.
  quiet.sending = false;
  quiet.input_mute = true;
  manager_.channels.push_back(&quiet);
  Capture({10000});
  EXPECT_TRUE(channel_.last.muted());
  EXPECT_EQ(0, quiet.frames) << "only sending channels encode";
  quiet.input_mute = false;
  Capture({10000});
  EXPECT_FALSE(channel_.last.muted());
}

// The rate is the higher of what the engine mode gives and what a sending channel's codec asks
// for. Mode 1 alone gives 16000, a 32000 codec lifts it to 32000, and the same codec on a channel
// that is not sending changes nothing. A codec rate of 24000 ends at 32000, and 96000 is held to
// 48000. Stereo input stays stereo in mode 17 or with a two-channel codec, and is otherwise mixed
// down to mono.
TEST_F(TransmitMixerTest, FrameFormatFollowsEngineModeAndSendCodecs) {
  struct Case {
    int engine_mode;
    int codec_rate;  // 0: the channel has no codec.
    size_t codec_channels;
    bool sending;
    size_t input_channels;
    int rate;
    size_t channels;
  } cases[] = {
      {0, 0, 1, true, 2, 8000, 1},       {1, 0, 1, true, 2, 16000, 1},
      {16, 0, 1, true, 2, 48000, 1},     {17, 0, 1, true, 2, 48000, 2},
      {17, 0, 1, true, 1, 48000, 1},     {1, 32000, 1, true, 1, 32000, 1},
      {1, 32000, 1, false, 1, 16000, 1}, {0, 24000, 2, true, 2, 32000, 2},
      {0, 96000, 1, true, 1, 48000, 1},
  };
  for (const Case& c : cases) {
    // Lives for one row, so each row's mode is undone before the next is set.
    ScopedEngineMode mode(c.engine_mode);
    channel_.has_codec = c.codec_rate != 0;
    channel_.codec = {111, "opus", c.codec_rate, 960, c.codec_channels, 32000};
    channel_.sending = c.sending;
    // The input is at 48 kHz in every row, so the rows that expect a lower rate also go through
    // the resampler.
    Capture(std::vector<int16_t>(c.input_channels, 1000), 48000);
    const AudioFrame& frame = mixer_->GetPublishAudioFrame();
    EXPECT_EQ(c.rate, frame.sample_rate_hz_)
        << "mode " << c.engine_mode << " codec " << c.codec_rate;
    EXPECT_EQ(c.channels, frame.num_channels_) << "mode " << c.engine_mode;
    EXPECT_EQ(static_cast<size_t>(c.rate / 100), frame.samples_per_channel_);
  }
}

// A pitch within one percent of 1.0 must leave the effect off, since running it would alter the
// samples. 1.005 is half a percent away and passes the tone bit for bit; 1.02 is two percent away
// and changes it.
TEST_F(TransmitMixerTest, PitchSwitchNeedsOnePercent) {
  std::vector<int16_t> out;
  mixer_->SetPitchValue(1.005);
  CaptureTone(440, 16000, 1, {1.0}, 20, &out, nullptr);
  std::vector<int16_t> plain;
  for (int i = 0; i < 20 * 160; ++i) {
    // The same formula as CaptureTone over 20 blocks of 160 samples. An exact comparison is
    // possible because the input already has the 16 kHz mono format of mode 1 and needs no
    // conversion.
    plain.push_back(static_cast<int16_t>(10000 * sin(2 * M_PI * 440 * i / 16000)));
  }
  EXPECT_EQ(plain, out) << "1.005 leaves the pitch switch off";
  out.clear();
  mixer_->SetPitchValue(1.02);
  CaptureTone(440, 16000, 1, {1.0}, 20, &out, nullptr);
  EXPECT_NE(std::vector<int16_t>(plain.begin(), plain.end()), out);
}

// The reverb is set before any block has been captured, so it has to survive into whatever rate
// and channel count the first block brings, here 48 kHz stereo from mode 17.
TEST_F(TransmitMixerTest, EffectsSetAt16kSurviveA48kCaptureAndRunPerStereoChannel) {
  ScopedEngineMode stereo(17);
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  mixer_->SetAudioEffectReverbParamType(1, 50.f);
  // A parameter given while no effect exists writes no log line, whereas setting the mode below
  // does. The parameter is still kept for handles made later.
  EXPECT_FALSE(log.Contains("[audio]:SetAudioEffectReverbParamType")) << "no effect yet";
  mixer_->SetAudioEffectReverbMode(3);
  EXPECT_TRUE(log.Contains("[audio]:SetAudioEffectReverbMode:mode:3"));
  // Left carries a tone, right is silent: a chain run over the interleaved
  // frame would leak the left reverb into the right.
  std::vector<int16_t> left, right;
  CaptureTone(500, 48000, 2, {1.0, 0.0}, 50, &left, &right);
  for (int16_t sample : right) ASSERT_EQ(0, sample);
  std::vector<int16_t> plain;
  for (int i = 0; i < 50 * 480; ++i) {
    plain.push_back(static_cast<int16_t>(10000 * sin(2 * M_PI * 500 * i / 48000)));
  }
  // 50 blocks of 480 samples, half a second. Silence on the right would also hold with no reverb
  // at all, so this difference on the left is what proves that the effect ran.
  EXPECT_NE(plain, left) << "the reverb set at 16 kHz runs at 48 kHz";
}

// Walks one played file through the tap's three cases: the file replaces the microphone (tap
// silent), external PCM recording is on (tap gets the sent 777), and the file is mixed in (sent
// 1000 + 777 = 1777, tap keeps 1000). The file holds ten blocks of a constant, so the position
// reached does not matter.
TEST_F(TransmitMixerTest, FileReplacingTheMicrophoneReachesChannelsNotTheInnerTap) {
  std::vector<int16_t> file_samples(1600, 777);
  test::MemoryInStream file(test::PcmWav(16000, 1, file_samples));
  ASSERT_EQ(0,
            mixer_->StartPlayingFileAsMicrophone(&file, kFileFormatWavFile, 0, 1.0f, 0, nullptr));
  EXPECT_EQ(1, mixer_->IsPlayingFileAsMicrophone());
  Capture({1000});
  EXPECT_EQ(777, channel_.last.data()[10]);
  EXPECT_TRUE(mixer_->GetCaptureTapAudioFrame().muted()) << "the inner tap gets silence";

  mixer_->SetExternalPcmRecording(true);
  Capture({1000});
  EXPECT_EQ(777, mixer_->GetCaptureTapAudioFrame().data()[10]);

  mixer_->SetExternalPcmRecording(false);
  mixer_->SetMixWithMicrophone(true);
  Capture({1000});
  EXPECT_EQ(1777, channel_.last.data()[10]);
  EXPECT_EQ(1000, mixer_->GetCaptureTapAudioFrame().data()[10]) << "the tap keeps the microphone";
  EXPECT_EQ(0, mixer_->StopPlayingFileAsMicrophone());
  // After the stop the mixing switch is still on, but with nothing playing the microphone goes out
  // unchanged.
  Capture({1000});
  EXPECT_EQ(1000, channel_.last.data()[10]);
}

// The pushed stream played as the microphone was captured when it was
// pushed: the frame's capture time (what the sender reports' clock maps the
// RTP time to) is taken back by what the stream says its block waited; a
// file mixed in as media leaves the capture time alone.
TEST_F(TransmitMixerTest, PushedCaptureIsStampedWithTheTimeBeforeItsQueues) {
  class QueuedStream : public test::MemoryInStream {
   public:
    using MemoryInStream::MemoryInStream;
    // A fixed wait, large against the time one capture call takes, so a missing or doubled
    // correction falls outside the bounds.
    int QueuedMs() const override { return 70; }
  };
  QueuedStream stream(test::PcmWav(16000, 1, std::vector<int16_t>(1600, 5)));
  ASSERT_EQ(0,
            mixer_->StartPlayingFileAsMicrophone(&stream, kFileFormatWavFile, 0, 1.0f, 0, nullptr));
  // The stream keeps playing across both passes; only the mark changes. No processing module is
  // attached here, so the queue time is the whole shift.
  for (bool capture : {false, true}) {
    SCOPED_TRACE(capture);
    mixer_->SetPlayedStreamIsCapture(capture);
    // The block is stamped at some moment between the two clock readings, so the stamp is checked
    // against a range. With the mark set, both ends move back by 70 ms.
    const int64_t before = Clock::GetRealTimeClock()->TimeInMilliseconds();
    Capture({100});
    const int64_t after = Clock::GetRealTimeClock()->TimeInMilliseconds();
    const int64_t taken_back = capture ? 70 : 0;
    EXPECT_GE(channel_.last.capture_time_ms_, before - taken_back);
    EXPECT_LE(channel_.last.capture_time_ms_, after - taken_back);
  }
}

// The codec's two channels make the frame stereo although capture and file are both mono. Samples
// 20 and 21 are left and right of the same instant; 100 + 5 = 105 on both shows that the file was
// added to each side.
TEST_F(TransmitMixerTest, MonoCaptureIsUpMixedForAStereoCodecBeforeTheFileIsAdded) {
  channel_.has_codec = true;
  channel_.codec = {111, "opus", 16000, 320, 2, 32000};
  test::MemoryInStream file(test::PcmWav(16000, 1, std::vector<int16_t>(1600, 5)));
  ASSERT_EQ(0,
            mixer_->StartPlayingFileAsMicrophone(&file, kFileFormatWavFile, 0, 1.0f, 0, nullptr));
  mixer_->SetMixWithMicrophone(true);
  Capture({100});
  ASSERT_EQ(2u, channel_.last.num_channels_);
  EXPECT_EQ(105, channel_.last.data()[20]);
  EXPECT_EQ(105, channel_.last.data()[21]);
}

// The rows form one sequence and must stay in order, because each relies on the state the earlier
// ones left: the observer already registered, the file already playing, then stopped. The last
// error is not cleared between rows, so a call that succeeds is expected to show the code of the
// failure before it.
TEST_F(TransmitMixerTest, ErrorCodesAndTexts) {
  kiv_test::RecordedTrace trace;
  kiv_test::ScopedTempDir dir;
  const std::string wav = dir.Write("mic.wav", test::PcmWav(16000, 1, std::vector<int16_t>(1600)));
  class Observer : public VoiceEngineObserver {
    void CallbackOnError(int, int) override {}
  } observer;
  // Two channels are refused when recording to a stream, and three when recording to a named file.
  const CodecInst stereo = {-1, "L16", 16000, 160, 2, 512000};
  const CodecInst three = {-1, "L16", 16000, 160, 3, 768000};
  // A packet size the coding module refuses.
  const CodecInst pcmu = {0, "PCMU", 8000, 100, 1, 64000};
  test::MemoryOutStream sink;
  struct Case {
    std::function<int()> call;
    int result;
    int32_t error;
    const char* text;
  } cases[] = {
      {[&] { return mixer_->RegisterVoiceEngineObserver(&observer); }, 0, 0, nullptr},
      {[&] { return mixer_->RegisterVoiceEngineObserver(&observer); }, -1, 8088,
       "RegisterVoiceEngineObserver() observer already enabled"},
      {[&] {
         return mixer_->StartPlayingFileAsMicrophone(static_cast<InStream*>(nullptr),
                                                     kFileFormatWavFile, 0, 1.f, 0, nullptr);
       },
       -1, 10016, "StartPlayingFileAsMicrophone() NULL as input stream"},
      {[&] {
         return mixer_->StartPlayingFileAsMicrophone(
             wav.c_str(), false, static_cast<FileFormats>(3), 0, 1.f, 0, nullptr);
       },
       -1, 8005, "StartPlayingFileAsMicrophone() filePlayer format isnot correct"},
      {[&] {
         return mixer_->StartPlayingFileAsMicrophone(dir.File("missing.wav").c_str(), false,
                                                     kFileFormatWavFile, 0, 1.f, 0, nullptr);
       },
       -1, 10016, "StartPlayingFile() failed to start file playout"},
      {[&] {
         // The start succeeds, so the 10016 expected with it is still that of the missing file in
         // the row above.
         return mixer_->StartPlayingFileAsMicrophone(wav.c_str(), false, kFileFormatWavFile, 0, 1.f,
                                                     0, nullptr);
       },
       0, 10016, nullptr},
      {[&] {
         // Starting again while playing returns 0 but records 8020, so a caller cannot tell this
         // from the return value alone.
         return mixer_->StartPlayingFileAsMicrophone(wav.c_str(), false, kFileFormatWavFile, 0, 1.f,
                                                     0, nullptr);
       },
       0, 8020, "StartPlayingFileAsMicrophone() is already playing"},
      {[&] { return mixer_->StopPlayingFileAsMicrophone(); }, 0, 8020, nullptr},
      {[&] { return mixer_->StartRecordingMicrophone(&sink, &stereo); }, -1, 10021,
       "StartRecordingMicrophone() invalid compression"},
      {[&] { return mixer_->StartRecordingMicrophone(dir.File("r.wav").c_str(), &three); }, -1,
       10021, "StartRecordingMicrophone() invalid compression"},
      {[&] { return mixer_->StartRecordingMicrophone(dir.File("r.wav").c_str(), &pcmu); }, -1,
       10016, "StartRecordingAudioFile() failed to start file recording"},
      {[&] { return mixer_->StopRecordingMicrophone(); }, 0, 10016,
       "StopRecordingMicrophone() isnot recording"},
  };
  for (const Case& c : cases) {
    // Cleared for each row so that a text can only be found if this call wrote it; rows without a
    // text check just the result and the code.
    trace.Clear();
    EXPECT_EQ(c.result, c.call()) << (c.text ? c.text : "");
    EXPECT_EQ(c.error, statistics_.LastError()) << (c.text ? c.text : "");
    if (c.text) {
      EXPECT_TRUE(trace.Contains(c.text)) << c.text;
    }
  }
  // None of the refused starts may leave the mixer in the recording state.
  EXPECT_FALSE(mixer_->IsRecordingMicrophone());
}

TEST_F(TransmitMixerTest, MicrophoneRecordingAndLevel) {
  kiv_test::ScopedTempDir dir;
  const std::string path = dir.File("mic.pcm");
  ASSERT_EQ(0, mixer_->StartRecordingMicrophone(path.c_str(), nullptr));
  EXPECT_TRUE(mixer_->IsRecordingMicrophone());
  // A second start while recording is answered with 0, not with an error.
  EXPECT_EQ(0, mixer_->StartRecordingMicrophone(path.c_str(), nullptr)) << "already recording";
  for (int i = 0; i < 11; ++i) Capture({30000});
  EXPECT_EQ(9, mixer_->MicrophoneLevel());
  EXPECT_EQ(30000, mixer_->AudioLevelFullRange());
  ASSERT_EQ(0, mixer_->StopRecordingMicrophone());
  // Without a codec the recording is plain PCM: 11 blocks of 160 samples at 2 bytes each make 3520
  // bytes and no header. The size is read after the stop, once the recorder has finished with the
  // file.
  EXPECT_EQ(11u * 320u, kiv_test::ScopedTempDir::ReadFile(path).size());
  mixer_->StopSend();
  // StopSend resets the level meter. The capture level below is a constant 0 in the mixer,
  // whatever was captured.
  EXPECT_EQ(0, mixer_->MicrophoneLevel());
  EXPECT_EQ(0u, mixer_->CaptureLevel());
}

TEST_F(TransmitMixerTest, EndOfTheFilePlayedAsMicrophoneClearsThePlayingState) {
  // Exactly one block of audio, and `false` so that the stream ends rather than starting over.
  test::MemoryInStream file(test::PcmWav(16000, 1, std::vector<int16_t>(160, 9)), false);
  ASSERT_EQ(0,
            mixer_->StartPlayingFileAsMicrophone(&file, kFileFormatWavFile, 0, 1.0f, 0, nullptr));
  Capture({1000});
  EXPECT_EQ(9, channel_.last.data()[0]);
  // This block finds the stream at its end. It must fall back to the microphone within the same
  // call, with a full 160 samples, and clear the playing state.
  Capture({1000});
  EXPECT_EQ(0, mixer_->IsPlayingFileAsMicrophone());
  EXPECT_EQ(160u, channel_.last.samples_per_channel_) << "no empty frame at the end of the file";
  EXPECT_EQ(1000, channel_.last.data()[0]);
  Capture({1000});
  EXPECT_EQ(1000, channel_.last.data()[0]);
}

// The capture over a real audio processing module: which signal of the
// block it cleans, and that it cleans it as a call needs.
class TransmitMixerProcessingTest : public TransmitMixerTest {
 protected:
  TransmitMixerProcessingTest() : apm_(AudioProcessing::Create()) {
    mixer_->SetAudioProcessingModule(apm_.get());
  }

  // The switches a call runs with: the mobile echo controller, adaptive
  // analog gain control, noise suppression at level 2 and the high-pass filter.
  void SwitchOnTheCallsDefaults() {
    EnableHighPassFilter(apm_.get());
    ASSERT_EQ(0, apm_->echo_control_mobile()->Enable(true));
    GainControl* agc = apm_->gain_control();
    ASSERT_EQ(0, agc->set_analog_level_range(0, 255));
    ASSERT_EQ(0, agc->set_mode(GainControl::kAnalogAdaptive));
    ASSERT_EQ(0, agc->set_enabled(true));
    ASSERT_EQ(0, apm_->noise_suppression()->SetLevel(2));
    ASSERT_EQ(0, apm_->noise_suppression()->Enable(true));
  }
  static void EnableHighPassFilter(AudioProcessing* apm) {
    // Starts from the module's current configuration, because ApplyConfig takes a whole one and a
    // fresh object would reset the other settings. Static, so a test can prepare a second module
    // the same way.
    AudioProcessing::Config config = apm->GetConfig();
    config.high_pass_filter.enabled = true;
    apm->ApplyConfig(config);
  }

  // One 16 kHz mono block of `samples` (a 10 ms slice of it at `block`), with
  // its delay.
  void CaptureSlice(const std::vector<int16_t>& samples, int block, int delay_ms) {
    // `samples` must hold at least (block + 1) * 160 values. The delay is passed on as an unsigned
    // 16-bit number, so it must not be negative.
    ASSERT_EQ(0, mixer_->PrepareDemux(&samples[block * 160], 160, 1, 16000, delay_ms, 0, 0, false));
    mixer_->DistributeToChannels();
  }
  // The far end played out: what the playout side hands the module.
  void Render(const std::vector<int16_t>& samples, int block) {
    AudioFrame frame;
    frame.UpdateFrame(0, &samples[block * 160], 160, 16000, AudioFrame::kNormalSpeech,
                      AudioFrame::kVadUnknown, 1);
    // Call this before the CaptureSlice of the same block, so that the module knows the far end by
    // the time it looks for its echo.
    ASSERT_EQ(0, apm_->ProcessReverseStream(&frame));
  }

  static double Mean(const AudioFrame& frame) {
    double sum = 0;
    for (size_t i = 0; i < frame.samples_per_channel_; ++i) sum += frame.data()[i];
    // Sums only the first samples_per_channel_ values, which is the whole frame for the mono
    // blocks used here.
    return sum / frame.samples_per_channel_;
  }

  rtc::scoped_refptr<AudioProcessing> apm_;
};

// A DC offset shows which signal is cleaned: the high-pass filter takes it
// off. With no stream played the microphone loses it. A file played as
// microphone is mixed in after the cleaning and sent bit for bit: alone when
// it replaces the microphone, added to the cleaned block when mixed. The
// application's pushed stream (a raw PCM feed marked as the capture) is
// cleaned once it has replaced or been mixed into the block, external PCM
// recording on or off. A second module with the same switches cleans what the
// expected blocks hold, once per block; the inner tap keeps the microphone
// (silence while a stream replaces it) unless external PCM recording is on,
// when it gets what is sent.
TEST_F(TransmitMixerProcessingTest, EachRoadCleansTheCallsCaptureOnce) {
  enum Played { kNothing, kFile, kPushedCapture };
  struct Case {
    const char* road;
    Played played;
    bool mix;
    bool external_pcm;
    double sent_mean;  // within 100 of it after a second
  } cases[] = {
      {"microphone alone", kNothing, false, false, 0},
      {"file replacing the microphone", kFile, false, false, 2000},
      {"file mixed with the microphone", kFile, true, false, 2000},
      {"file replacing, external PCM recording on", kFile, false, true, 2000},
      {"pushed stream replacing the microphone", kPushedCapture, false, false, 0},
      {"pushed stream mixed with the microphone", kPushedCapture, true, false, 0},
      {"pushed stream replacing, external PCM recording on", kPushedCapture, false, true, 0},
      {"pushed stream mixed, external PCM recording on", kPushedCapture, true, true, 0},
  };
  const std::vector<int16_t> microphone(16000, 3000);
  std::vector<int16_t> played(16000);
  for (size_t i = 0; i < played.size(); ++i) {
    // 400 Hz at 16 kHz repeats every 40 samples, so a 160-sample block holds four whole periods
    // and its mean is the 2000 offset alone.
    played[i] = static_cast<int16_t>(2000 + 1500 * sin(2 * M_PI * 400 * i / 16000));
  }
  const std::string raw(reinterpret_cast<const char*>(played.data()), played.size() * 2);
  // Keeps the expected mix within 16 bits as a saturating add does. The signals stay well below
  // the limit: the pushed mix peaks at 3000 + 3500 = 6500.
  auto saturated = [](int sum) { return static_cast<int16_t>(std::min(32767, std::max(-32768, sum))); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    // A new module for each row, as the high-pass filter remembers earlier blocks and must start
    // level with the reference. The mixer holds a plain pointer, so it has to be given the new
    // module before the next block.
    apm_ = AudioProcessing::Create();
    mixer_->SetAudioProcessingModule(apm_.get());
    EnableHighPassFilter(apm_.get());
    rtc::scoped_refptr<AudioProcessing> reference = AudioProcessing::Create();
    EnableHighPassFilter(reference.get());
    // The file is a WAV with a header, the pushed stream headerless PCM. Both hold 100 blocks,
    // just what the loop reads, so neither runs out during the comparison.
    test::MemoryInStream stream(c.played == kFile ? test::PcmWav(16000, 1, played) : raw, false);
    if (c.played != kNothing) {
      const FileFormats format = c.played == kFile ? kFileFormatWavFile : kFileFormatPcm16kHzFile;
      ASSERT_EQ(0, mixer_->StartPlayingFileAsMicrophone(&stream, format, 0, 1.0f, 0, nullptr));
    }
    // Has to follow the start, because a mark given while nothing plays is ignored.
    mixer_->SetPlayedStreamIsCapture(c.played == kPushedCapture);
    mixer_->SetMixWithMicrophone(c.mix);
    mixer_->SetExternalPcmRecording(c.external_pcm);
    int mismatches = 0;
    int tap_mismatches = 0;
    for (int block = 0; block < 100; ++block) {
      std::vector<int16_t> expected(&microphone[block * 160], &microphone[block * 160] + 160);
      const int16_t* stream_block = &played[block * 160];
      auto clean = [&](std::vector<int16_t>* samples) {
        AudioFrame frame;
        frame.UpdateFrame(0, samples->data(), 160, 16000, AudioFrame::kNormalSpeech,
                          AudioFrame::kVadUnknown, 1);
        ASSERT_EQ(0, reference->ProcessStream(&frame));
        samples->assign(frame.data(), frame.data() + 160);
      };
      // Cleaning at this point leaves the played file untouched when it is added below. For the
      // pushed stream the microphone is still raw here, so the tap is expected to hold the
      // uncleaned 3000 when the two are mixed.
      if (c.played != kPushedCapture) clean(&expected);
      // A stream replacing the microphone leaves the tap silent.
      const std::vector<int16_t> microphone_tapped =
          c.played != kNothing && !c.mix ? std::vector<int16_t>(160, 0) : expected;
      if (c.played != kNothing) {
        for (size_t i = 0; i < 160; ++i) {
          expected[i] = c.mix ? saturated(expected[i] + stream_block[i]) : stream_block[i];
        }
      }
      // For the pushed stream the one cleaning comes after the replacing or mixing. The reference
      // thus sees one block per round, as the mixer's module does.
      if (c.played == kPushedCapture) clean(&expected);
      CaptureSlice(microphone, block, 0);
      // A muted frame reads as zeros through data(), so silence can be compared like any other
      // block.
      const int16_t* tap = mixer_->GetCaptureTapAudioFrame().data();
      const std::vector<int16_t>& expected_tap =
          c.played == kNothing || c.external_pcm ? expected : microphone_tapped;
      // Mismatches are counted, so a fault shows as two totals and not as a message for each of
      // 16000 samples.
      for (size_t i = 0; i < 160; ++i) {
        if (expected[i] != channel_.last.data()[i]) ++mismatches;
        if (expected_tap[i] != tap[i]) ++tap_mismatches;
      }
    }
    EXPECT_EQ(0, mismatches) << "samples sent otherwise than expected";
    EXPECT_EQ(0, tap_mismatches) << "samples tapped otherwise than expected";
    // Taken over the last block only, by when the filter has settled. Leaving the pushed mix
    // uncleaned would give about 5000, not 0.
    EXPECT_NEAR(c.sent_mean, Mean(channel_.last), 100);
    // The stream ends with this pass of the loop, so playing must stop first; otherwise the next
    // start would also be answered as already playing.
    mixer_->StopPlayingFileAsMicrophone();
  }
}

// The mark is the playing stream's: a stream started after the pushed one
// stopped, or a mark given while nothing plays, leaves a file played as
// microphone media, sent as it is.
// The cleaned block holds what came in as long before as the module holds
// its capture back: its capture time is taken back by the module's delay
// (the mobile echo controller's 7 ms and the noise suppressor's 6 ms at the
// call's 16 kHz).
TEST_F(TransmitMixerProcessingTest, TheCleanedBlockIsStampedWithItsInputsTime) {
  SwitchOnTheCallsDefaults();
  ASSERT_EQ(13, apm_->capture_delay_ms());
  const std::vector<int16_t> samples(160, 100);
  const int64_t before = Clock::GetRealTimeClock()->TimeInMilliseconds();
  CaptureSlice(samples, 0, 0);
  const int64_t after = Clock::GetRealTimeClock()->TimeInMilliseconds();
  // Nothing is played, so no queue time enters and the module's delay is the whole shift.
  EXPECT_GE(channel_.last.capture_time_ms_, before - 13);
  EXPECT_LE(channel_.last.capture_time_ms_, after - 13);
}

// The first mark goes with the stopped stream and the second falls while nothing plays, so neither
// may reach the file started afterwards. The high-pass filter is on to make a leftover mark
// visible: after 20 blocks it would have pulled the constant 2000 towards zero.
TEST_F(TransmitMixerProcessingTest, APlayedFileAfterThePushedStreamIsMedia) {
  EnableHighPassFilter(apm_.get());
  std::vector<int16_t> played(16000, 2000);
  const std::string raw(reinterpret_cast<const char*>(played.data()), played.size() * 2);
  const std::vector<int16_t> microphone(16000, 0);
  test::MemoryInStream pushed(raw, false);
  ASSERT_EQ(0, mixer_->StartPlayingFileAsMicrophone(&pushed, kFileFormatPcm16kHzFile, 0, 1.0f, 0,
                                                    nullptr));
  mixer_->SetPlayedStreamIsCapture(true);
  ASSERT_EQ(0, mixer_->StopPlayingFileAsMicrophone());
  mixer_->SetPlayedStreamIsCapture(true);
  test::MemoryInStream file(test::PcmWav(16000, 1, played), false);
  ASSERT_EQ(0, mixer_->StartPlayingFileAsMicrophone(&file, kFileFormatWavFile, 0, 1.0f, 0, nullptr));
  for (int block = 0; block < 20; ++block) ASSERT_NO_FATAL_FAILURE(CaptureSlice(microphone, block, 0));
  EXPECT_EQ(2000, channel_.last.data()[0]);
  EXPECT_EQ(2000, channel_.last.data()[159]);
}

// The far end played out and looped into the device's capture (a room's
// echo, late and attenuated, with noise) is taken off by the mobile echo
// controller.
TEST_F(TransmitMixerProcessingTest, TheMobileEchoControllerTakesTheLoopedRenderOff) {
  kiv_test::EchoScenarioOptions options;
  options.seconds = 10;
  const kiv_test::EchoScenario scenario = kiv_test::MakeEchoScenario(options);
  ASSERT_FALSE(scenario.near.empty()) << "sox or espeak-ng failed";
  // Only whole blocks are used. The far signal is read with the same index, so it must be at least
  // as long as the near one.
  const int blocks = static_cast<int>(scenario.near.size() / 160);
  ASSERT_NO_FATAL_FAILURE(SwitchOnTheCallsDefaults());
  double echo_energy = 0;
  double left_energy = 0;
  for (int block = 0; block < blocks; ++block) {
    ASSERT_NO_FATAL_FAILURE(Render(scenario.far, block));
    // The scenario's own delay is reported with each block, so the echo controller is told how
    // late the echo arrives.
    ASSERT_NO_FATAL_FAILURE(CaptureSlice(scenario.near, block, options.delay_ms));
    // The second half, past the controller's convergence.
    if (block < blocks / 2) continue;
    for (size_t i = 0; i < 160; ++i) {
      echo_energy +=
          static_cast<double>(scenario.near[block * 160 + i]) * scenario.near[block * 160 + i];
      left_energy += static_cast<double>(channel_.last.data()[i]) * channel_.last.data()[i];
    }
  }
  // Energy going in over energy left, in decibels: 10 dB means at most a tenth remains. The floor
  // of 1.0 avoids a division by zero if the output is fully silent. Noise suppression and gain
  // control run as well, so the figure is for the whole chain.
  const double erle_db = 10 * log10(echo_energy / std::max(left_energy, 1.0));
  printf("device block: ERLE %.1f dB\n", erle_db);
  EXPECT_GE(erle_db, 10.0);
}

// With a call's switches on, the capture call allocates nothing once the
// module has its formats: the device's block alone, and the pushed stream
// cleaned after it is mixed in while external PCM recording copies the mix to
// the inner tap.
TEST_F(TransmitMixerProcessingTest, TheCleanedCaptureAllocatesNothingInSteadyState) {
  ASSERT_NO_FATAL_FAILURE(SwitchOnTheCallsDefaults());
  // 400 blocks, of which a pass reads 150, so the played file cannot reach its end while
  // allocations are being counted.
  std::vector<int16_t> tone(16000 * 4);
  for (size_t i = 0; i < tone.size(); ++i) {
    tone[i] = static_cast<int16_t>(8000 * sin(2 * M_PI * 440 * i / 16000));
  }
  test::MemoryInStream file(test::PcmWav(16000, 1, tone), false);
  for (bool pushed : {false, true}) {
    if (pushed) {
      ASSERT_EQ(0, mixer_->StartPlayingFileAsMicrophone(&file, kFileFormatWavFile, 0, 1.0f, 0,
                                                        nullptr));
      // The stream is a WAV here, yet it is cleaned like a push: the mark decides, not the format.
      mixer_->SetPlayedStreamIsCapture(true);
    }
    mixer_->SetExternalPcmRecording(pushed);
    // Warm-up, repeated in each pass because the played stream and the tap copy bring in work that
    // the first pass did not do.
    for (int block = 0; block < 50; ++block) {
      ASSERT_NO_FATAL_FAILURE(Render(tone, block));
      ASSERT_NO_FATAL_FAILURE(CaptureSlice(tone, block, 40));
    }
    long allocations;
    {
      // Counts over 100 blocks, covering the far end and the handover to the channel as well as
      // the capture call. The count is read before the scope closes, which keeps the expectation
      // and its message out of it.
      kiv_test::ScopedAllocationCounter counter;
      for (int block = 50; block < 150; ++block) {
        Render(tone, block);
        mixer_->PrepareDemux(&tone[block * 160], 160, 1, 16000, 40, 0, 0, false);
        mixer_->DistributeToChannels();
      }
      allocations = counter.count();
    }
    EXPECT_EQ(0, allocations) << (pushed ? "with a played stream" : "device block");
  }
}

}  // namespace
}  // namespace webrtc
