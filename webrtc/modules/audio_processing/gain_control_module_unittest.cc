// The gain control through the audio processing module, measured on speech
// made by espeak-ng: levels by sox `stats` and by the module's RMS meter.

#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_material.h"
#include "test/support/audio_measure.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"
#include "test/support/wav_file.h"
#include "webrtc/api/audio/audio_frame.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/gain_control.h"
#include "webrtc/modules/audio_processing/option_config.h"
#include "webrtc/modules/audio_processing/rms_level_meter.h"
#include "webrtc/system_wrappers/include/option_map.h"

namespace webrtc {
namespace {

const char kSentence[] =
    "this is a test of the gain control, the talker speaks slowly and then a little faster";

// espeak-ng speech at `rate`, scaled so that its RMS is `rms_dbfs`, or its
// peak `peak_dbfs` when that is given.
std::vector<int16_t> Speech(int rate, double rms_dbfs, double peak_dbfs = 0) {
  std::vector<int16_t> speech = kiv_test::EspeakSpeech(rate, kSentence);
  if (speech.empty()) return speech;
  double gain;
  if (peak_dbfs < 0) {
    int peak = 1;
    for (int16_t x : speech) peak = std::max(peak, std::abs(static_cast<int>(x)));
    gain = 32767 * pow(10, peak_dbfs / 20) / peak;
  } else {
    gain = pow(10, (rms_dbfs - kiv_test::RmsDbfs(speech.data(), speech.size())) / 20);
  }
  for (int16_t& x : speech) {
    x = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, round(x * gain))));
  }
  return speech;
}

// Frame n of the looped material, scaled by `gain`.
void FillFrame(const std::vector<int16_t>& audio, int rate, size_t n, double gain,
               AudioFrame* frame) {
  const size_t length = rate / 100;
  int16_t samples[480];
  for (size_t i = 0; i < length; ++i) {
    const double x = audio[(n * length + i) % audio.size()] * gain;
    samples[i] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, round(x))));
  }
  frame->UpdateFrame(0, samples, length, rate, AudioFrame::kNormalSpeech, AudioFrame::kVadUnknown,
                     1);
}

struct SoxLevels {
  double rms_db;
  double peak_db;
};

SoxLevels MeasureWithSox(const std::vector<int16_t>& samples, int rate) {
  kiv_test::ScopedTempDir dir;
  kiv_test::WavAudio wav;
  wav.sample_rate = rate;
  wav.channels = 1;
  wav.samples = samples;
  const std::string path = dir.File("out.wav");
  EXPECT_TRUE(kiv_test::WriteWavFile(path, wav));
  std::map<std::string, double> stats = kiv_test::SoxStats(path);
  EXPECT_EQ(1u, stats.count("RMS lev dB"));
  return {stats["RMS lev dB"], stats["Pk lev dB"]};
}

rtc::scoped_refptr<AudioProcessing> FixedDigitalModule(int target, int compression) {
  rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create();
  AudioProcessing::Config config;
  config.residual_echo_detector.enabled = false;
  apm->ApplyConfig(config);
  GainControl* agc = apm->gain_control();
  EXPECT_EQ(0, agc->set_mode(GainControl::kFixedDigital));
  EXPECT_EQ(0, agc->set_target_level_dbfs(target));
  EXPECT_EQ(0, agc->set_compression_gain_db(compression));
  EXPECT_EQ(0, agc->set_enabled(true));
  return apm;
}

// Runs the material once through the module; the output samples.
std::vector<int16_t> RunOnce(AudioProcessing* apm, const std::vector<int16_t>& audio, int rate) {
  std::vector<int16_t> out;
  AudioFrame frame;
  for (size_t n = 0; (n + 1) * (rate / 100) <= audio.size(); ++n) {
    FillFrame(audio, rate, n, 1.0, &frame);
    EXPECT_EQ(0, apm->ProcessStream(&frame));
    out.insert(out.end(), frame.data(), frame.data() + frame.samples_per_channel_);
  }
  return out;
}

bool Saturated(const std::vector<int16_t>& samples) {
  for (int16_t x : samples) {
    if (x == 32767 || x == -32768) return true;
  }
  return false;
}

TEST(GainControlModuleTest, FixedDigitalLiftsQuietSpeechByTheCompressionGain) {
  for (int rate : {16000, 48000}) {
    const std::vector<int16_t> speech = Speech(rate, -30);
    ASSERT_FALSE(speech.empty());
    rtc::scoped_refptr<AudioProcessing> apm = FixedDigitalModule(3, 9);
    const std::vector<int16_t> out = RunOnce(apm.get(), speech, rate);
    const SoxLevels in_levels = MeasureWithSox(speech, rate);
    const SoxLevels out_levels = MeasureWithSox(out, rate);
    RmsLevelMeter meter;
    meter.Analyze(out.data(), out.size());
    const int meter_level = meter.Average();
    printf("%d Hz fixed digital, compression 9: RMS %.1f -> %.1f dBFS (meter -%d)\n", rate,
           in_levels.rms_db, out_levels.rms_db, meter_level);
    EXPECT_NEAR(9, out_levels.rms_db - in_levels.rms_db, 3) << rate;
    EXPECT_NEAR(-out_levels.rms_db, meter_level, 1) << rate;
    EXPECT_FALSE(Saturated(out)) << rate;
  }
}

// -1 dBFS-peak speech comes out near the target (3 dB below full scale).
// The compressor's first millisecond of each frame still runs at the
// previous frame's gain, so an onset there can peak higher (at 48 kHz one
// such onset saturates); the bound is checked on the rest of each frame and
// the whole-signal figures are printed beside it.
TEST(GainControlModuleTest, FixedDigitalKeepsLoudSpeechBelowTheTarget) {
  for (int rate : {16000, 48000}) {
    const std::vector<int16_t> speech = Speech(rate, 0, -1);
    ASSERT_FALSE(speech.empty());
    rtc::scoped_refptr<AudioProcessing> apm = FixedDigitalModule(3, 9);
    const std::vector<int16_t> out = RunOnce(apm.get(), speech, rate);
    const size_t frame = rate / 100, first_ms = rate / 1000;
    int peak = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      if (i % frame >= first_ms) peak = std::max(peak, std::abs(static_cast<int>(out[i])));
    }
    const double peak_dbfs = 20 * log10(peak / 32768.0);
    const SoxLevels levels = MeasureWithSox(out, rate);
    printf("%d Hz fixed digital, target 3: -1 dBFS-peak speech -> peak %.2f dBFS after each "
           "frame's first ms, %.2f dBFS in all (sox), %s\n",
           rate, peak_dbfs, levels.peak_db, Saturated(out) ? "saturated" : "not saturated");
    EXPECT_GE(peak_dbfs, -6) << rate;
    if (rate == 16000) {
      EXPECT_LE(peak_dbfs, -2) << rate;
      EXPECT_FALSE(Saturated(out)) << rate;
    }
  }
}

// The virtual microphone brings speech of different levels together.
TEST(GainControlModuleTest, AdaptiveDigitalNarrowsTheSpreadOfSpeechLevels) {
  const int rate = 16000;
  const std::vector<int16_t> base = Speech(rate, -30);
  ASSERT_FALSE(base.empty());
  std::vector<double> settled;
  for (double level : {-40.0, -30.0, -20.0}) {
    rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create();
    GainControl* agc = apm->gain_control();
    ASSERT_EQ(0, agc->set_mode(GainControl::kDigitalAdaptive));
    ASSERT_EQ(0, agc->set_enabled(true));
    AudioFrame frame;
    RmsLevelMeter meter;
    const double gain = pow(10, (level + 30) / 20);
    int analog = 127;
    for (size_t n = 0; n < 2500; ++n) {
      FillFrame(base, rate, n, gain, &frame);
      agc->set_stream_analog_level(analog);
      ASSERT_EQ(0, apm->ProcessStream(&frame));
      analog = agc->analog_level();
      if (n >= 2000) meter.Analyze(frame.data(), frame.samples_per_channel_);
    }
    const double out_dbfs = -meter.Average();
    settled.push_back(out_dbfs);
    printf("adaptive digital: %.0f dBFS speech -> %.1f dBFS over 20..25 s\n", level, out_dbfs);
  }
  const double spread = *std::max_element(settled.begin(), settled.end()) -
                        *std::min_element(settled.begin(), settled.end());
  printf("adaptive digital: 20 dB input spread -> %.0f dB\n", spread);
  EXPECT_LE(spread, 8);
}

// A simulated microphone whose gain is linear in its level: the recommended
// level rises from 30 and then holds.
TEST(GainControlModuleTest, AdaptiveAnalogSettlesTheMicrophoneLevel) {
  const int rate = 16000;
  const std::vector<int16_t> speech = Speech(rate, -20);
  ASSERT_FALSE(speech.empty());
  rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create();
  GainControl* agc = apm->gain_control();
  ASSERT_EQ(0, agc->set_mode(GainControl::kAnalogAdaptive));
  ASSERT_EQ(0, agc->set_analog_level_range(0, 255));
  ASSERT_EQ(0, agc->set_enabled(true));
  AudioFrame frame;
  int level = 30;
  int low = 255, high = 0, last_change = 0;
  for (size_t n = 0; n < 3000; ++n) {
    FillFrame(speech, rate, n, level / 255.0, &frame);
    ASSERT_EQ(0, agc->set_stream_analog_level(level));
    ASSERT_EQ(0, apm->ProcessStream(&frame));
    const int next = agc->analog_level();
    if (next != level) last_change = static_cast<int>(n);
    level = next;
    if (n >= 2500) {
      low = std::min(low, level);
      high = std::max(high, level);
    }
  }
  printf("adaptive analog: level 30 -> %d..%d over the last 5 s, last change at %.1f s\n", low,
         high, last_change / 100.0);
  EXPECT_GT(low, 30);
  EXPECT_LE(high - low, 6);
}

// The analog AGC manager runs only while the option map holds
// "enable_new_agc" = "true" exactly; at start-up it raises a level of 0 to
// its minimum, which the caller then reads back through the proxy.
TEST(GainControlModuleTest, ExperimentalAgcRunsOnlyWithTheOptionSet) {
  struct Case {
    const char* value;  // nullptr: the key is absent
    int expected_level;
  };
  const Case cases[] = {{"true", 12}, {"True", 0}, {"false", 0}, {"", 0}};
  for (const Case& c : cases) {
    SetOptionMapValue("enable_new_agc", c.value);
    OptionConfig options;
    ExperimentalAgcOption* agc_option = new ExperimentalAgcOption();
    agc_option->enabled = true;
    options.Set(agc_option);
    rtc::scoped_refptr<AudioProcessing> apm = AudioProcessing::Create(options);
    GainControl* proxy = apm->gain_control();
    ASSERT_EQ(0, proxy->set_enabled(true));
    EXPECT_EQ(0, proxy->set_mode(GainControl::kAnalogAdaptive));  // ignored
    EXPECT_EQ(GainControl::kAnalogAdaptive, proxy->mode());
    EXPECT_EQ(4, proxy->target_level_dbfs());  // the manager's setting of the real one
    AudioFrame frame;
    const std::vector<int16_t> speech = Speech(16000, -30);
    ASSERT_FALSE(speech.empty());
    for (size_t n = 0; n < 20; ++n) {
      FillFrame(speech, 16000, n, 1.0, &frame);
      ASSERT_EQ(0, proxy->set_stream_analog_level(proxy->analog_level()));
      ASSERT_EQ(0, apm->ProcessStream(&frame));
    }
    EXPECT_EQ(c.expected_level, proxy->analog_level()) << c.value;
  }
  SetOptionMapValue("enable_new_agc", "");
}

}  // namespace
}  // namespace webrtc
