// The module's taps measured from outside: the playout pump plays a tone made
// by sox, and sox reads back what the sub tap and the raw capture tap gave.

#include <stdio.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/audio_device/scripted_audio_transport.h"
#include "webrtc/rtc_base/event.h"

namespace webrtc {
namespace {

using kiv_test::RunCommand;
using kiv_test::SoxPeakFrequency;
using kiv_test::SoxStats;

constexpr size_t kToneSamples = 5 * 16000;

std::vector<int16_t> ReadRawSamples(const std::string& wav) {
  RunCommand("sox " + wav + " -t raw -e signed -b 16 " + wav + ".raw");
  const std::string bytes = kiv_test::ScopedTempDir::ReadFile(wav + ".raw");
  std::vector<int16_t> samples(bytes.size() / 2);
  memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Writes samples as a WAV file of the given format, through sox.
void WriteWav(const kiv_test::ScopedTempDir& dir, const std::string& name,
              const std::vector<int16_t>& samples, uint32_t rate, size_t channels) {
  dir.Write(name + ".raw",
            std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
  RunCommand("sox -t raw -r " + std::to_string(rate) + " -e signed -b 16 -c " +
             std::to_string(channels) + " " + dir.File(name + ".raw") + " " + dir.File(name));
}

// Keeps the first blocks a tap receives, with their format.
class BlockCollector : public AudioDeviceDataObserver {
 public:
  explicit BlockCollector(size_t max_samples) : max_samples_(max_samples) {}
  void OnCaptureData(const int16_t*, size_t, size_t, size_t, uint32_t) override {}
  void OnRenderData(const int16_t* samples, size_t samples_per_channel, size_t, size_t channels,
                    uint32_t sample_rate) override {
    std::lock_guard<std::mutex> hold(mutex_);
    rate_ = sample_rate;
    channels_ = channels;
    const size_t count = samples_per_channel * channels;
    for (size_t i = 0; i < count && samples_.size() < max_samples_; ++i) {
      samples_.push_back(samples[i]);
    }
    if (samples_.size() == max_samples_) full_.Set();
  }
  void OnVolumeData(int, uint32_t, bool) override {}

  bool WaitFull(int timeout_ms) { return full_.Wait(timeout_ms); }
  std::vector<int16_t> samples() {
    std::lock_guard<std::mutex> hold(mutex_);
    return samples_;
  }
  uint32_t rate() {
    std::lock_guard<std::mutex> hold(mutex_);
    return rate_;
  }
  size_t channels() {
    std::lock_guard<std::mutex> hold(mutex_);
    return channels_;
  }

 private:
  const size_t max_samples_;
  std::mutex mutex_;
  std::vector<int16_t> samples_;
  uint32_t rate_ = 0;
  size_t channels_ = 0;
  rtc::Event full_{true, false};
};

TEST(AudioDeviceSoxTest, SubTapCarriesThePlayedToneAndRawTapTheDevicesSilence) {
  kiv_test::ScopedTempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string tone_wav = dir.File("t.wav");
  RunCommand("sox -n -r 16000 -b 16 -c 1 " + tone_wav + " synth 5 sine 1000");
  const std::vector<int16_t> tone = ReadRawSamples(tone_wav);
  ASSERT_EQ(kToneSamples, tone.size());

  ScriptedAudioTransport transport;
  size_t played = 0;  // touched only by the playout pump
  transport.playout_source = [&tone, &played](int16_t* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) samples[i] = played < tone.size() ? tone[played++] : 0;
  };
  BlockCollector sub(kToneSamples);
  BlockCollector raw(48000);  // one second of capture

  rtc::scoped_refptr<AudioDeviceModuleImpl> module = AudioDeviceModuleImpl::Create(0, 0);
  module->RegisterAudioCallback(&transport);
  module->RegistDataOberver(SUB_OBSERVER, &sub, false);
  module->RegistDataOberver(RAW_DATA_OBSERVER, &raw, false);
  ASSERT_EQ(0, module->Init());
  ASSERT_EQ(0, module->InitPlayout());
  ASSERT_EQ(0, module->InitRecording());
  ASSERT_EQ(0, module->StartPlayout());
  ASSERT_EQ(0, module->StartRecording());
  ASSERT_TRUE(sub.WaitFull(30000));
  ASSERT_TRUE(raw.WaitFull(30000));
  module->StopPlayout();
  module->StopRecording();
  module->UnRegistDataOberver(SUB_OBSERVER);
  module->UnRegistDataOberver(RAW_DATA_OBSERVER);

  WriteWav(dir, "got.wav", sub.samples(), sub.rate(), sub.channels());
  const std::string got_wav = dir.File("got.wav");
  EXPECT_EQ("16000\n", RunCommand("soxi -r " + got_wav));
  EXPECT_EQ("1\n", RunCommand("soxi -c " + got_wav));
  EXPECT_NEAR(1000.0, SoxPeakFrequency(got_wav), 8.0);
  const auto played_stats = SoxStats(tone_wav);
  const auto got_stats = SoxStats(got_wav);
  ASSERT_TRUE(played_stats.count("RMS lev dB") && played_stats.count("Pk lev dB"));
  EXPECT_NEAR(played_stats.at("RMS lev dB"), got_stats.at("RMS lev dB"), 0.1);
  EXPECT_NEAR(played_stats.at("Pk lev dB"), got_stats.at("Pk lev dB"), 0.1);

  WriteWav(dir, "raw.wav", raw.samples(), raw.rate(), raw.channels());
  const std::string raw_wav = dir.File("raw.wav");
  EXPECT_EQ("48000\n", RunCommand("soxi -r " + raw_wav));
  EXPECT_EQ("1\n", RunCommand("soxi -c " + raw_wav));
  const std::string raw_stat = RunCommand("sox " + raw_wav + " -n stat 2>&1");
  EXPECT_NE(std::string::npos, raw_stat.find("Maximum amplitude:     0.000000")) << raw_stat;
}

}  // namespace
}  // namespace webrtc
