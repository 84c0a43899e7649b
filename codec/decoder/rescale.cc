/*
 * Resamples the pictures of the context's first picture buffer to the current layer memory size.
 * Each one is scaled into a temporary picture, given new planes and copied back, and the area
 * outside the visible rectangle is blanked. The processing interface sits in the context for the
 * length of a pass: it is made if missing and ended once the buffer has been gone through. The
 * layer arrays are set up again last, at the new size.
 */
#include <string.h>

#include "codec/decoder/decoder_memory.h"
#include "codec/decoder/picture.h"
#include "codec/processing/video_processing.h"

namespace wels {

namespace {

using WelsVP::IWelsVP;
using WelsVP::VpPicture;

constexpr int32_t kVpVersion = 33025;

VpPicture PixMap(PPicture pic, int32_t width, int32_t height) {
  VpPicture map = {};
  for (int i = 0; i < 3; ++i) {
    map.pPixel[i] = pic->pPlane[i];
    map.iStride[i] = pic->iStride[i];
  }
  map.iSizeInBits = 8;
  map.sRect = WelsVP::VpRect{0, 0, width, height};
  map.eFormat = WelsVP::kVpFormatI420;
  return map;
}

// Scales (or, at equal sizes, copies) src's w x h into dst's dst_w x dst_h,
// then clears dst outside that rectangle up to full_w x full_h: luma 0,
// chroma 128.
int32_t ScalePicture(IWelsVP* vp, PPicture src, PPicture dst, int32_t src_w, int32_t src_h, int32_t dst_w,
                     int32_t dst_h, int32_t full_w, int32_t full_h) {
  int32_t result = 0;
  if (src_w != dst_w || src_h != dst_h) {
    VpPicture from = PixMap(src, src_w, src_h);
    VpPicture to = PixMap(dst, dst_w, dst_h);
    result = vp->Process(WelsVP::kVpMethodDownsampling, &from, &to);
  } else if (src != dst) {
    // Rows are copied one at a time because the two pictures may have different strides.
    for (int32_t y = 0; y < dst_h; ++y) {
      memmove(dst->pPlane[0] + y * dst->iStride[0], src->pPlane[0] + y * src->iStride[0], dst_w);
    }
    for (int32_t p = 1; p < 3; ++p) {
      for (int32_t y = 0; y < dst_h / 2; ++y) {
        memmove(dst->pPlane[p] + y * dst->iStride[p], src->pPlane[p] + y * src->iStride[p], dst_w / 2);
      }
    }
  }
  // Rounded down to even so that luma and chroma are cleared from the same place. With dst_w 639
  // and full_w 640, luma is cleared from column 638 and chroma from column 319.
  const int32_t w = dst_w & ~1, h = dst_h & ~1;
  for (int32_t y = 0; y < full_h; ++y) {
    uint8_t* row = dst->pPlane[0] + y * dst->iStride[0];
    if (y >= h) {
      memset(row, 0, full_w);
    } else if (full_w > w) {
      memset(row + w, 0, full_w - w);
    }
  }
  for (int32_t p = 1; p < 3; ++p) {
    for (int32_t y = 0; y < full_h / 2; ++y) {
      uint8_t* row = dst->pPlane[p] + y * dst->iStride[p];
      if (y >= h / 2) {
        memset(row, 128, full_w / 2);
      } else if (full_w > w) {
        memset(row + w / 2, 128, (full_w - w) / 2);
      }
    }
  }
  return result;
}

}  // namespace

int32_t RescaleRefPictures(PWelsDecoderContext ctx) {
  IWelsVP* vp = static_cast<IWelsVP*>(ctx->pVpRescaler);
  if (vp == nullptr) {
    void* handle = nullptr;
    WelsVP::CreateVideoProcessInterface(&handle, kVpVersion);
    vp = static_cast<IWelsVP*>(handle);
    if (vp == nullptr) {
      WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR,
                   "RescaleRefPictures(), the video-processing framework cannot be created");
      return 1;
    }
    ctx->pVpRescaler = vp;
  }
  // The caller must have stored the new size and crop in the context before this call.
  const int32_t width = ctx->iLayerMemWidth, height = ctx->iLayerMemHeight;
  const SCropWindow& crop = ctx->sOutputCrop;
  // The crop counts are in units of iUnit samples: a height of 368 with unit 2 and 8 units cropped
  // leaves 352 visible lines.
  const int32_t visible_w = width - crop.iUnit * (crop.iLeft + crop.iRight);
  const int32_t visible_h = height - crop.iUnit * (crop.iTop + crop.iBottom);
  PPicBuff buf = ctx->pPicBuf[0];
  PPicture temp = nullptr;
  for (int32_t i = 0; buf != nullptr && i < buf->iCapacity; ++i) {
    PPicture ref = buf->ppPic[i];
    if (ref == nullptr) continue;
    // Made at the first picture found and reused for the rest, so a buffer without pictures
    // allocates nothing.
    if (temp == nullptr) {
      temp = CreatePicture(ctx, width, height);
      if (temp == nullptr) return 1;  // the interface serves the next pass
    }
    // The content has to wait in temp because the next step replaces the planes of ref.
    ScalePicture(vp, ref, temp, ref->iWidth, ref->iHeight, visible_w, visible_h, width, height);
    buf->ppPic[i] = ReallocPicturePlanes(ctx, ref, width, height);
    if (buf->ppPic[i] == nullptr) {
      // The slot is now null, so the last-decoded pointer must not go on naming this picture.
      if (ctx->pLastDecodedPicture == ref) ctx->pLastDecodedPicture = nullptr;
      DestroyPicture(temp, ctx->pAllocator);
      WelsVP::DestroyVideoProcessInterface(vp, kVpVersion);
      ctx->pVpRescaler = nullptr;
      ctx->iErrorCode |= DecodeStatusOutOfMemory;
      return 1;
    }
    // Source and destination sizes are equal here, so this is a plain copy and the interface runs
    // at most once per picture.
    ScalePicture(vp, temp, ref, visible_w, visible_h, visible_w, visible_h, width, height);
  }
  DestroyPicture(temp, ctx->pAllocator);
  WelsVP::DestroyVideoProcessInterface(vp, kVpVersion);
  ctx->pVpRescaler = nullptr;
  // Lowered before the layer arrays are set up for the new size; after a successful pass it reads
  // true again.
  ctx->bLayerMemReady = false;
  if (InitialDqLayersContext(ctx, width, height) != 0) {
    WelsLogPrint(&ctx->sLogCtx, WELS_LOG_ERROR,
                 "SyncPictureResolutionExt()::InitialDqLayersContext--buffer allocated failure.");
    ctx->iErrorCode |= DecodeStatusOutOfMemory;
  }
  return ctx->iErrorCode;
}

}  // namespace wels
