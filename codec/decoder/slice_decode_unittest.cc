#include "codec/decoder/slice_decode.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "codec/decoder/test_frame_md5.h"
#include "codec/decoder/x264_stream.h"
#include "gtest/gtest.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

// An x264 stream of an ffmpeg source made at test time, with ffmpeg's
// framemd5 of it.
class SourceStream {
 public:
  SourceStream(const std::string& source, const std::string& size, int frames, const std::string& x264_options) {
    char dir_template[] = "/tmp/cavlc_stream_XXXXXX";
    dir_ = mkdtemp(dir_template);
    path_ = dir_ + "/out.264";
    wels_test::Run("ffmpeg -loglevel error -y -f lavfi -i '" + Source(source, size) + "' -frames:v " +
                   std::to_string(frames) + " -pix_fmt yuv420p " + dir_ + "/in.y4m");
    wels_test::Run("x264 --quiet " + x264_options + " -o " + path_ + " " + dir_ + "/in.y4m 2>&1");
    FILE* f = fopen(path_.c_str(), "rb");
    if (f != nullptr) {
      int c;
      while ((c = fgetc(f)) != EOF) bytes_.push_back(static_cast<uint8_t>(c));
      fclose(f);
    }
    for (std::string hash : kiv_test::FrameMd5(path_, {"-f", "h264"})) {
      hash.erase(0, hash.find_first_not_of(' '));
      md5_.push_back(hash);
    }
  }
  ~SourceStream() { wels_test::Run("rm -rf " + dir_); }
  SourceStream(const SourceStream&) = delete;
  SourceStream& operator=(const SourceStream&) = delete;

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  const std::vector<std::string>& md5() const { return md5_; }

 private:
  static std::string Source(const std::string& source, const std::string& size) {
    if (source == "mandelbrot") return "mandelbrot=size=" + size + ":rate=30";
    if (source == "noise") return "testsrc2=size=" + size + ":rate=30,noise=alls=80:allf=t+u";
    if (source == "fade") return "testsrc2=size=" + size + ":rate=30,fade=in:0:20";
    return "testsrc2=size=" + size + ":rate=30";
  }
  std::string dir_;
  std::string path_;
  std::vector<uint8_t> bytes_;
  std::vector<std::string> md5_;
};

struct Fixture {
  const char* source;
  const char* size;
  int frames;
  const char* options;
};

const char kBaseline[] = "--profile baseline --bframes 0 ";

void ExpectFrameMd5Equal(const Fixture& f, const std::string& options) {
  SourceStream stream(f.source, f.size, f.frames, options);
  ASSERT_FALSE(stream.bytes().empty()) << options;
  ASSERT_EQ(static_cast<int>(stream.md5().size()), f.frames) << options;
  const bool grey = options.find("i400") != std::string::npos;
  for (bool host : {false, true}) {
    const wels_test::DecodedStream ours = wels_test::DecodeStream(stream.bytes(), host);
    ASSERT_EQ(ours.md5.size(), stream.md5().size()) << options << " host " << host;
    for (size_t i = 0; i < ours.md5.size(); ++i) {
      EXPECT_EQ(ours.md5[i], stream.md5()[i]) << options << " frame " << i << " host " << host;
    }
    for (int32_t state : ours.states) EXPECT_EQ(state, 0) << options;
    if (grey) EXPECT_TRUE(ours.chroma_grey) << options;
  }
}

TEST(SliceDecodeTest, BaselineStreamsDecodeToFfmpegsFrames) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const Fixture fixtures[] = {
      {"testsrc2", "176x144", 6, "--keyint 3"},
      {"mandelbrot", "176x144", 5, ""},
      {"noise", "176x144", 3, "--qp 1"},
      {"testsrc2", "176x144", 8, "--ref 4"},
      {"testsrc2", "176x144", 6, "--ref 16 --keyint 600 --no-scenecut"},
      {"testsrc2", "176x144", 4, "--slices 4"},
      {"mandelbrot", "176x144", 4, "--slice-max-size 800"},
      {"testsrc2", "176x144", 4, "--constrained-intra"},
      {"testsrc2", "176x144", 6, "--intra-refresh"},
      {"testsrc2", "176x144", 4, "--deblock -6:-6"},
      {"testsrc2", "176x144", 4, "--deblock 6:6"},
      {"testsrc2", "176x144", 4, "--no-deblock"},
      {"testsrc2", "176x144", 4, "--chroma-qp-offset 6"},
      {"testsrc2", "176x144", 4, "--chroma-qp-offset -6"},
      {"testsrc2", "854x480", 3, ""},
      {"mandelbrot", "1920x1080", 2, "--ref 1"},
  };
  for (const Fixture& f : fixtures) ExpectFrameMd5Equal(f, kBaseline + std::string(f.options));
}

TEST(SliceDecodeTest, HighProfileCavlcStreamsDecodeToFfmpegsFrames) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const char kHigh[] = "--profile high --no-cabac --bframes 0 ";
  const Fixture fixtures[] = {
      {"testsrc2", "176x144", 4, "--8x8dct"},
      {"mandelbrot", "176x144", 4, "--cqm jvt"},
      {"fade", "176x144", 8, "--weightp 2 --ref 3"},
      {"testsrc2", "176x144", 3, "--output-csp i400"},
  };
  for (const Fixture& f : fixtures) ExpectFrameMd5Equal(f, kHigh + std::string(f.options));
}

}  // namespace
}  // namespace wels
