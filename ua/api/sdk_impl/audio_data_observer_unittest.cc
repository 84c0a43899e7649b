#include "ua/api/sdk_impl/audio_data_observer.h"

#include <math.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_lines.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "test/support/wav_file.h"
#include "ua/test/avsync_verifier/avsync_verifier.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Keeps every block and every volume report it is given.
class TapRecorder : public AudioObserver {
 public:
  struct Block {
    int type;
    std::vector<int16_t> samples;
    int64_t samples_per_channel, bytes_per_sample, channels, sample_rate;
    int32_t extra;
  };

  void OnAudioData(int type, const int16_t* samples, int64_t samples_per_channel,
                   int64_t bytes_per_sample, int64_t channels, int64_t sample_rate,
                   int32_t extra) override {
    std::lock_guard<std::mutex> hold(mutex_);
    blocks.push_back(Block{type,
                           std::vector<int16_t>(samples, samples + samples_per_channel * channels),
                           samples_per_channel, bytes_per_sample, channels, sample_rate, extra});
  }
  void OnAudioVolume(int type, const std::vector<AudioVolumeInfo>& volumes) override {
    EXPECT_EQ(3, type);
    reports_.Add(volumes);
  }
  // The reports once `count` have arrived (the volume thread makes them).
  std::vector<std::vector<AudioVolumeInfo>> WaitForReports(size_t count) {
    EXPECT_TRUE(reports_.WaitForSize(count, std::chrono::seconds(10)));
    return reports_.All();
  }

  std::vector<Block> blocks;

 private:
  std::mutex mutex_;  // guards blocks
  kiv_test::Recorded<std::vector<AudioVolumeInfo>> reports_;
};

// `frames` frames of a sine of `hz` at `rate`, the same in every channel
// but scaled by `channel_gain[c]`, starting at frame `first`.
std::vector<int16_t> Sine(int hz, int rate, size_t frames, size_t first, size_t channels,
                          const std::vector<double>& channel_gain) {
  std::vector<int16_t> out(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    const double v = 10000.0 * sin(2 * kPi * hz * static_cast<double>(first + i) / rate);
    for (size_t c = 0; c < channels; ++c) {
      out[i * channels + c] = static_cast<int16_t>(lrint(v * channel_gain[c]));
    }
  }
  return out;
}

TEST(AudioDataObserverTest, RefusesFormatsItCannotDeliver) {
  struct Case {
    AudioDataConfig config;
    int expected;
  } cases[] = {
      {{16000, 3, 16}, -1}, {{16000, 0, 16}, -1}, {{12000, 1, 16}, -2},
      {{96000, 2, 16}, -2}, {{16000, 1, 16}, 0},  {{11025, 2, 16}, 0},
  };
  for (const Case& c : cases) {
    AudioDataObserver tap(1);
    EXPECT_EQ(c.expected, tap.SetAudioConfig(c.config))
        << c.config.sample_rate << " Hz " << c.config.channels << " ch";
  }
  // A refusal keeps the format set before: 16 kHz mono still passes unchanged.
  AudioDataObserver tap(1);
  TapRecorder recorder;
  ASSERT_EQ(0, tap.SetAudioConfig({16000, 1, 16}));
  ASSERT_EQ(-1, tap.SetAudioConfig({48000, 3, 16}));
  ASSERT_EQ(0, tap.RegistAudioObserver(&recorder));
  const std::vector<int16_t> block = Sine(440, 16000, 160, 0, 1, {1.0});
  tap.OnRenderData(block.data(), 160, 2, 1, 16000);
  ASSERT_EQ(1u, recorder.blocks.size());
  EXPECT_EQ(block, recorder.blocks[0].samples);
  EXPECT_EQ(16000, recorder.blocks[0].extra);
}

TEST(AudioDataObserverTest, RegistrationRules) {
  AudioDataObserver tap(257);
  TapRecorder first, second;
  EXPECT_EQ(-1, tap.RegistAudioObserver(nullptr));
  EXPECT_EQ(0, tap.RegistAudioObserver(&first));
  EXPECT_EQ(-2, tap.RegistAudioObserver(&second));
  EXPECT_EQ(-1, tap.UnRegistAudioVolumeObserver());
  EXPECT_EQ(-1, tap.RegistVolumeObserver(nullptr));
  const std::vector<int16_t> block(480, 100);
  tap.SetAudioConfig({48000, 1, 16});
  tap.OnRenderData(block.data(), 480, 2, 1, 48000);
  tap.OnRenderData(block.data(), 0, 2, 1, 48000);  // empty blocks are not handed on
  EXPECT_EQ(1u, first.blocks.size());
  EXPECT_EQ(257, first.blocks[0].type);
  EXPECT_TRUE(second.blocks.empty());
  EXPECT_EQ(0, tap.UnRegistAudioObserver());
  tap.OnRenderData(block.data(), 480, 2, 1, 48000);
  EXPECT_EQ(1u, first.blocks.size());
}

// Runs `on_data` and `on_volume` for each call it gets.
class CallbackObserver : public AudioObserver {
 public:
  std::function<void()> on_data = [] {};
  std::function<void()> on_volume = [] {};
  void OnAudioData(int, const int16_t*, int64_t, int64_t, int64_t, int64_t, int32_t) override {
    on_data();
  }
  void OnAudioVolume(int, const std::vector<AudioVolumeInfo>&) override { on_volume(); }
};

// The application's observers run with no lock held: one may reconfigure or
// unregister the tap it is called from, and a thread that reconfigures the
// tap is not held up by an observer that takes its time.
TEST(AudioDataObserverTest, ObserversRunWithoutTheTapsLock) {
  const std::vector<int16_t> block(480, 100);
  {
    AudioDataObserver tap(257);
    tap.SetAudioConfig({16000, 1, 16});
    int calls = 0;
    CallbackObserver observer;
    observer.on_data = [&] {
      ++calls;
      EXPECT_EQ(0, tap.SetAudioConfig({48000, 1, 16}));
      EXPECT_EQ(0, tap.UnRegistAudioObserver());
    };
    ASSERT_EQ(0, tap.RegistAudioObserver(&observer));
    tap.OnRenderData(block.data(), 480, 2, 1, 48000);
    tap.OnRenderData(block.data(), 480, 2, 1, 48000);
    EXPECT_EQ(1, calls);
  }
  {
    AudioDataObserver tap(1);
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    bool returned = false;
    CallbackObserver observer;
    observer.on_data = [&] {
      entered.set_value();
      released.wait();
      returned = true;
    };
    ASSERT_EQ(0, tap.RegistAudioObserver(&observer));
    std::thread audio([&] { tap.OnCaptureData(block.data(), 480, 2, 1, 48000); });
    entered.get_future().wait();
    // The observer is still inside its call.
    EXPECT_EQ(0, tap.SetAudioConfig({32000, 2, 16}));
    tap.SetVolumeCallbackIntervalMs(20, 3, 0);
    release.set_value();
    // Unregistering returns only after the running call has returned.
    EXPECT_EQ(0, tap.UnRegistAudioObserver());
    EXPECT_TRUE(returned);
    audio.join();
  }
  {
    AudioDataObserver tap(3);
    kiv_test::Recorded<int> reports;
    CallbackObserver observer;
    observer.on_volume = [&] {
      tap.SetVolumeCallbackIntervalMs(10, 3, 1);
      tap.OnVolumeData(1000, 5, true);
      reports.Add(1);
    };
    ASSERT_EQ(0, tap.RegistVolumeObserver(&observer));
    EXPECT_TRUE(reports.WaitForSize(2, std::chrono::seconds(10)));
    EXPECT_EQ(0, tap.UnRegistAudioVolumeObserver());
  }
}

// 48 kHz mono blocks of 480 samples become 160 stereo frames at 16 kHz that
// follow the input tone, left equal to right.
TEST(AudioDataObserverTest, ConvertsRateAndLayout) {
  AudioDataObserver tap(1);
  TapRecorder recorder;
  ASSERT_EQ(0, tap.SetAudioConfig({16000, 2, 16}));
  ASSERT_EQ(0, tap.RegistAudioObserver(&recorder));
  for (size_t block = 0; block < 5; ++block) {
    const std::vector<int16_t> in = Sine(1000, 48000, 480, block * 480, 1, {1.0});
    tap.OnRenderData(in.data(), 480, 2, 1, 48000);
  }
  ASSERT_EQ(5u, recorder.blocks.size());
  for (const TapRecorder::Block& b : recorder.blocks) {
    EXPECT_EQ(160, b.samples_per_channel);
    EXPECT_EQ(2, b.channels);
    EXPECT_EQ(16000, b.sample_rate);
    EXPECT_EQ(2, b.bytes_per_sample);
    EXPECT_EQ(160, b.extra);
    ASSERT_EQ(320u, b.samples.size());
  }
  for (size_t block = 1; block < 5; ++block) {
    const std::vector<int16_t>& out = recorder.blocks[block].samples;
    for (size_t n = 0; n < 160; ++n) EXPECT_EQ(out[2 * n], out[2 * n + 1]);
  }
  // The resampler's delay is fixed and shorter than its 32-tap kernel: at
  // the best whole delay every output sample is on the tone.
  double best = 1e9;
  for (int delay = 0; delay <= 32; ++delay) {
    double worst = 0;
    for (size_t block = 1; block < 5; ++block) {
      const std::vector<int16_t>& out = recorder.blocks[block].samples;
      for (size_t n = 0; n < 160; ++n) {
        const double input_time = static_cast<double>(3 * (block * 160 + n)) - delay;
        const double expected = 10000.0 * sin(2 * kPi * 1000.0 * input_time / 48000.0);
        worst = std::max(worst, fabs(out[2 * n] - expected));
      }
    }
    best = std::min(best, worst);
  }
  EXPECT_LT(best, 50.0) << "the 1 kHz tone is not carried through";
}

TEST(AudioDataObserverTest, MixesStereoDownAndFiltersWhatTheLowerRateCannotCarry) {
  struct Case {
    const char* name;
    int hz;
    std::vector<double> gains;
    double max_rms;
    double min_rms;
  } cases[] = {
      {"equal channels keep the tone", 1000, {1.0, 1.0}, 7200, 6900},
      {"opposite channels cancel", 1000, {1.0, -1.0}, 50, 0},
      {"12 kHz does not alias into 16 kHz output", 12000, {1.0, 1.0}, 100, 0},
  };
  for (const Case& c : cases) {
    AudioDataObserver tap(1);
    TapRecorder recorder;
    ASSERT_EQ(0, tap.SetAudioConfig({16000, 1, 16}));
    ASSERT_EQ(0, tap.RegistAudioObserver(&recorder));
    for (size_t block = 0; block < 4; ++block) {
      const std::vector<int16_t> in = Sine(c.hz, 48000, 480, block * 480, 2, c.gains);
      tap.OnRenderData(in.data(), 480, 4, 2, 48000);
    }
    ASSERT_EQ(4u, recorder.blocks.size()) << c.name;
    double energy = 0;
    for (size_t block = 1; block < 4; ++block) {
      ASSERT_EQ(1, recorder.blocks[block].channels) << c.name;
      EXPECT_EQ(2, recorder.blocks[block].bytes_per_sample) << c.name;
      for (int16_t s : recorder.blocks[block].samples) energy += static_cast<double>(s) * s;
    }
    const double rms = sqrt(energy / (3 * 160));
    EXPECT_LE(rms, c.max_rms) << c.name;
    EXPECT_GE(rms, c.min_rms) << c.name;
  }
}

// A block of another channel count and the same rate is only mixed down:
// each frame's mean rounded down, as the shared remix of two and four
// channels shifts the sum; three channels, which it leaves alone, are
// averaged the same way.
TEST(AudioDataObserverTest, MixesDownToTheFramesMeanRoundedDown) {
  struct Case {
    size_t channels;
    std::vector<int16_t> frame;
    int16_t mono;
  } cases[] = {
      {2, {-3, 0}, -2}, {2, {-1, -2}, -2}, {2, {3, 0}, 1},   {2, {-32768, -32768}, -32768},
      {4, {-1, 0, 0, 0}, -1}, {4, {5, 1, 1, 0}, 1}, {3, {-1, 0, 0}, -1}, {3, {4, 1, 0}, 1},
  };
  for (const Case& c : cases) {
    AudioDataObserver tap(1);
    TapRecorder recorder;
    ASSERT_EQ(0, tap.SetAudioConfig({16000, 1, 16}));
    ASSERT_EQ(0, tap.RegistAudioObserver(&recorder));
    std::vector<int16_t> in;
    for (size_t i = 0; i < 160; ++i) in.insert(in.end(), c.frame.begin(), c.frame.end());
    tap.OnRenderData(in.data(), 160, 2 * c.channels, c.channels, 16000);
    ASSERT_EQ(1u, recorder.blocks.size());
    ASSERT_EQ(160u, recorder.blocks[0].samples.size());
    for (int16_t s : recorder.blocks[0].samples) {
      ASSERT_EQ(c.mono, s) << c.channels << " channels, first " << c.frame[0];
    }
  }
}

// Blocks the tap cannot convert are dropped, with one line for a run of
// them: larger than its buffers, or not 10 ms (the resampler takes only
// 10 ms blocks and stops the process on others); a block in the asked
// format passes whatever its length.
TEST(AudioDataObserverTest, DropsBlocksItCannotConvert) {
  AudioDataObserver tap(1);
  TapRecorder recorder;
  ASSERT_EQ(0, tap.SetAudioConfig({16000, 1, 16}));
  ASSERT_EQ(0, tap.RegistAudioObserver(&recorder));
  const std::vector<int16_t> huge(4000 * 2, 1);
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  tap.OnRenderData(huge.data(), 4000, 4, 2, 48000);
  tap.OnRenderData(huge.data(), 960, 2, 1, 48000);
  tap.OnRenderData(huge.data(), 479, 2, 1, 48000);
  EXPECT_TRUE(recorder.blocks.empty());
  EXPECT_EQ(1, log.Count("samples dropped")) << "one line for the burst";
  tap.OnRenderData(huge.data(), 480, 2, 1, 48000);
  tap.OnRenderData(huge.data(), 320, 2, 1, 16000);
  ASSERT_EQ(2u, recorder.blocks.size());
  EXPECT_EQ(320, recorder.blocks[1].samples_per_channel);
}

TEST(AudioDataObserverTest, MapsLevelsThroughTheLoudnessTable) {
  struct Case {
    int level;
    int mapped;
  } cases[] = {{0, 0},         {127, 0},        {128, 57},       {15 << 7, 159},
               {100 << 7, 241}, {191 << 7, 254}, {211 << 7, 254}, {212 << 7, 255},
               {32767, 255},   {-5, 0},         {1 << 20, 255}};
  for (const Case& c : cases) EXPECT_EQ(c.mapped, AudioDataObserver::MapLevel(c.level)) << c.level;
}

TEST(AudioDataObserverTest, VolumeReportsSmoothAndEndAfterTenReports) {
  struct Case {
    const char* name;
    int smooth;
    int report_vad;
    // Volume and speech counter of the first non-empty report.
    int volume;
    int speech_counter;
  } cases[] = {
      // 255 then 0: 0 * 0.7 + 255 * 0.3.
      {"smooth 3", 3, 1, 76, 149},
      {"smooth 0 follows the last level", 0, 1, 0, 0},
      {"without vad the counter stays 0", 3, 0, 76, 0},
  };
  for (const Case& c : cases) {
    AudioDataObserver tap(3);
    TapRecorder recorder;
    tap.SetVolumeCallbackIntervalMs(5, c.smooth, c.report_vad);  // raised to 10 ms
    ASSERT_EQ(0, tap.RegistVolumeObserver(&recorder));
    ASSERT_EQ(-2, tap.RegistVolumeObserver(&recorder));
    tap.OnVolumeData(32767, 7, true);
    tap.OnVolumeData(0, 7, false);
    // Reports before the levels arrived are empty (one may show the first
    // level alone); from the second level on: 10 with the entry, one
    // all-zero, then empty again.
    auto after_second_level = [&](const std::vector<AudioVolumeInfo>& r) {
      return r.size() == 1 && r[0].volume == c.volume && r[0].remaining_reports == 10;
    };
    std::vector<std::vector<AudioVolumeInfo>> reports;
    size_t first = 0;
    for (size_t wanted = 1;; ++wanted) {
      reports = recorder.WaitForReports(wanted);
      if (reports.size() < wanted) break;
      while (first < reports.size() && !after_second_level(reports[first])) ++first;
      if (first < reports.size() && reports.size() >= first + 13) break;
    }
    ASSERT_GE(reports.size(), first + 13) << c.name;
    for (size_t i = 0; i < 10; ++i) {
      const std::vector<AudioVolumeInfo>& r = reports[first + i];
      ASSERT_EQ(1u, r.size()) << c.name << " report " << i;
      EXPECT_EQ(7u, r[0].id) << c.name;
      EXPECT_EQ(c.volume, r[0].volume) << c.name;
      EXPECT_EQ(c.speech_counter, r[0].speech_counter) << c.name;
      EXPECT_EQ(static_cast<int>(10 - i), r[0].remaining_reports) << c.name;
    }
    ASSERT_EQ(1u, reports[first + 10].size()) << c.name;
    EXPECT_EQ(0u, reports[first + 10][0].id) << c.name;
    EXPECT_EQ(0, reports[first + 10][0].volume) << c.name;
    EXPECT_TRUE(reports[first + 11].empty()) << c.name;
    EXPECT_TRUE(reports[first + 12].empty()) << c.name;
    EXPECT_EQ(0, tap.UnRegistAudioVolumeObserver()) << c.name;
    EXPECT_EQ(-1, tap.UnRegistAudioVolumeObserver()) << c.name;
  }
}

TEST(AudioDataObserverTest, VolumeListIsSortedBySpeechOnlyWithVad) {
  for (int report_vad : {0, 1}) {
    AudioDataObserver tap(3);
    TapRecorder recorder;
    tap.SetVolumeCallbackIntervalMs(10, 3, report_vad);
    ASSERT_EQ(0, tap.RegistVolumeObserver(&recorder));
    tap.OnVolumeData(1000, 1, false);
    tap.OnVolumeData(1000, 2, true);
    std::vector<std::vector<AudioVolumeInfo>> reports;
    size_t wanted = 1;
    do {
      reports = recorder.WaitForReports(wanted++);
    } while (reports.back().size() < 2 && reports.size() < 1000);
    const std::vector<AudioVolumeInfo>& r = reports.back();
    ASSERT_EQ(2u, r.size());
    const uint32_t expected_first = report_vad ? 2u : 1u;
    EXPECT_EQ(expected_first, r[0].id) << "report_vad " << report_vad;
    tap.UnRegistAudioVolumeObserver();
  }
}

}  // namespace

namespace {

// The verifier step of the played-out mix: a tone mark is reported with the
// time of its last block when the next, different frequency appears.
TEST(AudioDataObserverTest, ReportsEndedToneMarksWhileTheVerifierIsOn) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(1000);
  AudioDataObserver played(1), other(0);
  std::vector<std::pair<int32_t, int64_t>> reports;
  for (AudioDataObserver* tap : {&played, &other}) {
    tap->SetToneMarkReportForTesting(
        [&reports](int32_t frequency, int64_t time_ms) { reports.push_back({frequency, time_ms}); });
  }
  std::vector<int16_t> stereo(960);
  int64_t n = 0;
  auto feed = [&](double frequency, int blocks, bool verifier_on) {
    webrtc::KivGlobalConfig::enable_avsync_verifier_ = verifier_on;
    for (int b = 0; b < blocks; ++b) {
      for (size_t i = 0; i < 480; ++i, ++n) {
        // The first channel carries the tone; the second must not count.
        stereo[2 * i] = static_cast<int16_t>(8000 * sin(2 * M_PI * frequency * n / 48000));
        stereo[2 * i + 1] = static_cast<int16_t>((n * 7919) % 2000 - 1000);
      }
      played.OnRenderData(stereo.data(), 480, 4, 2, 48000);
      other.OnRenderData(stereo.data(), 480, 4, 2, 48000);
      clock.AdvanceTimeMillis(10);
    }
  };
  feed(300, 5, false);
  EXPECT_TRUE(reports.empty());
  feed(300, 5, true);   // the first frequency: nothing to report yet
  feed(350, 3, true);   // 300 Hz ended at its last block (1090)
  feed(210, 1, true);   // 350 Hz ended at 1120
  webrtc::KivGlobalConfig::enable_avsync_verifier_ = false;
  const std::vector<std::pair<int32_t, int64_t>> expected = {{300, 1090}, {350, 1120}};
  EXPECT_EQ(expected, reports);
}

}  // namespace

namespace {

// Twenty 200 ms marks: raw I420 frames of each pair's colour every 40 ms and
// the matching sox-made tones through the played-out mix's tap, the audio
// 120 ms late. Each ended pair logs the lag: 120 within one 10 ms block and
// one frame interval.
TEST(AudioDataObserverTest, TheVerifierLogsTheInsertedLagOfEveryPair) {
  kiv_test::ScopedTempDir dir;
  std::vector<int16_t> tones;
  for (int n = 0; n < AvsyncVerifier::kPairs; ++n) {
    const std::string path = dir.File("tone" + std::to_string(n) + ".wav");
    kiv_test::RunTool({"sox", "-n", "-r", "48000", "-b", "16", "-c", "1", path, "synth", "0.2",
                       "sine", std::to_string(210 + 10 * n)});
    kiv_test::WavAudio audio;
    ASSERT_TRUE(kiv_test::ReadWavFile(path, &audio));
    ASSERT_EQ(9600u, audio.samples.size());
    tones.insert(tones.end(), audio.samples.begin(), audio.samples.end());
  }
  rtc::ScopedFakeClock clock;
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  AvsyncVerifier verifier;
  AudioDataObserver played(1);
  played.SetToneMarkReportForTesting([&verifier](int32_t frequency, int64_t time_ms) {
    verifier.OnBaseFrequencyTracked(frequency, time_ms);
  });
  webrtc::KivGlobalConfig::enable_avsync_verifier_ = true;
  // The render proxy's side: a report when a frame's mark differs from the last.
  int32_t last_code = -1;
  int64_t last_frame_ms = 0;
  std::vector<uint8_t> frame(64 * 48 * 3 / 2);
  constexpr int64_t kAudioDelayMs = 120;
  const int64_t blocks = static_cast<int64_t>(tones.size() / 480);
  for (int64_t t = 0; t < kAudioDelayMs + blocks * 10; t += 10) {
    clock.AdvanceTimeMillis(t == 0 ? 1 : 10);
    const int64_t now = t;
    if (now % 40 == 0 && now < 200 * AvsyncVerifier::kPairs) {
      const int n = static_cast<int>(now / 200);
      std::fill(frame.begin(), frame.begin() + 64 * 48, static_cast<uint8_t>(50 * (n / 4 + 1)));
      std::fill(frame.begin() + 64 * 48, frame.begin() + 64 * 48 * 5 / 4,
                static_cast<uint8_t>((n & 2) ? 128 : 0));
      std::fill(frame.begin() + 64 * 48 * 5 / 4, frame.end(),
                static_cast<uint8_t>((n & 1) ? 128 : 0));
      const int32_t code = YuvColorCode(frame.data(), 64, frame.data() + 64 * 48, 32,
                                        frame.data() + 64 * 48 * 5 / 4, 32);
      if (last_code != -1 && code != last_code) verifier.OnYuvColorPicked(last_code, last_frame_ms);
      last_code = code;
      last_frame_ms = rtc::TimeMillis();
    }
    if (now >= kAudioDelayMs) {
      const int64_t block = (now - kAudioDelayMs) / 10;
      played.OnRenderData(&tones[static_cast<size_t>(block) * 480], 480, 2, 1, 48000);
    }
  }
  webrtc::KivGlobalConfig::enable_avsync_verifier_ = false;
  int pairs = 0;
  for (const std::string& line : log.lines()) {
    const size_t at = line.find("OnBaseFrequencyTracked offset ");
    if (at == std::string::npos) continue;
    ++pairs;
    const int offset = std::stoi(line.substr(at + 30));
    EXPECT_LE(std::abs(offset - 120), 10 + 40) << line;
  }
  // The last pair never ends on either side.
  EXPECT_EQ(AvsyncVerifier::kPairs - 1, pairs);
}

}  // namespace
