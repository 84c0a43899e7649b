/*
 * Turns a decoded frame into one malloc'ed block with the Y, U and V planes one after another.
 * BuildPictureOutput works out the aspect ratios, has ConvertTo420 make a planar copy if needed,
 * then sends the picture through Scale or Copy. Both leave the output frame untouched when they
 * give up, so null data is the sign of failure; otherwise the caller owns the block and releases
 * it with free.
 */
#include "ua/player/ff_picture_output.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "libyuv/scale.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// A 4:2:0 planar copy of `frame` when it is in another format; null when
// it already is one, or on failure (`failed`).
AVFrame* ConvertTo420(const AVFrame* frame, bool* failed) {
  *failed = false;
  // An exact match: YUVJ420P has the same plane layout but is still converted.
  if (frame->format == AV_PIX_FMT_YUV420P)
    return nullptr;
  *failed = true;
  SwsContext* sws = sws_getContext(frame->width, frame->height,
                                   static_cast<AVPixelFormat>(frame->format), frame->width,
                                   frame->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                   nullptr, nullptr);
  if (!sws)
    return nullptr;
  AVFrame* out = av_frame_alloc();
  if (out) {
    out->format = AV_PIX_FMT_YUV420P;
    out->width = frame->width;
    out->height = frame->height;
    // sws_scale returns the number of rows written, so a short count is a failure too;
    // av_frame_free then nulls `out`, which sets `failed`.
    if (av_frame_get_buffer(out, 0) < 0 ||
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, out->data,
                  out->linesize) != frame->height)
      av_frame_free(&out);
  }
  sws_freeContext(sws);
  *failed = out == nullptr;
  return out;
}

// Grows one side and keeps the other. For 720x480 at 32:27, dar is 1.778 against par 1.5, so the
// width becomes floor(853.33) + 1 = 854; clearing the low bit then keeps both sides even.
bool CorrectedSize(int width, int height, double dar, double par, int* out_w, int* out_h) {
  double w = width, h = height;
  if (par < dar)
    w = std::floor(height * dar) + 1;
  else
    h = std::floor(width / dar) + 1;
  // Checked as doubles, before the casts, because converting a value outside int's range is
  // undefined. The negated form also refuses NaN.
  if (!(w >= 2 && h >= 2 && w <= kMaxCorrectedSide && h <= kMaxCorrectedSide &&
        w * h <= static_cast<double>(kMaxCorrectedSamples)))
    return false;
  *out_w = static_cast<int>(w) & ~1;
  *out_h = static_cast<int>(h) & ~1;
  return true;
}

void Scale(const AVFrame* src, int out_w, int out_h, PlayerVideoFrame* out) {
  if (!src->data[0] || !src->data[1] || !src->data[2])
    return;
  // For 1024x576 this gives 589,824 luma bytes plus two chroma planes of 512 x 288, 884,736 in
  // all.
  int64_t chroma = (out_w + 1) / 2;
  int64_t size = int64_t{out_w} * out_h + chroma * ((out_h + 1) / 2) * 2;
  auto* data = static_cast<uint8_t*>(malloc(size));
  if (!data)
    return;
  uint8_t* u = data + int64_t{out_w} * out_h;
  uint8_t* v = u + chroma * ((out_h + 1) / 2);
  libyuv::I420Scale(src->data[0], src->linesize[0], src->data[1], src->linesize[1], src->data[2],
                    src->linesize[2], src->width, src->height, data, out_w, u, chroma, v, chroma,
                    out_w, out_h, libyuv::kFilterBox);
  out->data = data;
  out->size = static_cast<uint32_t>(size);
  out->stride_y = out_w;
  out->stride_u = out->stride_v = static_cast<int32_t>(chroma);
  out->width = out_w;
  out->height = out_h;
}

void Copy(const AVFrame* src, PlayerVideoFrame* out) {
  int64_t h = src->height, chroma_rows = (h + 1) / 2;
  int64_t y = src->linesize[0], u = src->linesize[1], v = src->linesize[2];
  // Line sizes are copied whole, padding included, so each must cover its row; this also turns
  // away negative ones, which FFmpeg uses for bottom-up pictures.
  if (y < src->width || u < (src->width + 1) / 2 || v < (src->width + 1) / 2 || h <= 0 ||
      !src->data[0] || !src->data[1] || !src->data[2])
    return;
  int64_t size = h * y + (u + v) * chroma_rows;
  if (size > std::numeric_limits<uint32_t>::max())
    return;
  auto* data = static_cast<uint8_t*>(malloc(size));
  if (!data)
    return;
  memcpy(data, src->data[0], h * y);
  memcpy(data + h * y, src->data[1], u * chroma_rows);
  memcpy(data + h * y + u * chroma_rows, src->data[2], v * chroma_rows);
  out->data = data;
  out->size = static_cast<uint32_t>(size);
  out->stride_y = static_cast<int32_t>(y);
  out->stride_u = static_cast<int32_t>(u);
  out->stride_v = static_cast<int32_t>(v);
  out->width = src->width;
  out->height = src->height;
}

}  // namespace

PictureOutput BuildPictureOutput(const AVFrame* frame, AVRational sar) {
  PictureOutput result;
  if (frame->width <= 0 || frame->height <= 0)
    return result;
  result.par = static_cast<double>(frame->width) / frame->height;
  // A zero on either side means an unknown ratio; dar 0 then rules out correction.
  result.dar = sar.num && sar.den ? av_q2d(sar) * result.par : 0;
  int out_w = 0, out_h = 0;
  // When CorrectedSize refuses the size, the flag stays false and the picture is copied at its own
  // size.
  result.corrected = result.dar > 0 && std::fabs(result.dar - result.par) > 1e-6 &&
                     CorrectedSize(frame->width, frame->height, result.dar, result.par, &out_w,
                                   &out_h);
  // Both roads read three 4:2:0 planes: other formats are converted first.
  bool failed = false;
  AVFrame* converted = ConvertTo420(frame, &failed);
  if (failed)
    return result;
  const AVFrame* planar = converted ? converted : frame;
  if (result.corrected)
    Scale(planar, out_w, out_h, &result.frame);
  else
    Copy(planar, &result.frame);
  av_frame_free(&converted);
  return result;
}
