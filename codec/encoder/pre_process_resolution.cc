// A running single-layer encoder switched to a new picture size in place:
// the sizes in the coding parameters and active parameter sets, every source
// and reference picture rescaled (references keep their content), the
// size-dependent buffers re-made and rate control restarted with its
// temporal-layer history.

#include <string.h>

#include "codec/common/trace.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_memory.h"
#include "codec/encoder/encoder_settings.h"
#include "codec/encoder/param_sets.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/pre_process.h"
#include "codec/encoder/rc_funcs.h"
#include "codec/encoder/rc_state.h"
#include "codec/encoder/ref_list.h"
#include "codec/encoder/screen_feature_storage.h"

namespace wels {
namespace {

// Applied after rounding down to even: 17 becomes 16 and passes, 15 becomes 14 and is refused.
constexpr int32_t kMinChangedSize = 16;

// Zeroes each row's bytes between the visible width and the line size.
void ClearRowTails(SPicture* picture, int32_t width, int32_t height) {
  for (int32_t p = 0; p < 3; ++p) {
    const int32_t w = p == 0 ? width : width / 2, h = p == 0 ? height : height / 2;
    // A plane whose rows fill the whole line has no tail and is skipped; a negative length would
    // turn into a huge size in memset.
    const int32_t tail = picture->iLineSize[p] - w;
    if (tail <= 0) continue;
    for (int32_t y = 0; y < h; ++y) memset(picture->pData[p] + static_cast<intptr_t>(y) * picture->iLineSize[p] + w, 0, tail);
  }
}

// Writes the same window into both parameter sets so that they cannot disagree. Offsets count in
// units of two luma samples, which is why the caller passes half the difference.
void SetCropping(SeqParamSet* sps, PicParamSet* pps, bool on, int32_t right, int32_t bottom) {
  sps->bFrameCropping = on;
  sps->iCropLeft = sps->iCropTop = 0;
  sps->iCropRight = static_cast<int16_t>(right);
  sps->iCropBottom = static_cast<int16_t>(bottom);
  pps->bPpsCropping = on;
  pps->iPpsCropLeft = pps->iPpsCropTop = 0;
  pps->iPpsCropRight = static_cast<int16_t>(right);
  pps->iPpsCropBottom = static_cast<int16_t>(bottom);
}

// Clears every pointer of the layer's reference list to a picture record
// that a failed re-allocation freed.
void ForgetReference(SRefList* list, const SPicture* gone) {
  // The record is already freed, so its address is only compared and never followed.
  for (SPicture*& p : list->pShortRefList) p = p == gone ? nullptr : p;
  for (SPicture*& p : list->pLongRefList) p = p == gone ? nullptr : p;
  for (SPicture*& p : list->pRefPool) p = p == gone ? nullptr : p;
  if (list->pNextBuffer == gone) list->pNextBuffer = nullptr;
}

}  // namespace

// Returns 0 on success and 1 on failure. Before the first frame has initialised the pre-processor
// there is nothing to convert, and the call fails.
int32_t CWelsPreProcess::ChangeResolution(sWelsEncCtx* context, int32_t width, int32_t height) {
  if (!bInitialised) return 1;
  // The option passes any size: one the pre-processor would refuse as a
  // source is refused here before anything changes.
  width &= ~1;
  height &= ~1;
  if (width < kMinChangedSize || height < kMinChangedSize ||
      static_cast<int64_t>(width) * height > kMaxSourceSamples) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "WelsPreprocessChangeResolution(), unsupported size %dx%d", width,
                 height);
    return 1;
  }
  SWelsSvcCodingParam* param = context->pSvcParam;
  CMemoryAlign* memory = context->pMemAlign;

  // The scaled input picture serves as the intermediate store for every picture converted below.
  // The new one is allocated before the old one is freed, so a failed allocation leaves the
  // encoder as it was.
  SPicture* scaled = sScaledInput.pPicture;
  if (scaled == nullptr || scaled->iWidthInPixel != width || scaled->iHeightInPixel != height) {
    scaled = AllocPicture(memory, width, height, false, 0, false);
    if (scaled == nullptr) return 1;  // nothing changed yet
    ClearRowTails(scaled, width, height);
    FreePicture(memory, &sScaledInput.pPicture);
    sScaledInput.pPicture = scaled;
  }

  param->iPicWidth = param->iSourceWidth = param->sSpatialLayers[0].iVideoWidth = width;
  param->iPicHeight = param->iSourceHeight = param->sSpatialLayers[0].iVideoHeight = height;
  param->sLayerInternals[0].iActualWidth = width;
  param->sLayerInternals[0].iActualHeight = height;
  const int32_t mb_w = (width + 15) >> 4, mb_h = (height + 15) >> 4;
  SDqLayer* layer = context->ppDqLayerList[0];
  SeqParamSet* sps = context->pActiveSps;
  PicParamSet* pps = context->pActivePps;
  layer->iMbWidth = mb_w;
  layer->iMbHeight = mb_h;
  sps->iMbWidth = pps->iPicMbWidth = static_cast<int16_t>(mb_w);
  sps->iMbHeight = pps->iPicMbHeight = static_cast<int16_t>(mb_h);
  // Clears any window of the previous size first; a new one is set only if the size is not a
  // multiple of 16.
  SetCropping(sps, pps, false, 0, 0);
  int32_t coded_w = width, coded_h = height;
  // If either side is not a multiple of 16, the layer is coded at whole macroblocks. For 1920x1080
  // that is 120x68 macroblocks, or 1920x1088, with a bottom crop of (1088 - 1080) / 2 = 4.
  if (width % 16 != 0 || height % 16 != 0) {
    coded_w = mb_w * 16;
    coded_h = mb_h * 16;
    param->sSpatialLayers[0].iVideoWidth = coded_w;
    param->sSpatialLayers[0].iVideoHeight = coded_h;
    if (param->bEnableFrameCroppingFlag) SetCropping(sps, pps, true, (coded_w - width) / 2, (coded_h - height) / 2);
  }

  int32_t result = 0;
  // Every source list gets the new size; a record a failed re-allocation
  // freed leaves its list.
  for (int32_t d = 0; d < MAX_SPATIAL_LAYER_NUM && result == 0; ++d) {
    for (int32_t i = 0; i < kMaxSpatialPics && result == 0; ++i) {
      SPicture* pic = pSpatialPic[d][i];
      if (pic == nullptr || (pic->iWidthInPixel == coded_w && pic->iHeightInPixel == coded_h)) continue;
      // The content is parked in the intermediate picture because the old buffers are released
      // before the new ones are allocated. It is copied back once the record has its new size.
      DownsamplePadding(pic, scaled, pic->iWidthInPixel, pic->iHeightInPixel, width, height, coded_w, coded_h, false);
      FreePictureBuffers(memory, pic);
      pSpatialPic[d][i] = ReallocPicture(memory, pic, coded_w, coded_h, false, 0, false);
      if (pSpatialPic[d][i] == nullptr) {
        for (int32_t k = 0; k < MAX_SPATIAL_LAYER_NUM; ++k) {
          // pLastPicture points to the same records as the source lists, so a freed one must
          // vanish from there too, or the next scene change detection would read it.
          for (SPicture*& last : pLastPicture[k]) last = last == pic ? nullptr : last;
        }
        result = 1;
        break;
      }
      DownsamplePadding(scaled, pSpatialPic[d][i], width, height, width, height, coded_w, coded_h, true);
    }
  }

  SRefList* refs = context->ppRefPicListExt[0];
  const bool sub_pel = param->iSubPelRefine > 1;
  const int32_t feature_mode = param->iUsageType == SCREEN_CONTENT_REAL_TIME ? kScreenFeatureMode : 0;
  for (int32_t i = 0; refs != nullptr && i <= param->iMaxNumRefFrame && i < kRefListSize && result == 0; ++i) {
    SPicture* pic = refs->pRefPool[i];
    if (pic == nullptr || (pic->iWidthInPixel == coded_w && pic->iHeightInPixel == coded_h)) continue;
    // Only a picture in use as a reference has content worth keeping; the others just get buffers
    // of the new size.
    const bool used = pic->bUsedAsRef;
    if (used) {
      DownsamplePadding(pic, scaled, pic->iWidthInPixel, pic->iHeightInPixel, width, height, coded_w, coded_h, false);
    }
    FreePictureBuffers(memory, pic);
    if (ReallocPicture(memory, pic, coded_w, coded_h, true, feature_mode, sub_pel) == nullptr) {
      ForgetReference(refs, pic);
      result = 1;
      break;
    }
    if (used) DownsamplePadding(scaled, pic, width, height, width, height, coded_w, coded_h, true);
    // Comes after the copy back, since the half-pel planes are computed from the picture's new
    // samples.
    if (pic->bSubPelPlanesReady && sub_pel) BuildHalfPelPlanes(context, pic);
  }
  // Released on success and failure alike. With no scaled input picture, PreprocessSpatialLayers
  // copies later sources directly into the top layer's picture, which now has the matching size.
  FreePicture(memory, &sScaledInput.pPicture);
  if (result != 0) return result;

  int32_t largest_slices = 0, cache_line = 16;
  uint32_t features = 0;
  GetMultipleThreadIdc(&context->sLogCtx, param, &largest_slices, &cache_line, &features);

  // The old buffers must go before the new request, which sizes them from the parameters changed
  // above.
  FreeMemoryResolutionChange(context);
  if (RequestMemoryResolutionChange(context) != 0) return 1;

  // Rate control starts again at the new size with each temporal layer's
  // history of layer 0 kept.
  const int32_t highest = param->sLayerInternals[0].iHighestTemporalId;
  // Number of temporal layers to save, clamped to the array: a highest id of 2 gives 3 entries,
  // and a negative one gives none.
  const int32_t temporal = highest < 0 ? 0 : highest >= MAX_TEMPORAL_LAYER_NUM ? MAX_TEMPORAL_LAYER_NUM : highest + 1;
  SRcTemporal kept[MAX_TEMPORAL_LAYER_NUM];
  const bool keep = context->pWelsSvcRc != nullptr && context->pWelsSvcRc[0].pTemporalOverRc != nullptr;
  // The history has to be copied out before WelsRcFreeModule and put back after WelsRcInitModule,
  // which sets up new state. Without this, rate control would lose what it had learned about each
  // temporal layer.
  if (keep) memcpy(kept, context->pWelsSvcRc[0].pTemporalOverRc, sizeof(SRcTemporal) * temporal);
  WelsRcFreeModule(context);
  if (WelsRcInitModule(context, param->iRCMode) != 0) return 1;
  if (keep && context->pWelsSvcRc[0].pTemporalOverRc != nullptr) {
    memcpy(context->pWelsSvcRc[0].pTemporalOverRc, kept, sizeof(SRcTemporal) * temporal);
  }
  return 0;
}

}  // namespace wels
