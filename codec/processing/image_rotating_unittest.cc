/*
 * Checks the rotation on small hand-written pictures, on arguments that must be refused, and
 * against ffmpeg's own filters. The tests call Process on the class directly, since they need to
 * choose the angle. Planes are plain byte vectors without padding, so a whole destination can be
 * compared in one step.
 */
#include "codec/processing/image_rotating.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/processing/vp_test_pictures.h"

namespace WelsVP {
namespace {

using Bytes = std::vector<uint8_t>;

// A record over tightly packed planes.
VpPicture Packed(Bytes& y, Bytes* u, Bytes* v, int32_t width, int32_t height, int32_t format, int32_t bits) {
  // The record only points into the caller's vectors, so they must outlive it and must not be
  // resized while it is in use.
  VpPicture p = {};
  p.pPixel[0] = y.data();
  p.pPixel[1] = u != nullptr ? u->data() : nullptr;
  p.pPixel[2] = v != nullptr ? v->data() : nullptr;
  p.iSizeInBits = bits;
  p.sRect = VpRect{0, 0, width, height};
  p.eFormat = format;
  return p;
}

TEST(ImageRotatingTest, FourByTwoPlane) {
  const struct {
    int32_t angle;
    // The source rows are 1 2 3 4 and 5 6 7 8. At 90 degrees the left column, read upwards,
    // becomes the first row, 5 1; at 270 the right column, read downwards, becomes it, 4 8.
    Bytes expected;
  } cases[] = {{90, {5, 1, 6, 2, 7, 3, 8, 4}}, {180, {8, 7, 6, 5, 4, 3, 2, 1}}, {270, {4, 8, 3, 7, 2, 6, 1, 5}}};
  CImageRotating rotating(0);
  for (const auto& c : cases) {
    for (int32_t format : {2, 6, 7, 8}) {
      Bytes src = {1, 2, 3, 4, 5, 6, 7, 8};
      Bytes dst(8, 0);
      VpPicture from = Packed(src, nullptr, nullptr, 4, 2, format, 8);
      // The 2x4 size also stands for 180 degrees, where the result is 4x2; Process takes its sizes
      // from the source.
      VpPicture to = Packed(dst, nullptr, nullptr, 2, 4, format, 8);
      EXPECT_EQ(kVpSuccess, rotating.Process(c.angle, &from, &to)) << c.angle;
      EXPECT_EQ(c.expected, dst) << c.angle << " format " << format;
    }
  }
  // Two-byte samples move as a whole.
  Bytes src = {1, 10, 2, 20, 3, 30, 4, 40};
  Bytes dst(8, 0);
  // At 16 bits the picture is 2x2 with samples (1, 10), (2, 20), (3, 30) and (4, 40). Each pair
  // must stay together and in order, which a byte-by-byte rotation would break.
  VpPicture from = Packed(src, nullptr, nullptr, 2, 2, 6, 16);
  VpPicture to = Packed(dst, nullptr, nullptr, 2, 2, 6, 16);
  EXPECT_EQ(kVpSuccess, rotating.Process(90, &from, &to));
  EXPECT_EQ((Bytes{3, 30, 1, 10, 4, 40, 2, 20}), dst);
}

TEST(ImageRotatingTest, RefusedAnglesFormatsAndSampleSizes) {
  CImageRotating rotating(0);
  // The first three cases fail on the angle and the next two on the format. The last two fail on
  // the sample size, as 4 / 8 and 0 / 8 are both 0 bytes.
  const struct {
    int32_t angle, format, bits, expected;
  } cases[] = {{0, 23, 8, kVpNotSupported},  {45, 23, 8, kVpNotSupported}, {-90, 2, 8, kVpNotSupported},
               {90, 24, 8, kVpNotSupported}, {90, 3, 8, kVpNotSupported},  {90, 2, 4, kVpNotSupported},
               {180, 23, 0, kVpNotSupported}};
  for (const auto& c : cases) {
    // Source samples are nonzero and the destination starts at zero, so a write made before the
    // refusal would show.
    Bytes y(8, 1), u(2, 2), v(2, 3), dst_y(8, 0), dst_u(2, 0), dst_v(2, 0);
    VpPicture from = Packed(y, &u, &v, 4, 2, c.format, c.bits);
    VpPicture to = Packed(dst_y, &dst_u, &dst_v, 2, 4, c.format, c.bits);
    EXPECT_EQ(c.expected, rotating.Process(c.angle, &from, &to)) << c.angle << " " << c.format << " " << c.bits;
    EXPECT_EQ(Bytes(8, 0), dst_y);
    EXPECT_EQ(Bytes(2, 0), dst_u);
  }
}

// testsrc2 and ffmpeg's rotations of it, as gray and as I420.
TEST(ImageRotatingTest, PlanesEqualFfmpegsRotations) {
  if (!vp_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
  const int32_t w = 64, h = 48;
  const struct {
    int32_t angle;
    const char* filter;
  } rotations[] = {{90, "transpose=clock"}, {180, "hflip,vflip"}, {270, "transpose=cclock"}};
  CImageRotating rotating(0);
  for (const char* pix_fmt : {"gray", "yuv420p"}) {
    const bool planar = std::string(pix_fmt) == "yuv420p";
    const std::string source = "testsrc2=size=64x48,format=" + std::string(pix_fmt);
    const Bytes picture = vp_test::FfmpegPicture(source, pix_fmt);
    // For 64x48 this is 3072 bytes of gray, or 4608 with the two quarter-size chroma planes.
    ASSERT_EQ(static_cast<size_t>(planar ? w * h * 3 / 2 : w * h), picture.size()) << pix_fmt;
    for (const auto& r : rotations) {
      // The filter follows the format conversion, so ffmpeg turns the same samples that Process is
      // given.
      const Bytes expected = vp_test::FfmpegPicture(source + "," + r.filter, pix_fmt);
      ASSERT_EQ(picture.size(), expected.size()) << r.filter;
      // The record needs writable pointers and picture is const, so each rotation works on its own
      // copy.
      Bytes src = picture;
      Bytes dst(src.size(), 0);
      VpPicture from = {}, to = {};
      from.iSizeInBits = to.iSizeInBits = 8;
      from.sRect = VpRect{0, 0, w, h};
      from.eFormat = to.eFormat = planar ? kVpFormatI420 : 2;
      const size_t luma = static_cast<size_t>(w) * h;
      for (int p = 0; p < 3; ++p) {
        // In the planar case luma fills bytes 0 to 3071, and the chroma planes start at 3072 and
        // 3840.
        const size_t offset = p == 0 ? 0 : luma + (p - 1) * luma / 4;
        from.pPixel[p] = src.data() + offset;
        to.pPixel[p] = dst.data() + offset;
      }
      EXPECT_EQ(kVpSuccess, rotating.Process(r.angle, &from, &to)) << r.filter;
      EXPECT_EQ(expected, dst) << pix_fmt << " " << r.filter;
    }
  }
}

}  // namespace
}  // namespace WelsVP
