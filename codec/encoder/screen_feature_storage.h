#ifndef CODEC_ENCODER_SCREEN_FEATURE_STORAGE_H_
#define CODEC_ENCODER_SCREEN_FEATURE_STORAGE_H_

// The block feature storage of a screen-content reference picture: per
// block position the sum of its samples, and per feature value the run of
// positions that have it, for the feature-based motion search.

#include <stdint.h>

namespace wels {

class CMemoryAlign;

constexpr int32_t kBlockSizeCount = 7;
constexpr int32_t kScreenFeatureMode = 775;   // what screen content asks for: 8x8 blocks
constexpr uint32_t kFeatureModeBlock8x8 = 0x4;
constexpr uint32_t kFeatureModeRefused = 0x400;  // refused together with kFeatureModeBlock8x8

struct SScreenBlockFeatureStorage {
  uint16_t* pFeatureOfBlock;  // borrowed from the layer's preparation record
  int32_t bIs16x16;
  uint8_t uiModeHigh;  // feature mode >> 16
  uint32_t* pTimesOfFeatureValue;
  uint16_t** pLocationOfFeature;
  uint16_t* pLocationPointer;  // (x * 4, y * 4) pairs
  int32_t iActualListSize;
  uint32_t uiFeatureThreshold[kBlockSizeCount];  // 0xFFFFFFFF: no threshold
  uint8_t bFeatureCalculated;
  uint8_t bFeatureSearchOff;
  uint16_t** pFeatureValuePointerList;
};

// The per-layer record of the feature search: the reference's storage for
// the current frame, the feature buffer the storages borrow, and the
// frame-to-frame on/off state.
struct SFeatureSearchPreparation {
  SScreenBlockFeatureStorage* pRefFeatureStorage;  // set per frame
  uint16_t* pFeatureOfBlock;
  uint8_t uiModeHigh;
  uint8_t bFeatureSearchOn;       // initially 1
  uint32_t uiFeatureSearchScore;  // initially 2
  int32_t iFrameCounter;
};

// Allocates the arrays for a width x height picture: 0, 1 when memory runs
// out (what was taken is given back), 2 for a refused mode.
int32_t RequestScreenBlockFeatureStorage(CMemoryAlign* memory, int32_t width, int32_t height, int32_t feature_mode,
                                         SScreenBlockFeatureStorage* storage);
// Releases and nulls every array: 0, or 4 when either argument is null.
int32_t ReleaseScreenBlockFeatureStorage(CMemoryAlign* memory, SScreenBlockFeatureStorage* storage);

// Fills `preparation` and allocates its feature buffer for a width x height
// layer: 0, or 1 when memory runs out (the buffer is null then).
int32_t RequestFeatureSearchBuffer(CMemoryAlign* memory, int32_t width, int32_t height, int32_t feature_mode,
                                   SFeatureSearchPreparation* preparation);
// Releases the buffer and nulls it: 0, or 4 when the memory or the buffer is
// null.
int32_t ReleaseFeatureSearchBuffer(CMemoryAlign* memory, uint16_t** feature_of_block);

}  // namespace wels

#endif  // CODEC_ENCODER_SCREEN_FEATURE_STORAGE_H_
