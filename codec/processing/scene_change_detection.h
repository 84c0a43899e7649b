#ifndef CODEC_PROCESSING_SCENE_CHANGE_DETECTION_H_
#define CODEC_PROCESSING_SCENE_CHANGE_DETECTION_H_

// Methods 3 (camera video) and 4 (screen content): compare the luma of a
// picture with its reference on a grid of 8x8 blocks and class the change
// as similar, medium or large by the share of blocks whose SAD exceeds 320.
// The screen detector also maps every block as changed, unchanged, or
// unchanged after the scroll method 12 found, and sums the changed blocks'
// SADs as the frame complexity.

#include <stdint.h>

#include "codec/processing/block_kernels.h"
#include "codec/processing/strategy.h"
#include "codec/processing/vp_params.h"

namespace WelsVP {

struct CSceneChangeDetectorVideo {
  static constexpr int32_t kMethod = kVpMethodSceneChangeVideo;
  static constexpr float kLargeRatio = 0.85f;
  static constexpr float kMediumRatio = 0.5f;
  static constexpr bool kScreen = false;
};

struct CSceneChangeDetectorScreen : CSceneChangeDetectorVideo {
  static constexpr int32_t kMethod = kVpMethodSceneChangeScreen;
  static constexpr float kLargeRatio = 0.8f;
  static constexpr bool kScreen = true;
};

// The block-count thresholds of a ratio for n blocks.
int32_t SceneChangeThreshold(int32_t blocks, float ratio);

template <typename Detector>
class CSceneChangeDetection : public IStrategy {
 public:
  explicit CSceneChangeDetection(uint32_t cpu_features)
      : IStrategy(Detector::kMethod), kernels_(BlockKernelsFor(cpu_features)) {}

  // Always 0 (the class is written into the report).
  int32_t Process(int32_t method, VpPicture* src, VpPicture* ref) override;
  // Copy the whole SceneChangeReport in or out.
  int32_t Set(int32_t method, void* param) override;
  int32_t Get(int32_t method, void* param) override;

 private:
  // The screen detector's handling of one block of SAD `sad` at (x, y).
  void MapScreenBlock(const VpPicture& cur, const VpPicture& ref, int32_t x, int32_t y, int32_t sad, uint8_t* map);

  SBlockKernels kernels_;
  SceneChangeReport report_ = {};
};

extern template class CSceneChangeDetection<CSceneChangeDetectorVideo>;
extern template class CSceneChangeDetection<CSceneChangeDetectorScreen>;

}  // namespace WelsVP

#endif  // CODEC_PROCESSING_SCENE_CHANGE_DETECTION_H_
