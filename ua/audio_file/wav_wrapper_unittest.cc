/*
 * Compares what the wrapper reads with samples that sox extracts from the same files, so the
 * expected bytes do not depend on the code under test. MakeWav creates each file and its raw
 * samples in a temporary directory by running external tools, which must be installed. The other
 * tests cover the result codes of Open, use without a file, pausing, and the interval of the size
 * log, the last with a fake clock.
 */
#include "ua/audio_file/wav_wrapper.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

using kiv_test::RunTool;
using kiv_test::ScopedTempDir;

// A WAV made by sox (or ffmpeg) and its samples as `sox f.wav -t raw`.
struct ToolWav {
  std::string path;
  std::vector<uint8_t> raw;
};

// The length of 0.537 s is no multiple of 10 ms, so a file ends in a partial block: at 16 kHz it
// has 8592 frames, which is 53 blocks of 160 and 112 left over.
ToolWav MakeWav(const ScopedTempDir& dir, bool with_ffmpeg, int rate, int channels) {
  const std::string name =
      (with_ffmpeg ? "ff" : "sox") + std::to_string(rate) + "_" + std::to_string(channels);
  ToolWav wav{dir.File(name + ".wav"), {}};
  if (with_ffmpeg) {
    RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=" + std::to_string(rate) + ":duration=0.537", "-ac",
             std::to_string(channels), "-c:a", "pcm_s16le", wav.path});
  } else {
    RunTool({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16",
             wav.path, "synth", "0.537", "sine", "300", "sine", "700"});
  }
  // sox makes the raw samples for the ffmpeg files too, so both kinds are judged by the same
  // reader.
  RunTool({"sox", wav.path, "-t", "raw", dir.File(name + ".raw")});
  wav.raw = kiv_test::ReadFileBytes(dir.File(name + ".raw"));
  return wav;
}

TEST(WavWrapperTest, OpenAnswersItsCodesAndClosesANonWavFile) {
  ScopedTempDir dir;
  kiv_test::CapturingLogSink log;
  WavWrapper wrapper;
  EXPECT_EQ(4, wrapper.Open(""));
  EXPECT_EQ(4, wrapper.Open(nullptr));
  EXPECT_EQ(3, wrapper.Open(dir.File("missing.wav").c_str()));
  // A name of 1100 letters must end in the same code as a missing file.
  EXPECT_EQ(3, wrapper.Open(std::string(1100, 'a').c_str()));
  const std::string text = dir.Write("notes.txt", std::string(200, 'x'));
  EXPECT_EQ(1, wrapper.Open(text.c_str()));
  // Each refused call logs once: two bad names, two files that do not open, one that does not
  // parse.
  EXPECT_EQ(2, log.Count("FileName not specified!"));
  EXPECT_EQ(2, log.Count("Could not open input file"));
  EXPECT_EQ(1, log.Count("Not a valid WAV file!"));
  // Closed again: a real file opens on the same wrapper.
  const ToolWav wav = MakeWav(dir, false, 16000, 1);
  EXPECT_EQ(0, wrapper.Open(wav.path.c_str()));
}

TEST(WavWrapperTest, RewindWithoutAFileFails) {
  WavWrapper wrapper;
  EXPECT_EQ(-1, wrapper.Rewind());
  char byte = 7;
  // The wrapper is not paused and the length is valid, so this -1 comes from reading without an
  // open file. A null format is allowed.
  EXPECT_EQ(-1, wrapper.Read(&byte, 1, nullptr));
}

// Files of both tools at 16, 44.1 and 48 kHz, mono and stereo, read in 10 ms
// blocks, equal the tool's raw samples up to the last whole block.
TEST(WavWrapperTest, ServesToolMadeFilesUnchanged) {
  ScopedTempDir dir;
  for (bool with_ffmpeg : {false, true}) {
    for (int rate : {16000, 44100, 48000}) {
      for (int channels : {1, 2}) {
        SCOPED_TRACE(std::to_string(with_ffmpeg) + " " + std::to_string(rate) + " " +
                     std::to_string(channels));
        const ToolWav wav = MakeWav(dir, with_ffmpeg, rate, channels);
        ASSERT_FALSE(wav.raw.empty());
        WavWrapper wrapper;
        ASSERT_EQ(0, wrapper.Open(wav.path.c_str()));
        AudioPcmFormat format;
        int32_t codec = 0;
        EXPECT_EQ(0, wrapper.GetFormat(&format, &codec));
        EXPECT_EQ(channels, format.channels);
        EXPECT_EQ(16, format.bits_per_sample);
        EXPECT_EQ(rate, format.sample_rate);
        EXPECT_EQ(kAudioCodecPcm, codec);
        // Bytes in 10 ms of 16-bit samples: 44.1 kHz stereo gives 441 * 2 * 2 = 1764.
        const int32_t block = rate / 100 * channels * 2;
        std::vector<uint8_t> got;
        std::vector<uint8_t> buffer(static_cast<size_t>(block));
        AudioPcmFormat read_format;
        // Ends at the first read that finds less than a whole block left, which returns -1 and
        // adds nothing to the result.
        while (wrapper.Read(buffer.data(), block, &read_format) == block)
          got.insert(got.end(), buffer.begin(), buffer.end());
        // The last, failed read filled in the format as well, so these values hold after the loop.
        EXPECT_EQ(channels, read_format.channels);
        EXPECT_EQ(rate, read_format.sample_rate);
        // Integer division drops the partial block: 17184 bytes in blocks of 320 give 53 * 320 =
        // 16960.
        const size_t whole = wav.raw.size() / static_cast<size_t>(block) * block;
        // Has to stop the test on a mismatch, because std::equal below takes its length from `got`
        // alone.
        ASSERT_EQ(whole, got.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), wav.raw.begin()));
        // Rewind starts over from the first sample.
        ASSERT_EQ(0, wrapper.Rewind());
        ASSERT_EQ(block, wrapper.Read(buffer.data(), block, nullptr));
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), wav.raw.begin()));
        EXPECT_EQ(0, wrapper.Close());
      }
    }
  }
}

TEST(WavWrapperTest, PauseKeepsTheBufferAndResumeContinues) {
  ScopedTempDir dir;
  const ToolWav wav = MakeWav(dir, false, 48000, 1);
  WavWrapper wrapper;
  ASSERT_EQ(0, wrapper.Open(wav.path.c_str()));
  std::vector<uint8_t> buffer(960);
  ASSERT_EQ(960, wrapper.Read(buffer.data(), 960, nullptr));
  EXPECT_EQ(0, wrapper.Pause());
  // A fill value that any write by the paused read would disturb.
  std::vector<uint8_t> untouched(960, 0xA5);
  EXPECT_EQ(-1, wrapper.Read(untouched.data(), 960, nullptr));
  EXPECT_EQ(std::vector<uint8_t>(960, 0xA5), untouched);
  EXPECT_EQ(0, wrapper.Resume());
  ASSERT_EQ(960, wrapper.Read(buffer.data(), 960, nullptr));
  // The second block of the file: the refused read must not have moved the position.
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), wav.raw.begin() + 960));
}

TEST(WavWrapperTest, LogsTheReadSizeOncePerFiveSeconds) {
  rtc::ScopedFakeClock clock;
  // Moves the clock to 1000 ms before the first read, which then starts the log interval there.
  clock.AdvanceTimeMillis(1000);
  ScopedTempDir dir;
  const ToolWav wav = MakeWav(dir, false, 16000, 1);
  WavWrapper wrapper;
  ASSERT_EQ(0, wrapper.Open(wav.path.c_str()));
  kiv_test::CapturingLogSink log;
  std::vector<uint8_t> buffer(320);
  // The 45 reads take 14400 of the file's 17184 bytes, so none of them meets the end of the data.
  for (int i = 0; i < 45; ++i) {
    ASSERT_EQ(320, wrapper.Read(buffer.data(), 320, nullptr));
    clock.AdvanceTimeMillis(250);
  }
  // Reads at 1000 + 250 i: lines at 6000 and 11000.
  EXPECT_EQ(2, log.Count("Read size 320"));
}

}  // namespace
