// Pushed PCM through the public library, measured where the real service
// encodes it: the test-audio build of the service (production media, the
// real channel and coding module) whose encoders record their input, in a
// call published to aiortc through coturn.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/media_transport/media_transport_rig.h"
#include "test/support/audio_measure.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"
#include "test/support/wav_file.h"

namespace kiv_test {
namespace {

constexpr int kConnectMs = 60000;
constexpr double kToneSeconds = 2.0;
// Measured from this long after the tone's onset (the 125 ms fade-in and a
// margin), for one second.
constexpr double kSettleSeconds = 0.25;

// The first channel of interleaved samples.
std::vector<int16_t> FirstChannel(const std::vector<int16_t>& samples, int channels) {
  std::vector<int16_t> first;
  for (size_t i = 0; i < samples.size(); i += channels) first.push_back(samples[i]);
  return first;
}

// Waits until the last encoder's first channel holds `seconds` after the
// first sample above `threshold`; that channel from the onset, empty on
// time-out.
std::vector<int16_t> WaitForEncodedTone(const MediaTransportRig& rig, double seconds,
                                        MediaTransportRig::CoderAudio* input) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectMs);
  while (std::chrono::steady_clock::now() < deadline) {
    *input = rig.LastEncoderInput();
    if (input->sample_rate > 0 && input->channels > 0) {
      const std::vector<int16_t> first = FirstChannel(input->samples, input->channels);
      const auto onset = std::find_if(first.begin(), first.end(), [](int16_t s) { return abs(s) > 1000; });
      if (first.end() - onset >= static_cast<long>(seconds * input->sample_rate))
        return std::vector<int16_t>(onset, first.end());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

// Starts the run and publishes; connected once it returns without a fatal
// failure.
void StartAndPublish(MediaTransportRig* rig) {
  ASSERT_TRUE(rig->Start()) << rig->error();
  ASSERT_TRUE(rig->JoinAndPublish()) << rig->error() << "\n" << rig->Diagnosis();
  ASSERT_TRUE(rig->WaitForStandinState(rig->publish_call(), "connected", kConnectMs))
      << rig->Diagnosis();
}

// Leaves and checks that nothing of the run is left.
void LeaveAndStop(MediaTransportRig* rig) {
  ASSERT_TRUE(rig->Leave()) << rig->error() << "\n" << rig->Diagnosis();
  rig->StopAll();
  EXPECT_EQ(std::vector<std::string>(), rig->Leftovers());
}

// `sox -n -r 44100 -c 2 -b 16 -e signed t.raw synth 2 sine 1000`, pushed in
// 10 ms blocks through the external audio source of a published call,
// reaches the encoder's input in every engine mode: the external streams
// and the publish feed mono at the mode's rate, the encoder at its rate and
// channels, each channel at 1000 Hz by `sox stat -freq` (a feed read in the
// wrong layout plays at half or double speed) and past the fade-in at the
// tone's level less the external volume's gain (100: 32613/32768, -0.04 dB;
// 50: 16345/32768, -6.0 dB).
TEST(ExternalPcmEncoderInputTest, APushedToneReachesTheEncoderInputInEveryEngineMode) {
  struct Case {
    const char* engine_mode;
    int engine_rate;  // the external streams' layout, mono
    int encoder_rate, encoder_channels;
    int volume;
    double gain_db;
  };
  const Case cases[] = {
      {"ENGINE_DEFAULT_MODE", 16000, 48000, 1, 100, -0.04},
      {"ENGINE_HIGH_QUALITY_MODE", 48000, 48000, 1, 100, -0.04},
      {"ENGINE_STEREO_HIGH_QUALITY_MODE", 48000, 48000, 2, 100, -0.04},
      {"ENGINE_LOW_QUALITY_MODE", 8000, 48000, 1, 100, -0.04},
      {"ENGINE_HIGH_QUALITY_MODE", 48000, 48000, 1, 50, -6.0},
  };
  ScopedTempDir sounds("kiv_external_pcm_");
  const std::string tone = sounds.File("t.raw");
  RunCommand("sox -n -r 44100 -c 2 -b 16 -e signed " + tone + " synth " +
             std::to_string(kToneSeconds) + " sine 1000 2>&1");
  RunCommand("sox -t raw -r 44100 -e signed -b 16 -c 2 " + tone + " " + sounds.File("t.wav") + " 2>&1");
  const double tone_rms_db = SoxStats(sounds.File("t.wav"))["RMS lev dB"];
  ASSERT_LT(tone_rms_db, 0) << "sox made no tone";
  for (const Case& c : cases) {
    const std::string name = std::string(c.engine_mode) + "_volume" + std::to_string(c.volume);
    SCOPED_TRACE(name);
    MediaTransportRig::Options options;
    options.production_media = true;
    options.record_encoder_input = true;
    options.local_configuration = MeasuredAudioConfiguration();
    options.local_configuration["user_specified_engine_mode"] = c.engine_mode;
    MediaTransportRig rig(options);
    if (!rig.network_ok()) GTEST_SKIP() << "no namespaces here: " << rig.error();
    const std::string missing = rig.MissingTools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    ASSERT_NO_FATAL_FAILURE(StartAndPublish(&rig));
    ASSERT_EQ(0, rig.participant()->Call("source 44100 2"));
    if (c.volume != 100) ASSERT_EQ(0, rig.participant()->Call("volume " + std::to_string(c.volume)));
    ASSERT_EQ(0, rig.participant()->Call("push " + tone));
    // The recorder starts in the engine's layout.
    ASSERT_TRUE(rig.WaitForServiceLog(" audioRawDataRecorder::start success: sampleRate:" +
                                      std::to_string(c.engine_rate) + " channels:1"))
        << rig.Diagnosis();
    MediaTransportRig::CoderAudio input;
    // Room for half a second of underruns in the tone's two seconds.
    const std::vector<int16_t> heard = WaitForEncodedTone(rig, kSettleSeconds + 1.5, &input);
    ASSERT_FALSE(heard.empty()) << "the tone did not reach the encoder\n" << rig.Diagnosis();
    RecordProperty(name + "_encoder_format",
                   std::to_string(input.sample_rate) + "/" + std::to_string(input.channels));
    EXPECT_EQ(c.encoder_rate, input.sample_rate);
    EXPECT_EQ(c.encoder_channels, input.channels);
    // A second of 10 ms blocks from past the fade. A silent block is an
    // underrun: the pushing application fell behind (seen at 140 ms with
    // eight test binaries on six cores), and the stream resumes with what
    // comes late, so it is counted and passed over.
    const size_t onset = input.samples.size() / input.channels - heard.size();
    const size_t block = input.sample_rate / 100;
    std::vector<size_t> blocks;
    int underruns = 0;
    for (size_t b = onset + static_cast<size_t>(kSettleSeconds * input.sample_rate);
         blocks.size() < 100 && b + block <= onset + heard.size(); b += block) {
      const bool silent = std::all_of(heard.begin() + (b - onset), heard.begin() + (b - onset) + block,
                                      [](int16_t s) { return s == 0; });
      if (silent) {
        ++underruns;
      } else {
        blocks.push_back(b);
      }
    }
    RecordProperty(name + "_underrun_blocks", std::to_string(underruns));
    ASSERT_EQ(100u, blocks.size()) << underruns << " blocks of 10 ms were silent";
    for (int channel = 0; channel < input.channels; ++channel) {
      SCOPED_TRACE("channel " + std::to_string(channel));
      WavAudio steady;
      steady.sample_rate = input.sample_rate;
      steady.channels = 1;
      for (size_t b : blocks) {
        for (size_t i = b; i < b + block; ++i) steady.samples.push_back(input.samples[i * input.channels + channel]);
      }
      const std::string wav = sounds.File(name + "_" + std::to_string(channel) + ".wav");
      ASSERT_TRUE(WriteWavFile(wav, steady));
      const double peak_hz = SoxPeakFrequency(wav);
      const double rms_db = SoxStats(wav)["RMS lev dB"];
      RecordProperty(name + "_" + std::to_string(channel) + "_peak_hz", std::to_string(peak_hz));
      RecordProperty(name + "_" + std::to_string(channel) + "_minus_pushed_db",
                     std::to_string(rms_db - tone_rms_db));
      EXPECT_NEAR(1000, peak_hz, 15);
      EXPECT_NEAR(tone_rms_db + c.gain_db, rms_db, 0.5);
    }
    LeaveAndStop(&rig);
  }
}

// The application's own aec/ans/agc switches, from its stored local
// configuration, reach the call's processing module on a fresh start and
// after a second join; an application that gives none runs the call's
// defaults (mobile echo control, gain control, noise suppression, high-pass).
// Read as the call encodes what the application pushes.
TEST(ExternalPcmEncoderInputTest, TheApplicationsOwnSwitchesReachTheProcessingModule) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> configuration;
    const char* switches;
  };
  const Case cases[] = {
      {"no choice", {}, "ec=0 aecm=1 agc=1 ns=1 hpf=1"},
      {"ans and agc off",
       {{"user_specified_ans", "FALSE"}, {"user_specified_agc", "FALSE"}},
       "ec=0 aecm=1 agc=0 ns=0 hpf=1"},
      {"aec off", {{"user_specified_aec", "FALSE"}}, "ec=0 aecm=0 agc=1 ns=1 hpf=1"},
  };
  ScopedTempDir sounds("kiv_external_pcm_");
  const std::string tone = sounds.File("t.raw");
  RunCommand("sox -n -r 48000 -c 1 -b 16 -e signed " + tone + " synth 2 sine 1000 vol 0.5 2>&1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediaTransportRig::Options options;
    options.production_media = true;
    options.record_encoder_input = true;
    options.local_configuration = c.configuration;
    MediaTransportRig rig(options);
    if (!rig.network_ok()) GTEST_SKIP() << "no namespaces here: " << rig.error();
    const std::string missing = rig.MissingTools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    ASSERT_NO_FATAL_FAILURE(StartAndPublish(&rig));
    ASSERT_EQ(0, rig.participant()->Call("source 48000 1"));
    ASSERT_EQ(0, rig.participant()->Call("push " + tone));
    for (int join = 0; join < 2; ++join) {
      SCOPED_TRACE(join == 0 ? "first join" : "second join");
      const size_t made = rig.EncodersMade();
      const size_t encoded = rig.LastEncoderInput().samples.size();
      if (join == 1) {
        ASSERT_TRUE(rig.Leave()) << rig.error() << "\n" << rig.Diagnosis();
        ASSERT_TRUE(rig.JoinAndPublish()) << rig.error() << "\n" << rig.Diagnosis();
      }
      // A second more of this call's audio encoded: by the old encoder, or
      // from its start by a new one (whose recording is empty until its
      // first frame, never measured against the old one's).
      auto second_more = [&] {
        const size_t before = rig.EncodersMade() > made ? 0 : encoded;
        return rig.LastEncoderInput().samples.size() > before + 48000;
      };
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectMs);
      while (!second_more() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ASSERT_TRUE(second_more()) << rig.Diagnosis();
      EXPECT_EQ(c.switches, rig.ProcessingSwitches());
    }
    LeaveAndStop(&rig);
  }
}

// With the dump switch on, the real service's publish recorder writes the
// publish mix to publish_after_resample.pcm (in a /tmp of its own),
// headerless at the rate it logs: whole 10 ms frames as sox and ffprobe read
// them (`sox -t raw -r R -e signed -b 16 -c 1`, `ffprobe -f s16le -ar R
// -ac 1`), the pushed 1 kHz, faded in over its first 125 ms, not clipped.
TEST(ExternalPcmEncoderInputTest, ThePublishDumpHoldsThePushedToneAsSoxAndFfprobeReadIt) {
  constexpr int kRate = 16000;  // the default engine mode's layout
  ScopedTempDir sounds("kiv_external_pcm_");
  const std::string tone = sounds.File("t.raw");
  RunCommand("sox -n -r 44100 -c 2 -b 16 -e signed " + tone + " synth " +
             std::to_string(kToneSeconds) + " sine 1000 2>&1");
  RunCommand("sox -t raw -r 44100 -e signed -b 16 -c 2 " + tone + " " + sounds.File("t.wav") + " 2>&1");
  const double tone_peak_db = SoxStats(sounds.File("t.wav"))["Pk lev dB"];
  MediaTransportRig::Options options;
  options.production_media = true;
  options.record_encoder_input = true;
  options.local_configuration = MeasuredAudioConfiguration();
  options.dump_audio = true;
  MediaTransportRig rig(options);
  if (!rig.network_ok()) GTEST_SKIP() << "no namespaces here: " << rig.error();
  const std::string missing = rig.MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ASSERT_NO_FATAL_FAILURE(StartAndPublish(&rig));
  ASSERT_EQ(0, rig.participant()->Call("source 44100 2"));
  ASSERT_EQ(0, rig.participant()->Call("push " + tone));
  ASSERT_TRUE(rig.WaitForServiceLog("DUMP::publish_after_resample.pcm is stored in /tmp/"))
      << rig.Diagnosis();
  ASSERT_TRUE(rig.WaitForServiceLog(" audioRawDataRecorder::start success: sampleRate:" +
                                    std::to_string(kRate) + " channels:1"))
      << rig.Diagnosis();
  ASSERT_FALSE(rig.participant()->WaitForEventPrefix("pushed:", 1, kConnectMs).empty());
  MediaTransportRig::CoderAudio input;
  ASSERT_FALSE(WaitForEncodedTone(rig, kToneSeconds - 0.1, &input).empty()) << rig.Diagnosis();
  const std::string live_dump = rig.dump_dir() + "/publish_after_resample.pcm";
  // What the service had written: the tools read this copy, as it goes on.
  const std::string dump = sounds.File("publish_after_resample.pcm");
  // Read once it holds the whole tone (the dump is written as the pump reads).
  std::vector<int16_t> samples;
  size_t onset = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectMs);
  for (;;) {
    const std::string bytes = ScopedTempDir::ReadFile(live_dump);
    std::ofstream(dump, std::ios::binary) << bytes;
    samples = RawSamples(bytes);
    onset = std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }) -
            samples.begin();
    if (onset + static_cast<size_t>(kToneSeconds * kRate) < samples.size() ||
        std::chrono::steady_clock::now() > deadline)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_LT(onset + static_cast<size_t>(kToneSeconds * kRate), samples.size()) << "no whole tone in the dump";
  EXPECT_EQ(0u, samples.size() % (kRate / 100)) << "whole 10 ms frames";
  const std::string raw = "sox -t raw -r " + std::to_string(kRate) + " -e signed -b 16 -c 1 " + dump;
  const std::string at = std::to_string(static_cast<double>(onset) / kRate);
  RunCommand(raw + " " + sounds.File("head.wav") + " trim " + at + " 0.125 2>&1");
  RunCommand(raw + " " + sounds.File("body.wav") + " trim " + at + " 1.25 2>&1");
  RunCommand("sox " + sounds.File("body.wav") + " " + sounds.File("steady.wav") + " trim 0.25 2>&1");
  std::map<std::string, double> head = SoxStats(sounds.File("head.wav"));
  std::map<std::string, double> steady = SoxStats(sounds.File("steady.wav"));
  const std::string duration = RunCommand("ffprobe -v error -f s16le -ar " + std::to_string(kRate) +
                                          " -ac 1 -show_entries format=duration -of csv=p=0 " + dump +
                                          " 2>&1");
  EXPECT_NEAR(static_cast<double>(samples.size()) / kRate, atof(duration.c_str()), 1e-3) << duration;
  EXPECT_NEAR(1000, SoxPeakFrequency(sounds.File("steady.wav")), 15);
  // Scale 100 takes the tone to 32613/32768 of it (-0.04 dB): not clipped.
  EXPECT_NEAR(tone_peak_db + 20 * log10(32613.0 / 32768), steady["Pk lev dB"], 0.2);
  EXPECT_LT(head["RMS lev dB"], steady["RMS lev dB"] - 3) << "the fade-in";
  LeaveAndStop(&rig);
}

// Where each burst of 1 kHz starts in `samples`: the first sample above 100
// after at least 100 ms below it (an underrun's silent block is shorter) or
// from the start (an encoder made just before the first push).
std::vector<size_t> BurstOnsets(const std::vector<int16_t>& samples, int rate) {
  std::vector<size_t> onsets;
  size_t quiet = static_cast<size_t>(rate / 10);
  for (size_t i = 0; i < samples.size(); ++i) {
    if (abs(samples[i]) <= 100) {
      ++quiet;
      continue;
    }
    if (quiet >= static_cast<size_t>(rate / 10)) onsets.push_back(i);
    quiet = 0;
  }
  return onsets;
}

// A pushed stream fades in once, over the first 125 ms it ever stores: the
// bursts of a 1 kHz tone (300 ms on, 300 ms off, twice) that are the
// stream's first sound reach the encoder from far down (each 10 ms block of
// the first 50 ms at least 6 dB below the tone), climbing to it (whole within
// 0.5 dB from 130 ms on); the second burst, and both pushed again after the
// source ran dry, come whole from their second block. This is the ramp an
// application's first word gets when its source starts with it: the call
// acceptance's first burst came so (from 6 dB down on the wire, about 1 dB
// more each 10 ms), until its calls pushed silence first.
TEST(ExternalPcmEncoderInputTest, APushedStreamFadesInOnceOverItsFirst125Ms) {
  constexpr int kPushRate = 48000;
  constexpr double kAmplitude = 8000;
  std::vector<int16_t> bursts(kPushRate * 12 / 10);
  for (size_t i = 0; i < bursts.size(); ++i) {
    if (i % (kPushRate * 6 / 10) < kPushRate * 3 / 10)
      bursts[i] = static_cast<int16_t>(lround(kAmplitude * sin(2 * M_PI * 1000.0 * i / kPushRate)));
  }
  ScopedTempDir sounds("kiv_external_pcm_");
  const std::string raw = sounds.Write(
      "bursts.raw", std::string(reinterpret_cast<const char*>(bursts.data()), bursts.size() * 2));
  MediaTransportRig::Options options;
  options.production_media = true;
  options.record_encoder_input = true;
  options.local_configuration = MeasuredAudioConfiguration();
  MediaTransportRig rig(options);
  if (!rig.network_ok()) GTEST_SKIP() << "no namespaces here: " << rig.error();
  const std::string missing = rig.MissingTools();
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
  ASSERT_NO_FATAL_FAILURE(StartAndPublish(&rig));
  ASSERT_EQ(0, rig.participant()->Call("source 48000 1"));
  for (size_t push = 1; push <= 2; ++push) {
    ASSERT_EQ(0, rig.participant()->Call("push " + raw));
    ASSERT_FALSE(rig.participant()->WaitForEventPrefix("pushed:", push, kConnectMs).empty());
  }
  // The four bursts, each with its 300 ms, at the encoder's input.
  MediaTransportRig::CoderAudio input;
  std::vector<int16_t> first;
  std::vector<size_t> onsets;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectMs);
  for (;;) {
    input = rig.LastEncoderInput();
    if (input.sample_rate > 0 && input.channels > 0) {
      first = FirstChannel(input.samples, input.channels);
      onsets = BurstOnsets(first, input.sample_rate);
    }
    if ((onsets.size() >= 4 && onsets[3] + input.sample_rate * 3 / 10 <= first.size()) ||
        std::chrono::steady_clock::now() > deadline)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(4u, onsets.size()) << "the bursts did not reach the encoder\n" << rig.Diagnosis();
  ASSERT_LE(onsets[3] + input.sample_rate * 3 / 10, first.size()) << rig.Diagnosis();
  // Each 10 ms block of each burst against the tone as the stream's volume
  // (100) leaves it; a silent block is an underrun, passed over.
  const size_t block = input.sample_rate / 100;
  const double tone_db = 20 * log10(kAmplitude / sqrt(2.0) * 32613 / 32768);
  for (size_t b = 0; b < onsets.size(); ++b) {
    SCOPED_TRACE("burst " + std::to_string(b + 1));
    std::string levels;
    std::vector<double> db;
    for (size_t k = 0; k < 29; ++k) {
      const int16_t* at = &first[onsets[b] + k * block];
      const double rms = Rms(at, block);
      db.push_back(rms > 0 ? 20 * log10(rms) - tone_db : -100);
      char figure[16];
      snprintf(figure, sizeof(figure), " %.1f", db.back());
      levels += figure;
    }
    RecordProperty("burst" + std::to_string(b + 1) + "_block_db", levels);
    for (size_t k = 0; k < db.size(); ++k) {
      if (db[k] == -100) continue;
      if (b == 0 && k < 5) {
        EXPECT_LE(db[k], -6.0) << "block " << k << " of the fade-in:" << levels;
      } else if (b > 0 ? k >= 1 : k >= 13) {
        EXPECT_NEAR(0.0, db[k], 0.5) << "block " << k << ":" << levels;
      }
    }
  }
  LeaveAndStop(&rig);
}

// A mono WAV at the send codec's rate (the encoder runs at 48 kHz in both
// modes) played as the microphone, not mixed with it: from the file's first
// frame on, the encoder's input is the file's data chunk, byte for byte
// (`cmp`).
TEST(ExternalPcmEncoderInputTest, AMicrophoneFileReachesTheEncoderInputUnchanged) {
  struct Case {
    const char* engine_mode;
    int rate;
  };
  const Case cases[] = {{"ENGINE_DEFAULT_MODE", 48000}, {"ENGINE_HIGH_QUALITY_MODE", 48000}};
  ScopedTempDir sounds("kiv_external_pcm_");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine_mode);
    const std::string wav = sounds.File(std::string(c.engine_mode) + ".wav");
    RunCommand("sox -n -r " + std::to_string(c.rate) + " -c 1 -b 16 -e signed " + wav +
               " synth 1 sine 700 vol 0.4 2>&1");
    const std::string data = sounds.File(std::string(c.engine_mode) + ".data.raw");
    RunCommand("sox " + wav + " -t raw " + data + " 2>&1");
    WavAudio file;
    ASSERT_TRUE(ReadWavFile(wav, &file));
    ASSERT_EQ(static_cast<size_t>(c.rate), file.samples.size());
    MediaTransportRig::Options options;
    options.production_media = true;
    options.record_encoder_input = true;
    options.test_audio_microphone = wav;
    options.local_configuration["user_specified_engine_mode"] = c.engine_mode;
    MediaTransportRig rig(options);
    if (!rig.network_ok()) GTEST_SKIP() << "no namespaces here: " << rig.error();
    const std::string missing = rig.MissingTools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    ASSERT_NO_FATAL_FAILURE(StartAndPublish(&rig));
    // The file's first frame, then the whole file after it.
    const auto first_frame_end = file.samples.cbegin() + c.rate / 100;
    MediaTransportRig::CoderAudio input;
    std::vector<int16_t>::const_iterator start;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectMs);
    bool whole = false;
    while (!whole && std::chrono::steady_clock::now() < deadline) {
      input = rig.LastEncoderInput();
      start = std::search(input.samples.cbegin(), input.samples.cend(), file.samples.cbegin(),
                          first_frame_end);
      whole = start != input.samples.cend() &&
              input.samples.cend() - start >= static_cast<long>(file.samples.size());
      if (!whole) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(whole) << "the file's first frame and the rest did not reach the encoder\n"
                       << rig.Diagnosis();
    ASSERT_EQ(c.rate, input.sample_rate);
    ASSERT_EQ(1, input.channels);
    const std::string heard_raw = sounds.File(std::string(c.engine_mode) + ".heard.raw");
    {
      std::ofstream out(heard_raw, std::ios::binary);
      out.write(reinterpret_cast<const char*>(&*start), file.samples.size() * sizeof(int16_t));
    }
    EXPECT_EQ("", RunCommand("cmp " + data + " " + heard_raw + " 2>&1"));
    LeaveAndStop(&rig);
  }
}

}  // namespace
}  // namespace kiv_test
