#ifndef CODEC_ENCODER_SCREEN_BLOCK_FEATURES_H_
#define CODEC_ENCODER_SCREEN_BLOCK_FEATURES_H_

// The block features of a screen-content reference (the sum of the samples
// of every 8x8 or 16x16 position), the per-value runs of positions built
// from them, the per-size SAD thresholds from the picture's QP, and the
// feature search: a jump to every position whose feature equals the
// block's own.

#include <stdint.h>

namespace wels {

struct SDqLayer;
struct SEncoderFuncList;
struct SMeBlock;
struct SPicture;
struct SScreenBlockFeatureStorage;
struct SSlice;

// (plane at the block, stride) -> the sum of the block's samples
typedef int32_t (*PSingleBlockFeatureFunc)(const uint8_t* ref, int32_t stride);
// (plane, used width, used height, stride, out feature per position, the
// count per value to add to)
typedef void (*PBlockFeatureOfFrameFunc)(const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                                         uint16_t* feature_of_block, uint32_t* times_of_feature_value);
// (count per value, number of values, locations, out first location per
// value, out write pointer per value)
typedef void (*PInitFeatureHashFunc)(const uint32_t* times_of_feature_value, int32_t list_size,
                                     uint16_t* location_pointer, uint16_t** location_of_feature,
                                     uint16_t** value_pointer_list);
// (feature per position, used width, used height, write pointer per value)
typedef void (*PFillLocationFunc)(const uint16_t* feature_of_block, int32_t width, int32_t height,
                                  uint16_t** value_pointer_list);

struct SScreenFeatureKernels {
  PInitFeatureHashFunc pfInitializeHashforFeature;
  PFillLocationFunc pfFillQpelLocationByFeatureValue;
  PBlockFeatureOfFrameFunc pfCalculateBlockFeatureOfFrame[2];  // 8x8, 16x16
  PSingleBlockFeatureFunc pfCalculateSingleBlockFeature[2];    // 8x8, 16x16
};

// Portable forms.
int32_t SumOf8x8SingleBlock_c(const uint8_t* ref, int32_t stride);
int32_t SumOf16x16SingleBlock_c(const uint8_t* ref, int32_t stride);
void SumOf8x8BlockOfFrame_c(const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                            uint16_t* feature_of_block, uint32_t* times_of_feature_value);
void SumOf16x16BlockOfFrame_c(const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                              uint16_t* feature_of_block, uint32_t* times_of_feature_value);
void InitializeHashforFeature_c(const uint32_t* times_of_feature_value, int32_t list_size,
                                uint16_t* location_pointer, uint16_t** location_of_feature,
                                uint16_t** value_pointer_list);
void FillQpelLocationByFeatureValue_c(const uint16_t* feature_of_block, int32_t width, int32_t height,
                                      uint16_t** value_pointer_list);

// SIMD forms: the same values. The 8x8 SSE4.1 form's last step reads
// columns up to x + 15, the 16x16 forms' up to x + 23, all inside the
// picture (width = the picture's width - the block size).
int32_t SumOf8x8SingleBlock_sse2(const uint8_t* ref, int32_t stride);
int32_t SumOf16x16SingleBlock_sse2(const uint8_t* ref, int32_t stride);
void SumOf8x8BlockOfFrame_sse2(const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                               uint16_t* feature_of_block, uint32_t* times_of_feature_value);
void SumOf16x16BlockOfFrame_sse2(const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                                 uint16_t* feature_of_block, uint32_t* times_of_feature_value);
void InitializeHashforFeature_sse2(const uint32_t* times_of_feature_value, int32_t list_size,
                                   uint16_t* location_pointer, uint16_t** location_of_feature,
                                   uint16_t** value_pointer_list);
void FillQpelLocationByFeatureValue_sse2(const uint16_t* feature_of_block, int32_t width, int32_t height,
                                         uint16_t** value_pointer_list);
void SumOf8x8BlockOfFrame_sse41(const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                                uint16_t* feature_of_block, uint32_t* times_of_feature_value);
void SumOf16x16BlockOfFrame_sse41(const uint8_t* ref, int32_t width, int32_t height, int32_t stride,
                                  uint16_t* feature_of_block, uint32_t* times_of_feature_value);

// Screen content: the forms of the feature word in every slot. Camera
// video: the four feature slots empty, the hash and location slots as they
// are.
void WelsInitScreenFeatureFuncs(SScreenFeatureKernels* kernels, bool screen_content, uint32_t cpu_features);

// The features of the picture's luma plane and their runs: false when an
// array or the plane is missing.
bool WelsCalculateFeatureOfFrame(const SScreenFeatureKernels* kernels, const SPicture* picture,
                                 SScreenBlockFeatureStorage* storage);
// The per-frame preparation with the layer's feature buffer: the features,
// the search allowed, and the thresholds when they were calculated.
void WelsPrepareFeatureStorage(const SScreenFeatureKernels* kernels, const SPicture* picture,
                               uint16_t* feature_buffer, SScreenBlockFeatureStorage* storage);
// The preparation skipped: marked calculated with the search off, and the
// thresholds.
void WelsPrepareFeatureStorageSkipped(const SPicture* picture, uint16_t* feature_buffer,
                                      SScreenBlockFeatureStorage* storage);
// The seven per-size SAD thresholds from the picture's average QP, or all
// 0xFFFFFFFF.
void WelsSetFeatureThresholds(const SPicture* picture, SScreenBlockFeatureStorage* storage);
void WelsResetFeatureThresholds(SScreenBlockFeatureStorage* storage);

// The feature search of a block against the reference's storage: every
// position with the block's feature inside the slice's range, off the
// block's own row and column, priced by vector cost and SAD; a cheaper one
// replaces the best, and one below iEarlyStopCost ends the search. False
// when no search could run.
bool WelsFeatureSearch(const SEncoderFuncList* funcs, SMeBlock* block, const SSlice* slice,
                       const SScreenBlockFeatureStorage* storage, int32_t enc_stride, int32_t ref_stride);

// The adaptation after a coded layer that used the feature search: the
// slices' gain per macroblock at or above 3 (101 with intra block copy)
// raises the preparation's score up to 5, below it lowers it to 0. 0.
int32_t WelsFeatureSearchAdaptation(SDqLayer* layer);

}  // namespace wels

#endif  // CODEC_ENCODER_SCREEN_BLOCK_FEATURES_H_
