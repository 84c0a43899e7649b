/*
 * Feeds patterned frames of several pixel formats to BuildPictureOutput. A table checks size,
 * strides and the corrected flag, a byte comparison checks the copied planes, and frames without
 * planes or width must give null data. Each test frees its source frame, and the malloc'ed output
 * where there is one.
 */
#include "ua/player/ff_picture_output.h"

#include <cstdlib>
#include <cstring>

#include "gtest/gtest.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// The caller frees the returned frame. The pattern covers whole lines, padding included, because
// the copy test compares whole line sizes; the 31 per plane makes the planes differ, so swapped
// ones would show.
AVFrame* MakePicture(int width, int height, AVPixelFormat format) {
  AVFrame* frame = av_frame_alloc();
  frame->width = width;
  frame->height = height;
  frame->format = format;
  EXPECT_EQ(0, av_frame_get_buffer(frame, 32));
  for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
    // Rounds up, as chroma rows do: 241 rows with a shift of 1 give 121. Formats without vertical
    // subsampling have a shift of 0 and keep the full height.
    int rows = plane == 0 ? height : AV_CEIL_RSHIFT(height, av_pix_fmt_desc_get(format)->log2_chroma_h);
    for (int i = 0; i < rows * frame->linesize[plane]; ++i)
      frame->data[plane][i] = static_cast<uint8_t>(i * 7 + plane * 31);
  }
  return frame;
}

// Aspect correction gives square pixels for every format (other formats are
// converted to 4:2:0 first, so nothing reads past a chroma plane), within
// the size bounds.
TEST(PictureOutputTest, CorrectsAspectToSquarePixels) {
  // Sizes follow from the display ratio: 576 rows x 16/9 is 1024, and 480 x 16/9 is 853.33, which
  // becomes 854. A 0:1 ratio counts as unknown, so that picture keeps its size.
  struct Case {
    int width, height;
    AVPixelFormat format;
    AVRational sar;
    int out_width, out_height;
    bool corrected;
  } cases[] = {
      {720, 576, AV_PIX_FMT_YUV420P, {64, 45}, 1024, 576, true},
      {720, 480, AV_PIX_FMT_YUV420P, {32, 27}, 854, 480, true},
      {720, 576, AV_PIX_FMT_YUV422P, {64, 45}, 1024, 576, true},
      {720, 576, AV_PIX_FMT_NV12, {64, 45}, 1024, 576, true},
      {320, 240, AV_PIX_FMT_YUV420P, {1, 1}, 320, 240, false},
      {320, 240, AV_PIX_FMT_YUV420P, {0, 1}, 320, 240, false},
      {321, 241, AV_PIX_FMT_YUV444P, {1, 1}, 321, 241, false},
      // 64 x 10000 = 640,000 wide: beyond the bound, delivered uncorrected.
      {64, 64, AV_PIX_FMT_YUV420P, {10000, 1}, 64, 64, false},
      {64, 64, AV_PIX_FMT_YUV420P, {1, 10000}, 64, 64, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " +
                 av_get_pix_fmt_name(c.format) + " " + std::to_string(c.sar.num) + ":" +
                 std::to_string(c.sar.den));
    AVFrame* frame = MakePicture(c.width, c.height, c.format);
    PictureOutput out = BuildPictureOutput(frame, c.sar);
    ASSERT_NE(nullptr, out.frame.data);
    EXPECT_EQ(c.corrected, out.corrected);
    EXPECT_EQ(c.out_width, out.frame.width);
    EXPECT_EQ(c.out_height, out.frame.height);
    uint32_t chroma_rows = (out.frame.height + 1) / 2;
    EXPECT_EQ(static_cast<uint32_t>(out.frame.stride_y * out.frame.height +
                                    (out.frame.stride_u + out.frame.stride_v) * chroma_rows),
              out.frame.size);
    // Not an equality: copied planes keep the source's line padding, while scaled ones are packed.
    EXPECT_GE(out.frame.stride_y, out.frame.width);
    EXPECT_GE(out.frame.stride_u, (out.frame.width + 1) / 2);
    free(out.frame.data);
    av_frame_free(&frame);
  }
}

// The square path copies the three planes with their line sizes.
TEST(PictureOutputTest, SquarePicturesAreCopiedWithTheirStrides) {
  // 99 is not a multiple of the 32-byte alignment, so the lines have padding to preserve, and 51
  // rows need 26 chroma rows.
  AVFrame* frame = MakePicture(99, 51, AV_PIX_FMT_YUV420P);
  PictureOutput out = BuildPictureOutput(frame, AVRational{1, 1});
  ASSERT_NE(nullptr, out.frame.data);
  EXPECT_EQ(frame->linesize[0], out.frame.stride_y);
  EXPECT_EQ(frame->linesize[1], out.frame.stride_u);
  const uint8_t* p = out.frame.data;
  EXPECT_EQ(0, memcmp(p, frame->data[0], frame->linesize[0] * 51));
  p += frame->linesize[0] * 51;
  EXPECT_EQ(0, memcmp(p, frame->data[1], frame->linesize[1] * 26));
  p += frame->linesize[1] * 26;
  EXPECT_EQ(0, memcmp(p, frame->data[2], frame->linesize[2] * 26));
  free(out.frame.data);
  av_frame_free(&frame);
}

TEST(PictureOutputTest, UnusablePicturesGiveNothing) {
  AVFrame* frame = av_frame_alloc();
  frame->width = 16;
  frame->height = 16;
  frame->format = AV_PIX_FMT_YUV420P;  // no planes
  // Takes the copying road, where a line size of 0 is less than the width.
  EXPECT_EQ(nullptr, BuildPictureOutput(frame, AVRational{1, 1}).frame.data);
  // The ratio calls for correction, so this one ends at Scale's null plane check instead.
  EXPECT_EQ(nullptr, BuildPictureOutput(frame, AVRational{64, 45}).frame.data);
  // Rejected before the aspect ratio is computed.
  frame->width = 0;
  EXPECT_EQ(nullptr, BuildPictureOutput(frame, AVRational{1, 1}).frame.data);
  av_frame_free(&frame);
}

}  // namespace
