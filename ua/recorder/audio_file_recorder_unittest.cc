#include "ua/recorder/audio_file_recorder.h"

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/poll_until.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "test/support/wav_file.h"
#include "ua/provider/modules/audio_device_ctl.h"
#include "ua/recorder/aac_settings.h"
#include "ua/recorder/tap_registry_device.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

using kiv_test::RunTool;
using kiv_test::ScopedTempDir;

// Feeds 10 ms blocks of a tone (or of a constant with frequency 0) into a
// tap as the device buffer does, the phase running on across calls.
class ToneFeeder {
 public:
  ToneFeeder(double frequency, double amplitude, int rate)
      : frequency_(frequency), amplitude_(amplitude), rate_(rate), block_(rate / 100) {}
  void Feed(AudioDeviceDataObserver* tap, int blocks) {
    for (int b = 0; b < blocks; ++b) {
      for (int16_t& sample : block_) {
        sample = static_cast<int16_t>(
            frequency_ == 0
                ? amplitude_
                : std::lround(amplitude_ * std::sin(2 * M_PI * frequency_ * n_ / rate_)));
        ++n_;
      }
      tap->OnRenderData(block_.data(), block_.size(), 2, 1, static_cast<uint32_t>(rate_));
    }
  }

 private:
  const double frequency_;
  const double amplitude_;
  const int rate_;
  std::vector<int16_t> block_;
  int64_t n_ = 0;
};

class AudioFileRecorderTest : public ::testing::Test {
 protected:
  std::unique_ptr<AudioFileRecorder> Make(int32_t codec, int32_t rate, int32_t quality = 0) {
    return std::make_unique<AudioFileRecorder>(codec, rate, quality, false, true, device_.get());
  }
  AudioDeviceDataObserver* capture() { return device_->taps.at(256); }
  AudioDeviceDataObserver* render() { return device_->taps.at(257); }
  // Waits until the file thread has taken every whole chunk it will take.
  bool Drained(AudioFileRecorder& recorder, int32_t threshold) {
    return kiv_test::PollUntil(
        [&] {
          return recorder.capture_tap()->ring().Length() < threshold &&
                 recorder.render_tap()->ring().Length() < threshold;
        },
        20000, 5);
  }
  // Feeds both taps `blocks` blocks in rounds the rings can hold, as a
  // device does in real time, the file thread draining between rounds.
  void FeedBoth(AudioFileRecorder& recorder, int32_t threshold, ToneFeeder& mic,
                ToneFeeder& speaker, int blocks) {
    for (int fed = 0; fed < blocks; fed += 16) {
      for (int i = fed; i < std::min(blocks, fed + 16); ++i) {
        mic.Feed(capture(), 1);
        speaker.Feed(render(), 1);
      }
      ASSERT_TRUE(Drained(recorder, threshold));
    }
  }
  static std::string Probe(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunTool(argv);
  }

  rtc::scoped_refptr<TapRegistryDevice> device_{new rtc::RefCountedObject<TapRegistryDevice>()};
  ScopedTempDir dir_;
};

TEST(AacSettingsTest, BitratesLevelsAndFrequencyIndices) {
  struct Case {
    int32_t rate, quality, bitrate, level, index;
  };
  const Case cases[] = {{8000, 0, 16000, 1, 11},  {8000, 2, 20000, 3, 11}, {16000, 1, 40000, 2, 8},
                        {22050, 2, 72000, 3, 7},  {32000, 0, 64000, 1, 5}, {44100, 1, 104000, 2, 4},
                        {48000, 2, 128000, 3, 3}, {48000, 3, 64000, 1, 3}, {48000, -1, 64000, 1, 3},
                        {11025, 0, 64000, 1, 10}, {12000, 1, 64000, 2, 9}, {96000, 0, 64000, 1, 0},
                        {7350, 0, 64000, 1, 12},  {12345, 0, 64000, 1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " q" + std::to_string(c.quality));
    EXPECT_EQ(c.bitrate, AacBitrate(c.rate, c.quality));
    EXPECT_EQ(c.level, AacQualityLevel(c.quality));
    EXPECT_EQ(c.index, AdtsFrequencyIndex(c.rate));
  }
  uint8_t header[kAdtsHeaderSize];
  WriteAdtsHeader(3, 0x1ABC, header);
  const std::vector<uint8_t> expected = {0xFF, 0xF9, 0x4C, 0x43, 0x57, 0x9F, 0xFC};
  EXPECT_EQ(expected, std::vector<uint8_t>(header, header + kAdtsHeaderSize));
}

TEST_F(AudioFileRecorderTest, ChunkSizesAndTheEncoderSettings) {
  EXPECT_EQ(960, Make(kAudioCodecWav, 48000)->chunk_size());
  EXPECT_EQ(320, Make(kAudioCodecWav, 16000)->chunk_size());
  const auto aac = Make(kAudioCodecAac, 44100, 2);
  EXPECT_EQ(2048, aac->chunk_size());
  EXPECT_EQ(128000, aac->bitrate());
  EXPECT_EQ(3, aac->quality_level());
}

TEST_F(AudioFileRecorderTest, TheTapsRegisterWithTheDeviceAndLeaveWithTheRecorder) {
  {
    AudioFileRecorder recorder(kAudioCodecWav, 48000, 0, true, true, device_.get());
    ASSERT_EQ(2u, device_->taps.size());
    EXPECT_TRUE(device_->switches.at(256));
    EXPECT_FALSE(device_->switches.at(257));
  }
  EXPECT_TRUE(device_->taps.empty());
}

TEST_F(AudioFileRecorderTest, RefusedStartsAndStops) {
  kiv_test::CapturingLogSink log;
  auto recorder = Make(kAudioCodecWav, 48000);
  EXPECT_EQ(-1, recorder->StopAudioRecording());
  EXPECT_EQ(-1, recorder->StartAudioRecording(nullptr));
  EXPECT_EQ(-1, recorder->StartAudioRecording(dir_.File("no/such/dir.wav").c_str()));
  const std::string path = dir_.File("a.wav");
  ASSERT_EQ(0, recorder->StartAudioRecording(path.c_str()));
  EXPECT_EQ(-1, recorder->StartAudioRecording(path.c_str()));
  EXPECT_EQ(0, recorder->StopAudioRecording());
  EXPECT_EQ(-1, recorder->StopAudioRecording());
  // A rate the taps refuse would record 44100 Hz samples under its header.
  auto odd = Make(kAudioCodecWav, 12345);
  const std::string odd_path = dir_.File("odd.wav");
  EXPECT_EQ(-1, odd->StartAudioRecording(odd_path.c_str()));
  EXPECT_TRUE(kiv_test::ReadFileBytes(odd_path).empty());
  EXPECT_FALSE(std::ifstream(odd_path).good());
  EXPECT_TRUE(log.Contains("StartAudioRecording: filepath is " + path));
  EXPECT_TRUE(log.Contains("file thread joined"));
  EXPECT_TRUE(log.Contains("AudioRenderRecorder::UpdateRecordingStatus :1"));
  EXPECT_TRUE(log.Contains("AudioCaptureRecorder::UpdateRecordingStatus :0"));
}

TEST_F(AudioFileRecorderTest, NoAudioLeavesAnEmptyFile) {
  for (int32_t codec : {kAudioCodecWav, kAudioCodecAac}) {
    auto recorder = Make(codec, 48000);
    const std::string path = dir_.File("empty" + std::to_string(codec));
    ASSERT_EQ(0, recorder->StartAudioRecording(path.c_str()));
    EXPECT_EQ(0, recorder->StopAudioRecording());
    EXPECT_TRUE(std::ifstream(path).good());
    EXPECT_TRUE(kiv_test::ReadFileBytes(path).empty());
  }
}

// Taps fed a 440 Hz tone (capture) and a 1 kHz tone (render) give a WAV file
// that ffprobe and sox read with both tones at their levels.
TEST_F(AudioFileRecorderTest, WavHoldsBothTapsMixed) {
  for (int rate : {16000, 48000}) {
    SCOPED_TRACE(rate);
    auto recorder = Make(kAudioCodecWav, rate);
    const std::string path = dir_.File("mix" + std::to_string(rate) + ".wav");
    ASSERT_EQ(0, recorder->StartAudioRecording(path.c_str()));
    ToneFeeder mic(440, 6000, rate), speaker(1000, 3000, rate);
    FeedBoth(*recorder, 3 * recorder->chunk_size(), mic, speaker, 100);
    // While recording, the header on disk says 0 samples.
    const std::vector<uint8_t> during = kiv_test::ReadFileBytes(path);
    ASSERT_GE(during.size(), 44u);
    EXPECT_EQ(0, during[40] | during[41] | during[42] | during[43]);
    ASSERT_EQ(0, recorder->StopAudioRecording());

    const std::vector<uint8_t> bytes = kiv_test::ReadFileBytes(path);
    const uint32_t data_size =
        bytes[40] | bytes[41] << 8 | bytes[42] << 16 | uint32_t{bytes[43]} << 24;
    EXPECT_EQ(bytes.size() - 44, data_size);
    // At most two chunks stay in the rings below the threshold.
    EXPECT_GE(data_size, static_cast<uint32_t>(98 * recorder->chunk_size()));
    const std::string streams = Probe({"-show_streams", path});
    EXPECT_NE(std::string::npos, streams.find("codec_name=pcm_s16le"));
    EXPECT_NE(std::string::npos, streams.find("channels=1"));
    EXPECT_NE(std::string::npos, streams.find("sample_rate=" + std::to_string(rate)));
    EXPECT_EQ(std::to_string(data_size / 2) + "\n", RunTool({"soxi", "-s", path}));
    kiv_test::WavAudio audio;
    ASSERT_TRUE(kiv_test::ReadWavFile(path, &audio));
    const size_t n = audio.samples.size();
    EXPECT_NEAR(20 * std::log10(kiv_test::ToneAmplitude(audio.samples.data(), n, rate, 440) / 6000),
                0, 1);
    EXPECT_NEAR(
        20 * std::log10(kiv_test::ToneAmplitude(audio.samples.data(), n, rate, 1000) / 3000), 0, 1);
  }
}

TEST_F(AudioFileRecorderTest, OneSilentSideAndClampedSums) {
  struct Case {
    bool capture_fed;
    double capture_level, render_level;
    int16_t expected;
  };
  // The render side alone (nobody talking locally), then sums beyond 16 bits.
  const Case cases[] = {
      {false, 0, 1234, 1234}, {true, 30000, 30000, 32767}, {true, -30000, -30000, -32768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.render_level);
    auto recorder = Make(kAudioCodecWav, 16000);
    const std::string path = dir_.File("dc.wav");
    ASSERT_EQ(0, recorder->StartAudioRecording(path.c_str()));
    ToneFeeder mic(0, c.capture_level, 16000), speaker(0, c.render_level, 16000);
    for (int i = 0; i < 10; ++i) {
      if (c.capture_fed) mic.Feed(capture(), 1);
      speaker.Feed(render(), 1);
    }
    ASSERT_TRUE(Drained(*recorder, 3 * recorder->chunk_size()));
    ASSERT_EQ(0, recorder->StopAudioRecording());
    kiv_test::WavAudio audio;
    ASSERT_TRUE(kiv_test::ReadWavFile(path, &audio));
    // Each ring reads as silence until it holds more than its start-up
    // threshold, and the capture ring, fed first, may pass it one chunk
    // before the render ring: silence, at most one chunk of one side, then
    // the sum.
    const std::vector<int16_t>& samples = audio.samples;
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0) ++i;
    const auto one_side = [&](int16_t s) {
      return (c.capture_fed && s == static_cast<int16_t>(c.capture_level)) ||
             s == static_cast<int16_t>(c.render_level);
    };
    for (size_t side = 0; i < samples.size() && side < 160 && samples[i] != c.expected &&
                          one_side(samples[i]);
         ++side) {
      ++i;
    }
    ASSERT_GE(samples.size() - i, 4u * 160);
    for (; i < samples.size(); ++i) ASSERT_EQ(c.expected, samples[i]) << "sample " << i;
  }
}

// A ring holding some but less than three chunks holds the other back: the
// file never gets a chunk of one side alone while the other is still coming.
TEST_F(AudioFileRecorderTest, ARingBelowTheThresholdHoldsTheOtherBack) {
  // At 48 kHz three chunks pass the rings' 2048-byte start-up threshold.
  auto recorder = Make(kAudioCodecWav, 48000);
  const std::string path = dir_.File("held.wav");
  ASSERT_EQ(0, recorder->StartAudioRecording(path.c_str()));
  ToneFeeder mic(0, 1000, 48000), speaker(0, 2000, 48000);
  speaker.Feed(render(), 1);
  mic.Feed(capture(), 5);
  speaker.Feed(render(), 2);
  // Both hold three chunks or more: one chunk of each is taken, and then the
  // render ring's two chunks hold the capture ring's four back.
  RingBuffer& capture_ring = recorder->capture_tap()->ring();
  ASSERT_TRUE(kiv_test::PollUntil([&] { return capture_ring.Length() == 4 * 960; }, 20000, 2));
  ASSERT_EQ(0, recorder->StopAudioRecording());
  kiv_test::WavAudio audio;
  ASSERT_TRUE(kiv_test::ReadWavFile(path, &audio));
  EXPECT_EQ(std::vector<int16_t>(480, 3000), audio.samples);
}

TEST_F(AudioFileRecorderTest, WavStopsAppendingAtTheHeaderLimit) {
  kiv_test::CapturingLogSink log;
  auto recorder = Make(kAudioCodecWav, 16000);
  // Three chunks below the largest size a header describes.
  const uint64_t limit = 4294967258u;
  recorder->StartByteCountAtForTesting(limit - 3 * 320 - 100);
  const std::string path = dir_.File("limit.wav");
  ASSERT_EQ(0, recorder->StartAudioRecording(path.c_str()));
  ToneFeeder speaker(500, 3000, 16000);
  speaker.Feed(render(), 10);
  ASSERT_TRUE(Drained(*recorder, 3 * recorder->chunk_size()));
  ASSERT_EQ(0, recorder->StopAudioRecording());
  const std::vector<uint8_t> bytes = kiv_test::ReadFileBytes(path);
  EXPECT_EQ(44u + 3 * 320, bytes.size());
  const uint64_t data_size =
      bytes[40] | bytes[41] << 8 | bytes[42] << 16 | uint64_t{bytes[43]} << 24;
  EXPECT_EQ(limit - 100, data_size);
  EXPECT_EQ(1, log.Count("WAV recording reached the largest size a WAV header describes"));
}

TEST_F(AudioFileRecorderTest, TheTapsLogEvery600Frames) {
  kiv_test::CapturingLogSink log;
  auto recorder = Make(kAudioCodecWav, 16000);
  ASSERT_EQ(0, recorder->StartAudioRecording(dir_.File("count.wav").c_str()));
  ToneFeeder speaker(500, 3000, 16000);
  speaker.Feed(render(), 600);
  EXPECT_EQ(0, log.Count("AudioRenderRecorder write 600 frames to ringbuffer"));
  speaker.Feed(render(), 1);
  EXPECT_EQ(1, log.Count("AudioRenderRecorder write 600 frames to ringbuffer"));
  ToneFeeder mic(500, 3000, 16000);
  mic.Feed(capture(), 601);
  EXPECT_EQ(1, log.Count("AudioCaptureRecorder write 600 frames to ringbuffer"));
}

// Splits an ADTS file into its frames, checking each header.
std::vector<size_t> AdtsFrameLengths(const std::vector<uint8_t>& bytes, int index) {
  std::vector<size_t> lengths;
  size_t at = 0;
  while (at + kAdtsHeaderSize <= bytes.size()) {
    const uint8_t* h = &bytes[at];
    EXPECT_EQ(0xFF, h[0]);
    EXPECT_EQ(0xF9, h[1]);
    EXPECT_EQ(0x40 + (index << 2), h[2]);
    EXPECT_EQ(0x1F, h[5] & 0x1F);
    EXPECT_EQ(0xFC, h[6]);
    const size_t length = size_t{h[3] & 3u} << 11 | size_t{h[4]} << 3 | h[5] >> 5;
    EXPECT_EQ(0x40, h[3] & 0xFC);
    if (length <= kAdtsHeaderSize) break;
    lengths.push_back(length);
    at += length;
  }
  EXPECT_EQ(bytes.size(), at);
  return lengths;
}

TEST_F(AudioFileRecorderTest, AacFileIsAdtsThatFfmpegDecodesToBothTones) {
  struct Case {
    int rate, index;
  };
  for (const Case c : {Case{48000, 3}, Case{16000, 8}, Case{8000, 11}}) {
    SCOPED_TRACE(c.rate);
    auto recorder = Make(kAudioCodecAac, c.rate, 2);
    const std::string path = dir_.File("mix" + std::to_string(c.rate) + ".aac");
    ASSERT_EQ(0, recorder->StartAudioRecording(path.c_str()));
    ToneFeeder mic(440, 6000, c.rate), speaker(1000, 3000, c.rate);
    const int blocks = 300;
    const int threshold = c.rate == 8000 ? 2048 : 3 * 2048;
    FeedBoth(*recorder, threshold, mic, speaker, blocks);
    ASSERT_EQ(0, recorder->StopAudioRecording());

    const std::vector<uint8_t> bytes = kiv_test::ReadFileBytes(path);
    const std::vector<size_t> frames = AdtsFrameLengths(bytes, c.index);
    // The chunks taken, but the first: the codec's priming delay.
    const size_t chunks = static_cast<size_t>(blocks) * c.rate / 100 * 2 / 2048;
    EXPECT_GE(frames.size(), chunks - (c.rate == 8000 ? 3 : 4));
    EXPECT_LE(frames.size(), chunks);

    const std::string streams = Probe({"-show_streams", path});
    EXPECT_NE(std::string::npos, streams.find("codec_name=aac"));
    EXPECT_NE(std::string::npos, streams.find("profile=LC"));
    EXPECT_NE(std::string::npos, streams.find("channels=1"));
    EXPECT_NE(std::string::npos, streams.find("sample_rate=" + std::to_string(c.rate)));
    const std::string packets = Probe({"-show_entries", "packet=size", "-of", "csv=p=0", path});
    std::vector<size_t> sizes;
    for (size_t at = 0, end; (end = packets.find('\n', at)) != std::string::npos; at = end + 1)
      sizes.push_back(std::stoul(packets.substr(at, end - at)));
    ASSERT_EQ(frames.size(), sizes.size());
    // FFmpeg's ADTS demuxer keeps the 7 header bytes in each packet.
    for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(frames[i], sizes[i]);

    const std::string decoded = dir_.File("decoded.wav");
    RunTool({"ffmpeg", "-v", "error", "-y", "-i", path, "-c:a", "pcm_s16le", decoded});
    kiv_test::WavAudio audio;
    ASSERT_TRUE(kiv_test::ReadWavFile(decoded, &audio));
    EXPECT_NEAR(static_cast<double>(frames.size() * 1024), audio.samples.size(), 1024);
    // Past the priming and fade-in, before the end.
    const size_t skip = 4096;
    ASSERT_GT(audio.samples.size(), skip + 8192);
    const size_t n = audio.samples.size() - 2 * skip;
    const int16_t* s = audio.samples.data() + skip;
    EXPECT_NEAR(20 * std::log10(kiv_test::ToneAmplitude(s, n, c.rate, 440) / 6000), 0, 1);
    EXPECT_NEAR(20 * std::log10(kiv_test::ToneAmplitude(s, n, c.rate, 1000) / 3000), 0, 1);
    // A raw ADTS file's own duration is only estimated from its bitrate.
    const double duration =
        std::stod(Probe({"-show_entries", "format=duration", "-of", "csv=p=0", decoded}));
    EXPECT_NEAR(frames.size() * 1024.0 / c.rate, duration, 1024.0 / c.rate);
  }
}

// Start and stop while both taps feed from their own threads (for TSan).
TEST_F(AudioFileRecorderTest, StartAndStopWhileBothTapsFeed) {
  for (int32_t codec : {kAudioCodecAac, kAudioCodecWav}) {
    auto recorder = Make(codec, 48000);
    std::atomic<bool> feeding{true};
    auto feed = [&](AudioDeviceDataObserver* tap, double frequency) {
      ToneFeeder feeder(frequency, 5000, 48000);
      while (feeding) feeder.Feed(tap, 1);
    };
    std::thread mic(feed, capture(), 440.0);
    std::thread speaker(feed, render(), 1000.0);
    for (int round = 0; round < 5; ++round) {
      ASSERT_EQ(0,
                recorder->StartAudioRecording(dir_.File("race" + std::to_string(round)).c_str()));
      ASSERT_TRUE(kiv_test::PollUntil(
          [&] {
            return !kiv_test::ReadFileBytes(dir_.File("race" + std::to_string(round))).empty();
          },
          20000, 2));
      ASSERT_EQ(0, recorder->StopAudioRecording());
    }
    ASSERT_EQ(0, recorder->StartAudioRecording(dir_.File("last").c_str()));
    feeding = false;
    mic.join();
    speaker.join();
    recorder.reset();  // destroyed while recording
  }
}

}  // namespace
