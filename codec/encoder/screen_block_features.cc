/*
 * Indexes a reference picture by the sum of the samples in each block position, so that motion
 * search can go straight to the positions whose sum equals that of the block being coded.
 * WelsPrepareFeatureStorage builds the index: one pass computes and counts the sums, the counts
 * divide a single location array into runs, and a second pass writes the positions into them.
 * WelsFeatureSearch then walks the run of one value and keeps the cheapest vector. Both work
 * through the kernel table that WelsInitScreenFeatureFuncs fills, so that has to run first.
 */
#include "codec/encoder/screen_block_features.h"

#include <string.h>

#include "codec/common/cpu_features.h"

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/me_block.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/screen_feature_storage.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

// The SAD threshold base by QP.
constexpr uint32_t kThresholdBase[52] = {
    10,  11,  13,  14,  16,  18,  20,  22,  26,   28,   32,   36,   40,   44,   52,   56,   64,   72,
    80,  88,  104, 112, 128, 144, 160, 176, 208,  224,  256,  288,  320,  352,  416,  448,  512,  576,
    640, 704, 832, 896, 1024, 1152, 1280, 1408, 1664, 1792, 2048, 2304, 2560, 2816, 3328, 3584};
// The shift of each block size's threshold, in block-size order.
constexpr uint8_t kThresholdShift[kBlockSizeCount] = {3, 4, 4, 5, 7, 6, 6};

// The largest results are 64 x 255 = 16320 for 8x8 and 256 x 255 = 65280 for 16x16, so a sum fits
// in 16 bits.
int32_t SumOfBlock(const uint8_t* ref, int32_t stride, int32_t size) {
  int32_t sum = 0;
  for (int32_t y = 0; y < size; ++y, ref += stride)
    for (int32_t x = 0; x < size; ++x) sum += ref[x];
  return sum;
}

// Here width and height count block positions, not picture samples: the last position still reads
// size samples to the right and down, so the caller must have taken the block size off. Counts are
// added to, so the table must be zeroed beforehand and have an entry for the largest possible sum.
void SumOfBlocksOfFrame(const uint8_t* ref, int32_t width, int32_t height, int32_t stride, int32_t size,
                        uint16_t* feature_of_block, uint32_t* times_of_feature_value) {
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t f = SumOfBlock(ref + y * stride + x, stride, size);
      feature_of_block[y * width + x] = static_cast<uint16_t>(f);
      ++times_of_feature_value[f];
    }
  }
}

}  // namespace

int32_t SumOf8x8SingleBlock_c(const uint8_t* ref, int32_t stride) { return SumOfBlock(ref, stride, 8); }
int32_t SumOf16x16SingleBlock_c(const uint8_t* ref, int32_t stride) { return SumOfBlock(ref, stride, 16); }

void SumOf8x8BlockOfFrame_c(const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                            uint16_t* feature_of_block, uint32_t* times_of_feature_value) {
  SumOfBlocksOfFrame(ref, width, height, stride, 8, feature_of_block, times_of_feature_value);
}

void SumOf16x16BlockOfFrame_c(const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                              uint16_t* feature_of_block, uint32_t* times_of_feature_value) {
  SumOfBlocksOfFrame(ref, width, height, stride, 16, feature_of_block, times_of_feature_value);
}

// Turns the counts into the start of each value's run. A position takes two entries, x and y, so
// counts {2, 0, 1} give starts at 0, 4 and 4; a value without positions shares its start with the
// next one.
void InitializeHashforFeature_c(const uint32_t* times_of_feature_value, int32_t list_size,
                                uint16_t* location_pointer, uint16_t** location_of_feature,
                                uint16_t** value_pointer_list) {
  uint16_t* at = location_pointer;
  for (int32_t v = 0; v < list_size; ++v) {
    location_of_feature[v] = at;
    // This second copy is the write cursor that the fill pass moves on; location_of_feature keeps
    // the start for the search.
    value_pointer_list[v] = at;
    at += 2 * times_of_feature_value[v];
  }
}

// Must see the same sums the counts were made from. The runs have no spare room, so a differing
// sum would write into the next value's run.
void FillQpelLocationByFeatureValue_c(const uint16_t* feature_of_block, int32_t width, int32_t height,
                                      uint16_t** value_pointer_list) {
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // A reference to the stored pointer, so the step at the end of the loop body moves the
      // cursor for the next position with this sum.
      uint16_t*& slot = value_pointer_list[feature_of_block[y * width + x]];
      // Stored in quarter samples, so x = 5 becomes 20; 16 bits hold positions up to 16383.
      slot[0] = static_cast<uint16_t>(x * 4);
      slot[1] = static_cast<uint16_t>(y * 4);
      slot += 2;
    }
  }
}

void WelsInitScreenFeatureFuncs(SScreenFeatureKernels* kernels, bool screen_content, uint32_t cpu_features) {
  if (!screen_content) {
    // Null kernels are how the feature is turned off: WelsCalculateFeatureOfFrame and
    // WelsFeatureSearch both answer false on them.
    kernels->pfCalculateBlockFeatureOfFrame[0] = kernels->pfCalculateBlockFeatureOfFrame[1] = nullptr;
    kernels->pfCalculateSingleBlockFeature[0] = kernels->pfCalculateSingleBlockFeature[1] = nullptr;
    return;
  }
  kernels->pfInitializeHashforFeature = InitializeHashforFeature_c;
  kernels->pfFillQpelLocationByFeatureValue = FillQpelLocationByFeatureValue_c;
  kernels->pfCalculateBlockFeatureOfFrame[0] = SumOf8x8BlockOfFrame_c;
  kernels->pfCalculateBlockFeatureOfFrame[1] = SumOf16x16BlockOfFrame_c;
  kernels->pfCalculateSingleBlockFeature[0] = SumOf8x8SingleBlock_c;
  kernels->pfCalculateSingleBlockFeature[1] = SumOf16x16SingleBlock_c;
  // Later sets overwrite earlier choices, so the order of these blocks matters. SSE4.1 replaces
  // just the whole-picture sums and leaves the other SSE2 kernels in place.
  if (cpu_features & CPU_FEATURE_SSE2) {
    kernels->pfInitializeHashforFeature = InitializeHashforFeature_sse2;
    kernels->pfFillQpelLocationByFeatureValue = FillQpelLocationByFeatureValue_sse2;
    kernels->pfCalculateBlockFeatureOfFrame[0] = SumOf8x8BlockOfFrame_sse2;
    kernels->pfCalculateBlockFeatureOfFrame[1] = SumOf16x16BlockOfFrame_sse2;
    kernels->pfCalculateSingleBlockFeature[0] = SumOf8x8SingleBlock_sse2;
    kernels->pfCalculateSingleBlockFeature[1] = SumOf16x16SingleBlock_sse2;
  }
  if (cpu_features & CPU_FEATURE_SSE41) {
    kernels->pfCalculateBlockFeatureOfFrame[0] = SumOf8x8BlockOfFrame_sse41;
    kernels->pfCalculateBlockFeatureOfFrame[1] = SumOf16x16BlockOfFrame_sse41;
  }
}

// Returns false, with nothing written, when a buffer, the picture's luma or the kernel is missing.
// Otherwise the order is fixed: count, lay out the runs, fill them.
bool WelsCalculateFeatureOfFrame(const SScreenFeatureKernels* kernels, const SPicture* picture,
                                 SScreenBlockFeatureStorage* storage) {
  if (storage->pFeatureOfBlock == nullptr || storage->pTimesOfFeatureValue == nullptr ||
      storage->pLocationOfFeature == nullptr || storage->pLocationPointer == nullptr ||
      picture->pData[0] == nullptr) {
    return false;
  }
  const int32_t block = storage->bIs16x16 ? 16 : 8;
  const PBlockFeatureOfFrameFunc features = kernels->pfCalculateBlockFeatureOfFrame[storage->bIs16x16 ? 1 : 0];
  if (features == nullptr) return false;
  // A picture no larger than the block has no positions.
  const int32_t width = picture->iWidthInPixel > block ? picture->iWidthInPixel - block : 0;
  // A side of 64 with 8x8 blocks gives 56 positions, 0 to 55.
  const int32_t height = picture->iHeightInPixel > block ? picture->iHeightInPixel - block : 0;
  memset(storage->pTimesOfFeatureValue, 0, storage->iActualListSize * sizeof(uint32_t));
  if (width > 0 && height > 0) {
    features(picture->pData[0], width, height, picture->iLineSize[0], storage->pFeatureOfBlock,
             storage->pTimesOfFeatureValue);
  }
  // Runs even without positions: the counts are then all zero, and each value gets a valid start
  // with an empty run.
  kernels->pfInitializeHashforFeature(storage->pTimesOfFeatureValue, storage->iActualListSize,
                                      storage->pLocationPointer, storage->pLocationOfFeature,
                                      storage->pFeatureValuePointerList);
  if (width > 0 && height > 0) {
    kernels->pfFillQpelLocationByFeatureValue(storage->pFeatureOfBlock, width, height,
                                              storage->pFeatureValuePointerList);
  }
  return true;
}

void WelsPrepareFeatureStorage(const SScreenFeatureKernels* kernels, const SPicture* picture,
                               uint16_t* feature_buffer, SScreenBlockFeatureStorage* storage) {
  // Set before the calculation, which checks this pointer and writes the sums through it. The
  // storage refers to the caller's buffer and makes no copy.
  storage->pFeatureOfBlock = feature_buffer;
  storage->bFeatureCalculated = WelsCalculateFeatureOfFrame(kernels, picture, storage) ? 1 : 0;
  storage->bFeatureSearchOff = 0;
  if (storage->bFeatureCalculated) WelsSetFeatureThresholds(picture, storage);
}

// Marks the picture as prepared without building an index. The lists may hold nothing usable, so
// bFeatureSearchOff must be set too: it makes WelsFeatureSearch return before it reads them.
void WelsPrepareFeatureStorageSkipped(const SPicture* picture, uint16_t* feature_buffer,
                                      SScreenBlockFeatureStorage* storage) {
  storage->pFeatureOfBlock = feature_buffer;
  storage->bFeatureCalculated = 1;
  storage->bFeatureSearchOff = 1;
  WelsSetFeatureThresholds(picture, storage);
}

void WelsSetFeatureThresholds(const SPicture* picture, SScreenBlockFeatureStorage* storage) {
  int32_t qp = picture->iFrameAverageQp;
  qp = qp < 0 ? 0 : (qp > 51 ? 51 : qp);
  // The clamp above keeps the index inside the 52 entries. At QP 26 the base is 208 x 30 + 4800 =
  // 11040, which a shift of 3 turns into 1380 and a shift of 7 into 86.
  const uint32_t base = kThresholdBase[qp] * 30 + 4800;
  for (int32_t size = 0; size < kBlockSizeCount; ++size) storage->uiFeatureThreshold[size] = base >> kThresholdShift[size];
}

void WelsResetFeatureThresholds(SScreenBlockFeatureStorage* storage) {
  // The largest 32-bit value, which no uint32_t cost can exceed.
  for (uint32_t& threshold : storage->uiFeatureThreshold) threshold = 0xFFFFFFFFu;
}

// Expects the block to hold its best cost so far and changes it only for a strictly cheaper
// position. False means that a kernel or list is missing; true covers a finished search as well as
// one with nothing to look up.
bool WelsFeatureSearch(const SEncoderFuncList* funcs, SMeBlock* block, const SSlice* slice,
                       const SScreenBlockFeatureStorage* storage, int32_t enc_stride, int32_t ref_stride) {
  const PSampleSadSatdCostFunc sad = funcs->sDistortionFuncs.pfBlockSad[block->eBlockSize];
  const PSingleBlockFeatureFunc feature =
      funcs->sScreenFeatureFuncs.pfCalculateSingleBlockFeature[block->eBlockSize == BLOCK_16x16 ? 1 : 0];
  if (sad == nullptr || feature == nullptr || storage->pTimesOfFeatureValue == nullptr ||
      storage->pLocationOfFeature == nullptr) {
    return false;
  }
  if (storage->bFeatureSearchOff) return true;
  // A 16x16 sum can exceed the values an 8x8 storage lists: such a value has
  // no run to look up.
  const int32_t value = feature(block->pEncBlock, enc_stride);
  if (value >= storage->iActualListSize) return true;
  const uint16_t early_exit = static_cast<uint16_t>(block->iEarlyStopCost);
  // Absolute positions in quarter samples, both ends inclusive.
  const int32_t own_x = 4 * block->iBlockX, own_y = 4 * block->iBlockY;
  // The slice's limits are vectors in whole samples, scaled to match the stored positions: a block
  // at x = 32 with a minimum of -16 gives 128 - 64 = 64, which is sample 16.
  const int32_t min_x = own_x + 4 * slice->sMvMin.iMvX, max_x = own_x + 4 * slice->sMvMax.iMvX;
  const int32_t min_y = own_y + 4 * slice->sMvMin.iMvY, max_y = own_y + 4 * slice->sMvMax.iMvY;
  const uint16_t* location = storage->pLocationOfFeature[value];
  const uint32_t count = storage->pTimesOfFeatureValue[value];
  for (uint32_t i = 0; i < count; ++i, location += 2) {
    const int32_t x = location[0], y = location[1];
    // Positions in the block's own column or row are passed over too, so a vector found here has
    // both components non-zero.
    if (x < min_x || x > max_x || y < min_y || y > max_y || x == own_x || y == own_y) continue;
    const uint32_t c = MvdCost(*block, x - own_x - block->sPredMv.iMvX) + MvdCost(*block, y - own_y - block->sPredMv.iMvY);
    // The SAD can only add to the cost, so a vector that is already too expensive is dropped
    // before the samples are read.
    if (c >= block->iBestCost) continue;
    // Back to whole samples, the unit of sBestMv and of the offset from pColocatedRef, while
    // sPredMv above is in quarter samples. The shift loses nothing, since stored positions are
    // multiples of 4.
    const int32_t mv_x = (x >> 2) - block->iBlockX, mv_y = (y >> 2) - block->iBlockY;
    uint8_t* ref = block->pColocatedRef + mv_y * ref_stride + mv_x;
    const uint32_t cost = c + static_cast<uint32_t>(sad(block->pEncBlock, enc_stride, ref, ref_stride));
    // On equal cost the earlier vector stays, and the C fill kernel stores each run in raster
    // order.
    if (cost >= block->iBestCost) continue;
    block->sBestMv = SMVUnitXY{static_cast<int16_t>(mv_x), static_cast<int16_t>(mv_y)};
    block->pRefBlock = ref;
    block->iBestCost = cost;
    if (cost < early_exit) break;
  }
  return true;
}

// Moves the layer's score one step per call, held between 0 and 5, by the average gain per
// macroblock over all slices. Without IBC the limit is 3: with 396 macroblocks, a gain of 1000
// averages 2 and lowers the score, while 1188 averages 3 and raises it.
int32_t WelsFeatureSearchAdaptation(SDqLayer* layer) {
  SFeatureSearchPreparation* preparation = layer->pFeatureSearchPreparation;
  int64_t gain = 0;
  for (int32_t i = 0; i < layer->sSliceEncCtx.iSliceTotal; ++i) gain += layer->ppSliceInLayer[i]->iFeatureSearchGain;
  const uint32_t mbs = static_cast<uint32_t>(layer->iMbWidth * layer->iMbHeight);
  // A layer without macroblocks counts as no gain, which avoids dividing by zero and lets the
  // score fall.
  const uint32_t per_mb = mbs == 0 ? 0 : static_cast<uint32_t>(gain) / mbs;
  const uint32_t limit = layer->bEnableIBC ? 101 : 3;
  if (per_mb < limit) {
    if (preparation->uiFeatureSearchScore > 0) --preparation->uiFeatureSearchScore;
  } else if (preparation->uiFeatureSearchScore < 5) {
    ++preparation->uiFeatureSearchScore;
  }
  return ENC_RETURN_SUCCESS;
}

}  // namespace wels
