/*
 * Passes raw frames to ffmpeg through files in a temporary directory made for each call, and takes
 * the answer from an output file or from the text ffmpeg prints. Each ffmpeg job builds its
 * argument list, with input options ahead of output options, and hands it to one runner that
 * decides success by exit status. A failed run becomes an empty result or, for PSNR, a negative
 * number.
 */
#include "test/support/ffmpeg_raw_video.h"

#include <sys/wait.h>

#include <sstream>

#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/rtc_base/messagedigest.h"

namespace kiv_test {
namespace {

constexpr int kFfmpegTimeoutMs = 60000;

// Runs ffmpeg quietly with `args`; its merged output, or false on failure.
bool RunFfmpeg(const std::vector<std::string>& args, std::string* output) {
  // "-nostdin" keeps ffmpeg from reading the test's own input, and "-y" keeps it from asking
  // before it overwrites a file.
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess ffmpeg(argv, /*merge_stderr=*/true);
  if (!ffmpeg.started()) return false;
  *output = ffmpeg.ReadAll(kFfmpegTimeoutMs);
  // The output is read before the wait, because ffmpeg would stall on a full pipe that nobody
  // drains. Reading and waiting each have their own 60 s limit. A process ended by a signal counts
  // as failed.
  const int status = ffmpeg.Wait(kFfmpegTimeoutMs);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Size(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Raw video has no header, so format and size must be given. ffmpeg applies options to the file
// that follows them, hence "-i" comes last.
std::vector<std::string> RawInput(const std::string& pix_fmt, int width, int height,
                                  const std::string& path) {
  return {"-f", "rawvideo", "-pix_fmt", pix_fmt, "-s", Size(width, height), "-i", path};
}

}  // namespace

std::string FfmpegRawVideo(const std::string& in_pix_fmt, int width, int height,
                           const std::string& input, const std::string& filter,
                           const std::string& out_pix_fmt) {
  ScopedTempDir dir("kiv_ffmpeg_");
  std::vector<std::string> args = RawInput(in_pix_fmt, width, height, dir.Write("in.raw", input));
  if (!filter.empty()) {
    args.push_back("-vf");
    args.push_back(filter);
  }
  // Placed after the input, these options describe the output. With no filter the run only
  // converts the pixel format.
  for (const char* arg : {"-f", "rawvideo", "-pix_fmt"}) args.push_back(arg);
  args.push_back(out_pix_fmt);
  args.push_back(dir.File("out.raw"));
  std::string output;
  if (!RunFfmpeg(args, &output)) return "";
  return dir.Read("out.raw");
}

std::string FfmpegDecode(const std::string& in_format, const std::string& input,
                         const std::string& out_pix_fmt) {
  ScopedTempDir dir("kiv_ffmpeg_");
  std::string output;
  if (!RunFfmpeg({"-f", in_format, "-i", dir.Write("in", input), "-f", "rawvideo", "-pix_fmt",
                  out_pix_fmt, dir.File("out.raw")},
                 &output)) {
    return "";
  }
  return dir.Read("out.raw");
}

std::string FfmpegEncode(const std::string& in_pix_fmt, int width, int height,
                         const std::string& input, const std::string& codec) {
  ScopedTempDir dir("kiv_ffmpeg_");
  std::vector<std::string> args = RawInput(in_pix_fmt, width, height, dir.Write("in.raw", input));
  // |codec| serves both as encoder name and as output format, so it must be a name ffmpeg knows
  // for both, as it does "mjpeg".
  for (const std::string& arg : {std::string("-c:v"), codec, std::string("-f"), codec}) args.push_back(arg);
  args.push_back(dir.File("out"));
  std::string output;
  if (!RunFfmpeg(args, &output)) return "";
  return dir.Read("out");
}

double FfmpegPsnr(int width, int height, const std::string& a, const std::string& b) {
  ScopedTempDir dir("kiv_ffmpeg_");
  std::vector<std::string> args = RawInput("yuv420p", width, height, dir.Write("a.raw", a));
  const std::vector<std::string> second = RawInput("yuv420p", width, height, dir.Write("b.raw", b));
  args.insert(args.end(), second.begin(), second.end());
  // The psnr filter compares the two inputs in order and logs a summary when the streams end. The
  // null muxer discards the frames; the summary goes to standard error, which the runner merges
  // into |output|.
  for (const char* arg : {"-lavfi", "psnr", "-f", "null", "-"}) args.push_back(arg);
  std::string output;
  if (!RunFfmpeg(args, &output)) return -1;
  const size_t at = output.find("average:");
  if (at == std::string::npos) return -1;
  // Skips the 8 characters of "average:" and stops at the next space: "average:41.25 min:40.10"
  // gives "41.25".
  const std::string value = output.substr(at + 8, output.find(' ', at) - at - 8);
  // Identical streams have no error and print "inf"; 1000 stands for that, so a test for a minimum
  // PSNR still passes.
  return value == "inf" ? 1000.0 : std::stod(value);
}

std::vector<std::string> FfmpegFrameMd5(const std::string& pix_fmt, int width, int height,
                                        const std::string& input) {
  ScopedTempDir dir("kiv_ffmpeg_");
  std::vector<std::string> args = RawInput(pix_fmt, width, height, dir.Write("in.raw", input));
  for (const char* arg : {"-pix_fmt", "yuv420p", "-f", "framemd5"}) args.push_back(arg);
  args.push_back(dir.File("out.md5"));
  std::string output;
  std::vector<std::string> md5s;
  if (!RunFfmpeg(args, &output)) return md5s;
  std::istringstream lines(dir.Read("out.md5"));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Header lines start with '#'. In a frame line the hash is the last field, and find_last_of
    // stops at a comma or a space, so "0, 0, 0, 1, 460800, abc" gives "abc".
    md5s.push_back(line.substr(line.find_last_of(", ") + 1));
  }
  return md5s;
}

// Computed in this process without ffmpeg, so a test can hash its own frame bytes and compare them
// with the list above.
std::string Md5Hex(const std::string& bytes) { return rtc::ComputeDigest(rtc::DIGEST_MD5, bytes); }

}  // namespace kiv_test
