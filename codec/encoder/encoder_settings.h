#ifndef CODEC_ENCODER_ENCODER_SETTINGS_H_
#define CODEC_ENCODER_ENCODER_SETTINGS_H_

// Settings derived from a validated record when an encoder starts: each
// layer's temporal ids per coding index from the frame-rate ratios, and the
// slice thread count and cache-line size from the processor.

#include <stdint.h>

#include "codec/common/trace.h"

namespace wels {

class CpuProbe;
struct SWelsSvcCodingParam;

// 0, or 16 when a layer's frame-rate ratios are no power of two the GOP can
// decimate by.
int32_t DetermineTemporalSettings(SWelsSvcCodingParam* param);

// The largest slice count of the layers (35 for size-limited layers), fixed
// slice counts checked again: 0 or 2.
int32_t InitSliceSettings(SLogContext* log, SWelsSvcCodingParam* param, int32_t* largest_slices);

// Logs the feature word as detected.
void WelsLogCpuFeatures(SLogContext* log, uint32_t features, int32_t processors, int32_t cache_line);

// Detects the processor (through probe, or the production detection when
// null), sets the cache-line size from it and decides iMultipleThreadIdc:
// 0 or 1.
int32_t GetMultipleThreadIdc(SLogContext* log, SWelsSvcCodingParam* param, int32_t* largest_slices,
                             int32_t* cache_line, uint32_t* cpu_features, const CpuProbe* probe = nullptr);

}  // namespace wels

#endif  // CODEC_ENCODER_ENCODER_SETTINGS_H_
