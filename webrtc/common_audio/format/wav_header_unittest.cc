/*
 * Tests the WAV header from three sides. The written bytes are read back field by field, the
 * parameter check is run on values at and just past its limits, and complete files are handed to
 * soxi and ffprobe, whose reports must match the parameters. The last test therefore needs both
 * tools to be installed and runnable by name.
 */
#include "webrtc/common_audio/format/wav_header.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"

namespace webrtc {
namespace {

using kiv_test::ChildProcess;
using kiv_test::ScopedTempDir;

uint32_t Le32(const uint8_t* p) {
  // The top byte is widened to unsigned before the shift, since a value of 128 or more shifted by
  // 24 would not fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

TEST(WavHeaderTest, WritesStereoPcmHeader) {
  uint8_t header[kWavHeaderSize];
  // 32000 counts both channels together, so the data takes 64000 bytes and the RIFF size is 64000
  // + 36 = 64036.
  WriteWavHeader(header, 2, 16000, kWavFormatPcm, 2, 32000);
  EXPECT_EQ("RIFF", std::string(reinterpret_cast<char*>(header), 4));
  EXPECT_EQ(64036u, Le32(header + 4));
  EXPECT_EQ("WAVEfmt ", std::string(reinterpret_cast<char*>(header + 8), 8));
  EXPECT_EQ(16u, Le32(header + 16));
  EXPECT_EQ(1, Le16(header + 20));
  EXPECT_EQ(2, Le16(header + 22));
  EXPECT_EQ(16000u, Le32(header + 24));
  // Byte rate: 2 channels * 16000 Hz * 2 bytes = 64000, equal to the data size because the sound
  // lasts exactly one second.
  EXPECT_EQ(64000u, Le32(header + 28));
  EXPECT_EQ(4, Le16(header + 32));
  EXPECT_EQ(16, Le16(header + 34));
  EXPECT_EQ("data", std::string(reinterpret_cast<char*>(header + 36), 4));
  EXPECT_EQ(64000u, Le32(header + 40));
}

TEST(WavHeaderTest, ChecksParameters) {
  struct Case {
    size_t channels;
    int rate;
    WavFormat format;
    size_t bytes_per_sample;
    size_t samples;
    bool ok;
  };
  // The largest 16-bit count is 4294967259 / 2 = 2147483629; one sample more needs 4294967260
  // bytes, one over the limit.
  const size_t kMaxSamples16 = (0xFFFFFFFFu - 36) / 2;
  // 65535 channels of 2 bytes at 32768 Hz give a byte rate of 4294901760, which fits 32 bits; one
  // hertz more gives 4295032830, which does not. Three samples on two channels fail because they
  // leave half a frame.
  const Case kCases[] = {
      {2, 16000, kWavFormatPcm, 2, 32000, true},
      {1, 8000, kWavFormatPcm, 1, 10, true},
      {1, 8000, kWavFormatALaw, 1, 10, true},
      {1, 8000, kWavFormatMuLaw, 2, 10, false},
      {1, 8000, kWavFormatALaw, 2, 10, false},
      {2, 8000, kWavFormatPcm, 2, 3, false},
      {0, 8000, kWavFormatPcm, 2, 0, false},
      {1, 0, kWavFormatPcm, 2, 0, false},
      {1, 8000, kWavFormatPcm, 0, 0, false},
      {1, 8000, kWavFormatPcm, 4, 0, false},
      {65536, 8000, kWavFormatPcm, 2, 0, false},
      {65535, 32768, kWavFormatPcm, 2, 0, true},
      {65535, 32769, kWavFormatPcm, 2, 0, false},
      {1, 8000, static_cast<WavFormat>(3), 2, 0, false},
      {1, 8000, kWavFormatPcm, 2, kMaxSamples16, true},
      {1, 8000, kWavFormatPcm, 2, kMaxSamples16 + 1, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.ok, CheckWavParameters(c.channels, c.rate, c.format, c.bytes_per_sample,
                                       c.samples))
        << c.channels << " " << c.rate << " " << c.format << " " << c.bytes_per_sample
        << " " << c.samples;
  }
}

TEST(WavHeaderDeathTest, RefusesBadParameters) {
  uint8_t header[kWavHeaderSize];
  // Mu-law with 2 bytes per sample is refused, and the process must end with the failed check's
  // text on stderr.
  EXPECT_DEATH(WriteWavHeader(header, 2, 8000, kWavFormatMuLaw, 2, 16),
               "Check failed: CheckWavParameters");
}

// Runs a command and returns its output. A nonzero status is recorded with EXPECT_EQ because the
// ASSERT macros cannot be used in a function that returns a value.
std::string Lines(std::vector<std::string> argv) {
  ChildProcess tool(argv);
  std::string out = tool.ReadAll(60000);
  EXPECT_EQ(0, tool.Wait(60000)) << argv[0];
  return out;
}

// Files made of our header and silence read as described by soxi and ffprobe.
TEST(WavHeaderTest, SoxiAndFfprobeReadTheHeader) {
  struct Case {
    WavFormat format;
    size_t channels;
    int rate;
    size_t bytes_per_sample;
    const char* soxi_encoding;
    const char* ffprobe_codec;
  };
  const Case kCases[] = {
      {kWavFormatPcm, 2, 16000, 2, "Signed Integer PCM", "pcm_s16le"},
      {kWavFormatALaw, 1, 8000, 1, "A-law", "pcm_alaw"},
      {kWavFormatMuLaw, 1, 8000, 1, "u-law", "pcm_mulaw"},
  };
  ScopedTempDir dir;
  for (const Case& c : kCases) {
    // Counts all channels: stereo at 16000 Hz gives 16000 samples, which is 8000 per channel.
    const size_t samples = c.channels * c.rate / 2;  // Half a second.
    std::string bytes(kWavHeaderSize + samples * c.bytes_per_sample, '\0');
    WriteWavHeader(reinterpret_cast<uint8_t*>(&bytes[0]), c.channels, c.rate, c.format,
                   c.bytes_per_sample, samples);
    // PCM keeps the zero bytes the string was built with; a zero byte is not silence in the G.711
    // laws, so their data is overwritten.
    if (c.format != kWavFormatPcm)
      std::fill(bytes.begin() + kWavHeaderSize, bytes.end(), '\xD5');
    const std::string path = dir.Write("header.wav", bytes);
    const std::string bits = std::to_string(8 * c.bytes_per_sample);
    // The expected text joins rate, channels, samples per channel, bits and encoding in the same
    // order as the five soxi calls, each of which prints one line.
    EXPECT_EQ(std::to_string(c.rate) + "\n" + std::to_string(c.channels) + "\n" +
                  std::to_string(samples / c.channels) + "\n" + bits + "\n" +
                  c.soxi_encoding + "\n",
              Lines({"soxi", "-r", path}) + Lines({"soxi", "-c", path}) +
                  Lines({"soxi", "-s", path}) + Lines({"soxi", "-b", path}) +
                  Lines({"soxi", "-e", path}));
    EXPECT_EQ(std::string("codec_name=") + c.ffprobe_codec + "\nsample_rate=" +
                  std::to_string(c.rate) + "\nchannels=" + std::to_string(c.channels) +
                  "\nduration=0.500000\n",
              Lines({"ffprobe", "-v", "error", "-show_entries",
                     "stream=codec_name,sample_rate,channels,duration", "-of",
                     "default=nw=1", path}));
  }
}

}  // namespace
}  // namespace webrtc
