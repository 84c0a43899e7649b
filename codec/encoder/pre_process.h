#ifndef CODEC_ENCODER_PRE_PROCESS_H_
#define CODEC_ENCODER_PRE_PROCESS_H_

// The encoder's pre-processor: owns the picture-processing interface and
// each spatial layer's list of source pictures, the scaled-input picture
// used when the source is larger than the top layer, and the layers' last
// pictures. One class for camera content, one for screen content.

#include <stdint.h>

#include "codec/encoder/encoder_context.h"
#include "codec/encoder/ref_list.h"
#include "codec/encoder/vaa_frame_info.h"

namespace WelsVP {
class IWelsVP;
}

namespace wels {

struct SPicture;
struct SWelsSourcePicture;
struct SWelsSvcCodingParam;

constexpr int32_t kVpInterfaceVersion = 0x8101;
constexpr int32_t kMaxSpatialPics = 17;
// The largest source, in samples, the pre-processor takes: 4096 x 2304.
constexpr int64_t kMaxSourceSamples = 9437184;

// How the pre-processor makes and releases its interface; tests give their
// own.
struct SVpFactory {
  WelsVP::IWelsVP* (*create)();  // null when creation fails
  void (*destroy)(WelsVP::IWelsVP* vp);
};
// The picture-processing framework's own interface.
const SVpFactory& FrameworkVpFactory();

struct SScaledInput {
  SPicture* pPicture;  // of the source size; null when no layer is scaled
  int32_t iScaledWidth[MAX_SPATIAL_LAYER_NUM];
  int32_t iScaledHeight[MAX_SPATIAL_LAYER_NUM];
};

class CWelsPreProcess {
 public:
  CWelsPreProcess(sWelsEncCtx* context, const SVpFactory& factory);
  virtual ~CWelsPreProcess();
  CWelsPreProcess(const CWelsPreProcess&) = delete;
  CWelsPreProcess& operator=(const CWelsPreProcess&) = delete;

  // A screen object for screen content, else a camera object; null when
  // memory runs out.
  static CWelsPreProcess* Create(sWelsEncCtx* context, const SVpFactory& factory = FrameworkVpFactory());

  // The layer's current source picture.
  virtual SPicture* GetLayerSourcePicture(int32_t layer) = 0;
  // The scene-change idc of current against reference.
  virtual int32_t SceneChangeDetect(SPicture* current, SPicture* reference) = 0;
  // What the screen reference strategies ask of the source list; null for
  // camera content.
  virtual IWelsScreenRefSource* ScreenRefSource() { return nullptr; }

  // 0 with a new interface; 1 when creation fails or an interface already
  // existed (which is then destroyed).
  int32_t CreateVpInterface();
  int32_t DestroyVpInterface();
  // 0, or 1 when a picture cannot be allocated (those made stay for
  // FreeSpatialPictures).
  int32_t AllocSpatialPictures(sWelsEncCtx* context, const SWelsSvcCodingParam* param);
  void FreeSpatialPictures(sWelsEncCtx* context);
  // For a source of width x height (even): 0, or -1 for a source below 16
  // in either direction or above kMaxSourceSamples, or when memory runs out.
  int32_t ResetForSource(sWelsEncCtx* context, int32_t width, int32_t height);

  // The frame's spatial pictures from the caller's source: each layer's
  // source picture filled (copied, filtered, scaled down, padded), the
  // intra-period and scene-change flags of the analysis record set, and the
  // layers coding this frame listed in context->sSpatialPicList from the
  // lowest up. -> their number, or -1 (no interface, a failed reset).
  int32_t BuildSpatialPicList(sWelsEncCtx* context, const SWelsSourcePicture* source);

  // The analysis of layer d's source picture before its slices: block
  // statistics, background macroblocks and adaptive-quantisation offsets
  // into the analysis record. 0.
  int32_t AnalyzeSpatialPic(sWelsEncCtx* context, int32_t d);
  // The complexity rate control reads, of `current` against `reference`
  // (may be null).
  void AnalyzePictureComplexity(sWelsEncCtx* context, SPicture* current, SPicture* reference, int32_t d,
                                bool background);

  // After layer d of temporal id t was coded: the layer's current picture
  // becomes the next frame's reference and its source moves to the slot of
  // t. 1 when the pictures were reset (c > 4 or t > 3), else 0; screen
  // content keeps its list.
  int32_t UpdateSpatialPictures(sWelsEncCtx* context, const SWelsSvcCodingParam* param, int32_t t, int32_t d);

  // A single-layer encoder switched to width x height (even-rounded) in
  // place: 0 when done; 1 before the first frame, for a size below 16 or
  // above kMaxSourceSamples (nothing changed then), or when memory runs
  // out (the encoder then only serves a teardown or re-initialisation).
  int32_t ChangeResolution(sWelsEncCtx* context, int32_t width, int32_t height);

  SPicture* SpatialPic(int32_t layer, int32_t index) { return pSpatialPic[layer][index]; }
  int32_t PicsInUseMinusOne(int32_t layer) const { return uiPicsInUse[layer] - 1; }
  uint8_t SpatialPicCount(int32_t layer) const { return uiSpatialPicCount[layer]; }
  SPicture* LastPicture(int32_t layer, int32_t which) const { return pLastPicture[layer][which]; }
  // The layer-0 source kept for a screen reference candidate; null when its
  // index names no picture of the list.
  SPicture* CandidatePicture(const SRefCandidate& candidate) const;
  const SScaledInput& ScaledInput() const { return sScaledInput; }
  WelsVP::IWelsVP* VpInterface() const { return pVpInterface; }

 protected:
  bool IsScreen() const;
  // The layer's long-term state holds a receiver's recovery request.
  static bool LtrRecoveryPending(const sWelsEncCtx* context, int32_t layer);
  int32_t PreprocessSpatialLayers(sWelsEncCtx* context, const SWelsSourcePicture* source);
  // The source's planes cropped, copied and padded into `dst` at the target size.
  void CopySourcePicture(const SWelsSvcCodingParam* param, SPicture* dst, const SWelsSourcePicture* src,
                         int32_t target_width, int32_t target_height);
  // `src` at src_w x src_h scaled into `dst` at dst_w x dst_h (or copied
  // with `force_copy`), then padded up to the target: the scaling's result.
  int32_t DownsamplePadding(SPicture* src, SPicture* dst, int32_t src_w, int32_t src_h, int32_t dst_w, int32_t dst_h,
                            int32_t target_w, int32_t target_h, bool force_copy);
  void VaaCalculation(SPicture* current, SPicture* reference, bool ssd, bool variance, bool background);
  void BackgroundDetection(SPicture* current, SPicture* reference, bool detect);
  void AdaptiveQuantization(SPicture* current, SPicture* reference);
  // One filter method over the picture's w x h samples.
  void ApplyFilter(int32_t method, SPicture* picture, int32_t width, int32_t height);
  // Camera content: each layer's reference-side last picture is the one
  // before its source; screen content: none.
  void ResetLastPictures();

  SVpFactory sFactory;
  WelsVP::IWelsVP* pVpInterface;
  sWelsEncCtx* pEncCtx;
  uint8_t uiPicsInUse[MAX_SPATIAL_LAYER_NUM];
  SScaledInput sScaledInput;
  SPicture* pLastPicture[MAX_SPATIAL_LAYER_NUM][2];  // reference side, current
  bool bInitialised;
  uint8_t uiSpatialPicCount[MAX_SPATIAL_LAYER_NUM];
  SPicture* pSpatialPic[MAX_SPATIAL_LAYER_NUM][kMaxSpatialPics];
  int32_t iAvailableRefInSpatialPic;
};

class CWelsPreProcessVideo : public CWelsPreProcess {
 public:
  using CWelsPreProcess::CWelsPreProcess;
  SPicture* GetLayerSourcePicture(int32_t layer) override;
  // Method 3's idc, or 0 when the method fails.
  int32_t SceneChangeDetect(SPicture* current, SPicture* reference) override;
};

// Screen content keeps one source picture per reference (entry 0 receives
// the next source) and chooses the best reference by the changed blocks.
class CWelsPreProcessScreen : public CWelsPreProcess, public IWelsScreenRefSource {
 public:
  using CWelsPreProcess::CWelsPreProcess;
  SPicture* GetLayerSourcePicture(int32_t layer) override;
  // 0 after a detection over the source references, 2 when none can run.
  int32_t SceneChangeDetect(SPicture* current, SPicture* reference) override;
  IWelsScreenRefSource* ScreenRefSource() override { return this; }

  int32_t GetBestRefCandidate(int32_t rank, bool scene_ltr_only, SPicture** source) override;
  void AnalyseScreenReference(SPicture* reference, SPicture* source) override;
  void UpdateSrcPicList(SPicture* source, int32_t layer, int32_t short_ref_count) override;
  void UpdateSrcPicListLtr(SPicture* source, int32_t layer, SPicture** long_list) override;
};

}  // namespace wels

#endif  // CODEC_ENCODER_PRE_PROCESS_H_
