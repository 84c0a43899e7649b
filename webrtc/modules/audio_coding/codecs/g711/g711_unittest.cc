/*
 * Checks the G.711 functions against fixed edge values and then, exhaustively, against the sox and
 * ffmpeg command line tools. The exhaustive tests write all 256 codes or all 65536 samples to a
 * temporary file, have each tool convert it, and compare the result with the output of the
 * functions under test. Both tools must therefore be installed where the tests run.
 */
#include "webrtc/modules/audio_coding/codecs/g711/g711.h"

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"

namespace {

using kiv_test::ChildProcess;
using kiv_test::ScopedTempDir;

enum class Law { kA, kMu };

size_t Encode(Law law, const int16_t* in, size_t n, uint8_t* out) {
  return law == Law::kA ? WebRtcG711_EncodeA(in, n, out)
                        : WebRtcG711_EncodeU(in, n, out);
}

int16_t Decode(Law law, uint8_t code) {
  int16_t sample = 0;
  int16_t speech_type = 0;
  if (law == Law::kA)
    WebRtcG711_DecodeA(&code, 1, &sample, &speech_type);
  else
    WebRtcG711_DecodeU(&code, 1, &sample, &speech_type);
  return sample;
}

// Runs a tool whose last argument is its output file; returns that file.
std::string RunTool(std::vector<std::string> argv) {
  // The directory object lives until the return value has been built, so the output is read while
  // its file still exists.
  ScopedTempDir dir;
  argv.push_back(dir.File("out.raw"));
  ChildProcess tool(argv);
  // These are EXPECTs because gtest's ASSERT macros cannot be used in a function that returns a
  // value. After a failure the read still runs, and the caller compares whatever it yields.
  EXPECT_TRUE(tool.started()) << argv[0];
  EXPECT_EQ(0, tool.Wait(60000)) << argv[0];
  return ScopedTempDir::ReadFile(dir.File("out.raw"));
}

std::vector<int16_t> LittleEndianSamples(const std::string& bytes) {
  std::vector<int16_t> samples(bytes.size() / 2);
  // The casts to uint8_t stop sign extension where char is signed: bytes FF 00 must give 255, but
  // a sign-extended low byte would give -1. An odd last byte is dropped.
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                      (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  return samples;
}

std::string AllCodes() {
  std::string codes(256, '\0');
  for (int i = 0; i < 256; ++i)
    codes[i] = static_cast<char>(i);
  return codes;
}

std::string AllSamples() {
  std::string bytes;
  // The counter is an int because an int16_t could never exceed 32767 and the loop would not end.
  // Sample x lands at index x + 32768.
  for (int x = -32768; x <= 32767; ++x) {
    bytes.push_back(static_cast<char>(x & 0xFF));
    bytes.push_back(static_cast<char>((x >> 8) & 0xFF));
  }
  return bytes;
}

const char* SoxName(Law law) { return law == Law::kA ? "a-law" : "u-law"; }
const char* FfmpegName(Law law) { return law == Law::kA ? "alaw" : "mulaw"; }

std::vector<std::string> SoxDecode(Law law, const std::string& in) {
  // -D turns off dither, which would make sox's output differ from a plain conversion. The options
  // after the input describe the output, whose name RunTool appends last.
  return {"sox", "-D", "-t", "raw", "-r", "8000", "-e", SoxName(law), "-b", "8", "-c", "1",
          in, "-t", "raw", "-e", "signed", "-b", "16", "-L"};
}
std::vector<std::string> FfmpegDecode(Law law, const std::string& in) {
  // ffmpeg applies the options before -i to the input and those after it to the output, so their
  // order matters.
  return {"ffmpeg", "-v", "error", "-f", FfmpegName(law), "-ar", "8000", "-ac", "1",
          "-i", in, "-f", "s16le"};
}
std::vector<std::string> SoxEncode(Law law, const std::string& in) {
  return {"sox", "-D", "-t", "raw", "-r", "8000", "-e", "signed", "-b", "16", "-L", "-c",
          "1", in, "-t", "raw", "-e", SoxName(law), "-b", "8"};
}
std::vector<std::string> FfmpegEncode(Law law, const std::string& in) {
  return {"ffmpeg", "-v", "error", "-f", "s16le", "-ar", "8000", "-ac", "1", "-i", in,
          "-f", FfmpegName(law)};
}

TEST(G711Test, EdgeValues) {
  struct Case {
    Law law;
    int16_t sample;
    uint8_t code;
  };
  // 32636 and -32637 are the first inputs on each side that the mu-law encoder clamps, so they
  // must give the same codes as the extremes 32767 and -32768.
  const Case kEncodes[] = {
      {Law::kA, 0, 0xD5},      {Law::kA, -1, 0x55},     {Law::kA, 32767, 0xAA},
      {Law::kA, -32768, 0x2A}, {Law::kMu, 0, 0xFF},     {Law::kMu, -1, 0x7F},
      {Law::kMu, 32636, 0x80}, {Law::kMu, 32767, 0x80}, {Law::kMu, -32637, 0x00},
      {Law::kMu, -32768, 0x00},
  };
  for (const Case& c : kEncodes) {
    uint8_t code = 0;
    EXPECT_EQ(1u, Encode(c.law, &c.sample, 1, &code));
    EXPECT_EQ(c.code, code) << c.sample;
  }
  EXPECT_EQ(8, Decode(Law::kA, 0xD5));
  EXPECT_EQ(-8, Decode(Law::kA, 0x55));
  EXPECT_EQ(0, Decode(Law::kMu, 0xFF));
  EXPECT_EQ(32124, Decode(Law::kMu, 0x80));

  int16_t speech_type = 0;
  // With a length of 0 the null buffers are never touched, yet the speech type is still set.
  EXPECT_EQ(0u, WebRtcG711_DecodeU(nullptr, 0, nullptr, &speech_type));
  EXPECT_EQ(1, speech_type);
}

// Every code decodes as sox and ffmpeg decode it.
TEST(G711Test, DecodesAllCodesAsSoxAndFfmpeg) {
  ScopedTempDir dir;
  const std::string codes = dir.Write("codes.raw", AllCodes());
  for (Law law : {Law::kA, Law::kMu}) {
    std::vector<int16_t> ours(256);
    for (int i = 0; i < 256; ++i)
      ours[i] = Decode(law, static_cast<uint8_t>(i));
    EXPECT_EQ(ours, LittleEndianSamples(RunTool(SoxDecode(law, codes)))) << SoxName(law);
    EXPECT_EQ(ours, LittleEndianSamples(RunTool(FfmpegDecode(law, codes)))) << FfmpegName(law);
  }
}

// Negative inputs are coded by their one's complement (the ITU-T reference
// coder's rule), so the encoders differ from sox and ffmpeg only where a
// negative input sits on a segment's or step's edge, and then by one step:
// both codes decode to neighbouring levels (or, for mu-law's two zeros, the
// same level).
TEST(G711Test, EncodesAllInputsAsSoxAndFfmpegButAtStepEdges) {
  ScopedTempDir dir;
  const std::string samples_file = dir.Write("samples.raw", AllSamples());
  const std::vector<int16_t> samples = LittleEndianSamples(AllSamples());
  struct Case {
    Law law;
    bool sox;
    size_t differences;
  };
  // The counts are exact, so the test fails when differences vanish as well as when new ones
  // appear.
  const Case kCases[] = {
      {Law::kA, true, 1020}, {Law::kMu, true, 510},
      {Law::kA, false, 964}, {Law::kMu, false, 964},
  };
  for (const Case& c : kCases) {
    std::vector<uint8_t> ours(samples.size());
    Encode(c.law, samples.data(), samples.size(), ours.data());
    const std::string theirs = RunTool(c.sox ? SoxEncode(c.law, samples_file)
                                         : FfmpegEncode(c.law, samples_file));
    // This must be an ASSERT: the loop below indexes the tool's output by our size and would read
    // past the end of a shorter one.
    ASSERT_EQ(ours.size(), theirs.size());
    std::vector<int16_t> levels;
    for (int code = 0; code < 256; ++code)
      levels.push_back(Decode(c.law, static_cast<uint8_t>(code)));
    // Builds the ascending list of distinct output levels; std::unique removes only adjacent
    // duplicates, hence the sort. Mu-law codes 0xFF and 0x7F both decode to 0 and so share one
    // entry.
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    size_t differences = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      const uint8_t their_code = static_cast<uint8_t>(theirs[i]);
      if (ours[i] == their_code)
        continue;
      ++differences;
      // Distance is counted in list positions, not amplitude, because steps grow with the level:
      // A-law levels lie 16 apart in the lowest segment and 1024 apart in the highest. Both
      // searches succeed, since the list holds the decoded value of each code.
      const auto ours_at = std::find(levels.begin(), levels.end(), Decode(c.law, ours[i]));
      const auto theirs_at = std::find(levels.begin(), levels.end(), Decode(c.law, their_code));
      EXPECT_LE(std::abs(ours_at - theirs_at), 1)
          << "input " << samples[i] << (c.sox ? " sox " : " ffmpeg ") << SoxName(c.law);
    }
    EXPECT_EQ(c.differences, differences) << (c.sox ? "sox " : "ffmpeg ") << SoxName(c.law);
  }
}

}  // namespace
