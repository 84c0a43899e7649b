/*
 * Turns fuzzer bytes into the state an entropy writer reads: the macroblock, its cache, the mode
 * flags and the levels, all reached through the writer. Fields are drawn in a fixed order, so
 * moving a draw changes what an existing input means. When the bytes run out the provider still
 * returns values, so the record is always filled completely.
 */
#ifndef CODEC_ENCODER_RANDOM_MB_RECORD_H_
#define CODEC_ENCODER_RANDOM_MB_RECORD_H_

// A macroblock record drawn from fuzzer input, for the entropy writers'
// fuzzers: any type, pattern, QP, modes, vectors (any difference), cached
// counts and levels up to +-32767.

#include <fuzzer/FuzzedDataProvider.h>
#include <stdint.h>

#include "codec/encoder/cavlc_test_support.h"
#include "codec/encoder/macroblock.h"

namespace wels_test {

inline void DrawRecord(FuzzedDataProvider* provider, bool intra_slice, uint8_t refs, CavlcMbWriter* writer) {
  static constexpr uint32_t kTypes[] = {wels::MB_TYPE_INTRA4x4, wels::MB_TYPE_INTRA16x16, wels::MB_TYPE_16x16,
                                        wels::MB_TYPE_16x8,     wels::MB_TYPE_8x16,       wels::MB_TYPE_8x8,
                                        wels::MB_TYPE_SKIP};
  static constexpr uint8_t kSubTypes[] = {wels::SUB_MB_TYPE_8x8, wels::SUB_MB_TYPE_8x4, wels::SUB_MB_TYPE_4x8,
                                          wels::SUB_MB_TYPE_4x4};
  wels::SMB* mb = writer->mb();
  wels::SMbCache* cache = writer->cache();
  mb->uiMbType = intra_slice ? provider->PickValueInArray({wels::MB_TYPE_INTRA4x4, wels::MB_TYPE_INTRA16x16})
                             : provider->PickValueInArray(kTypes);
  // The low four bits take any value and the two above them 0 to 2, never 3. The largest pattern
  // is 2 << 4 | 15 = 47.
  mb->uiCbp = static_cast<uint8_t>(provider->ConsumeIntegralInRange<int>(0, 15) |
                                   provider->ConsumeIntegralInRange<int>(0, 2) << 4);
  // For this type the low four bits are all set or all clear, while the upper two keep the value
  // drawn before.
  if (mb->uiMbType == wels::MB_TYPE_INTRA16x16) mb->uiCbp = (mb->uiCbp & 0x30) | (provider->ConsumeBool() ? 15 : 0);
  mb->uiLumaQp = provider->ConsumeIntegralInRange<uint8_t>(0, 51);
  mb->uiChmaI8x8Mode = provider->ConsumeIntegralInRange<int32_t>(0, 6);
  mb->uiTransformSize8x8Flag = provider->ConsumeBool();
  cache->uiLumaI16x16Mode = provider->ConsumeIntegralInRange<uint8_t>(0, 6);
  for (int32_t b = 0; b < 4; ++b) {
    mb->uiSubMbType[b] = provider->PickValueInArray(kSubTypes);
    // refs must be at least 1, as the range would otherwise end below its start.
    mb->pRefIndex[b] = static_cast<int8_t>(provider->ConsumeIntegralInRange<int>(0, refs - 1));
  }
  mb->bLargePartitions = provider->ConsumeBool();
  for (int32_t i = 0; i < 16; ++i) {
    mb->sMv[i] = {provider->ConsumeIntegral<int16_t>(), provider->ConsumeIntegral<int16_t>()};
    cache->sMbMvp[i] = {provider->ConsumeIntegral<int16_t>(), provider->ConsumeIntegral<int16_t>()};
    writer->prev_modes()[i] = provider->ConsumeBool();
  }
  for (uint8_t& count : cache->iNonZeroCoeffCount)
    count = provider->ConsumeBool() ? 255 : provider->ConsumeIntegralInRange<uint8_t>(0, 16);
  int16_t* levels = writer->levels();
  for (int32_t i = 0; i < kLevelsPerMb; ++i) {
    const bool ac_tail = i < 384 && i % 16 == 15;  // the 16th entry of AC blocks stays 0
    // About one entry in four gets a drawn value, so zeros and runs dominate. The value is drawn
    // only when it is used.
    levels[i] = provider->ConsumeIntegralInRange<int>(0, 3) == 0 && !ac_tail ? provider->ConsumeIntegral<int16_t>() : 0;
  }
}

}  // namespace wels_test

#endif  // CODEC_ENCODER_RANDOM_MB_RECORD_H_
