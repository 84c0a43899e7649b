/*
 * Sets up and frees the memory of the feature search: a set of tables indexed by feature value for
 * a reference picture, and a per-layer buffer with one 16-bit feature per block position. The
 * block size taken from the feature mode decides both the table length and the number of
 * positions. Memory comes from the caller's CMemoryAlign, and the matching release has to get the
 * same allocator. A storage request that runs out of memory cleans up through the release
 * function.
 */
#include "codec/encoder/screen_feature_storage.h"

#include <string.h>

#include "codec/common/memory_align.h"
#include "codec/encoder/encoder_results.h"

namespace wels {
namespace {

// A feature is a sum of samples: 64 samples of at most 255 give 0 to 16320, hence 16321 table
// entries.
constexpr int32_t kFeatureValues8x8 = 64 * 255 + 1;
// 256 samples reach 65280, which still fits a 16-bit feature.
constexpr int32_t kFeatureValues16x16 = 256 * 255 + 1;

// kScreenFeatureMode 775 is 0x307; bit 0x4 is set in it, so the block size is 8.
int32_t BlockOfMode(int32_t feature_mode) {
  return (static_cast<uint32_t>(feature_mode) & kFeatureModeBlock8x8) != 0 ? 8 : 16;
}

}  // namespace

int32_t RequestScreenBlockFeatureStorage(CMemoryAlign* memory, int32_t width, int32_t height, int32_t feature_mode,
                                         SScreenBlockFeatureStorage* storage) {
  const uint32_t mode = static_cast<uint32_t>(feature_mode);
  // Refused before the storage is touched, so its old contents survive this return.
  if ((mode & kFeatureModeBlock8x8) != 0 && (mode & kFeatureModeRefused) != 0) return ENC_RETURN_UNSUPPORTED_PARA;
  const bool is_8x8 = (mode & kFeatureModeBlock8x8) != 0;
  const int32_t block = BlockOfMode(feature_mode);
  const int32_t values = is_8x8 ? kFeatureValues8x8 : kFeatureValues16x16;
  // For 352x288 and 8x8 blocks this is 344 * 280 = 96320 positions. The picture is expected to be
  // no smaller than the block.
  const int32_t positions = (width - block) * (height - block);
  // Overwrites the pointers without freeing them, so a storage that still owns arrays must be
  // released first. pFeatureOfBlock is null afterwards until it is set elsewhere.
  memset(storage, 0, sizeof(*storage));
  storage->bIs16x16 = is_8x8 ? 0 : 1;
  storage->uiModeHigh = static_cast<uint8_t>(mode >> 16);
  storage->iActualListSize = values;
  // Ordinary costs lie below this value, so CrossStage returns before searching while it stands.
  for (uint32_t& threshold : storage->uiFeatureThreshold) threshold = 0xFFFFFFFFu;
  storage->pTimesOfFeatureValue = static_cast<uint32_t*>(memory->AllocAlignedZeroed(
      values * sizeof(uint32_t), "pScreenBlockFeatureStorage->pTimesOfFeatureValue"));
  storage->pLocationOfFeature = static_cast<uint16_t**>(memory->AllocAlignedZeroed(
      values * sizeof(uint16_t*), "pScreenBlockFeatureStorage->pLocationOfFeature"));
  storage->pLocationPointer = static_cast<uint16_t*>(memory->AllocAlignedZeroed(
      static_cast<uint32_t>(positions) * 2 * sizeof(uint16_t), "pScreenBlockFeatureStorage->pLocationPointer"));
  // Sized for the larger list whatever the block size.
  storage->pFeatureValuePointerList = static_cast<uint16_t**>(memory->AllocAlignedZeroed(
      kFeatureValues16x16 * sizeof(uint16_t*), "pScreenBlockFeatureStorage->pFeatureValuePointerList"));
  if (storage->pTimesOfFeatureValue == nullptr || storage->pLocationOfFeature == nullptr ||
      storage->pLocationPointer == nullptr || storage->pFeatureValuePointerList == nullptr) {
    ReleaseScreenBlockFeatureStorage(memory, storage);
    return ENC_RETURN_MEMALLOCERR;
  }
  return ENC_RETURN_SUCCESS;
}

// pFeatureOfBlock is left alone because the storage does not own it.
int32_t ReleaseScreenBlockFeatureStorage(CMemoryAlign* memory, SScreenBlockFeatureStorage* storage) {
  if (memory == nullptr || storage == nullptr) return ENC_RETURN_UNEXPECTED;
  memory->FreeAligned(storage->pTimesOfFeatureValue, "pScreenBlockFeatureStorage->pTimesOfFeatureValue");
  storage->pTimesOfFeatureValue = nullptr;
  memory->FreeAligned(storage->pLocationOfFeature, "pScreenBlockFeatureStorage->pLocationOfFeature");
  storage->pLocationOfFeature = nullptr;
  memory->FreeAligned(storage->pLocationPointer, "pScreenBlockFeatureStorage->pLocationPointer");
  storage->pLocationPointer = nullptr;
  memory->FreeAligned(storage->pFeatureValuePointerList, "pScreenBlockFeatureStorage->pFeatureValuePointerList");
  storage->pFeatureValuePointerList = nullptr;
  return ENC_RETURN_SUCCESS;
}

int32_t RequestFeatureSearchBuffer(CMemoryAlign* memory, int32_t width, int32_t height, int32_t feature_mode,
                                   SFeatureSearchPreparation* preparation) {
  const int32_t block = BlockOfMode(feature_mode);
  // Without the test, an 8x8 layer with 16x16 blocks would give (-8) * (-8) = 64 positions instead
  // of none.
  const int32_t positions = width > block && height > block ? (width - block) * (height - block) : 0;
  preparation->uiModeHigh = static_cast<uint8_t>(static_cast<uint32_t>(feature_mode) >> 16);
  preparation->bFeatureSearchOn = 1;
  preparation->uiFeatureSearchScore = 2;
  preparation->iFrameCounter = 0;
  preparation->pFeatureOfBlock = static_cast<uint16_t*>(
      memory->AllocAlignedZeroed(static_cast<uint32_t>(positions) * sizeof(uint16_t), "pFeatureOfBlock"));
  return preparation->pFeatureOfBlock == nullptr ? ENC_RETURN_MEMALLOCERR : ENC_RETURN_SUCCESS;
}

int32_t ReleaseFeatureSearchBuffer(CMemoryAlign* memory, uint16_t** feature_of_block) {
  // A second release of the same buffer ends here, since the first one nulled the pointer.
  if (memory == nullptr || *feature_of_block == nullptr) return ENC_RETURN_UNEXPECTED;
  memory->FreeAligned(*feature_of_block, "pFeatureOfBlock");
  *feature_of_block = nullptr;
  return ENC_RETURN_SUCCESS;
}

}  // namespace wels
