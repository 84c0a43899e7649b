/*
 * Routes each framework call to the strategy object for its method id, one call at a time. The
 * constructor builds the strategies; after that a call looks up its slot, takes the mutex through
 * Locked and forwards. Process also validates its pictures and works on copies of the records. For
 * an id without a strategy, Process reports kVpNotSupported, while Init, Uninit, Get and Set
 * succeed without doing anything.
 */
#include "codec/processing/vp_framework.h"

#include <assert.h>

#include "codec/common/cpu_features.h"
#include "codec/processing/adaptive_quantization.h"
#include "codec/processing/background_detection.h"
#include "codec/processing/complexity_analysis.h"
#include "codec/processing/denoiser.h"
#include "codec/processing/downsampling.h"
#include "codec/processing/image_rotating.h"
#include "codec/processing/pxf_adapters.h"
#include "codec/processing/scene_change_detection.h"
#include "codec/processing/scroll_detection.h"
#include "codec/processing/vaa_calculation.h"

namespace WelsVP {

namespace {

// Limits the area, not each side, so 2304 x 4096 passes too.
constexpr int64_t kMaxPictureSamples = 0x900000;  // 4096 x 2304

// The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass. Of the
// strides, only the luma one is compared with the width.
bool PictureFits(const VpPicture& p) {
  const VpRect& r = p.sRect;
  return r.iRectWidth > 0 && r.iRectHeight > 0 &&
         static_cast<int64_t>(r.iRectWidth) * r.iRectHeight <= kMaxPictureSamples && r.iRectTop < r.iRectHeight &&
         r.iRectLeft < r.iRectWidth && r.iRectWidth <= p.iStride[0];
}

// A missing picture becomes an all-zero record, so later code tests pPixel[0] instead of the
// record pointer.
VpPicture CopyOrZero(const VpPicture* p) {
  VpPicture copy = {};
  if (p != nullptr)
    copy = *p;
  return copy;
}

}  // namespace

// Holds the framework's mutex for one method call; debug builds check that
// the calling thread is not already inside a method of this framework.
class CVpFrameWork::Locked {
 public:
  explicit Locked(CVpFrameWork* vp) : vp_(vp) {
    // Checked before acquiring, because a nested call could otherwise wait for a lock its own
    // thread holds. Another thread's id in holder_ does no harm, as only equality with the
    // caller's own id counts.
    assert(vp_->holder_.load() != std::this_thread::get_id() && "a method called back into its framework");
    wels::WelsLockAcquire(&vp_->mutex_);
    vp_->holder_.store(std::this_thread::get_id());
  }
  ~Locked() {
    // Cleared while the mutex is still held; after the release it could erase the id of the next
    // holder.
    vp_->holder_.store(std::thread::id());
    wels::WelsLockRelease(&vp_->mutex_);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  CVpFrameWork* vp_;
};

CVpFrameWork::CVpFrameWork(int32_t /*threads*/, int32_t* result) {
  const uint32_t cpu_features = wels::WelsCpuFeatureDetect(nullptr);
  // Ids start at 1 and slots at 0. An id without a strategy leaves a null slot.
  for (int32_t id = 1; id <= kVpMethodCount; ++id)
    strategies_[id - 1] = CreateStrategy(id, cpu_features);
  wels::WelsLockInit(&mutex_);
  *result = kVpSuccess;
}

CVpFrameWork::~CVpFrameWork() {
  for (std::unique_ptr<IStrategy>& strategy : strategies_) {
    if (strategy) {
      // Uninit takes the mutex itself, so the mutex has to outlive this loop and is destroyed
      // last.
      Uninit(strategy->method());
      strategy.reset();
    }
  }
  wels::WelsLockDestroy(&mutex_);
}

// Within 1 .. kVpMethodCount, only kVpMethodNone has no case and gives null.
std::unique_ptr<IStrategy> CVpFrameWork::CreateStrategy(int32_t method, uint32_t cpu_features) {
  switch (method) {
    case kVpMethodSceneChangeVideo:
      return std::make_unique<CSceneChangeDetection<CSceneChangeDetectorVideo>>(cpu_features);
    case kVpMethodSceneChangeScreen:
      return std::make_unique<CSceneChangeDetection<CSceneChangeDetectorScreen>>(cpu_features);
    case kVpMethodDownsampling:
      return std::make_unique<CDownsampling>(cpu_features);
    case kVpMethodVaaCalculation:
      return std::make_unique<CVAACalculation>(cpu_features);
    case kVpMethodBackgroundDetection:
      return std::make_unique<CBackgroundDetection>(cpu_features);
    case kVpMethodAdaptiveQuantization:
      return std::make_unique<CAdaptiveQuantization>(cpu_features);
    case kVpMethodComplexityAnalysis:
      return std::make_unique<CComplexityAnalysis>(cpu_features);
    case kVpMethodComplexityAnalysisScreen:
      return std::make_unique<CComplexityAnalysisScreen>(cpu_features);
    case kVpMethodScrollDetection:
      return std::make_unique<CScrollDetection>(cpu_features);
    case kVpMethodDenoise:
      return std::make_unique<CDenoiser>(cpu_features);
    case kVpMethodImageRotating:
      return std::make_unique<CImageRotating>(cpu_features);
    case kVpMethodPxfNrsharp:
      return std::make_unique<CPxfNrsharp>(cpu_features);
    case kVpMethodPxfCas:
      return std::make_unique<CPxfCas>(cpu_features);
    case kVpMethodPxfEq:
      return std::make_unique<CPxfEq>(cpu_features);
    case kVpMethodPxfAns:
      return std::make_unique<CPxfAns>(cpu_features);
    case kVpMethodPxfBide:
      return std::make_unique<CPxfBide>(cpu_features);
    default:
      return nullptr;
  }
}

// The result lies in 1 .. 17 for every input: 0x105 gives 5, 0x100 gives 1 and 0x30 gives 17.
int32_t CVpFrameWork::DecodeMethod(int32_t method) {
  const int32_t id = method & 0xff;
  if (id == 0)
    return kVpMethodNone;
  return id > kVpMethodCount - 1 ? kVpMethodCount : id;
}

// Two pictures without luma pass, and the strategy then receives records with no pixels. Formats
// are examined only when the source has pixels; a destination on its own is checked for size
// alone.
bool CVpFrameWork::CheckValid(int32_t method, const VpPicture& src, const VpPicture& dst) {
  if (src.pPixel[0] == nullptr && dst.pPixel[0] == nullptr)
    return true;
  if (method != kVpMethodNone && src.pPixel[0] != nullptr) {
    if (src.eFormat != kVpFormatI420 && src.eFormat != kVpFormatI420Alt)
      return false;
    // The formats must be equal, so a source of 23 with a destination of 24 is refused although
    // each is accepted by itself.
    if (dst.pPixel[0] != nullptr && dst.eFormat != src.eFormat)
      return false;
  }
  if (src.pPixel[0] != nullptr && !PictureFits(src))
    return false;
  return dst.pPixel[0] == nullptr || PictureFits(dst);
}

int32_t CVpFrameWork::Init(int32_t method, void* config) {
  // Any earlier state is dropped first. This runs before Locked is taken because Uninit locks for
  // itself; another thread may therefore get in between the two steps.
  Uninit(method);
  IStrategy* strategy = Slot(method);
  if (strategy == nullptr)
    return kVpSuccess;
  Locked lock(this);
  return strategy->Init(0, config);
}

int32_t CVpFrameWork::Uninit(int32_t method) {
  IStrategy* strategy = Slot(method);
  if (strategy == nullptr)
    return kVpSuccess;
  Locked lock(this);
  return strategy->Uninit(0);
}

int32_t CVpFrameWork::Flush(int32_t /*method*/) { return kVpSuccess; }

int32_t CVpFrameWork::SpecialFeature(int32_t /*method*/, void* /*in*/, void* /*out*/) { return kVpSuccess; }

int32_t CVpFrameWork::Process(int32_t method, VpPicture* src, VpPicture* dst) {
  // The strategy gets these copies, so its changes to the records do not reach the caller. The
  // pixel pointers still refer to the caller's planes.
  VpPicture source = CopyOrZero(src), second = CopyOrZero(dst);
  // Decoded before the check, since CheckValid compares with kVpMethodNone and a raw 0 would not
  // match it.
  const int32_t id = DecodeMethod(method);
  if (!CheckValid(id, source, second))
    return kVpInvalidParam;
  IStrategy* strategy = Slot(id);
  if (strategy == nullptr)
    return kVpNotSupported;
  Locked lock(this);
  return strategy->Process(0, &source, &second);
}

int32_t CVpFrameWork::Get(int32_t method, void* param) {
  // Tested before the lookup, so a null param is an error even for a method without a strategy.
  if (param == nullptr)
    return kVpInvalidParam;
  IStrategy* strategy = Slot(method);
  // Success here leaves param unwritten.
  if (strategy == nullptr)
    return kVpSuccess;
  Locked lock(this);
  return strategy->Get(0, param);
}

int32_t CVpFrameWork::Set(int32_t method, void* param) {
  if (param == nullptr)
    return kVpInvalidParam;
  IStrategy* strategy = Slot(method);
  if (strategy == nullptr)
    return kVpSuccess;
  // Waits for a running call to finish, so parameters do not change in the middle of a Process.
  Locked lock(this);
  return strategy->Set(0, param);
}

}  // namespace WelsVP
