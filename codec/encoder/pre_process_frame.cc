// The per-frame work of the pre-processor: the caller's source into each
// spatial layer's picture, the image filters and the frame's layer list.

#include <string.h>

#include "codec/api/codec_app_def.h"
#include "codec/api/codec_def.h"
#include "codec/common/trace.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/pre_process.h"
#include "codec/encoder/vaa_frame_info.h"
#include "codec/processing/video_processing.h"
#include "codec/processing/vp_params.h"

namespace wels {
namespace {

// The only source format CopySourcePicture accepts, compared after the top bit of the caller's
// format is masked off.
constexpr int32_t kFormatI420 = 23;

// The size is passed separately because a picture's buffer can hold an image smaller than itself:
// the source at its own size, before it is scaled or padded to the layer size.
WelsVP::VpPicture MapOf(const SPicture& picture, int32_t width, int32_t height) {
  WelsVP::VpPicture map{};
  for (int32_t i = 0; i < 3; ++i) {
    map.pPixel[i] = picture.pData[i];
    map.iStride[i] = picture.iLineSize[i];
  }
  map.iSizeInBits = 8;
  map.sRect.iRectWidth = width;
  map.sRect.iRectHeight = height;
  map.eFormat = WelsVP::kVpFormatI420;
  return map;
}

// Plain row copies of w x h luma and w/2 x h/2 chroma samples, each plane
// at its own stride.
void CopyPlanes(uint8_t* const dst[3], const int32_t dst_stride[3], uint8_t* const src[3],
                const int32_t src_stride[3], int32_t width, int32_t height) {
  for (int32_t p = 0; p < 3; ++p) {
    // Halving rounds down, so an odd size would lose its last chroma column or row;
    // CopySourcePicture therefore passes even sizes.
    const int32_t w = p == 0 ? width : width / 2, h = p == 0 ? height : height / 2;
    for (int32_t y = 0; y < h; ++y)
      memcpy(dst[p] + static_cast<intptr_t>(y) * dst_stride[p], src[p] + static_cast<intptr_t>(y) * src_stride[p], w);
  }
}

// From w x h filled up to tw x th: luma 0, chroma 128.
void PadPicture(uint8_t* const planes[3], int32_t stride, int32_t stride_uv, int32_t w, int32_t tw, int32_t h,
                int32_t th) {
  // First the rows below the image, at the image's width only; the corner on the right is left to
  // the second loop. Going from 320x180 to 320x192 blacks luma rows 180 to 191 and chroma rows 90
  // to 95.
  for (int32_t r = h; r < th; ++r) {
    memset(planes[0] + static_cast<intptr_t>(r) * stride, 0, w);
    // One chroma row covers two luma rows, so it is written on the even one only. This and the
    // halved widths rely on even sizes.
    if ((r & 1) == 0) {
      memset(planes[1] + static_cast<intptr_t>(r / 2) * stride_uv, 128, w / 2);
      memset(planes[2] + static_cast<intptr_t>(r / 2) * stride_uv, 128, w / 2);
    }
  }
  // No columns to fill on the right. Otherwise the loop below covers all rows from the top,
  // including those just added at the bottom.
  if (w >= tw || th <= 0) return;
  for (int32_t r = 0; r < th; ++r) {
    memset(planes[0] + static_cast<intptr_t>(r) * stride + w, 0, tw - w);
    if ((r & 1) == 0) {
      memset(planes[1] + static_cast<intptr_t>(r / 2) * stride_uv + w / 2, 128, (tw - w) / 2);
      memset(planes[2] + static_cast<intptr_t>(r / 2) * stride_uv + w / 2, 128, (tw - w) / 2);
    }
  }
}

// The value 255 marks a GOP position at which the layer codes nothing. The mask finds the position
// only if uiGopSize is a power of two: with a GOP of 4, coding index 6 is position 2.
bool CodesThisFrame(const SWelsSvcCodingParam* param, int32_t d) {
  const SSpatialLayerInternal& layer = param->sLayerInternals[d];
  return layer.uiCodingIdx2TemporalId[layer.iCodingIndex & (param->uiGopSize - 1)] != 255;
}

}  // namespace

// Entry point for each frame. The first call creates the processing interface and sends the filter
// settings, and a later one adapts to a changed source size. Returns the number of layers to code,
// which may be 0, or -1 on failure.
int32_t CWelsPreProcess::BuildSpatialPicList(sWelsEncCtx* context, const SWelsSourcePicture* source) {
  SWelsSvcCodingParam* param = context->pSvcParam;
  // Odd sizes are rounded down because 4:2:0 chroma needs even ones: 641x481 is handled as
  // 640x480.
  const int32_t width = source->iPicWidth & ~1;
  const int32_t height = source->iPicHeight & ~1;
  // The flag is set only at the end of this block, so after a failure the next frame tries the
  // whole setup again. Filter strengths are sent here once; a later change in the parameters does
  // not reach the filters through this method.
  if (!bInitialised) {
    if (CreateVpInterface() != 0) return -1;
    if (ResetForSource(context, width, height) != 0) return -1;
    iAvailableRefInSpatialPic = param->iNumRefFrame;
    if (param->bEnableDenoise) WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING, "denoise enabled");
    if (param->bEnableBide) {
      int32_t planes = param->iBidePlanes;
      pVpInterface->Set(WelsVP::kVpMethodPxfBide, &planes);
    }
    if (param->bEnableNrSharp) {
      float strengths[2] = {param->fNrSharpNrStrength, param->fNrSharpSharpStrength};
      pVpInterface->Set(WelsVP::kVpMethodPxfNrsharp, strengths);
    }
    if (param->bEnableAns) {
      // The struct is passed as an untyped pointer, so the order and types of its fields are the
      // contract with the filter: a float followed by two 32-bit integers.
      struct {
        float fSharp;
        int32_t iNr;
        int32_t iBox;
      } ans = {param->fAnsSharpStrength, param->iAnsNrStrength, param->iAnsBox};
      pVpInterface->Set(WelsVP::kVpMethodPxfAns, &ans);
    }
    if (param->bEnableCas) {
      float strength = param->fCasStrength;
      pVpInterface->Set(WelsVP::kVpMethodPxfCas, &strength);
    }
    if (param->bEnableEq) {
      double eq[2] = {param->fEqGain, param->fEqOffset};
      pVpInterface->Set(WelsVP::kVpMethodPxfEq, eq);
    }
    bInitialised = true;
  } else if (width != param->iSourceWidth || height != param->iSourceHeight) {
    if (ResetForSource(context, width, height) != 0) return -1;
  }
  if (pVpInterface == nullptr) return -1;
  // Both flags belong to a single frame. PreprocessSpatialLayers sets them only under certain
  // conditions, so without this reset an old verdict would persist.
  context->pVaa->bIdrPeriodFlag = false;
  context->pVaa->bSceneChangeFlag = false;
  return PreprocessSpatialLayers(context, source);
}

int32_t CWelsPreProcess::PreprocessSpatialLayers(sWelsEncCtx* context, const SWelsSourcePicture* source) {
  SWelsSvcCodingParam* param = context->pSvcParam;
  SVAAFrameInfo* vaa = context->pVaa;
  const int32_t top = param->iSpatialLayerNum - 1;
  SSpatialLayerInternal& top_layer = param->sLayerInternals[top];
  const int32_t sw = param->iSourceWidth, sh = param->iSourceHeight;

  if (param->uiIntraPeriod != 0) {
    // The frame about to be coded is counted too: with a period of 30 the flag rises when 29
    // frames have followed the last IDR picture.
    vaa->bIdrPeriodFlag = static_cast<uint32_t>(top_layer.iFramesSinceIdr) + 1 >= param->uiIntraPeriod;
    if (vaa->bIdrPeriodFlag) {
      WelsLogPrint(&context->sLogCtx, WELS_LOG_DEBUG, "pSvcParam->uiIntraPeriod=%d, pCtx->pVaa->bIdrPeriodFlag=%d",
                   param->uiIntraPeriod, 1);
    }
  }
  // With a separate input picture the source is copied there and scaled afterwards; without one it
  // goes straight into the top layer's picture.
  SPicture* target = sScaledInput.pPicture != nullptr ? sScaledInput.pPicture : GetLayerSourcePicture(top);
  CopySourcePicture(param, target, source, sw, sh);
  // The filters work in place on the unscaled source, before any downsampling, so every layer
  // inherits their effect. Bide takes precedence over denoise and NrSharp over ANS; CAS is
  // independent and comes last.
  if (param->bEnableBide)
    ApplyFilter(WelsVP::kVpMethodPxfBide, target, sw, sh);
  else if (param->bEnableDenoise)
    ApplyFilter(WelsVP::kVpMethodDenoise, target, sw, sh);
  if (param->bEnableNrSharp)
    ApplyFilter(WelsVP::kVpMethodPxfNrsharp, target, sw, sh);
  else if (param->bEnableAns)
    ApplyFilter(WelsVP::kVpMethodPxfAns, target, sw, sh);
  if (param->bEnableCas) ApplyFilter(WelsVP::kVpMethodPxfCas, target, sw, sh);

  const int32_t top_w = param->sSpatialLayers[top].iVideoWidth, top_h = param->sSpatialLayers[top].iVideoHeight;
  SPicture* top_pic = GetLayerSourcePicture(top);
  if (sScaledInput.pPicture != nullptr) {
    DownsamplePadding(sScaledInput.pPicture, top_pic, sw, sh, sScaledInput.iScaledWidth[top],
                      sScaledInput.iScaledHeight[top], top_w, top_h, false);
  } else {
    // Source and destination are the same picture at the same size, so this call only fills the
    // border up to the layer size.
    DownsamplePadding(top_pic, top_pic, sw, sh, sw, sh, top_w, top_h, false);
  }

  // A picture already due as an IDR needs no detection. A forced IDR counts as a large change for
  // screen content, while for camera content it skips the detection, which runs only at the first
  // position of a GOP.
  if (param->bEnableSceneChangeDetect && !vaa->bIdrPeriodFlag) {
    if (IsScreen()) {
      vaa->eSceneChangeIdc = top_layer.bEncCurFrmAsIdrFlag ? WelsVP::kSceneChangeLarge : SceneChangeDetect(top_pic, nullptr);
      vaa->bSceneChangeFlag = vaa->eSceneChangeIdc == WelsVP::kSceneChangeLarge;
    } else if (!top_layer.bEncCurFrmAsIdrFlag && (top_layer.iCodingIndex & (param->uiGopSize - 1)) == 0) {
      // While the receiver asks for recovery the picture is coded from the
      // confirmed long-term reference, so the change is measured against
      // that reference's source; an index outside the list (it follows
      // receiver feedback) is not used.
      SPicture* reference = pLastPicture[top][0];
      if (LtrRecoveryPending(context, top)) {
        const int32_t r = vaa->uiValidLongTermPicIdx + uiPicsInUse[top];
        reference = r < uiSpatialPicCount[top] ? pSpatialPic[top][r] : nullptr;
      }
      if (reference != nullptr) vaa->bSceneChangeFlag = SceneChangeDetect(top_pic, reference) == WelsVP::kSceneChangeLarge;
    }
  }

  int32_t count = 0;
  for (int32_t d = 0; d <= top; ++d) count += CodesThisFrame(param, d) ? 1 : 0;
  // Layers are visited from the top down but the list must ascend, so it is filled from its end.
  // With three layers of which the top one is idle, count is 2: layer 1 goes to entry 1 and layer
  // 0 to entry 0.
  int32_t next = count - 1;
  if (CodesThisFrame(param, top)) context->sSpatialPicList[next--] = {top_pic, top};
  pLastPicture[top][1] = top_pic;
  SPicture* above = top_pic;
  for (int32_t d = top - 1; d >= 0; --d) {
    SPicture* pic = GetLayerSourcePicture(d);
    // Each layer is made from the one above, using the scaled sizes and not the video sizes so
    // that padding is not scaled into the image. The copy is forced because equal sizes must still
    // fill this layer's own picture, even when the layer is not coded in this frame.
    DownsamplePadding(above, pic, sScaledInput.iScaledWidth[d + 1], sScaledInput.iScaledHeight[d + 1],
                      sScaledInput.iScaledWidth[d], sScaledInput.iScaledHeight[d], param->sSpatialLayers[d].iVideoWidth,
                      param->sSpatialLayers[d].iVideoHeight, true);
    if (CodesThisFrame(param, d)) context->sSpatialPicList[next--] = {pic, d};
    pLastPicture[d][1] = pic;
    above = pic;
  }
  return count;
}

void CWelsPreProcess::CopySourcePicture(const SWelsSvcCodingParam* param, SPicture* dst,
                                        const SWelsSourcePicture* src, int32_t target_width, int32_t target_height) {
  // Nothing is reported to the caller here: each refusal in this method returns before the first
  // write and leaves dst as it was.
  if ((src->iColorFormat & 0x7FFFFFFF) != kFormatI420) return;
  // The smaller of source and target, made even. A larger source is cut off at the right and
  // bottom; a smaller one is padded at the end.
  const int32_t w = (src->iPicWidth < target_width ? src->iPicWidth : target_width) & ~1;
  const int32_t h = (src->iPicHeight < target_height ? src->iPicHeight : target_height) & ~1;
  const int32_t crop_x = param->iSourceCropX, crop_y = param->iSourceCropY;
  uint8_t* const src_planes[3] = {
      src->pData[0] == nullptr ? nullptr : src->pData[0] + crop_y * src->iStride[0] + crop_x,
      src->pData[1] == nullptr ? nullptr : src->pData[1] + (crop_y / 2) * src->iStride[1] + crop_x / 2,
      src->pData[2] == nullptr ? nullptr : src->pData[2] + (crop_y / 2) * src->iStride[2] + crop_x / 2};
  if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxSourceSamples || crop_y >= h || crop_x >= w) return;
  if (src_planes[0] != nullptr && w > src->iStride[0]) return;
  // The chroma rows too must fit their strides, or a copy would read past
  // each row into the next and past the last one.
  if (w / 2 > src->iStride[1] || w / 2 > src->iStride[2]) return;
  if (target_width <= 0 || target_height <= 0 ||
      static_cast<int64_t>(target_width) * target_height > kMaxSourceSamples)
    return;
  // The row must hold the full target width, not just the copied part, since the padding writes up
  // to there.
  if (dst->pData[0] != nullptr && target_width > dst->iLineSize[0]) return;
  for (int32_t i = 0; i < 3; ++i) {
    if (src_planes[i] == nullptr || dst->pData[i] == nullptr) return;
  }
  // Each chroma plane at its own stride: a Cr plane narrower than Cb must
  // not be read at Cb's.
  const int32_t src_strides[3] = {src->iStride[0], src->iStride[1], src->iStride[2]};
  CopyPlanes(dst->pData, dst->iLineSize, src_planes, src_strides, w, h);
  if (target_height > h || target_width > w)
    PadPicture(dst->pData, dst->iLineSize[0], dst->iLineSize[1], w, target_width, h, target_height);
}

// Brings src to dst_w x dst_h and pads the result to the target size. Different sizes go through
// the scaler and equal ones are copied only with force_copy. The result is the scaler's, or 0 when
// it is not used.
int32_t CWelsPreProcess::DownsamplePadding(SPicture* src, SPicture* dst, int32_t src_w, int32_t src_h, int32_t dst_w,
                                           int32_t dst_h, int32_t target_w, int32_t target_h, bool force_copy) {
  int32_t result = 0;
  SPicture* padded = dst;
  if (src_w != dst_w || src_h != dst_h) {
    WelsVP::VpPicture from = MapOf(*src, src_w, src_h);
    WelsVP::VpPicture to = MapOf(*dst, dst_w, dst_h);
    result = pVpInterface->Process(WelsVP::kVpMethodDownsampling, &from, &to);
  } else if (force_copy) {
    CopyPlanes(dst->pData, dst->iLineSize, src->pData, src->iLineSize, src_w, src_h);
  } else {
    // Nothing is written to dst in this case; the image stays in src and is padded there.
    padded = src;
  }
  PadPicture(padded->pData, padded->iLineSize[0], padded->iLineSize[1], dst_w & ~1, target_w, dst_h & ~1, target_h);
  return result;
}

// Filters in place: one map serves as input and output, and there is no second picture.
void CWelsPreProcess::ApplyFilter(int32_t method, SPicture* picture, int32_t width, int32_t height) {
  WelsVP::VpPicture map = MapOf(*picture, width, height);
  pVpInterface->Process(method, &map, nullptr);
}

}  // namespace wels
