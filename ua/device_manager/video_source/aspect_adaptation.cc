/*
 * Brings I420 frames to a target aspect ratio by cropping, padding with black bars or stretching.
 * AdaptedFrameSize works out the new size, ScaleToAspect checks size and buffer and writes the
 * packed pixels, and AspectAdapter::Adapt joins the two over a buffer it reuses. When there is
 * nothing to do or a step fails, Adapt returns the frame it was given.
 */
#include "ua/device_manager/video_source/aspect_adaptation.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "libyuv/planar_functions.h"
#include "libyuv/scale.h"
#include "ua/device_manager/video_source/frame_conversion.h"

namespace {

// Absolute tolerance on width / height, so that rounding in the division does not make equal
// ratios look different.
constexpr double kSameAspect = 1e-6;

int64_t EvenDown(int64_t x) { return x & ~int64_t{1}; }
int64_t EvenUp(int64_t x) { return (x + 1) & ~int64_t{1}; }
// The fraction is cut off before rounding up: 853.33 becomes 853, then 856.
int64_t MultipleOf8(double x) { return (static_cast<int64_t>(x) + 7) & ~int64_t{7}; }

bool IsCrop(int32_t mode) { return mode == kAdaptCrop || mode == kAdaptCropDefault; }

bool SameAspect(double a, double b) { return fabs(a - b) <= kSameAspect; }

// The pad size for the frame at aspect `aspect`: the frame's side across
// the bars stays, the other grows to a multiple of 8.
AdaptedSize PadSize(int32_t width, int32_t height, double aspect) {
  AdaptedSize size;
  // A 640x480 frame (1.33) padded to 16:9 grows in width: 480 * 1.78 = 853.33 gives 856x480. A
  // 1920x800 frame (2.4) is already wider than that, so its height grows instead, to 1080.
  if (aspect > static_cast<double>(width) / height) {
    size.width = static_cast<int32_t>(MultipleOf8(aspect * height));
    size.height = static_cast<int32_t>(EvenUp(height));
  } else {
    size.height = static_cast<int32_t>(MultipleOf8(width / aspect));
    size.width = static_cast<int32_t>(EvenUp(width));
  }
  return size;
}

void Pad(AdaptedSize size, uint8_t* out, const RawVideoFrame& frame) {
  const int32_t pw = size.width;
  const int32_t ph = size.height;
  // Centres the picture: 640 in 856 leaves 108 columns on the left. The offsets must not be
  // negative, which ScaleToAspect ensures by refusing a pad size smaller than the frame.
  const int32_t x0 = (pw - frame.width) / 2;
  const int32_t y0 = (ph - frame.height) / 2;
  const size_t luma = static_cast<size_t>(pw) * ph;
  uint8_t* u = out + luma;
  uint8_t* v = u + luma / 4;
  memset(out, 0, luma);
  // U and V lie one after the other, a quarter of the luma size each, so one fill covers both.
  // Luma 0 with chroma 128 is black.
  memset(u, 128, luma / 2);
  for (int32_t i = 0; i < frame.height; ++i)
    memcpy(out + static_cast<size_t>(y0 + i) * pw + x0,
           frame.planes[0] + static_cast<size_t>(i) * frame.strides[0], frame.width);
  const int32_t chroma_width = (frame.width + 1) / 2;
  for (int32_t j = 0; j < frame.height / 2; ++j) {
    // Chroma planes have half the resolution, so row and column offsets are halved too; 108 luma
    // columns become 54.
    const size_t at = static_cast<size_t>(y0 / 2 + j) * (pw / 2) + x0 / 2;
    memcpy(u + at, frame.planes[1] + static_cast<size_t>(j) * frame.strides[1], chroma_width);
    memcpy(v + at, frame.planes[2] + static_cast<size_t>(j) * frame.strides[2], chroma_width);
  }
}

void Crop(AdaptedSize size, uint8_t* out, const RawVideoFrame& frame) {
  // Cuts equally from both sides: 640x480 cropped to 640x360 starts at luma row 60 and chroma row
  // 30.
  const int32_t x0 = (frame.width - size.width) / 2;
  const int32_t y0 = (frame.height - size.height) / 2;
  const size_t luma = static_cast<size_t>(size.width) * size.height;
  libyuv::I420Copy(frame.planes[0] + static_cast<size_t>(y0) * frame.strides[0] + x0,
                   frame.strides[0],
                   frame.planes[1] + static_cast<size_t>(y0 / 2) * frame.strides[1] + x0 / 2,
                   frame.strides[1],
                   frame.planes[2] + static_cast<size_t>(y0 / 2) * frame.strides[2] + x0 / 2,
                   frame.strides[2], out, size.width, out + luma, size.width / 2,
                   out + luma + luma / 4, size.width / 2, size.width, size.height);
}

void Stretch(AdaptedSize size, uint8_t* out, const RawVideoFrame& frame) {
  const size_t luma = static_cast<size_t>(size.width) * size.height;
  libyuv::I420Scale(frame.planes[0], frame.strides[0], frame.planes[1], frame.strides[1],
                    frame.planes[2], frame.strides[2], frame.width, frame.height, out, size.width,
                    out + luma, size.width / 2, out + luma + luma / 4, size.width / 2, size.width,
                    size.height, libyuv::kFilterBox);
}

}  // namespace

AdaptedSize AdaptedFrameSize(int32_t width, int32_t height, int32_t target_width,
                             int32_t target_height, int32_t mode) {
  AdaptedSize size;
  if (target_width <= 0 || target_height <= 0 || width <= 0 || height <= 0) return size;
  // Only the ratio of the longer to the shorter target side counts, so 1280x720 and 720x1280 give
  // the same result. The 64-bit type keeps the products below from overflowing.
  const int64_t longer = std::max(target_width, target_height);
  const int64_t shorter = std::min(target_width, target_height);
  const double target_aspect = static_cast<double>(longer) / shorter;
  if (SameAspect(static_cast<double>(width) / height, target_aspect)) return size;
  if (mode == kAdaptStretch || IsCrop(mode)) {
    // Sides round down, so that a crop stays inside the frame.
    size.width = static_cast<int32_t>(EvenDown(std::min<int64_t>(width, height * longer / shorter)));
    size.height = static_cast<int32_t>(EvenDown(std::min<int64_t>(height, width * shorter / longer)));
  } else if (mode == kAdaptPad) {
    size = PadSize(width, height, target_aspect);
  }
  return size;
}

int ScaleToAspect(AdaptedSize size, int32_t mode, uint8_t* out, size_t capacity,
                  const RawVideoFrame& frame) {
  if (!out || !frame.data || size.width <= 0 || size.height <= 0 || frame.width <= 0 ||
      frame.height <= 0 || frame.type != RawVideoType::kI420)
    return -1;
  // Equal ratios are refused with -1, as there is nothing to adapt.
  if (SameAspect(static_cast<double>(frame.width) / frame.height,
                 static_cast<double>(size.width) / size.height))
    return -1;
  // Checked before any pixel is written, since the drawing functions do not know the capacity.
  if (PackedI420Size(size.width, size.height) > capacity) return -1;
  if (mode == kAdaptStretch) {
    Stretch(size, out, frame);
  } else if (IsCrop(mode)) {
    // A crop larger than the frame would give negative offsets and read outside the planes.
    if (size.width > frame.width || size.height > frame.height) return -1;
    Crop(size, out, frame);
  } else if (mode == kAdaptPad) {
    if (size.width < frame.width || size.height < frame.height) return -1;
    Pad(size, out, frame);
  } else {
    return -1;
  }
  return 0;
}

RawVideoFrame AspectAdapter::Adapt(const RawVideoFrame& frame, int32_t target_width,
                                   int32_t target_height, int32_t mode) {
  if (frame.type != RawVideoType::kI420) return frame;
  const AdaptedSize size =
      AdaptedFrameSize(frame.width, frame.height, target_width, target_height, mode);
  if (size.width == 0 || size.height == 0) return frame;
  if (!adapted_.Reserve(PackedI420Size(size.width, size.height))) return frame;
  if (ScaleToAspect(size, mode, adapted_.data(), adapted_.capacity(), frame) != 0) return frame;
  // Copying first carries over the members that do not depend on size; dimensions and planes are
  // then replaced.
  RawVideoFrame adapted = frame;
  adapted.width = size.width;
  adapted.height = size.height;
  // The pixels stay in the adapter's own buffer, so the result is good only until the next Adapt
  // call, which may overwrite it, and not beyond the adapter's life.
  SetPackedI420(adapted_.data(), &adapted);
  return adapted;
}
