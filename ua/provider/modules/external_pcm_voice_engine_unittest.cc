// The external PCM engine, the file played as microphone and the device
// test streams over real voice engines on the virtual device: what reaches
// the encoder's input and what the private engines play. The device pumps
// run in real time, so the tests wait for frames, never for time.
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/private_tmp.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"
#include "test/support/wav_file.h"
#include "ua/provider/modules/audio_accompaniment.h"
#include "ua/provider/modules/audio_detect_in_stream.h"
#include "ua/provider/modules/audio_detect_out_stream.h"
#include "ua/provider/modules/audio_dump_file.h"
#include "ua/provider/modules/audio_output_stream_impl.h"
#include "ua/provider/modules/audio_raw_data_recorder.h"
#include "ua/provider/test_support/test_shared_voice_engine.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/noise_suppression.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/voice_engine/include/voe_network.h"
#include "webrtc/voice_engine/scripted_channel_audio_coding.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(30);

class PcmNullTransport : public webrtc::Transport {
 public:
  bool SendRtp(const uint8_t*, size_t, const webrtc::PacketOptions&) override { return true; }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
};

// Every 10 ms frame the channel hands its coding module: the encoder's input.
struct EncoderInput {
  std::mutex mutex;
  std::condition_variable grew;
  std::vector<int16_t> samples;
  int sample_rate = 0;
  size_t channels = 0;
  size_t frames = 0;

  bool WaitForFrames(size_t count) {
    std::unique_lock<std::mutex> hold(mutex);
    return grew.wait_for(hold, kPatience, [&] { return frames >= count; });
  }
};

class RecordingCoding : public webrtc::test::ScriptedChannelAudioCoding {
 public:
  RecordingCoding(webrtc::test::ScriptedCodingLog* log, EncoderInput* input)
      : ScriptedChannelAudioCoding(log), input_(input) {}
  int Add10MsData(const webrtc::AudioFrame& frame) override {
    {
      std::lock_guard<std::mutex> hold(input_->mutex);
      const int16_t* data = frame.data();
      input_->samples.insert(input_->samples.end(), data,
                             data + frame.samples_per_channel_ * frame.num_channels_);
      input_->sample_rate = frame.sample_rate_hz_;
      input_->channels = frame.num_channels_;
      ++input_->frames;
    }
    input_->grew.notify_all();
    return ScriptedChannelAudioCoding::Add10MsData(frame);
  }

 private:
  EncoderInput* const input_;
};

// A private engine standing in for the call's, with one sending channel
// whose coding module records its input.
class SendingEngine {
 public:
  SendingEngine() : access_(true) {
    webrtc::ChannelConfig config;
    config.audio_coding_factory = [this](const webrtc::AcmConfig&) {
      return std::unique_ptr<webrtc::ChannelAudioCoding>(new RecordingCoding(&log_, &input_));
    };
    access_.WorkerThread()->Invoke<void>(RTC_FROM_HERE, [&] {
      channel_ = access_.base()->CreateChannel(config);
      network_ = webrtc::VoENetwork::GetInterface(access_.VoiceEngine());
      network_->RegisterExternalTransport(channel_, transport_);
    });
  }
  ~SendingEngine() {
    access_.WorkerThread()->Invoke<void>(RTC_FROM_HERE, [&] {
      access_.base()->StopSend(channel_);
      network_->DeRegisterExternalTransport(channel_);
      network_->Release();
      access_.base()->DeleteChannel(channel_);
    });
  }
  int StartSend() {
    return access_.WorkerThread()->Invoke<int>(RTC_FROM_HERE,
                                               [&] { return access_.base()->StartSend(channel_); });
  }
  TestSharedVoiceEngine* access() { return &access_; }
  EncoderInput* input() { return &input_; }
  // The pushed stream is the capture and goes through the engine's
  // processing module, whose gain control (on from the engine's start)
  // moves a measured level: switched off.
  void SwitchOffGainControl() {
    access_.WorkerThread()->Invoke<void>(RTC_FROM_HERE, [&] {
      ASSERT_EQ(0, access_.base()->audio_processing()->gain_control()->set_enabled(false));
    });
  }

 private:
  TestSharedVoiceEngine access_;
  webrtc::test::ScriptedCodingLog log_;
  EncoderInput input_;
  PcmNullTransport transport_;
  webrtc::VoENetwork* network_ = nullptr;
  int channel_ = -1;
};

// Feeds a stream its next 40 ms (past its prebuffering threshold) whenever
// the pump finds it short, so the playout channel paces the pushes as a
// real-time source would.
class PacedSource : public AudioStreamDataRequestObserver {
 public:
  PacedSource(audioOutputStreamImpl* engine, int handle, std::vector<int16_t> pcm, int rate,
              int channels)
      : engine_(engine), handle_(handle), pcm_(std::move(pcm)), rate_(rate), channels_(channels) {}
  void OnAudioStreamDataRequest() override {
    const size_t block = static_cast<size_t>(rate_ / 100 * channels_);
    for (int i = 0; i < 4 && position_ + block <= pcm_.size(); ++i) {
      engine_->pushRawStreamData(handle_, pcm_.data() + position_, block * 2, rate_, channels_);
      position_ += block;
      ++pushed_;
    }
  }
  int pushed() const { return pushed_; }

 private:
  audioOutputStreamImpl* const engine_;
  const int handle_;
  const std::vector<int16_t> pcm_;
  const int rate_, channels_;
  size_t position_ = 0;
  std::atomic<int> pushed_{0};
};

std::vector<int16_t> FirstChannelOf(const std::vector<int16_t>& interleaved, size_t channels) {
  std::vector<int16_t> mono;
  for (size_t i = 0; i < interleaved.size(); i += channels) mono.push_back(interleaved[i]);
  return mono;
}

// Feeds |tone| (44.1 kHz stereo) into a new stream of the opened |engine|
// through |source|, as the pump asks for it, until the encoder took 150
// frames. The playout channel drains the pump in real time, which a channel
// reading the mix in another layout would not: no more pushes than the time
// passed, 40 ms of prebuffering aside.
void PaceToTheEncoder(SendingEngine* sender, audioOutputStreamImpl* engine,
                      const std::vector<int16_t>& tone, std::unique_ptr<PacedSource>* source,
                      bool media = false) {
  const int handle = engine->createStream(44100, 2);
  ASSERT_EQ(1, handle);
  ASSERT_EQ(0, engine->SetStreamIsMedia(handle, media));
  ASSERT_TRUE(engine->recorder()->Started());
  ASSERT_EQ(0, engine->SetStreamVolScal(handle, 100));
  source->reset(new PacedSource(engine, handle, tone, 44100, 2));
  const auto paced_from = std::chrono::steady_clock::now();
  ASSERT_EQ(0, engine->UpdateAudioStreamConfig(handle, 1, source->get()));
  ASSERT_EQ(0, sender->StartSend());
  ASSERT_TRUE(sender->input()->WaitForFrames(150));
  const int pushed = (*source)->pushed();
  const auto paced_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - paced_from)
                            .count();
  EXPECT_LE(pushed * 10, paced_ms + 60) << pushed << " blocks of 10 ms pushed in " << paced_ms << " ms";
}

class ScopedPcmEngineMode {
 public:
  explicit ScopedPcmEngineMode(int mode) : saved_(webrtc::KivGlobalConfig::GetEngineMode()) {
    webrtc::KivGlobalConfig::SetEngineMode(mode);
  }
  ~ScopedPcmEngineMode() { webrtc::KivGlobalConfig::SetEngineMode(saved_); }

 private:
  const int saved_;
};

// 44.1 kHz stereo 1 kHz pushed in 10 ms blocks reaches the encoder's input
// in every engine mode, at the capture frame's rate and channels, with its
// level (publish scale 100: 0.04 dB down) once the 125 ms fade is past. The
// engine opened mono (as the stream managers open it in every mode): the
// stereo codec of mode 17 gets the mono mix in both channels, at its speed.
TEST(ExternalPcmVoiceEngineTest, PushedPcmReachesTheEncoderInputInEveryEngineMode) {
  struct Case {
    int engine_mode;
    int engine_rate;  // mono
    int frame_rate;
    size_t frame_channels;
  };
  const Case cases[] = {{1, 16000, 16000, 1}, {16, 48000, 48000, 1}, {17, 48000, 48000, 2}, {0, 8000, 8000, 1}};
  std::vector<int16_t> tone(44100 * 2 * 2);
  for (size_t i = 0; i < tone.size() / 2; ++i)
    tone[2 * i] = tone[2 * i + 1] = static_cast<int16_t>(lround(12000 * sin(2 * M_PI * 1000.0 * i / 44100)));
  const double source_rms_db = 20 * log10(kiv_test::Rms(tone.data(), tone.size()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine_mode);
    ScopedPcmEngineMode mode(c.engine_mode);
    SendingEngine sender;
    ASSERT_NO_FATAL_FAILURE(sender.SwitchOffGainControl());
    // Outlives the engine, whose pump calls it.
    std::unique_ptr<PacedSource> source;
    audioOutputStreamImpl engine(sender.access());
    if (c.engine_mode != 17) {
      ASSERT_EQ(-1, engine.init(c.engine_rate, 2, true)) << "a layout the file players misread";
    }
    ASSERT_EQ(0, engine.init(c.engine_rate, 1, true));
    ASSERT_NO_FATAL_FAILURE(PaceToTheEncoder(&sender, &engine, tone, &source));
    std::vector<int16_t> input;
    {
      std::lock_guard<std::mutex> hold(sender.input()->mutex);
      EXPECT_EQ(c.frame_rate, sender.input()->sample_rate);
      EXPECT_EQ(c.frame_channels, sender.input()->channels);
      const std::vector<int16_t>& samples = sender.input()->samples;
      input = FirstChannelOf(samples, sender.input()->channels);
      if (sender.input()->channels == 2) {
        size_t differing = 0;
        for (size_t i = 0; i + 1 < samples.size(); i += 2) differing += samples[i] != samples[i + 1];
        EXPECT_EQ(0u, differing) << "the mono mix in both channels";
      }
    }
    // After the onset and the fade: 50 ms windows at the frame rate.
    const auto onset = std::find_if(input.begin(), input.end(), [](int16_t s) { return abs(s) > 2000; });
    ASSERT_NE(input.end(), onset);
    const size_t start = (onset - input.begin()) + c.frame_rate / 4;
    const size_t window = c.frame_rate / 20;
    ASSERT_GT(input.size(), start + window);
    const double amplitude = kiv_test::ToneAmplitude(&input[start], window, c.frame_rate, 1000.0);
    const double rms_db = 20 * log10(kiv_test::Rms(&input[start], window));
    EXPECT_GT(amplitude, 0.9 * 12000 * 32613 / 32768);
    EXPECT_NEAR(source_rms_db + 20 * log10(32613.0 / 32768), rms_db, 0.5);
  }
}

// The capture processing cleans the pushed capture, not a file: with the
// engine's gain control on and the noise suppressor at its strongest, a
// media stream's tone reaches the encoder at its level, while the same tone
// pushed as the capture is moved.
TEST(ExternalPcmVoiceEngineTest, AMediaStreamJoinsTheSentAudioAfterTheProcessing) {
  std::vector<int16_t> tone(44100 * 2 * 3);
  for (size_t i = 0; i < tone.size() / 2; ++i)
    tone[2 * i] = tone[2 * i + 1] = static_cast<int16_t>(lround(12000 * sin(2 * M_PI * 1000.0 * i / 44100)));
  const double source_rms_db = 20 * log10(kiv_test::Rms(tone.data(), tone.size())) +
                               20 * log10(32613.0 / 32768);
  for (bool media : {true, false}) {
    SCOPED_TRACE(media ? "media" : "capture");
    ScopedPcmEngineMode mode(16);
    SendingEngine sender;
    sender.access()->WorkerThread()->Invoke<void>(RTC_FROM_HERE, [&] {
      webrtc::NoiseSuppression* ns = sender.access()->base()->audio_processing()->noise_suppression();
      ASSERT_EQ(0, ns->SetLevel(3));
      ASSERT_EQ(0, ns->Enable(true));
    });
    std::unique_ptr<PacedSource> source;
    audioOutputStreamImpl engine(sender.access());
    ASSERT_EQ(0, engine.init(48000, 1, true));
    ASSERT_NO_FATAL_FAILURE(PaceToTheEncoder(&sender, &engine, tone, &source, media));
    ASSERT_TRUE(sender.input()->WaitForFrames(250));
    std::vector<int16_t> input;
    {
      std::lock_guard<std::mutex> hold(sender.input()->mutex);
      input = sender.input()->samples;
    }
    // 50 ms windows from past the fade to 2 s after the onset: the media
    // stream keeps its level in every one, the capture is moved in some.
    const auto onset = std::find_if(input.begin(), input.end(), [](int16_t s) { return abs(s) > 2000; });
    ASSERT_NE(input.end(), onset);
    const size_t window = 48000 / 20;
    size_t kept = 0, windows = 0;
    for (size_t at = (onset - input.begin()) + 48000 / 4; at + window <= input.size(); at += window) {
      ++windows;
      kept += fabs(20 * log10(kiv_test::Rms(&input[at], window)) - source_rms_db) < 0.5;
    }
    ASSERT_GT(windows, 20u);
    if (media) {
      EXPECT_EQ(windows, kept);
    } else {
      EXPECT_LT(kept, windows);
    }
  }
}

// In engine mode 17 the engine may be opened stereo at 48 kHz (as the
// sound-effect registry opens it): a stereo file reaches the stereo
// encoder's input with its channels apart, 1 kHz left and 1.5 kHz right, at
// the speed of real time.
TEST(ExternalPcmVoiceEngineTest, AStereoEngineInModeSeventeenKeepsTheChannelsApart) {
  ScopedPcmEngineMode mode(17);
  SendingEngine sender;
  ASSERT_NO_FATAL_FAILURE(sender.SwitchOffGainControl());
  std::vector<int16_t> tone(44100 * 2 * 2);
  for (size_t i = 0; i < tone.size() / 2; ++i) {
    tone[2 * i] = static_cast<int16_t>(lround(12000 * sin(2 * M_PI * 1000.0 * i / 44100)));
    tone[2 * i + 1] = static_cast<int16_t>(lround(12000 * sin(2 * M_PI * 1500.0 * i / 44100)));
  }
  std::unique_ptr<PacedSource> source;
  audioOutputStreamImpl engine(sender.access());
  ASSERT_EQ(0, engine.init(48000, 2, true));
  ASSERT_NO_FATAL_FAILURE(PaceToTheEncoder(&sender, &engine, tone, &source));
  std::vector<int16_t> left, right;
  {
    std::lock_guard<std::mutex> hold(sender.input()->mutex);
    ASSERT_EQ(48000, sender.input()->sample_rate);
    ASSERT_EQ(2u, sender.input()->channels);
    const std::vector<int16_t>& samples = sender.input()->samples;
    left = FirstChannelOf(samples, 2);
    right = FirstChannelOf(std::vector<int16_t>(samples.begin() + 1, samples.end()), 2);
  }
  const auto onset = std::find_if(left.begin(), left.end(), [](int16_t s) { return abs(s) > 2000; });
  ASSERT_NE(left.end(), onset);
  const size_t start = (onset - left.begin()) + 48000 / 4, window = 48000 / 20;
  ASSERT_GT(right.size(), start + window);
  for (const auto& channel : {std::make_pair(&left, 1000.0), std::make_pair(&right, 1500.0)}) {
    const int16_t* at = &(*channel.first)[start];
    const double other = channel.second == 1000.0 ? 1500.0 : 1000.0;
    EXPECT_GT(kiv_test::ToneAmplitude(at, window, 48000, channel.second), 0.9 * 12000 * 32613 / 32768)
        << channel.second;
    EXPECT_LT(kiv_test::ToneAmplitude(at, window, 48000, other), 0.01 * 12000) << channel.second;
  }
}

// The recorder starts and stops on the worker thread with the engine's
// lock free: a pump's Read returns while the worker is held up.
TEST(ExternalPcmVoiceEngineTest, ThePumpReadsWhileTheRecorderStarts) {
  SendingEngine sender;
  audioOutputStreamImpl engine(sender.access());
  ASSERT_EQ(0, engine.init(16000, 1, true));
  rtc::Event worker_held(false, false), release_worker(false, false);
  sender.access()->WorkerThread()->PostTask(RTC_FROM_HERE, [&] {
    worker_held.Set();
    release_worker.Wait(rtc::Event::kForever);
  });
  ASSERT_TRUE(worker_held.Wait(30000));
  kiv_test::CapturingLogSink log;
  std::thread creator([&] { EXPECT_EQ(1, engine.createStream(16000, 1)); });
  // Past the table: the creator now waits for the worker in the recorder's
  // start, and reads go on meanwhile.
  ASSERT_TRUE(log.WaitFor(" audioOutputStreamImpl::create stream count:1 handle:1", 30000));
  std::vector<int16_t> frame(160);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(320, engine.Read(frame.data(), 320));
  release_worker.Set();
  creator.join();
  EXPECT_TRUE(engine.recorder()->Started());
  EXPECT_EQ(0, engine.freeStream(1));
  EXPECT_FALSE(engine.recorder()->Started()) << "stopped with the last stream";
}

// A publish whose channel starts sending long after the stream began: the
// playout path has filled the publish FIFO by then (its writes are refused),
// and the feed's first read keeps only the newest 20 ms, so what is pushed
// reaches the encoder at once instead of 640 ms late for the whole call.
TEST(ExternalPcmVoiceEngineTest, APublishThatStartsLateCarriesNoStandingDelay) {
  SendingEngine sender;
  std::unique_ptr<PacedSource> source;
  audioOutputStreamImpl engine(sender.access());
  ASSERT_EQ(0, engine.init(16000, 1, true));
  const int handle = engine.createStream(16000, 1);
  ASSERT_EQ(1, handle);
  source.reset(new PacedSource(&engine, handle, std::vector<int16_t>(16000 * 60, 3000), 16000, 1));
  ASSERT_EQ(0, engine.UpdateAudioStreamConfig(handle, 1, source.get()));
  RingBuffer* fifo = engine.recorder()->fifo();
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (fifo->RefusedBytes() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GT(fifo->RefusedBytes(), 0) << "the FIFO never filled";
  const int32_t full = fifo->Length();
  ASSERT_EQ(0, sender.StartSend());
  ASSERT_TRUE(sender.input()->WaitForFrames(50));
  // The pumps' jitter may hold a few frames; a full FIFO is 64.
  EXPECT_LE(fifo->Length(), full / 8);
}

// The publish feed's start refusals and an idle stop, as the recorder
// answers them: no voice engine -2, a rate without a PCM file format -6.
TEST(ExternalPcmVoiceEngineTest, PublishFeedRefusesWhatItCannotPlay) {
  kiv_test::CapturingLogSink log;
  TestSharedVoiceEngine without_engine(false);
  audioRawDataRecorder idle(&without_engine);
  EXPECT_EQ(-2, idle.Start(16000, 1));
  EXPECT_TRUE(log.Contains(" audioInputStreamImpl failed to create VoiceEngine!"));
  log.Clear();
  EXPECT_EQ(0, idle.Stop());
  EXPECT_TRUE(log.Contains(" audioRawDataRecorder::close begin "));
  EXPECT_FALSE(log.Contains(" audioRawDataRecorder::close succ"));

  SendingEngine sender;
  audioRawDataRecorder recorder(sender.access());
  EXPECT_EQ(-6, recorder.Start(44100, 1));
  EXPECT_TRUE(log.Contains("sample rate is not supported"));
  EXPECT_FALSE(recorder.Started());
  ASSERT_EQ(0, recorder.Start(48000, 1));
  EXPECT_TRUE(log.Contains(" audioRawDataRecorder::start success: sampleRate:48000 channels:1"));
  EXPECT_EQ(0, recorder.Stop());
  EXPECT_TRUE(log.Contains(" audioRawDataRecorder::close succ"));
}

// The transmit mixer has one file player: the publish feed and the file
// played as microphone refuse to start while the other holds it.
TEST(ExternalPcmVoiceEngineTest, MicrophoneFileAndPublishFeedShareOnePlayer) {
  kiv_test::ScopedTempDir dir;
  const std::string wav = dir.path() + "/mic.wav";
  kiv_test::WavAudio audio;
  audio.sample_rate = 16000;
  audio.channels = 1;
  audio.samples.assign(16000, 1000);
  ASSERT_TRUE(kiv_test::WriteWavFile(wav, audio));
  SendingEngine sender;
  AudioAccompaniment accompaniment(sender.access());
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, accompaniment.StopPlayingFileAsMicrophone());
  EXPECT_EQ(-1, accompaniment.SetAudioVolume(50));
  EXPECT_EQ(2, log.Count(" none playing file as a input audio stream!"));
  EXPECT_EQ(-1, accompaniment.StartPlayingFileAsMicrophone(dir.path() + "/missing.wav", false, true, 1));
  ASSERT_EQ(0, accompaniment.StartPlayingFileAsMicrophone(wav, true, true, 1));
  EXPECT_EQ(-1, accompaniment.StartPlayingFileAsMicrophone(wav, true, true, 1));
  EXPECT_TRUE(log.Contains(" already playing file as a input audio stream!"));
  log.Clear();
  EXPECT_EQ(-1, accompaniment.SetAudioVolume(101));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(0, accompaniment.SetAudioVolume(100));

  audioOutputStreamImpl engine(sender.access());
  ASSERT_EQ(0, engine.init(16000, 1, true));
  ASSERT_EQ(1, engine.createStream(16000, 1));
  EXPECT_FALSE(engine.recorder()->Started());
  EXPECT_TRUE(log.Contains(" audioInputStreamImpl the microphone file player is taken"));
  ASSERT_EQ(0, accompaniment.StopPlayingFileAsMicrophone());
  ASSERT_EQ(0, engine.freeStream(1));
  ASSERT_EQ(2, engine.createStream(16000, 1));
  EXPECT_TRUE(engine.recorder()->Started());
  EXPECT_EQ(0, engine.setMixedWithMic(false));
  EXPECT_EQ(-1, accompaniment.StartPlayingFileAsMicrophone(wav, true, true, 1));
  EXPECT_TRUE(log.Contains(" AudioAccompaniment the microphone file player is taken"));
}

// A mono WAV at the capture frame's rate played as microphone, mix off:
// from its first frame on, the encoder's input is its data chunk.
TEST(ExternalPcmVoiceEngineTest, AMicrophoneFileReachesTheEncoderUnchanged) {
  struct Case {
    int engine_mode, rate;
  };
  for (const Case& c : {Case{1, 16000}, Case{16, 48000}}) {
    SCOPED_TRACE(c.rate);
    ScopedPcmEngineMode mode(c.engine_mode);
    kiv_test::ScopedTempDir dir;
    const std::string wav = dir.path() + "/tone.wav";
    kiv_test::RunCommand("sox -n -r " + std::to_string(c.rate) + " -c 1 -b 16 -e signed " + wav +
                         " synth 1 sine 700 vol 0.4 2>&1");
    kiv_test::WavAudio audio;
    ASSERT_TRUE(kiv_test::ReadWavFile(wav, &audio));
    SendingEngine sender;
    ASSERT_EQ(0, sender.StartSend());
    AudioAccompaniment accompaniment(sender.access());
    ASSERT_EQ(0, accompaniment.StartPlayingFileAsMicrophone(wav, false, false, 1));
    ASSERT_TRUE(sender.input()->WaitForFrames(140));
    EXPECT_EQ(0, accompaniment.StopPlayingFileAsMicrophone());
    std::lock_guard<std::mutex> hold(sender.input()->mutex);
    const std::vector<int16_t>& input = sender.input()->samples;
    const auto first = std::search(input.begin(), input.end(), audio.samples.begin(),
                                   audio.samples.begin() + c.rate / 100);
    ASSERT_NE(input.end(), first) << "the file's first frame is not in the encoder's input";
    const size_t available = std::min<size_t>(input.end() - first, audio.samples.size());
    ASSERT_GE(available, audio.samples.size() / 2);
    EXPECT_TRUE(std::equal(audio.samples.begin(), audio.samples.begin() + available, first));
  }
}

// Records what the device tests report.
class DeviceTestRecorder : public AudioDeviceTestObserver {
 public:
  void OnAudioDeviceRecordLevel(int32_t level) override { Add(&record_levels_, level); }
  void OnAudioDevicePlayoutLevel(int32_t level) override { Add(&playout_levels_, level); }
  void OnAudioDevicePlayoutEnd() override {
    std::lock_guard<std::mutex> hold(mutex_);
    ++ends_;
    changed_.notify_all();
  }
  bool WaitFor(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> hold(mutex_);
    return changed_.wait_for(hold, kPatience, done);
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int32_t> record_levels_;
  std::vector<int32_t> playout_levels_;
  int ends_ = 0;

 private:
  void Add(std::vector<int32_t>* levels, int32_t level) {
    std::lock_guard<std::mutex> hold(mutex_);
    levels->push_back(level);
    changed_.notify_all();
  }
};

// The playout test on its private engine: files of 1279 bytes or fewer are
// refused; a repeat count of 3 plays the file three times, each end
// reported as level 0, then the end once; the data never replays the
// header as audio.
TEST(AudioDeviceTestStreamsTest, PlayoutTestPlaysItsFileTheAskedNumberOfTimes) {
  kiv_test::ScopedTempDir dir;
  const std::string full = dir.path() + "/full.wav";
  kiv_test::RunCommand("sox -n -r 16000 -c 1 -b 16 -e signed " + full + " synth 0.5 sine 500 2>&1");
  struct Case {
    int bytes;
    int result;
  };
  TestSharedVoiceEngine access(false);
  rtc::Thread* worker = access.WorkerThread();
  for (const Case& c : {Case{1279, -2}, Case{1280, 0}}) {
    const std::string cut = dir.path() + "/cut" + std::to_string(c.bytes) + ".wav";
    kiv_test::RunCommand("head -c " + std::to_string(c.bytes) + " " + full + " > " + cut);
    audioDetectInStream test(worker);
    DeviceTestRecorder observer;
    kiv_test::CapturingLogSink log;
    test.SetTestParam(2);  // a repeat count of 3
    // A period longer than the test: the only level reports are the ends' 0.
    EXPECT_EQ(c.result, test.start(0, cut, &observer, 600000)) << c.bytes;
    if (c.result != 0) {
      EXPECT_TRUE(log.Contains("audioDetectInStream failed to attach play file ftell name:" + cut +
                               " size:1279"));
      continue;
    }
    EXPECT_EQ(-1, test.start(0, cut, &observer, 600000)) << "a test runs";
    ASSERT_TRUE(observer.WaitFor([&] { return observer.ends_ > 0; }));
    test.stop();
    std::lock_guard<std::mutex> hold(observer.mutex_);
    EXPECT_EQ(1, observer.ends_);
    EXPECT_EQ(3, std::count(observer.playout_levels_.begin(), observer.playout_levels_.end(), 0))
        << "one level 0 at each of the three ends";
    EXPECT_EQ(-1, test.SetAudioRecordLevel(100)) << "stopped";
  }
}

// The capture test in an engine mode without loop-back format records
// 16 kHz mono and reports levels.
TEST(AudioDeviceTestStreamsTest, CaptureTestReportsLevelsOfItsPrivateEngine) {
  ScopedPcmEngineMode mode(5);
  TestSharedVoiceEngine access(false);
  audioDetectOutStream test(access.WorkerThread());
  DeviceTestRecorder observer;
  EXPECT_EQ(-1, test.start(0, 0, nullptr, 100));
  ASSERT_EQ(0, test.start(0, 0, &observer, 0));
  EXPECT_EQ(-1, test.start(0, 0, &observer, 0)) << "a test runs";
  ASSERT_TRUE(observer.WaitFor([&] { return observer.record_levels_.size() >= 2; }));
  EXPECT_EQ(0, test.stop());
  EXPECT_EQ(-1, test.SetAudioRecordLevel(100));
  std::lock_guard<std::mutex> hold(observer.mutex_);
  for (int32_t level : observer.record_levels_) {
    EXPECT_GE(level, 0);
    EXPECT_LE(level, 9);
  }
}

}  // namespace

namespace {

// Pushes, reads, stream creation and freeing, observers coming and going,
// and init/close race on a live engine whose own playout pump reads too
// (run under TSan as well).
TEST(ExternalPcmVoiceEngineTest, PushesReadsAndSetUpRaceSafely) {
  SendingEngine sender;
  audioOutputStreamImpl engine(sender.access());
  ASSERT_EQ(0, engine.init(16000, 1, true));
  std::atomic<bool> running{true};
  std::atomic<int> pushes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      std::vector<int16_t> block(882, static_cast<int16_t>(100 * (t + 1)));
      while (running) {
        const int handle = engine.createStream(44100, 2);
        for (int i = 0; i < 20 && handle > 0; ++i) {
          engine.pushRawStreamData(handle, block.data(), block.size() * 2, 44100, 2);
          engine.SetStreamVolScal(handle, i * 5);
          ++pushes;
        }
        if (handle > 0) engine.freeStream(handle);
      }
    });
  }
  threads.emplace_back([&] {
    std::vector<int16_t> frame(160);
    while (running) engine.Read(frame.data(), 320);
  });
  // A stream whose observer the pumps call while a thread installs and
  // removes it.
  const int paced = engine.createStream(16000, 1);
  ASSERT_GT(paced, 0);
  PacedSource source(&engine, paced, std::vector<int16_t>(16000 * 60, 500), 16000, 1);
  threads.emplace_back([&] {
    for (bool on = true; running; on = !on)
      engine.UpdateAudioStreamConfig(paced, 1, on ? &source : nullptr);
  });
  for (int round = 0; round < 5; ++round) {
    engine.close();
    EXPECT_EQ(0, engine.init(16000, 1, true)) << round;
  }
  while (pushes < 2000) std::this_thread::yield();
  running = false;
  for (std::thread& thread : threads) thread.join();
  // Taken away: no call runs or follows once this returns.
  ASSERT_EQ(0, engine.UpdateAudioStreamConfig(paced, 1, nullptr));
  EXPECT_GT(source.pushed(), 0) << "the pumps asked the observer";
  EXPECT_EQ(0, engine.freeStream(paced));
  EXPECT_EQ(0u, engine.stream_count());
  EXPECT_FALSE(engine.recorder()->Started());
}

}  // namespace

namespace {

using kiv_test::WithPrivateTmp;

// With the dump switch on, the publish mix goes to
// /tmp/publish_after_resample.pcm, headerless at the engine's rate: as
// long as the pump read, the pushed 1 kHz at its level, faded in over its
// first 125 ms, as sox and ffprobe read it.
TEST(ExternalPcmDumpTest, ThePublishDumpHoldsWhatThePumpRead) {
  constexpr int kReads = 150;
  std::vector<int16_t> tone(44100 * 2 * 2);
  for (size_t i = 0; i < tone.size() / 2; ++i)
    tone[2 * i] = tone[2 * i + 1] = static_cast<int16_t>(lround(12000 * sin(2 * M_PI * 1000.0 * i / 44100)));
  std::map<std::string, double> head, body;
  double peak_hz = 0;
  std::string duration;
  off_t dump_bytes = -1;
  const std::string skipped = WithPrivateTmp([&] {
    ScopedPcmEngineMode mode(1);
    AudioDumpSwitch::SetAudioDumpEnabled(true);
    {
      TestSharedVoiceEngine access(false);
      audioOutputStreamImpl engine(&access);
      engine.init(16000, 1, true);  // no voice engine: the test is the pump
      const int handle = engine.createStream(44100, 2);
      ASSERT_GT(handle, 0);
      ASSERT_EQ(0, engine.SetStreamVolScal(handle, 100));
      size_t position = 0;
      auto push = [&] {
        engine.pushRawStreamData(handle, tone.data() + position, 882 * 2, 44100, 2);
        position = (position + 882) % tone.size();
      };
      for (int i = 0; i < 10; ++i) push();  // past the prebuffering
      std::vector<int16_t> frame(160);
      for (int i = 0; i < kReads; ++i) {
        push();
        engine.Read(frame.data(), 320);
      }
    }
    AudioDumpSwitch::SetAudioDumpEnabled(false);
    const std::string dump = "/tmp/publish_after_resample.pcm";
    struct stat info;
    if (stat(dump.c_str(), &info) == 0) dump_bytes = info.st_size;
    const std::string raw = "sox -t raw -r 16000 -e signed -b 16 -c 1 " + dump;
    kiv_test::RunCommand(raw + " /tmp/dump.wav 2>&1");
    kiv_test::RunCommand(raw + " /tmp/head.wav trim 0 0.125 2>&1");
    kiv_test::RunCommand(raw + " /tmp/body.wav trim 0.25 2>&1");
    peak_hz = kiv_test::SoxPeakFrequency("/tmp/dump.wav");
    head = kiv_test::SoxStats("/tmp/head.wav");
    body = kiv_test::SoxStats("/tmp/body.wav");
    duration = kiv_test::RunCommand("ffprobe -v error -f s16le -ar 16000 -ac 1 -show_entries "
                                    "format=duration -of csv=p=0 " + dump + " 2>&1");
  });
  if (!skipped.empty()) GTEST_SKIP() << skipped;
  EXPECT_EQ(kReads * 320, dump_bytes) << "one 10 ms frame a pump read";
  EXPECT_NEAR(kReads * 0.01, atof(duration.c_str()), 1e-6) << duration;
  EXPECT_NEAR(1000.0, peak_hz, 20.0);
  // Scale 100 takes 32613/32768 of the tone: its peak, not clipped.
  EXPECT_NEAR(20 * log10(12000.0 * 32613 / 32768 / 32768), body["Pk lev dB"], 0.3);
  EXPECT_LT(head["RMS lev dB"], body["RMS lev dB"] - 3) << "the fade-in";
}

}  // namespace
