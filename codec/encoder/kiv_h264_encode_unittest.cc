// The encode tool as a user runs it, with the send path's camera and screen
// records: every stream decodes in ffmpeg frame for frame to the tool's
// reconstruction, the camera's bitrate stays within its peak and mean
// bounds, screen frame numbers step only after reference pictures, the
// acceptance sources' bytes are the same under every CPU word and keep
// their recorded digests, and bad sizes, rates and options end with exit 1
// and a line.

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/sanitizer_profile.h"
#include "test/support/video_tools.h"

namespace {

constexpr int kFps = 30;
// A sanitized encode tool runs several times slower: the same cases and
// checks on fewer pictures there. The camera keeps eight seconds: its mean
// rate holds the first pictures' overshoot, which six seconds bring past the
// mean bound. The other runs keep a second.
constexpr int kCameraFrames = kiv_test::kSanitizedBuild ? 8 * kFps : 10 * kFps;
constexpr int kShortRunFrames = kiv_test::kSanitizedBuild ? kFps : 3 * kFps;

struct ToolRun {
  int status = -1;             // the exit status; -1 when it did not exit normally
  std::string log;             // its stderr
  std::vector<int64_t> bytes;  // per input picture, 0 for a skipped one
};

ToolRun Encode(const std::string& args, const std::string& in, const std::string& out,
               const std::string& recon = "") {
  ToolRun run;
  const std::string log = out + ".log";
  const std::string command =
      std::string(KIV_H264_ENCODE) + " " + args + " " + in + " " + out + " " + recon + " >/dev/null 2>" + log;
  const int raw = system(command.c_str());
  run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const std::vector<uint8_t> text = kiv_test::ReadFileBytes(log);
  run.log.assign(text.begin(), text.end());
  size_t at = 0;
  while (at < run.log.size()) {
    size_t end = run.log.find('\n', at);
    if (end == std::string::npos) end = run.log.size();
    int index = 0;
    char type[8];
    long long bytes = 0;
    if (sscanf(run.log.substr(at, end - at).c_str(), "%d %7s %lld", &index, type, &bytes) == 3 &&
        index == static_cast<int>(run.bytes.size())) {
      run.bytes.push_back(bytes);
    }
    at = end + 1;
  }
  return run;
}

class EncodeToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg or x264 missing";
    char dir_template[] = "/tmp/kiv_encode_tool_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir_template));
    dir_ = dir_template;
  }
  void TearDown() override {
    if (!dir_.empty()) system(("rm -rf " + dir_).c_str());
  }

  // `frames` pictures of a lavfi graph as I420 in the test's directory.
  std::string Source(const std::string& name, const std::string& graph, int frames) {
    const std::string path = dir_ + "/" + name + ".yuv";
    kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", graph, "-frames:v",
                       std::to_string(frames), "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", path});
    return path;
  }

  // Encodes and checks that ffmpeg's decoding of the stream equals the
  // reconstruction, hash for hash; the run.
  ToolRun EncodeAndCompare(const std::string& args, const std::string& source, const std::string& size,
                           const std::string& name) {
    const std::string stream = dir_ + "/" + name + ".264", recon = dir_ + "/" + name + ".rec.yuv";
    ToolRun run = Encode(args, source, stream, recon);
    EXPECT_EQ(0, run.status) << args << "\n" << run.log;
    if (run.status != 0) return run;
    const std::vector<std::string> decoded = kiv_test::FrameMd5(stream, {"-f", "h264"});
    const std::vector<std::string> reconstructed =
        kiv_test::FrameMd5(recon, {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size});
    EXPECT_FALSE(decoded.empty()) << args;
    EXPECT_EQ(reconstructed, decoded) << args;
    int64_t coded = 0;
    for (int64_t b : run.bytes) coded += b > 0 ? 1 : 0;
    EXPECT_EQ(static_cast<size_t>(coded), decoded.size()) << args;
    return run;
  }

  std::string dir_;
};

// The camera's rate: no 5 s window of time stamps above the peak rate, the
// run's mean at most 10 % above the target (a mean below it is printed).
void CheckCameraRate(const ToolRun& run, int target_kbps, int peak_kbps, const std::string& what) {
  ASSERT_GE(run.bytes.size(), static_cast<size_t>(5 * kFps)) << what;
  int64_t total = 0, window = 0, worst = 0;
  for (size_t f = 0; f < run.bytes.size(); ++f) {
    total += run.bytes[f];
    window += run.bytes[f];
    if (f >= 5 * kFps) window -= run.bytes[f - 5 * kFps];
    if (f + 1 >= 5 * kFps && window > worst) worst = window;
  }
  const double peak = worst * 8.0 / 5 / 1000;
  const double mean = total * 8.0 * kFps / run.bytes.size() / 1000;
  printf("%s: mean %.0f kbit/s for %d, busiest 5 s %.0f kbit/s for at most %d\n", what.c_str(), mean, target_kbps,
         peak, peak_kbps);
  EXPECT_LE(peak, peak_kbps) << what;
  EXPECT_LE(mean, target_kbps * 1.10) << what;
}

// A camera source at its size and target: a lavfi graph, or (none) x264's
// 800 kbit/s stream of testsrc2 as ffmpeg decodes it. One case each, so that
// a sanitized build's shards share them out.
struct CameraCase {
  const char* name;
  const char* graph;
  const char* size;
  int kbps;
};

class EncodeToolCameraTest : public EncodeToolTest, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(EncodeToolCameraTest, StreamDecodesToTheReconstructionWithinItsRate) {
  const CameraCase& c = GetParam();
  std::string source;
  if (c.graph) {
    source = Source(c.name, c.graph, kCameraFrames);
  } else {
    const std::string x264 =
        kiv_test::MakeX264Stream(dir_, "x264.264", c.size, kCameraFrames, {"--bitrate", "800"});
    ASSERT_FALSE(x264.empty());
    source = dir_ + "/x264.yuv";
    kiv_test::RunTool({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "h264", "-i", x264, "-pix_fmt", "yuv420p",
                       "-f", "rawvideo", "-y", source});
  }
  const std::string args = std::string("--size ") + c.size + " --fps 30 --bitrate " + std::to_string(c.kbps);
  const ToolRun run = EncodeAndCompare(args, source, c.size, "camera");
  if (run.status == 0) CheckCameraRate(run, c.kbps, c.kbps * 3 / 2, args);
}

const CameraCase kCameraCases[] = {
    {"Testsrc720", "testsrc2=size=1280x720:rate=30", "1280x720", 1000},
    {"Mandelbrot1080", "mandelbrot=size=1920x1080:rate=30", "1920x1080", 2500},
    {"X264Decoded720", nullptr, "1280x720", 600},
};
INSTANTIATE_TEST_SUITE_P(Sources, EncodeToolCameraTest, ::testing::ValuesIn(kCameraCases),
                         [](const ::testing::TestParamInfo<CameraCase>& info) { return info.param.name; });

// The coding variants on the first pictures of a moving camera source.
TEST_F(EncodeToolTest, CodingVariantsDecodeToTheReconstruction) {
  const std::string source = Source("testsrc2", "testsrc2=size=1280x720:rate=30", kShortRunFrames);
  const char* const variants[] = {
      "--cabac", "--high", "--trellis", "--slices 4", "--cabac --slices 3",
      "--deblock 0:-6:-6", "--deblock 0:6:6", "--deblock 1:0:0", "--deblock 2:-6:6", "--deblock 2:6:-6",
  };
  for (const char* variant : variants) {
    EncodeAndCompare(std::string("--size 1280x720 --fps 30 --bitrate 1000 ") + variant, source, "1280x720",
                     "variant");
  }
}

// frame_num of each picture as ffmpeg reads it steps by one after a
// reference picture and stays after a non-reference one, and its POC steps
// by two modulo the SPS's range; an IDR starts both at 0. The screen
// profile's second temporal layer gives the non-reference pictures, every
// second one.
void CheckFrameNumbers(const std::string& stream) {
  int previous_frame_num = -1, previous_poc = -1;
  bool previous_reference = false;
  int pictures = 0, non_reference = 0;
  int nal_ref_idc = 0, nal_type = 0, poc_range = 0;
  for (const kiv_test::TraceSection& section : kiv_test::TraceHeaders(stream)) {
    if (section.Get("log2_max_pic_order_cnt_lsb_minus4"))
      poc_range = 1 << (*section.Get("log2_max_pic_order_cnt_lsb_minus4") + 4);
    if (section.Get("nal_ref_idc")) nal_ref_idc = static_cast<int>(*section.Get("nal_ref_idc"));
    if (section.Get("nal_unit_type")) nal_type = static_cast<int>(*section.Get("nal_unit_type"));
    if (section.title.find("Slice Header") == std::string::npos || !section.Get("frame_num")) continue;
    if (section.Get("first_mb_in_slice").value_or(0) != 0) continue;
    const int frame_num = static_cast<int>(*section.Get("frame_num"));
    const int poc = static_cast<int>(section.Get("pic_order_cnt_lsb").value_or(-1));
    if (nal_type == 5) {
      EXPECT_EQ(0, frame_num) << "picture " << pictures;
      EXPECT_EQ(0, poc) << "picture " << pictures;
    } else if (previous_frame_num >= 0) {
      EXPECT_EQ(previous_frame_num + (previous_reference ? 1 : 0), frame_num) << "picture " << pictures;
      ASSERT_GT(poc_range, 0);
      EXPECT_EQ((previous_poc + 2) % poc_range, poc) << "picture " << pictures;
    }
    previous_frame_num = frame_num;
    previous_poc = poc;
    previous_reference = nal_ref_idc != 0;
    non_reference += nal_ref_idc == 0 ? 1 : 0;
    ++pictures;
  }
  EXPECT_GT(pictures, 0);
  EXPECT_EQ(pictures / 2, non_reference);
}

TEST_F(EncodeToolTest, ScreenContentDecodesToTheReconstructionAndNumbersReferencesOnly) {
  const std::string scrolled = Source(
      "scrolled", "cellauto=size=1280x720:rate=30,trim=end_frame=1,loop=loop=-1:size=1,scroll=vertical=0.003",
      kShortRunFrames);
  const std::string window =
      Source("window",
             "color=c=0x303030:size=1280x720:rate=30[bg];testsrc2=size=320x240:rate=30[w];"
             "[bg][w]overlay=x='mod(6*n,960)':y='mod(3*n,480)'",
             kShortRunFrames);
  const std::string testsrc = Source("testsrc2", "testsrc2=size=1920x1080:rate=30", kShortRunFrames);
  const struct {
    const std::string* source;
    const char* size;
    const char* extra;
  } cases[] = {{&scrolled, "1280x720", ""},
               {&window, "1280x720", ""},
               {&window, "1280x720", " --scene-change"},
               {&testsrc, "1920x1080", ""}};
  for (const auto& c : cases) {
    const std::string args = std::string("--profile screen --size ") + c.size + " --fps 30 --bitrate 1500" + c.extra;
    if (EncodeAndCompare(args, *c.source, c.size, "screen").status == 0) {
      SCOPED_TRACE(args);
      CheckFrameNumbers(dir_ + "/screen.264");
    }
  }
}

TEST_F(EncodeToolTest, FourThreadsGiveTheOneThreadStream) {
  const std::string source = Source("testsrc2", "testsrc2=size=1280x720:rate=30", kShortRunFrames);
  // Threaded slices keep the deblocking inside each slice (idc 2); the one
  // thread run is asked for the same. Asked for idc 0, several threads still
  // filter inside the slices only: the same stream again.
  const std::string args = "--size 1280x720 --fps 30 --bitrate 1000 --slices 4 --deblock 2:0:0 ";
  const ToolRun one = Encode(args + "--threads 1", source, dir_ + "/one.264");
  ASSERT_EQ(0, one.status) << one.log;
  const ToolRun four = Encode(args + "--threads 4 --load-balance 0", source, dir_ + "/four.264");
  ASSERT_EQ(0, four.status) << four.log;
  EXPECT_TRUE(kiv_test::ReadFileBytes(dir_ + "/one.264") == kiv_test::ReadFileBytes(dir_ + "/four.264"));
  const ToolRun across = Encode("--size 1280x720 --fps 30 --bitrate 1000 --slices 4 --deblock 0:0:0 --threads 4 "
                                "--load-balance 0",
                                source, dir_ + "/across.264");
  ASSERT_EQ(0, across.status) << across.log;
  EXPECT_TRUE(kiv_test::ReadFileBytes(dir_ + "/one.264") == kiv_test::ReadFileBytes(dir_ + "/across.264"));
  for (const char* threads : {"--threads 2", "--threads 4 --load-balance 1"})
    EncodeAndCompare(args + threads, source, "1280x720", "threads");
}

// The acceptance sources in the camera configuration (the tool's defaults)
// and the best one (CABAC, High, the widest QP range), one second each: the
// portable kernels (CPU word 0) and the host's instruction sets give the
// same bytes, and those bytes are the ones the encoder wrote before its
// kernels and loops were made faster. Speed work must keep them; a change
// of the stream itself records new digests, with the reason in its commit.
// The digests are the MD5 of each stream as this test writes it, taken with
// md5sum from the encoder as it stood before that work (both CPU words
// agreed); the sources come from this machine's ffmpeg at test time.
TEST_F(EncodeToolTest, StreamBytesAreTheSameUnderEveryCpuWordAndKeepTheirDigest) {
  constexpr int kFrames = kFps;
  const std::string testsrc = Source("testsrc2", "testsrc2=size=1280x720:rate=30", kFrames);
  const std::string mandelbrot = Source("mandelbrot", "mandelbrot=size=640x360:rate=30", kFrames);
  const struct {
    const std::string* source;
    const char* args;
    const char* size;
    const char* md5;
  } cases[] = {
      {&testsrc, "--bitrate 1500", "1280x720", "f2709a7fb979acd378e8f80b4b868be5"},
      {&testsrc, "--bitrate 1500 --qp 12:51 --high", "1280x720", "9e65c96133f673b8bae038f5b8954ee0"},
      {&mandelbrot, "--bitrate 600", "640x360", "c0887b787d469c2e0564ed10107361bf"},
      {&mandelbrot, "--bitrate 600 --qp 12:51 --high", "640x360", "6fe3c819b3dfd8fb9cb2d3c015c79cbc"},
  };
  for (const auto& c : cases) {
    const std::string args = std::string("--size ") + c.size + " --fps 30 " + c.args;
    SCOPED_TRACE(args);
    if (EncodeAndCompare(args, *c.source, c.size, "host").status != 0) continue;
    const ToolRun portable = Encode(args + " --portable", *c.source, dir_ + "/portable.264");
    ASSERT_EQ(0, portable.status) << portable.log;
    const std::vector<uint8_t> host = kiv_test::ReadFileBytes(dir_ + "/host.264");
    EXPECT_TRUE(host == kiv_test::ReadFileBytes(dir_ + "/portable.264"));
    EXPECT_EQ(c.md5, kiv_test::Md5Hex(std::string(host.begin(), host.end())));
  }
}

TEST_F(EncodeToolTest, SizeLimitedSlicesKeepTheirConstraint) {
  const std::string source = Source("testsrc2", "testsrc2=size=1280x720:rate=30", 90);
  for (const char* threads : {"", " --threads 4"}) {
    const std::string args = std::string("--size 1280x720 --fps 30 --bitrate 1000 --slice-size 1200") + threads;
    if (EncodeAndCompare(args, source, "1280x720", "limited").status != 0) continue;
    const std::vector<uint8_t> stream = kiv_test::ReadFileBytes(dir_ + "/limited.264");
    // The start codes, then each slice NAL unit's size between them.
    std::vector<size_t> starts;
    for (size_t i = 0; i + 4 <= stream.size(); ++i) {
      if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 0 && stream[i + 3] == 1) starts.push_back(i + 4);
    }
    for (size_t k = 0; k < starts.size(); ++k) {
      const size_t end = k + 1 < starts.size() ? starts[k + 1] - 4 : stream.size();
      const int type = stream[starts[k]] & 0x1f;
      if (type == 1 || type == 5) EXPECT_LE(end - starts[k], 1200u) << args << " NAL at " << starts[k];
    }
  }
}

TEST_F(EncodeToolTest, LongTermReferenceStreamsDecodeToTheReconstruction) {
  const std::string source = Source("testsrc2", "testsrc2=size=1280x720:rate=30", 90);
  EncodeAndCompare("--size 1280x720 --fps 30 --bitrate 1000 --ltr", source, "1280x720", "ltr");
}

TEST_F(EncodeToolTest, BadSizesRatesAndOptionsEndWithALine) {
  const std::string source = Source("small", "testsrc2=size=176x144:rate=30", 2);
  const char* const refused[] = {
      "--size 8x8 --fps 30 --bitrate 100",        // below 16 samples
      "--size 175x144 --fps 30 --bitrate 100",    // odd for I420
      "--size 176x144 --fps 0 --bitrate 100",     // no rate
      "--size 176x144 --fps 30 --bitrate -5",     // negative bitrate
      "--size 176x144 --fps 30",                  // bitrate missing
      "--size 176x144 --fps 30 --bitrate 100 --deblock 7:0:0",  // loop filter idc out of range
      "--size 176x144 --fps 30 --bitrate 100 --profile movie",
      "--size 176x144 --fps 30 --bitrate 100 --colour",
      "--size 176x144 --fps x --bitrate 100",
  };
  for (const char* args : refused) {
    const ToolRun run = Encode(args, source, dir_ + "/refused.264");
    EXPECT_EQ(1, run.status) << args;
    EXPECT_NE(std::string::npos, run.log.find("kiv_h264_encode: ")) << args << "\n" << run.log;
  }
  const ToolRun missing = Encode("--size 176x144 --fps 30 --bitrate 100", dir_ + "/absent.yuv", dir_ + "/x.264");
  EXPECT_EQ(1, missing.status);
  EXPECT_NE(std::string::npos, missing.log.find("cannot read")) << missing.log;
}

}  // namespace
