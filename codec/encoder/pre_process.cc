/*
 * Keeps each spatial layer's source pictures for the encoder and rotates them as layers are coded.
 * AllocSpatialPictures fills the lists, ResetForSource fits the layers to a source size, and
 * UpdateSpatialPictures swaps pointers, not samples, once a layer is coded. uiPicsInUse divides a
 * camera list: the last slot in use takes the new source and long-term slots lie behind it, while
 * screen content takes its source in slot 0. The interface is made separately from the object, by
 * CreateVpInterface, and camera scene-change detection needs it. FreeSpatialPictures must run
 * before destruction, since the destructor releases just the scaled input and the interface.
 */
#include "codec/encoder/pre_process.h"

#include <string.h>

#include <new>
#include <utility>

#include "codec/api/codec_app_def.h"
#include "codec/common/trace.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/vaa_frame_info.h"
#include "codec/processing/video_processing.h"
#include "codec/processing/vp_params.h"

namespace wels {
namespace {

// The error text in ResetForSource spells out 16 itself, so a change here needs one there too.
constexpr int32_t kMinSourceSize = 16;
constexpr int32_t kMinScaledSize = 4;
constexpr int32_t kSceneChangeRecordBytes = 56;

WelsVP::IWelsVP* CreateFrameworkVp() {
  void* handle = nullptr;
  if (WelsVP::CreateVideoProcessInterface(&handle, kVpInterfaceVersion) != WelsVP::kVpSuccess) return nullptr;
  return static_cast<WelsVP::IWelsVP*>(handle);
}

void DestroyFrameworkVp(WelsVP::IWelsVP* vp) { WelsVP::DestroyVideoProcessInterface(vp, kVpInterfaceVersion); }

// The luma plane of a picture as the framework's picture.
WelsVP::VpPicture LumaOf(const SPicture& picture) {
  // Value-initialisation leaves the members not set below at zero, so no chroma plane is handed
  // over although the format is I420.
  WelsVP::VpPicture map{};
  map.pPixel[0] = picture.pData[0];
  map.iSizeInBits = 8;
  map.iStride[0] = picture.iLineSize[0];
  map.sRect.iRectWidth = picture.iWidthInPixel;
  map.sRect.iRectHeight = picture.iHeightInPixel;
  map.eFormat = WelsVP::kVpFormatI420;
  return map;
}

// Clears stride - width bytes from the end of each row's samples. As the plane pointer sits inside
// the margins, this covers the right margin and runs on into the left margin of the next row: at
// width 176 and stride 256, 80 bytes. The margin below the picture takes the last row's overrun.
// The cast widens y before the multiplication.
void ClearRowTails(uint8_t* plane, int32_t stride, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; ++y) memset(plane + static_cast<intptr_t>(y) * stride + width, 0, stride - width);
}

}  // namespace

const SVpFactory& FrameworkVpFactory() {
  static const SVpFactory factory = {CreateFrameworkVp, DestroyFrameworkVp};
  return factory;
}

// The factory is copied, so the caller's object need not outlive this one. The null scaled picture
// and interface let the destructor run even if nothing was set up afterwards.
CWelsPreProcess::CWelsPreProcess(sWelsEncCtx* context, const SVpFactory& factory)
    : sFactory(factory),
      pVpInterface(nullptr),
      pEncCtx(context),
      uiPicsInUse{},
      sScaledInput{},
      pLastPicture{},
      bInitialised(false),
      uiSpatialPicCount{},
      pSpatialPic{},
      iAvailableRefInSpatialPic(0) {}

// Reads the allocator through pEncCtx, so the context and its pMemAlign must still be alive at
// this point.
CWelsPreProcess::~CWelsPreProcess() {
  FreePicture(pEncCtx->pMemAlign, &sScaledInput.pPicture);
  DestroyVpInterface();
}

// The usage type picks the class once, but IsScreen reads the parameter again on each call.
// Changing it during the object's life would make the shared methods disagree with the class
// chosen here.
CWelsPreProcess* CWelsPreProcess::Create(sWelsEncCtx* context, const SVpFactory& factory) {
  if (context->pSvcParam->iUsageType == SCREEN_CONTENT_REAL_TIME)
    return new (std::nothrow) CWelsPreProcessScreen(context, factory);
  return new (std::nothrow) CWelsPreProcessVideo(context, factory);
}

bool CWelsPreProcess::IsScreen() const { return pEncCtx->pSvcParam->iUsageType == SCREEN_CONTENT_REAL_TIME; }

SPicture* CWelsPreProcess::CandidatePicture(const SRefCandidate& candidate) const {
  // The index may come from receiver feedback: one outside the list names nothing.
  if (candidate.iSrcListIdx < 0 || candidate.iSrcListIdx >= uiSpatialPicCount[0]) return nullptr;
  return pSpatialPic[0][candidate.iSrcListIdx];
}

int32_t CWelsPreProcess::CreateVpInterface() {
  if (pVpInterface == nullptr) {
    pVpInterface = sFactory.create();
    if (pVpInterface != nullptr) return 0;
  }
  // Reached both when creation failed, where there is nothing to destroy, and when an interface
  // already existed. In either case pVpInterface ends up null, so a further call can try afresh.
  DestroyVpInterface();
  return 1;
}

int32_t CWelsPreProcess::DestroyVpInterface() {
  if (pVpInterface != nullptr) sFactory.destroy(pVpInterface);
  pVpInterface = nullptr;
  return 0;
}

// Slots are overwritten without regard to what they hold, so earlier pictures must have gone
// through FreeSpatialPictures first.
int32_t CWelsPreProcess::AllocSpatialPictures(sWelsEncCtx* context, const SWelsSvcCodingParam* param) {
  for (int32_t d = 0; d < param->iSpatialLayerNum; ++d) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_WARNING, "bEnableMemRed=%d", param->bEnableMemRed);
    const int32_t highest = param->sLayerInternals[d].iHighestTemporalId;
    const int32_t window = highest > 0 ? highest : 1;
    // With a highest temporal id of 2, no memory reduction and one long-term reference, the window
    // is 2, in_window is 4 and count is 5: slots 0 to 3 rotate and slot 4 is the long-term one. A
    // highest id of 0 is treated as 1.
    const int32_t in_window = window + 1 + (param->bEnableMemRed ? 0 : 1);
    const int32_t count = in_window + param->iLTRRefNum;
    // Stored before the pictures are made, so that after a failure FreeSpatialPictures still walks
    // this layer's list and releases those that exist.
    uiSpatialPicCount[d] = static_cast<uint8_t>(count);
    for (int32_t i = 0; i < count; ++i) {
      pSpatialPic[d][i] = AllocPicture(context->pMemAlign, param->sSpatialLayers[d].iVideoWidth,
                                       param->sSpatialLayers[d].iVideoHeight, false, 0, false);
      if (pSpatialPic[d][i] == nullptr) return 1;
    }
    uiPicsInUse[d] = static_cast<uint8_t>(IsScreen() ? 1 : in_window);
  }
  return 0;
}

// The layer number comes from the current parameters, so it must still be the one used for the
// allocation, or higher layers keep their pictures.
void CWelsPreProcess::FreeSpatialPictures(sWelsEncCtx* context) {
  for (int32_t d = 0; d < context->pSvcParam->iSpatialLayerNum; ++d) {
    for (int32_t i = 0; i < uiSpatialPicCount[d]; ++i) FreePicture(context->pMemAlign, &pSpatialPic[d][i]);
    uiPicsInUse[d] = 0;
  }
}

int32_t CWelsPreProcess::ResetForSource(sWelsEncCtx* context, int32_t width, int32_t height) {
  SWelsSvcCodingParam* param = context->pSvcParam;
  // A refused size leaves the source size as it was: the pictures are still
  // those of the old size, and a next source of the refused size must be
  // refused again rather than copied into them.
  if (width < kMinSourceSize || height < kMinSourceSize) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "Don't support width(%d) or height(%d) which is less than 16 ",
                 width, height);
    return -1;
  }
  // The scaled-input picture has the source's size, which nothing else
  // bounds: a larger source would make an unbounded allocation.
  if (static_cast<int64_t>(width) * height > kMaxSourceSamples) {
    WelsLogPrint(&context->sLogCtx, WELS_LOG_ERROR, "ResetForSource(), source %dx%d above %lld samples", width,
                 height, static_cast<long long>(kMaxSourceSamples));
    return -1;
  }
  param->iSourceCropX = 0;
  param->iSourceCropY = 0;
  param->iSourceWidth = width;
  param->iSourceHeight = height;
  FreePicture(context->pMemAlign, &sScaledInput.pPicture);

  ResetLastPictures();
  const int32_t layers = param->iSpatialLayerNum;

  // Fits the source into each layer with its aspect ratio kept. For 1920x1080 into 640x480, 1080 *
  // 640 is less than 1920 * 480, so the width binds: 640 x 360. For 1080x1920 the height binds:
  // 270 x 480. Very flat sources are raised to the minimum: 1920x16 into 320x180 gives a height of
  // 2, stored as 4.
  for (int32_t d = layers - 1; d >= 0; --d) {
    const int64_t wd = param->sLayerInternals[d].iActualWidth;
    const int64_t hd = param->sLayerInternals[d].iActualHeight;
    int64_t scaled_w, scaled_h;
    if (height * wd < width * hd) {
      scaled_w = wd;
      scaled_h = height * wd / width;
    } else {
      scaled_h = hd;
      scaled_w = width * hd / height;
    }
    sScaledInput.iScaledWidth[d] = static_cast<int32_t>(scaled_w > kMinScaledSize ? scaled_w : kMinScaledSize);
    sScaledInput.iScaledHeight[d] = static_cast<int32_t>(scaled_h > kMinScaledSize ? scaled_h : kMinScaledSize);
  }

  // The top layer alone decides whether the scaled-input picture is needed, and being larger in
  // one direction is enough. If its allocation fails, the new source size and scaled sizes are
  // already stored, unlike after the refusals above.
  const SSpatialLayerInternal& top = param->sLayerInternals[layers - 1];
  if (top.iActualWidth < width || top.iActualHeight < height) {
    SPicture* pic = AllocPicture(context->pMemAlign, width, height, false, 0, false);
    if (pic == nullptr) return -1;
    ClearRowTails(pic->pData[0], pic->iLineSize[0], width, height);
    ClearRowTails(pic->pData[1], pic->iLineSize[1], width / 2, height / 2);
    ClearRowTails(pic->pData[2], pic->iLineSize[2], width / 2, height / 2);
    sScaledInput.pPicture = pic;
  }
  return 0;
}

// With four pictures in use the source is slot 3 and the reference side becomes slot 2. With fewer
// than two there is no earlier picture, and the entry stays null.
void CWelsPreProcess::ResetLastPictures() {
  memset(pLastPicture, 0, sizeof(pLastPicture));
  if (IsScreen()) return;
  for (int32_t d = 0; d < pEncCtx->pSvcParam->iSpatialLayerNum && d < MAX_SPATIAL_LAYER_NUM; ++d)
    pLastPicture[d][0] = uiPicsInUse[d] >= 2 ? pSpatialPic[d][uiPicsInUse[d] - 2] : nullptr;
}

int32_t CWelsPreProcess::UpdateSpatialPictures(sWelsEncCtx* context, const SWelsSvcCodingParam* param, int32_t t,
                                               int32_t d) {
  if (IsScreen()) return 0;
  // Comes before the early returns, so the last pictures change sides even when the source list
  // stays as it is.
  std::swap(pLastPicture[d][0], pLastPicture[d][1]);
  const int32_t c = uiPicsInUse[d] - 1;
  if (c <= t && param->iGopStages != 0) return 0;
  // The reset covers the last pictures of all layers, not just d, and leaves the source lists
  // unswapped.
  if (c > 4 || t > 3) {
    ResetLastPictures();
    return 1;
  }
  // This swap must precede the one below. With c = 3, t = 0 and long-term slot 4, the picture held
  // in slot 0 moves to slot 4, then the coded source moves from 3 to 0, and the former long-term
  // picture ends in slot 3 to receive the next source. In the opposite order the coded source
  // itself would land in the long-term slot.
  if (context->bLtrMarkSent[d][t]) {
    // The long-term index follows receiver feedback: a slot outside the
    // layer's list is not swapped.
    const int32_t ltr_slot = uiPicsInUse[d] + context->pVaa->uiMarkLongTermPicIdx;
    if (ltr_slot < uiSpatialPicCount[d]) std::swap(pSpatialPic[d][ltr_slot], pSpatialPic[d][t]);
    context->bLtrMarkSent[d][t] = false;
  }
  std::swap(pSpatialPic[d][c], pSpatialPic[d][t]);
  return 0;
}

// The last slot in use, which UpdateSpatialPictures refills with a picture free to be overwritten.
// The layer must have been allocated, as uiPicsInUse is 0 before that.
SPicture* CWelsPreProcessVideo::GetLayerSourcePicture(int32_t layer) {
  return pSpatialPic[layer][uiPicsInUse[layer] - 1];
}

// Both pictures are dereferenced and the interface is called unchecked, so all three must exist. A
// failed Process reads as idc 0.
int32_t CWelsPreProcessVideo::SceneChangeDetect(SPicture* current, SPicture* reference) {
  WelsVP::VpPicture src = LumaOf(*current);
  WelsVP::VpPicture ref = LumaOf(*reference);
  if (pVpInterface->Process(WelsVP::kVpMethodSceneChangeVideo, &src, &ref) != WelsVP::kVpSuccess) return 0;
  // Zeroed first, so the idc is 0 if Get writes nothing. The idc is taken from the first four
  // bytes by memcpy, which avoids reading the byte array through another type.
  alignas(8) uint8_t record[kSceneChangeRecordBytes] = {};
  static_assert(sizeof(WelsVP::SceneChangeReport) <= kSceneChangeRecordBytes, "the method's record fits");
  pVpInterface->Get(WelsVP::kVpMethodSceneChangeVideo, record);
  int32_t idc;
  memcpy(&idc, record, sizeof(idc));
  return idc;
}

// UpdateSpatialPictures returns early for screen content, so its swaps do not move this slot.
SPicture* CWelsPreProcessScreen::GetLayerSourcePicture(int32_t layer) { return pSpatialPic[layer][0]; }

}  // namespace wels
