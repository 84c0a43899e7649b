/*
 * Checks the conversions against ffmpeg as an independent reference. Each test draws a synthetic
 * picture in some layout, converts it both with ffmpeg and with the code under test, and compares
 * the two yuv420p results. Layouts that only rearrange or average samples must match byte for
 * byte, while RGB and JPEG, where rounding differs, need only reach a PSNR floor.
 */
#include "webrtc/modules/video_capture/capture_frame_conversion.h"

#include <random>
#include <string>

#include "gtest/gtest.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/i420_bytes.h"

namespace webrtc {
namespace {

// Both sides are even, so each 4:2:0 chroma plane is exactly a quarter of the 76800 luma bytes.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Smooth material, as a camera gives (noise would make every lossy
// comparison meaningless), drawn by ffmpeg at the chroma resolution of
// `drawn_as` (yuv420p or yuv422p) and stored as `pix_fmt`.
std::string TestPicture(const std::string& pix_fmt, int width, int height,
                        const std::string& drawn_as = "yuv420p") {
  // At 320x240 this is 153600 bytes for 4:2:2 and 115200 for 4:2:0.
  const size_t drawn_size = drawn_as == "yuv422p" ? width * height * 2 : width * height * 3 / 2;
  // The grey input only supplies a frame of the right size, since geq computes every sample anew.
  // Luma is 16 plus (3X + 2Y) modulo 220, which stays within 16..235: at X=100, Y=10 the sum 320
  // wraps to 100 and gives 116. Chroma swings between 28 and 228.
  return kiv_test::FfmpegRawVideo(drawn_as, width, height, std::string(drawn_size, '\x80'),
                                  "geq=lum='16+X*3+Y*2-220*floor((X*3+Y*2)/220)':cb='128+100*sin(X/11)':"
                                  "cr='128+100*cos(Y/13)'",
                                  pix_fmt);
}

// The yuv420p picture our conversion makes of `input` of `type`.
std::string Converted(VideoType type, const std::string& input, int width, int height,
                      int source_width) {
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(width, height);
  // The crop starts at the top left corner and spans the full height, so source_width alone
  // decides how much of each row is skipped.
  if (ConvertToI420(type, reinterpret_cast<const uint8_t*>(input.data()), 0, 0, source_width,
                    height, input.size(), 0, buffer.get()) != 0) {
    return "";
  }
  return kiv_test::I420Bytes(*buffer);
}

TEST(CaptureFrameConversionTest, YuvLayoutsConvertByteEqualToFfmpeg) {
  struct Case {
    VideoType type;
    const char* pix_fmt;  // ffmpeg's name of the layout
    const char* drawn_as;
  };
  // The 4:2:2 layouts get a chroma row of their own for each line, so that
  // the vertical chroma reduction is compared too.
  const Case cases[] = {{VideoType::kI420, "yuv420p", "yuv420p"},
                        {VideoType::kNV12, "nv12", "yuv420p"},
                        {VideoType::kNV21, "nv21", "yuv420p"},
                        {VideoType::kYUY2, "yuyv422", "yuv422p"},
                        {VideoType::kUYVY, "uyvy422", "yuv422p"}};
  for (const Case& c : cases) {
    const std::string input = TestPicture(c.pix_fmt, kWidth, kHeight, c.drawn_as);
    ASSERT_FALSE(input.empty()) << c.pix_fmt;
    const std::string reference =
        kiv_test::FfmpegRawVideo(c.pix_fmt, kWidth, kHeight, input, "", "yuv420p");
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both pictures' raw bytes.
    EXPECT_TRUE(reference == Converted(c.type, input, kWidth, kHeight, kWidth))
        << c.pix_fmt;
  }
}

TEST(CaptureFrameConversionTest, Yv12IsI420WithTheChromaPlanesSwapped) {
  const std::string i420 = TestPicture("yuv420p", kWidth, kHeight);
  const size_t luma = kWidth * kHeight;
  const size_t chroma = luma / 4;
  // I420 stores Y, U, V and YV12 stores Y, V, U. Here V is taken from offset 96000 and U from
  // 76800, 19200 bytes each.
  const std::string yv12 = i420.substr(0, luma) + i420.substr(luma + chroma, chroma) +
                           i420.substr(luma, chroma);
  EXPECT_TRUE(kiv_test::FfmpegRawVideo("yuv420p", kWidth, kHeight, i420, "", "yuv420p") ==
              Converted(VideoType::kYV12, yv12, kWidth, kHeight, kWidth));
}

// Rows hold 328 luma bytes for a 320-pixel picture, so the converter must skip 8 bytes per luma
// row and 4 per chroma row. Taking the width as the row length would shear the picture.
TEST(CaptureFrameConversionTest, I420WithRowsWiderThanThePictureMatchesFfmpegsCrop) {
  constexpr int kSourceWidth = kWidth + 8;
  const std::string input = TestPicture("yuv420p", kSourceWidth, kHeight);
  const std::string reference = kiv_test::FfmpegRawVideo(
      "yuv420p", kSourceWidth, kHeight, input,
      "crop=" + std::to_string(kWidth) + ":" + std::to_string(kHeight) + ":0:0", "yuv420p");
  ASSERT_FALSE(reference.empty());
  EXPECT_TRUE(reference == Converted(VideoType::kI420, input, kWidth, kHeight, kSourceWidth));
}

TEST(CaptureFrameConversionTest, RgbAndMjpegConvertCloseToFfmpeg) {
  struct Case {
    VideoType type;
    const char* pix_fmt;
    double floor_db;  // Measured 48.2 and 54.3 dB.
  };
  // The floors sit a few dB below the measured values, leaving room for small rounding changes
  // while still catching swapped channels or a wrong colour matrix.
  const Case cases[] = {{VideoType::kRGB24, "bgr24", 45.0}, {VideoType::kARGB, "bgra", 50.0}};
  for (const Case& c : cases) {
    const std::string input = TestPicture(c.pix_fmt, kWidth, kHeight);
    const std::string reference =
        kiv_test::FfmpegRawVideo(c.pix_fmt, kWidth, kHeight, input, "", "yuv420p");
    const std::string ours = Converted(c.type, input, kWidth, kHeight, kWidth);
    // PSNR compares sample by sample, so both pictures must have the same size first.
    ASSERT_EQ(reference.size(), ours.size()) << c.pix_fmt;
    EXPECT_GT(kiv_test::FfmpegPsnr(kWidth, kHeight, ours, reference), c.floor_db) << c.pix_fmt;
  }
  // A JPEG keeps the full range: ffmpeg's own decode of it, unconverted, is
  // the reference.
  const std::string jpeg = kiv_test::FfmpegEncode(
      "yuvj420p", kWidth, kHeight, TestPicture("yuvj420p", kWidth, kHeight), "mjpeg");
  ASSERT_FALSE(jpeg.empty());
  const uint8_t* jpeg_bytes = reinterpret_cast<const uint8_t*>(jpeg.data());
  EXPECT_TRUE(MjpegSizeIs(jpeg_bytes, jpeg.size(), kWidth, kHeight));
  // A readable header is not enough; its size must also equal the claimed one.
  EXPECT_FALSE(MjpegSizeIs(jpeg_bytes, jpeg.size(), 2 * kWidth, 2 * kHeight));
  EXPECT_FALSE(MjpegSizeIs(jpeg_bytes, jpeg.size() / 8, kWidth, kHeight)) << "a cut header";
  const std::string reference = kiv_test::FfmpegDecode("mjpeg", jpeg, "yuvj420p");
  const std::string ours = Converted(VideoType::kMJPEG, jpeg, kWidth, kHeight, kWidth);
  ASSERT_EQ(reference.size(), ours.size());
  EXPECT_GT(kiv_test::FfmpegPsnr(kWidth, kHeight, ours, reference), 48.0) << "measured 51.1 dB";
}

}  // namespace
}  // namespace webrtc
