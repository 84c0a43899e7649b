/*
 * Brings an I420 picture to the size or aspect a sink asked for by padding, cropping or scaling
 * it. Fit picks a helper by mode and hands the source back when nothing needs changing or a helper
 * returns null, so a frame still goes on when no buffer is to be had. Pad draws from one pool,
 * Crop and Scale from the other, all through NewBuffer, which bounds the size. The helpers divide
 * by the sides they are given and rely on Fit to turn away zero and negative ones.
 */
#include "ua/provider/modules/video_frame_fitter.h"

#include <stdint.h>

#include <libyuv/planar_functions.h>

#include <algorithm>
#include <cmath>

#include "webrtc/modules/video_capture/video_capture_impl.h"
#include "webrtc/rtc_base/logging.h"

namespace {

// Both heights must be non-zero. 1280x720 and 640x360 agree; 1366x768 and 1280x720 differ by about
// 0.0009 and do not.
bool AspectsAgree(int source_width, int source_height, int width, int height) {
  const double source = static_cast<double>(source_width) / source_height;
  const double target = static_cast<double>(width) / height;
  return std::fabs(source - target) <= 0.000001;
}

bool SameSize(const webrtc::VideoFrameBuffer& buffer, int width, int height) {
  return buffer.width() == width && buffer.height() == height;
}

}  // namespace

// Null means the size was refused or no buffer was free, and the callers pass it up to Fit. Only
// the upper bound is tested here.
rtc::scoped_refptr<webrtc::I420Buffer> VideoFrameFitter::NewBuffer(webrtc::I420BufferPool* pool,
                                                                   int width, int height) {
  // A sink may ask for any size: none beyond the largest frame side.
  if (width > webrtc::VideoCaptureImpl::kMaxSide || height > webrtc::VideoCaptureImpl::kMaxSide) {
    RTC_LOG(LS_ERROR) << "VideoSinkAdapter refuses a " << width << "x" << height << " frame";
    return nullptr;
  }
  rtc::scoped_refptr<webrtc::I420Buffer> buffer = pool->CreateBuffer(width, height);
  if (!buffer || !buffer->DataY()) {
    RTC_LOG(LS_ERROR) << "VideoSinkAdapter no free buffer for " << width << "x" << height;
    return nullptr;
  }
  return buffer;
}

rtc::scoped_refptr<webrtc::VideoFrameBuffer> VideoFrameFitter::Fit(
    const rtc::scoped_refptr<webrtc::VideoFrameBuffer>& source, int width, int height,
    int mode) {
  if (width <= 0 || height <= 0 || source->width() <= 0 || source->height() <= 0) return source;
  const int sw = source->width();
  const int sh = source->height();
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> result;
  switch (static_cast<FitMode>(mode)) {
    // At equal aspects the source keeps its own size, here and in kCrop: 1280x720 fitted to
    // 640x360 comes back as 1280x720, so take the size from the result.
    case FitMode::kPad:
      if (AspectsAgree(sw, sh, width, height)) return source;
      result = Pad(source, width, height, true);
      break;
    case FitMode::kCrop:
      if (AspectsAgree(sw, sh, width, height)) return source;
      result = Crop(source, width, height);
      break;
    case FitMode::kStretch:
      if (SameSize(*source, width, height)) return source;
      result = Scale(source, width, height);
      break;
    case FitMode::kFitByCrop:
    case FitMode::kFitByCrop2:
      if (SameSize(*source, width, height)) return source;
      result = AspectsAgree(sw, sh, width, height) ? Scale(source, width, height)
                                                   : Crop(source, width, height);
      break;
    // Padding leaves out the rounding to 8, which keeps the aspect near the target's: 640x480 for
    // 1280x720 becomes 853x480, then is scaled to 1280x720.
    case FitMode::kPadAndScale: {
      rtc::scoped_refptr<webrtc::VideoFrameBuffer> padded = Pad(source, width, height, false);
      if (!padded) return source;
      if (SameSize(*padded, width, height)) return padded;
      result = Scale(padded, width, height);
      // Without a buffer for the scaled picture the padded one goes on.
      if (!result) return padded;
      break;
    }
    default:
      return source;
  }
  return result ? result : source;
}

rtc::scoped_refptr<webrtc::VideoFrameBuffer> VideoFrameFitter::Pad(
    const rtc::scoped_refptr<webrtc::VideoFrameBuffer>& source, int width, int height,
    bool round_to_8) {
  const int sw = source->width();
  const int sh = source->height();
  const double target_aspect = static_cast<double>(width) / height;
  const bool target_wider = target_aspect > static_cast<double>(sw) / sh;
  // The padded side, in double as the aspect is; bounded before it is cut
  // to an integer, since a sink may ask for any aspect.
  const double padded_side = target_wider ? target_aspect * sh : sw / target_aspect;
  if (!(padded_side <= webrtc::VideoCaptureImpl::kMaxSide)) {
    RTC_LOG(LS_ERROR) << "VideoSinkAdapter refuses to pad " << sw << "x" << sh << " to the aspect of "
                      << width << "x" << height;
    return nullptr;
  }
  int padded_width = sw;
  int padded_height = sh;
  // At most one of these leaves 0. Rounding an odd half up to even keeps the picture inside the
  // buffer: an odd half h means a gap of at least 2h, which is no less than h + 1. With rounding,
  // 640x480 padded to 16:9 goes from 853 to 856 wide, and left is 108.
  int left = 0;
  int top = 0;
  // A side never ends below the source's, even where the aspects differ by
  // less than the rounding of the product.
  if (target_wider) {
    padded_width = std::max(sw, static_cast<int>(padded_side));
    if (round_to_8) padded_width = (padded_width + 7) & ~7;
  } else {
    // Here left stays 0, so columns added by the rounding lie at the right: a width of 636 becomes
    // 640.
    padded_height = std::max(sh, static_cast<int>(padded_side));
    if (round_to_8) padded_width = (sw + 7) & ~7;
  }
  // Offsets are even, so that the chroma planes start at half of them.
  const int half = target_wider ? (padded_width - sw) / 2 : (padded_height - sh) / 2;
  (target_wider ? left : top) = round_to_8 ? half + (half & 1) : (half + 1) & ~1;
  rtc::scoped_refptr<webrtc::I420Buffer> padded = NewBuffer(&padded_pool_, padded_width,
                                                            padded_height);
  if (!padded) return nullptr;
  // A pooled buffer may still hold an earlier picture, and the copies below cover only the
  // source's area.
  webrtc::I420Buffer::SetBlack(padded.get());
  const int chroma_width = (sw + 1) / 2;
  const int chroma_height = (sh + 1) / 2;
  libyuv::CopyPlane(source->DataY(), source->StrideY(),
            padded->MutableDataY() + static_cast<ptrdiff_t>(top) * padded->StrideY() + left,
            padded->StrideY(), sw, sh);
  const ptrdiff_t chroma_offset_u = static_cast<ptrdiff_t>(top / 2) * padded->StrideU() + left / 2;
  const ptrdiff_t chroma_offset_v = static_cast<ptrdiff_t>(top / 2) * padded->StrideV() + left / 2;
  libyuv::CopyPlane(source->DataU(), source->StrideU(), padded->MutableDataU() + chroma_offset_u,
            padded->StrideU(), chroma_width, chroma_height);
  libyuv::CopyPlane(source->DataV(), source->StrideV(), padded->MutableDataV() + chroma_offset_v,
            padded->StrideV(), chroma_width, chroma_height);
  return padded;
}

rtc::scoped_refptr<webrtc::VideoFrameBuffer> VideoFrameFitter::Crop(
    const rtc::scoped_refptr<webrtc::VideoFrameBuffer>& source, int width, int height) {
  const int64_t sw = source->width();
  const int64_t sh = source->height();
  // The target is not bounded yet, so the products are taken in 64 bits. At most one side shrinks:
  // 640x480 for 640x360 gives min(640, 853) by min(480, 360), which is 640x360 starting at row 60.
  const int crop_width = static_cast<int>(std::min<int64_t>(sw, sh * width / height));
  const int crop_height = static_cast<int>(std::min<int64_t>(sh, sw * height / width));
  // Integer division can reach 0 at extreme aspects: 16x16 for 1000x1 gives a crop height of 0,
  // and Fit then returns the source.
  if (crop_width <= 0 || crop_height <= 0) return nullptr;
  rtc::scoped_refptr<webrtc::I420Buffer> out = NewBuffer(&output_pool_, width, height);
  if (!out) return nullptr;
  out->CropAndScaleFrom(*source, static_cast<int>((sw - crop_width) / 2),
                        static_cast<int>((sh - crop_height) / 2), crop_width, crop_height);
  return out;
}

rtc::scoped_refptr<webrtc::VideoFrameBuffer> VideoFrameFitter::Scale(
    const rtc::scoped_refptr<webrtc::VideoFrameBuffer>& source, int width, int height) {
  rtc::scoped_refptr<webrtc::I420Buffer> out = NewBuffer(&output_pool_, width, height);
  if (!out) return nullptr;
  out->ScaleFrom(*source);
  return out;
}
