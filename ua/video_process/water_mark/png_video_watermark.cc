/*
 * Draws a decoded PNG into I420 frames in place. DecodePNG and SetConfig, in either order, only
 * store their input and set dirty_; the next ProcessFrame has Place turn image, configuration and
 * frame size into a scaled BGRA mark, which is kept until one of the three changes. ProcessFrame
 * then works out the visible part of the mark, copies that region out of the frame, converts it to
 * ARGB, blends and converts it back. The frame is written in the last step, so an earlier failure
 * leaves it as it was.
 */
#include "ua/video_process/water_mark/png_video_watermark.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <utility>

#include "libyuv/convert.h"
#include "libyuv/convert_argb.h"
#include "libyuv/planar_functions.h"
#include "libyuv/scale_argb.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

#define WATERMARK_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "VideoWaterMarkImp")

namespace {

constexpr int32_t kMinFrameSide = 16;
// Placements beyond this side are refused: no frame is larger, and the
// placed image is held whole.
constexpr int32_t kMaxPlacedSide = 8192;
constexpr int64_t kErrorLogIntervalMs = 1000;

// The integer part of `value`, clamped first: rectangles times the scale
// may be any float, and converting one beyond int's range is undefined.
int32_t IntegerPart(float value) {
  if (!(value == value)) return 0;  // NaN
  // 2^24 is exact in a float and far above kMaxPlacedSide, so a clamped side is still refused:
  // 1e30 becomes 16777216. The cast truncates towards zero, so -0.5 becomes 0 and counts as inside
  // the frame.
  const float bound = 1 << 24;
  return static_cast<int32_t>(std::max(-bound, std::min(bound, value)));
}

}  // namespace

PngVideoWaterMark::PngVideoWaterMark() { WATERMARK_LOG(LS_INFO) << "VideoWaterMarkImp"; }

PngVideoWaterMark::~PngVideoWaterMark() { WATERMARK_LOG(LS_INFO) << "~VideoWaterMarkImp"; }

int PngVideoWaterMark::DecodePNG(const std::string& path, float alpha) {
  PngImage image;
  // The leading :: picks the free function; without it the member of the same name would be found.
  const int decoded = ::DecodePNG(path, &image);
  return Install(decoded, std::move(image), alpha);
}

int PngVideoWaterMark::DecodePNG(const uint8_t* bytes, int length, float alpha) {
  PngImage image;
  const int decoded = ::DecodePNG(bytes, length, &image);
  return Install(decoded, std::move(image), alpha);
}

int PngVideoWaterMark::Install(int decoded, PngImage image, float alpha) {
  if (decoded != 0) {
    WATERMARK_LOG(LS_INFO) << "DecodePNG error code: " << decoded;
    return decoded;
  }
  // Byte 3 of each pixel is its alpha: 255 times 0.5 is stored as 127. A NaN alpha fails both
  // comparisons and leaves the image unchanged. The loop runs before the lock is taken, so drawing
  // waits only for the move.
  if (image.height > 0 && !image.pixels.empty() && alpha >= 0 && alpha < 1) {
    for (size_t i = 3; i < image.pixels.size(); i += 4)
      image.pixels[i] = static_cast<uint8_t>(static_cast<float>(image.pixels[i]) * alpha);
  }
  rtc::MutexLock lock(&mutex_);
  image_ = std::move(image);
  dirty_ = true;
  return 0;
}

void PngVideoWaterMark::SetConfig(const EffectConfig& config) {
  rtc::MutexLock lock(&mutex_);
  config_ = config;
  dirty_ = true;
}

bool PngVideoWaterMark::Place(int32_t frame_width, int32_t frame_height) {
  if (!dirty_ && frame_width == placed_width_ && frame_height == placed_height_) return true;
  // The mirrored copy belongs to the previous placement; emptying it makes ProcessFrame build a
  // new one when it next needs it.
  mirrored_.clear();
  if (image_.pixels.empty() || image_.width <= 0 || image_.height <= 0) {
    argb_.clear();  // nothing to draw: ProcessFrame says so
  } else {
    const float s = config_.scale;
    float x, y, w, h;
    // Fractions take only the width from the rectangle. The height follows from the image's own
    // aspect and l_h is not read, so a mark placed this way is not distorted, and hardly cropped.
    if (config_.normalized) {
      x = config_.l_x * frame_width * s;
      y = config_.l_y * frame_height * s;
      w = config_.l_w * frame_width * s;
      h = w * image_.height / image_.width;
    } else {
      x = config_.l_x * s;
      y = config_.l_y * s;
      w = config_.l_w * s;
      h = config_.l_h * s;
    }
    const int32_t tw = IntegerPart(w);
    const int32_t th = IntegerPart(h);
    // Checked after truncation: a width of 0.9 is 0 by now and is refused, as is NaN. The upper
    // limit also bounds the buffer allocated below, to 256 MiB.
    if (tw <= 0 || th <= 0 || tw > kMaxPlacedSide || th > kMaxPlacedSide) {
      WATERMARK_LOG(LS_ERROR) << "InitWaterMarkData No PositionInLandscapeMode Set";
      return false;
    }
    x_ = x;
    y_ = y;
    w_ = tw;
    h_ = th;
    argb_.assign(static_cast<size_t>(tw) * th * 4, 0);
    const int32_t iw = image_.width;
    const int32_t ih = image_.height;
    if (iw == tw && ih == th) {
      argb_ = image_.pixels;
    } else {
      // The image's centre cut to the target's aspect, then scaled.
      int32_t crop_x = 0, crop_y = 0, crop_w = iw, crop_h = ih;
      const double target_ratio = static_cast<double>(tw) / th;
      const double image_ratio = static_cast<double>(iw) / ih;
      // The longer direction is cut equally at both ends. A 300x100 image for a 100x100 target has
      // ratio 3 against 1, so crop_w is 100 * 100 / 100 = 100 and crop_x is 100: the middle third.
      // The product is 64-bit because an image side times a target side can exceed 32 bits.
      if (fabs(target_ratio - image_ratio) > 1e-6) {
        if (image_ratio > target_ratio) {
          crop_w = static_cast<int32_t>(static_cast<int64_t>(ih) * tw / th);
          crop_x = (iw - crop_w) / 2;
        } else {
          crop_h = static_cast<int32_t>(static_cast<int64_t>(iw) * th / tw);
          crop_y = (ih - crop_h) / 2;
        }
      }
      // Only the start and size select the crop; the stride stays that of the full image.
      const uint8_t* crop = image_.pixels.data() + (static_cast<size_t>(crop_y) * iw + crop_x) * 4;
      // A very thin image can crop to nothing: 1000x1 for a 1x2 target gives crop_w 1 * 1 / 2 = 0.
      if (crop_w <= 0 || crop_h <= 0 ||
          libyuv::ARGBScaleClip(crop, iw * 4, crop_w, crop_h, argb_.data(), tw * 4, tw, th, 0, 0,
                                tw, th, libyuv::kFilterBox) != 0) {
        WATERMARK_LOG(LS_ERROR) << "ARGBScaleClip Error";
        argb_.clear();
        return false;
      }
    }
  }
  // Recorded only on success, so a frame size that could not be placed is tried again on its next
  // frame.
  placed_width_ = frame_width;
  placed_height_ = frame_height;
  dirty_ = false;
  return true;
}

void PngVideoWaterMark::RateLimitedError(const char* text) {
  const int64_t now = rtc::TimeMillis();
  // Strictly more than the interval must have passed: a second error exactly 1000 ms after the
  // first stays silent.
  if (now - last_error_log_ms_ <= kErrorLogIntervalMs) return;
  last_error_log_ms_ = now;
  WATERMARK_LOG(LS_ERROR) << text;
}

bool PngVideoWaterMark::ProcessFrame(bool mirror, const I420Planes& frame) {
  rtc::MutexLock lock(&mutex_);
  const int32_t fw = frame.width;
  const int32_t fh = frame.height;
  if (fw < kMinFrameSide || fh < kMinFrameSide) return false;
  if (!frame.planes[0] || !frame.planes[1] || !frame.planes[2]) return false;
  if (!Place(fw, fh)) return false;
  if (argb_.empty()) {
    RateLimitedError("ProcessFrame in is_portrait: 0find no rgb data");
    return false;
  }
  // Built on the first mirrored frame of a placement and reused for those that follow; unmirrored
  // streams never pay for it.
  if (mirror && mirrored_.empty()) {
    mirrored_.resize(argb_.size());
    if (libyuv::ARGBMirror(argb_.data(), w_ * 4, mirrored_.data(), w_ * 4, w_, h_) != 0) {
      mirrored_.clear();
      RateLimitedError("ProcessFrame InitPositionFlipData inLandscape error");
      return false;
    }
  }
  int32_t x0 = IntegerPart(x_);
  const int32_t y0 = IntegerPart(y_);
  // Tests the unmirrored corner, for mirrored frames too: a mark that starts outside the frame is
  // not drawn on either side.
  if (fw <= x0 || x0 < 0 || y0 < 0 || fh <= y0) return false;
  int32_t clip = 0;
  int32_t visible = w_;
  if (mirror) {
    // Mirroring measures x from the right edge: in a 640-wide frame, x 10 and width 100 start at
    // 530. A negative start means that the mark's first columns lie outside; they are skipped
    // through clip, and drawing begins at column 0.
    x0 = IntegerPart(static_cast<float>(fw) - x_ - static_cast<float>(w_));
    if (x0 < 0) {
      clip = -x0;
      visible = w_ + x0;
      if (visible <= 0) return false;
      x0 = 0;
    }
  }
  // Rounded down to even sides, since one chroma sample covers 2x2 pixels and the buffer sizes
  // below rely on it. A visible part one pixel wide or high therefore draws nothing.
  int32_t bw = std::min(visible, fw - x0) & ~1;
  const int32_t bh = std::min(h_, fh - y0) & ~1;
  if (bw <= 0 || bh <= 0) return false;
  const uint8_t* mark = (mirror ? mirrored_.data() : argb_.data()) + static_cast<size_t>(clip) * 4;
  const int32_t mark_stride = w_ * 4;

  // The region under the mark: its I420, then ARGB.
  const size_t luma = static_cast<size_t>(bw) * bh;
  region_i420_.resize(luma * 3 / 2);
  region_argb_.resize(luma * 4);
  uint8_t* ry = region_i420_.data();
  uint8_t* ru = ry + luma;
  uint8_t* rv = ru + luma / 4;
  // An odd start rounds down to the chroma sample that covers it: y0 701 begins at chroma row 350.
  uint8_t* fy = frame.planes[0] + static_cast<size_t>(y0) * frame.strides[0] + x0;
  uint8_t* fu = frame.planes[1] + static_cast<size_t>(y0 / 2) * frame.strides[1] + x0 / 2;
  uint8_t* fv = frame.planes[2] + static_cast<size_t>(y0 / 2) * frame.strides[2] + x0 / 2;
  libyuv::I420Copy(fy, frame.strides[0], fu, frame.strides[1], fv, frame.strides[2], ry, bw, ru,
                   bw / 2, rv, bw / 2, bw, bh);
  if (libyuv::I420ToARGB(ry, bw, ru, bw / 2, rv, bw / 2, region_argb_.data(), bw * 4, bw, bh) != 0)
    return false;
  for (int32_t row = 0; row < bh; ++row) {
    const uint8_t* p = mark + static_cast<size_t>(row) * mark_stride;
    uint8_t* r = region_argb_.data() + static_cast<size_t>(row) * bw * 4;
    for (int32_t col = 0; col < bw; ++col, p += 4, r += 4) {
      // The mark's colours are not premultiplied, so they are weighted here. With alpha byte 127,
      // a is about 0.498, and a mark value of 100 over 200 gives 150 after truncation. Source and
      // region share the B, G, R order, so no channel is swapped.
      const float a = static_cast<float>(p[3] / 255.0);
      const float k = 1.0f - a;
      for (int i = 0; i < 3; ++i) r[i] = static_cast<uint8_t>(r[i] * k + p[i] * a);
      r[3] = p[3];
    }
  }
  if (libyuv::ARGBToI420(region_argb_.data(), bw * 4, ry, bw, ru, bw / 2, rv, bw / 2, bw, bh) != 0)
    return false;
  // Each plane with its own stride: a wrapped frame's chroma strides may
  // differ, and V written with U's was corrupted or overran.
  libyuv::I420Copy(ry, bw, ru, bw / 2, rv, bw / 2, fy, frame.strides[0], fu, frame.strides[1], fv,
                   frame.strides[2], bw, bh);
  return true;
}
