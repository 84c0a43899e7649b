/*
 * Tests I420Buffer's memory layout, rotation, cropping, scaling, blackening and failed copies.
 * Layout and cropping are checked against numbers worked out by hand, while rotation and scaling
 * are compared with pictures that ffmpeg makes from the same input. Seeded noise serves as input
 * where a misplaced byte has to be noticed, and since the seeds are fixed, a failure can be
 * repeated.
 */
#include "webrtc/api/video/i420_buffer.h"

#include <stdint.h>

#include <random>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/ffmpeg_raw_video.h"
#include "test/support/i420_bytes.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

// A picture of seeded noise, which any misplaced byte shows.
rtc::scoped_refptr<I420Buffer> NoisePicture(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  // Chroma sides round up, as in the buffer itself: 5x3 gives 15 + 2 * 3 * 2 = 27 bytes.
  std::string bytes(static_cast<size_t>(width) * height + 2 * ((width + 1) / 2) * ((height + 1) / 2), 0);
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return kiv_test::I420FromBytes(bytes, width, height);
}

TEST(I420BufferTest, CreateLaysThePlanesBackToBackInOneAlignedBlock) {
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(3, 3);
  EXPECT_EQ(3, buffer->StrideY());
  EXPECT_EQ(2, buffer->StrideU());
  EXPECT_EQ(2, buffer->StrideV());
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer->DataY()) % 64);
  // Three rows of 3 bytes put U at offset 9, and two rows of 2 bytes put V another 4 further on.
  EXPECT_EQ(buffer->DataY() + 9, buffer->DataU());
  EXPECT_EQ(buffer->DataU() + 4, buffer->DataV());
  EXPECT_EQ(2, buffer->ChromaWidth());
  EXPECT_EQ(2, buffer->ChromaHeight());
  EXPECT_TRUE(buffer->HasOneRef());
  rtc::scoped_refptr<VideoFrameBuffer> second = buffer->ToI420();
  // The buffer is already I420, so ToI420 returns the same object with one more reference, which
  // `second` holds for the check below.
  EXPECT_EQ(buffer.get(), second.get());
  EXPECT_FALSE(buffer->HasOneRef());

  // Three different strides, all wider than the rows, show that the offsets follow the strides and
  // not the width: 192 bytes of Y, then 64 of U.
  rtc::scoped_refptr<I420Buffer> padded = I420Buffer::Create(3, 3, 64, 32, 16);
  EXPECT_EQ(padded->DataY() + 64 * 3, padded->DataU());
  EXPECT_EQ(padded->DataU() + 32 * 2, padded->DataV());
}

TEST(I420BufferTest, RotateSwapsTheSidesForQuarterTurns) {
  struct Case {
    VideoRotation rotation;
    int width;
    int height;
  };
  const Case cases[] = {{kVideoRotation_0, 640, 360},
                        {kVideoRotation_90, 360, 640},
                        {kVideoRotation_180, 640, 360},
                        {kVideoRotation_270, 360, 640}};
  rtc::scoped_refptr<I420Buffer> source = NoisePicture(640, 360, 1);
  for (const Case& c : cases) {
    rtc::scoped_refptr<I420Buffer> rotated = I420Buffer::Rotate(*source, c.rotation);
    EXPECT_EQ(c.width, rotated->width()) << c.rotation;
    EXPECT_EQ(c.height, rotated->height()) << c.rotation;
  }
}

TEST(I420BufferTest, RotationsMatchFfmpegsTransposeAndFlips) {
  struct Case {
    VideoRotation rotation;
    const char* filter;
  };
  const Case cases[] = {{kVideoRotation_90, "transpose=clock"},
                        {kVideoRotation_180, "hflip,vflip"},
                        {kVideoRotation_270, "transpose=cclock"}};
  constexpr int kWidth = 96;
  constexpr int kHeight = 64;
  // Noise with unequal sides tells a clockwise turn from a counterclockwise one, which a symmetric
  // picture could hide.
  rtc::scoped_refptr<I420Buffer> source = NoisePicture(kWidth, kHeight, 2);
  const std::string input = kiv_test::I420Bytes(*source);
  for (const Case& c : cases) {
    const std::string reference =
        kiv_test::FfmpegRawVideo("yuv420p", kWidth, kHeight, input, c.filter, "yuv420p");
    // An empty result means there is no reference to compare with, so the test stops here.
    ASSERT_FALSE(reference.empty()) << c.filter;
    // Comparing inside EXPECT_TRUE keeps a failure from printing 9216 raw bytes; the filter name
    // identifies the case.
    EXPECT_TRUE(reference == kiv_test::I420Bytes(*I420Buffer::Rotate(*source, c.rotation)))
        << c.filter;
  }
}

TEST(I420BufferTest, CropReadsFromEvenOffsets) {
  // Each sample holds its column, so the first output sample names the
  // column the crop started at.
  constexpr int kWidth = 16;
  constexpr int kHeight = 8;
  rtc::scoped_refptr<I420Buffer> source = I420Buffer::Create(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) source->MutableDataY()[y * source->StrideY() + x] = x;
  }
  for (int y = 0; y < kHeight / 2; ++y) {
    for (int x = 0; x < kWidth / 2; ++x) {
      // The planes use separate ranges, luma 0 to 15, U 100 to 107 and V 200 to 207, so a mixed-up
      // plane is noticed as well as a wrong column.
      source->MutableDataU()[y * source->StrideU() + x] = 100 + x;
      source->MutableDataV()[y * source->StrideV() + x] = 200 + x;
    }
  }
  rtc::scoped_refptr<I420Buffer> crop = I420Buffer::Create(8, 8);
  // Region and target are both 8x8, so no scaling blurs the samples. Offset 3 is rounded down to
  // 2: luma runs from column 2 to column 9, and chroma starts at column 1, giving 101 and 201.
  crop->CropAndScaleFrom(*source, 3, 0, 8, 8);
  EXPECT_EQ(2, crop->DataY()[0]);
  EXPECT_EQ(9, crop->DataY()[7]);
  EXPECT_EQ(101, crop->DataU()[0]);
  EXPECT_EQ(201, crop->DataV()[0]);
}

TEST(I420BufferDeathTest, CropOutsideTheSourceIsFatal) {
  struct Case {
    int offset_x, offset_y, crop_width, crop_height;
    // A regular expression matched against the output of the dying process, which is why the plus
    // sign is escaped.
    const char* text;
  };
  // Each row passes the checks that come before the one it names. The third, for example, has a
  // crop width of 16, which fits by itself, but 16 + 2 exceeds the source width of 16.
  const Case cases[] = {{0, 0, 17, 8, "crop_width <= src.width()"},
                        {0, 0, 16, 9, "crop_height <= src.height()"},
                        {2, 0, 16, 8, "crop_width \\+ offset_x <= src.width\\(\\)"},
                        {0, 2, 16, 8, "crop_height \\+ offset_y <= src.height\\(\\)"},
                        {-2, 0, 8, 8, "offset_x >= 0"},
                        {0, -2, 8, 8, "offset_y >= 0"}};
  rtc::scoped_refptr<I420Buffer> source = NoisePicture(16, 8, 3);
  rtc::scoped_refptr<I420Buffer> destination = I420Buffer::Create(8, 8);
  for (const Case& c : cases) {
    EXPECT_DEATH(destination->CropAndScaleFrom(*source, c.offset_x, c.offset_y, c.crop_width,
                                               c.crop_height),
                 c.text);
  }
}

TEST(I420BufferTest, ScaleFromStaysCloseToFfmpegsAreaScaling) {
  // Natural-looking material (ffmpeg's test source), halved and shrunk to
  // 3/8 as the adapter asks; both figures measured by ffmpeg's psnr filter.
  const std::string input = kiv_test::FfmpegRawVideo("yuv420p", 640, 480,
                                                     std::string(640 * 480 * 3 / 2, '\x80'),
                                                     "geq=lum='128+100*sin(X/9)*cos(Y/7)':cb='128+60*sin(X/13)':cr='128+60*cos(Y/11)'",
                                                     "yuv420p");
  // Guards the steps below against missing or short ffmpeg output; the picture takes 460800 bytes.
  ASSERT_EQ(640u * 480 * 3 / 2, input.size());
  rtc::scoped_refptr<I420Buffer> source = kiv_test::I420FromBytes(input, 640, 480);
  struct Case {
    int width, height;
    // Measured: halving is identical to ffmpeg's, 3/8 gives 38.9 dB.
    double floor_db;
  };
  // The floor for 3/8 lies 2.9 dB below the measured figure, which leaves room for small
  // differences between the two scalers.
  for (const Case& c : {Case{320, 240, 60.0}, Case{240, 180, 36.0}}) {
    rtc::scoped_refptr<I420Buffer> scaled = I420Buffer::Create(c.width, c.height);
    scaled->ScaleFrom(*source);
    const std::string reference = kiv_test::FfmpegRawVideo(
        "yuv420p", 640, 480, input,
        "scale=" + std::to_string(c.width) + ":" + std::to_string(c.height) + ":flags=area",
        "yuv420p");
    const double psnr = kiv_test::FfmpegPsnr(c.width, c.height, kiv_test::I420Bytes(*scaled), reference);
    EXPECT_GT(psnr, c.floor_db) << c.width << "x" << c.height;
  }
}

TEST(I420BufferTest, SetBlackFillsLumaWithZeroAndChromaWithMidGrey) {
  // Starting from noise makes sure that a sample SetBlack leaves untouched shows up; a new buffer
  // has undefined contents.
  rtc::scoped_refptr<I420Buffer> buffer = NoisePicture(5, 3, 4);
  I420Buffer::SetBlack(buffer.get());
  const std::string bytes = kiv_test::I420Bytes(*buffer);
  // 5x3 has 15 luma samples and two chroma planes of 3x2, 12 samples together.
  EXPECT_EQ(std::string(15, '\0') + std::string(12, '\x80'), bytes);
}

TEST(I420BufferTest, CopyOfAnUnallocatableSizeLogsAndGivesNoBuffer) {
#if defined(KIV_SANITIZED_BUILD)
  GTEST_SKIP() << "the sanitizer's allocator aborts on this size instead of failing";
#endif
  // The sink has to exist before the call so that it can catch the error line.
  kiv_test::CapturingLogSink log;
  // Four bytes are enough because Copy returns before it reads the source. The strides 7, 5 and 3
  // differ so that a swapped one would show in the logged text.
  const uint8_t plane[4] = {};
  // 1.5 TiB: more than this machine can promise.
  EXPECT_EQ(nullptr, I420Buffer::Copy(1 << 20, 1 << 20, plane, 7, plane, 5, plane, 3));
  EXPECT_TRUE(log.Contains("Create buffer failed, width: 1048576 height: 1048576 stride_y: 7 "
                           "stride_u: 5 stride_v: 3"));
}

}  // namespace
}  // namespace webrtc
