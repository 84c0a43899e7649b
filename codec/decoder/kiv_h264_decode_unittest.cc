// The decode tool as a user runs it: a real process on x264 streams made
// here, its exit status, its output file and its lines.

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "codec/decoder/x264_stream.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// status stays -1 unless the process exited, so a failed start cannot pass for exit status 0 or 1.
struct ToolRun {
  bool exited = false;  // by exit(), not a signal
  int status = -1;
  std::string lines;
};

// The tool's stderr goes to a log file beside the output and is read back with cat. Both paths
// enter the shell command unquoted, so they must hold no spaces or shell characters.
ToolRun RunTool(const std::string& in, const std::string& out) {
  ToolRun run;
  const std::string log = out + ".log";
  const int raw = system((std::string(KIV_H264_DECODE) + " " + in + " " + out + " 2>" + log).c_str());
  // system returns -1 when it could not start a child, and that is no wait status to decode.
  run.exited = raw != -1 && WIFEXITED(raw);
  run.status = run.exited ? WEXITSTATUS(raw) : -1;
  run.lines = wels_test::Run("cat " + log);
  return run;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  int c;
  while ((c = fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  fclose(f);
  return bytes;
}

// Picture numbers start at 0, so a line with 5 needs six pictures written. 854 is no multiple of
// 16: the coded width is 54 macroblocks, 864 samples, and the bytes match only with 10 columns
// cropped.
TEST(KivH264Decode, PicturesEqualFfmpegsDecodingAtTheirCroppedSize) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const struct {
    const char* options;
    const char* size;
    const char* expected_line;
  } cases[] = {
      {"--profile baseline --keyint 4", "176x144", "5 176x144 P"},
      {"--profile baseline --slices 4", "854x480", "0 854x480 IDR"},
      {"--profile high --bframes 0 --8x8dct --ref 3", "854x480", "5 854x480 P"},
  };
  for (const auto& c : cases) {
    wels_test::X264Stream stream(c.options, c.size, 6);
    ASSERT_FALSE(stream.bytes().empty()) << c.options;
    const std::string out = stream.path() + ".yuv";
    const ToolRun run = RunTool(stream.path(), out);
    EXPECT_TRUE(run.exited) << c.options;
    EXPECT_EQ(0, run.status) << c.options << "\n" << run.lines;
    EXPECT_NE(std::string::npos, run.lines.find(c.expected_line)) << run.lines;
    const std::string reference = stream.path() + ".ref.yuv";
    wels_test::Run("ffmpeg -loglevel error -y -i " + stream.path() + " -f rawvideo -pix_fmt yuv420p " + reference);
    const std::vector<uint8_t> ours = FileBytes(out), theirs = FileBytes(reference);
    // Without this check a failed ffmpeg run and an empty output would compare equal.
    EXPECT_FALSE(theirs.empty()) << c.options;
    EXPECT_TRUE(ours == theirs) << c.options << ": " << ours.size() << " bytes, ffmpeg " << theirs.size();
  }
}

// The cases are B pictures, interlaced coding, 4:2:2 chroma and 10-bit samples.
TEST(KivH264Decode, RefusedStreamsExitOneWithTheDecodersState) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const char* refused[] = {"--profile high --bframes 3 --b-adapt 0", "--profile high --tff",
                           "--profile high422 --output-csp i422", "--profile high10 --output-depth 10"};
  for (const char* options : refused) {
    wels_test::X264Stream stream(options, "176x144", 6);
    if (stream.bytes().empty()) continue;  // this x264 build lacks the depth or format
    const ToolRun run = RunTool(stream.path(), stream.path() + ".yuv");
    EXPECT_TRUE(run.exited) << options;
    EXPECT_EQ(1, run.status) << options;
    // Exit status 1 also stands for unreadable files and failed writes; this line is printed only
    // for a refusal.
    EXPECT_NE(std::string::npos, run.lines.find("kiv_h264_decode: the decoder refused the stream: state 0x")) << options;
  }
}

TEST(KivH264Decode, DamagedFilesNeverEndInASignal) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  wels_test::X264Stream stream("--profile main --slices 2", "176x144", 4);
  ASSERT_FALSE(stream.bytes().empty());
  const std::vector<uint8_t>& bytes = stream.bytes();
  // An empty file, a bare start code, and a start code with an IDR header byte (0x65 & 31 is 5)
  // but no slice data.
  std::vector<std::vector<uint8_t>> damaged = {{}, {0, 0, 1}, {0, 0, 0, 1, 0x65}};
  damaged.emplace_back(bytes.begin(), bytes.begin() + bytes.size() / 2);
  std::vector<uint8_t> flipped = bytes;
  // The first 40 bytes stay intact; after them one byte in 97 has four bits inverted.
  for (size_t i = 40; i < flipped.size(); i += 97) flipped[i] ^= 0x5a;
  damaged.push_back(flipped);
  for (size_t i = 0; i < damaged.size(); ++i) {
    const std::string path = stream.path() + ".damaged";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    // An empty vector's data may be null, which fwrite must not be given.
    if (!damaged[i].empty()) fwrite(damaged[i].data(), 1, damaged[i].size(), f);
    fclose(f);
    const ToolRun run = RunTool(path, path + ".yuv");
    EXPECT_TRUE(run.exited) << "case " << i;
    // A shell that waits for the tool turns its death by a signal into an ordinary exit status of
    // 128 plus the signal number, such as 139 for signal 11, so the exited check alone would miss
    // it.
    EXPECT_TRUE(run.status == 0 || run.status == 1) << "case " << i;
  }
  const ToolRun missing = RunTool(stream.path() + ".absent", stream.path() + ".yuv");
  EXPECT_EQ(1, missing.status);
  EXPECT_NE(std::string::npos, missing.lines.find("cannot read"));
}

}  // namespace
}  // namespace wels
