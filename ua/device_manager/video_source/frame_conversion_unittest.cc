#include "ua/device_manager/video_source/frame_conversion.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "ua/device_manager/video_source/aspect_adaptation.h"
#include "ua/device_manager/video_source/frame_geometry.h"

namespace {

// One picture of ffmpeg's testsrc2 as raw `pix_fmt` bytes.
std::string TestPattern(const std::string& pix_fmt, int width, int height) {
  kiv_test::ScopedTempDir dir;
  const std::string path = dir.path() + "/pattern.raw";
  kiv_test::RunTool({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                     "-i", "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height),
                     "-frames:v", "1", "-pix_fmt", pix_fmt, "-f", "rawvideo", path});
  const std::vector<uint8_t> bytes = kiv_test::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The checked frame record of `bytes` as a producer hands them in.
RawVideoFrame Produced(std::string* bytes, int32_t type, int width, int height, int stride_y,
                       int stride_uv, int rotation = 0) {
  ProducedFrame produced;
  produced.data = reinterpret_cast<uint8_t*>(&(*bytes)[0]);
  produced.length = bytes->size();
  produced.width = width;
  produced.height = height;
  produced.strides[0] = stride_y;
  produced.strides[1] = produced.strides[2] = stride_uv;
  produced.type = type;
  produced.rotation = rotation;
  RawVideoFrame frame;
  const char* problem = nullptr;
  EXPECT_TRUE(MakeRawVideoFrame(produced, &frame, &problem)) << problem;
  return frame;
}

// The frame's picture as packed yuv420p bytes.
std::string Packed(const RawVideoFrame& frame) {
  std::string bytes;
  const int chroma_width = (frame.width + 1) / 2;
  const int chroma_height = (frame.height + 1) / 2;
  for (int i = 0; i < 3; ++i) {
    const int width = i ? chroma_width : frame.width;
    const int height = i ? chroma_height : frame.height;
    for (int row = 0; row < height; ++row)
      bytes.append(reinterpret_cast<const char*>(frame.planes[i] + row * frame.strides[i]), width);
  }
  return bytes;
}

class FrameConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg is not installed";
  }
};

TEST_F(FrameConversionTest, NvFramesBecomeTheI420FfmpegMakesOfThem) {
  struct Case {
    const char* pix_fmt;
    int32_t type;
    int rotation;
    const char* filter;
    int out_width;
    int out_height;
  } cases[] = {
      {"nv12", RawVideoType::kNV12, 0, "", 640, 480},
      {"nv21", RawVideoType::kNV21, 0, "", 640, 480},
      {"nv12", RawVideoType::kNV12, 90, "transpose=clock", 480, 640},
      {"nv12", RawVideoType::kNV12, 180, "hflip,vflip", 640, 480},
      {"nv12", RawVideoType::kNV12, 270, "transpose=cclock", 480, 640},
      {"nv21", RawVideoType::kNV21, 90, "transpose=clock", 480, 640},
      // An angle libyuv does not turn by is taken as none.
      {"nv12", RawVideoType::kNV12, 45, "", 640, 480},
  };
  for (const Case& c : cases) {
    std::string input = TestPattern(c.pix_fmt, 640, 480);
    ASSERT_EQ(640u * 480 * 3 / 2, input.size());
    FrameConverter converter;
    RawVideoFrame out;
    ASSERT_TRUE(converter.Convert(Produced(&input, c.type, 640, 480, 640, 640, c.rotation), &out));
    EXPECT_EQ(RawVideoType::kI420, out.type);
    EXPECT_EQ(0, out.rotation);
    EXPECT_EQ(c.out_width, out.width) << c.filter;
    EXPECT_EQ(c.out_height, out.height) << c.filter;
    EXPECT_EQ(PackedI420Size(out.width, out.height), out.data_length);
    const std::string expected =
        kiv_test::FfmpegRawVideo(c.pix_fmt, 640, 480, input, c.filter, "yuv420p");
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(expected == Packed(out)) << c.pix_fmt << " " << c.rotation;
  }
}

TEST_F(FrameConversionTest, AbgrIsConvertedCloseToFfmpegAndKeepsItsRotation) {
  std::string input = TestPattern("rgba", 640, 480);  // libyuv's ABGR: R, G, B, A in memory
  FrameConverter converter;
  RawVideoFrame out;
  ASSERT_TRUE(converter.Convert(Produced(&input, RawVideoType::kABGR, 640, 480, 2560, 0, 90), &out));
  EXPECT_EQ(RawVideoType::kI420, out.type);
  EXPECT_EQ(90, out.rotation);
  EXPECT_EQ(640, out.width);
  const std::string reference = kiv_test::FfmpegRawVideo("rgba", 640, 480, input, "", "yuv420p");
  // Recorded: 50.0 dB (the two converters round differently).
  EXPECT_GT(kiv_test::FfmpegPsnr(640, 480, reference, Packed(out)), 45.0);
}

TEST_F(FrameConversionTest, OddSizesGetWholeChromaPlanes) {
  // 641 x 481: chroma is 321 x 241 and stays inside the frame's buffers
  // (the sanitizers watch the writes).
  for (int32_t type : {RawVideoType::kNV12, RawVideoType::kABGR}) {
    const bool nv = type == RawVideoType::kNV12;
    const int stride = nv ? 642 : 641 * 4;
    const size_t size = nv ? 642u * (481 + 241) : 641u * 4 * 481;
    std::string input(size, '\0');
    for (size_t i = 0; i < size; ++i) input[i] = static_cast<char>(i * 7);
    FrameConverter converter;
    RawVideoFrame out;
    ASSERT_TRUE(converter.Convert(Produced(&input, type, 641, 481, stride, 0, 90), &out));
    EXPECT_EQ(out.strides[1], (out.strides[0] + 1) / 2);
    EXPECT_LE(static_cast<uint64_t>(out.planes[2] - out.data) + out.strides[2] * 241u,
              out.data_length);
  }
}

TEST_F(FrameConversionTest, I420IsUsedInPlaceAndOtherTypesPassAsGiven) {
  std::string i420 = TestPattern("yuv420p", 64, 48);
  FrameConverter converter;
  RawVideoFrame out;
  const RawVideoFrame in = Produced(&i420, RawVideoType::kI420, 64, 48, 64, 32, 90);
  ASSERT_TRUE(converter.Convert(in, &out));
  EXPECT_EQ(in.data, out.data);
  EXPECT_EQ(in.planes[2], out.planes[2]);
  EXPECT_EQ(90, out.rotation);
  for (int32_t type : {RawVideoType::kBGRA, RawVideoType::kHandle, RawVideoType::kHandleWithTuple}) {
    std::string bytes(64 * 48 * 4, '\x10');
    const RawVideoFrame passed = Produced(&bytes, type, 64, 48, 256, 0);
    ASSERT_TRUE(converter.Convert(passed, &out));
    EXPECT_EQ(passed.data, out.data);
    EXPECT_EQ(type, out.type);
    EXPECT_EQ(bytes.size(), out.data_length);
    // The scaler does not touch them either.
    AspectAdapter adapter;
    EXPECT_EQ(passed.data, adapter.Adapt(out, 640, 480, kAdaptCrop).data);
  }
}

TEST_F(FrameConversionTest, ACameraFrameIsCroppedToTheTargetAspect) {
  std::string input = TestPattern("yuv420p", 1280, 720);
  AspectAdapter adapter;
  const RawVideoFrame out =
      adapter.Adapt(Produced(&input, RawVideoType::kI420, 1280, 720, 1280, 640), 640, 480, kAdaptCrop);
  EXPECT_EQ(960, out.width);
  EXPECT_EQ(720, out.height);
  EXPECT_EQ(PackedI420Size(960, 720), out.data_length);
  EXPECT_TRUE(kiv_test::FfmpegRawVideo("yuv420p", 1280, 720, input, "crop=960:720:160:0",
                                       "yuv420p") == Packed(out));
}

TEST_F(FrameConversionTest, AScreenFrameIsPaddedWithBlackBars) {
  std::string input = TestPattern("yuv420p", 1024, 768);
  AspectAdapter adapter;
  const RawVideoFrame out =
      adapter.Adapt(Produced(&input, RawVideoType::kI420, 1024, 768, 1024, 512), 1280, 720, kAdaptPad);
  ASSERT_EQ(1368, out.width);
  ASSERT_EQ(768, out.height);
  const std::string padded = Packed(out);
  EXPECT_EQ(kiv_test::Md5Hex(input),
            kiv_test::Md5Hex(kiv_test::FfmpegRawVideo("yuv420p", 1368, 768, padded,
                                                      "crop=1024:768:172:0", "yuv420p")));
  for (int row : {0, 400, 767}) {
    EXPECT_EQ(0, out.planes[0][row * 1368 + 171]);
    EXPECT_EQ(0, out.planes[0][row * 1368 + 1196]);
  }
  EXPECT_EQ(128, out.planes[1][10 * 684 + 85]);
  EXPECT_EQ(128, out.planes[2][10 * 684 + 598]);
}

TEST_F(FrameConversionTest, AStretchedFrameIsCloseToFfmpegsAreaScaling) {
  std::string input = TestPattern("yuv420p", 1280, 720);
  AspectAdapter adapter;
  const RawVideoFrame out = adapter.Adapt(
      Produced(&input, RawVideoType::kI420, 1280, 720, 1280, 640), 640, 480, kAdaptStretch);
  ASSERT_EQ(960, out.width);
  ASSERT_EQ(720, out.height);
  const std::string reference =
      kiv_test::FfmpegRawVideo("yuv420p", 1280, 720, input, "scale=960:720:flags=area", "yuv420p");
  // Recorded: 53.7 dB.
  EXPECT_GT(kiv_test::FfmpegPsnr(960, 720, reference, Packed(out)), 48.0);
}

TEST(AspectAdaptationTest, FramesThatNeedNothingPassUnchanged) {
  std::vector<uint8_t> bytes(1280 * 720 * 3 / 2, 16);
  RawVideoFrame frame;
  frame.data = frame.planes[0] = bytes.data();
  frame.planes[1] = bytes.data() + 1280 * 720;
  frame.planes[2] = frame.planes[1] + 640 * 360;
  frame.strides[0] = 1280;
  frame.strides[1] = frame.strides[2] = 640;
  frame.width = 1280;
  frame.height = 720;
  frame.data_length = bytes.size();
  AspectAdapter adapter;
  EXPECT_EQ(frame.data, adapter.Adapt(frame, 640, 360, kAdaptCrop).data);  // same aspect
  EXPECT_EQ(frame.data, adapter.Adapt(frame, 0, 0, kAdaptPad).data);
  EXPECT_EQ(frame.data, adapter.Adapt(frame, 640, 480, kAdaptNone).data);
  EXPECT_EQ(frame.data, adapter.Adapt(frame, 640, 480, 9).data);
  struct Case {
    int width, height, target_width, target_height, mode;
    int out_width, out_height;
  } cases[] = {
      {1280, 720, 640, 480, kAdaptNone, 0, 0},
      {1280, 720, 640, 480, kAdaptCropDefault, 960, 720},
      // Crops stay inside the frame: odd sides round down.
      {1000, 561, 1280, 720, kAdaptCrop, 996, 560},
      {1000, 561, 1280, 720, kAdaptStretch, 996, 560},
      {1024, 768, 1280, 720, kAdaptPad, 1368, 768},
      // A frame wider than the target grows in height.
      {1280, 720, 640, 480, kAdaptPad, 1280, 960},
  };
  for (const Case& c : cases) {
    const AdaptedSize size =
        AdaptedFrameSize(c.width, c.height, c.target_width, c.target_height, c.mode);
    EXPECT_EQ(c.out_width, size.width) << c.width << "x" << c.height << " mode " << c.mode;
    EXPECT_EQ(c.out_height, size.height) << c.width << "x" << c.height << " mode " << c.mode;
  }
}

}  // namespace
